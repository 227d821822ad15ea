// Terms, named constants, "#maxint", ranges, true negation and built-in atoms
// as the parser makes them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/builtins.h"
#include "core/complex_term.h"
#include "core/names_table.h"
#include "core/settings.h"
#include "input/term_actions.h"
#include "parse_helpers.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

// Builds the exact text the parser emits for one error: the message gets a fixed prefix and a
// closing period and newline. When a statement or program yields several errors, their texts are
// joined, so expectations add two internal() results together.
std::string internal(const std::string& message) { return "Internal parser invocation: " + message + ".\n"; }

}  // namespace

// Numbering restarts at _0 in each statement, so in the second rule Y becomes _0 and Z becomes _1
// even though the first rule already used those numbers. Each anonymous '_' gets its own fresh
// number, which is why the two underscores appear as _2 and _3.
TEST_F(ReaderTest, VariablesAreNumberedPerStatement) {
    const Parsed p = parseText("p(X,Y) :- q(Y,X,_,_). r(Y,Z) :- s(Z,Y).");
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(idbText(), "p(_0,_1) :- q(_1,_0,_2,_3). r(_0,_1) :- s(_1,_0).");
    // Once parsing ends, the per-statement variable count and the variable list are expected to be
    // cleared, so no state is left over.
    EXPECT_EQ(StatementVariableCount, 0u);
    EXPECT_TRUE(StatementVariables.empty());
}

TEST_F(ReaderTest, NamedConstants) {
    struct Case {
        std::string text;
        std::string err;
        std::string facts;
    };
    // Each case starts from a reset program, so no constant carries over between cases. On failure
    // the parser still keeps what it can. A use before the definition leaves the plain name 'n' in
    // the fact. A redefinition keeps the first value, 5. A variable value leaves X in the fact.
    const std::vector<Case> cases = {
        {"#const n = 5. p(n).", "", "p(5)."},
        {"#const c = abc. p(c).", "", "p(abc)."},
        {"#const v = 2. p(v).", "", "p(2)."},
        {"p(n). #const n = 5.", internal("constant term 'n' already used"), "p(n)."},
        {"#const n = 5. #const n = 6. p(n).", internal("cannot redefine named constant 'n'"), "p(5)."},
        {"#const N = 5.", internal("a constant name cannot start with a capital letter"), ""},
        {"#const \"s\" = 5.", internal("a constant name cannot be a quoted string"), ""},
        {"#const c = X. p(c).", internal("a variable cannot be assigned to a named constant"), "p(X)."},
        // Named constants never stand for predicate or function names.
        {"#const n = 5. n(n, f(n)).", "", "n(5,f(5))."},
    };
    for (const Case& c : cases) {
        resetProgram();
        const Parsed p = parseText(c.text);
        EXPECT_EQ(p.err, c.err) << c.text;
        // Every failing case here reports exactly one counted error.
        EXPECT_EQ(p.errors, c.err.empty() ? 0 : 1) << c.text;
        EXPECT_EQ(edbText(), c.facts) << c.text;
    }
    // A definition rejected for having a variable value is still recorded. The printer shows each
    // constant as name=value, followed by a space.
    resetProgram();
    parseText("#const c = X.");
    std::ostringstream out;
    printNamedConstants(out);
    EXPECT_EQ(out.str(), "c=X ");
}

// With the bound at 10, the values 11 and 12 each produce one message, two in all. The fact p(11)
// is still stored. MaxIntegerRead tracks the largest number read, and that includes the 12 inside
// #const.
TEST_F(ReaderTest, NumbersAgainstTheIntegerBound) {
    MaxInt = 10;
    Parsed p = parseText("p(10). p(11). #const k = 12.");
    EXPECT_EQ(p.err, internal("number outside of given integer range") + internal("number outside of given integer range"));
    EXPECT_EQ(edbText(), "p(10). p(11).") << "the term is made all the same";
    EXPECT_EQ(MaxIntegerRead, 12);
}

