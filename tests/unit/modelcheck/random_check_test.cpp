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

// Half of the programs get three independent choices p_i v q_i before or
// after their rules: the search runs deeper, so that back-jumping passes
// several levels and the forward partial checks come into play.
TEST_F(RandomCheckTest, HeadCycleProgramsMatchTheOracleUnderEveryMethod) {
    std::mt19937 rng(20250117);
    makeRandomAtoms();
    for (unsigned i = 1; i <= 3; ++i) atomNamed(numbered("p", i)), atomNamed(numbered("q", i));
    unsigned needCheck = 0, forwardChecks = 0, quickChecks = 0;
    for (int round = 0; round < 3000; ++round) {
        const bool deep = round % 2 == 1;
        GROUND_PROGRAM core = randomProgramWithHeadCycles(rng, 3 + unsigned(round % 8) / (deep ? 2 : 1), round % 5 != 0);
        std::string before, after;
        if (deep)
            for (unsigned i = 1; i <= 3; ++i) {
                std::ostringstream pair;
                pair << "p" << i << " v q" << i << ". ";
                (rng() % 2 ? before : after) += pair.str();
            }
        GROUND_PROGRAM p(before + programText(core) + after);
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
        LookaheadHeuristic = !LookaheadHeuristic;
        for (int flags : {MC | GUS, MC})
            ASSERT_EQ(runSearch(p, flags).answerSets, expected) << text << " -OH" << (LookaheadHeuristic ? "" : "-");
        LookaheadHeuristic = !LookaheadHeuristic;
        // Without the model check the search reports unstable candidates.
        if (runSearch(p, GUS).answerSets != expected) ++needCheck;
    }
    // The batch holds programs whose unstable candidates only the check
    // rejects, and back-jumping runs both its quick and forward checks.
    EXPECT_GT(needCheck, 50u);
    EXPECT_GT(quickChecks, 200u);
    EXPECT_GT(forwardChecks, 20u);
}

}  // namespace
