// Predicate table, atoms, their order, printing and the output filter.
#include <gtest/gtest.h>

#include <sstream>

#include "core/aggregate_functions.h"
#include "core/atom.h"
#include "core/complex_term.h"
#include "core/settings.h"

using namespace quarn;

namespace {

// Prints an atom through its stream operator, so the tests can compare its text directly.
std::string str(const ATOM& a) {
    std::ostringstream out;
    out << a;
    return out.str();
}

// Shorthand for a constant term built from its name.
TERM c(const char* name) { return TERM::constant(name); }

}  // namespace

// Follows one name through five adds. UNKNOWN creates it and IDB upgrades it. A later UNKNOWN is
// still accepted and does not downgrade it. EDB against the stored IDB is refused, and so is arity
// 2 against the stored 1. The final checks show that the refused adds changed nothing.
TEST(PredicateTable, KindsUpgradeOnlyFromUnknown) {
    auto [p, ok] = PredicatesTable.add("pt_p", 1, PREDICATE_NAMES::UNKNOWN);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(PredicatesTable.add("pt_p", 1, PREDICATE_NAMES::IDB).second);
    EXPECT_EQ(PredicatesTable.getKind(p), PREDICATE_NAMES::IDB);
    EXPECT_TRUE(PredicatesTable.add("pt_p", 1, PREDICATE_NAMES::UNKNOWN).second);
    EXPECT_FALSE(PredicatesTable.add("pt_p", 1, PREDICATE_NAMES::EDB).second);
    EXPECT_FALSE(PredicatesTable.add("pt_p", 2, PREDICATE_NAMES::IDB).second);
    EXPECT_EQ(PredicatesTable.getKind(p), PREDICATE_NAMES::IDB);
    EXPECT_EQ(PredicatesTable.getArity(p), 1u);
}

// Each name is new to the table and added with arity 0 under its kind. For example, a name with
// '#' is hidden as IDB, AGGREGATE or QUERY but not as BUILTIN, and "_p" as UNKNOWN is visible
// while the quoted "_q" as IDB is hidden.
TEST(PredicateTable, HiddenNames) {
    struct Case {
        const char* name;
        PREDICATE_NAMES::TYPE kind;
        bool hidden;
    } cases[] = {
        {"aux#1", PREDICATE_NAMES::IDB, true},       {"#count", PREDICATE_NAMES::AGGREGATE, true},
        {"__prec", PREDICATE_NAMES::IDB, true},      {"magic#p#bf", PREDICATE_NAMES::IDB, true},
        {"\"_q\"", PREDICATE_NAMES::IDB, true},      {"#hidden_q", PREDICATE_NAMES::QUERY, true},
        {"#hid_int", PREDICATE_NAMES::BUILTIN, false}, {"#hid_succ", PREDICATE_NAMES::BUILTIN, false},
        {"_p", PREDICATE_NAMES::UNKNOWN, false},     {"hid_visible", PREDICATE_NAMES::UNKNOWN, false},
    };
    for (const Case& k : cases) {
        auto [i, ok] = PredicatesTable.add(k.name, 0, k.kind);
        // A refused add leaves i unusable, so this asserts rather than expects; the streamed name
        // labels the failing case.
        ASSERT_TRUE(ok) << k.name;
        EXPECT_EQ(PredicatesTable.isHidden(i), k.hidden) << k.name;
    }
}

// The second atom reuses the name with two arguments. The process must exit with status 1 and
// print the message matched by the pattern, where the escaped dot matches the literal period.
TEST(AtomDeathTest, ArityClashEndsWithStatus1) {
    EXPECT_EXIT(
        {
            ATOM a("clash_p", {c("a")}, PREDICATE_NAMES::UNKNOWN);
            ATOM b("clash_p", {c("a"), c("b")}, PREDICATE_NAMES::UNKNOWN);
        },
        testing::ExitedWithCode(1), "clash_p, first used with arity 1, now seen with arity 2\\.");
}

// Here the name and arity match but the kinds are IDB and then EDB. Unlike an arity clash, this
// ends as an internal error with status 99.
TEST(AtomDeathTest, KindClashIsInternalError) {
    EXPECT_EXIT(
        {
            ATOM a("kind_p", {c("a")}, PREDICATE_NAMES::IDB);
            ATOM b("kind_p", {c("a")}, PREDICATE_NAMES::EDB);
        },
        testing::ExitedWithCode(99), "An internal error occurred \\(ATOM constructor\\)\\.");
}

