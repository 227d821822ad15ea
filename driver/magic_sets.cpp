#include "driver/magic_sets.h"

#include <iostream>

#include "core/program.h"
#include "core/settings.h"
#include "driver/stage_seams.h"

namespace quarn {

namespace {

// The first reason why Magic Sets may not run, or null.
const char* magicSetsObstacle(bool usesAggregates, unsigned queryConstraints) {
    const bool braveOrCautious = FRONTEND == FRONTEND_BRAVE || FRONTEND == FRONTEND_CAUTIOUS;
    if (!Query) return "No query supplied.";
    if (Constraints.size() > queryConstraints) return "The program contains integrity constraints.";
    if (!WConstraints.empty()) return "The program contains weak constraints.";
    if (usesAggregates) return "The program contains aggregates.";
    if (braveOrCautious && IDB.empty()) return "IDB is empty or has become empty due to optimizations.";
    if (!braveOrCautious) return "Neither brave nor cautious reasoning was specified.";
    return nullptr;
}

}  // namespace

void applyMagicSets(bool usesAggregates, unsigned queryConstraints) {
    const char* obstacle = magicSetsObstacle(usesAggregates, queryConstraints);
    if (!obstacle) {
        rewriteWithMagicSets();
        return;
    }
    if (MagicSetsExplicit) {
        std::cout.flush();
        std::cerr << "Warning: " << obstacle << "\n"
                  << "Warning: Magic Sets not applied." << std::endl;
    }
}

}  // namespace quarn
