// Aggregate literals in the reader: guards, aggregate atoms, the import of
// binding literals, auxiliary predicates and rules, dependencies between
// assignments, and every error of the aggregate processing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/aggregate.h"
#include "core/complex_term.h"
#include "core/names_table.h"
#include "core/object.h"
#include "core/predicates.h"
#include "input/aggregate_aux.h"
#include "input/aggregates.h"
#include "input/objects.h"
#include "input/rule_store.h"
#include "parse_helpers.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

std::string internal(const std::string& message) { return "Internal parser invocation: " + message + ".\n"; }

template <typename... M>
std::string internal(const std::string& first, const M&... rest) {
    return internal(first) + internal(rest...);
}

// The predicate index of a name, as it appears in auxiliary names.
std::string idx(const char* name) {
    const auto [index, found] = PredicatesTable.find(name);
    EXPECT_TRUE(found) << name;
    return std::to_string(index);
}

// The auxiliary predicates among the rule heads, in order of their rules.
std::vector<std::string> auxHeads(const std::vector<RULE>& rules) {
    std::vector<std::string> names;
    for (const RULE& r : rules) {
        const std::string name = (*r.getHead())[0].getName();
        if (name.starts_with("aux#")) names.push_back(name);
    }
    return names;
}

const LITERAL& aggregateLiteralOf(const CONJUNCTION& body) {
    for (const LITERAL& l : body)
        if (l.getAtom().isAggregate()) return l;
    ADD_FAILURE() << "no aggregate literal";
    return body[0];
}



// ---- Guards ----------------------------------------------------------------

// Every written form of the guards; integer guards are held inclusive,
// variable guards keep their comparison.
TEST_F(ReaderTest, EachGuardFormGivesItsLowerAndUpperGuard) {
    struct Case {
        const char* literal;
        const char* stored;  // the aggregate literal as printed
    };
    const Case cases[] = {
        {"3 < #count{X : p(X)}", "4 <= #count{_0 : p(_0)} <= 2147483647"},
        {"3 <= #count{X : p(X)}", "3 <= #count{_0 : p(_0)} <= 2147483647"},
        {"3 = #count{X : p(X)}", "3 <= #count{_0 : p(_0)} <= 3"},
        {"3 >= #count{X : p(X)}", "0 <= #count{_0 : p(_0)} <= 3"},
        {"3 > #count{X : p(X)}", "0 <= #count{_0 : p(_0)} <= 2"},
        {"#count{X : p(X)} < 3", "0 <= #count{_0 : p(_0)} <= 2"},
        {"#count{X : p(X)} <= 3", "0 <= #count{_0 : p(_0)} <= 3"},
        {"#count{X : p(X)} = 3", "3 <= #count{_0 : p(_0)} <= 3"},
        {"#count{X : p(X)} >= 3", "3 <= #count{_0 : p(_0)} <= 2147483647"},
        {"#count{X : p(X)} > 3", "4 <= #count{_0 : p(_0)} <= 2147483647"},
        {"1 < #count{X : p(X)} < 5", "2 <= #count{_0 : p(_0)} <= 4"},
        {"1 < #count{X : p(X)} <= 5", "2 <= #count{_0 : p(_0)} <= 5"},
        {"1 <= #count{X : p(X)} < 5", "1 <= #count{_0 : p(_0)} <= 4"},
        {"1 <= #count{X : p(X)} <= 5", "1 <= #count{_0 : p(_0)} <= 5"},
        // Variables (bound by q) stay as written, "<" included.
        {"A < #count{X : p(X)}", "_0 < #count{_1 : p(_1)} <= 2147483647"},
        {"A > #count{X : p(X)}", "0 <= #count{_1 : p(_1)} < _0"},
        {"#count{X : p(X)} < A", "0 <= #count{_0 : p(_0)} < _1"},
        {"#count{X : p(X)} > A", "_1 < #count{_0 : p(_0)} <= 2147483647"},
        {"A < #count{X : p(X)} <= B", "_0 < #count{_1 : p(_1)} <= _2"},
        {"A <= #count{X : p(X)} < B", "_0 <= #count{_1 : p(_1)} < _2"},
    };
    for (const Case& c : cases) {
        resetProgram();
        const Parsed p = parseText(std::string(":- ") + c.literal + ", q(A, B).");
        EXPECT_EQ(p.err, "") << c.literal;
        ASSERT_EQ(Constraints.size(), 1u) << c.literal;
        const LITERAL& l = aggregateLiteralOf(Constraints[0].getBody());
        std::ostringstream printed;
        printed << l;
        EXPECT_EQ(printed.str(), c.stored) << c.literal;
        EXPECT_FALSE(l.getAtom().getAggregate().isAssignment) << c.literal;
        EXPECT_EQ(l.getAtom().getKind(), PREDICATE_NAMES::AGGREGATE);
    }
}