// The counted field is the expected error count. A redefinition message is not counted. A
// definition below the largest integer already read is counted, yet it still sets the bound to 10.
// A syntax error leaves the bound unset. Using #maxint with no bound counts one error and leaves
// MaxInt at 0.
TEST_F(ReaderTest, MaxintDefinitionsAndUses) {
    struct Case {
        int bound;  // -1: not set
        std::string text;
        std::string err;
        int counted;
        int boundAfter;
    };
    const std::vector<Case> cases = {
        {-1, "#maxint = 10. p(#maxint).", "", 0, 10},
        {20, "#maxint = 10.", internal("Cannot redefine #maxint. Ignoring this definition"), 0, 20},
        {-1, "p(50). #maxint = 10.",
         internal("#maxint must not be less than the maximum integer (50) occurring in input"), 1, 10},
        {-1, "#maxint = 10. #maxint = 9.", internal("Cannot redefine #maxint. Ignoring this definition"), 0, 10},
        {-1, "#maxint = a.", internal("syntax error in #maxint statement"), 1, -1},
        {-1, "p(#maxint).", internal("#maxint used but no upper integer bound (option -N) given"), 1, 0},
    };
    for (const Case& c : cases) {
        resetProgram();
        MaxInt = c.bound;
        const Parsed p = parseText(c.text);
        EXPECT_EQ(p.err, c.err) << c.text;
        EXPECT_EQ(p.errors, c.counted) << c.text;
        EXPECT_EQ(MaxInt, c.boundAfter) << c.text;
    }
    resetProgram();
    // A bound defined in the program text is substituted wherever #maxint appears later, giving
    // p(7).
    parseText("#maxint = 7. p(#maxint).");
    EXPECT_EQ(edbText(), "p(7).");
}

TEST_F(ReaderTest, FunctionAndListTerms) {
    // The four EDB predicates are p, q, t and u. The rule for r is the single IDB entry, because
    // its list holds a variable.
    Parsed p = parseText("p([a|[b,c]]). q([a,b,c]). r([X|[b]]) :- s(X). t([]). u(f(g(1),[a])).");
    EXPECT_EQ(p.err, "");
    ASSERT_EQ(EDB.count(), 4u);
    // Copies: an atom of a flat set lives in its iterator.
    const ATOM pa = *EDB[PredicatesTable.find("p").first].begin();
    const ATOM qa = *EDB[PredicatesTable.find("q").first].begin();
    // Equal first parameters show that the ground form [a|[b,c]] is stored as the very same term
    // as [a,b,c].
    EXPECT_EQ(pa.getParams()[0], qa.getParams()[0]) << "a ground head-tail list is the flat list";
    EXPECT_EQ(edbText(), "p([a,b,c]). q([a,b,c]). t([]). u(f(g(1),[a])).");
    ASSERT_EQ(IDB.size(), 1u);
    // The head's first atom, first parameter, is a reference into ComplexTermsTable. There, a
    // non-ground [X|[b]] stays a head-tail term with two arguments, the variable first.
    const TERM list = (*IDB[0].getHead())[0].getParams()[0];
    const COMPLEX_TERM& ht = ComplexTermsTable.get(list.getIndex());
    EXPECT_TRUE(ht.isHeadTail());
    EXPECT_EQ(ht.getArgs().size(), 2u);
    EXPECT_TRUE(ht.getArgs()[0].isVar());

    resetProgram();
    // A constant after '|' and an upper-case functor each raise one error. Only the rule for r
    // survives, with its tail variable numbered _0.
    p = parseText("p([a|t]). q(F(a)). r([a|T]) :- s(T).");
    EXPECT_EQ(p.err, internal("Syntax for Lists require a variable or a list after the vertical bar '|'") +
                         internal("Functional terms must begin with a lowercase letter"));
    EXPECT_EQ(p.errors, 2);
    EXPECT_EQ(idbText(), "r([a|_0]) :- s(_0).");
}

