// Equality elimination against the plain sweep it replaces: for every
// binding equality, in body order, the plain sweep substitutes over the
// whole head and body. The plain sweep is kept here as the oracle; both run
// on random rules (function terms, lists, aggregates with guards, negated
// and compound equalities, chains, values met twice) and must leave the same
// rule and intern the same compound terms in the same order, since compound
// terms order by the order of first interning.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/aggregate.h"
#include "core/builtins.h"
#include "core/complex_term.h"
#include "core/names_table.h"
#include "core/rule.h"
#include "input/rule_store.h"

using namespace quarn;

namespace {

// ---- The plain sweep, as it was before the places of each variable were
// indexed.

TERM plainSubstituteTerm(TERM t, TERM r, TERM x) {
    // Returns r where t equals x. Otherwise it rebuilds a compound term only when x occurs in it,
    // and a ground term is never searched for a variable. A term left unchanged therefore interns
    // nothing new, which keeps this oracle's interning order comparable with the routine under
    // test.
    if (compare(t, x) == 0) return r;
    if (!t.isComplex()) return t;
    const COMPLEX_TERM& c = ComplexTermsTable.get(t.getIndex());
    if ((x.isVar() && c.isGround()) || !c.includesTerm(x)) return t;
    // The kind and the functor are read before the recursive calls below, which intern new terms
    // into the same table.
    const bool function = c.isFunction();
    const bool headTail = c.isHeadTail();
    const uint64_t functor = c.getFunctor();
    std::vector<TERM> args = c.getArgs();
    for (TERM& a : args) a = plainSubstituteTerm(a, r, x);
    // The rebuilt term has the same kind. A head-tail term has exactly two arguments, head and
    // tail.
    if (function) return ComplexTermsTable.intern(COMPLEX_TERM::function(functor, std::move(args)));
    if (headTail) return ComplexTermsTable.intern(COMPLEX_TERM::headTail(args[0], args[1]));
    return ComplexTermsTable.intern(COMPLEX_TERM::list(std::move(args)));
}

// Declared ahead because substitution in an aggregate atom recurses into the aggregate's own
// conjunction.
void plainSubstituteInBody(CONJUNCTION& body, TERM r, TERM x);

// Plain atoms have x replaced in every parameter. In an aggregate, the inner conjunction is
// substituted, but a guard is replaced only when the whole guard equals x.
void plainSubstituteInAtom(ATOM& atom, TERM r, TERM x) {
    if (!atom.isAggregate()) {
        for (TERM& t : atom.getParamsForUpdate()) t = plainSubstituteTerm(t, r, x);
        return;
    }
    AGGREGATEATOM& agg = atom.getAggregate();
    plainSubstituteInBody(agg.getFunction().getConjunction(), r, x);
    bool guardReplaced = false;
    if (compare(agg.upperGuard, x) == 0) {
        agg.upperGuard = r;
        guardReplaced = true;
    }
    if (compare(agg.lowerGuard, x) == 0) {
        agg.lowerGuard = r;
        guardReplaced = true;
    }
    // An assignment whose guard was the bound variable stops being one once its lower guard holds
    // a value. For example, guards X,X under X = 1 become 1,1 with isAssignment false.
    if (guardReplaced && !agg.lowerGuard.isVar()) agg.isAssignment = false;
}

void plainSubstituteInBody(CONJUNCTION& body, TERM r, TERM x) {
    for (LITERAL& l : body) plainSubstituteInAtom(l.getAtom(), r, x);
}

// Only a two-argument builtin whose registered id is 0 counts, the id that builtin(0, ...) below
// registers for equalities.
bool plainIsEquality(const LITERAL& l) {
    if (!l.getAtom().isBuiltin() || l.getAtom().getParams().size() != 2) return false;
    const BUILTIN_TYPE* b = BuiltinRegistry.find(l.getAtom().getPredIndex());
    return b && b->getId() == 0;
}

// Compound terms are not values, so an equality with a compound side binds nothing.
bool plainIsValue(TERM t) { return t.isConst() || t.isInt(); }

// Walks the body by index, in order. Each positive equality of a variable and a value substitutes
// the value over the head and the whole body, including that equality itself, which stays in place
// as, for example, ==(1,1). No literal is added or removed, so the indices stay valid. Later
// equalities are seen already rewritten: with X = 1 first, X = 2 becomes ==(1,2), which has no
// variable and is skipped.
void plainEliminate(DISJUNCTION* head, CONJUNCTION& body) {
    for (size_t i = 0; i < body.size(); ++i) {
        const LITERAL& l = body[i];
        if (l.isNegative() || !plainIsEquality(l)) continue;
        // Both sides are copied before the sweep rewrites the literal that l refers to.
        const TERM a = l.getAtom().getParams()[0];
        const TERM b = l.getAtom().getParams()[1];
        TERM variable, value;
        if (a.isVar() && plainIsValue(b)) {
            variable = a;
            value = b;
        } else if (plainIsValue(a) && b.isVar()) {
            variable = b;
            value = a;
        } else {
            continue;
        }
        if (head)
            for (ATOM& h : *head) plainSubstituteInAtom(h, value, variable);
        plainSubstituteInBody(body, value, variable);
    }
}

// ---- Random rules. Every compound term carries a mark of its world (its
// functor, or the first element of a list), so that the two copies of a
// case, one for each routine, intern disjoint compound terms; the marks
// are normalised away when the results are compared.

ATOM builtin(int id, std::vector<TERM> args) {
    // Registers the builtin under the atom's predicate index so that both plainIsEquality and the
    // routine under test can find it.
    ATOM a(makeBuiltin(id)->getName(), std::move(args), PREDICATE_NAMES::BUILTIN);
    BuiltinRegistry.registerBuiltin(a.getPredIndex(), makeBuiltin(id));
    return a;
}

// Two makers with the same seed draw the same sequence and so build the same rule. They differ
// only in the mark spelled into functors and list heads, which keeps their interned terms apart.
class RuleMaker {
public:
    RuleMaker(uint32_t seed, std::string mark) : rng(seed), mark(std::move(mark)) {}

