#include "driver/cost_bound.h"

#include "driver/options.h"

namespace quarn {

COST makeCostBound(const std::vector<unsigned>& given, unsigned levels) {
    COST bound(levels, COST::NO_BOUND);
    for (size_t i = 0; i < levels && i < given.size(); ++i)
        if (given[i] != CostBoundUnbounded && given[i] <= COST::NO_BOUND / 1000) bound[i] = given[i] * 1000;
    return bound;
}

bool computeBaseCost(const std::vector<GWEAKCONSTRAINT>& violated, const COST& bound, unsigned levels, COST& base) {
    base = COST(levels, 0);
    for (const GWEAKCONSTRAINT& wc : violated) {
        // Ground weights and levels are integers; a level outside the range
        // would be an instantiation fault and is left out.
        const TERM levelTerm = wc.getLevel(), weightTerm = wc.getWeight();
        const int32_t level = levelTerm.isInt() ? levelTerm.getInt() : 1;
        const int32_t weight = weightTerm.isInt() ? weightTerm.getInt() : 0;
        if (level < 1 || unsigned(level) > levels || weight <= 0) continue;
        uint32_t& total = base[size_t(level) - 1];
        total = total > COST::NO_BOUND - uint32_t(weight) ? COST::NO_BOUND : total + uint32_t(weight);
        if (compare(base, bound) > 0) return false;
    }
    return true;
}

}  // namespace quarn
