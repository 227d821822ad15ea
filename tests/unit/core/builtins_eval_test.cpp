// Evaluation of the built-in predicates: comparisons, integer arithmetic,
// "#int" / "#rand" enumeration and the list built-ins, each called as the
// grounder calls it: a built-in atom as written plus a substitution.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/atom.h"
#include "core/builtins.h"
#include "core/complex_term.h"
#include "core/names_table.h"
#include "core/settings.h"
#include "support/exact_arithmetic.h"

using namespace quarn;

namespace {

// Shorthands that build terms. L, HT and F intern compound terms, so equal elements give the same
// term index.
TERM I(int32_t v) { return TERM::integer(v); }
TERM C(const char* name) { return TERM::constant(name); }
TERM V(unsigned n) { return TERM::variable(n); }
TERM L(std::vector<TERM> elements) { return ComplexTermsTable.intern(COMPLEX_TERM::list(std::move(elements))); }
TERM HT(TERM head, TERM tail) { return ComplexTermsTable.intern(COMPLEX_TERM::headTail(head, tail)); }
TERM F(const char* functor, std::vector<TERM> args) {
    return ComplexTermsTable.intern(COMPLEX_TERM::function(FunctorsTable.add(functor).first, std::move(args)));
}

std::string str(const TERM& t) {
    std::ostringstream out;
    out << t;
    return out.str();
}

// Variable 0 is the output in the tables below; the others carry inputs.
struct Substitution {
    // Eight entries start as null terms, which the tests treat as unbound; only variables 0 to 3
    // appear below.
    std::vector<TERM> entries = std::vector<TERM>(8);
    TERM& operator[](unsigned v) { return entries[v]; }
    TERM* data() { return entries.data(); }
};

// Builds a fresh built-in object from its name and an atom of the BUILTIN kind, then calls the
// functional evaluate with the substitution. The cast holds only for functional built-ins, so #int
// and #rand go through enumerate instead.
bool evaluate(const char* name, const std::vector<TERM>& args, Substitution& sub) {
    const std::unique_ptr<BUILTIN_TYPE> object = makeBuiltin(builtinIdByName(name));
    const ATOM atom(name, args, PREDICATE_NAMES::BUILTIN);
    return static_cast<const FUNCTIONAL_BUILTIN&>(*object).evaluate(atom, sub.data());
}

// Works like evaluate, but for non-functional built-ins. The caller owns the record, which
// persists between calls so that an enumeration can resume.
bool enumerate(const char* name, const std::vector<TERM>& args, Substitution& sub, BuiltinEnumeration& record) {
    const std::unique_ptr<BUILTIN_TYPE> object = makeBuiltin(builtinIdByName(name));
    const ATOM atom(name, args, PREDICATE_NAMES::BUILTIN);
    return static_cast<const NON_FUNCTIONAL_BUILTIN&>(*object).evaluate(atom, sub.data(), record);
}

// Sets the integer bound for one test and restores "not set" afterwards.
struct MaxIntScope {
    // The tests use -1 for "no bound", which is the value the destructor restores so that no bound
    // leaks into later cases or tests.
    explicit MaxIntScope(int32_t bound) { MaxInt = bound; }
    ~MaxIntScope() { MaxInt = -1; }
};

const char* const Comparisons[] = {"==", "!=", "<", ">", "<=", ">="};

// The verdict of each comparison for two terms whose order is `sign`.
bool expectedVerdict(const char* op, int sign) {
    // A sign of 0 means the two terms are equal; a negative sign means the first comes before the
    // second.
    const std::string o = op;
    if (o == "==") return sign == 0;
    if (o == "!=") return sign != 0;
    if (o == "<") return sign < 0;
    if (o == ">") return sign > 0;
    if (o == "<=") return sign <= 0;
    return sign >= 0;
}

}  // namespace

// ---------------------------------------------------------------- comparisons

TEST(BuiltinCompare, OwnOrderOfTerms) {
    // Interned in reverse alphabetical order: the built-ins must order by
    // name, where the order of terms would go by index.
    const TERM b = C("cmp_b"), a = C("cmp_a");
    const TERM fb = F("cmp_f", {b}), fa = F("cmp_f", {a});  // fb interned first
    struct Case {
        TERM x, y;
        int sign;
        const char* why;
    };
    // Each row gives the sign of x against y. Since fb was interned first, fb before fa shows that
    // compound terms follow interning, while constants follow their names.
    const Case cases[] = {
        {a, b, -1, "constants by name, not by index"},
        {a, a, 0, "same constant"},
        {C("cmp_ab"), C("cmp_abc"), -1, "a proper prefix first"},
        {C("\"zz\""), C("aa"), -1, "quoted strings before identifiers"},
        {C("\"zz\""), C("9x"), -1, "quoted strings before names beginning with a digit"},
        {C("zzz"), I(0), -1, "every constant below every integer"},
        {I(9), I(10), -1, "integers by value"},
        {I(-3), I(2), -1, "negative integers first"},
        {I(7), I(7), 0, "equal integers"},
        {I(INT32_MAX), L({}), -1, "every integer below every compound term"},
        {I(1), F("cmp_f", {I(0)}), -1, "integers below function terms"},
        {fb, fa, -1, "compound terms by order of interning"},
        {fa, fa, 0, "same compound term"},
        {TERM::null(), TERM::null(), 0, "null constants are equal"},
    };
    // Each row runs all six operators in both argument orders, negating the sign for the swapped
    // call, so the 14 rows make 168 evaluations.
    for (const Case& c : cases)
        for (const char* op : Comparisons) {
            Substitution sub;
            EXPECT_EQ(evaluate(op, {c.x, c.y}, sub), expectedVerdict(op, c.sign))
                << str(c.x) << ' ' << op << ' ' << str(c.y) << " (" << c.why << ")";
            EXPECT_EQ(evaluate(op, {c.y, c.x}, sub), expectedVerdict(op, -c.sign))
                << str(c.y) << ' ' << op << ' ' << str(c.x) << " (" << c.why << ")";
        }
}

