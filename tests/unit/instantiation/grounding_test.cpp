// The grounder on whole programs: derived facts, ground rules, constraints,
// weak constraints, the interpretation, options and messages.
#include <algorithm>
#include <random>
#include <regex>

#include "core/builtins.h"
#include "core/program.h"
#include "core/settings.h"
#include "grounding_support.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

// ---- Programs that instantiation solves ---------------------------------------------

struct SolvedCase {
    const char* name;
    const char* program;
    const char* model;  // the true atoms, in set order
};

const SolvedCase solvedCases[] = {
    {"facts and a join", "e(1,2). e(2,3). f(X,Z) :- e(X,Y), e(Y,Z).", "f(1,3)"},
    {"linear recursion", "e(1,2). e(2,3). e(3,4). tc(X,Y) :- e(X,Y). tc(X,Z) :- tc(X,Y), e(Y,Z).",
     "tc(1,2) tc(1,3) tc(1,4) tc(2,3) tc(2,4) tc(3,4)"},
    {"non-linear recursion", "e(1,2). e(2,3). e(3,4). e(4,1). tc(X,Y) :- e(X,Y). tc(X,Z) :- tc(X,Y), tc(Y,Z).",
     "tc(1,1) tc(1,2) tc(1,3) tc(1,4) tc(2,1) tc(2,2) tc(2,3) tc(2,4) tc(3,1) tc(3,2) tc(3,3) tc(3,4) "
     "tc(4,1) tc(4,2) tc(4,3) tc(4,4)"},
    {"mutual recursion", "s(0,1). s(1,2). s(2,3). s(3,4). even(0). odd(Y) :- even(X), s(X,Y). even(Y) :- odd(X), s(X,Y).",
     "even(0) even(2) even(4) odd(1) odd(3)"},
    {"stratified negation", "d(1). d(2). d(3). r(2). p(X) :- d(X), not r(X). q(X) :- d(X), not p(X).",
     "p(1) p(3) q(2)"},
    {"negation over a recursive predicate",
     "e(1,2). e(2,3). n(1). n(2). n(3). n(4). reach(1). reach(Y) :- reach(X), e(X,Y). un(X) :- n(X), not reach(X).",
     "reach(1) reach(2) reach(3) un(4)"},
    {"facts of rule predicates", "p(1). p(X) :- q(X). q(2).", "p(1) p(2)"},
    {"a predicate without atoms", "p(X) :- q(X), r(X). q(1).", ""},
    // a has no rules: it is a fact of the EDB, not an atom of I.
    {"propositional", "a. b :- a. c :- b, not d. e :- d.", "b c"},
    {"repeated variable", "e(1,1). e(1,2). e(2,2). loop(X) :- e(X,X).", "loop(1) loop(2)"},
    {"constants", "e(a,b). e(b,c). two(X,Z) :- e(X,Y), e(Y,Z). sa(X) :- e(a,X).", "two(a,c) sa(b)"},
};

TEST_F(GroundingTest, StratifiedProgramsAreSolved) {
    for (const SolvedCase& c : solvedCases) {
        SCOPED_TRACE(c.name);
        const Grounded g = ground(c.program);
        ASSERT_TRUE(g.result) << g.err;
        EXPECT_FALSE(g.error);
        EXPECT_EQ(trueAtoms(), words(c.model));
        EXPECT_TRUE(groundRules().empty());
        EXPECT_TRUE(undefinedAtoms().empty());
        resetAll();
    }
}

// ---- Ground rules ----------------------------------------------------------------------

TEST_F(GroundingTest, DisjunctionAndUnstratifiedNegationLeaveRules) {
    const Grounded g = ground(
        "d(1). d(2). p(X) :- d(X), not q(X). q(X) :- d(X), not p(X). "
        "a v b. c :- a. c :- b. x :- c, not y. y :- c, not x.");
    ASSERT_TRUE(g.result) << g.err;
    // Components in dependency order: q (used negatively by p) before p,
    // then the disjunction and what depends on it; instances of one rule
    // follow the order of the atoms that made them.
    EXPECT_EQ(groundRules(), (std::vector<std::string>{"q(1) :- not p(1).", "q(2) :- not p(2).",
                                                       "p(1) :- not q(1).", "p(2) :- not q(2).", "a v b.", "c :- a.",
                                                       "c :- b.", "y :- c, not x.", "x :- c, not y."}));
    EXPECT_TRUE(trueAtoms().empty());
    EXPECT_EQ(asSet(undefinedAtoms()), asSet(words("p(1) p(2) q(1) q(2) a b c x y")));
}

TEST_F(GroundingTest, DecidedLiteralsLeaveTheGroundBody) {
    // e is a fact, t is true after its component, u is false: only the
    // undecided literals stay.
    const Grounded g = ground("e(1). t(1). a(1) v b(1). r(X) :- e(X), t(X), a(X), not u(X), not b(X).");
    ASSERT_TRUE(g.result) << g.err;
    EXPECT_EQ(groundRules(), (std::vector<std::string>{"a(1) v b(1).", "r(1) :- a(1), not b(1)."}));
}

TEST_F(GroundingTest, AtomsAreNumberedBodyFirst) {
    // The first rule stored numbers its (new) body atoms first, in body
    // order, then its head atoms in head order.
    const Grounded g = ground("y v x v z :- not w, not v. w :- not y. v :- not x.");
    ASSERT_TRUE(g.result) << g.err;
    ASSERT_EQ(GroundIDB.size(), 3u);
    const GRULE& first = GroundIDB[0];
    std::vector<uint32_t> numbers;
    for (const GLITERAL& l : *first.getBody()) numbers.push_back(l.getAtom().getIndex());
    for (GATOM h : *first.getHead()) numbers.push_back(h.getIndex());
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << groundRules()[0];
    EXPECT_EQ(std::set<uint32_t>(numbers.begin(), numbers.end()).size(), numbers.size());
}

