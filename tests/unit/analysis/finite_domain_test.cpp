// The finite-domain check: growth of function and list terms through
// recursion, recursion through growing built-ins, and the report text.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/finite_domain.h"
#include "core/aggregate.h"
#include "core/builtins.h"
#include "core/complex_term.h"
#include "core/settings.h"

using namespace quarn;

namespace {

// Builds a variable term with index n; reports print it as _n, so V(3) appears as _3 in
// "p([_0|_3]) :- p(_3), q(_0).".
TERM V(unsigned n) { return TERM::variable(n); }
TERM c(const char* name) { return TERM::constant(name); }
// The functor is added to FunctorsTable and its index (the pair's first) names the function term,
// which is then interned in ComplexTermsTable and returned as a TERM.
TERM fn(const char* functor, std::vector<TERM> args) {
    return ComplexTermsTable.intern(COMPLEX_TERM::function(FunctorsTable.add(functor).first, std::move(args)));
}
// An empty element vector gives the empty list, which the list-growth cases use as their starting
// fact.
TERM list(std::vector<TERM> elements) { return ComplexTermsTable.intern(COMPLEX_TERM::list(std::move(elements))); }
// Builds [h|t]; with a variable tail this is the head-by-head growth the nesting and list phases
// look for.
TERM headTail(TERM h, TERM t) { return ComplexTermsTable.intern(COMPLEX_TERM::headTail(h, t)); }

// Ordinary predicates; every name keeps one arity throughout the file.
ATOM at(const char* p, std::vector<TERM> args) { return ATOM(p, std::move(args), PREDICATE_NAMES::IDB); }
// A built-in atom, registered as the parser does.
ATOM bi(const char* name, std::vector<TERM> args) {
    // The atom is marked BUILTIN, but that alone gives no behaviour to look up.
    ATOM a(name, std::move(args), PREDICATE_NAMES::BUILTIN);
    // Registers the implementation found by name under the atom's predicate index, as parsing
    // does; calling bi again with the same name registers it again.
    BuiltinRegistry.registerBuiltin(a.getPredIndex(), makeBuiltin(builtinIdByName(name)));
    return a;
}
// The assignment  guard = #count{var : inner}.
ATOM countInto(TERM guard, ATOM inner, TERM var) {
    // The inner atom becomes the single positive literal of the aggregate's conjunction.
    CONJUNCTION conjunction;
    conjunction.add(LITERAL(std::move(inner), false));
    auto f = makeAggregateFunction(AGGREGATEFUNCTION::COUNT, {var}, std::move(conjunction));
    // Both guards are the same term and both are inclusive, so the atom prints as "_0 <= #count{_3
    // : q(_3)} <= _0", an assignment of the count to guard.
    return ATOM("#count", std::make_unique<AGGREGATEATOM>(std::move(f), guard, true, guard, true, true));
}
LITERAL pos(ATOM a) { return LITERAL(std::move(a), false); }
LITERAL neg(ATOM a) { return LITERAL(std::move(a), true); }

// A fact is a rule with a one-atom head and an empty body.
RULE fact(ATOM h) { return RULE(DISJUNCTION{std::move(h)}); }
RULE rule(DISJUNCTION head, std::vector<LITERAL> body) {
    // Body literals are copied into the conjunction in the given order, which is the order the
    // report prints them.
    CONJUNCTION b;
    for (const LITERAL& l : body) b.add(l);
    return RULE(std::move(head), std::move(b));
}
// Wraps a single head atom so normal and disjunctive rules share one builder.
RULE rule(ATOM head, std::vector<LITERAL> body) { return rule(DISJUNCTION{std::move(head)}, std::move(body)); }

// The report has three newline-terminated lines: the fixed header, the offending rule as printed,
// then the hint.
std::string report(const char* rule, const char* hint) {
    return std::string("Termination is not guaranteed because of rule:\n") + rule + "\n" + hint + "\n";
}
// Hint expected when function or list terms can grow without bound, including growth through
// #append.
const char* const SKIP = "Use option -nofinitecheck in order to evaluate this program anyway.";
// Hint expected when a recursive rule grows integers through a built-in such as + or #succ.
const char* const MAXINT = "Set #maxint in order to evaluate this program.";

// One program for the check together with the limits and integer bound it runs under.
struct Case {
    const char* what;
    std::vector<RULE> rules;
    std::string expected;  // the report; empty when the program passes
    // As the cases use them, the first field is the nesting limit and the second the list limit;
    // {5, 0} stands for -maxnesting= alone and {0, 3} for -maxlist= alone.
    FiniteDomainLimits limits = {};
    // A negative value means no integer bound; 0 is a real bound, as one case checks.
    int32_t maxInt = -1;
};

// Runs the check over the grounding graph of the rules, as the driver does.
std::string check(const Case& c, bool& passed) {
    // MaxInt is global, so it is saved and restored to keep each case from leaking its bound into
    // the next case or test.
    const int32_t savedMaxInt = MaxInt;
    MaxInt = c.maxInt;
    // The graph is grouped by predicate with the special ordering, the same flags as the driver;
    // the second argument is empty.
    const DEPGRAPH<ATOM> graph(c.rules, {}, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    std::ostringstream out;
    // The returned flag and the text written to out are checked separately by the caller.
    passed = checkFiniteDomain(graph, out, c.limits);
    MaxInt = savedMaxInt;
    return out.str();
}

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Labels any failure with the case description.
        SCOPED_TRACE(c.what);
        bool passed = false;
        const std::string text = check(c, passed);
        // A program must pass exactly when no report is expected, and a failing one must print
        // exactly the expected report.
        EXPECT_EQ(passed, c.expected.empty());
        EXPECT_EQ(text, c.expected);
    }
}

}  // namespace

