// The cost bound from "-costbound=" and the base cost of the weak
// constraints violated in every answer set.
#include <gtest/gtest.h>

#include <vector>

#include "driver/cost_bound.h"
#include "driver/options.h"

using namespace quarn;

namespace {

std::vector<uint64_t> totals(const COST& c) {
    std::vector<uint64_t> out;
    for (unsigned i = 0; i < c.getLevels(); ++i) out.push_back(c[i]);
    return out;
}

constexpr uint64_t None = COST::NO_BOUND;

TEST(CostBound, ScalesEachLevelAndNeverWraps) {
    struct Case {
        std::vector<unsigned> given;
        unsigned levels;
        std::vector<uint64_t> expected;
    };
    const Case cases[] = {
        {{}, 2, {None, None}},
        {{2}, 1, {2000}},
        {{2, CostBoundUnbounded, 7}, 3, {2000, None, 7000}},
        // Entries beyond the levels are ignored; missing ones bound nothing.
        {{1, 2, 3}, 2, {1000, 2000}},
        {{5}, 3, {5000, None, None}},
        {{0}, 1, {0}},
        // Bounds beyond 32 bits of thousandths are kept as given: 4294968 x
        // 1000 must not wrap to 704, nor bound nothing.
        {{4294967}, 1, {4294967000u}},
        {{4294968}, 1, {4294968000u}},
        {{999999999}, 1, {999999999000u}},
        {{4294967294u}, 1, {4294967294000u}},
        {{2}, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(totals(makeCostBound(c.given, c.levels)), c.expected);
}

GWEAKCONSTRAINT violated(int32_t weight, int32_t level) {
    return GWEAKCONSTRAINT(GCONJUNCTION(), TERM::integer(weight), TERM::integer(level));
}

TEST(CostBound, BaseCostSumsPerLevelAndStopsAboveTheBound) {
    const std::vector<GWEAKCONSTRAINT> wcs = {violated(3000, 1), violated(500, 2), violated(1500, 1)};
    COST base;
    ASSERT_TRUE(computeBaseCost(wcs, makeCostBound({}, 2), 2, base));
    EXPECT_EQ(totals(base), (std::vector<uint64_t>{4500, 500}));

    // Weight 3 at level 1 against a bound of 2: exceeded.
    EXPECT_FALSE(computeBaseCost({violated(3000, 1)}, makeCostBound({2}, 1), 1, base));
    // "_" never is.
    EXPECT_TRUE(computeBaseCost({violated(3000, 1)}, makeCostBound({CostBoundUnbounded}, 1), 1, base));
    // The higher level decides: level 2 below its bound makes level 1 irrelevant.
    EXPECT_TRUE(computeBaseCost({violated(9000, 1)}, makeCostBound({1, 5}, 2), 2, base));
    EXPECT_FALSE(computeBaseCost({violated(6000, 2)}, makeCostBound({100, 5}, 2), 2, base));

    // Totals beyond 32 bits do not wrap round to a small cost, and stay
    // below the "no bound" value.
    const std::vector<GWEAKCONSTRAINT> huge = {violated(2147483647, 1), violated(2147483647, 1),
                                               violated(2147483647, 1)};
    ASSERT_TRUE(computeBaseCost(huge, makeCostBound({}, 1), 1, base));
    EXPECT_EQ(totals(base), std::vector<uint64_t>{6442450941u});
    EXPECT_FALSE(computeBaseCost(huge, makeCostBound({4294967}, 1), 1, base));
    EXPECT_FALSE(computeBaseCost(huge, makeCostBound({6442450}, 1), 1, base));
    EXPECT_TRUE(computeBaseCost(huge, makeCostBound({6442451}, 1), 1, base));
}

}  // namespace
