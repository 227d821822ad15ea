#include "frontends/sql/result.h"

#include <iostream>
#include <sstream>
#include <string>

#include "core/atomset.h"
#include "core/predicates.h"
#include "core/term.h"
#include "frontends/sql/translation.h"

namespace quarn {

void printSQLResult(const VATOMSET& trueAtoms) {
    const auto [predicate, known] = PredicatesTable.find(sqlQueryPredicate);
    if (!known || predicate >= trueAtoms.size()) return;
    std::ostringstream value;
    for (const ATOM& tuple : trueAtoms[predicate]) {
        for (const TERM& t : tuple.getParams()) {
            value.str("");
            t.printTo(value);
            const std::string text = value.str();
            std::cout << text;
            if (t.isInt() || text.size() <= 7) std::cout << '\t';
            std::cout << '\t';
        }
        std::cout << '\n';
    }
    std::cout.flush();
}

}  // namespace quarn