// Variables 1 and 2 are bound, and each argument is looked up before comparing. So V(1) < V(2)
// compares the constant res_a with the integer 4, which is true because constants sort below
// integers.
TEST(BuiltinCompare, ArgumentsResolvedThroughSubstitution) {
    Substitution sub;
    sub[1] = C("res_a");
    sub[2] = I(4);
    EXPECT_TRUE(evaluate("==", {V(1), C("res_a")}, sub));
    EXPECT_TRUE(evaluate("<", {V(1), V(2)}, sub));
    EXPECT_TRUE(evaluate(">", {V(2), I(3)}, sub));
    // Compound arguments are compared by their instances: f(X) with X = a is
    // the interned f(a); [X|T] with T = [b] is the plain list [a,b].
    EXPECT_TRUE(evaluate("==", {F("res_f", {V(1)}), F("res_f", {C("res_a")})}, sub));
    // With X bound to res_a and T to [res_b], [X|T] becomes [res_a,res_b], which equals that plain
    // list and differs from [res_a].
    sub[3] = L({C("res_b")});
    EXPECT_TRUE(evaluate("==", {HT(V(1), V(3)), L({C("res_a"), C("res_b")})}, sub));
    EXPECT_TRUE(evaluate("!=", {HT(V(1), V(3)), L({C("res_a")})}, sub));
    EXPECT_TRUE(sub[0].isNull()) << "comparisons bind nothing";
}

// [X|T] is not a list when T is bound to a constant or left unbound. Every comparison, !=
// included, must fail, on either side, whether the improper term stands alone, sits inside a
// function term or is nested in lists.
TEST(BuiltinCompare, ImproperListTailFailsEveryComparison) {
    const TERM a = C("imp_a");
    Substitution tailConstant;
    tailConstant[1] = a;
    tailConstant[2] = a;
    Substitution tailUnbound;
    tailUnbound[1] = a;
    for (Substitution* sub : {&tailConstant, &tailUnbound})
        for (const TERM& improper : {HT(V(1), V(2)), F("imp_f", {HT(V(1), V(2))}), L({L({HT(V(1), V(2))})})})
            for (const char* op : Comparisons) {
                EXPECT_FALSE(evaluate(op, {improper, a}, *sub)) << op << " with " << str(improper);
                EXPECT_FALSE(evaluate(op, {a, improper}, *sub)) << op << " with " << str(improper);
            }
}

// ------------------------------------------------------------------ arithmetic

namespace {

// A computing call: the inputs are given, the output (variable 0) is
// unbound; `result` is the value bound, or nullopt when the call fails.
struct ComputeCase {
    const char* name;
    std::vector<int32_t> inputs;
    // -1 means no bound; any other value is the largest result allowed.
    int32_t maxInt;
    std::optional<int32_t> result;
};

// A testing call with every argument given.
struct TestCase {
    const char* name;
    std::vector<int32_t> args;
    int32_t maxInt;
    bool holds;
};

}  // namespace

// The rows trace the limits. 4+7 = 11 fails under bound 10 while 3+7 = 10 passes, so the bound is
// inclusive. 46340*46340 fits in 32 bits but 46341*46341 does not. Subtraction fails below zero.
// Division truncates toward zero (-7/2 = -3). #mod keeps the dividend's sign (-7 mod 3 = -1).
// INT32_MIN / -1 fails, while INT32_MIN mod -1 gives 0.
TEST(BuiltinArith, ComputingCalls) {
    constexpr int32_t Max = INT32_MAX;
    const ComputeCase cases[] = {
        {"+", {2, 3}, -1, 5},
        {"+", {999999999, 999999999}, -1, 1999999998},
        {"+", {Max, 1}, -1, std::nullopt},
        {"+", {Max, Max}, -1, std::nullopt},
        {"+", {4, 7}, 10, std::nullopt},
        {"+", {3, 7}, 10, 10},
        {"+", {0, 0}, 0, 0},
        {"*", {6, 7}, -1, 42},
        {"*", {999999999, 1}, -1, 999999999},
        {"*", {100000, 10000}, -1, 1000000000},  // as far as "+": the 32-bit range
        {"*", {46340, 46340}, -1, 2147395600},
        {"*", {46341, 46341}, -1, std::nullopt},
        {"*", {Max, 1}, -1, Max},
        {"*", {999999999, 999999999}, -1, std::nullopt},
        {"*", {Max, Max}, -1, std::nullopt},
        {"*", {3, 4}, 10, std::nullopt},
        {"*", {2, 5}, 10, 10},
        {"*", {0, Max}, -1, 0},
        {"-", {3, 5}, -1, std::nullopt},
        {"-", {5, 5}, -1, 0},
        {"-", {Max, 0}, -1, Max},
        {"-", {Max, -1}, -1, std::nullopt},
        {"/", {7, 2}, -1, 3},
        {"/", {7, 0}, -1, std::nullopt},
        {"/", {INT32_MIN, -1}, -1, std::nullopt},
        {"/", {-7, 2}, -1, -3},
        {"#mod", {7, 3}, -1, 1},
        {"#mod", {7, 0}, -1, std::nullopt},
        {"#mod", {-7, 3}, -1, -1},
        {"#mod", {INT32_MIN, -1}, -1, 0},
        {"#absdiff", {3, 8}, -1, 5},
        {"#absdiff", {8, 3}, -1, 5},
        {"#absdiff", {Max, 0}, -1, Max},
        {"#absdiff", {Max, -1}, -1, std::nullopt},
        {"#succ", {9}, 10, 10},
        {"#succ", {10}, 10, std::nullopt},
        {"#succ", {0}, 0, std::nullopt},
        {"#succ", {Max - 1}, -1, Max},
        {"#succ", {Max}, -1, std::nullopt},
        {"#prec", {1}, -1, 0},
        {"#prec", {0}, -1, std::nullopt},
        {"#prec", {Max}, -1, Max - 1},
    };
    for (const ComputeCase& c : cases) {
        // Sets the bound for this case only and resets it at the end of the iteration.
        MaxIntScope bound(c.maxInt);
        std::vector<TERM> args;
        for (int32_t v : c.inputs) args.push_back(I(v));
        // The output variable goes last, after the inputs.
        args.push_back(V(0));
        Substitution sub;
        const bool ok = evaluate(c.name, args, sub);
        std::ostringstream what;
        what << c.name << " of";
        for (int32_t v : c.inputs) what << ' ' << v;
        what << " with MaxInt " << c.maxInt;
        // If the success flag is wrong, the value check means nothing, so this asserts and stops.
        ASSERT_EQ(ok, c.result.has_value()) << what.str();
        if (ok)
            EXPECT_EQ(sub[0], I(*c.result)) << what.str();
        else
            EXPECT_TRUE(sub[0].isNull()) << what.str() << ": a failed call binds nothing";
    }
}