TEST(FiniteDomain, NestingOfFunctionAndListTerms) {
    // Indices 0 to 3 print as _0 to _3 in the expected reports.
    const TERM X = V(0), Y = V(1), Z = V(2), L = V(3);
    runCases({
        {"a function term growing through recursion",
         {fact(at("p", {c("a")})), rule(at("p", {fn("f", {X})}), {pos(at("p", {X}))})},
         report("p(f(_0)) :- p(_0).", SKIP)},
        {"-maxnesting= skips the nesting phase",
         {fact(at("p", {c("a")})), rule(at("p", {fn("f", {X})}), {pos(at("p", {X}))})},
         "",
         {5, 0}},
        {"a body term that only shrinks",
         {fact(at("p", {fn("f", {c("a")})})), rule(at("p", {X}), {pos(at("p", {fn("f", {X})})), pos(at("q", {X}))})},
         ""},
        {"the nested variable comes from below the recursion",
         {fact(at("q", {c("a")})), fact(at("p", {c("b")})),
          rule(at("p", {fn("f", {X})}), {pos(at("p", {Y})), pos(at("q", {X}))})},
         ""},
        {"a ground function term in a recursive head",
         {fact(at("r", {c("a")})), fact(at("p2", {c("a"), c("b")})),
          rule(at("p2", {fn("f", {c("a")}), Y}), {pos(at("p2", {Z, Y})), pos(at("r", {Z}))})},
         ""},
        {"a list built up head by head",
         {fact(at("q", {c("a")})), fact(at("p", {list({})})),
          rule(at("p", {headTail(X, L)}), {pos(at("p", {L})), pos(at("q", {X}))})},
         report("p([_0|_3]) :- p(_3), q(_0).", SKIP)},
        {"two levels of nesting at once",
         {fact(at("p", {c("a")})), rule(at("p", {fn("f", {fn("g", {X})})}), {pos(at("p", {X}))})},
         report("p(f(g(_0))) :- p(_0).", SKIP)},
        // The component {p, r} has limit 2 (nesting 1, arities 1 + 1); the
        // report names the recursive rule by its place after the exit rule
        // p(a), which the subprogram puts first.
        {"growth through mutual recursion",
         {rule(at("r", {X}), {pos(at("p", {X}))}), rule(at("p", {fn("f", {X})}), {pos(at("r", {X}))}),
          fact(at("p", {c("a")}))},
         report("p(f(_0)) :- r(_0).", SKIP)},
        {"a recursion through negation only is no recursive rule",
         {fact(at("q", {c("a")})), rule(at("p", {fn("f", {X})}), {pos(at("q", {X})), neg(at("p", {X}))})},
         ""},
        // A nesting limit bounds deep terms, not long lists: a list that
        // grows through the tail of a head-tail list is still refused unless
        // a list limit is given too.
        {"-maxnesting= alone leaves a list growing through its tail",
         {fact(at("p", {list({c("a")})})), rule(at("p", {headTail(c("a"), L)}), {pos(at("p", {L}))})},
         report("p([a|_3]) :- p(_3).", SKIP),
         {2, 0}},
        {"-maxnesting= alone: the tail inside a function term",
         {fact(at("p", {fn("f", {list({})})})),
          rule(at("p", {fn("f", {headTail(X, L)})}), {pos(at("p", {fn("f", {L})})), pos(at("q", {X}))}),
          fact(at("q", {c("a")}))},
         report("p(f([_0|_3])) :- p(f(_3)), q(_0).", SKIP),
         {2, 0}},
        {"-maxnesting= and -maxlist= together skip the nesting phase",
         {fact(at("p", {list({c("a")})})), rule(at("p", {headTail(c("a"), L)}), {pos(at("p", {L}))})},
         "",
         {2, 3}},
        {"-maxnesting= alone: a list element nested deeper is bounded",
         {fact(at("p", {c("a")})), rule(at("p", {list({X})}), {pos(at("p", {X}))}),
          rule(at("p", {headTail(X, list({}))}), {pos(at("p", {X}))})},
         "",
         {2, 0}},
        {"-maxnesting= alone: the tail comes from below the recursion",
         {fact(at("p", {list({})})), fact(at("r", {list({c("a")})})),
          rule(at("p", {headTail(c("a"), L)}), {pos(at("p", {X})), pos(at("r", {L}))})},
         "",
         {2, 0}},
        {"-maxlist= alone keeps the whole nesting phase",
         {fact(at("p", {c("a")})), rule(at("p", {fn("f", {X})}), {pos(at("p", {X}))})},
         report("p(f(_0)) :- p(_0).", SKIP),
         {0, 3}},
        {"the disjunctive rule is printed with its whole head and body",
         {fact(at("p", {c("a")})),
          rule(DISJUNCTION{at("p", {fn("f", {X})}), at("s", {X})}, {pos(at("p", {X})), neg(at("q", {X}))})},
         report("p(f(_0)) v s(_0) :- p(_0), not q(_0).", SKIP)},
    });
}

