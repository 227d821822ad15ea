// Terms, interning tables and compound-term operations.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <unordered_map>

#include "core/complex_term.h"
#include "core/names_table.h"
#include "core/print_buffer.h"

using namespace quarn;

namespace {

// Renders a term through operator<<.
std::string str(const TERM& t) {
    std::ostringstream out;
    out << t;
    return out.str();
}

TERM var(unsigned n) { return TERM::variable(n); }
// Interns the functor name, then the compound term, and returns the term that refers to its table
// entry.
TERM fn(const char* f, std::vector<TERM> args) {
    return ComplexTermsTable.intern(COMPLEX_TERM::function(FunctorsTable.add(f).first, std::move(args)));
}
TERM list(std::vector<TERM> elements) { return ComplexTermsTable.intern(COMPLEX_TERM::list(std::move(elements))); }
// Builds a [head|tail] term.
TERM headTail(TERM h, TERM t) { return ComplexTermsTable.intern(COMPLEX_TERM::headTail(h, t)); }
// A copy: a reference into the table would not survive the next interning.
COMPLEX_TERM entry(TERM t) { return ComplexTermsTable.get(t.getIndex()); }

}  // namespace

// add returns the index and whether the name was new. A repeated name gets the first index and
// leaves the count unchanged.
TEST(Interning, SameNameSameIndexCountRisesOnce) {
    const uint64_t before = ConstantsTable.size();
    auto first = ConstantsTable.add("interning_same_name");
    auto second = ConstantsTable.add("interning_same_name");
    EXPECT_TRUE(first.second);
    EXPECT_FALSE(second.second);
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(ConstantsTable.size(), before + 1);
    EXPECT_EQ(ConstantsTable.getItem(first.first), "interning_same_name");
}

TEST(Interning, NamesSurviveTableGrowth) {
    // Keys of the index must stay valid while the table grows.
    std::vector<uint64_t> ids;
    // Each id is kept, to check that find still returns it once all 5000 names are in.
    for (int i = 0; i < 5000; ++i) ids.push_back(ConstantsTable.add("growth_" + std::to_string(i)).first);
    for (int i = 0; i < 5000; ++i) {
        auto [id, found] = ConstantsTable.find("growth_" + std::to_string(i));
        ASSERT_TRUE(found);
        EXPECT_EQ(id, ids[i]);
    }
}

// Integers get indices in order of first interning, through growth of the
// table, for values spread over the whole 32-bit range (extremes, -1,
// values whose hashes collide in a small table) and small values looked up
// both ways.
TEST(Interning, IntegersKeepFirstInterningOrder) {
    std::vector<int32_t> values = {INT32_MIN, INT32_MAX, -1, 0, 1};
    // Odd k gives positive multiples of 65536 and even k negative multiples of 7919, both within
    // int32 for k below 20000.
    for (int32_t k = 0; k < 20000; ++k) values.push_back(k % 2 ? k * 65536 : -k * 7919);
    // Small non-negative values scattered over a range wider than the table
    // can look up directly at first, so that some are met before and again
    // after the direct range grows over them.
    for (uint32_t k = 0; k < 150000; ++k) values.push_back(int32_t(k * 2654435761u % 3000000u));
    // Remembers the index from each value's first interning, to check that later occurrences map
    // to it.
    std::unordered_map<int32_t, uint64_t> seen;
    for (int32_t v : values) {
        const uint64_t sizeBefore = IntegersTable.size();
        const auto [index, inserted] = IntegersTable.add(v);
        EXPECT_EQ(IntegersTable.getValue(index), v);
        if (inserted) {
            EXPECT_EQ(index, sizeBefore) << v;  // a new value takes the next index
            EXPECT_EQ(IntegersTable.size(), sizeBefore + 1);
        } else {
            EXPECT_EQ(IntegersTable.size(), sizeBefore);
        }
        const auto [it, first] = seen.emplace(v, index);
        if (!first) {
            EXPECT_EQ(index, it->second) << v;
        }
    }
    // After all the growth, every value is still found under its first index and reported as not
    // new.
    for (const auto& [v, index] : seen) EXPECT_EQ(IntegersTable.add(v), std::make_pair(index, false)) << v;
}

// Kinds order as variables, constants, integers, the null term, then compound terms. Within a
// kind, variables go by number, constants by interning order and integers by value.
TEST(TermOrder, KindFirstThenPayload) {
    const TERM b = TERM::constant("order_b");
    const TERM a = TERM::constant("order_a");  // interned after b
    const TERM two = TERM::integer(2);
    const TERM minus3 = TERM::integer(-3);     // interned after 2
    EXPECT_LT(compare(b, a), 0) << "constants order by first interning, not alphabetically";
    EXPECT_LT(compare(minus3, two), 0) << "integers order by value";
    EXPECT_LT(compare(var(7), a), 0);
    EXPECT_LT(compare(a, two), 0);
    EXPECT_LT(compare(two, TERM::null()), 0);
    EXPECT_LT(compare(TERM::null(), fn("order_f", {a})), 0);
    EXPECT_EQ(compare(TERM::null(), TERM::null()), 0);
    EXPECT_LT(compare(var(2), var(10)), 0);
}