// Each row is checked twice: once with the output written as an integer, and once with it reached
// through V(0), which is bound beforehand to the same value.
TEST(BuiltinArith, TestingCallsWithWrittenOrBoundOutput) {
    constexpr int32_t Max = INT32_MAX;
    // Besides the first row, Max+Max against Max and #succ of Max against INT32_MIN must fail, so
    // no result wraps around to a smaller value.
    const TestCase cases[] = {
        {"+", {4, 7, 11}, 10, false},  // a testing call limited as a computing one
        {"+", {4, 7, 11}, -1, true},
        {"+", {4, 7, 12}, -1, false},
        {"+", {Max, Max, Max}, -1, false},
        {"*", {100000, 10000, 1000000000}, -1, true},
        {"*", {2, 6, 12}, 10, false},
        {"*", {Max, Max, 1}, -1, false},
        {"-", {5, 3, 2}, -1, true},
        {"-", {3, 5, 0}, -1, false},
        {"/", {6, 3, 2}, -1, true},
        {"/", {6, 3, 3}, -1, false},
        {"/", {7, 0, 0}, -1, false},
        {"/", {INT32_MIN, -1, INT32_MIN}, -1, false},
        {"#mod", {7, 3, 1}, -1, true},
        {"#mod", {7, 0, 7}, -1, false},
        {"#mod", {7, 0, 0}, -1, false},
        {"#absdiff", {8, 3, 5}, -1, true},
        {"#absdiff", {3, 8, 5}, -1, true},
        {"#absdiff", {3, 8, 4}, -1, false},
        {"#succ", {10, 11}, 10, false},
        {"#succ", {10, 11}, -1, true},
        {"#succ", {Max, INT32_MIN}, -1, false},
        {"#prec", {5, 4}, -1, true},
        {"#prec", {5, 5}, -1, false},
        {"#prec", {INT32_MIN, Max}, -1, false},
    };
    for (const TestCase& c : cases) {
        MaxIntScope bound(c.maxInt);
        std::vector<TERM> written;
        for (int32_t v : c.args) written.push_back(I(v));
        std::vector<TERM> viaVariable = written;
        // The arguments stay the same except the last, which becomes V(0). sub[0] already holds
        // the written value, so both forms test the same number.
        viaVariable.back() = V(0);
        Substitution sub;
        sub[0] = written.back();
        std::ostringstream what;
        what << c.name << " of";
        for (int32_t v : c.args) what << ' ' << v;
        EXPECT_EQ(evaluate(c.name, written, sub), c.holds) << what.str() << ", output written";
        EXPECT_EQ(evaluate(c.name, viaVariable, sub), c.holds) << what.str() << ", output bound";
        EXPECT_EQ(sub[0], written.back()) << what.str() << ": a bound output stays as it was";
    }
}

