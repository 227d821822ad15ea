// Subsumption checking: the greedy test on pairs of rules read from text,
// and the two removal passes with their effects on the order of the rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/subsumption.h"
#include "parse_helpers.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

class SubsumptionTest : public ReaderTest {
protected:
    // Reads the program and answers its rules; the test fails on parse errors.
    std::vector<RULE> rules(const std::string& text) {
        const Parsed p = parseText(text);
        EXPECT_EQ(p.errors, 0) << text << "\n" << p.err;
        return IDB;
    }
};

std::string rulesText(const std::vector<RULE>& rules) {
    std::string out;
    for (const RULE& r : rules) out.append(out.empty() ? "" : " ").append(ruleText(r));
    return out;
}

struct PairCase {
    const char* r1;
    const char* r2;
    bool subsumed;  // does r1 subsume r2?
};

TEST_F(SubsumptionTest, PairsOfRules) {
    const PairCase cases[] = {
        {"a(X) :- b(X).", "a(1) :- b(1), c.", true},
        {"a v b :- c.", "a v b v d :- c, e.", true},
        {"a v b v d :- c, e.", "a v b :- c.", false},
        {"a :- b.", "a.", false},  // a rule with a body never subsumes a fact
        {"a.", "a :- b.", true},
        // Signs must agree.
        {"h :- not p(X), q(X).", "h :- q(1), not p(1).", true},
        {"h :- not p(X), q(X).", "h :- q(1), p(1).", false},
        // The commutative built-ins match with exchanged arguments, others not.
        {"h(X) :- q(X, Y), X != Y.", "h(A) :- q(A, B), B != A.", true},
        {"h(Z) :- q(X, Y, Z), Z = X + Y.", "h(C) :- q(A, B, C), C = B + A.", true},
        {"h(Z) :- q(X, Y, Z), Z = X * Y.", "h(C) :- q(A, B, C), C = B * A.", true},
        {"h(Z) :- q(X, Y, Z), Z = X - Y.", "h(C) :- q(A, B, C), C = B - A.", false},
        // The second way is tried under the bindings of the first: the
        // built-in, chosen first for its free variables, binds X to B and
        // Y to A, and q(B, A) is then missing.
        {"h(Z) :- q(X, Y), Z = X + Y.", "h(C) :- q(A, B), C = B + A.", false},
        {"h(X) :- q(X, Y), X < Y.", "h(A) :- q(A, B), B < A.", false},
        // A repeated variable must meet equal terms.
        {"h :- p(X, X).", "h :- p(1, 2).", false},
        {"h :- p(X, X).", "h :- p(2, 2), q.", true},
        // The variables of the subsumed rule behave like constants.
        {"a(1) :- b(1).", "a(X) :- b(X).", false},
        {"a(X) :- b(X, Y).", "a(Z) :- b(Z, Z).", true},
        // The greedy choice binds p(X, Y) to its last candidate p(1,3) and
        // then finds no q(3, Z): a subsumption the test misses.
        {"h :- p(X, Y), q(Y, Z).", "h :- p(1,2), p(1,3), q(2,4), q(5,5), q(6,6).", false},
        {"h :- p(X, Y), q(Y, Z).", "h :- p(1,2), q(2,4), q(5,5).", true},
        // Aggregates never match, on either side.
        {"h :- #count{X : p(X)} > 1.", "h :- #count{X : p(X)} > 1.", false},
        {"h :- q.", "h :- q, #count{X : p(X)} > 1.", true},
        // Compound terms are matched by structure: their variables are bound.
        {"h(f(X)) :- q(X).", "h(f(X)) :- q(Y), s(X).", false},
        {"h(f(X)) :- q(X).", "h(f(1)) :- q(1), r.", true},
        {"h(f(X, X)) :- q(X).", "h(f(1, 2)) :- q(1).", false},
        {"h(f(X)) :- q(X).", "h(g(1)) :- q(1).", false},
        {"h([X|T]) :- q(X, T).", "h([a|L]) :- q(a, L), r(L).", true},
        {"h([X|T]) :- q(X, T).", "h([a|L]) :- q(b, L).", false},
    };
    for (const PairCase& c : cases) {
        resetProgram();
        const std::vector<RULE> both = rules(std::string(c.r1) + " " + c.r2);
        ASSERT_EQ(both.size(), 2u) << c.r1 << " / " << c.r2;
        const RULE* r1 = &both[0];
        const RULE* r2 = &both[1];
        // A fact of a predicate that gets a rule later is moved among the
        // rules when that rule is read.
        const bool r1IsFact = std::string(c.r1).find(":-") == std::string::npos;
        if (r1->isFact() != r1IsFact) std::swap(r1, r2);
        EXPECT_EQ(subsumes(*r1, *r2), c.subsumed) << c.r1 << " / " << c.r2;
    }
}