TEST_F(ReaderTest, TrueNegation) {
    // Both '-' and '~' produce a predicate name with a '-' prefix. That makes ~p(1) a duplicate of
    // -p(1), so it is stored once. Negated body atoms such as ~r are registered too, giving three
    // names.
    Parsed p = parseText("-p(1). ~p(1). -q. p(2). a :- ~r(X), s(X).");
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(edbText(), "-p(1). -q. p(2).");
    for (const char* name : {"-p", "-q", "-r"})
        EXPECT_EQ(StronglyNegatedPredicates.count(PredicatesTable.find(name).first), 1u) << name;
    EXPECT_EQ(StronglyNegatedPredicates.size(), 3u);
    // Passing a name that already starts with '-' does not add a second prefix.
    EXPECT_EQ(newTrueNegatedAtom("-p", {TERM::integer(3)}).getName(), "-p") << "never doubled";

    resetProgram();
    // Negating a term is an error each time, but the term is kept without its sign.
    p = parseText("p(-1). q(~a).");
    EXPECT_EQ(p.err, internal("Cannot use true negation for terms") + internal("Cannot use true negation for terms"));
    EXPECT_EQ(edbText(), "p(1). q(a).");
}

TEST_F(ReaderTest, IntegerRanges) {
    struct Case {
        std::string text;
        std::string err;
        std::string facts;
    };
    // A range expands into one fact per integer, from the low end to the high end. A reversed
    // range such as 3..1 yields no facts. A boundary can be a named constant or #maxint, but not a
    // symbol or a variable.
    const std::vector<Case> cases = {
        {"p(1..3).", "", "p(1). p(2). p(3)."},
        {"-p(1..2).", "", "-p(1). -p(2)."},
        {"~p(2..2).", "", "-p(2)."},
        {"p(3..1).", "", ""},
        {"#const n = 2. p(1..n).", "", "p(1). p(2)."},
        {"#maxint = 2. p(1..#maxint).", "", "p(1). p(2)."},
        {"p(a..3).", internal("integer range boundaries must be numeric constants"), ""},
        {"p(X..3).", internal("integer range boundaries must be numeric constants"), ""},
    };
    for (const Case& c : cases) {
        resetProgram();
        const Parsed p = parseText(c.text);
        EXPECT_EQ(p.err, c.err) << c.text;
        EXPECT_EQ(edbText(), c.facts) << c.text;
    }
    resetProgram();
    parseText("-p(1..2).");
    // Expanding a negated range registers its predicate only once.
    EXPECT_EQ(StronglyNegatedPredicates.size(), 1u);
}

