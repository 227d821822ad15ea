// The rule texts of planning statements, and the typing literals that the
// declarations add to them.
#include <gtest/gtest.h>

#include <regex>

#include "core/predicates.h"
#include "core/settings.h"
#include "frontends/planning/causation_rules.h"
#include "frontends/planning/records.h"
#include "input/parse_state.h"
#include "planning_support.h"

namespace quarn {
namespace {

using test_support::PlanningTest;
using test_support::readPlanningText;
using test_support::resetPlanning;

// The rule texts of the statements read from the text, typed first.
std::vector<std::string> ruleTexts(const std::string& text) {
    // An empty result from readPlanningText and zero ParseErrors mean the texts come only from
    // well-formed input.
    EXPECT_EQ(readPlanningText(text), "");
    EXPECT_EQ(ParseErrors, 0);
    std::vector<std::string> rules;
    for (KRULE& s : planStatements) {
        // The typing is added to the statement in place before its text is built, which is why the
        // loop takes each statement by reference.
        addDeclarationTyping(s);
        rules.push_back(causationRuleText(s));
    }
    return rules;
}

using CausationRulesTest = PlanningTest;

// T$1 is the current time and T$ the previous one: an after-part adds $nexttime(T$,T$1), a
// statement without one adds $time(T$1), executable adds $actiontime(T$1), and initially uses time
// 0.
TEST_F(CausationRulesTest, RuleTextsOfTheStatementForms) {
    struct Case {
        bool languageC;
        int flags;
        const char* statement;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {false, 1, "always: caused f.", "f(T$1) :- $time(T$1)."},
        {false, 1, "always: caused f if g after h.", "f(T$1) :- g(T$1), h(T$), $nexttime(T$,T$1)."},
        {false, 1, "always: caused f if g, not -h.", "f(T$1) :- g(T$1),not -h(T$1), $time(T$1)."},
        {false, 1, "always: caused false if g.", " :- g(T$1), $time(T$1)."},
        {false, 1, "always: caused false after h.", "$abs :- h(T$), $nexttime(T$,T$1)."},
        {false, 1, "always: executable a if g.", "a(T$1) v -a(T$1) :- g(T$1), $actiontime(T$1)."},
        {false, 1, "always: nonexecutable a if g.", "$abs :- g(T$),a(T$), $nexttime(T$,T$1)."},
        {false, 1, "always: total f.", "f(T$1) v -f(T$1) :- $time(T$1)."},
        {false, 1, "always: inertial f.", "f(T$1) :- not -f(T$1), f(T$), $nexttime(T$,T$1)."},
        {false, 1, "always: default f.", "f(T$1) :- not -f(T$1), $time(T$1)."},
        {false, 1, "initially: caused f.", "f(0) :- $time(0)."},
        {false, 1, "initially: caused f if g.", "f(0) :- g(0), $time(0)."},
        {false, 1, "always: caused f if q(X).", "f(T$1) :- q(X), $time(T$1)."},
        {false, 1, "always: caused f if X < 3, #int(X).", "f(T$1) :- <(X,3),#int(X), $time(T$1)."},
        {false, 1, "always: executable a if a.", "a(T$1) v -a(T$1) :- a(T$1), $actiontime(T$1)."},
        // Optimistic planning makes the "$abs" forms constraints.
        {false, 2, "always: caused false after h.", " :- h(T$), $nexttime(T$,T$1)."},
        {false, 2, "always: nonexecutable a if g.", " :- g(T$),a(T$), $nexttime(T$,T$1)."},
        // Language C inverts the literals of statements with a head only.
        {true, 0, "always: caused f if g after h.", "f(T$1) :- not -g(T$1), h(T$), $nexttime(T$,T$1)."},
        {true, 0, "always: caused f if -g.", "f(T$1) :- not g(T$1), $time(T$1)."},
        {true, 0, "always: caused false if g, -h.", " :- g(T$1),-h(T$1), $time(T$1)."},
    };
    for (const Case& c : cases) {
        // Language C cases declare no action, so their declarations leave out "actions: a.".
        resetPlanning(c.languageC);
        planningFlags = c.flags;
        const std::vector<std::string> rules =
            ruleTexts(std::string(c.languageC ? "fluents: f. g. h." : "fluents: f. g. h. actions: a.") + "\n" +
                      c.statement);
        ASSERT_FALSE(rules.empty()) << c.statement;
        // Only the last rule text is checked, since it belongs to the statement under test.
        EXPECT_EQ(rules.back(), c.expected) << c.statement;
    }
}

TEST_F(CausationRulesTest, ActionsInTheIfPartNeedAnActionHead) {
    // A fluent head and a false head are refused an action in the if-part: the statement still
    // yields one rule text, but it is empty.
    for (const char* statement : {"always: caused f if a.", "always: caused false if a."}) {
        resetPlanning();
        const auto rules = ruleTexts(std::string("fluents: f. actions: a.\n") + statement);
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_EQ(rules[0], "") << statement;
    }
}

TEST_F(CausationRulesTest, TypingLiteralsComeFromTheRequiresParts) {
    // In rules[0] the inertial f(X) gets p(X) twice: once for the head and once for the body
    // literal f(X,T$).
    planningFlags = 1;
    const auto rules = ruleTexts(
        "fluents: f(X) requires p(X). at(B,L) requires block(B), loc(L).\n"
        "actions: move(B,L) requires block(B), adjacent(L,M), near(M,c).\n"
        "always: inertial f(X).\n"
        "executable move(X,Y) if not at(X,Y).\n"
        "caused at(X,Y) after move(X,Y), not at(Y,Z).");
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0], "f(X,T$1) :- not -f(X,T$1),p(X),p(X), f(X,T$), $nexttime(T$,T$1).");
    // M of adjacent(L,M) appears in no argument of move, so it becomes M_move_sX_sY;
    // block(X),loc(Y) after it come from the literal not at(X,Y).
    EXPECT_EQ(rules[1],
              "move(X,Y,T$1) v -move(X,Y,T$1) :- not at(X,Y,T$1),block(X),adjacent(Y,M_move_sX_sY),"
              "near(M_move_sX_sY,c),block(X),loc(Y), $actiontime(T$1).");
    // The head at(X,Y) gives block(X),loc(Y) and the negated after-literal at(Y,Z) gives
    // block(Y),loc(Z); the positive after-literal move(X,Y) adds no typing.
    EXPECT_EQ(rules[2],
              "at(X,Y,T$1) :- block(X),loc(Y),block(Y),loc(Z), move(X,Y,T$),not at(Y,Z,T$), "
              "$nexttime(T$,T$1).");
}