TEST(FiniteDomain, RecursionThroughGrowingBuiltins) {
    const TERM X = V(0), Y = V(1), Z = V(2), L = V(3), L1 = V(4);
    // A lambda, so each case gets its own fresh vector of rules: p(0) and p(Y) :- p(X), +(X,1,Y),
    // which counts upward.
    const auto counting = [&] {
        return std::vector<RULE>{fact(at("p", {TERM::integer(0)})),
                                 rule(at("p", {Y}), {pos(at("p", {X})), pos(bi("+", {X, TERM::integer(1), Y}))})};
    };
    // Starts from p([]) and appends [a] on each step, so the list grows by one element each time.
    const auto appending = [&] {
        return std::vector<RULE>{fact(at("p", {list({})})),
                                 rule(at("p", {L1}), {pos(at("p", {L})), pos(bi("#append", {L, list({c("a")}), L1}))})};
    };
    // The same programs are run under different limits: the integer bound accepts counting but not
    // appending, and the list limit accepts appending but not counting.
    runCases({
        {"+ without an integer bound", counting(), report("p(_1) :- p(_0), +(_0,1,_1).", MAXINT)},
        {"+ with an integer bound", counting(), "", {}, 10},
        {"an integer bound of 0 is a bound", counting(), "", {}, 0},
        {"-maxlist= does not bound arithmetic", counting(), report("p(_1) :- p(_0), +(_0,1,_1).", MAXINT), {0, 3}},
        {"#succ without an integer bound",
         {fact(at("p", {TERM::integer(0)})), rule(at("p", {Y}), {pos(at("p", {X})), pos(bi("#succ", {X, Y}))})},
         report("p(_1) :- p(_0), #succ(_0,_1).", MAXINT)},
        {"the input comes from a predicate below the recursion",
         {fact(at("q", {TERM::integer(1)})), fact(at("p", {TERM::integer(0)})),
          rule(at("p", {Y}), {pos(at("q", {X})), pos(at("p", {Z})), pos(bi("+", {X, TERM::integer(1), Y}))})},
         ""},
        {"... but not when it lies inside a function term there",
         {fact(at("q", {fn("f", {TERM::integer(1)})})), fact(at("p", {TERM::integer(0)})),
          rule(at("p", {Y}), {pos(at("q", {fn("f", {X})})), pos(at("p", {Z})), pos(bi("+", {X, TERM::integer(1), Y}))})},
         report("p(_1) :- q(f(_0)), p(_2), +(_0,1,_1).", MAXINT)},
        {"an exit rule never counts",
         {fact(at("q", {TERM::integer(1)})), rule(at("p", {Y}), {pos(at("q", {X})), pos(bi("+", {X, X, Y}))})},
         ""},
        {"a built-in that does not grow",
         {fact(at("p", {TERM::integer(9)})),
          rule(at("p", {Y}), {pos(at("p", {X})), pos(bi("-", {X, TERM::integer(1), Y}))})},
         ""},
        {"#append without a list bound", appending(), report("p(_4) :- p(_3), #append(_3,[a],_4).", SKIP)},
        {"#append with a list bound", appending(), "", {0, 3}},
        {"an integer bound does not bound lists", appending(), report("p(_4) :- p(_3), #append(_3,[a],_4).", SKIP),
         {}, 10},
        {"a list argument whose variable comes from the recursion",
         {fact(at("q", {list({})})), fact(at("p", {c("a")})),
          rule(at("p", {L1}), {pos(at("p", {X})), pos(at("q", {L})), pos(bi("#append", {L, list({X}), L1}))})},
         report("p(_4) :- p(_0), q(_3), #append(_3,[_0],_4).", SKIP)},
        {"a list argument whose variables all come from below",
         {fact(at("q", {list({})})), fact(at("r", {c("a")})), fact(at("p", {c("a")})),
          rule(at("p", {L1}),
               {pos(at("p", {Z})), pos(at("q", {L})), pos(at("r", {X})), pos(bi("#append", {L, list({X}), L1}))})},
         ""},
        // An assignment from an aggregate does not count as binding its guard.
        {"the input comes only from an aggregate assignment",
         {fact(at("q", {TERM::integer(1)})), fact(at("p", {TERM::integer(0)})),
          rule(at("p", {Y}), {pos(at("p", {Z})), pos(countInto(X, at("q", {L}), L)),
                              pos(bi("+", {X, TERM::integer(1), Y}))})},
         report("p(_1) :- p(_2), _0 <= #count{_3 : q(_3)} <= _0, +(_0,1,_1).", MAXINT)},
        // The list phase runs only after the nesting phase has passed.
        {"nesting is reported first",
         {fact(at("p", {c("a")})), rule(at("p", {fn("f", {X})}), {pos(at("p", {X}))}), fact(at("p", {TERM::integer(0)})),
          rule(at("p", {Y}), {pos(at("p", {X})), pos(bi("+", {X, TERM::integer(1), Y}))})},
         report("p(f(_0)) :- p(_0).", SKIP)},
    });
}

