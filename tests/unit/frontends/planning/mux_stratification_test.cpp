// The mux-stratification test over hand-made steps, and the time of ground
// atoms.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "core/ground_atom.h"
#include "core/program.h"
#include "frontends/planning/mux_stratification.h"
#include "frontends/planning/records.h"
#include "planning_support.h"

namespace quarn {
namespace {

using test_support::PlanningTest;

GATOM atom(const std::string& name, std::vector<TERM> args = {}) {
    return GATOM(ATOM(name, std::move(args), PREDICATE_NAMES::IDB));
}

// head :- body literals ("-x" for "not x").
GRULE rule(const std::string& head, std::vector<std::string> body) {
    GCONJUNCTION b;
    for (const std::string& l : body) {
        const bool negative = l[0] == '-';
        b.add(GLITERAL(atom(negative ? "m_" + l.substr(1) : "m_" + l), negative));
    }
    return GRULE(GDISJUNCTION{atom("m_" + head)}, std::move(b));
}

using MuxStratificationTest = PlanningTest;

TEST_F(MuxStratificationTest, ExclusiveRulesAreNeverSelectedTogether) {
    // a :- not b. and b :- not a. form a negative cycle only when both are
    // selected; the exclusion forbids that.
    stepRules = {{rule("a", {"-b"}), rule("b", {"-a"}), rule("c", {"a"})}};
    stepMuxLists = {{{1}, {}, {}}};
    bool capped = false;
    EXPECT_TRUE(checkMuxStratified(0, capped));
    EXPECT_FALSE(capped);

    stepMuxLists = {{{}, {}, {}}};
    EXPECT_FALSE(checkMuxStratified(0, capped));
    EXPECT_FALSE(capped);

    // A rule with partners is also tried alone: here leaving rule 0 out
    // selects 1 and 2, which are unstratified together.
    stepRules = {{rule("x", {}), rule("a", {"-b"}), rule("b", {"-a"})}};
    stepMuxLists = {{{2}, {}, {}}};
    EXPECT_FALSE(checkMuxStratified(0, capped));
}

// `pairs` rules with a partner each (p_i :- q_i. excluding r_i :- not q_i.),
// each rule also depending on `shared` when it is given, which ties all
// pairs into one part.
void exclusivePairs(unsigned pairs, const std::string& shared) {
    std::vector<GRULE> rules;
    std::vector<std::vector<unsigned>> lists;
    for (unsigned i = 0; i < pairs; ++i) {
        std::vector<std::string> p{"q" + std::to_string(i)}, r{"-q" + std::to_string(i)};
        if (!shared.empty()) {
            p.push_back(shared);
            r.push_back(shared);
        }
        rules.push_back(rule("p" + std::to_string(i), p));
        rules.push_back(rule("r" + std::to_string(i), r));
        lists.push_back({2 * i + 1});
        lists.push_back({});
    }
    stepRules = {rules};
    stepMuxLists = {lists};
}

TEST_F(MuxStratificationTest, TheEnumerationIsCapped) {
    // Thirteen pairs tied into one part: 2^13 selections, all stratified.
    exclusivePairs(13, "z");
    bool capped = false;
    EXPECT_TRUE(checkMuxStratified(0, capped));
    EXPECT_TRUE(capped);

    // Below the cap the same shape is examined to its end.
    exclusivePairs(8, "z");
    capped = false;
    EXPECT_TRUE(checkMuxStratified(0, capped));
    EXPECT_FALSE(capped);
}

TEST_F(MuxStratificationTest, IndependentPartsAreDecidedApart) {
    // Twenty independent pairs: 2^20 selections of the step, but 40 of the
    // parts; every one is stratified, so the test ends without the cap.
    exclusivePairs(20, "");
    bool capped = false;
    EXPECT_TRUE(checkMuxStratified(0, capped));
    EXPECT_FALSE(capped);

    // An unstratified part after a part that hits the cap is still found.
    exclusivePairs(13, "z");
    stepRules[0].push_back(rule("a", {"-b"}));
    stepRules[0].push_back(rule("b", {"-a"}));
    stepMuxLists[0].resize(stepRules[0].size());
    capped = false;
    EXPECT_FALSE(checkMuxStratified(0, capped));

    // A negative cycle through rules of different pairs joins them into one
    // part: a :- not b. with c :- b. and b :- not a. with d :- a.
    stepRules = {{rule("a", {"-b"}), rule("c", {"b"}), rule("b", {"-a"}), rule("d", {"a"})}};
    stepMuxLists = {{{}, {}, {}, {}}};
    EXPECT_FALSE(checkMuxStratified(0, capped));
    stepMuxLists = {{{2}, {}, {}, {}}};
    capped = false;
    EXPECT_TRUE(checkMuxStratified(0, capped));
    EXPECT_FALSE(capped);
}

// The test as a plain recursion over the whole step: rule d left out and
// then taken when it has partners (its partners then excluded), taken
// otherwise unless excluded; every complete selection must be stratified.
bool wholeStepStratified(unsigned d, const std::vector<GRULE>& selection, std::set<unsigned> excluded) {
    const std::vector<GRULE>& rules = stepRules[0];
    if (d == rules.size()) return isStratified(selection);
    if (excluded.count(d)) return wholeStepStratified(d + 1, selection, excluded);
    if (!stepMuxLists[0][d].empty()) {
        if (!wholeStepStratified(d + 1, selection, excluded)) return false;
        excluded.insert(stepMuxLists[0][d].begin(), stepMuxLists[0][d].end());
    }
    std::vector<GRULE> taken = selection;
    taken.push_back(rules[d]);
    return wholeStepStratified(d + 1, taken, excluded);
}

TEST_F(MuxStratificationTest, PartsAgreeWithTheWholeStep) {
    std::mt19937 random(9106);
    auto pick = [&](unsigned n) { return unsigned(random() % n); };
    unsigned unstratified = 0;
    for (int round = 0; round < 300; ++round) {
        const unsigned n = 2 + pick(9);
        std::vector<GRULE> rules;
        std::vector<std::vector<unsigned>> lists(n);
        for (unsigned i = 0; i < n; ++i) {
            std::vector<std::string> body;
            for (unsigned k = pick(3); k > 0; --k) body.push_back((pick(2) ? "-" : "") + std::to_string(pick(8)));
            rules.push_back(rule(std::to_string(pick(8)), body));
            for (unsigned j = i + 1; j < n; ++j)
                if (pick(5) == 0) lists[i].push_back(j);
        }
        stepRules = {rules};
        stepMuxLists = {lists};
        bool capped = false;
        const bool expected = wholeStepStratified(0, {}, {});
        EXPECT_EQ(checkMuxStratified(0, capped), expected) << "round " << round;
        EXPECT_FALSE(capped);
        unstratified += !expected;
    }
    EXPECT_GT(unstratified, 30u);
    EXPECT_LT(unstratified, 270u);
}

TEST_F(MuxStratificationTest, AtomTimeIsTheLastIntegerArgument) {
    int t = -1;
    EXPECT_TRUE(atomTime(atom("f", {TERM::constant("a"), TERM::integer(3)}), t));
    EXPECT_EQ(t, 3);
    EXPECT_FALSE(atomTime(atom("g"), t));
    EXPECT_FALSE(atomTime(atom("h", {TERM::constant("a")}), t));
    EXPECT_FALSE(atomTime(atom("k", {TERM::integer(-1)}), t));
}

}  // namespace
}  // namespace quarn