// Atoms whose arguments concatenate to the same text must not share their
// local typing variables, and every such variable is a variable of the rule
// language whatever the arguments hold.
TEST_F(CausationRulesTest, TypingVariablesAreDistinctAndValid) {
    // Builds a move atom from raw argument texts without the parser, so arguments can hold quotes,
    // spaces, an underscore or be absent.
    auto moveOf = [](std::vector<std::string> params) {
        KATOM a("move", false);
        a.params = std::move(params);
        return a;
    };
    // X,YZ and XY,Z (and X_Y,Z against X,Y_Z) concatenate alike, the pairs with quotes split one
    // text differently, and $exec_move has a $ in its name.
    const std::vector<KATOM> atoms = {
        moveOf({"X", "YZ"}), moveOf({"XY", "Z"}), moveOf({"X_Y", "Z"}), moveOf({"X", "Y_Z"}),
        moveOf({"\"a b\"", "Z"}), moveOf({"\"a\"", "b Z"}), moveOf({"_", "1"}), moveOf({}), KATOM("$exec_move", false),
    };
    const std::regex variable("[A-Z][A-Za-z0-9_]*");
    std::set<std::string> seen;
    for (const KATOM& a : atoms) {
        // Each variable must match the rule language's variable form and differ from every one
        // made before it.
        const std::string v = typingVariable("M", a);
        EXPECT_TRUE(std::regex_match(v, variable)) << v;
        EXPECT_TRUE(seen.insert(v).second) << v;
    }
}

