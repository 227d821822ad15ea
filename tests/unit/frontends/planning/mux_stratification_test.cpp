// The mux-stratification test over hand-made steps, and the time of ground
// atoms.
#include <gtest/gtest.h>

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

TEST_F(MuxStratificationTest, TheEnumerationIsCapped) {
    // Thirteen rules with a partner each: 2^13 selections, all stratified.
    std::vector<GRULE> rules;
    std::vector<std::vector<unsigned>> lists;
    for (unsigned i = 0; i < 13; ++i) {
        rules.push_back(rule("p" + std::to_string(i), {"q" + std::to_string(i)}));
        rules.push_back(rule("r" + std::to_string(i), {"-q" + std::to_string(i)}));
        lists.push_back({2 * i + 1});
        lists.push_back({});
    }
    stepRules = {rules};
    stepMuxLists = {lists};
    bool capped = false;
    EXPECT_TRUE(checkMuxStratified(0, capped));
    EXPECT_TRUE(capped);

    // Below the cap the same shape is examined to its end.
    rules.resize(16);
    lists.resize(16);
    stepRules = {rules};
    stepMuxLists = {lists};
    capped = false;
    EXPECT_TRUE(checkMuxStratified(0, capped));
    EXPECT_FALSE(capped);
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