TEST_F(ReaderTest, BuiltinAtomsTakeTheirArgumentsInOrder) {
    struct Case {
        int bound;
        std::string query;
        std::string literals;
        std::string err;
    };
    // Built-ins are rewritten into prefix form, with any result argument placed last: X = Y + Z
    // becomes +(Y,Z,X). Also, <> becomes !=, = becomes ==, and the infix and prefix forms of '<'
    // give the same literal. #int and #rand with a single argument get a lower bound of 0 and an
    // upper bound that depends on MaxInt. For example, #rand uses 2147483647 when no bound is set
    // and 7 when the bound is 7. An unset bound for #int or #maxint gives -1 together with an
    // error.
    const std::vector<Case> cases = {
        {-1, "q(Y,Z), X = Y + Z ?", "q(_0,_1), +(_0,_1,_2)", ""},
        {-1, "q(X,Y), <(X, Y) ?", "q(_0,_1), <(_0,_1)", ""},
        {-1, "q(X,Y), X < Y ?", "q(_0,_1), <(_0,_1)", ""},
        {-1, "q(X,Y), X <> Y, =(X, Y) ?", "q(_0,_1), !=(_0,_1), ==(_0,_1)", ""},
        {-1, "q(X), X = 3 ?", "q(_0), ==(_0,3)", ""},
        {10, "#int(X) ?", "#int(0,10,_0)", ""},
        {-1, "#int(5) ?", "#int(0,5,5)", ""},
        {-1, "q(a), #int(a) ?", "q(a), #int(0,0,a)", ""},
        {-1, "#int(X) ?", "#int(0,-1,_0)", internal("arithmetics is only supported if #maxint has been set")},
        {-1, "#int(1,3,X) ?", "#int(1,3,_0)", ""},
        {-1, "#rand(X) ?", "#rand(0,2147483647,_0)", ""},
        {7, "#rand(X) ?", "#rand(0,7,_0)", ""},
        {7, "q(Y,Z), #maxint = Y * Z ?", "q(_0,_1), *(_0,_1,7)", ""},
        {-1, "q(Y,Z), #maxint = Y - Z ?", "q(_0,_1), -(_0,_1,-1)",
         internal("#maxint used but no upper integer bound (option -N) given")},
        {-1, "q(A,B), #mod(A,B,C), #absdiff(A,B,D), #prec(A,E), #succ(A,F) ?",
         "q(_0,_1), #mod(_0,_1,_2), #absdiff(_0,_1,_3), #prec(_0,_4), #succ(_0,_5)", ""},
        {-1, "q(L), #length(L, N), #append(L, L, M), #member(a, L), #insnth(L, a, 1, K) ?",
         "q(_0), #length(_0,_1), #append(_0,_0,_2), #member(a,_0), #insnth(_0,a,1,_3)", ""},
    };
    for (const Case& c : cases) {
        resetProgram();
        // The bound is set after the reset, because each case needs its own MaxInt in place before
        // parsing.
        MaxInt = c.bound;
        const Parsed p = parseText(c.query);
        EXPECT_EQ(p.err, c.err) << c.query;
        EXPECT_EQ(queryText(), c.literals) << c.query;
    }
}

TEST_F(ReaderTest, BuiltinObjectsAreRegisteredOncePerPredicate) {
    // The two uses of '<' must share one predicate entry of BUILTIN kind, and the registry must
    // hold a single built-in object named '<'.
    parseText("q(X,Y), X < Y, Y < X, X + Y = Z ?");
    const auto [less, found] = PredicatesTable.find("<");
    ASSERT_TRUE(found);
    EXPECT_EQ(PredicatesTable.getKind(less), PREDICATE_NAMES::BUILTIN);
    ASSERT_NE(BuiltinRegistry.find(less), nullptr);
    EXPECT_EQ(BuiltinRegistry.find(less)->getName(), std::string("<"));
}

TEST_F(ReaderTest, ListBuiltinsNeedAPlainLastArgument) {
    struct Case {
        std::string query;
        std::string err;
    };
    // #length, #reverse and #insnth reject a function, list or head-tail term as their last
    // argument. #head and #getnth accept such terms there.
    const std::vector<Case> cases = {
        {"q(L), #length(L, f(X)) ?",
         internal("The last argument of #length must be either a constant or a variable")},
        {"q(L), #reverse(L, [X]) ?",
         internal("The last argument of #reverse must be either a constant or a variable")},
        {"q(L), #insnth(L, a, 1, [X|Y]) ?",
         internal("The last argument of #insnth must be either a constant or a variable")},
        {"q(L), #length(L, N) ?", ""},
        {"q(L), #head(L, [a]) ?", ""},
        {"q(L), #getnth(L, 1, f(a)) ?", ""},
    };
    for (const Case& c : cases) {
        resetProgram();
        const Parsed p = parseText(c.query);
        // The query may be unsafe as well; only the argument message matters here.
        EXPECT_EQ(p.err.find("The last argument") != std::string::npos, !c.err.empty()) << c.query;
        if (!c.err.empty()) {
            // The argument message must come first in the error text, ahead of any safety message
            // for the query.
            EXPECT_EQ(p.err.substr(0, c.err.size()), c.err) << c.query;
        }
    }
}