TEST_F(GroundingTest, HeadSimplifications) {
    // A head written twice is one atom: with a true body it is a fact.
    ground("p(1). q(X) v q(X) :- p(X).");
    EXPECT_EQ(trueAtoms(), words("q(1)"));
    EXPECT_TRUE(groundRules().empty());
    resetAll();
    // A disjunctive fact is stored as a rule without body.
    ground("a v b. c v d :- a. e :- c, d.");
    EXPECT_EQ(groundRules(), (std::vector<std::string>{"a v b.", "c v d :- a.", "e :- c, d."}));
    resetAll();
    // A rule whose head atom is already true is dropped.
    ground("a. a v b :- c. c v d.");
    EXPECT_EQ(groundRules(), (std::vector<std::string>{"c v d."}));
    EXPECT_EQ(trueAtoms(), words("a"));
}

TEST_F(GroundingTest, PostProcessingDropsSatisfiedRules) {
    // One component holds p, q, g and m1..m3. p(1) and q(1) are derived
    // undefined by the exit rules (n and m3 are not known yet); m3(1) and
    // with it p(1) become true two and three iterations later. Meanwhile
    // "g(1) v h(1) :- p(1)" was stored; once p(1) is true the same rule is
    // stored again without body.
    const Grounded g = ground(
        "d(1). k(1). p(X) :- d(X), not n(X). q(X) :- d(X), not m3(X). "
        "m1(X) :- k(X). m1(X) :- p(X), k(X). m1(X) :- q(X), k(X). m2(X) :- m1(X). m3(X) :- m2(X). "
        "p(X) :- m3(X). g(X) v h(X) :- p(X). p(X) :- g(X), no(X). n(X) :- p(X), d(X), zz(X).");
    ASSERT_TRUE(g.result) << g.err;
    EXPECT_EQ(trueAtoms(), words("p(1) m3(1) m1(1) m2(1)"));  // predicates in order of first use
    // "p(1) :- not n(1)" goes (its head is true) and the last rule takes its
    // place; "q(1) :- not m3(1)" goes (a negated atom is true); the first
    // rule for g and h loses its true body literal, and with it its body.
    EXPECT_EQ(groundRules(), (std::vector<std::string>{"g(1) v h(1).", "g(1) v h(1)."}));
    EXPECT_TRUE(GroundIDB[1].isFact());
    // q(1) was undefined, but its rules are gone.
    EXPECT_EQ(undefinedAtoms(), words("g(1) h(1)"));
}

TEST_F(GroundingTest, PostProcessingWithoutTrueAtomsKeepsEverything) {
    const Grounded g = ground("a v b. c :- a, not b.");
    ASSERT_TRUE(g.result);
    EXPECT_EQ(groundRules(), (std::vector<std::string>{"a v b.", "c :- a, not b."}));
    EXPECT_EQ(undefinedAtoms(), words("a b c"));
}

// ---- Constraints -----------------------------------------------------------------------

TEST_F(GroundingTest, Constraints) {
    const Grounded g = ground("d(1). d(2). a(X) v b(X) :- d(X). :- a(1), b(2). :- a(X), d(X), not b(X).");
    ASSERT_TRUE(g.result) << g.err;
    EXPECT_EQ(groundConstraints(), (std::vector<std::string>{":- a(1), b(2).", ":- a(1), not b(1).",
                                                             ":- a(2), not b(2)."}));
}

// Thousands of constraints: collected while grounding and handed over to the
// program at the end, all of them, in the order they were made.
TEST_F(GroundingTest, ManyConstraintsKeepTheirOrder) {
    const int n = 5000;
    std::string text = "a(X) v b(X) :- d(X). :- a(X), not b(X). :- b(X), c(X).";
    for (int k = 1; k <= n; ++k) text += " d(" + std::to_string(k) + ").";
    text += " c(7). c(4999).";
    const Grounded g = ground(text);
    ASSERT_TRUE(g.result) << g.err;
    const std::vector<std::string> constraints = groundConstraints();
    ASSERT_EQ(constraints.size(), size_t(n) + 2);
    for (int k = 1; k <= n; ++k)
        ASSERT_EQ(constraints[k - 1], ":- a(" + std::to_string(k) + "), not b(" + std::to_string(k) + ").");
    EXPECT_EQ(constraints[n], ":- b(7).");
    EXPECT_EQ(constraints[n + 1], ":- b(4999).");
}

TEST_F(GroundingTest, ConstraintsThatCannotBeViolatedAreDropped) {
    const Grounded g = ground("d(1). a v b. :- c. :- d(2). :- d(1), not d(1). :- a, d(1), not b.");
    ASSERT_TRUE(g.result) << g.err;
    EXPECT_EQ(groundConstraints(), (std::vector<std::string>{":- a, not b."}));
}