// Both guards the same variable with the same comparison: an assignment.
TEST_F(ReaderTest, AssignmentsAreBothGuardsOneVariable) {
    const char* assignments[] = {"h(Z) :- Z = #count{X : p(X)}.", "h(Z) :- #count{X : p(X)} = Z.",
                                 "h(Z) :- Z <= #count{X : p(X)} <= Z."};
    for (const char* text : assignments) {
        resetProgram();
        const Parsed p = parseText(text);
        EXPECT_EQ(p.err, "") << text;
        ASSERT_EQ(IDB.size(), 1u) << text;
        const AGGREGATEATOM& a = aggregateLiteralOf(*IDB[0].getBody()).getAtom().getAggregate();
        EXPECT_TRUE(a.isAssignment) << text;
        EXPECT_EQ(a.lowerGuard, TERM::variable(0)) << text;
        EXPECT_EQ(a.upperGuard, TERM::variable(0)) << text;
    }
    // Different comparisons or different variables are a range, not an
    // assignment: its variable guards must be bound elsewhere.
    for (const char* text : {"h(Z) :- Z < #count{X : p(X)} <= Z.", "h :- Z <= #count{X : p(X)} <= W."}) {
        resetProgram();
        const Parsed p = parseText(text);
        EXPECT_EQ(p.err, internal("Rule is not safe")) << text;
        EXPECT_TRUE(IDB.empty()) << text;
    }
}

TEST_F(ReaderTest, MakeGuardChecksAndNormalisesIntegerGuards) {
    struct Case {
        TERM term;
        bool inclusive;
        bool isLower;
        TERM held;          // the guard's term afterwards
        const char* error;  // "" when accepted
    };
    const TERM invalid = TERM::constant("#invalid_guard#");
    const TERM max = TERM::integer(2147483647);
    const Case cases[] = {
        {TERM::integer(3), false, true, TERM::integer(4), ""},
        {TERM::integer(3), false, false, TERM::integer(2), ""},
        {TERM::integer(3), true, true, TERM::integer(3), ""},
        {TERM::integer(0), false, true, TERM::integer(1), ""},
        {max, true, true, max, ""},
        {max, false, false, TERM::integer(2147483646), ""},
        {TERM::integer(-1), true, true, invalid, "Lower guard should be greater-or-equal than 0"},
        {TERM::integer(-1), false, true, invalid, "Lower guard should be greater-or-equal than 0"},
        {max, false, true, invalid, "Lower guard should be less than MAXINT"},
        {TERM::integer(-1), true, false, invalid, "Upper guard should be greater-or-equal than 0"},
        {TERM::integer(0), false, false, invalid, "Upper guard should be greater than 0"},
        {TERM::constant("a"), true, true, invalid, "A guard should be a number or a variable"},
        {TERM::null(), true, false, invalid, "A guard should be a number or a variable"},
    };
    for (const Case& c : cases) {
        ParseErrors = 0;
        ::testing::internal::CaptureStderr();
        const AggregateGuard g = makeGuard(c.term, c.inclusive, c.isLower);
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string what = c.term.isInt() ? std::to_string(c.term.getInt()) : "term";
        EXPECT_EQ(g.term, c.held) << what;
        EXPECT_TRUE(g.inclusive) << what;
        EXPECT_EQ(err, *c.error ? internal(c.error) : "") << what;
        EXPECT_EQ(ParseErrors, *c.error ? 1 : 0) << what;
    }
    // A variable guard keeps its comparison.
    const AggregateGuard v = makeGuard(TERM::variable(2), false, false);
    EXPECT_EQ(v.term, TERM::variable(2));
    EXPECT_FALSE(v.inclusive);
}