TEST_F(SubsumptionTest, CommutativeBuiltinsCountBothWays) {
    const std::vector<RULE> r = rules("h :- X != Y, q(X, Y).  h :- q(1, 1), 1 != 1.");
    SUBSTITUTION s;
    const LITERAL& l = (*r[0].getBody())[0];
    const LITERAL& m = (*r[1].getBody())[1];
    ASSERT_TRUE(l.getAtom().isBuiltin());
    ASSERT_TRUE(m.getAtom().isBuiltin());
    EXPECT_EQ(matchAndBind(l, m, s), 2u);
    // The first way binds: X to 1 and Y to 1, once each.
    EXPECT_EQ(s.size(), 2u);
    SUBSTITUTION none;
    EXPECT_TRUE(matchLiteral(l, m, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(SubsumptionTest, FreeVariablesBreakTies) {
    const std::vector<RULE> r = rules("h :- p(X, Y, X), q(Z), r.");
    const CONJUNCTION& b = *r[0].getBody();
    SUBSTITUTION s;
    EXPECT_TRUE(compareFreeVariables(b[0].getAtom(), b[1].getAtom(), s));   // 2 > 1
    EXPECT_FALSE(compareFreeVariables(b[1].getAtom(), b[0].getAtom(), s));
    EXPECT_TRUE(compareFreeVariables(b[1].getAtom(), b[2].getAtom(), s));   // b has no arguments
    EXPECT_FALSE(compareFreeVariables(b[2].getAtom(), b[1].getAtom(), s));  // a has none
    s.emplace_back(b[0].getAtom().getParams()[0], TERM::integer(1));
    s.emplace_back(b[0].getAtom().getParams()[1], TERM::integer(2));
    EXPECT_FALSE(compareFreeVariables(b[0].getAtom(), b[1].getAtom(), s));  // 0 < 1
}

TEST_F(SubsumptionTest, CheckRemovesSubsumedRulesInPlace) {
    // Of two identical rules the earlier goes and the last rule takes its place.
    std::vector<RULE> r = rules("a :- b. c :- d. a :- b. e :- f.");
    EXPECT_TRUE(subsumptionCheck(r, 0));
    EXPECT_EQ(rulesText(r), "e :- f. c :- d. a :- b.");

    // A later subsumed rule is erased; the rules behind it close up.
    resetProgram();
    r = rules("a(X) :- b(X). c :- d. a(1) :- b(1), c. e :- f.");
    subsumptionCheck(r, 0);
    EXPECT_EQ(rulesText(r), "a(_0) :- b(_0). c :- d. e :- f.");

    // Rules before the first position are neither tested nor used.
    resetProgram();
    r = rules("a(X) :- b(X). a(1) :- b(1), c. a(2) :- b(2), c. a(Y) :- b(Y), c.");
    subsumptionCheck(r, 1);
    EXPECT_EQ(rulesText(r), "a(_0) :- b(_0). a(_0) :- b(_0), c.");
}

TEST_F(SubsumptionTest, SubsumedByAnyErasesWhatTheRuleSubsumes) {
    const std::vector<RULE> candidates = rules("a(X) :- b(X). a(1) :- b(1).");
    std::vector<RULE> r = rules("a(1) :- b(1), c. d :- e. a(2) :- b(2).");
    r.erase(r.begin(), r.begin() + 2);  // the candidates were read first
    std::vector<RULE> before = r;

    // Subsumed by nothing: the rules it subsumes are erased.
    EXPECT_FALSE(isSubsumedByAny(candidates[0], r));
    EXPECT_EQ(rulesText(r), "d :- e.");

    // Subsumed: the walk stops at the first rule that subsumes it.
    r = before;
    r.push_back(candidates[0]);
    EXPECT_TRUE(isSubsumedByAny(candidates[1], r));
    EXPECT_EQ(rulesText(r), "d :- e. a(2) :- b(2). a(_0) :- b(_0).");
}

}  // namespace