// Table entries, not TERMs, are compared. Within one functor fewer arguments come first, equal
// counts go by functor index, function terms precede lists, and plain lists precede head-tail
// lists.
TEST(TermOrder, ComplexKeys) {
    const TERM a = TERM::constant("ck_a"), b = TERM::constant("ck_b");
    EXPECT_LT(compare(entry(fn("ck_f", {a})), entry(fn("ck_f", {a, b}))), 0) << "fewer arguments first";
    // ck_f was already added by the previous call, so ck_g gets a later functor index and its term
    // sorts after.
    FunctorsTable.add("ck_g");
    EXPECT_GT(compare(entry(fn("ck_g", {TERM::constant("ck_z")})), entry(fn("ck_f", {a}))), 0)
        << "function terms order by functor index";
    EXPECT_LT(compare(entry(fn("ck_f", {a})), entry(list({a}))), 0) << "function terms before lists";
    EXPECT_LT(compare(entry(list({a, b})), entry(headTail(a, var(1)))), 0) << "plain lists before head-tail lists";
}

// Quoted strings are constants kept with their quotes and escapes. A head-tail whose tail is a
// list prints as one flat list, while a non-list tail keeps the bar.
TEST(TermPrinting, AllKinds) {
    const TERM a = TERM::constant("a"), b = TERM::constant("b");
    struct Case {
        TERM term;
        const char* text;
    } cases[] = {
        {var(12), "_12"},
        {TERM::variable(1234567890123ULL), "_1234567890123"},
        {a, "a"},
        {TERM::constant("\"Hello world\""), "\"Hello world\""},
        {TERM::constant("\"say \\\"hi\\\"\\n\""), "\"say \\\"hi\\\"\\n\""},
        {TERM::integer(-5), "-5"},
        {TERM::integer(0), "0"},
        {TERM::integer(INT32_MIN), "-2147483648"},
        {TERM::integer(INT32_MAX), "2147483647"},
        {TERM::null(), "NullConst"},
        {fn("f", {a, fn("g", {TERM::integer(1)})}), "f(a,g(1))"},
        {fn("f", {TERM::integer(-7), TERM::constant("\"x\"")}), "f(-7,\"x\")"},
        {list({a, b}), "[a,b]"},
        {list({}), "[]"},
        {headTail(var(0), var(1)), "[_0|_1]"},
        {headTail(a, b), "[a|b]"},
        {headTail(a, list({b, TERM::integer(-2)})), "[a,b,-2]"},
        {list({fn("f", {a}), list({b})}), "[f(a),[b]]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(c.term), c.text);
        // The appending form continues the text it is given.
        TEXT_BUFFER text;
        text += "x(";
        // printTo appends to whatever the buffer already holds.
        c.term.printTo(text);
        EXPECT_EQ(text.view(), std::string("x(") + c.text);
    }
}

TEST(TermPrinting, VariablePrefix) {
    // VariablePrefix is global, so it is set back to '_' for the tests that follow.
    VariablePrefix = 'X';
    EXPECT_EQ(str(var(3)), "X3");
    VariablePrefix = '_';
}

TEST(ComplexTerms, EqualKeysShareIndexAndKeepGroundFlag) {
    const TERM f1 = fn("share_f", {TERM::integer(1)});
    // bindVars of share_f(X) with X=1 yields the parser's share_f(1).
    std::vector<TERM> subst = {TERM::integer(1)};
    const TERM inst = entry(fn("share_f", {var(0)})).bindVars(subst.data());
    // bindVars interns its result, so the instance is the same term as share_f(1) built directly,
    // on both calls.
    EXPECT_EQ(inst, f1);
    EXPECT_EQ(entry(fn("share_f", {var(0)})).bindVars(subst.data()), f1);
    // The shared entry keeps its ground flag.
    EXPECT_TRUE(entry(f1).isGround());
}

TEST(ComplexTerms, Inspections) {
    const TERM a = TERM::constant("insp_a");
    const TERM t = fn("insp_f", {var(3), fn("insp_g", {var(9)})});
    unsigned highest = 0;
    // getMaxVar raises highest to the largest variable number found, here 9 from the nested g, and
    // returns whether any variable occurs.
    EXPECT_TRUE(t.getMaxVar(highest));
    EXPECT_EQ(highest, 9u);
    highest = 5;
    // For a constant it returns false and leaves the earlier 5 alone.
    EXPECT_FALSE(a.getMaxVar(highest));
    EXPECT_EQ(highest, 5u);

    const TERM g3 = fn("insp_g", {TERM::integer(3)});
    const TERM fg3 = fn("insp_f", {g3});
    // includesTerm looks into nested arguments, finding 3 inside g(3), but a term does not count
    // as including itself.
    EXPECT_TRUE(entry(fg3).includesTerm(TERM::integer(3)));
    EXPECT_FALSE(entry(fg3).includesTerm(fg3));

    // Each compound layer counts once: f, the list and g give 3, while a list of constants gives
    // 1.
    EXPECT_EQ(entry(fn("insp_f", {a, list({TERM::constant("b"), fn("insp_g", {TERM::constant("c")})})})).getNestingLevel(),
              3u);
    EXPECT_EQ(entry(list({a})).getNestingLevel(), 1u);

    std::set<TERM, TERM_less> vars;
    // The set collects the distinct variables _3 and _9.
    entry(t).getComplexVars(vars);
    EXPECT_EQ(vars.size(), 2u);
}

TEST(ComplexTerms, IsUnboundThreeForms) {
    const TERM t = fn("unb_f", {var(0), fn("unb_g", {var(1)})});
    std::vector<TERM> subst = {TERM::integer(1), TERM::null()};
    // In the substitution form a null entry leaves its variable unbound, and one unbound variable
    // is enough.
    EXPECT_TRUE(entry(t).isUnbound(subst.data()));
    subst[1] = TERM::integer(2);
    EXPECT_FALSE(entry(t).isUnbound(subst.data()));
    bool bound[] = {true, false};
    // In the flag form, false marks variable 1 as unbound.
    EXPECT_TRUE(entry(t).isUnbound(bound));
    int positions[] = {0, 3};
    EXPECT_TRUE(entry(t).isUnbound(positions, 2));
    EXPECT_FALSE(entry(t).isUnbound(positions, 4));
    // A ground term is never unbound, whatever the substitution says.
    std::vector<TERM> none = {TERM::null(), TERM::null()};
    EXPECT_FALSE(entry(fn("unb_f", {TERM::integer(1)})).isUnbound(none.data()));
}

TEST(ComplexTerms, HeadTailListsFlattenOnlyOverLists) {
    const TERM h = TERM::constant("h"), b = TERM::constant("b"), c = TERM::constant("c");
    const TERM ht = headTail(var(0), var(1));
    std::vector<TERM> subst = {h, TERM::constant("a")};
    // A tail bound to a constant is not a list, so the head-tail is not properly bound. A list
    // tail is properly bound.
    EXPECT_FALSE(entry(ht).areListsProperlyBound(subst.data()));
    subst[1] = list({b, c});
    EXPECT_TRUE(entry(ht).areListsProperlyBound(subst.data()));
    // Binding flattens [h|[b,c]] into the plain list [h,b,c], which is the same interned term as
    // one built directly.
    const TERM inst = entry(ht).bindVars(subst.data());
    EXPECT_EQ(inst, list({h, b, c}));
    EXPECT_EQ(str(inst), "[h,b,c]");

    // Unbound tail: not properly bound; a partial instance is refused as
    // ground, and an improper tail keeps the head-tail form.
    std::vector<TERM> partial = {h, TERM::null()};
    EXPECT_FALSE(entry(ht).areListsProperlyBound(partial.data()));
    // The null entry leaves _1 in place, so the instance is not flagged ground.
    const TERM p = entry(ht).bindVars(partial.data());
    EXPECT_FALSE(entry(p).isGround());
    EXPECT_EQ(str(p), "[h|_1]");
    std::vector<TERM> improper = {h, TERM::constant("a")};
    // With a non-list tail, bindVars keeps the head-tail form, printed with the bar.
    const TERM q = entry(ht).bindVars(improper.data());
    EXPECT_TRUE(entry(q).isHeadTail());
    EXPECT_EQ(str(q), "[h|a]");
}

TEST(ComplexTerms, BindVarsFlagsOnlyGroundInstances) {
    const TERM t = fn("bv_f", {var(0), var(1)});
    std::vector<TERM> subst = {TERM::integer(4), TERM::null()};
    // One unbound variable keeps the instance from being flagged ground; once both are bound, the
    // instance is ground.
    const TERM inst = entry(t).bindVars(subst.data());
    EXPECT_FALSE(entry(inst).isGround());
    EXPECT_EQ(str(inst), "bv_f(4,_1)");
    subst[1] = TERM::integer(5);
    EXPECT_TRUE(entry(entry(t).bindVars(subst.data())).isGround());
}

TEST(ComplexTerms, ForeachVarCheckFirstCompoundDecides) {
    const TERM t = fn("fvc_f", {var(0), fn("fvc_g", {var(1)}), var(2)});
    std::vector<unsigned> seen;
    // Variables are visited left to right, and the scan ends after the first compound argument, so
    // _2 is never reached.
    EXPECT_TRUE(entry(t).foreachVarCheck([&](const TERM& v) {
        seen.push_back(unsigned(v.getIndex()));
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<unsigned>{0, 1})) << "arguments after the first compound are not examined";
    // A callback returning false makes the whole check false; here that happens on _1 inside g.
    EXPECT_FALSE(entry(t).foreachVarCheck([](const TERM& v) { return v.getIndex() != 1; }));
}