TEST(BuiltinArith, EveryArgumentMustBeAnInteger) {
    // A constant or a compound term in any position, output included, makes
    // every integer built-in fail; compound arguments are not instantiated.
    const TERM notIntegers[] = {C("nonint_c"), L({I(1)}), F("nonint_f", {I(1)}), HT(V(1), V(2))};
    const char* names[] = {"+", "*", "-", "/", "#mod", "#absdiff", "#succ", "#prec", "#int", "#rand"};
    for (const char* name : names) {
        // The bad term goes into each position in turn, including the output position, where it
        // replaces V(0); the other inputs are 1.
        const unsigned arity = builtinArity(builtinIdByName(name));
        for (const TERM& bad : notIntegers)
            for (unsigned position = 0; position < arity; ++position) {
                std::vector<TERM> args(arity, I(1));
                args.back() = V(0);
                args[position] = bad;
                Substitution sub;
                // V(1) bound to 1 and V(2) bound to a constant make HT(V(1),V(2)) an improper list
                // with an integer head.
                sub[1] = I(1);
                sub[2] = C("nonint_c");  // a tail bound to a non-list
                BuiltinEnumeration record;
                // #int and #rand are not functional and need a record; the others go through
                // evaluate.
                const bool functional = makeBuiltin(builtinIdByName(name))->isFunctional();
                const bool ok = functional ? evaluate(name, args, sub) : enumerate(name, args, sub, record);
                EXPECT_FALSE(ok) << name << " with " << str(bad) << " at position " << position + 1;
                // Wherever the bad term sits, input or output, V(0) must stay unbound.
                EXPECT_TRUE(sub[0].isNull()) << name;
                // The same value reaching the argument through a variable.
                args[position] = V(3);
                // Binding the bad term to variable 3 repeats the check with the value reached
                // through a variable.
                sub[3] = bad;
                const bool viaVariable = functional ? evaluate(name, args, sub) : enumerate(name, args, sub, record);
                EXPECT_FALSE(viaVariable) << name << " with " << str(bad) << " bound at position " << position + 1;
            }
    }
}

// With the output bound to 6 and inputs 2 and 3, * holds. With 5 it fails and keeps 5. Once the
// output is cleared to null, + computes 2+3 and binds 5.
TEST(BuiltinArith, BoundOutputIsComparedNotOverwritten) {
    Substitution sub;
    sub[1] = I(2);
    sub[2] = I(3);
    sub[0] = I(6);
    EXPECT_TRUE(evaluate("*", {V(1), V(2), V(0)}, sub));
    sub[0] = I(5);
    EXPECT_FALSE(evaluate("*", {V(1), V(2), V(0)}, sub));
    EXPECT_EQ(sub[0], I(5));
    sub[0] = TERM::null();
    EXPECT_TRUE(evaluate("+", {V(1), V(2), V(0)}, sub));
    EXPECT_EQ(sub[0], I(5));
}

TEST(BuiltinArith, ComputedAndTestedAgreeAroundTheLimits) {
    // Whether instantiation reaches an arithmetic atom with its output bound
    // or unbound depends on the order it picks for the body; the truth of
    // the atom must not. For random inputs around the ends of the integer
    // range and of the bound, the computing call binds exactly the value,
    // and a testing call holds for that value and no other, with the output
    // written or bound through a variable.
    std::mt19937 random(46004);
    constexpr int32_t Max = INT32_MAX;
    const int32_t edges[] = {0, 1, 2, 3, 9, 10, 11, 46340, 46341, 65535, 65536, 999999998, 999999999,
                             1000000000, 1073741823, 1073741824, Max - 1, Max, -1, INT32_MIN, INT32_MIN + 1};
    const char* const names[] = {"+", "*", "-", "/", "#mod", "#absdiff", "#succ", "#prec"};
    // Draws an input from one of four sources: a value below 1000, any 32-bit value, the bound or
    // one of its neighbours (only when a bound is set, otherwise falling through), or one of the
    // listed edge values.
    auto draw = [&](int32_t bound) -> int32_t {
        switch (random() % 4) {
        case 0: return int32_t(random() % 1000);
        case 1: return int32_t(random());  // anywhere in the 32-bit range
        case 2:
            if (bound >= 0) return bound + int32_t(random() % 3) - 1;
            [[fallthrough]];
        default: return edges[random() % std::size(edges)];
        }
    };
    for (int round = 0; round < 3000; ++round) {
        const char* name = names[random() % std::size(names)];
        // -1 leaves the range unbounded. The last entry is a fresh value below 1000000000 in each
        // round.
        const int32_t bounds[] = {-1, 0, 10, 46340, 999999999, int32_t(random() % 1000000000)};
        const int32_t bound = bounds[random() % std::size(bounds)];
        MaxIntScope scope(bound);
        // The last argument is the output, so there is one input fewer than the arity.
        const unsigned inputs = builtinArity(builtinIdByName(name)) - 1;
        // Inputs are kept as int64_t, the type the reference functions take.
        std::vector<int64_t> in;
        std::vector<TERM> args;
        for (unsigned i = 0; i < inputs; ++i) {
            in.push_back(draw(bound));
            args.push_back(I(int32_t(in.back())));
        }
        std::ostringstream what;
        what << name << " of";
        for (int64_t v : in) what << ' ' << v;
        what << " with bound " << bound;
        SCOPED_TRACE(what.str());

        // result only picks outputs near it for testing. expected alone decides whether the
        // computing call must succeed and what it must bind.
        const std::optional<int64_t> result = test_support::exactResult(name, in);
        const std::optional<int64_t> expected = test_support::arithmeticValue(name, in, bound);
        args.push_back(V(0));
        Substitution computing;
        const bool computed = evaluate(name, args, computing);
        ASSERT_EQ(computed, expected.has_value());
        if (computed) ASSERT_EQ(computing[0], I(int32_t(*expected)));

        // Outputs to test: the value, its neighbours and a few others.
        std::set<int64_t> outputs = {0, 1, Max, int64_t(bound) + 1, draw(bound)};
        // The neighbours of result are added even outside the 32-bit range, for instance Max+1,
        // and the next check skips them.
        if (result)
            for (int64_t d = -1; d <= 1; ++d) outputs.insert(*result + d);
        for (int64_t z : outputs) {
            // Values beyond the 32-bit range cannot be written as integer terms.
            if (z < INT32_MIN || z > INT32_MAX) continue;
            // A testing call must hold only for the value the computing call bound, and for no
            // value when the computing call failed.
            const bool holds = computed && z == *expected;
            std::vector<TERM> written = args;
            written.back() = I(int32_t(z));
            Substitution bound0;
            bound0[0] = I(int32_t(z));
            EXPECT_EQ(evaluate(name, written, bound0), holds) << "tested with " << z << " written";
            // args still ends in V(0), bound here to z, so this is the bound form of the same
            // test.
            EXPECT_EQ(evaluate(name, args, bound0), holds) << "tested with " << z << " bound";
        }
    }
}

