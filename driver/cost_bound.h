// The cost bound of "-costbound=" and the base cost, the totals of the weak
// constraints that instantiation found violated in every answer set. Both
// are made once by the pipeline after instantiation, with one level per
// weak-constraint level, and handed to the model generator.
#pragma once

#include <vector>

#include "core/cost.h"
#include "core/rule.h"

namespace quarn {

// One bound per level, level 1 first: the given number times 1000 (weights
// are held times 1000), COST::NO_BOUND for "_" and for levels the list does
// not reach.
COST makeCostBound(const std::vector<unsigned>& given, unsigned levels);

// Adds the weights of the violated weak constraints to a base cost of
// `levels` levels, checking after each
// addition whether the totals exceed `bound` (levels compared from the
// highest down). False as soon as they do: no answer set can stay within
// the bound.
bool computeBaseCost(const std::vector<GWEAKCONSTRAINT>& violated, const COST& bound, unsigned levels, COST& base);

// Adds the weight of one violated weak constraint to `cost`; false when the
// totals then exceed `bound`.
bool addViolatedWeight(const GWEAKCONSTRAINT& wc, const COST& bound, COST& cost);

}  // namespace quarn
