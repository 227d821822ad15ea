// The nested search of the security check: it decides over the aggregate
// bounds that instantiation left, whatever the suspended outer search holds
// in them, and hands the outer search its bounds back unchanged. The loop
// test among the complements of actions: only a cycle through an odd number
// of default negations that some state leaves counts.
#include <gtest/gtest.h>

#include "core/aggregate.h"
#include "core/ground_atom.h"
#include "core/program.h"
#include "core/settings.h"
#include "frontends/planning/complement_loops.h"
#include "frontends/planning/records.h"
#include "frontends/planning/secure_check.h"
#include "grounding_support.h"

namespace quarn {
namespace {

using test_support::ground;
using test_support::resetAll;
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

// Ground programs whose atoms -a, -b and -c stand for complements of
// actions, f and -f for an atom of the state that the initial state leaves
// open (f v -f).
TEST_F(SecureCheckTest, OnlyAnOddLoopThatSomeStateLeavesCounts) {
    struct Case {
        const char* program;
        bool odd;
    };
    const Case cases[] = {
        {"-a :- not -b. -b :- not -a.", false},                        // even: a choice
        {"-a :- not -b. -b :- -a.", true},                             // odd
        {"-a :- not -b. -b :- not -c. -c :- -a.", false},              // two negations
        {"-a :- not -b. -b :- not -c. -c :- not -a.", true},           // three
        {"-a :- -b. -b :- -a. -c :- not -a.", false},                  // no negation in the cycle
        {"x :- not y. -b :- x. -a :- not -b. -b :- -a.", false},       // -b holds everywhere
        {"f v -f. -a :- not -b, f. -b :- -a.", true},                  // odd where f holds
        {"f v -f. -a :- not -b, f. -b :- -a. -b :- f.", false},        // settled where f holds, off elsewhere
        {"f v -f. -a :- not -b, f. -b :- -a, -f.", false},             // odd only where f and -f both hold
        {"f v g. -a :- not -b, f. -b :- -a, g.", true},                // the same shape, f and g together
        {"f v -f. -a :- not -b, f. -b :- -a, -f. -c :- not -c.", true},  // and an odd loop beside it
        {"f v -f. -a :- not -b, -f. -b :- -a, f.", false},             // the same with f and -f swapped
        {"f v -f. g v -g. -a :- not -b, f. -b :- -a, g. -b :- f, -g.", true},  // odd where f and g hold
        {"f v -f. -a :- not -b, f. -b :- -a, f.", true},               // f for both: odd where f holds
    };
    // The verdicts of the cycles read are kept for the run by the shape of
    // their rules: a second pass over the table, in reverse, meets each
    // shape again with other atom numbers and must answer alike.
    forgetLoopVerdicts();
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < std::size(cases); ++k) {
            const Case& c = cases[pass == 0 ? k : std::size(cases) - 1 - k];
            const auto g = ground(c.program);
            ASSERT_TRUE(g.result) << c.program;
            GroundAtomCount = GroundAtomsTable.size();
            actionComplementMask = std::make_unique<GATOMSET>();
            for (uint32_t i = 0; i < GroundAtomCount; ++i) {
                const std::string name = GATOM::fromIndex(i).getTheRealOne().getName();
                if (name == "-a" || name == "-b" || name == "-c") actionComplementMask->add(GATOM::fromIndex(i));
            }
            EXPECT_EQ(complementsLoopOddly(GroundIDB), c.odd) << c.program << " (pass " << pass << ")";
            actionComplementMask.reset();
            GroundAtomCount = 0;
            resetAll();
        }
    }
    forgetLoopVerdicts();
}

}  // namespace
}  // namespace quarn
