// The nested search of the security check: it decides over the aggregate
// bounds that instantiation left, whatever the suspended outer search holds
// in them, and hands the outer search its bounds back unchanged.
#include <gtest/gtest.h>

#include "core/aggregate.h"
#include "core/ground_atom.h"
#include "core/program.h"
#include "core/settings.h"
#include "frontends/planning/secure_check.h"
#include "grounding_support.h"

namespace quarn {
namespace {

using test_support::ground;
using test_support::GroundingTest;

using SecureCheckTest = GroundingTest;

TEST_F(SecureCheckTest, NestedSearchKeepsTheOuterAggregateBounds) {
    const auto g = ground(
        "q(1) v nq(1). q(2) v nq(2).\n"
        "ok :- #count{X : q(X)} >= 2.\n"
        ":- not ok.\n");
    ASSERT_TRUE(g.result);
    GroundAtomCount = GroundAtomsTable.size();
    ASSERT_EQ(AggregateFunctionsTable.size(), 1u);
    HeuristicCriteria = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11};
    saveInstantiatedAggregateStates();

    // What an outer search would hold after making every q false: the count
    // can no longer reach 2.
    AGGREGATEFUNCTION& count = AggregateFunctionsTable.get(0);
    AGGREGATESTATE outer = count.getState();
    outer.lowerBound = 0;
    outer.upperBound = 0;
    count.setState(outer);

    std::vector<GRULE> rules = GroundIDB;
    std::vector<GCONSTRAINT> constraints = GroundConstraints;
    EXPECT_FALSE(checkProgramInconsistent(rules, constraints));  // q(1), q(2), ok
    EXPECT_EQ(count.getState(), outer);

    HeuristicCriteria.clear();
    GroundAtomCount = 0;
}

}  // namespace
}  // namespace quarn