// "#query" under the QUERY kind gets one predicate index for both arities, and the table keeps the
// first atom's arity, 1.
TEST(Atom, QueryPredicateIsExemptFromArityChecks) {
    ATOM q1("#query", {TERM::variable(0)}, PREDICATE_NAMES::QUERY);
    ATOM q2("#query", {TERM::variable(0), TERM::variable(1)}, PREDICATE_NAMES::QUERY);
    EXPECT_EQ(q1.getPredIndex(), q2.getPredIndex());
    EXPECT_EQ(PredicatesTable.getArity(q1.getPredIndex()), 1u);
}

TEST(Atom, OrderAndPrinting) {
    ATOM pb("ord_p", {c("ord_b")}, PREDICATE_NAMES::UNKNOWN);
    ATOM pa("ord_p", {c("ord_a")}, PREDICATE_NAMES::UNKNOWN);
    ATOM q("ord_q", {TERM::integer(1)}, PREDICATE_NAMES::UNKNOWN);
    // ord_b is interned before ord_a, so pb comes first even though its constant sorts later by
    // name. Within one predicate, atoms follow the interning order of their constants.
    EXPECT_LT(compare(pb, pa), 0);
    EXPECT_LT(compare(pa, q), 0) << "predicates order by first interning";
    EXPECT_EQ(str(pb), "ord_p(ord_b)");
    // An atom built without terms prints as its bare name and compares equal to one built from an
    // empty term vector.
    ATOM bare("ord_r", PREDICATE_NAMES::UNKNOWN);
    ATOM bareEmpty(bare.getPredIndex(), {});
    EXPECT_EQ(str(bare), "ord_r");
    EXPECT_EQ(compare(bare, bareEmpty), 0);
    ATOM f("ord_s", {ComplexTermsTable.intern(COMPLEX_TERM::function(FunctorsTable.add("g").first, {c("x"), TERM::integer(2)})),
                     TERM::constant("\"str\"")},
           PREDICATE_NAMES::UNKNOWN);
    // Function terms print their arguments comma-separated with no spaces, and a quoted constant
    // keeps its quotes.
    EXPECT_EQ(str(f), "ord_s(g(x,2),\"str\")");
}

// The copy reads the substitution by variable number. _0 becomes 3, and _1 inside the function
// term becomes v, so compound arguments are rebuilt. The null entry for _2 leaves that variable as
// it is.
TEST(Atom, CopyUnderSubstitution) {
    const TERM fx = ComplexTermsTable.intern(COMPLEX_TERM::function(FunctorsTable.add("sub_f").first, {TERM::variable(1)}));
    ATOM a("sub_p", {TERM::variable(0), fx, TERM::variable(2), c("k")}, PREDICATE_NAMES::UNKNOWN);
    std::vector<TERM> s = {TERM::integer(3), c("v"), TERM::null()};
    ATOM inst(a, s.data());
    EXPECT_EQ(str(inst), "sub_p(3,sub_f(v),_2,k)");
    EXPECT_EQ(str(a), "sub_p(_0,sub_f(_1),_2,k)") << "the original is untouched";
}

// Without filters, only the hidden aux#flt is censored. FilterPredicates lets flt_p and its
// negation through and censors flt_q. PositiveFilterPredicates lets only the positive flt_p
// through. Both globals are cleared afterwards, so later tests run unfiltered.
TEST(Atom, OutputFilter) {
    ATOM p("flt_p", {c("a")}, PREDICATE_NAMES::UNKNOWN);
    ATOM np("-flt_p", {c("a")}, PREDICATE_NAMES::UNKNOWN);
    ATOM q("flt_q", {c("a")}, PREDICATE_NAMES::UNKNOWN);
    ATOM hidden("aux#flt", {c("a")}, PREDICATE_NAMES::IDB);
    EXPECT_FALSE(p.isCensored());
    EXPECT_FALSE(np.isCensored());
    EXPECT_TRUE(hidden.isCensored());

    FilterPredicates = {"flt_p"};
    EXPECT_FALSE(p.isCensored());
    EXPECT_FALSE(np.isCensored());
    EXPECT_TRUE(q.isCensored());
    EXPECT_TRUE(hidden.isCensored());
    FilterPredicates.clear();

    PositiveFilterPredicates = {"flt_p"};
    EXPECT_FALSE(p.isCensored());
    EXPECT_TRUE(np.isCensored());
    EXPECT_TRUE(q.isCensored());
    PositiveFilterPredicates.clear();
}