    // The head (possibly none) and the body of one random rule.
    std::unique_ptr<DISJUNCTION> head;
    CONJUNCTION body;

    void make(unsigned bodyLength, bool withHead) {
        // The rule uses variables 0 to variables-1, between 1 and 6 of them. This count is drawn
        // first so that variable() knows its range.
        variables = 1 + pick(6);
        if (withHead) {
            head = std::make_unique<DISJUNCTION>();
            const unsigned n = 1 + pick(3);
            for (unsigned i = 0; i < n; ++i) head->push_back(atom(0));
        }
        for (unsigned i = 0; i < bodyLength; ++i) body.add(literal(0));
    }

private:
    // A number from 0 to n-1.
    unsigned pick(unsigned n) { return unsigned(rng() % n); }

    TERM value() {
        static const char* names[] = {"a", "b", "\"s\""};
        return pick(2) ? TERM::integer(int32_t(pick(4))) : TERM::constant(names[pick(3)]);
    }
    TERM variable() { return TERM::variable(pick(variables)); }
    // Below depth 3, k is 0..9: 0-2 give a variable, 3-5 a value, 6-7 a function term, 8 a
    // head-tail term and 9 a list. From depth 3 on, k is 0..5, so only variables and values appear
    // and the recursion ends.
    TERM term(unsigned depth) {
        const unsigned k = pick(depth < 3 ? 10 : 6);
        if (k < 3) return variable();
        if (k < 6) return value();
        std::vector<TERM> args;
        const unsigned n = 1 + pick(3);
        for (unsigned i = 0; i < n; ++i) args.push_back(term(depth + 1));
        if (k < 8) {
            const std::string functor = mark + "f" + std::to_string(pick(2));
            return ComplexTermsTable.intern(COMPLEX_TERM::function(FunctorsTable.add(functor).first, std::move(args)));
        }
        const TERM first = TERM::constant((mark + "w").c_str());
        // Only args[0] is used as the tail, but all the arguments were still drawn, so both makers
        // stay in step.
        if (k == 8) return ComplexTermsTable.intern(COMPLEX_TERM::headTail(first, args[0]));
        args.insert(args.begin(), first);
        return ComplexTermsTable.intern(COMPLEX_TERM::list(std::move(args)));
    }
    // The name carries the arity, so one name always has one arity.
    ATOM atom(unsigned depth) {
        const unsigned arity = pick(3);
        std::vector<TERM> args;
        for (unsigned i = 0; i < arity; ++i) args.push_back(term(depth));
        const std::string name = "ee_q" + std::to_string(pick(3)) + "_" + std::to_string(arity);
        return ATOM(name, std::move(args), PREDICATE_NAMES::UNKNOWN);
    }
    TERM guard() { return pick(2) ? variable() : TERM::integer(int32_t(pick(4))); }
    LITERAL literal(unsigned depth) {
        // At depth 0, k is 0..11: 0-3 give an atom, 4-7 an equality, 8 a builtin of id 1 or 2, and
        // 9-11 an aggregate. Deeper, k stops at 8, so aggregates are never nested. Each literal is
        // negated with chance 1 in 5.
        const unsigned k = pick(depth == 0 ? 12 : 9);
        const bool negative = pick(5) == 0;
        if (k < 4) return LITERAL(atom(depth + 1), negative);
        if (k < 8) {
            // Equalities: mostly variable against value or variable, some
            // compound sides, which bind nothing.
            auto side = [&]() { return pick(6) == 0 ? term(1) : (pick(2) ? variable() : value()); };
            return LITERAL(builtin(0, {side(), side()}), negative);
        }
        if (k == 8) return LITERAL(builtin(pick(2) ? 2 : 1, {variable(), term(2)}), negative);
        // An aggregate: assignment (both guards one variable) or guards.
        CONJUNCTION conj;
        const unsigned n = 1 + pick(3);
        for (unsigned i = 0; i < n; ++i) conj.add(literal(depth + 1));
        const bool assignment = pick(2) == 0;
        const TERM lower = assignment ? variable() : guard();
        // An assignment uses the same variable as both guards.
        const TERM upper = assignment ? lower : guard();
        auto agg = std::make_unique<AGGREGATEATOM>(
            makeAggregateFunction(AGGREGATEFUNCTION::COUNT, std::vector<TERM>{variable()}, conj), lower, true, upper,
            true, assignment);
        return LITERAL(ATOM("#count", std::move(agg)), negative);
    }

