#include "driver/rename_hidden.h"

#include <string>

#include "core/predicates.h"

namespace quarn {

void renameHiddenPredicates() {
    unsigned long long k = 0;
    const uint64_t count = PredicatesTable.size();
    for (uint64_t j = 0; j < count; ++j) {
        if (!PredicatesTable.isHidden(j) || PredicatesTable.getKind(j) == PREDICATE_NAMES::AGGREGATE ||
            PredicatesTable.getName(j) == "#query")
            continue;
        std::string name;
        do name = "pred" + std::to_string(k++);
        while (PredicatesTable.find(name).second);
        PredicatesTable.rename(j, name);
    }
}

}  // namespace quarn
