/*
 * Decides whether the Magic Sets rewriting may run and then runs it over the global IDB,
 * constraints and weak constraints. magicSetsObstacle returns the first reason against it.
 * applyMagicSets builds the rewriter from those stores, the answered query and the three Magic
 * Sets switches. A rewrite that gives up counts as one more obstacle, and obstacles are reported
 * only under MagicSetsExplicit.
 */
#include "driver/magic_sets.h"

#include <iostream>

#include "analysis/magic_sets.h"
#include "core/program.h"
#include "core/settings.h"
#include "driver/query.h"

namespace quarn {

namespace {

// The first reason why Magic Sets may not run, or null.
const char* magicSetsObstacle(bool usesAggregates, unsigned queryConstraints) {
    const bool braveOrCautious = FRONTEND == FRONTEND_BRAVE || FRONTEND == FRONTEND_CAUTIOUS;
    if (!Query) return "No query supplied.";
    if (Constraints.size() > queryConstraints) return "The program contains integrity constraints.";
    if (!WConstraints.empty()) return "The program contains weak constraints.";
    if (usesAggregates) return "The program contains aggregates.";
    // Checks run in this order, so a missing query is reported first. Under brave or cautious
    // reasoning an empty IDB is reported before the mode check is reached.
    if (braveOrCautious && IDB.empty()) return "IDB is empty or has become empty due to optimizations.";
    if (!braveOrCautious) return "Neither brave nor cautious reasoning was specified.";
    return nullptr;
}

}  // namespace

void applyMagicSets(bool usesAggregates, unsigned queryConstraints) {
    const char* obstacle = magicSetsObstacle(usesAggregates, queryConstraints);
    if (!obstacle) {
        const MagicSetsOptions options{OptimizedDisjunctiveMagicSets, MagicSetsPlus, MagicSetsExplicit};
        // "class": the setting of "-ODMS" is also called MagicSets.
        class MagicSets magicSets(IDB, Constraints, WConstraints, Query.answered(), QueryGround, options);
        magicSets.rewrite(QueryGround);
        if (!magicSets.gaveUp()) {
            // Generated predicates are renamed only when the rewritten program is going to be
            // printed.
            if (PrintMagicProgram) renameGeneratedPredicates(magicSets);
            return;
        }
        obstacle = "A magic rule for the query would hold a variable that nothing binds.";
    }
    if (MagicSetsExplicit) {
        std::cout.flush();
        std::cerr << "Warning: " << obstacle << "\n"
                  << "Warning: Magic Sets not applied." << std::endl;
    }
}

}  // namespace quarn