    std::mt19937 rng;
    std::string mark;
    unsigned variables = 1;
};

// The rule as text, with the assignment flags of its aggregates.
void describeConjunction(std::ostream& out, const CONJUNCTION& body);
// Adds the guards, the assignment flag and the inner literals, so a difference in any of them
// fails the comparison.
void describeAtom(std::ostream& out, const ATOM& a) {
    out << a;
    if (!a.isAggregate()) return;
    const AGGREGATEATOM& agg = a.getAggregate();
    out << "[" << agg.lowerGuard << "," << agg.upperGuard << (agg.isAssignment ? ",assign" : "") << "{";
    describeConjunction(out, agg.getFunction().getConjunction());
    out << "}]";
}
void describeConjunction(std::ostream& out, const CONJUNCTION& body) {
    for (const LITERAL& l : body) {
        out << (l.isNegative() ? " not " : " ");
        describeAtom(out, l.getAtom());
    }
}

std::string normalised(const std::string& text) {
    // For example, "eea12xf0" and "eeb12xf0" both become "eef0", so the two copies of a case print
    // alike.
    static const std::regex marks("ee[ab][0-9]+x");
    return std::regex_replace(text, marks, "ee");
}

std::string describe(const RuleMaker& m) {
    std::ostringstream out;
    // Each head atom is followed by " v ", then ":-" and the body.
    if (m.head)
        for (const ATOM& a : *m.head) {
            describeAtom(out, a);
            out << " v ";
        }
    out << ":-";
    describeConjunction(out, m.body);
    return normalised(out.str());
}

// The compound terms interned from index `from` on, in table order.
std::vector<std::string> internedSince(uint64_t from) {
    std::vector<std::string> out;
    // Reads table entries from index `from` up to the current size, in interning order.
    for (uint64_t i = from; i < ComplexTermsTable.size(); ++i) {
        std::ostringstream s;
        ComplexTermsTable.get(i).printTo(s);
        out.push_back(normalised(s.str()));
    }
    return out;
}

TEST(EqualityElimination, MatchesThePlainSweepOnRandomRules) {
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        // Every hundredth seed gives a 150-literal body, and the others give 1 + seed % 9. Seeds
        // divisible by 4 build a constraint without a head. For example, seed 100 gives length 150
        // and no head, and seed 7 gives length 8 with a head.
        const unsigned length = seed % 100 == 0 ? 150 : 1 + seed % 9;
        const bool withHead = seed % 4 != 0;
        RuleMaker fast(seed, "eea" + std::to_string(seed) + "x");
        RuleMaker plain(seed, "eeb" + std::to_string(seed) + "x");
        fast.make(length, withHead);
        plain.make(length, withHead);
        const std::string before = describe(fast);
        // The two copies must match before elimination, or the later comparison would mean
        // nothing.
        ASSERT_EQ(before, describe(plain)) << "seed " << seed;

        // Each routine records the table size just before it runs. Since the marks keep the
        // copies' terms disjoint, neither routine can reuse a term the other interned, and each
        // list holds only its own new terms.
        const uint64_t fastFrom = ComplexTermsTable.size();
        eliminateEqualityBuiltins(fast.head.get(), fast.body);
        const std::vector<std::string> fastInterned = internedSince(fastFrom);
        const uint64_t plainFrom = ComplexTermsTable.size();
        plainEliminate(plain.head.get(), plain.body);
        const std::vector<std::string> plainInterned = internedSince(plainFrom);

        ASSERT_EQ(describe(fast), describe(plain)) << "seed " << seed << "\nbefore: " << before;
        ASSERT_EQ(fastInterned, plainInterned) << "seed " << seed << "\nbefore: " << before;
        // Substitution must not move the boundary between positive and negative literals.
        EXPECT_EQ(fast.body.getFirstNegative(), plain.body.getFirstNegative());
    }
}