// ------------------------------------------------------------- #int and #rand

namespace {

// Calls the built-in on one record until it fails (at most `limit` times)
// and returns the values bound, one per successful call.
std::vector<int32_t> drain(const char* name, TERM low, TERM high, int limit = 20) {
    BuiltinEnumeration record;
    std::vector<int32_t> values;
    for (int i = 0; i < limit; ++i) {
        // A fresh substitution each time keeps V(0) unbound on every call, while the shared record
        // carries the enumeration state.
        Substitution sub;
        if (!enumerate(name, {low, high, V(0)}, sub, record)) break;
        values.push_back(sub[0].getInt());
    }
    return values;
}

}  // namespace

TEST(BuiltinInt, EnumeratesRangeOnceInOrder) {
    using Values = std::vector<int32_t>;
    EXPECT_EQ(drain("#int", I(2), I(4)), (Values{2, 3, 4}));
    EXPECT_EQ(drain("#int", I(0), I(0)), (Values{0}));
    // A range whose low end is above its high end yields no values.
    EXPECT_EQ(drain("#int", I(5), I(4)), Values{});
    // The top of the range is the largest integer: no value past it.
    EXPECT_EQ(drain("#int", I(INT32_MAX - 1), I(INT32_MAX)), (Values{INT32_MAX - 1, INT32_MAX}));
    EXPECT_EQ(drain("#int", I(INT32_MAX), I(INT32_MAX)), (Values{INT32_MAX}));
    EXPECT_EQ(drain("#int", I(INT32_MIN), I(INT32_MIN + 1)), (Values{INT32_MIN, INT32_MIN + 1}));

    // Bounds given through variables; an exhausted record stays exhausted.
    BuiltinEnumeration record;
    Substitution sub;
    sub[1] = I(7);
    sub[2] = I(8);
    Values seen;
    for (int i = 0; i < 4; ++i) {
        sub[0] = TERM::null();
        if (enumerate("#int", {V(1), V(2), V(0)}, sub, record)) seen.push_back(sub[0].getInt());
    }
    EXPECT_EQ(seen, (Values{7, 8}));
    // The last failed call left the output null.
    EXPECT_TRUE(sub[0].isNull());
}

// With the output given, the first call on a fresh record tests whether the value lies in
// low..high. A second call on the same record fails even when the value was in range.
TEST(BuiltinInt, BoundValueTestedOncePerRecord) {
    struct Case {
        int32_t low, high, value;
        bool holds;
    };
    const Case cases[] = {
        {0, 9, 3, true}, {0, 9, 0, true}, {0, 9, 9, true}, {0, 9, 10, false}, {5, 9, 4, false},
        {0, INT32_MAX, INT32_MAX, true}, {5, 4, 5, false},
    };
    for (const Case& c : cases) {
        for (bool viaVariable : {false, true}) {
            BuiltinEnumeration record;
            Substitution sub;
            sub[0] = I(c.value);
            // x is either V(0), bound to the value, or the value written directly.
            const TERM x = viaVariable ? V(0) : I(c.value);
            EXPECT_EQ(enumerate("#int", {I(c.low), I(c.high), x}, sub, record), c.holds)
                << c.value << " in " << c.low << ".." << c.high;
            EXPECT_FALSE(enumerate("#int", {I(c.low), I(c.high), x}, sub, record))
                << "second call on the same record, " << c.value << " in " << c.low << ".." << c.high;
            EXPECT_EQ(sub[0], I(c.value));
        }
    }
}

TEST(BuiltinInt, EnumeratedAndTestedAgreeAroundTheLimits) {
    // The values "#int" enumerates with its output unbound are exactly the
    // ones it holds for when the output is given.
    std::mt19937 random(46006);
    const int64_t starts[] = {0, 1, 10, 999999997, 1000000000, INT32_MAX - 3, INT32_MAX, INT32_MIN, -2};
    for (int round = 0; round < 200; ++round) {
        // Half the rounds start at a listed edge value, the other half at any 32-bit value.
        const int64_t low = random() % 2 ? starts[random() % std::size(starts)] : int64_t(int32_t(random()));
        // high lies between low-1 and low+4, so some ranges are empty, and it is clamped at
        // INT32_MAX. For low = INT32_MAX, high is INT32_MAX or INT32_MAX-1.
        const int64_t high = std::min<int64_t>(INT32_MAX, low + int64_t(random() % 6) - 1);
        SCOPED_TRACE(std::to_string(low) + ".." + std::to_string(high));
        std::set<int64_t> enumerated;
        for (int32_t v : drain("#int", I(int32_t(low)), I(int32_t(high)))) enumerated.insert(v);
        // Each candidate from two below low to two above high gets a fresh record, so each test is
        // the first call on its record.
        for (int64_t z = low - 2; z <= high + 2; ++z) {
            if (z < INT32_MIN || z > INT32_MAX) continue;
            BuiltinEnumeration record;
            Substitution sub;
            EXPECT_EQ(enumerate("#int", {I(int32_t(low)), I(int32_t(high)), I(int32_t(z))}, sub, record),
                      enumerated.count(z) != 0)
                << z;
        }
    }
}

