/*
 * Turns the "-costbound=" list into one bound per weak-constraint level, scaled by 1000 to match
 * the stored weights. computeBaseCost starts from zero on every level and adds each violated
 * constraint's weight through addViolatedWeight, stopping at the first total that exceeds the
 * bound.
 */
#include "driver/cost_bound.h"

#include "driver/options.h"

namespace quarn {

COST makeCostBound(const std::vector<unsigned>& given, unsigned levels) {
    // Every level starts unbounded. Given {5, unbounded} with 3 levels, the result is {5000,
    // NO_BOUND, NO_BOUND}.
    COST bound(levels, COST::NO_BOUND);
    for (size_t i = 0; i < levels && i < given.size(); ++i)
        if (given[i] != CostBoundUnbounded) bound[i] = uint64_t(given[i]) * 1000;
    return bound;
}

bool addViolatedWeight(const GWEAKCONSTRAINT& wc, const COST& bound, COST& cost) {
    // Ground weights and levels are integers; a level outside the range
    // would be an instantiation fault and is left out.
    const TERM levelTerm = wc.getLevel(), weightTerm = wc.getWeight();
    const int32_t level = levelTerm.isInt() ? levelTerm.getInt() : 1;
    const int32_t weight = weightTerm.isInt() ? weightTerm.getInt() : 0;
    if (level < 1 || unsigned(level) > cost.getLevels() || weight <= 0) return true;
    // Levels are 1-based, so level 2 adds into index 1.
    cost[size_t(level) - 1] += uint64_t(weight);
    return compare(cost, bound) <= 0;
}

bool computeBaseCost(const std::vector<GWEAKCONSTRAINT>& violated, const COST& bound, unsigned levels, COST& base) {
    // Any previous content of `base` is discarded, so a false result still leaves a partly filled
    // sum of the right size.
    base = COST(levels, 0);
    for (const GWEAKCONSTRAINT& wc : violated)
        if (!addViolatedWeight(wc, bound, base)) return false;
    return true;
}

}  // namespace quarn
