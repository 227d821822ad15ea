// The checks that keep their working storage (the default) against the
// plain checks that build every check program as rule objects and reduce by
// repeated passes: on random programs with head cycles and random
// interpretations, total and partial, the verdicts, the unfounded sets and
// the statistics agree byte for byte; so do whole searches.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "analysis/depgraph.h"
#include "core/settings.h"
#include "modelcheck/check_program.h"
#include "modelcheck/model_check.h"
#include "modelcheck_support.h"

using namespace quarn;

namespace {

constexpr int MC = MODEL_GENERATOR::MODE_MODEL_CHECK;
constexpr int GUS = MODEL_GENERATOR::MODE_GUS;

class ReuseCheckTest : public ::testing::Test {
protected:
    void TearDown() override {
        ReuseCheckState = true;
        resetOptions();
    }
};

struct OUTCOME {
    bool passed;
    char found;
    std::vector<char> unfounded;
    unsigned maxAtoms;

    bool operator==(const OUTCOME&) const = default;
};

OUTCOME checkWith(bool reuse, const GROUND_PROGRAM& p, DEPGRAPH<GATOM>& graph, GINTERPRET& I,
                  std::vector<char>* chosen) {
    ReuseCheckState = reuse;
    maxInnerCheckAtoms = 0;
    OUTCOME o{false, 7, std::vector<char>(I.size(), 2), 0};
    char* chosenBytes = chosen ? chosen->data() : nullptr;
    char* out = o.unfounded.data();
    o.passed = CheckModel(&I, p.rules, false, &graph, chosen ? &chosenBytes : nullptr, &out, &o.found);
    o.maxAtoms = maxInnerCheckAtoms;
    return o;
}

// A random interpretation over the program's atoms: mostly true (so that
// the reduction leaves something), some false, must-be-true and undefined
// ones when `partial`; a random part of the true atoms chosen.
GINTERPRET randomInterpretation(std::mt19937& rng, bool partial, std::vector<char>& chosen) {
    GINTERPRET I(size_t(GroundAtomCount), 0);
    chosen.assign(I.size(), 0);
    for (uint32_t a = 0; a < I.size(); ++a) {
        const unsigned r = rng() % 10;
        TruthValue v = r < 6 ? TruthValue::TRUE : TruthValue::FALSE;
        if (partial && r == 8) v = TruthValue::MUST_BE_TRUE;
        if (partial && r == 9) v = TruthValue::UNDEFINED;
        I.setValue(a, v);
        if (v == TruthValue::TRUE && rng() % 2) chosen[a] = 1;
    }
    return I;
}

TEST_F(ReuseCheckTest, ChecksAgreeWithThePlainChecks) {
    std::mt19937 rng(20261214);
    makeRandomAtoms();
    unsigned failures = 0, setsBySolver = 0;
    for (int round = 0; round < 1500; ++round) {
        GROUND_PROGRAM p = randomProgramWithHeadCycles(rng, 3 + unsigned(round % 10), round % 5 != 0);
        DEPGRAPH<GATOM> graph(p.rules, {}, 0);
        const std::string text = programText(p);
        for (int draw = 0; draw < 4; ++draw) {
            std::vector<char> chosen;
            GINTERPRET I = randomInterpretation(rng, draw % 2 == 1, chosen);
            for (unsigned method : {0u, 1u, 5u, 9u}) {
                ModelCheckMethod = method;
                for (bool withChosen : {true, false}) {
                    std::vector<char>* c = withChosen ? &chosen : nullptr;
                    const OUTCOME plain = checkWith(false, p, graph, I, c);
                    const OUTCOME reused = checkWith(true, p, graph, I, c);
                    std::ostringstream where;
                    where << text << " draw " << draw << " -OMm=" << method << (withChosen ? "" : " (none chosen)");
                    ASSERT_EQ(reused, plain) << where.str();
                    if (!plain.passed) ++failures;
                    if (plain.found) ++setsBySolver;
                }
            }
        }
    }
    // The batch exercises failures, and sets found by the solver.
    EXPECT_GT(failures, 2000u);
    EXPECT_GT(setsBySolver, 1000u);
}

// The one-sweep reduction against repeated passes, on random candidate sets
// of random interpretations, over the whole program and over each
// component's rules.
TEST_F(ReuseCheckTest, SweepReductionLeavesWhatPassesLeave) {
    std::mt19937 rng(777);
    makeRandomAtoms();
    unsigned removedSome = 0;
    for (int round = 0; round < 1500; ++round) {
        GROUND_PROGRAM p = randomProgramWithHeadCycles(rng, 3 + unsigned(round % 10), round % 3 != 0);
        DEPGRAPH<GATOM> graph(p.rules, {}, 0);
        std::vector<char> chosen;
        GINTERPRET I = randomInterpretation(rng, round % 2 == 1, chosen);
        std::vector<char> start;
        const unsigned candidates = CollectCandidates(I, start);
        for (uint32_t a = 0; a < I.size(); ++a)
            if (start[a] && rng() % 4 == 0) start[a] = 0;

        std::vector<char> passes = start, sweep = start;
        unsigned passCount = candidates, sweepCount = candidates;
        for (uint32_t a = 0; a < I.size(); ++a)
            if (start[a] != 0) continue;
            else if (isCheckCandidate(I, a)) --passCount, --sweepCount;
        while (ReduceBySupport(p.rules, I, passes.data(), passCount)) {
        }
        ReuseCheckState = true;
        ReduceToFixpoint(p.rules, I, sweep.data(), sweepCount);
        ASSERT_EQ(sweep, passes) << programText(p);
        ASSERT_EQ(sweepCount, passCount) << programText(p);
        if (passCount < candidates) ++removedSome;

        for (unsigned c = 0; c < graph.componentCount(); ++c) {
            const std::vector<GRULE*>& rules = graph.subprograms[c].rules;
            std::vector<char> cp = start, cs = start;
            unsigned np = sweepCount, ns = sweepCount;
            while (ReduceBySupport(rules, I, cp.data(), np)) {
            }
            ReduceToFixpoint(rules, I, cs.data(), ns);
            ASSERT_EQ(cs, cp) << programText(p) << " component " << c;
            ASSERT_EQ(ns, np) << programText(p) << " component " << c;
        }
    }
    EXPECT_GT(removedSome, 500u);
}

// Whole searches: the answer sets in the order found and the counters of
// the search are the same with either form of the check.
TEST_F(ReuseCheckTest, SearchesAgreeWithThePlainChecks) {
    std::mt19937 rng(4242);
    makeRandomAtoms();
    for (unsigned i = 1; i <= 3; ++i) atomNamed(numbered("p", i)), atomNamed(numbered("q", i));
    unsigned checks = 0;
    for (int round = 0; round < 400; ++round) {
        GROUND_PROGRAM core = randomProgramWithHeadCycles(rng, 4 + unsigned(round % 8), true);
        std::ostringstream text;
        if (round % 2)
            for (unsigned i = 1; i <= 3; ++i) text << "p" << i << " v q" << i << ". ";
        text << programText(core);
        GROUND_PROGRAM p(text.str());
        for (unsigned method : {0u, 1u, 5u, 9u}) {
            ModelCheckMethod = method;
            for (int flags : {MC | GUS, MC}) {
                ReuseCheckState = false;
                const SEARCH_RESULT plain = runSearch(p, flags);
                ReuseCheckState = true;
                const SEARCH_RESULT reused = runSearch(p, flags);
                std::ostringstream where;
                where << programText(p) << " -OMm=" << method << (flags & GUS ? "" : " --noGUS");
                ASSERT_EQ(reused.inOrder, plain.inOrder) << where.str();
                ASSERT_EQ(reused.choicePoints, plain.choicePoints) << where.str();
                ASSERT_EQ(reused.lookaheads, plain.lookaheads) << where.str();
                ASSERT_EQ(reused.candidates, plain.candidates) << where.str();
                ASSERT_EQ(reused.modelChecks, plain.modelChecks) << where.str();
                ASSERT_EQ(reused.forwardChecks, plain.forwardChecks) << where.str();
                ASSERT_EQ(reused.backtrackingChecks, plain.backtrackingChecks) << where.str();
                ASSERT_EQ(reused.quickChecks, plain.quickChecks) << where.str();
                checks += plain.modelChecks + plain.backtrackingChecks;
            }
        }
    }
    EXPECT_GT(checks, 1000u);
}

}  // namespace