TEST(BuiltinRand, DrawsWithinRange) {
    std::srand(12345);
    Substitution sub;
    BuiltinEnumeration record;
    // A one-value range gives that value, and the empty range 4..3 fails and leaves the output
    // null.
    EXPECT_TRUE(enumerate("#rand", {I(3), I(3), V(0)}, sub, record));
    EXPECT_EQ(sub[0], I(3));
    sub[0] = TERM::null();
    EXPECT_FALSE(enumerate("#rand", {I(4), I(3), V(0)}, sub, record));
    EXPECT_TRUE(sub[0].isNull());

    // Every call draws anew (the record is not an enumeration).
    std::set<int32_t> seen;
    // Unlike #int, the same record keeps succeeding. All 300 draws from 10..12 succeed and
    // together hit each of the three values.
    for (int i = 0; i < 300; ++i) {
        Substitution s;
        ASSERT_TRUE(enumerate("#rand", {I(10), I(12), V(0)}, s, record));
        seen.insert(s[0].getInt());
    }
    EXPECT_EQ(seen, (std::set<int32_t>{10, 11, 12}));

    // The widest ranges do not overflow.
    for (int i = 0; i < 50; ++i) {
        Substitution s;
        ASSERT_TRUE(enumerate("#rand", {I(0), I(INT32_MAX), V(0)}, s, record));
        EXPECT_GE(s[0].getInt(), 0);
        Substitution w;
        ASSERT_TRUE(enumerate("#rand", {I(INT32_MIN), I(INT32_MAX), V(0)}, w, record));
    }

    // A bound value is tested against the range.
    Substitution bound;
    // With the output bound to 5, the range 0..9 holds and 6..9 fails. Writing 5 against 0..4 also
    // fails.
    bound[0] = I(5);
    EXPECT_TRUE(enumerate("#rand", {I(0), I(9), V(0)}, bound, record));
    EXPECT_FALSE(enumerate("#rand", {I(6), I(9), V(0)}, bound, record));
    EXPECT_FALSE(enumerate("#rand", {I(0), I(4), I(5)}, bound, record));
}

// ---------------------------------------------------------------------- lists

namespace {

// The output (variable 0) starts unbound; `result` is what it is bound to,
// or nullopt when the call fails.
struct ListCase {
    const char* name;
    std::vector<TERM> inputs;
    // nullopt means the call must fail.
    std::optional<TERM> result;
};

// Prints the call as name(arg,...) for failure messages.
std::string describe(const char* name, const std::vector<TERM>& args) {
    std::ostringstream out;
    out << name << '(';
    for (size_t i = 0; i < args.size(); ++i) out << (i ? "," : "") << args[i];
    return out.str() + ")";
}

}  // namespace

TEST(BuiltinList, ProducingBuiltins) {
    const TERM a = C("la"), b = C("lb"), c = C("lc"), x = C("lx");
    const TERM E = L({});
    const std::nullopt_t fails = std::nullopt;
    // Positions in #getnth, #delnth and #insnth count from 1, and #insnth accepts 1 up to
    // length+1. #flatten drops empty lists and does not look inside function terms. #insLast adds
    // its element as it is, list or not. #append needs a list on both sides.
    const ListCase cases[] = {
        {"#length", {E}, I(0)},
        {"#length", {L({a, L({b, c}), a})}, I(3)},
        {"#head", {E}, fails},
        {"#head", {L({a, b})}, a},
        {"#last", {E}, fails},
        {"#last", {L({a, b})}, b},
        {"#tail", {E}, fails},
        {"#tail", {L({a})}, E},
        {"#tail", {L({a, b, c})}, L({b, c})},
        {"#reverse", {E}, E},
        {"#reverse", {L({a, L({b, c}), c})}, L({c, L({b, c}), a})},
        {"#flatten", {E}, E},
        {"#flatten", {L({a, L({b}), L({L({c})}), E})}, L({a, b, c})},
        {"#flatten", {L({F("lf", {L({a})}), L({E, L({E})})})}, L({F("lf", {L({a})})})},
        {"#getnth", {L({a, b, c}), I(1)}, a},
        {"#getnth", {L({a, b, c}), I(3)}, c},
        {"#getnth", {L({a, b, c}), I(0)}, fails},
        {"#getnth", {L({a, b, c}), I(-1)}, fails},
        {"#getnth", {L({a, b, c}), I(4)}, fails},
        {"#getnth", {L({a, b, c}), I(INT32_MAX)}, fails},
        {"#getnth", {L({a, b, c}), I(INT32_MIN)}, fails},
        {"#getnth", {L({a, b, c}), C("one")}, fails},
        {"#getnth", {L({a, b, c}), L({I(1)})}, fails},
        {"#delnth", {L({a, b, c}), I(2)}, L({a, c})},
        {"#delnth", {L({a}), I(1)}, E},
        {"#delnth", {L({a, b, c}), I(0)}, fails},
        {"#delnth", {L({a, b, c}), I(4)}, fails},
        {"#insLast", {E, b}, L({b})},
        {"#insLast", {L({a}), L({b})}, L({a, L({b})})},
        {"#append", {L({a}), L({b, c})}, L({a, b, c})},
        {"#append", {E, E}, E},
        {"#append", {L({a}), b}, fails},
        {"#append", {a, L({b})}, fails},
        {"#insnth", {L({a, b}), x, I(1)}, L({x, a, b})},
        {"#insnth", {L({a, b}), x, I(2)}, L({a, x, b})},
        {"#insnth", {L({a, b}), x, I(3)}, L({a, b, x})},
        {"#insnth", {L({a, b}), x, I(4)}, fails},
        {"#insnth", {L({a, b}), x, I(0)}, fails},
        {"#insnth", {E, x, I(1)}, L({x})},
        {"#insnth", {E, x, I(2)}, fails},
        {"#insnth", {E, x, I(INT32_MAX)}, fails},
        // Arguments that must be lists but are not.
        {"#length", {a}, fails},
        {"#length", {I(3)}, fails},
        {"#length", {F("lf", {a})}, fails},
        {"#head", {F("lf", {a, b})}, fails},
        {"#reverse", {TERM::null()}, fails},
    };
    // The output V(0) is appended after the inputs.
    for (const ListCase& lc : cases) {
        std::vector<TERM> args = lc.inputs;
        args.push_back(V(0));
        Substitution sub;
        const bool ok = evaluate(lc.name, args, sub);
        ASSERT_EQ(ok, lc.result.has_value()) << describe(lc.name, args);
        if (ok)
            EXPECT_EQ(sub[0], *lc.result) << describe(lc.name, args) << " gave " << str(sub[0]) << ", expected "
                                          << str(*lc.result);
        else
            EXPECT_TRUE(sub[0].isNull()) << describe(lc.name, args) << ": a failed call binds nothing";
    }
}