// Cases written out, with what the rule becomes.
TEST(EqualityElimination, BindingsInBodyOrder) {
    // These print as _0, _1 and _2 in the expected results.
    const TERM X = TERM::variable(0), Y = TERM::variable(1), Z = TERM::variable(2);
    const TERM one = TERM::integer(1), two = TERM::integer(2), a = TERM::constant("a");
    auto q = [](std::vector<TERM> args) { return ATOM("ee_r", std::move(args), PREDICATE_NAMES::UNKNOWN); };
    auto f = [](std::vector<TERM> args) {
        return ComplexTermsTable.intern(COMPLEX_TERM::function(FunctorsTable.add("ee_g").first, std::move(args)));
    };
    struct Case {
        const char* what;
        std::vector<ATOM> head;
        std::vector<LITERAL> body;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"a value met twice compares values", {q({X, Y})},
         {LITERAL(q({X, Y}), false), LITERAL(builtin(0, {X, one}), false), LITERAL(builtin(0, {X, two}), false)},
         "ee_r(1,_1) :- ee_r(1,_1), ==(1,1), ==(1,2)"},
        {"a chain binds on", {q({Z, Y})},
         {LITERAL(builtin(0, {X, a}), false), LITERAL(builtin(0, {Y, X}), false), LITERAL(builtin(0, {Z, Y}), false),
          LITERAL(q({f({X, Y}), Z}), false)},
         "ee_r(a,a) :- ==(a,a), ==(a,a), ==(a,a), ee_r(ee_g(a,a),a)"},
        {"a chain written backwards binds only its end", {q({Z, Y})},
         {LITERAL(builtin(0, {Z, Y}), false), LITERAL(builtin(0, {Y, X}), false), LITERAL(builtin(0, {X, a}), false),
          LITERAL(q({X, Y}), false)},
         "ee_r(_2,_1) :- ==(_2,_1), ==(_1,a), ==(a,a), ee_r(a,_1)"},
        {"negated equalities bind nothing", {q({X, Y})},
         {LITERAL(q({X, Y}), false), LITERAL(builtin(0, {X, one}), true), LITERAL(builtin(0, {two, Y}), false)},
         "ee_r(_0,2) :- ee_r(_0,2), ==(2,2), not ==(_0,1)"},
        {"a compound side binds nothing", {q({X, Y})},
         {LITERAL(q({X, Y}), false), LITERAL(builtin(0, {f({X}), one}), false), LITERAL(builtin(0, {Y, f({a})}), false)},
         "ee_r(_0,_1) :- ee_r(_0,_1), ==(ee_g(_0),1), ==(_1,ee_g(a))"},
    };
    for (const Case& c : cases) {
        // The body is rebuilt through add, as the parser's bodies are, before the routine runs.
        DISJUNCTION head(c.head);
        CONJUNCTION body;
        for (const LITERAL& l : c.body) body.add(l);
        eliminateEqualityBuiltins(&head, body);
        std::ostringstream out;
        // Prints head atoms joined by " v ", then " :-" and the body literals joined by ", ".
        for (size_t i = 0; i < head.size(); ++i) out << (i ? " v " : "") << head[i];
        out << " :-";
        for (size_t i = 0; i < body.size(); ++i) out << (i ? ", " : " ") << body[i];
        EXPECT_EQ(out.str(), c.result) << c.what;
    }
}

}  // namespace
