#include "driver/rename_hidden.h"

#include <algorithm>
#include <string>

#include "core/predicates.h"

namespace quarn {

namespace {

// A hidden name that the program itself can bear: a quoted name beginning
// with an underscore, with no double quote but its first and last
// character. No rewriting makes such a name (the projection's hold at least
// three double quotes).
bool programName(const std::string& name) {
    return name.size() >= 2 && name.front() == '"' && name.back() == '"' &&
           std::count(name.begin(), name.end(), '"') == 2;
}

}  // namespace

void renameHiddenPredicates() {
    unsigned long long k = 0;
    const uint64_t count = PredicatesTable.size();
    for (uint64_t j = 0; j < count; ++j) {
        if (!PredicatesTable.isHidden(j) || PredicatesTable.getKind(j) == PREDICATE_NAMES::AGGREGATE ||
            PredicatesTable.getName(j) == QueryPredicateName || programName(PredicatesTable.getName(j)))
            continue;
        std::string name;
        do name = "pred" + std::to_string(k++);
        while (PredicatesTable.find(name).second);
        PredicatesTable.rename(j, name);
    }
}

}  // namespace quarn
