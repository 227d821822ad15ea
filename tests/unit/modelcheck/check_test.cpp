// The stability check: head-cycle programs with known answer sets under
// every check method, the verdict of CheckModel on every model of random
// programs against the brute-force oracle, soundness on partial
// interpretations (forward and quick partial checks), the check program of
// a small head cycle, and the statistics lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "analysis/depgraph.h"
#include "core/settings.h"
#include "modelcheck/check_program.h"
#include "modelcheck/model_check.h"
#include "modelcheck_support.h"

using namespace quarn;

namespace {

constexpr int HCF = MODEL_GENERATOR::MODE_HCF;
constexpr int MC = MODEL_GENERATOR::MODE_MODEL_CHECK;
constexpr int GUS = MODEL_GENERATOR::MODE_GUS;
constexpr unsigned METHODS[] = {0, 1, 5, 9};

class CheckTest : public ::testing::Test {
protected:
    void TearDown() override { resetOptions(); }
};

std::vector<std::string> sortedTexts(const std::vector<GMODEL>& models) {
    std::vector<std::string> texts = modelTexts(models);
    std::sort(texts.begin(), texts.end());
    return texts;
}

struct HAND_CASE {
    const char* program;
    std::vector<std::string> expected;  // sorted
};

// Programs whose disjunctive heads lie on positive loops: without the check
// the search would report the non-minimal candidates too.
TEST_F(CheckTest, HeadCyclesHaveExactlyTheirAnswerSets) {
    const HAND_CASE cases[] = {
        {"a v b. a :- b. b :- a.", {"{a, b}"}},
        {"a v b v c. a :- b. b :- a.", {"{a, b}", "{c}"}},
        // The loop holds only while d is chosen; without d, a or b alone.
        {"a v b. a :- b, d. b :- a, d. d v e.", {"{a, b, d}", "{a, e}", "{b, e}"}},
        // Two loops, one of which needs the other's atoms.
        {"a v b. a :- b. b :- a. c v d :- a. c :- d. d :- c.", {"{a, b, c, d}"}},
        // A loop over three atoms through a third, non-head atom.
        {"a v b v c. a :- e. e :- b. b :- a. c :- not a.", {"{a, b, e}", "{c}"}},
        // A head cycle whose loop is cut by a constraint.
        {"a v b. a :- b. b :- a. :- a, b.", {}},
    };
    for (const HAND_CASE& c : cases) {
        GROUND_PROGRAM p(c.program);
        ASSERT_EQ(sortedTexts(bruteForceAnswerSets(p.rules, p.constraints)), c.expected) << c.program;
        for (unsigned method : METHODS) {
            ModelCheckMethod = method;
            for (int flags : {MC | GUS, MC})
                EXPECT_EQ(sortedTexts(runSearch(p, flags).answerSets), c.expected)
                    << c.program << " -OMm=" << method << (flags & GUS ? "" : " --noGUS");
        }
    }
}

// A strategic-companies instance (the golden case modelcheck/strategic-
// companies, written propositionally): s_i stands for strategic(c_i); every
// product is made by two companies, and a company controlled by two
// strategic ones is strategic. {s1, s3, s4, s5} and {s2, s3, s4, s5} are
// models but not minimal: every method rejects them as candidates.
TEST_F(CheckTest, StrategicCompaniesInstance) {
    GROUND_PROGRAM p(
        // produced_by: p1 by c1, c2; p2 by c5, c3; p3 by c1, c3; p4 by c2, c5.
        "s1 v s2. s5 v s3. s1 v s3. s2 v s5. "
        // controlled_by: c5 by c2 and c4; c4 by c5 and c3; c3 by c4 and c5.
        "s5 :- s2, s4. s4 :- s5, s3. s3 :- s4, s5.");
    const std::vector<std::string> expected = {"{s1, s5}", "{s2, s3}"};
    ASSERT_EQ(sortedTexts(bruteForceAnswerSets(p.rules, p.constraints)), expected);
    DEPGRAPH<GATOM> graph(p.rules, {}, 0);
    for (unsigned method : METHODS) {
        ModelCheckMethod = method;
        for (int flags : {MC | GUS, MC})
            EXPECT_EQ(sortedTexts(runSearch(p, flags).answerSets), expected) << "-OMm=" << method;
        for (const char* names : {"s1 s3 s4 s5", "s2 s3 s4 s5", "s1 s5", "s2 s3"}) {
            GMODEL M;
            std::istringstream in(names);
            for (std::string name; in >> name;) M.push_back(atomNamed(name).getIndex());
            std::sort(M.begin(), M.end());
            ASSERT_TRUE(isModel(p.rules, p.constraints, M)) << names;
            GINTERPRET I = totalInterpretation(M);
            std::vector<char> chosen(I.size(), 0);
            for (uint32_t a : M) chosen[a] = 1;
            char* chosenBytes = chosen.data();
            EXPECT_EQ(CheckModel(&I, p.rules, false, &graph, &chosenBytes, nullptr, nullptr),
                      isAnswerSet(p.rules, p.constraints, M))
                << names << " -OMm=" << method;
        }
    }
}

// ---- CheckModel against the oracle ---------------------------------------------------

struct VERDICT {
    bool passed;
    char found;
    std::vector<char> unfounded;
};

VERDICT check(const GROUND_PROGRAM& p, DEPGRAPH<GATOM>& graph, GINTERPRET& I, std::vector<char>* chosen, bool hcf) {
    VERDICT v{false, 7, std::vector<char>(I.size(), 2)};
    char* chosenBytes = chosen ? chosen->data() : nullptr;
    char* out = v.unfounded.data();
    v.passed = CheckModel(&I, p.rules, hcf, &graph, chosen ? &chosenBytes : nullptr, &out, &v.found);
    return v;
}

// Every model of a random program is checked under every method, with every
// true atom chosen and with none: the verdict is stability exactly, and a
// reported set is a non-empty unfounded set of true atoms.
TEST_F(CheckTest, CheckModelDecidesEveryModelOfRandomPrograms) {
    std::mt19937 rng(4711);
    makeRandomAtoms();
    unsigned unstable = 0, setsReported = 0;
    for (int round = 0; round < 600; ++round) {
        GROUND_PROGRAM p = randomProgramWithHeadCycles(rng, 3 + unsigned(round % 6), round % 4 != 0);
        DEPGRAPH<GATOM> graph(p.rules, {}, 0);
        const std::string text = programText(p);
        const std::vector<uint32_t> atoms = headAtoms(p);
        for (uint64_t bits = 0; bits < (uint64_t(1) << atoms.size()); ++bits) {
            GMODEL M;
            for (size_t i = 0; i < atoms.size(); ++i)
                if (bits >> i & 1) M.push_back(atoms[i]);
            if (!isModel(p.rules, p.constraints, M)) continue;
            const bool stable = isAnswerSet(p.rules, p.constraints, M);
            if (!stable) ++unstable;
            GINTERPRET I = totalInterpretation(M);
            std::vector<char> chosen(I.size(), 0);
            for (uint32_t a : M) chosen[a] = 1;
            for (unsigned method : METHODS) {
                ModelCheckMethod = method;
                for (bool withChosen : {true, false}) {
                    const VERDICT v = check(p, graph, I, withChosen ? &chosen : nullptr, false);
                    std::ostringstream whereText;
                    whereText << text << " M=" << modelText(M) << " -OMm=" << method
                              << (withChosen ? "" : " (nothing chosen)");
                    const std::string where = whereText.str();
                    ASSERT_EQ(v.passed, stable) << where;
                    if (v.passed) {
                        ASSERT_EQ(v.found, 0) << where;
                        continue;
                    }
                    if (!v.found) continue;
                    ++setsReported;
                    std::vector<char> U(I.size(), 0);
                    for (uint32_t a = 0; a < I.size(); ++a) {
                        ASSERT_TRUE(v.unfounded[a] == 0 || v.unfounded[a] == 1) << where;
                        if (v.unfounded[a]) {
                            ASSERT_TRUE(I.isTrue(GATOM::fromIndex(a))) << where;
                        }
                        U[a] = v.unfounded[a];
                    }
                    ASSERT_NE(std::count(U.begin(), U.end(), 1), 0) << where;
                    ASSERT_TRUE(isUnfoundedSet(p.rules, I, U)) << where;
                }
            }
            // A head-cycle-free program, said so by the caller: the reduction
            // alone decides, and reports no set.
            if (graph.isHCF()) {
                ModelCheckMethod = 0;
                const VERDICT v = check(p, graph, I, &chosen, true);
                ASSERT_EQ(v.passed, stable) << text;
                ASSERT_EQ(v.found, 0) << text;
                ASSERT_EQ(std::count(v.unfounded.begin(), v.unfounded.end(), 2), std::ptrdiff_t(I.size())) << text;
            }
        }
    }
    EXPECT_GT(unstable, 300u);
    EXPECT_GT(setsReported, 300u);
}

// Partial interpretations: a failed check and a quick partial check that
// still finds a set unfounded both prove that no answer set extends the
// interpretation; the list form of the quick check agrees with the vector
// form that collected the list.
TEST_F(CheckTest, PartialChecksAreSound) {
    std::mt19937 rng(99);
    makeRandomAtoms();
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    const TruthValue values[] = {TruthValue::UNDEFINED, TruthValue::FALSE, TruthValue::TRUE,
                                 TruthValue::TRUE_BY_CHOICE, TruthValue::MUST_BE_TRUE};
    unsigned failedChecks = 0, quickUnfounded = 0;
    for (int round = 0; round < 1500; ++round) {
        GROUND_PROGRAM p = randomProgramWithHeadCycles(rng, 3 + unsigned(round % 7), round % 3 != 0);
        DEPGRAPH<GATOM> graph(p.rules, {}, 0);
        const std::vector<GMODEL> answerSets = bruteForceAnswerSets(p.rules, p.constraints);
        const std::string text = programText(p);
        for (int trial = 0; trial < 6; ++trial) {
            GINTERPRET I(size_t(GroundAtomCount), 0);
            std::vector<char> chosen(I.size(), 0);
            for (uint32_t a : headAtoms(p)) {
                const TruthValue v = values[pick(5)];
                I.setValue(a, v);
                if (v == TruthValue::TRUE_BY_CHOICE) chosen[a] = 1;
            }
            const bool extended = someAnswerSetExtends(answerSets, I);
            for (unsigned method : METHODS) {
                ModelCheckMethod = method;
                const VERDICT v = check(p, graph, I, &chosen, false);
                if (!v.passed) {
                    ++failedChecks;
                    ASSERT_FALSE(extended) << text << " -OMm=" << method;
                }
            }
            std::vector<char> U(I.size(), 0);
            bool touchesTrue = false;
            for (uint32_t a : headAtoms(p))
                if (pick(3) == 0) {
                    U[a] = 1;
                    touchesTrue = touchesTrue || I.isTrueOrMustBeTrue(GATOM::fromIndex(a));
                }
            std::vector<const GRULE*> used;
            const bool still = QuickPartialCheck(U.data(), I, p.rules, &used);
            if (!still) continue;
            ASSERT_EQ(QuickPartialCheck(U.data(), I, used), still) << text;
            ASSERT_TRUE(isUnfoundedSet(p.rules, I, U)) << text;
            if (touchesTrue) {
                ++quickUnfounded;
                ASSERT_FALSE(extended) << text;
            }
        }
    }
    EXPECT_GT(failedChecks, 1000u);
    EXPECT_GT(quickUnfounded, 200u);
}

// ---- The check program and the reduction ------------------------------------------

// a v b., a :- b., b :- a. with a chosen and b derived: both stay after the
// reduction; the check program asks for a set holding a, which a v b. forbids
// to hold both, while each loop rule drags the other atom in: unsatisfiable.
TEST_F(CheckTest, CheckProgramOfAHeadCycle) {
    GROUND_PROGRAM p("a v b. a :- b. b :- a.");
    GINTERPRET I = totalInterpretation({atomNamed("a").getIndex(), atomNamed("b").getIndex()});
    std::vector<char> chosen(I.size(), 0);
    chosen[atomNamed("a").getIndex()] = 1;
    std::vector<char> set;
    unsigned count = CollectCandidates(I, set);
    while (ReduceBySupport(p.rules, I, set.data(), count)) {
    }
    EXPECT_EQ(count, 2u);

    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    EXPECT_EQ(BuildCheckProgram(p.rules, I, chosen.data(), set.data(), rules, constraints), 3u);
    std::ostringstream text;
    for (const GRULE& r : rules) text << r << " ";
    for (const GCONSTRAINT& c : constraints) text << c << " ";
    EXPECT_EQ(text.str(), "a. b :- a. a :- b. :- a, b. ");

    DEPGRAPH<GATOM> graph(p.rules, {}, 0);
    EXPECT_TRUE(RunInnerCheckProgram(graph, p.rules, I, chosen.data(), 1, InnerCheckMethod::SAT_SOLVER));
}

// Rules that cannot support any set of candidates leave no check rule, and
// the reduct keeps the true head atoms with the candidate body atoms.
TEST_F(CheckTest, BuildCheckRuleDropsAndTranslates) {
    struct CASE {
        const char* rule;
        const char* reversed;  // "" when dropped
        const char* reduct;
    };
    const CASE cases[] = {
        {"a :- a.", "", ""},
        {"a v b :- b.", "", ""},
        {"a :- not c.", "", ""},           // c is true: the body is false
        {"a v c.", "", ""},                // c is true and not a candidate
        {"d.", "", ""},                    // no true head atom
        {"a :- b, c.", "b :- a.", "a :- b."},
        {"a v b :- c.", ":- a, b.", "a v b."},
        {"a v d :- b, not d.", "b :- a.", "a :- b."},
    };
    for (const char* name : {"a", "b", "c", "d"}) atomNamed(name);
    for (const CASE& c : cases) {
        GROUND_PROGRAM p(c.rule);
        GINTERPRET I = totalInterpretation(
            {atomNamed("a").getIndex(), atomNamed("b").getIndex(), atomNamed("c").getIndex()});
        std::vector<char> set(I.size(), 0);
        set[atomNamed("a").getIndex()] = set[atomNamed("b").getIndex()] = 1;
        for (int reversed : {1, 0}) {
            std::vector<GRULE> rules;
            std::vector<GCONSTRAINT> constraints;
            CheckBuilder builder(rules, constraints);
            const bool built = BuildCheckRule(p.rules[0], I, set.data(), builder, reversed);
            std::ostringstream text;
            for (const GRULE& r : rules) text << r;
            for (const GCONSTRAINT& k : constraints) text << k;
            EXPECT_EQ(text.str(), reversed ? c.reversed : c.reduct) << c.rule;
            EXPECT_EQ(built, !text.str().empty()) << c.rule;
        }
    }
}

// What a failure reports besides the verdict: nothing after the reduction
// alone, one atom when no check rule could be built.
TEST_F(CheckTest, WhatFailuresReport) {
    // A head-cycle-free program under method 0: a alone is not supported.
    GROUND_PROGRAM hcf("a :- b. b :- c. c v d.");
    DEPGRAPH<GATOM> graph(hcf.rules, {}, 0);
    GINTERPRET I = totalInterpretation({atomNamed("a").getIndex(), atomNamed("d").getIndex()});
    std::vector<char> chosen(I.size(), 1);
    VERDICT v = check(hcf, graph, I, &chosen, false);
    EXPECT_FALSE(v.passed);
    EXPECT_EQ(v.found, 0);
    EXPECT_EQ(std::count(v.unfounded.begin(), v.unfounded.end(), 2), std::ptrdiff_t(I.size()));

    // No candidates: every method passes.
    GINTERPRET none = totalInterpretation({});
    for (unsigned method : METHODS) {
        ModelCheckMethod = method;
        EXPECT_TRUE(check(hcf, graph, none, &chosen, false).passed) << method;
    }

    // A head cycle whose chosen atom no rule supports at all: the check
    // fails without the solver, marking that atom alone.
    GROUND_PROGRAM loose("e v f :- g. e :- f, g. f :- e, g.");
    DEPGRAPH<GATOM> looseGraph(loose.rules, {}, 0);
    GINTERPRET J = totalInterpretation({atomNamed("e").getIndex()});
    std::vector<char> chosenE(J.size(), 0);
    chosenE[atomNamed("e").getIndex()] = 1;
    for (unsigned method : {0u, 1u, 9u}) {
        ModelCheckMethod = method;
        v = check(loose, looseGraph, J, &chosenE, false);
        EXPECT_FALSE(v.passed) << method;
        EXPECT_EQ(v.found, 1) << method;
        EXPECT_EQ(std::count(v.unfounded.begin(), v.unfounded.end(), 1), 1) << method;
        EXPECT_EQ(v.unfounded[atomNamed("e").getIndex()], 1) << method;
    }
}

TEST_F(CheckTest, QuickPartialCheckCases) {
    GROUND_PROGRAM p("q1 v q2. q3 :- q1. q4 :- not q1, q5. q6 v q3 :- q4.");
    auto quick = [&](const GINTERPRET& I, std::initializer_list<const char*> names) {
        std::vector<char> U(I.size(), 0);
        for (const char* n : names) U[atomNamed(n).getIndex()] = 1;
        // The list form reuses the rules that the vector form collected
        // while finding the set still unfounded.
        std::vector<const GRULE*> used;
        const bool vectorForm = QuickPartialCheck(U.data(), I, p.rules, &used);
        if (vectorForm) {
            EXPECT_TRUE(QuickPartialCheck(U.data(), I, used));
        }
        return vectorForm;
    };
    const GINTERPRET I = totalInterpretation({atomNamed("q1").getIndex(), atomNamed("q3").getIndex()});
    EXPECT_TRUE(quick(I, {"q5"}));         // heads no rule
    EXPECT_FALSE(quick(I, {"q1"}));        // the fact q1 v q2 supports it, q2 being false
    EXPECT_FALSE(quick(I, {"q3"}));        // q3 :- q1 supports it from outside
    EXPECT_TRUE(quick(I, {"q4", "q6"}));   // their rules have false bodies
    // With q2 true as well, q1 v q2 cannot support q1 alone, and q3 needs q1.
    const GINTERPRET J = totalInterpretation(
        {atomNamed("q1").getIndex(), atomNamed("q2").getIndex(), atomNamed("q3").getIndex()});
    EXPECT_TRUE(quick(J, {"q1", "q3"}));
    EXPECT_FALSE(quick(J, {"q1", "q2"}));  // the fact supports the pair
    EXPECT_TRUE(QuickPartialCheck(nullptr, I, std::vector<GRULE>{}, nullptr));
}

TEST_F(CheckTest, StatisticsLines) {
    testing::internal::CaptureStderr();
    printModelCheckStatistics();
    std::istringstream lines(testing::internal::GetCapturedStderr());
    // Each label, then a number (the times in seconds, with an "s").
    const std::pair<const char*, const char*> expected[] = {
        {"Worst single MC time      : ", "s"},
        {"Worst single inner MC time: ", "s"},
        {"Max. atoms for inner MC   : ", ""},
    };
    for (const auto& [label, unit] : expected) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        ASSERT_EQ(line.rfind(label, 0), 0u) << line;
        std::istringstream value(line.substr(std::string(label).size()));
        double number = -1;
        std::string rest;
        EXPECT_TRUE(value >> number) << line;
        EXPECT_GE(number, 0) << line;
        std::getline(value, rest);
        EXPECT_EQ(rest, unit) << line;
    }
    std::string extra;
    EXPECT_FALSE(std::getline(lines, extra));
}

}  // namespace