TEST_F(CausationRulesTest, ClashingTypingVariablesStayApartInTheProgram) {
    planningFlags = 1;
    const auto rules = ruleTexts(
        "fluents: f.\nactions: move(A,B) requires adj(B,M).\n"
        "always: executable move(X,YZ) if not move(XY,Z).");
    ASSERT_EQ(rules.size(), 1u);
    // The head move(X,YZ) is typed through adj(YZ,M_move_sX_sYZ), while not move(XY,Z) adds
    // nothing.
    EXPECT_EQ(rules[0],
              "move(X,YZ,T$1) v -move(X,YZ,T$1) :- not move(XY,Z,T$1),adj(YZ,M_move_sX_sYZ), $actiontime(T$1).");
    // The default-negated action literal is not typed in the if-part;
    // typing variables of the head and of a negated after-literal differ.
    resetPlanning();
    planningFlags = 1;
    const auto more = ruleTexts(
        "fluents: f.\nactions: move(A,B) requires adj(B,M).\n"
        "always: caused f after move(X,YZ), not move(XY,Z).");
    ASSERT_EQ(more.size(), 1u);
    // The negated after-literal gets M_move_sXY_sZ, a name apart from the head's M_move_sX_sYZ,
    // although both argument lists join to "XYZ".
    EXPECT_EQ(more[0], "f(T$1) :- adj(Z,M_move_sXY_sZ), move(X,YZ,T$),not move(XY,Z,T$), $nexttime(T$,T$1).");
}

// A law records per head atom of its rule whether basic rewriting drops it
// (it stands default-negated in the body), by the atom's predicate, so that
// the secure check knows a ground head atom by its predicate alone.
TEST_F(CausationRulesTest, LawsRecordTheHeadAtomsThatBasicRewritingDrops) {
    struct Case {
        const char* statement;
        bool negatesItsHead;
        std::vector<std::string> dropped;  // predicates whose head atom goes
        std::vector<std::string> kept;
    };
    // "not a" drops the head atom a but keeps -a; only when both a and -a, or f itself, stand
    // default-negated does the law negate its head.
    const std::vector<Case> cases = {
        {"executable a if not a.", false, {"a"}, {"-a"}},
        {"executable a if not -a, g.", false, {"-a"}, {"a"}},
        {"executable a if not a, not -a, g.", true, {"a", "-a"}, {}},
        {"caused f if not f.", true, {"f"}, {}},
        {"total f.", false, {}, {"f", "-f"}},
        {"caused false if g.", false, {}, {}},
    };
    for (const Case& c : cases) {
        resetPlanning();
        planningFlags = 1;
        ASSERT_EQ(readPlanningText(std::string("fluents: f. g.\nactions: a.\nalways: ") + c.statement), "");
        ASSERT_EQ(planStatements.size(), 1u);
        // Translating the one statement must succeed and record exactly one law.
        ASSERT_TRUE(translateCausationRule(planStatements[0])) << c.statement;
        ASSERT_EQ(planLaws.size(), 1u) << c.statement;
        const PLAN_LAW& law = planLaws[0];
        EXPECT_EQ(law.negatesItsHead(), c.negatesItsHead) << c.statement;
        // An undeclared predicate fails the lookup expectation and counts as not dropped.
        auto drops = [&](const std::string& p) {
            const auto [index, found] = PredicatesTable.find(p);
            EXPECT_TRUE(found) << p;
            return found && law.dropsHeadAtomOf(index);
        };
        for (const std::string& p : c.dropped) EXPECT_TRUE(drops(p)) << c.statement << " " << p;
        for (const std::string& p : c.kept) EXPECT_FALSE(drops(p)) << c.statement << " " << p;
    }
}

}  // namespace
}  // namespace quarn
