// Thousands of random programs with head cycles, searched under every check
// method and the option pairs that must not change answer sets, compared
// with the brute-force oracle.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "analysis/depgraph.h"
#include "core/settings.h"
#include "modelcheck_support.h"

using namespace quarn;

namespace {

constexpr int HCF = MODEL_GENERATOR::MODE_HCF;
constexpr int MC = MODEL_GENERATOR::MODE_MODEL_CHECK;
constexpr int GUS = MODEL_GENERATOR::MODE_GUS;

class RandomCheckTest : public ::testing::Test {
protected:
    void TearDown() override { resetOptions(); }
};

TEST_F(RandomCheckTest, HeadCycleProgramsMatchTheOracleUnderEveryMethod) {
    std::mt19937 rng(20250117);
    makeRandomAtoms();
    unsigned rejectedCandidates = 0, forwardChecks = 0, quickChecks = 0;
    for (int round = 0; round < 3000; ++round) {
        GROUND_PROGRAM p = randomProgramWithHeadCycles(rng, 3 + unsigned(round % 8), round % 5 != 0);
        const std::vector<GMODEL> expected = bruteForceAnswerSets(p.rules, p.constraints);
        const DEPGRAPH<GATOM> graph(p.rules, {}, 0);
        const std::string text = programText(p);

        for (unsigned method : {0u, 1u, 5u, 9u}) {
            ModelCheckMethod = method;
            std::ostringstream whereText;
            whereText << text << " -OMm=" << method;
            const std::string where = whereText.str();
            for (int flags : {MC | GUS, MC}) {
                const SEARCH_RESULT r = runSearch(p, flags);
                ASSERT_EQ(r.answerSets, expected) << where << (flags & GUS ? "" : " --noGUS");
                if (r.modelChecks > r.modelsComputed) ++rejectedCandidates;
                forwardChecks += r.forwardChecks;
                quickChecks += r.quickChecks;
            }
            // As the driver runs a program it found head-cycle-free.
            if (graph.isHCF()) {
                ASSERT_EQ(runSearch(p, HCF | MC).answerSets, expected) << where << " (HCF, --noGUS)";
            }
        }
        ModelCheckMethod = 0;
        NegativePossiblyTrue = false;
        ASSERT_EQ(runSearch(p, MC | GUS).answerSets, expected) << text << " --pospts";
        NegativePossiblyTrue = true;
        ForwardPartialChecks = false;
        ASSERT_EQ(runSearch(p, MC).answerSets, expected) << text << " -OPf- --noGUS";
        ForwardPartialChecks = true;
    }
    // The batch meets unstable candidates, and back-jumping runs both its
    // quick checks and forward partial checks.
    EXPECT_GT(rejectedCandidates, 1000u);
    EXPECT_GT(quickChecks, 100u);
    EXPECT_GT(forwardChecks, 100u);
}

}  // namespace