// A program with no rules produces an empty graph; the check still passes and prints nothing.
TEST(FiniteDomain, EmptyProgramAndAcyclicProgramPass) {
    runCases({
        {"no rules", {}, ""},
        {"no recursion, deep terms",
         {fact(at("q", {c("a")})), rule(at("p", {fn("f", {fn("g", {V(0)})})}), {pos(at("q", {V(0)}))})},
         ""},
    });
}

TEST(FiniteDomain, OccursInNonRecursiveLiteral) {
    // X reaches + only through q, below p; Y reaches it only through r, which shares p's
    // component.
    const TERM X = V(0), Y = V(1);
    // q lies below p; r shares p's component; s has no rule but is a node
    // of its own (it occurs in a body).
    const std::vector<RULE> rules{
        fact(at("q", {c("a")})),
        rule(at("p", {X}), {pos(at("r", {X}))}),
        rule(at("r", {X}), {pos(at("p", {X}))}),
        rule(at("p", {Y}), {pos(at("q", {X})), pos(at("r", {Y})), pos(at("s", {fn("f", {X})})),
                             pos(bi("+", {X, TERM::integer(1), Y}))}),
    };
    // Built with the same flags as check() so that components match what the check sees.
    const DEPGRAPH<ATOM> graph(rules, {}, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    // The last rule, the one with the + built-in.
    const RULE& r = rules[3];
    // q(X) is a body literal outside the head's component, so X counts as coming from below.
    EXPECT_TRUE(occursInNonRecursiveLiteral(X, r, graph)) << "an argument of q";
    // Y's only other place is r(Y), which is recursive with p, and a built-in literal is never
    // counted.
    EXPECT_FALSE(occursInNonRecursiveLiteral(Y, r, graph)) << "r is in the head's component; + never counts";

    // The term f(X) itself is an argument of s, below p.
    EXPECT_TRUE(occursInNonRecursiveLiteral(fn("f", {X}), r, graph));
    // A literal without a node matches a head atom without one: t and u
    // are not in the graph built above.
    const RULE outside = rule(at("t", {X}), {pos(at("u", {X}))});
    // Neither t nor u has a node, so the body literal's node equals the head's missing one and is
    // treated as recursive.
    EXPECT_FALSE(occursInNonRecursiveLiteral(X, outside, graph));
}

TEST(FiniteDomain, NestedVarsRecordsEveryDepth) {
    // f(X, g(Y, [Z]), X)
    const TERM t = fn("f", {V(0), fn("g", {V(1), list({V(2)})}), V(0)});
    // Maps each variable to its occurrences with nesting level, predicate index and argument
    // index.
    NESTED_VARS vars;
    // Base level 2, predicate index 7, argument index 1: f's direct arguments sit at level 3, g's
    // at 4, the list element at 5; the returned 5 matches the deepest level recorded.
    EXPECT_EQ(vars.addNestedVars(ComplexTermsTable.get(t.getIndex()), 2, 7, 1), 5u);
    struct Entry {
        unsigned var, level;
    };
    // X occurs twice in f and is recorded twice, both at level 3; the expected order follows the
    // container's iteration.
    const std::vector<Entry> expected{{0, 3}, {0, 3}, {1, 4}, {2, 5}};
    ASSERT_EQ(vars.size(), expected.size());
    size_t i = 0;
    // Every occurrence carries the predicate and argument indices passed to the call, whatever its
    // depth.
    for (const auto& [var, occurrence] : vars) {
        EXPECT_EQ(var, expected[i].var);
        EXPECT_EQ(occurrence.nest_level, expected[i].level);
        EXPECT_EQ(occurrence.p_index, 7u);
        EXPECT_EQ(occurrence.arg_index, 1u);
        ++i;
    }
    NESTED_VARS one;
    // With base level 0 the single argument of h lands at level 1.
    one.addNestedVars(ComplexTermsTable.get(fn("h", {V(4)}).getIndex()), 0, 3, 2);
    std::ostringstream out;
    printNestedVars(out, one);
    // The printed form is the variable line, a fixed header, one line per occurrence, then a blank
    // line.
    EXPECT_EQ(out.str(), "var:4\nARG_AND_NEST_LEVEL: \nnest_level=1 p_index=3 arg_index=2\n\n");
}