TEST_F(GroundingTest, AlwaysViolatedConstraint) {
    Grounded g = ground("d(1). p(X) :- d(X). c v e. :- p(X), not q.");
    EXPECT_FALSE(g.result);
    EXPECT_FALSE(g.error);
    EXPECT_EQ(g.out, "");
    EXPECT_EQ(groundRules().size(), 1u) << "kept without -instantiate";
    resetAll();
    g = ground("d(1). p(X) :- d(X). c v e. :- c, e. :- p(X), not q.", /*printFlag=*/true);
    EXPECT_FALSE(g.result);
    EXPECT_FALSE(g.error);
    EXPECT_EQ(g.out,
              "% The following constraint will always be violated\n"
              "% :- p(_0), not q.\n"
              "% so this program does not have any answer set.\n"
              ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n");
    EXPECT_TRUE(groundRules().empty());
    EXPECT_TRUE(groundConstraints().empty());
}

TEST_F(GroundingTest, RedundantConstraintsAreSkipped) {
    // The only rule for p and q is the disjunctive one with one argument
    // list: p(X) and q(X) can never both hold.
    Grounded g = ground("r(1). r(2). p(X) v q(X) :- r(X). :- p(X), q(X).");
    ASSERT_TRUE(g.result);
    EXPECT_TRUE(groundConstraints().empty());
    resetAll();
    g = ground("r(1). r(2). p(X) v q(X) :- r(X). p(2) :- r(1). :- p(X), q(X).");
    ASSERT_TRUE(g.result);
    EXPECT_EQ(groundConstraints(), (std::vector<std::string>{":- p(1), q(1)."}));
    resetAll();
    g = ground("r(1). r(2). p(X) v q(X) :- r(X). :- p(X), q(Y), r(X), r(Y), X != Y.");
    ASSERT_TRUE(g.result);
    EXPECT_EQ(groundConstraints().size(), 2u);
}

// ---- Weak constraints ------------------------------------------------------------------

TEST_F(GroundingTest, WeakConstraints) {
    const Grounded g = ground(
        "c(1,2). c(2,0). c(3,5). a v b. :~ a. [3:2] :~ c(X,W), W > 0. [W:1] :~ c(X,W), b. [X:3]");
    ASSERT_TRUE(g.result) << g.err;
    EXPECT_EQ(groundWeakConstraints(), (std::vector<std::string>{":~ a. [3:2]", ":~ b. [1:3]", ":~ b. [2:3]",
                                                                 ":~ b. [3:3]"}));
    EXPECT_EQ(violatedWeakConstraints(), (std::vector<std::string>{":~ . [2:1]", ":~ . [5:1]"}));
    EXPECT_EQ(MaxWeakLevel, 3u);
}

TEST_F(GroundingTest, WeakConstraintOfWeightZeroOnlyRaisesTheLevel) {
    const Grounded g = ground("c(0). :~ c(W). [W:4]");
    ASSERT_TRUE(g.result);
    EXPECT_TRUE(violatedWeakConstraints().empty());
    EXPECT_EQ(MaxWeakLevel, 4u);
}

TEST_F(GroundingTest, BadWeightsAndLevelsEndTheRun) {
    EXPECT_EXIT(groundUncaptured("c(a). :~ c(W). [W:1]"), ::testing::ExitedWithCode(1),
                "^Weight must be a non-negative integer in :~ c\\(_0\\)\\. \\[_0:1\\]\n");
    EXPECT_EXIT(groundUncaptured("c(3000000). :~ c(W). [W:1]"), ::testing::ExitedWithCode(1),
                "^Weight must be a non-negative integer in ");
    EXPECT_EXIT(groundUncaptured("#maxint=5. c(3). :~ c(W), L = W - 3. [2:L]"), ::testing::ExitedWithCode(1),
                "^Level must be a positive integer in :~ c\\(_0\\), -\\(_0,3,_1\\)\\. \\[2:_1\\]\n");
    // A level bound by a variable is capped like a written one, before any
    // cost is sized by it.
    EXPECT_EXIT(groundUncaptured("c(999999999). a v b. :~ c(L), a. [1:L]"), ::testing::ExitedWithCode(1),
                "^Level is too large \\(at most 1000\\) in :~ c\\(_0\\), a\\. \\[1:_0\\]\n");
}

// ---- Built-ins ---------------------------------------------------------------------------

TEST_F(GroundingTest, Builtins) {
    struct {
        const char* program;
        const char* model;
    } cases[] = {
        {"#maxint=3. n(X) :- #int(X).", "n(0) n(1) n(2) n(3)"},
        {"#maxint=10. r(X) :- #int(2,4,X).", "r(2) r(3) r(4)"},
        {"#maxint=10. d(1). d(2). s(X,Y,Z) :- d(X), d(Y), Z = X + Y, Z > 2.", "s(1,2,3) s(2,1,3) s(2,2,4)"},
        {"#maxint=10. d(3). d(4). q(Z) :- d(X), Z = X * 2. m(M) :- d(X), #mod(X,3,M).", "q(6) q(8) m(0) m(1)"},
        {"#maxint=10. d(1). d(5). p(X,Y) :- d(X), d(Y), X < Y. ne(X) :- d(X), X != 1.", "p(1,5) ne(5)"},
        {"#maxint=20. d(7). s(Y) :- d(X), #succ(X,Y). p(Y) :- d(X), #prec(X,Y).", "s(8) p(6)"},
        {"#maxint=10. r(X,Y) :- #int(1,2,X), #int(X,2,Y).", "r(1,1) r(1,2) r(2,2)"},
        {"#maxint=10. d(2). no(X) :- #int(1,3,X), not d(X).", "no(1) no(3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const Grounded g = ground(c.program);
        ASSERT_TRUE(g.result) << g.err;
        EXPECT_EQ(trueAtoms(), words(c.model));
        resetAll();
    }
}

// ---- Function terms and lists ----------------------------------------------------------

TEST_F(GroundingTest, FunctionTermsAndLists) {
    struct {
        const char* program;
        const char* model;
    } cases[] = {
        {"d(1). d(2). f(g(X)) :- d(X). h(X) :- f(g(X)), X > 1.", "f(g(1)) f(g(2)) h(2)"},
        {"p(f(1,a)). p(f(2,b)). p(g(3)). q(X,Y) :- p(f(X,Y)).", "q(1,a) q(2,b)"},
        {"p(f(g(1),h(2))). p(f(g(3),k(4))). q(X,Y) :- p(f(g(X),h(Y))).", "q(1,2)"},
        // The first candidate binds X, then fails: X must be free again.
        {"p(f(1),h(2)). p(f(3),g(4)). q(X,Y) :- p(f(X),g(Y)).", "q(3,4)"},
        {"l([a,b,c]). l([d]). l([]). hd(H,T) :- l([H|T]).", "hd(a,[b,c]) hd(d,[])"},
        {"#maxint=10. l([1,2]). d(2). d(3). n(N) :- l(L), #length(L,N). m(X) :- l(L), d(X), #member(X,L).",
         "n(2) m(2)"},
        {"#maxint=10. l([1,2]). r(R) :- l(L), #reverse(L,R). a(A) :- l(L), #append(L,[3],A).", "r([2,1]) a([1,2,3])"},
        {"p([1,[2,3]]). q(X) :- p([Y,[X|T]]).", "q(2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const Grounded g = ground(c.program);
        ASSERT_TRUE(g.result) << g.err;
        EXPECT_EQ(trueAtoms(), words(c.model));
        resetAll();
    }
}

TEST_F(GroundingTest, TermLimitsDropHeadInstances) {
    MaxNestingLevel = 2;
    ground("d(1). p(f(g(X))) :- d(X). q(f(g(h(X)))) :- d(X). r(f(X)) :- p(X).");
    MaxNestingLevel = 0;
    EXPECT_EQ(trueAtoms(), words("p(f(g(1)))"));
    resetAll();
    MaxListElements = 2;
    ground("d(1). p([X,X]) :- d(X). q([X,X,X]) :- d(X). r(L) :- p(M), #append(M,[1],L).");
    MaxListElements = 0;
    EXPECT_EQ(trueAtoms(), words("p([1,1])"));
    resetAll();
    // A long list inside a function term or inside another list is cut too,
    // so a list that grows in any argument stops at the limit.
    MaxListElements = 2;
    ground("d(1). p(f([X,X,X])) :- d(X). q(f([X]),[[X,X,X]]) :- d(X). s(g([X,X])) :- d(X).");
    MaxListElements = 0;
    EXPECT_EQ(trueAtoms(), words("s(g([1,1]))"));
}

// ---- Aggregates --------------------------------------------------------------------------

TEST_F(GroundingTest, AggregatesOverKnownAtoms) {
    struct {
        const char* program;
        const char* model;
    } cases[] = {
        {"p(1). p(2). p(5). c(N) :- N = #count{X : p(X)}.", "c(3)"},
        {"p(1). p(2). p(5). s(N) :- N = #sum{X : p(X)}.", "s(8)"},
        {"p(1). p(2). p(5). m(N) :- N = #max{X : p(X)}. n(N) :- N = #min{X : p(X)}.", "m(5) n(1)"},
        {"p(2). p(3). t(N) :- N = #times{X : p(X)}.", "t(6)"},
        {"q(a,1). q(a,2). q(b,3). g(K,N) :- q(K,_), N = #count{V : q(K,V)}.", "g(a,2) g(b,1)"},
        {"p(1). p(2). yes :- 1 < #count{X : p(X)} < 3. no :- 2 < #count{X : p(X)}.", "yes"},
        {"p(1). p(2). a :- not #count{X : p(X)} > 2. b :- not #count{X : p(X)} > 1.", "a"},
        {"r(1). none :- #max{X : q(X)} > 0. nomax :- r(1), not #max{X : q(X)} > 0. c0(N) :- N = #count{X : q(X)}.",
         "c0(0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const Grounded g = ground(c.program);
        ASSERT_TRUE(g.result) << g.err;
        EXPECT_EQ(trueAtoms(), words(c.model));
        EXPECT_TRUE(groundRules().empty());
        resetAll();
    }
}

TEST_F(GroundingTest, AssignmentsBindOnlyValuesInTheIntegerRange) {
    // As for "+": a sum or product past 2147483647 binds nothing; 2147483647
    // itself is a value, a true 0 makes a product 0 however large it was,
    // and such a value still meets a lower guard. The "#maxint" bound is
    // not consulted: a sum or product above it still binds.
    struct {
        const char* program;
        const char* model;
    } cases[] = {
        {"a(999999999). a(999999998). a(1). m(M) :- #times{X : a(X)} = M. s(S) :- S = #sum{X : a(X)}.",
         "s(1999999998)"},
        {"a(999999999). a(999999998). a(999999997). s(S) :- #sum{X : a(X)} = S. big :- #sum{X : a(X)} > 5.", "big"},
        {"b(999999999). b(999999998). b(999999997). a(X) :- b(X). s(S) :- #sum{X : a(X)} = S.",
         "a(999999997) a(999999998) a(999999999)"},
        {"a(999999999). a(999999998). a(0). t(M) :- M = #times{X : a(X)}.", "t(0)"},
        {"a(0). a(999999999). a(999999998). t(M) :- M = #times{X : a(X)}.", "t(0)"},
        {"e(Y) :- Y = 999999999 + 999999999. f(X) :- e(Y), X = Y + 147483649. "
         "s(S) :- #sum{X : f(X)} = S. t(S) :- #times{X : f(X)} = S.",
         "e(1999999998) f(2147483647) s(2147483647) t(2147483647)"},
        {"e(Y) :- Y = 999999999 + 999999999. f(X) :- e(Y), X = Y + 147483649. f(1). s(S) :- #sum{X : f(X)} = S.",
         "e(1999999998) f(1) f(2147483647)"},
        {"#maxint=10. a(6). a(7). s(S) :- #sum{X : a(X)} = S. t(S) :- #times{X : a(X)} = S. "
         "c(S) :- #count{X : a(X)} = S. m(S) :- #max{X : a(X)} = S. big :- #sum{X : a(X)} > 10.",
         "s(13) t(42) c(2) m(7) big"},
        {"#maxint=10. a(6). a(4). s(S) :- #sum{X : a(X)} = S.", "s(10)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const Grounded g = ground(c.program);
        ASSERT_TRUE(g.result) << g.err;
        EXPECT_EQ(asSet(trueAtoms()), asSet(words(c.model)));
        EXPECT_TRUE(groundRules().empty());
        resetAll();
    }
}

TEST_F(GroundingTest, RandomAssignmentsAndGuardsMatchExactArithmetic) {
    // Sums and products worked out exactly: a value above 2147483647 binds
    // nothing, whatever the "#maxint" bound; counts and maxima bind.
    std::mt19937 random(20261216);
    const int64_t values[] = {0, 1, 2, 3, 46340, 46341, 147483647, 147483648, 500000000, 999999997, 999999998,
                              999999999};
    const int64_t bounds[] = {-1, -1, 10, 100000, 999999999};
    for (int round = 0; round < 150; ++round) {
        std::set<int64_t> facts;
        const int count = int(random() % 5);
        for (int i = 0; i < count; ++i) facts.insert(values[random() % std::size(values)]);
        int64_t bound = bounds[random() % std::size(bounds)];
        if (!facts.empty() && bound >= 0 && *facts.rbegin() > bound) bound = -1;
        const bool derived = random() % 2 == 0;
        const bool valueFirst = random() % 2 == 0;
        std::string program = bound >= 0 ? "#maxint=" + std::to_string(bound) + ". " : "";
        for (int64_t v : facts) program += "a(" + std::to_string(v) + "). ";
        const std::string elements = derived ? "b" : "a";
        if (derived) program += "b(X) :- a(X). ";
        for (const char* kind : {"s #sum", "t #times", "c #count", "m #max"}) {
            const std::string head = std::string(kind, 1), aggregate = std::string(kind + 2);
            const std::string value = aggregate + "{X : " + elements + "(X)}";
            program += head + "(V) :- " + (valueFirst ? "V = " + value : value + " = V") + ". ";
        }
        const int64_t limit = INT32_MAX;
        int64_t sum = 0, product = 1;
        for (int64_t v : facts) {
            sum += v;
            product = std::min<int64_t>(product * v, int64_t(INT32_MAX) + 1);  // both factors below 2^31
        }
        std::vector<std::string> expected;
        if (derived)
            for (int64_t v : facts) expected.push_back("b(" + std::to_string(v) + ")");
        if (sum <= limit) expected.push_back("s(" + std::to_string(sum) + ")");
        if (product <= limit) expected.push_back("t(" + std::to_string(product) + ")");
        expected.push_back("c(" + std::to_string(facts.size()) + ")");
        if (!facts.empty()) expected.push_back("m(" + std::to_string(*facts.rbegin()) + ")");
        SCOPED_TRACE(program);
        const Grounded g = ground(program);
        ASSERT_TRUE(g.result) << g.err;
        EXPECT_EQ(asSet(trueAtoms()), asSet(expected));
        resetAll();
    }

    // Guards, against the same exact arithmetic, over true and undefined
    // elements. Instantiation compares the guards with the interval from the
    // value of the true elements to that of the true or undefined ones (for
    // "#times" 0 while an undefined 0 is left, and only positive elements
    // raise its top): an aggregate certainly true or certainly false is
    // decided, any other stays in the ground rule. A value past 2147483647
    // lies above every guard but an absent upper one.
    static constexpr int64_t NO_GUARD = INT64_MAX, PAST = int64_t(1) << 40;
    struct GuardForm {
        const char* text;  // G the guard, A the aggregate
        std::pair<int64_t, int64_t> (*range)(int64_t);
    };
    const GuardForm forms[] = {
        {"A = G", [](int64_t g) { return std::pair{g, g}; }},
        {"A <= G", [](int64_t g) { return std::pair{int64_t(0), g}; }},
        {"A < G", [](int64_t g) { return std::pair{int64_t(0), g - 1}; }},
        {"A >= G", [](int64_t g) { return std::pair{g, NO_GUARD}; }},
        {"A > G", [](int64_t g) { return std::pair{g + 1, NO_GUARD}; }},
        {"G < A", [](int64_t g) { return std::pair{g + 1, NO_GUARD}; }},
        {"G >= A", [](int64_t g) { return std::pair{int64_t(0), g}; }},
        {"1 < A <= G", [](int64_t g) { return std::pair{int64_t(2), g}; }},
        {"G < A < 999999999", [](int64_t g) { return std::pair{g + 1, int64_t(999999998)}; }},
    };
    // Values above 999999999 are made from e(1999999998).
    const int64_t elementValues[] = {0, 1, 2, 46341, 147483648, 999999998, 999999999, 1999999998, 2147483646,
                                     2147483647};
    const int64_t constants[] = {1, 5, 999999999};
    const auto bigValue = [](int64_t v) { return "e(Y), X = Y + " + std::to_string(v - 1999999998); };
    std::mt19937 guardRandom(20261218);
    for (int round = 0; round < 40; ++round) {
        std::string program =
            "e(Y) :- Y = 999999999 + 999999999. gv(0). gv(1). gv(5). gv(999999999). gv(Y) :- e(Y). "
            "gv(X) :- " + bigValue(2147483646) + ". gv(X) :- " + bigValue(2147483647) + ". ";
        std::vector<int64_t> trues, undefined;
        for (int64_t v : elementValues) {
            const unsigned pick = guardRandom() % 5;  // 0, 1: true; 2: undefined; else none
            if (pick > 2) continue;
            (pick < 2 ? trues : undefined).push_back(v);
            if (v <= 999999999)
                program += "a(" + std::to_string(v) + (pick < 2 ? "). " : ") v na(" + std::to_string(v) + "). ");
            else
                program += (pick < 2 ? "a(X) :- " : "a(X) v na(X) :- ") + bigValue(v) + ". ";
        }
        // The interval of each kind, with values past the range as PAST.
        const auto times = [](int64_t a, int64_t v) { return v > 0 && a > PAST / v ? PAST : a * v; };
        int64_t sumLow = 0, sumHigh = 0, timesLow = 1, timesHigh = 1;
        for (int64_t v : trues) {
            sumLow += v;
            timesLow = times(timesLow, v);
        }
        sumHigh = sumLow;
        timesHigh = timesLow;
        for (int64_t v : undefined) {
            sumHigh += v;
            if (v > 0) timesHigh = times(timesHigh, v);
        }
        if (std::count(undefined.begin(), undefined.end(), 0) > 0) timesLow = 0;
        const struct {
            const char* name;
            int64_t low, high;
        } kinds[] = {{"#sum", sumLow, sumHigh}, {"#times", timesLow, timesHigh}};

        std::set<std::string> expectTrue, expectOpen;
        for (size_t k = 0; k < std::size(kinds); ++k) {
            for (size_t f = 0; f < std::size(forms); ++f) {
                const int64_t constant = constants[guardRandom() % std::size(constants)];
                for (const bool negative : {false, true}) {
                    const std::string name =
                        "q_" + std::to_string(k) + "_" + std::to_string(f) + (negative ? "n" : "p");
                    std::string literal = forms[f].text;
                    literal.replace(literal.find('A'), 1, std::string(kinds[k].name) + "{X : a(X)}");
                    const std::string withVariable = std::regex_replace(literal, std::regex("G"), "M");
                    const std::string withConstant =
                        std::regex_replace(literal, std::regex("G"), std::to_string(constant));
                    const std::string sign = negative ? "not " : "";
                    program += name + "(M) :- gv(M), " + sign + withVariable + ". ";
                    program += name + "c :- " + sign + withConstant + ". ";
                    const auto expect = [&](const std::string& head, int64_t guard) {
                        const auto [lo, hi] = forms[f].range(guard);
                        const int64_t low = kinds[k].low, high = kinds[k].high;
                        const bool certainlyFalse = lo > hi || lo > high || low > hi;
                        const bool certainlyTrue = !certainlyFalse && low >= lo && high <= hi;
                        if (certainlyFalse ? negative : certainlyTrue ? !negative : false) expectTrue.insert(head);
                        if (!certainlyFalse && !certainlyTrue) expectOpen.insert(head);
                    };
                    for (int64_t guard : {0, 1, 5, 999999999, 1999999998, 2147483646, 2147483647})
                        expect(name + "(" + std::to_string(guard) + ")", guard);
                    expect(name + "c", constant);
                }
            }
        }
        SCOPED_TRACE(program);
        const Grounded g = ground(program);
        ASSERT_TRUE(g.result) << g.err;
        std::set<std::string> decidedTrue, open;
        for (const std::string& atom : trueAtoms())
            if (atom.starts_with("q_")) decidedTrue.insert(atom);
        for (const std::string& rule : groundRules())
            if (rule.starts_with("q_")) open.insert(rule.substr(0, rule.find(" :-")));
        // The heads on which instantiation (+) and the arithmetic (-) disagree.
        const auto differing = [](const std::set<std::string>& got, const std::set<std::string>& want) {
            std::vector<std::string> d;
            for (const std::string& h : got)
                if (!want.count(h)) d.push_back("+" + h);
            for (const std::string& h : want)
                if (!got.count(h)) d.push_back("-" + h);
            return d;
        };
        EXPECT_EQ(differing(decidedTrue, expectTrue), std::vector<std::string>{}) << "decided true";
        EXPECT_EQ(differing(open, expectOpen), std::vector<std::string>{}) << "left open";
        resetAll();
    }
}

TEST_F(GroundingTest, AggregatesOverUndefinedAtoms) {
    const Grounded g = ground("d(1). d(2). d(3). p(X) v np(X) :- d(X). big :- 2 <= #count{X : p(X)}. :- #sum{X : p(X)} > 5.");
    ASSERT_TRUE(g.result) << g.err;
    const std::vector<std::string> rules = groundRules();
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[3], "big :- 2 <= #count{<1:p(1)>,<2:p(2)>,<3:p(3)>} <= 2147483647.");
    EXPECT_EQ(groundConstraints(), (std::vector<std::string>{":- 6 <= #sum{<1:p(1)>,<2:p(2)>,<3:p(3)>} <= 2147483647."}));
    EXPECT_EQ(GroundAggregateCount, 2u);
    resetAll();
    // The sum may pass 2147483647, so the rule stays; its strict guard bound
    // to 2147483647 stays strict, as no integer lies above it.
    ground("e(Y) :- Y = 999999999 + 999999999. m(M) :- e(Y), M = Y + 147483649. p(X) v q(X) :- m(X). "
           "p(1) v q(1). x :- m(M), M < #sum{X : p(X)}.");
    EXPECT_EQ(groundRules().back(), "x :- 2147483647 < #sum{<1:p(1)>,<2147483647:p(2147483647)>} <= 2147483647.");
}

TEST_F(GroundingTest, AggregateWithTrueAndUndefinedElements) {
    // Two true elements and one undefined: 1 < count < 3 is undecided.
    Grounded g = ground("p(1). p(2). p(3) v x. ok :- 1 < #count{X : p(X)} < 3.");
    ASSERT_TRUE(g.result);
    EXPECT_EQ(groundRules().back(), "ok :- 2 <= #count{<3:p(3)>} <= 2.");
    resetAll();
    // Three true elements: certainly false; the negated literal holds.
    g = ground("p(1). p(2). p(3). p(4) v x. ok :- 1 < #count{X : p(X)} < 3. nok :- not #count{X : p(X)} < 3.");
    ASSERT_TRUE(g.result);
    EXPECT_EQ(trueAtoms(), words("p(1) p(2) p(3) nok"));
}

TEST_F(GroundingTest, AggregateErrors) {
    Grounded g = ground("d(1). p(X) v q(X) :- d(X). c(N) :- N = #count{X : p(X)}.");
    EXPECT_FALSE(g.result);
    EXPECT_TRUE(g.error);
    EXPECT_EQ(g.err,
              "Aggregate function cannot be applied on disjunctive or unstratified predicates, if it is used in an "
              "assignment with an unbounded variable.\n"
              "Error occurs in \n"
              "c(_0) :- _0 <= #count{_1 : p(_1)} <= _0.\n");
    resetAll();
    g = ground("d(1). p(X) :- d(X), #count{Y : p(Y)} > 0.");
    EXPECT_FALSE(g.result);
    EXPECT_TRUE(g.error);
    EXPECT_EQ(g.err,
              "Error on rule p(_0) :- d(_0), 1 <= #count{_1 : p(_1)} <= 2147483647. : the predicates appearing in "
              "the aggregate atom cannot be recursive with the head of the rule.\n");
}

// ---- Options -----------------------------------------------------------------------------

const char* optionProgram =
    "#maxint=10. e(1,2). e(2,3). e(3,1). e(3,4). d(1). d(2). d(3). d(4). "
    "tc(X,Y) :- e(X,Y). tc(X,Z) :- tc(X,Y), tc(Y,Z). "
    "a(X) v b(X) :- d(X), not tc(X,X). c(X) :- a(X), tc(X,Y), b(Y). "
    "p(X) :- d(X), not q(X), c(Y). q(X) :- d(X), not p(X). "
    ":- c(X), c(Y), a(X), b(Y).";

std::multiset<std::string> everything() {
    std::multiset<std::string> all;
    for (const std::string& s : trueAtoms()) all.insert("T " + s);
    for (const std::string& s : undefinedAtoms()) all.insert("U " + s);
    for (const std::string& s : groundRules()) all.insert("R " + s);
    for (const std::string& s : groundConstraints()) all.insert("C " + s);
    return all;
}

TEST_F(GroundingTest, BodyOrderingLevelsGiveTheSameProgram) {
    std::multiset<std::string> reference;
    for (unsigned level : {2u, 1u, 0u}) {
        SCOPED_TRACE(level);
        BodyOrderingLevel = level;
        ASSERT_TRUE(ground(optionProgram).result);
        BodyOrderingLevel = 2;
        if (level == 2)
            reference = everything();
        else
            EXPECT_EQ(everything(), reference);
        resetAll();
    }
}

TEST_F(GroundingTest, SemiNaiveEvaluationGivesTheSameProgram) {
    ASSERT_TRUE(ground(optionProgram).result);
    const std::multiset<std::string> reference = everything();
    resetAll();
    SemiNaiveEvaluation = false;
    ASSERT_TRUE(ground(optionProgram).result);
    SemiNaiveEvaluation = true;
    // Naive evaluation may store a rule again in a later iteration.
    const std::multiset<std::string> naive = everything();
    EXPECT_EQ(std::set<std::string>(naive.begin(), naive.end()),
              std::set<std::string>(reference.begin(), reference.end()));
}

TEST_F(GroundingTest, InstantiationTrace) {
    InstantiationTrace = true;
    const Grounded g = ground("e(1,2). p(X) :- e(X,Y), e(Y,X). :- p(1).");
    InstantiationTrace = false;
    ASSERT_TRUE(g.result);
    // Each clause: its text, then the elapsed time and a rule of hyphens.
    const std::string ruler = "               ------------------------------\n\n";
    const size_t rule = g.err.find("               p(_0) :- e(_0,_1), e(_1,_0).\n");
    const size_t constraint = g.err.find("               :- p(1).\n");
    ASSERT_NE(rule, std::string::npos) << g.err;
    ASSERT_NE(constraint, std::string::npos) << g.err;
    EXPECT_NE(g.err.find("               Ordered Body:\n               e(_0,_1), e(_1,_0)\n"), std::string::npos)
        << g.err;
    EXPECT_NE(g.err.find("   inst. time \n" + ruler), std::string::npos);
    // Seconds right-aligned in five places, microseconds in six digits.
    EXPECT_TRUE(std::regex_search(g.err, std::regex("\n    0\\.[0-9]{6}   inst\\. time \n"))) << g.err;
    EXPECT_EQ(g.err.substr(g.err.size() - ruler.size()), ruler);
}

// ---- The propositional path --------------------------------------------------------------

TEST_F(GroundingTest, PropositionalPath) {
    const Grounded g = groundPropositional(
        "f. a :- f. b v c :- a. d :- f, not e, b, b. x :- g. :- b, f. :~ c, f. [2:3] :~ g. [1:5] :~ h, not f. [1:6]");
    ASSERT_TRUE(g.result);
    // Facts of rule predicates and satisfied EDB literals stay as rules.
    // A literal of a predicate without facts or rules stays.
    EXPECT_EQ(groundRules(), (std::vector<std::string>{"a.", "b v c :- a.", "d :- b, not e.", "x :- g."}));
    EXPECT_EQ(groundConstraints(), (std::vector<std::string>{":- b."}));
    EXPECT_EQ(groundWeakConstraints(), (std::vector<std::string>{":~ c. [2:3]", ":~ g. [1:5]"}));
    EXPECT_EQ(MaxWeakLevel, 6u) << "a dropped weak constraint still counts";
    EXPECT_TRUE(trueAtoms().empty());
}

TEST_F(GroundingTest, PropositionalViolatedConstraint) {
    Grounded g = groundPropositional("f. a :- f. :- f. :~ a. [1:7]");
    EXPECT_FALSE(g.result);
    EXPECT_EQ(MaxWeakLevel, 0u) << "weak constraints are not reached";
    EXPECT_EQ(groundRules().size(), 1u);
    resetAll();
    g = groundPropositional("f. a :- f. :- f.", true);
    EXPECT_FALSE(g.result);
    EXPECT_EQ(g.out,
              "% A constraint will always be violated, \n"
              "% so this program does not have any answer set.\n"
              ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n");
    EXPECT_TRUE(groundRules().empty());
}

}  // namespace

namespace {

// ---- The join's jumps --------------------------------------------------------------------

TEST_F(GroundingTest, IrrelevantBindingsYieldOneInstance) {
    // r(Y) is a fact for every Y: Y cannot tell two ground rules apart, so
    // the rule is stored once.
    Grounded g = ground("q(1). r(1). r(2). r(3). p(X) v t(X) :- q(X), r(Y).");
    ASSERT_TRUE(g.result);
    EXPECT_EQ(groundRules(), (std::vector<std::string>{"p(1) v t(1)."}));
    resetAll();
    // With r undefined every Y gives its own rule.
    g = ground("q(1). r(1) v s(1). r(2) v s(2). p(X) v t(X) :- q(X), r(Y).");
    ASSERT_TRUE(g.result);
    EXPECT_EQ(groundRules(), (std::vector<std::string>{"r(1) v s(1).", "r(2) v s(2).", "p(1) v t(1) :- r(1).",
                                                       "p(1) v t(1) :- r(2)."}));
    resetAll();
    // In a weak constraint every variable counts.
    g = ground("q(1). q(2). r(1). r(2). :~ q(X), r(Y). [1:1]");
    ASSERT_TRUE(g.result);
    EXPECT_EQ(violatedWeakConstraints().size(), 4u);
}

TEST_F(GroundingTest, FailuresJumpToTheBinderOfTheFailedVariables) {
    // s fails for every Y that r offers; the join returns to r, never
    // because of s to q, and finds nothing; then t(Z) in between must not
    // hide the instances of other X.
    BodyOrderingLevel = 0;
    const Grounded g = ground("q(1). q(2). t(1). t(2). r(1,5). r(2,6). s(6). p(X) :- q(X), t(Z), r(X,Y), s(Y).");
    BodyOrderingLevel = 2;
    ASSERT_TRUE(g.result);
    EXPECT_EQ(trueAtoms(), words("p(2)"));
}

// ---- Messages of the body ordering -----------------------------------------------------------

TEST_F(GroundingTest, CyclicAssignment) {
    // An assignment whose global variable nothing else binds cannot be
    // evaluated; a front-end could hand the grounder such a rule.
    const Grounded parsed = ground("p(1,1). s(1). q(X) :- s(Z), X = #count{Y : p(Y,Z)}.");
    ASSERT_TRUE(parsed.result);
    resetAll();
    const std::string text = "p(1,1). s(1). q(X) :- s(Z), X = #count{Y : p(Y,Z)}.";
    EXPECT_EQ(groundWith(text, [](std::vector<RULE>& rules) {
                  for (RULE& r : rules)
                      if (r.getBody() && r.getBody()->size() == 2) r.getBody()->remove(0);  // drop s(Z)
              }).err,
              "Cyclic assignment dependency for _0 in _0 <= #count{_2 : aux#_0_1~0_1_0|2(_1,_2)} <= _0\n"
              "Error occurs in \n"
              "q(_0) :- _0 <= #count{_2 : aux#_0_1~0_1_0|2(_1,_2)} <= _0.\n");
}

TEST_F(GroundingTest, CyclicBuiltins) {
    // X = Y + 1 and Y = X + 1: neither can be evaluated first.
    const std::string text = "#maxint=9. q(1). p(X) :- q(Z), X = Y + 1, Y = Z + 1.";
    const Grounded g = groundWith(text, [](std::vector<RULE>& rules) {
        for (LITERAL& l : *rules[0].getBody()) {
            std::vector<TERM>& args = l.getAtom().getParamsForUpdate();
            if (l.getAtom().isBuiltin() && args[0] == TERM::variable(1)) args[0] = TERM::variable(0);  // Z -> X
        }
    });
    EXPECT_FALSE(g.result);
    EXPECT_TRUE(g.error);
    EXPECT_EQ(g.err,
              "Cyclic dependency among aggregates and builtins \n"
              "Error occurs in \n"
              "p(_0) :- q(_1), +(_2,1,_0), +(_0,1,_2).\n");
}

}  // namespace

namespace {

TEST_F(GroundingTest, AggregateVariablesTellGroundRulesApart) {
    // Y is bound by a fact, but the aggregate depends on it: one ground rule
    // per Y.
    const Grounded g = ground(
        "q(1). r(1). r(2). s(1,5) v t(1). s(2,6) v t(2). p(X) :- q(X), r(Y), 1 <= #count{Z : s(Y,Z)}.");
    ASSERT_TRUE(g.result) << g.err;
    // (The reader gives the aggregate an auxiliary predicate over Y and Z.)
    const std::vector<std::string> rules = groundRules();
    ASSERT_EQ(rules.size(), 6u);
    EXPECT_EQ(rules[4], "p(1) :- 1 <= #count{<5:aux#_0_1~2_0_1|2(1,5)>} <= 2147483647.");
    EXPECT_EQ(rules[5], "p(1) :- 1 <= #count{<6:aux#_0_1~2_0_1|2(2,6)>} <= 2147483647.");
}

TEST_F(GroundingTest, RandomBuiltinAndCleanup) {
    const Grounded g = ground("#maxint=100. d(1). d(2). r(X,Y) :- d(X), #rand(10,12,Y).");
    ASSERT_TRUE(g.result);
    const std::vector<std::string> atoms = trueAtoms();
    ASSERT_EQ(atoms.size(), 2u) << "one draw per binding of the literals before";
    for (const std::string& a : atoms) EXPECT_TRUE(a.find(",10)") != std::string::npos || a.find(",11)") != std::string::npos ||
                                                    a.find(",12)") != std::string::npos) << a;
    EXPECT_EQ(BuiltinRegistry.size(), 0u) << "the built-in objects are gone after instantiation";
}

TEST_F(GroundingTest, NoComponents) {
    // Only facts: the constraints and weak constraints are still instantiated.
    Grounded g = ground("d(1). d(2). :~ d(X). [X:1]");
    ASSERT_TRUE(g.result);
    EXPECT_EQ(violatedWeakConstraints(), (std::vector<std::string>{":~ . [1:1]", ":~ . [2:1]"}));
    resetAll();
    g = ground("d(1). :- d(X).");
    EXPECT_FALSE(g.result);
    EXPECT_FALSE(g.error);
}

}  // namespace

namespace {

TEST_F(GroundingTest, AggregatesInRecursiveRulesStoreEachInstanceOnce) {
    // The aggregate ranges over an earlier component; only p and t are
    // recursive, so every iteration joins what is new once.
    const Grounded g = ground(
        "r(1). q(1). e(1,2). e(2,3). e(3,4). t(X) v u(X) :- q(X). "
        "w(Y) v z(Y) :- t(X), #count{Z : r(Z)} > 0, e(X,Y). t(Y) :- w(Y).");
    ASSERT_TRUE(g.result) << g.err;
    const std::vector<std::string> rules = groundRules();
    EXPECT_EQ(std::set<std::string>(rules.begin(), rules.end()).size(), rules.size()) << ::testing::PrintToString(rules);
    EXPECT_EQ(rules.size(), 7u);
}

}  // namespace