// Guards as written: the upper guard is checked before the lower one; a
// constant assigned reports once per guard.
TEST_F(ReaderTest, GuardErrorsAreCountedInTheirOrder) {
    struct Case {
        const char* text;
        std::string err;
        int counted;
    };
    const Case cases[] = {
        {"h :- #count{X : p(X)} < 0.", internal("Upper guard should be greater than 0"), 1},
        {"h :- a < #count{X : p(X)} < 0.",
         internal("Upper guard should be greater than 0", "A guard should be a number or a variable"), 2},
        {"h :- a = #count{X : p(X)}.",
         internal("A guard should be a number or a variable", "A guard should be a number or a variable"), 2},
        {"h :- f(Y) <= #count{X : p(X)}, q(Y).", internal("A guard should be a number or a variable"), 1},
        {"h :- [1] <= #count{X : p(X)}.", internal("A guard should be a number or a variable"), 1},
    };
    for (const Case& c : cases) {
        resetProgram();
        const Parsed p = parseText(c.text);
        EXPECT_EQ(p.err, c.err) << c.text;
        EXPECT_EQ(p.errors, c.counted) << c.text;
    }
}

TEST_F(ReaderTest, AnyAndAvgAreRefused) {
    const Parsed p = parseText("h :- #any{X : p(X)} > 1.\n:- 1 < #avg{X : p(X)}.\nok.");
    EXPECT_EQ(p.err, internal("Unsupported aggregate predicate #any", "Unsupported aggregate predicate #avg"));
    EXPECT_EQ(p.errors, 2);
    // The aggregate is dropped; a plain atom of its name stands for it.
    EXPECT_EQ(idbText(), "h :- #any.");
    EXPECT_EQ(constraintsText(), ":- #avg.");
    EXPECT_EQ(PredicatesTable.getKind(PredicatesTable.find("#any").first), PREDICATE_NAMES::UNKNOWN);
    EXPECT_EQ(edbText(), "ok.");
}

// ---- Aggregated terms ------------------------------------------------------

TEST_F(ReaderTest, AggregatedTermsMustBeFreeVariablesOfTheirOwnAggregate) {
    const std::string otherAggregate = "Variables to be aggregated over can not be used in a different aggregate atom";
    const std::string notFree = "Terms to be aggregated over must be free variables";
    struct Case {
        const char* text;
        std::string err;
    };
    const Case cases[] = {
        // X listed twice.
        {"h :- #count{X,X : p(X)} > 1.", internal(otherAggregate)},
        // X aggregated by two aggregates.
        {"h :- #count{X : p(X)} > 1, #sum{X : q(X)} > 1.", internal(otherAggregate)},
        // X aggregated by the first and used inside the second.
        {"h :- #count{X : p(X)} > 1, #sum{Y : q(Y, X)} > 1.", internal(otherAggregate)},
        // Y also used outside the aggregate.
        {"h :- q(Y), #sum{Y : p(Y)} > 1.", internal(notFree)},
        {"h :- not q(Y), #sum{Y : p(Y)} > 1.", internal(notFree, "Rule is not safe")},
        // A constant.
        {"h :- #count{a : p(a)} > 1.", internal(notFree)},
        // Not in the aggregate's conjunction.
        {"h :- p(Z), #count{X : p(Z)} > 1.", internal(notFree)},
        // The guard of an aggregate.
        {"h(X) :- X = #count{X : p(X)}.", internal(notFree)},
        {"h :- #count{X : p(X)} > 1, X = #sum{Y : r(Y)}.", internal(notFree)},
    };
    for (const Case& c : cases) {
        resetProgram();
        const Parsed p = parseText(c.text);
        EXPECT_EQ(p.err, c.err) << c.text;
        EXPECT_EQ(p.errors, int(std::count(c.err.begin(), c.err.end(), '\n'))) << c.text;
    }
}

// ---- Auxiliary rules ---------------------------------------------------------

// The negated literal needs Z: r(Z) is imported from the body into the
// auxiliary rule, which has the global term Z before the aggregated X.
TEST_F(ReaderTest, BindersOfNegatedLiteralsAreImported) {
    Parsed p = parseText("r(a). p(1). q(1,a).\nh(Z) :- r(Z), #count{X : p(X), not q(X,Z)} > 1.");
    EXPECT_EQ(p.err, "");
    const std::string aux = "aux#_0_1~" + idx("r") + "_0~" + idx("p") + "_1!~" + idx("q") + "_1_0|2";
    EXPECT_EQ(idbText(), aux + "(_0,_1) :- r(_0), p(_1), not q(_1,_0). " +
                             "h(_0) :- r(_0), 2 <= #count{_1 : " + aux + "(_0,_1)} <= 2147483647.");
    EXPECT_EQ(PredicatesTable.getKind(PredicatesTable.find(aux).first), PREDICATE_NAMES::IDB);
    EXPECT_TRUE(PredicatesTable.isHidden(PredicatesTable.find(aux).first));

    // Positive literals stand in ascending atom order, by predicate index.
    resetProgram();
    p = parseText("p(1). r(a). q(1,a).\nh(Z) :- r(Z), #count{X : p(X), not q(X,Z)} > 1.");
    EXPECT_EQ(p.err, "");
    ASSERT_EQ(IDB.size(), 2u);
    EXPECT_EQ(ruleText(IDB[0]).substr(ruleText(IDB[0]).find(":-")), ":- p(_1), r(_0), not q(_1,_0).");
}