TEST(BuiltinList, MemberAndSubList) {
    const TERM a = C("ma"), b = C("mb"), c = C("mc"), d = C("md");
    const TERM E = L({});
    struct Case {
        const char* name;
        TERM x, list;
        bool holds;
    };
    // #member looks only at top-level elements, and #subList needs a contiguous run. So [b,c] is
    // found in [a,b,b,c] only after the match starting at the first b fails at the second b.
    const Case cases[] = {
        {"#member", a, L({b, a}), true},
        {"#member", a, E, false},
        {"#member", L({b}), L({a, L({b})}), true},
        {"#member", b, L({a, L({b})}), false},  // not inside nested lists
        {"#member", I(1), L({I(2), I(1)}), true},
        {"#member", a, a, false},
        {"#subList", E, E, true},
        {"#subList", E, L({a}), true},
        {"#subList", L({a, b, c}), L({a, b, c}), true},
        {"#subList", L({b, c}), L({a, b, c}), true},
        {"#subList", L({b, c}), L({a, b, b, c}), true},  // the first partial match fails
        {"#subList", L({a, c}), L({a, b, c}), false},
        {"#subList", L({c, d}), L({a, b, c}), false},    // runs past the end
        {"#subList", L({a, b, c, d}), L({a, b, c}), false},
        {"#subList", a, L({a}), false},
        {"#subList", L({a}), a, false},
    };
    for (const Case& c : cases) {
        Substitution sub;
        EXPECT_EQ(evaluate(c.name, {c.x, c.list}, sub), c.holds) << describe(c.name, {c.x, c.list});
    }
}

// Variable 1 holds ia, variable 2 holds [ib,ic] and variable 3 holds 2. [V(1)|V(2)] thus stands
// for [ia,ib,ic], of length 3, whose 2nd element is ib.
TEST(BuiltinList, InputsAreInstantiated) {
    const TERM a = C("ia"), b = C("ib"), c = C("ic");
    Substitution sub;
    sub[1] = a;
    sub[2] = L({b, c});
    sub[3] = I(2);
    // A variable standing for a list, a list written with variables, and a
    // head-tail list whose tail is bound to a list.
    EXPECT_TRUE(evaluate("#length", {V(2), V(0)}, sub));
    EXPECT_EQ(sub[0], I(2));
    sub[0] = TERM::null();
    EXPECT_TRUE(evaluate("#reverse", {L({V(1), b}), V(0)}, sub));
    EXPECT_EQ(sub[0], L({b, a}));
    sub[0] = TERM::null();
    EXPECT_TRUE(evaluate("#length", {HT(V(1), V(2)), V(0)}, sub));
    EXPECT_EQ(sub[0], I(3));
    sub[0] = TERM::null();
    EXPECT_TRUE(evaluate("#getnth", {HT(V(1), V(2)), V(3), V(0)}, sub));
    EXPECT_EQ(sub[0], b);
    // Inserted elements and searched elements are instantiated too.
    sub[0] = TERM::null();
    // The function term if(V(1)) is instantiated to if(ia) before it is added.
    EXPECT_TRUE(evaluate("#insLast", {L({}), F("if", {V(1)}), V(0)}, sub));
    EXPECT_EQ(sub[0], L({F("if", {a})}));
    // [V(1),ib] becomes [ia,ib], which is a top-level element of [ic,[ia,ib]].
    EXPECT_TRUE(evaluate("#member", {L({V(1), b}), L({c, L({a, b})})}, sub));
}

