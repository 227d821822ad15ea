// The answer-set search: small programs with known answer sets, thousands
// of random head-cycle-free programs compared with the brute-force oracle
// under the option pairs that must not change answer sets, answer-set
// limits and stops, and repeated runs on one generator.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/depgraph.h"
#include "core/settings.h"
#include "modelgen_support.h"

using namespace quarn;

namespace {

constexpr int HCF = MODEL_GENERATOR::MODE_HCF;
constexpr int MC = MODEL_GENERATOR::MODE_MODEL_CHECK;
constexpr int GUS = MODEL_GENERATOR::MODE_GUS;

class SearchTest : public ::testing::Test {
protected:
    void TearDown() override { resetOptions(); }
};

// Answer sets as sorted text, under the given flags; without unfounded-set
// propagation the brute-force oracle stands in for the model check.
std::vector<std::string> answerSets(std::string_view text, int flags = HCF | MC | GUS) {
    GROUND_PROGRAM p(text);
    SEARCH how;
    how.flags = flags;
    if (!(flags & GUS)) {
        setOracleProgram(&p);
        how.candidateCallback = oracleCandidateCheck;
    }
    std::vector<std::string> texts = modelTexts(sortedAnswerSets(p, how));
    std::sort(texts.begin(), texts.end());
    return texts;
}

struct HAND_CASE {
    const char* program;
    std::vector<std::string> expected;  // sorted
};

TEST_F(SearchTest, SmallProgramsHaveTheirAnswerSets) {
    const HAND_CASE cases[] = {
        {"a v b.", {"{a}", "{b}"}},
        {"a :- not b. b :- not a.", {"{a}", "{b}"}},
        // A positive loop without outside support stays false.
        {"a :- b. b :- a.", {"{}"}},
        {"a :- b. b :- a. c :- not a.", {"{c}"}},
        {"a :- b. b :- a. a :- not c. c :- not a.", {"{a, b}", "{c}"}},
        {"a :- b. b :- a. a :- c. c.", {"{a, b, c}"}},
        {"a v b. :- a.", {"{b}"}},
        {"a :- not a.", {}},
        {"a. b :- a, not c. c :- not b.", {"{a, b}", "{a, c}"}},
        {"a v b v c. :- not b.", {"{b}"}},
        {"p :- not q. q :- not p. r :- p. r :- q. :- not r.", {"{p, r}", "{q, r}"}},
        // Disjunction with loops outside the head: still head-cycle-free.
        {"a v x. a :- y. y :- a. x :- not z. z :- not x.", {"{a, y, z}", "{x}"}},
        {"a :- not b. b :- not c. c :- not a.", {}},
        {"a. :- a.", {}},
        // A head atom written twice counts once.
        {"a v a v b. b :- not c. c :- not b.", {"{a, c}", "{b}"}},
    };
    for (const HAND_CASE& c : cases) {
        std::vector<std::string> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(answerSets(c.program), expected) << c.program << " (--GUS)";
        EXPECT_EQ(answerSets(c.program, MC | GUS), expected) << c.program << " (--GUS, not known HCF)";
        EXPECT_EQ(answerSets(c.program, HCF | MC), expected) << c.program << " (--noGUS)";
    }
}

// Loops left without outside support are made false by unfounded-set
// propagation alone (no check of the candidates): {a, b} once c is false;
// with a forced true that is a conflict; a :- a. never supports a.
TEST_F(SearchTest, UnfoundedSetPropagationRemovesUnsupportedLoops) {
    EXPECT_EQ(answerSets("a :- b. b :- a. a :- c. c :- not d. d :- not c."),
              (std::vector<std::string>{"{a, b, c}", "{d}"}));
    EXPECT_EQ(answerSets("a :- b. b :- a. :- not a."), std::vector<std::string>{});
    EXPECT_EQ(answerSets("a :- a. b :- not a."), std::vector<std::string>{"{b}"});
}

// Under "--pospts" a must-be-true atom whose only real support needs a false
// negative body atom is still found: q3 needs q4 false, and no head atom is
// a PT once q1 and q6 are chosen.
TEST_F(SearchTest, PositiveOnlyPossiblyTrueLiteralsLoseNoAnswerSet) {
    const char* program = "q1 v q4 v q6. q1 :- not q2. q2 v q3 :- q3. q6 :- not q4. q6 :- not q2. q4 :- q2. "
                          "q3 :- not q4. :- q1, not q3. q8 :- q3.";
    NegativePossiblyTrue = false;
    EXPECT_EQ(answerSets(program), std::vector<std::string>{"{q1, q3, q6, q8}"});
    EXPECT_EQ(answerSets(program, HCF | MC), std::vector<std::string>{"{q1, q3, q6, q8}"});
}

// ---- Random programs against the brute-force oracle ------------------------------

// The atoms r0 to r15 of the random programs, made in this order.
void makeRandomAtoms() {
    for (unsigned i = 0; i < 16; ++i) {
        std::string name = "r";
        name += std::to_string(i);
        atomNamed(name);
    }
}

// A random program over `n` atoms r0.. (shared by all random programs):
// normal and disjunctive rules with positive and negative bodies, and
// constraints. Only head-cycle-free programs are returned.
GROUND_PROGRAM randomProgram(std::mt19937& rng, unsigned n) {
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    for (;;) {
        std::ostringstream text;
        const unsigned ruleCount = 1 + pick(2 * n);
        for (unsigned r = 0; r < ruleCount; ++r) {
            const unsigned headSize = pick(10) < 3 ? 2 + pick(2) : 1;
            std::set<unsigned> head;
            while (head.size() < std::min(headSize, n)) head.insert(pick(n));
            bool first = true;
            for (unsigned h : head) text << (first ? "" : " v ") << "r" << h, first = false;
            const unsigned bodySize = pick(4);
            for (unsigned b = 0; b < bodySize; ++b)
                text << (b == 0 ? " :- " : ", ") << (pick(10) < 4 ? "not " : "") << "r" << pick(n);
            text << ". ";
        }
        const unsigned constraintCount = pick(3);
        for (unsigned c = 0; c < constraintCount; ++c) {
            const unsigned size = 1 + pick(3);
            for (unsigned b = 0; b < size; ++b)
                text << (b == 0 ? ":- " : ", ") << (pick(10) < 4 ? "not " : "") << "r" << pick(n);
            text << ". ";
        }
        GROUND_PROGRAM p(text.str());
        const DEPGRAPH<GATOM> graph(p.rules, {}, 0);
        if (graph.isHCF()) return p;
    }
}

std::string programText(const GROUND_PROGRAM& p) {
    std::ostringstream out;
    for (const GRULE& r : p.rules) out << r << " ";
    for (const GCONSTRAINT& c : p.constraints) out << c << " ";
    return out.str();
}

TEST_F(SearchTest, RandomHeadCycleFreeProgramsMatchTheOracle) {
    std::mt19937 rng(20240611);
    makeRandomAtoms();
    unsigned withLoops = 0, rejected = 0;
    OracleRejections = 0;
    for (int round = 0; round < 3000; ++round) {
        GROUND_PROGRAM p = randomProgram(rng, 3 + unsigned(round % 10));
        const std::vector<GMODEL> expected = bruteForceAnswerSets(p.rules, p.constraints);
        const DEPGRAPH<GATOM> graph(p.rules, {}, 0);
        if (graph.isCyclic()) ++withLoops;
        const std::string text = programText(p);

        SEARCH how;
        ASSERT_EQ(sortedAnswerSets(p, how), expected) << text << " (--GUS)";
        how.flags = MC | GUS;
        ASSERT_EQ(sortedAnswerSets(p, how), expected) << text << " (--GUS, not known HCF)";
        NegativePossiblyTrue = false;
        how.flags = HCF | MC | GUS;
        ASSERT_EQ(sortedAnswerSets(p, how), expected) << text << " (--GUS --pospts)";
        NegativePossiblyTrue = true;
        // Without unfounded-set propagation stability needs the model check;
        // the oracle plays its part through the candidate-check callback.
        setOracleProgram(&p);
        how.flags = HCF | MC;
        how.candidateCallback = oracleCandidateCheck;
        const unsigned before = OracleRejections;
        ASSERT_EQ(sortedAnswerSets(p, how), expected) << text << " (--noGUS)";
        if (OracleRejections != before) ++rejected;
        NegativePossiblyTrue = false;
        ASSERT_EQ(sortedAnswerSets(p, how), expected) << text << " (--noGUS --pospts)";
        NegativePossiblyTrue = true;
    }
    // The random programs exercise loops; under --noGUS the model check
    // rejects every unstable candidate before the candidate-check callback
    // sees it, so the oracle never has to.
    EXPECT_GT(withLoops, 300u);
    EXPECT_EQ(rejected, 0u);
}

// Programs that are mostly constraints: a choice per atom and many
// constraints of one to four literals, positive and negative, some with an
// atom twice, so that one value satisfies or shrinks many constraints at
// once, and lookaheads and backtracking take back many constraint counters
// per step. Every answer set (-n=0) must be the oracle's: a counter or a
// satisfied mark left behind by an undo loses or invents answer sets in
// later branches. Constraints of two atoms keep their state in their atoms'
// step marks; the search with every constraint keeping its own flag and
// counts must find the same answer sets in the same order with the same
// statistics, under criteria that rank by the satisfied constraints (6, 15,
// 16), so that a pair counted satisfied twice, or not at all, or counted
// binary when it is not (the refill's scores and thresholds), changes the
// choices.
TEST_F(SearchTest, ConstraintHeavyProgramsMatchTheOracle) {
    std::mt19937 rng(424242);
    makeRandomAtoms();
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    const std::vector<unsigned> PAIR_CRITERIA[] = {{15, 1006, 0}, {16, 6, 21}, {1015, 2, 1006}};
    StatisticsLevel = 2;  // "-stats++"; reset after the test
    unsigned satisfiable = 0, reordered = 0;
    for (int round = 0; round < 600; ++round) {
        const unsigned n = 4 + unsigned(round % 9);
        std::ostringstream text;
        for (unsigned i = 0; i < n; i += 2) {
            if (i + 1 == n || pick(3) == 0)
                text << "r" << i << " :- not r" << (i + 1) % n << ". ";
            else
                text << "r" << i << " v r" << i + 1 << ". ";
            if (i + 1 < n && pick(2) == 0) text << "r" << i + 1 << " :- not r" << i << ". ";
        }
        const unsigned constraintCount = n / 2 + pick(2 * n);
        for (unsigned c = 0; c < constraintCount; ++c) {
            const unsigned size = 1 + pick(10) / 3;  // 1 to 4, mostly 2 and 3
            const unsigned first = pick(n);
            for (unsigned b = 0; b < size; ++b) {
                const unsigned atom = b > 0 && pick(8) == 0 ? first : pick(n);
                text << (b == 0 ? ":- " : ", ") << (pick(10) < 3 ? "not " : "") << "r" << atom;
            }
            text << ". ";
        }
        GROUND_PROGRAM p(text.str());
        const std::vector<GMODEL> expected = bruteForceAnswerSets(p.rules, p.constraints);
        if (!expected.empty()) ++satisfiable;
        SEARCH how;
        ASSERT_EQ(sortedAnswerSets(p, how), expected) << text.str();
        NegativePossiblyTrue = false;
        ASSERT_EQ(sortedAnswerSets(p, how), expected) << text.str() << " (--pospts)";
        NegativePossiblyTrue = true;
        ComplementaryPossiblyTrue = false;
        ASSERT_EQ(sortedAnswerSets(p, how), expected) << text.str() << " (--nocomplpt)";
        ComplementaryPossiblyTrue = true;
        for (const std::vector<unsigned>& criteria : PAIR_CRITERIA) {
            std::string pairStatistics, plainStatistics;
            SEARCH pairs, plain;
            pairs.criteria = plain.criteria = criteria;
            pairs.statistics = &pairStatistics;
            plain.statistics = &plainStatistics;
            plain.pairConstraints = false;
            const std::vector<GMODEL> found = searchAnswerSets(p, pairs);
            ASSERT_EQ(found, searchAnswerSets(p, plain)) << text.str() << " (pairs)";
            ASSERT_EQ(pairStatistics, plainStatistics) << text.str() << " (pairs)";
            if (&criteria == &PAIR_CRITERIA[0] && found.size() > 1 && found != searchAnswerSets(p, how)) ++reordered;
        }
    }
    // Both outcomes occur often, and the criteria change the order.
    EXPECT_GT(satisfiable, 100u);
    EXPECT_LT(satisfiable, 550u);
    EXPECT_GT(reordered, 20u);
}

// Programs that are mostly rules: disjunctive heads of one to three atoms,
// positive and negative bodies over the same few atoms (so recursion through
// heads and bodies, also not head-cycle-free, is common) and a few
// constraints. Every rule counter (open head and body literals,
// must-be-true ones, the satisfaction state, the supported head atom) is
// changed by lookaheads and branches and must be taken back exactly: one
// left behind loses or invents answer sets in later branches.
TEST_F(SearchTest, RuleHeavyProgramsMatchTheOracle) {
    std::mt19937 rng(97531);
    makeRandomAtoms();
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    unsigned satisfiable = 0, several = 0;
    for (int round = 0; round < 600; ++round) {
        const unsigned n = 4 + unsigned(round % 8);
        std::ostringstream text;
        for (unsigned i = 0; i + 1 < n; i += 2) text << "r" << i << " v r" << i + 1 << ". ";
        const unsigned ruleCount = n + pick(2 * n);
        for (unsigned k = 0; k < ruleCount; ++k) {
            const unsigned heads = 1 + pick(6) / 3 + (pick(6) == 0 ? 1 : 0);  // mostly 1 or 2, some 3
            for (unsigned h = 0; h < heads; ++h) text << (h == 0 ? "" : " v ") << "r" << pick(n);
            const unsigned positives = pick(3), negatives = pick(3);
            for (unsigned b = 0; b < positives + negatives; ++b)
                text << (b == 0 ? " :- " : ", ") << (b >= positives ? "not " : "") << "r" << pick(n);
            text << ". ";
        }
        for (unsigned c = pick(3); c > 0; --c)
            text << ":- " << (pick(2) ? "not " : "") << "r" << pick(n) << ", r" << pick(n) << ". ";
        GROUND_PROGRAM p(text.str());
        const std::vector<GMODEL> expected = bruteForceAnswerSets(p.rules, p.constraints);
        if (!expected.empty()) ++satisfiable;
        if (expected.size() > 1) ++several;
        SEARCH how;
        how.flags = MC | GUS;
        ASSERT_EQ(sortedAnswerSets(p, how), expected) << text.str();
        NegativePossiblyTrue = false;
        ASSERT_EQ(sortedAnswerSets(p, how), expected) << text.str() << " (--pospts)";
        NegativePossiblyTrue = true;
        ComplementaryPossiblyTrue = false;
        ASSERT_EQ(sortedAnswerSets(p, how), expected) << text.str() << " (--nocomplpt)";
        ComplementaryPossiblyTrue = true;
        how.flags = MC;
        ASSERT_EQ(sortedAnswerSets(p, how), expected) << text.str() << " (--noGUS)";
    }
    // Both outcomes occur often, and many programs have several answer sets.
    EXPECT_GT(satisfiable, 100u);
    EXPECT_LT(satisfiable, 590u);
    EXPECT_GT(several, 50u);
}

// Every answer set found once, in the order of the search: none twice, and
// a limit stops the search after that many.
TEST_F(SearchTest, AnswerSetLimitsAndStops) {
    std::mt19937 rng(77);
    makeRandomAtoms();
    unsigned checked = 0;
    for (int round = 0; round < 3000; ++round) {
        GROUND_PROGRAM p = randomProgram(rng, 4 + unsigned(round % 8));
        const std::vector<GMODEL> expected = bruteForceAnswerSets(p.rules, p.constraints);
        if (expected.size() < 2) continue;
        ++checked;
        const std::string text = programText(p);
        const std::vector<GMODEL> all = searchAnswerSets(p);
        ASSERT_EQ(std::set<GMODEL>(all.begin(), all.end()).size(), all.size()) << text;
        for (int limit : {1, 2, 3}) {
            SEARCH how;
            how.maxModels = limit;
            const std::vector<GMODEL> some = searchAnswerSets(p, how);
            ASSERT_EQ(some.size(), std::min(size_t(limit), expected.size())) << text << " -n=" << limit;
            // The first answer sets of the unlimited search, in its order.
            ASSERT_TRUE(std::equal(some.begin(), some.end(), all.begin())) << text << " -n=" << limit;
        }
        SEARCH stop;
        stop.stopAfterFirst = true;
        ASSERT_EQ(searchAnswerSets(p, stop).size(), 1u) << text;
    }
    EXPECT_GT(checked, 400u);
}

// A second run on the same generator finds the same answer sets: the run
// leaves the counters in the ground program as its set-up made them.
TEST_F(SearchTest, RunningTwiceGivesTheSameAnswerSets) {
    GROUND_PROGRAM p("t1 :- t2. t2 :- t1. t1 :- not t3. t3 :- not t1. t4 v t5 :- t3. :- t5, t2.");
    std::vector<GMODEL> first, second;
    const std::vector<unsigned> none;
    VATOMSET edb, trueAtoms;
    const int all = 0;
    static std::vector<GMODEL>* sink;
    auto collect = [](MODEL_GENERATOR*, VATOMSET*, GINTERPRET* model) {
        GMODEL m;
        for (uint32_t a = 0; a < model->size(); ++a)
            if (model->isTrue(GATOM::fromIndex(a))) m.push_back(a);
        sink->push_back(m);
        return true;
    };
    MODEL_GENERATOR generator(&p.rules, &p.constraints, &p.weakConstraints, nullptr, &edb, &trueAtoms, &all, nullptr,
                              HCF | MC | GUS, collect, nullptr, false, nullptr, false, false, false, false, 0, 0, none,
                              none);
    sink = &first;
    generator.Run();
    std::vector<int> counters;
    for (const GRULE& r : p.rules) counters.push_back(r.undefinedHead + 7 * r.undefinedPositiveBody);
    sink = &second;
    generator.Run();
    EXPECT_EQ(first, second);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, bruteForceAnswerSets(p.rules, p.constraints));
    EXPECT_EQ(generator.modelsComputed, 6u);
    std::vector<int> after;
    for (const GRULE& r : p.rules) after.push_back(r.undefinedHead + 7 * r.undefinedPositiveBody);
    EXPECT_EQ(counters, after);
}