// A built-in that computes a needed term is imported after the binders of
// its inputs.
TEST_F(ReaderTest, BuiltinsAreImportedWithTheBindersOfTheirInputs) {
    const Parsed p = parseText("h(Z) :- q(Y), Z = Y + 1, #count{X : p(X), X < Z} > 0.");
    EXPECT_EQ(p.err, "");
    ASSERT_EQ(IDB.size(), 2u);
    EXPECT_EQ(ruleText(IDB[0]).substr(ruleText(IDB[0]).find("(")), "(_0,_2) :- q(_1), +(_1,1,_0), p(_2), <(_2,_0).");
}

// Built-ins computing each other's inputs bind nothing: the aggregate is
// reported, not searched for ever.
TEST_F(ReaderTest, BuiltinsBindingEachOtherEndTheSearch) {
    const Parsed p = parseText("h :- Y = X + 1, X = Y + 1, #count{Z : p(Z), Z < Y} > 0.");
    EXPECT_EQ(p.err, internal("Aggregate conjunction is not safe", "Rule is not safe"));
    EXPECT_EQ(p.errors, 2);
    EXPECT_TRUE(IDB.empty());
}

TEST_F(ReaderTest, AuxiliaryRulesOnlyWhereTheAggregateNeedsOne) {
    struct Case {
        const char* text;
        const char* auxBody;  // "" when the aggregate keeps its one literal
    };
    const Case cases[] = {
        {"h :- #count{X : p(X)} > 1.", ""},
        {"h :- #count{X : p(X, a, 7)} > 1.", ""},
        {"h :- #count{X : p(X, X)} > 1.", ""},
        {"h :- #count{X : p(X, f(X))} > 1.", "p(_0,f(_0))"},
        {"h :- #count{X : p(X, [X])} > 1.", "p(_0,[_0])"},
        {"h :- #count{X : p(X, _)} > 1.", "p(_0,_1)"},
        {"h :- #count{X : p(X), q(X)} > 1.", "p(_0), q(_0)"},
        // Z is global; p(X,Z) binds it inside, nothing is imported.
        {"h :- q(Z), #count{X : p(X, Z)} > 1.", "p(_1,_0)"},
    };
    for (const Case& c : cases) {
        resetProgram();
        const Parsed p = parseText(c.text);
        EXPECT_EQ(p.err, "") << c.text;
        const std::vector<std::string> aux = auxHeads(IDB);
        if (!*c.auxBody) {
            EXPECT_TRUE(aux.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(IDB.size(), 2u) << c.text;
        const std::string rule = ruleText(IDB[0]);
        EXPECT_EQ(rule.substr(rule.find(":- ") + 3), std::string(c.auxBody) + ".") << c.text;
        // The aggregate now ranges over the auxiliary atom alone.
        const CONJUNCTION& inner =
            aggregateLiteralOf(*IDB[1].getBody()).getAtom().getAggregate().getFunction().getConjunction();
        ASSERT_EQ(inner.size(), 1u) << c.text;
        EXPECT_EQ(inner[0].getAtom(), (*IDB[0].getHead())[0]) << c.text;
    }
}

TEST_F(ReaderTest, EqualShapesShareOneAuxiliaryPredicate) {
    // Variables are coded by first appearance, not by name or number; the
    // shape is shared across rules and constraints.
    Parsed p = parseText(
        "a(Z) :- q(Z), #count{X : p(X,Z)} > 1.\n"
        "b(W) :- q(W), #count{V : p(V,W)} > 2.\n"
        ":- s(K), q(K), #count{V : p(V,K)} > 3.\n");
    EXPECT_EQ(p.err, "");
    const std::string aux = "aux#_0_1~" + idx("p") + "_1_0|2";
    EXPECT_EQ(auxHeads(IDB), std::vector<std::string>{aux});
    EXPECT_EQ(IDB.size(), 3u);
    EXPECT_EQ(constraintsText(), ":- s(_0), q(_0), 4 <= #count{_1 : " + aux + "(_0,_1)} <= 2147483647.");

    // The order of the terms is part of the shape.
    resetProgram();
    p = parseText("a :- #count{X,Y : p(X,Y), s(Y)} > 1.\nb :- q(Y), #count{X : p(X,Y), s(Y)} > 1.\n");
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(auxHeads(IDB).size(), 2u);
}

// Function terms with variables are coded by their shape: f(X) over the
// aggregated X and f(G) over the global G are different conjunctions, even
// where both are the same term f(_0) of their statements.
TEST_F(ReaderTest, FunctionTermsOfDifferentShapeDoNotShareAPredicate) {
    const Parsed p = parseText(
        "h1 :- #count{X : p(X, f(X)), t(G)} > 0, q(G).\n"
        "h2 :- q(G), #count{X : p(X, f(G)), t(G)} > 0.\n"
        "h3 :- q(H), #count{Y : p(Y, f(H)), t(H)} > 0.\n");
    EXPECT_EQ(p.err, "");
    const std::vector<std::string> aux = auxHeads(IDB);
    ASSERT_EQ(aux.size(), 2u);
    EXPECT_NE(aux[0], aux[1]);
    // h3 has h2's shape.
    EXPECT_EQ(IDB.size(), 5u);
}

// Ground compound terms and integers are coded by table index and value.
TEST_F(ReaderTest, ConstantsIntegersAndGroundTermsInTheName) {
    const Parsed p = parseText("h :- #count{X : p(X, a, 7, g(b))} > 0, q(X2), #sum{Y : r(Y, X2)} > 1.");
    EXPECT_EQ(p.err, "");
    const std::vector<std::string> aux = auxHeads(IDB);
    ASSERT_EQ(aux.size(), 2u);
    const TERM gb =
        ComplexTermsTable.intern(COMPLEX_TERM::function(FunctorsTable.add("g").first, {TERM::constant("b")}));
    EXPECT_EQ(aux[0], "aux#_0~" + idx("p") + "_0$" + std::to_string(TERM::constant("a").getIndex()) + "#7&" +
                          std::to_string(gb.getIndex()) + "|1");
    EXPECT_EQ(aux[1], "aux#_0_1~" + idx("r") + "_1_0|2");
}

// ---- Assignments and dependencies ------------------------------------------

TEST_F(ReaderTest, AssignmentsBindTheirVariable) {
    Parsed p = parseText("h(X) :- X = #count{Y : r(Y)}.");
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(idbText(), "h(_0) :- _0 <= #count{_1 : r(_1)} <= _0.");

    // A variable guard of a comparison binds nothing.
    resetProgram();
    p = parseText("h(X) :- q(X), Z < #count{Y : r(Y)}.");
    EXPECT_EQ(p.err, internal("Rule is not safe"));
    EXPECT_TRUE(IDB.empty());

    // The assigned value used outside the aggregate needs nothing else.
    resetProgram();
    p = parseText("h(S) :- #count{Y : r(Y)} = Z, S = Z + 1.");
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(IDB.size(), 1u);
}

// The second aggregate compares with the value of the first: its auxiliary
// rule is made after the first, with the first aggregate literal in its body.
TEST_F(ReaderTest, AnAggregateUsingAnAssignedValueDependsOnIt) {
    Parsed p = parseText("d(S) :- Z = #count{X : p(X)}, S = #sum{Y : q(Y), Y < Z}.");
    EXPECT_EQ(p.err, "");
    ASSERT_EQ(IDB.size(), 2u);
    const std::string aux = (*IDB[0].getHead())[0].getName();
    EXPECT_EQ(ruleText(IDB[0]),
              aux + "(_1,_3) :- _1 <= #count{_2 : p(_2)} <= _1, q(_3), <(_3,_1).");
    EXPECT_EQ(ruleText(IDB[1]), "d(_0) :- _1 <= #count{_2 : p(_2)} <= _1, _0 <= #sum{_3 : " + aux +
                                    "(_1,_3)} <= _0.");

    // Order in the body does not matter; chains resolve in dependency order.
    resetProgram();
    p = parseText(
        "e(T) :- T = #sum{W : r(W), W < S}, S = #sum{Y : q(Y), Y < Z}, Z = #count{X : p(X)}.");
    EXPECT_EQ(p.err, "");
    ASSERT_EQ(IDB.size(), 3u);
    // The #sum over q is made first, with the #count in its body; the #sum
    // over r then brings both.
    const std::string first = ruleText(IDB[0]);
    const std::string second = ruleText(IDB[1]);
    EXPECT_NE(first.find("q(_3)"), std::string::npos) << first;
    EXPECT_NE(first.find(", _4 <= #count{_5 : p(_5)} <= _4."), std::string::npos) << first;
    EXPECT_EQ(first.find("#sum"), std::string::npos) << first;
    EXPECT_NE(second.find("r("), std::string::npos) << second;
    EXPECT_NE(second.find("#count{"), std::string::npos) << second;
    EXPECT_NE(second.find("#sum{"), std::string::npos) << second;

    // A global term bound by an ordinary atom makes no dependency.
    resetProgram();
    p = parseText("d(S) :- Z = #count{X : p(X)}, S = #sum{Y : q(Y, Z)}.");
    EXPECT_EQ(p.err, "");
    ASSERT_EQ(IDB.size(), 2u);
    EXPECT_EQ(ruleText(IDB[0]).substr(ruleText(IDB[0]).find(":-")), ":- q(_3,_1).");
}

// Dependent aggregates over different assignments must not share an
// auxiliary predicate: the assignment is part of the shape.
TEST_F(ReaderTest, DependentAggregatesOverDifferentAssignmentsDoNotShare) {
    const Parsed p = parseText(
        "d1(S) :- Z = #count{X : p(X)}, S = #sum{Y : q(Y), Y < Z}.\n"
        "d2(S) :- Z = #count{X : r(X)}, S = #sum{Y : q(Y), Y < Z}.\n"
        "d3(S) :- Z = #count{X : r(X)}, S = #sum{Y : q(Y), Y < Z}.\n");
    EXPECT_EQ(p.err, "");
    const std::vector<std::string> aux = auxHeads(IDB);
    ASSERT_EQ(aux.size(), 2u);
    EXPECT_NE(aux[0], aux[1]);
    EXPECT_EQ(IDB.size(), 5u);
}

TEST_F(ReaderTest, CyclicDependenciesAmongAggregates) {
    const Parsed p = parseText("h :- Z = #count{X : p(X), X < W}, W = #count{Y : q(Y), Y < Z}.\nok.");
    EXPECT_EQ(p.err, internal("Cyclic dependency among aggregates"));
    EXPECT_EQ(p.errors, 1);
    EXPECT_TRUE(auxHeads(IDB).empty());
    EXPECT_EQ(edbText(), "ok.");
}

TEST_F(ReaderTest, UnsafeAggregateConjunctions) {
    struct Case {
        const char* text;
        std::string err;
    };
    const Case cases[] = {
        {"h :- #count{X : p(X), not q(X,Y)} > 0.", internal("Aggregate conjunction is not safe", "Rule is not safe")},
        {"h :- #count{X : p(X), X < Y} > 0.", internal("Aggregate conjunction is not safe", "Rule is not safe")},
        // A negated body literal binds nothing.
        {"h :- not r(Y), #count{X : p(X), not q(X,Y)} > 0.",
         internal("Aggregate conjunction is not safe", "Rule is not safe")},
        // The binder may be any positive literal of the body.
        {"h :- r(Y), #count{X : p(X), not q(X,Y)} > 0.", ""},
        {"h :- r(f(Y)), #count{X : p(X), not q(X,Y)} > 0.", ""},
    };
    for (const Case& c : cases) {
        resetProgram();
        const Parsed p = parseText(c.text);
        EXPECT_EQ(p.err, c.err) << c.text;
    }
}

// An aggregate inside an aggregate is refused with a counted error; the
// statement goes on without it.
TEST_F(ReaderTest, NestedAggregatesAreRefused) {
    const char* texts[] = {
        "h :- #count{X : p(X), #sum{Y : q(Y)} > 1} > 0.",
        "h :- #count{X : p(X), Z = #sum{Y : q(Y, X)}} > 0.",
        ":- #max{X : p(X), not #min{Y : s(Y)} = 3} < 3.",
        "h :- #max{X : r(X), #min{Y : s(Y)} = Z} < 3, .",
    };
    for (const char* text : texts) {
        resetProgram();
        const Parsed p = parseText(std::string(text) + "\nok.");
        EXPECT_NE(p.err.find(internal("Aggregate atoms can not be nested")), std::string::npos) << text;
        EXPECT_GE(p.errors, 1) << text;
        EXPECT_TRUE(auxHeads(IDB).empty()) << text;
        EXPECT_EQ(edbText(), "ok.") << text;
    }
}

// ---- Constraints, weak constraints, queries, objects -------------------------

TEST_F(ReaderTest, AggregatesInConstraintsAndWeakConstraints) {
    const Parsed p = parseText(
        ":- q(Z), #count{X : p(X,Z)} > 1.\n"
        ":~ q(Z), #count{X : p(X,Z)} > 1. [2:1]\n"
        ":~ W = #sum{X : p(X,a)}. [W:1]\n");
    EXPECT_EQ(p.err, "");
    const std::string aux = "aux#_0_1~" + idx("p") + "_1_0|2";
    EXPECT_EQ(idbText(), aux + "(_0,_1) :- p(_1,_0).");
    EXPECT_EQ(constraintsText(), ":- q(_0), 2 <= #count{_1 : " + aux + "(_0,_1)} <= 2147483647.");
    EXPECT_EQ(weakConstraintsText(), ":~ q(_0), 2 <= #count{_1 : " + aux + "(_0,_1)} <= 2147483647. [2000:1] " +
                                         ":~ _0 <= #sum{_1 : p(_1,a)} <= _0. [_0:1]");
    // Storing the auxiliary rule does not end the statement's variable scope.
    EXPECT_FALSE(ConstraintsGround);
    EXPECT_FALSE(WConstraintsGround);
    EXPECT_FALSE(RulesGround);
}

// A query's aggregates get their auxiliary rules as a rule body's do, so the
// whole conjunction counts; the query as written keeps it for printing. The
// rule after the query finds the auxiliary predicate of the same shape.
TEST_F(ReaderTest, AggregatesInAQueryArePreparedAsARuleBodysAre) {
    const Parsed p = parseText(
        "r(Z), #count{X : p(X), not q(X,Z)} > 1 ?\n"
        "h(W) :- r(W), #count{Y : p(Y), not q(Y,W)} > 1.");
    EXPECT_EQ(p.err, "");
    const std::string aux = "aux#_0_1~" + idx("r") + "_0~" + idx("p") + "_1!~" + idx("q") + "_1_0|2";
    EXPECT_EQ(idbText(), aux + "(_0,_1) :- r(_0), p(_1), not q(_1,_0). h(_0) :- r(_0), 2 <= #count{_1 : " + aux +
                             "(_0,_1)} <= 2147483647.");
    EXPECT_EQ(queryText(), "r(_0), 2 <= #count{_1 : " + aux + "(_0,_1)} <= 2147483647");
    ASSERT_TRUE(Query);
    EXPECT_EQ(literalsText(*Query.written()), "r(_0), 2 <= #count{_1 : p(_1), not q(_1,_0)} <= 2147483647");
    EXPECT_FALSE(RulesGround);
}

// The errors of a rule body's aggregates, but the variables of each
// aggregate of a query are its own, as queries have always read them.
TEST_F(ReaderTest, AggregatesInAQueryAreCheckedAsInARuleBody) {
    const std::string otherAggregate = "Variables to be aggregated over can not be used in a different aggregate atom";
    const std::string notFree = "Terms to be aggregated over must be free variables";
    struct Case {
        const char* text;
        std::string err;
    };
    const Case cases[] = {
        {"#count{X : p(X), not q(X,Y)} > 0 ?", internal("Aggregate conjunction is not safe", "Query is not safe")},
        {"#count{X : p(X), X < Y} > 0 ?", internal("Aggregate conjunction is not safe", "Query is not safe")},
        {"r(Y), #count{X : p(X), not q(X,Y)} > 0 ?", ""},
        {"#count{X,X : p(X), q(X)} > 1 ?", internal(otherAggregate)},
        // Bound outside, the aggregated variable makes the aggregate a test
        // of its value.
        {"q(Y), #sum{Y : p(Y), r(Y)} > 1 ?", ""},
        {"#sum{Y : p(Y), r(Y)} = Y ?", internal(notFree)},
        {"#count{a : p(a), q(a)} > 1 ?", internal(notFree)},
        {"#count{X : p(X), q(X)} > 1, #sum{X : q(X), r(X)} > 1 ?", ""},
        {"#count{X : p(X), q(X)} > 1, #sum{Y : s(Y, X), r(Y)} > 1 ?", ""},
    };
    for (const Case& c : cases) {
        resetProgram();
        const Parsed p = parseText(c.text);
        EXPECT_EQ(p.err, c.err) << c.text;
        EXPECT_EQ(p.errors, int(std::count(c.err.begin(), c.err.end(), '\n'))) << c.text;
    }
}

TEST_F(ReaderTest, AuxiliaryRulesGoToTheObjectBeingRead) {
    registerDefaultObject();
    const Parsed p = parseText("o { h(Z) :- q(Z), #count{X : p(X,Z)} > 1. }");
    EXPECT_EQ(p.err, "");
    ASSERT_EQ(Objects.size(), 2u);
    EXPECT_TRUE(IDB.empty());
    ASSERT_EQ(Objects[1].rules->size(), 2u);
    EXPECT_EQ(auxHeads(*Objects[1].rules).size(), 1u);
}

// Storing an auxiliary rule ends the statement's variable scope; the
// processing puts it back, since the statement goes on.
TEST_F(ReaderTest, ProcessingKeepsTheStatementsVariables) {
    // q(Z), #count{X : p(X,Z)} > 1 as the grammar builds it, before any
    // statement has prepared an aggregate of that shape.
    CONJUNCTION inner;
    inner.add(LITERAL(ATOM("p", {TERM::variable(1), TERM::variable(0)}, PREDICATE_NAMES::UNKNOWN), false));
    CONJUNCTION body;
    body.add(LITERAL(ATOM("q", {TERM::variable(0)}, PREDICATE_NAMES::UNKNOWN), false));
    body.add(LITERAL(makeAggregateAtom(makeGuard(TERM::integer(1), false, true),
                                       makeGuard(TERM::integer(2147483647), true, false),
                                       std::make_unique<AGGREGATEPRED>(AGGREGATEFUNCTION::COUNT,
                                                                       std::vector<TERM>{TERM::variable(1)},
                                                                       std::move(inner))),
                     false));
    StatementVariables = {{"X", 1}, {"Z", 0}};
    StatementVariableCount = 2;
    processAggregates(body);
    EXPECT_EQ(IDB.size(), 1u);
    EXPECT_EQ(StatementVariableCount, 2u);
    EXPECT_EQ(StatementVariables, (std::map<std::string, uint32_t>{{"X", 1}, {"Z", 0}}));
}

// The literal order of an extended conjunction against plain insertion
// before the first greater atom (nothing when an equal one comes first), on
// random sequences of literals, some repeated, some in ascending runs.
TEST(AggregateConjunctionOrder, BisectionAgreesWithPlainInsertion) {
    std::mt19937 rng(1214);
    auto pick = [&](unsigned n) { return unsigned(rng() % n); };
    const char* const names[] = {"aco_p", "aco_q", "aco_r"};
    for (int round = 0; round < 300; ++round) {
        AggregateConjunction byBisection;
        std::vector<LITERAL> positive, negative;
        const unsigned length = pick(40);
        for (unsigned i = 0; i < length; ++i) {
            std::vector<TERM> args;
            const unsigned k = pick(3);  // one predicate per arity
            for (unsigned j = 0; j < k; ++j)
                args.push_back(pick(3) == 0 ? TERM::variable(pick(4)) : TERM::integer(int(pick(3 + round % 5))));
            const LITERAL literal(ATOM(names[k], std::move(args), PREDICATE_NAMES::UNKNOWN), pick(3) == 0);
            byBisection.addInLiteralOrder(literal);
            std::vector<LITERAL>& part = literal.isNegative() ? negative : positive;
            auto it = part.begin();
            for (; it != part.end(); ++it) {
                const int c = compare(it->getAtom(), literal.getAtom());
                if (c == 0) break;
                if (c > 0) {
                    part.insert(it, literal);
                    break;
                }
            }
            if (it == part.end()) part.push_back(literal);
        }
        std::vector<LITERAL> plain = positive;
        plain.insert(plain.end(), negative.begin(), negative.end());
        ASSERT_EQ(byBisection.size(), plain.size()) << "round " << round;
        for (size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ(byBisection[i].isNegative(), plain[i].isNegative()) << "round " << round << " at " << i;
            EXPECT_EQ(compare(byBisection[i].getAtom(), plain[i].getAtom()), 0) << "round " << round << " at " << i;
        }
    }
}

}  // namespace