// [V(1)|V(2)] is improper when its tail is a constant, unbound or a function term. Every call
// below must fail and leave V(0) null, whether it meets that term as a list or as an element.
TEST(BuiltinList, ImproperListsAreRefused) {
    const TERM a = C("pa"), b = C("pb");
    Substitution tailConstant;
    tailConstant[1] = a;
    tailConstant[2] = b;
    Substitution tailUnbound;
    tailUnbound[1] = a;
    Substitution tailFunction;
    tailFunction[1] = a;
    tailFunction[2] = F("pf", {a});
    const TERM improper = HT(V(1), V(2));
    const std::vector<std::pair<const char*, std::vector<TERM>>> calls = {
        {"#length", {improper, V(0)}},
        {"#reverse", {improper, V(0)}},
        {"#flatten", {L({a, improper}), V(0)}},
        {"#append", {L({a}), improper, V(0)}},
        {"#insLast", {L({a}), improper, V(0)}},
        {"#insnth", {L({a}), F("pf", {improper}), I(1), V(0)}},
        {"#member", {improper, L({a})}},
        {"#member", {a, L({a, improper})}},
        {"#subList", {L({a}), improper}},
    };
    for (Substitution* sub : {&tailConstant, &tailUnbound, &tailFunction})
        for (const auto& [name, args] : calls) {
            EXPECT_FALSE(evaluate(name, args, *sub)) << describe(name, args) << " with tail " << str((*sub)[2]);
            EXPECT_TRUE((*sub)[0].isNull()) << describe(name, args);
        }
}

// A written output is compared with the result directly, and a failing call binds nothing.
TEST(BuiltinList, OutputComparedWithBindingOrWrittenTerm) {
    const TERM a = C("oa"), b = C("ob");
    Substitution sub;
    // Written outputs: a ground list, an integer, a constant.
    EXPECT_TRUE(evaluate("#reverse", {L({a, b}), L({b, a})}, sub));
    EXPECT_FALSE(evaluate("#reverse", {L({a, b}), L({a, b})}, sub));
    EXPECT_TRUE(evaluate("#length", {L({a, b}), I(2)}, sub));
    EXPECT_FALSE(evaluate("#length", {L({a, b}), I(3)}, sub));
    EXPECT_TRUE(evaluate("#head", {L({a, b}), a}, sub));
    EXPECT_FALSE(evaluate("#head", {L({a, b}), b}, sub));
    // Bound outputs: same kind and value, or the same interned term.
    sub[0] = I(2);
    EXPECT_TRUE(evaluate("#getnth", {L({I(1), I(2)}), I(2), V(0)}, sub));
    // The constant named "2" is not the integer 2, so a bound output of another kind fails the
    // check and stays as it was.
    sub[0] = C("2");
    EXPECT_FALSE(evaluate("#getnth", {L({I(1), I(2)}), I(2), V(0)}, sub)) << "another kind than the element";
    EXPECT_EQ(sub[0], C("2"));
    sub[0] = L({a, b});
    EXPECT_TRUE(evaluate("#append", {L({a}), L({b}), V(0)}, sub));
    EXPECT_FALSE(evaluate("#append", {L({b}), L({a}), V(0)}, sub));
    EXPECT_EQ(sub[0], L({a, b}));
}

// Appending [wa] and [wb,wc] binds the same interned term as the plain list [wa,wb,wc], not a
// head-tail form, so both the index comparison and == hold.
TEST(BuiltinList, ProducedListIsTheWrittenTerm) {
    const TERM a = C("wa"), b = C("wb"), c = C("wc");
    const TERM written = L({a, b, c});
    Substitution sub;
    ASSERT_TRUE(evaluate("#append", {L({a}), L({b, c}), V(0)}, sub));
    EXPECT_EQ(sub[0].getIndex(), written.getIndex());
    EXPECT_TRUE(evaluate("==", {V(0), written}, sub));
    EXPECT_TRUE(ComplexTermsTable.get(sub[0].getIndex()).isGround());
    EXPECT_FALSE(ComplexTermsTable.get(sub[0].getIndex()).isHeadTail());
}

TEST(BuiltinList, FlattenDeepNesting) {
    // A list nested far deeper than any call stack would survive if the
    // walk recursed per level.
    TERM nested = L({C("deep")});
    // Each pass wraps the previous list in one more, giving 200001 levels around "deep"; flatten
    // must return that one constant in a single list.
    for (int i = 0; i < 200000; ++i) nested = L({nested});
    Substitution sub;
    sub[1] = nested;
    ASSERT_TRUE(evaluate("#flatten", {V(1), V(0)}, sub));
    EXPECT_EQ(sub[0], L({C("deep")}));
}

TEST(BuiltinEval, MalformedAtomsFailCleanly) {
    // Atoms of a built-in predicate with a wrong number of arguments (this
    // constructor checks nothing) fail instead of reading past the arguments.
    for (int id = 0; id < 29; ++id) {
        const std::unique_ptr<BUILTIN_TYPE> object = makeBuiltin(id);
        const unsigned arity = builtinArity(id);
        // The predicate is interned under the built-in's name with its correct arity, while each
        // atom below carries a different number of arguments.
        const uint64_t predicate = PredicatesTable.intern(object->getName(), arity, PREDICATE_NAMES::BUILTIN).first;
        // Counts from 0 to one past the arity and skips the correct count, so both too few and too
        // many arguments are tried.
        for (unsigned n = 0; n <= arity + 1; ++n) {
            if (n == arity) continue;
            // Each of the n arguments is the integer 1.
            const ATOM atom(predicate, std::vector<TERM>(n, I(1)));
            Substitution sub;
            BuiltinEnumeration record;
            const bool ok =
                object->isFunctional()
                    ? static_cast<const FUNCTIONAL_BUILTIN&>(*object).evaluate(atom, sub.data())
                    : static_cast<const NON_FUNCTIONAL_BUILTIN&>(*object).evaluate(atom, sub.data(), record);
            EXPECT_FALSE(ok) << object->getName() << " with " << n << " argument(s)";
        }
    }
}