// Between the two prints of p, the only change is that -obj_p and -obj_p1 now exist. After that,
// the first argument is left out, and obj_p1, whose only argument is that one, prints as its bare
// name.
TEST(Atom, PrintWithoutObjectID) {
    ATOM p("obj_p", {c("o"), c("a")}, PREDICATE_NAMES::UNKNOWN);
    ATOM p1("obj_p1", {c("o")}, PREDICATE_NAMES::UNKNOWN);
    std::ostringstream before;
    p.printWithoutObjectID(before);
    EXPECT_EQ(before.str(), "obj_p(o,a)");
    ATOM np("-obj_p", {c("o"), c("a")}, PREDICATE_NAMES::UNKNOWN);
    ATOM np1("-obj_p1", {c("o")}, PREDICATE_NAMES::UNKNOWN);
    std::ostringstream after, bare;
    p.printWithoutObjectID(after);
    p1.printWithoutObjectID(bare);
    EXPECT_EQ(after.str(), "obj_p(a)");
    EXPECT_EQ(bare.str(), "obj_p1");
}

namespace {

// Builds lower <= #count{_0 : inner(_0)} <= upper. lowerBound sets the function's running bound,
// which the order test varies by itself.
ATOM countAtom(const char* inner, int lower, int upper, int32_t lowerBound = 0) {
    CONJUNCTION conj;
    conj.add(LITERAL(ATOM(inner, {TERM::variable(0)}, PREDICATE_NAMES::IDB), false));
    auto f = makeAggregateFunction(AGGREGATEFUNCTION::COUNT, {TERM::variable(0)}, std::move(conj));
    f->lowerBound = lowerBound;
    return ATOM("#count", std::make_unique<AGGREGATEATOM>(std::move(f), TERM::integer(lower), true,
                                                          TERM::integer(upper), true, false));
}

}  // namespace

// With lower 1 and upper 3, the guards print around the function, its variable and its
// conjunction.
TEST(AggregateAtom, PrintsGuardsFunctionAndSet) {
    EXPECT_EQ(str(countAtom("aux#agg1", 1, 3)), "1 <= #count{_0 : aux#agg1(_0)} <= 3");
}

TEST(AggregateAtom, ComparisonIsATotalOrder) {
    // Atoms differing only in the function's running bound or in the inner
    // atom must order one way, never both.
    std::vector<ATOM> atoms;
    // The first two atoms differ only in running bound (0 against 2). The first and third differ
    // only in inner predicate, and the first and fourth only in lower guard.
    atoms.push_back(countAtom("aux#cmp1", 1, 3, 0));
    atoms.push_back(countAtom("aux#cmp1", 1, 3, 2));
    atoms.push_back(countAtom("aux#cmp2", 1, 3, 0));
    atoms.push_back(countAtom("aux#cmp1", 0, 3, 0));
    for (size_t i = 0; i < atoms.size(); ++i) {
        EXPECT_EQ(compare(atoms[i], atoms[i]), 0);
        // ATOM(atoms[i]) copies the aggregate, and the copy must compare equal to its source.
        EXPECT_EQ(compare(atoms[i], ATOM(atoms[i])), 0) << "a deep copy is equal";
        for (size_t j = 0; j < atoms.size(); ++j) {
            if (i == j) continue;
            const int ij = compare(atoms[i], atoms[j]), ji = compare(atoms[j], atoms[i]);
            EXPECT_NE(ij, 0);
            // For every ordered pair of distinct atoms, compare must be non-zero, and its sign
            // must flip when the arguments swap.
            EXPECT_EQ(ij < 0, ji > 0) << i << " vs " << j;
        }
    }
}

// Variable 2 in the exclusive lower guard takes 4 and becomes the inclusive 5, and the exclusive
// upper 10 becomes the inclusive 9. In the inner atom _1 becomes y, while _0, mapped to null,
// stays a variable.
TEST(AggregateAtom, CopyUnderSubstitutionMakesGuardsInclusive) {
    CONJUNCTION conj;
    conj.add(LITERAL(ATOM("aux#sub1", {TERM::variable(0), TERM::variable(1)}, PREDICATE_NAMES::IDB), false));
    auto f = makeAggregateFunction(AGGREGATEFUNCTION::SUM, {TERM::variable(0)}, std::move(conj));
    ATOM a("#sum", std::make_unique<AGGREGATEATOM>(std::move(f), TERM::variable(2), false, TERM::integer(10), false,
                                                   false));
    std::vector<TERM> s = {TERM::null(), c("y"), TERM::integer(4)};
    ATOM inst(a, s.data());
    EXPECT_EQ(str(inst), "5 <= #sum{_0 : aux#sub1(_0,y)} <= 9");
    EXPECT_TRUE(inst.getAggregate().lowerInclusive);
    EXPECT_TRUE(inst.getAggregate().upperInclusive);
}