// With weak constraints only an answer set of proved optimal cost reaches
// the callback; the first one found here costs more and is not reported.
TEST_F(SearchTest, WeakConstraintsReportTheOptimum) {
    GROUND_PROGRAM p("w1 v w2. :~ w1. [2:1] :~ w2, not w3. [1:1] w3 v w4 :- w2.");
    EXPECT_EQ(modelTexts(searchAnswerSets(p)), std::vector<std::string>{"{w2, w3}"});
}

// Runs `body` on a thread of its own whose stack holds `bytes`.
void onSmallStack(size_t bytes, const std::function<void()>& body) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    auto run = [](void* f) -> void* {
        (*static_cast<const std::function<void()>*>(f))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// The search's depth is bounded by memory, not by the stack: n independent
// disjunctions nest n choices, and a stack of 128 KB (a frame of a few
// hundred bytes per level would overflow it long before the end) is enough
// to reach the answer set at the bottom, by the plain choice and by the
// lookahead heuristic.
TEST_F(SearchTest, DeepSearchNeedsNoStackPerLevel) {
    struct CASE {
        bool lookahead;
        unsigned pairs;
    };
    for (const CASE& c : {CASE{false, 10000}, CASE{true, 1000}}) {
        LookaheadHeuristic = c.lookahead;
        std::string text;
        for (unsigned i = 0; i < c.pairs; ++i) text += "deep" + std::to_string(i) + " v other" + std::to_string(i) + ". ";
        GROUND_PROGRAM p(text);
        SEARCH how;
        how.stopAfterFirst = true;
        std::vector<GMODEL> models;
        onSmallStack(128 * 1024, [&] { models = searchAnswerSets(p, how); });
        ASSERT_EQ(models.size(), 1u) << "-OH" << (c.lookahead ? "" : "-");
        // Exactly one atom of each pair.
        const std::set<uint32_t> chosen(models[0].begin(), models[0].end());
        for (unsigned i = 0; i < c.pairs; ++i) {
            const std::string n = std::to_string(i);
            ASSERT_EQ(chosen.count(atomNamed("deep" + n).getIndex()) + chosen.count(atomNamed("other" + n).getIndex()),
                      1u)
                << "pair " << i;
        }
        EXPECT_EQ(models[0].size(), c.pairs) << "-OH" << (c.lookahead ? "" : "-");
    }
}

// The ground rule's bookkeeping fields: a copy starts not waiting and
// outside the non-HCF components and keeps the 16-bit fields; an
// assignment takes the flags too.
TEST(GroundRuleFields, CopyAndAssignment) {
    GRULE r(GDISJUNCTION{atomNamed("f1")});
    r.satisfactionState = 2;
    r.undefinedHead = 3;
    r.supportedPosition = 1;
    r.waiting = true;
    r.outsideNonHcf = false;
    const GRULE copy(r);
    EXPECT_EQ(copy.satisfactionState, 2);
    EXPECT_EQ(copy.undefinedHead, 3);
    EXPECT_EQ(copy.supportedPosition, 1);
    EXPECT_FALSE(copy.waiting);
    EXPECT_TRUE(copy.outsideNonHcf);
    GRULE assigned;
    assigned = r;
    EXPECT_TRUE(assigned.waiting);
    EXPECT_FALSE(assigned.outsideNonHcf);
    EXPECT_EQ(assigned.undefinedHead, 3);
}

}  // namespace
