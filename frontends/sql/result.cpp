/*
 * Prints every tuple of the query predicate through a PRINT_BUFFER that is flushed when full and
 * at the end. An unknown predicate, or one whose index lies past the atom set, prints nothing.
 */
#include "frontends/sql/result.h"

#include <iostream>
#include <string>

#include "core/atomset.h"
#include "core/predicates.h"
#include "core/print_buffer.h"
#include "core/term.h"
#include "frontends/sql/translation.h"

namespace quarn {

void printSQLResult(const VATOMSET& trueAtoms) {
    const auto [predicate, known] = PredicatesTable.find(sqlQueryPredicate);
    if (!known || predicate >= trueAtoms.size()) return;
    PRINT_BUFFER buffer(std::cout);
    TEXT_BUFFER& text = buffer.text();
    for (const ATOM& tuple : trueAtoms[predicate]) {
        for (const TERM& t : tuple.getParams()) {
            const size_t start = text.size();
            t.printTo(text);
            // The length is measured from what this value appended: "abc" (3 characters) gets two
            // tabs, "abcdefghij" gets one.
            if (t.isInt() || text.size() - start <= 7) text += '\t';
            text += '\t';
        }
        text += '\n';
        buffer.flushIfFull();
    }
    buffer.flush();
    std::cout.flush();
}

}  // namespace quarn
