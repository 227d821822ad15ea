// Magic Sets: adornment with sideways information passing, magic and
// modified rules, the worklist, the query seeds, stripping and
// the renaming for printing. Programs are read from rule text.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/magic_sets.h"
#include "core/program.h"
#include "input/parse_state.h"
#include "input/reader.h"
#include "parse_helpers.h"
#include "program_reset.h"

using namespace quarn;

namespace {

using Lines = std::vector<std::string>;

class MagicSetsTest : public ::testing::Test {
protected:
    void SetUp() override { test_support::resetProgram(); }
    void TearDown() override { test_support::resetProgram(); }

    static void read(const std::string& text) {
        test_support::resetProgram();
        test_support::readRuleFile(text, "m.dl");
    }

    // The "#query" rule the driver makes of a non-ground query: its head
    // holds the variables 0 .. n-1.
    static void addQueryRule(unsigned variables) {
        std::vector<TERM> arguments;
        for (unsigned v = 0; v < variables; ++v) arguments.push_back(TERM::variable(v));
        IDB.emplace_back(DISJUNCTION{ATOM(QueryPredicateName, arguments, PREDICATE_NAMES::QUERY)}, *Query.answered());
    }

    // The first rule (not a fact) whose first head atom is of `predicate`.
    static const RULE& ruleOf(const std::string& predicate) {
        for (const RULE& r : IDB)
            if (r.getBody() && r.getHead()->front().getName() == predicate) return r;
        ADD_FAILURE() << "no rule for " << predicate;
        return IDB.front();
    }

    template <typename T>
    static std::string text(const T& item) {
        std::ostringstream s;
        s << item;
        return s.str();
    }

    static Lines lines(const std::vector<RULE>& rules, size_t from = 0) {
        Lines out;
        for (size_t i = from; i < rules.size(); ++i) out.push_back(text(rules[i]));
        return out;
    }
};

// One adorned rule and what is made of it: the adornment (head shifted for
// the head atom at `shiftFor`, body reordered), its magic rules and its
// modified rule.
TEST_F(MagicSetsTest, AdornmentMagicRulesAndModifiedRules) {
    struct Case {
        const char* program;
        const char* predicate;  // the rule processed heads this predicate
        size_t shiftFor;        // index of the head atom it is processed for
        const char* adornedName;
        const char* adorned;
        Lines magicRules;
        const char* modified;
    };
    const char* const chain = "e(1,2). q(X,Y) :- e(X,Y). r(X,Y) :- e(X,Y). ";
    const Case cases[] = {
        // Bound through X: q first, then Z is bound for r.
        {"p(X,Y) :- q(X,Z), r(Z,Y).", "p", 0, "p#bf", "p#bf(_0,_1) :- q#bf(_0,_2), r#bf(_2,_1).",
         {"magic#q#bf(_0) :- magic#p#bf(_0).", "magic#r#bf(_2) :- magic#p#bf(_0), q#bf(_0,_2)."},
         "p#bf(_0,_1) :- magic#p#bf(_0), q#bf(_0,_2), r#bf(_2,_1)."},
        // Nothing bound: no literal passes bindings on.
        {"p(X,Y) :- q(X,Z), r(Z,Y).", "p", 0, "p#ff", "p#ff(_0,_1) :- q#ff(_0,_2), r#ff(_2,_1).",
         {"magic#q#ff :- magic#p#ff.", "magic#r#ff :- magic#p#ff."},
         "p#ff(_0,_1) :- magic#p#ff, q#ff(_0,_2), r#ff(_2,_1)."},
        // An extensional literal carries the binding to the next call.
        {"p(X,Y) :- e(X,Z), q(Z,Y).", "p", 0, "p#bf", "p#bf(_0,_1) :- e(_0,_2), q#bf(_2,_1).",
         {"magic#q#bf(_2) :- magic#p#bf(_0), e(_0,_2)."},
         "p#bf(_0,_1) :- magic#p#bf(_0), e(_0,_2), q#bf(_2,_1)."},
        // A comparison waits until its variable is bound; q has no bound
        // argument, so X stays free and the comparison comes last.
        {"p(X) :- X > 1, q(X,X).", "p", 0, "p#f", "p#f(_0) :- q#ff(_0,_0), >(_0,1).",
         {"magic#q#ff :- magic#p#f."}, "p#f(_0) :- magic#p#f, q#ff(_0,_0), >(_0,1)."},
        // A negative literal once its variables are bound; q, which binds
        // nothing (X is bound in its call), is not needed for s's binding.
        {"s(X) :- e(X,X). p(X) :- q(X,X), not s(X).", "p", 0, "p#b", "p#b(_0) :- q#bb(_0,_0), not s#b(_0).",
         {"magic#q#bb(_0,_0) :- magic#p#b(_0).", "magic#s#b(_0) :- magic#p#b(_0)."},
         "p#b(_0) :- magic#p#b(_0), q#bb(_0,_0), not s#b(_0)."},
        // The bound extensional literal is preferred to the unbound q.
        {"p(X,Y) :- q(Y,Y), e(X,Y).", "p", 0, "p#bf", "p#bf(_0,_1) :- e(_0,_1), q#bb(_1,_1).",
         {"magic#q#bb(_1,_1) :- magic#p#bf(_0), e(_0,_1)."},
         "p#bf(_0,_1) :- magic#p#bf(_0), e(_0,_1), q#bb(_1,_1)."},
        // Other built-ins are never selected and stay at the end.
        {"p(X,Y) :- #succ(X,Y), q(X,X).", "p", 0, "p#bf", "p#bf(_0,_1) :- q#bb(_0,_0), #succ(_0,_1).",
         {"magic#q#bb(_0,_0) :- magic#p#bf(_0)."}, "p#bf(_0,_1) :- magic#p#bf(_0), q#bb(_0,_0), #succ(_0,_1)."},
        // A recursive call with the head's own binding needs no magic rule.
        {"p(X,Y) :- p(X,Z), e(Z,Y).", "p", 0, "p#bf", "p#bf(_0,_1) :- p#bf(_0,_2), e(_2,_1).", {},
         "p#bf(_0,_1) :- magic#p#bf(_0), p#bf(_0,_2), e(_2,_1)."},
        // An intensional literal binds the variable at its free position.
        {"p(X,Y) :- q(X,Z), r(Z,Y).", "p", 0, "p#bb", "p#bb(_0,_1) :- q#bf(_0,_2), r#bb(_2,_1).",
         {"magic#q#bf(_0) :- magic#p#bb(_0,_1).", "magic#r#bb(_2,_1) :- magic#p#bb(_0,_1), q#bf(_0,_2)."},
         "p#bb(_0,_1) :- magic#p#bb(_0,_1), q#bf(_0,_2), r#bb(_2,_1)."},
        // Disjunctive: the other head atom is shifted into the body, and the
        // modified rule gets the whole head back, guarded by both magic atoms.
        {"c(1). a(X) v b(X) :- c(X).", "a", 0, "a#b", "a#b(_0) :- c(_0), not b#b(_0).",
         {"magic#b#b(_0) :- magic#a#b(_0), c(_0)."}, "a#b(_0) v b#b(_0) :- magic#b#b(_0), magic#a#b(_0), c(_0)."},
        {"c(1). a(X) v b(X) :- c(X).", "a", 1, "b#b", "b#b(_0) :- c(_0), not a#b(_0).",
         {"magic#a#b(_0) :- magic#b#b(_0), c(_0)."}, "b#b(_0) v a#b(_0) :- magic#a#b(_0), magic#b#b(_0), c(_0)."},
        // A head atom also negated in the body of the input stays there.
        {"c(1). a(X) v b(X) :- c(X), not b(X).", "a", 0, "a#b", "a#b(_0) :- c(_0), not b#b(_0), not b#b(_0).",
         {"magic#b#b(_0) :- magic#a#b(_0), c(_0).", "magic#b#b(_0) :- magic#a#b(_0), c(_0)."},
         "a#b(_0) v b#b(_0) :- magic#b#b(_0), magic#a#b(_0), c(_0), not b#b(_0)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        read(std::string(chain) + c.program);
        MagicSets m(IDB, Constraints, WConstraints, nullptr, true, MagicSetsOptions{});
        const RULE& R = ruleOf(c.predicate);
        const ATOM A = (*R.getHead())[c.shiftFor];
        const MagicSets::ADORNMENT_GENERATOR generator{&R, nullptr};
        const MagicSets::AG_TYPE type = R.isDisjunctive() ? MagicSets::onlySource : MagicSets::allButSource;
        MagicSets::ADORNED_RULE adorned = m.adornRule(MagicSets::shiftHead(A, R), c.adornedName, type, generator);
        EXPECT_EQ(text(adorned), c.adorned);
        EXPECT_EQ(lines(m.generate(adorned)), c.magicRules);
        EXPECT_EQ(text(m.modify(adorned, *R.getHead())), c.modified);
    }
}

// A built-in enters a magic rule for a variable of the call and brings its
// operands along; those are found in the literals before it by top-level
// arguments only. An operand bound inside a list alone is not found, and the
// instantiator could not evaluate the built-in: it is left out.
TEST_F(MagicSetsTest, MagicRulesKeepOnlyBuiltinsTheInstantiatorCanEvaluate) {
    struct Case {
        const char* program;
        Lines magicRules;
    };
    const Case cases[] = {
        // V3 only inside the list: *(V3,2,V4) is left out.
        {"e0(b,[c,2]). p0(V4) v p1(V3,V4) :- V4 = V3 * 2, e0(V1,[V2,V3]).", {"magic#p1#fb(_0) :- magic#p0#b(_0)."}},
        // V3 a top-level argument: e0 binds it, the built-in stays.
        {"e0(b,c,2). p0(V4) v p1(V3,V4) :- V4 = V3 * 2, e0(V1,V2,V3).",
         {"magic#p1#fb(_0) :- magic#p0#b(_0), *(_1,2,_0), e0(_2,_3,_1)."}},
        // Left out with the built-in: what only it binds (V5 of the product
        // and of the negative literal).
        {"e0(b,[c,2]). f(1,1). p0(V4) v p1(V3,V4) :- V5 = V3 + 1, V4 = V5 * 2, not f(V5,V4), e0(V1,[V2,V3]).",
         {"magic#p1#fb(_0) :- magic#p0#b(_0)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        read(c.program);
        MagicSets m(IDB, Constraints, WConstraints, nullptr, true, MagicSetsOptions{});
        const RULE& R = ruleOf("p0");
        const MagicSets::ADORNMENT_GENERATOR generator{&R, nullptr};
        MagicSets::ADORNED_RULE adorned =
            m.adornRule(MagicSets::shiftHead(R.getHead()->front(), R), "p0#b", MagicSets::onlySource, generator);
        EXPECT_EQ(lines(m.generate(adorned)), c.magicRules);
        EXPECT_FALSE(m.gaveUp());
    }
}

// When a variable of the magic atom is then bound by nothing, no magic rule
// can be written for the call: the rewriting is given up. The adorned rule
// p#bf(X,Y) :- *(W,2,Z), q#bf(Z,Y) (the binding of Z replaced by a built-in
// over the unbound W) is one adornment never makes.
TEST_F(MagicSetsTest, RewritingIsGivenUpWhenAMagicAtomWouldBeUnbound) {
    read("e(1,2). q(X,Y) :- e(X,Y). p(X,Y) :- e(X,Z), q(Z,Y). x(A,B,C) :- e(A,B), e(C,D), C = D * 2.");
    MagicSets m(IDB, Constraints, WConstraints, nullptr, true, MagicSetsOptions{});
    const RULE& R = ruleOf("p");
    MagicSets::ADORNED_RULE adorned =
        m.adornRule(R, "p#bf", MagicSets::allButSource, MagicSets::ADORNMENT_GENERATOR{&R, nullptr});
    ASSERT_EQ(text(adorned), "p#bf(_0,_1) :- e(_0,_2), q#bf(_2,_1).");
    EXPECT_EQ(lines(m.generate(adorned)), Lines{"magic#q#bf(_2) :- magic#p#bf(_0), e(_0,_2)."});
    EXPECT_FALSE(m.gaveUp());

    const CONJUNCTION& withBuiltin = *ruleOf("x").getBody();
    const auto product = std::find_if(withBuiltin.begin(), withBuiltin.end(),
                                      [](const LITERAL& l) { return l.getAtom().isBuiltin(); });
    ASSERT_NE(product, withBuiltin.end());
    ASSERT_EQ(text(*product), "*(_3,2,_2)");
    adorned.body[0] = *product;
    EXPECT_EQ(lines(m.generate(adorned)), Lines{});
    EXPECT_TRUE(m.gaveUp());
}

TEST_F(MagicSetsTest, ShiftingAndLiteralPositions) {
    read("c(1). d(1). a(X) v b(X) v a(X) :- c(X), d(X). h(X) :- c(X).");
    MagicSets m(IDB, Constraints, WConstraints, nullptr, true, MagicSetsOptions{});
    const RULE& R = ruleOf("a");
    const ATOM& a = R.getHead()->front();
    const ATOM& b = (*R.getHead())[1];
    // Every copy of the atom shifted for leaves the head.
    EXPECT_EQ(text(MagicSets::shiftHead(a, R)), "a(_0) :- c(_0), d(_0), not b(_0).");
    EXPECT_EQ(text(MagicSets::shiftHead(b, R)), "b(_0) :- c(_0), d(_0), not a(_0), not a(_0).");
    const RULE& H = ruleOf("h");
    EXPECT_EQ(text(MagicSets::shiftHead(H.getHead()->front(), H)), "h(_0) :- c(_0).");

    const MagicSets::ADORNMENT_GENERATOR generator{&R, nullptr};
    using P = MagicSets;
    // A shifted head atom keeps the position it had in the head.
    EXPECT_EQ(P::getLiteralPosition(LITERAL(b, true), generator, P::onlySource), 2u);
    EXPECT_EQ(P::getLiteralPosition(LITERAL(a, false), generator, P::onlySource), 1u);
    EXPECT_EQ(P::getLiteralPosition((*R.getBody())[1], generator, P::onlySource), 5u);
    EXPECT_EQ(P::getLiteralPosition(LITERAL(b, false), generator, P::allButSource), 6u);  // not in the body
    EXPECT_EQ(P::getLiteralPosition(LITERAL(a, false), generator, P::all), 0u);
}

TEST_F(MagicSetsTest, NamesAndAGTypes) {
    read("c(1). a(X) :- c(X).");
    MagicSets m(IDB, Constraints, WConstraints, nullptr, true, MagicSetsOptions{});
    const RULE& R = ruleOf("a");
    m.adornRule(R, "a#b", MagicSets::allButSource, MagicSets::ADORNMENT_GENERATOR{&R, nullptr});
    EXPECT_EQ(MagicSets::getAdornment("magic#p#bf"), "bf");
    EXPECT_EQ(m.getUnadornedName("#query#ff"), "#query#ff");  // not made here
    EXPECT_EQ(m.getUnadornedName("a"), "a");
    // A quoted name may hold a '#' of its own.
    EXPECT_EQ(m.getUnadornedName("\"x#y\""), "\"x#y\"");

    const std::pair<MagicSets::AG_TYPE, const char*> types[] = {
        {MagicSets::all, "all"}, {MagicSets::allButSource, "allButSource"}, {MagicSets::onlySource, "onlySource"}};
    for (const auto& [type, name] : types) EXPECT_EQ(text(type), name);
    std::ostringstream bad;
    printAGType(bad, static_cast<MagicSets::AG_TYPE>(7));
    EXPECT_TRUE(bad.bad());
    EXPECT_EQ(bad.str(), "");
}

// Whole rewritings: the query's seeds, the facts, the worklist and the
// assembled, stripped program.
TEST_F(MagicSetsTest, RewritingOfWholePrograms) {
    struct Case {
        const char* program;
        unsigned queryVariables;  // 0: ground query
        bool explicitRequest;
        Lines rules;  // empty: the program stays as it was
    };
    const Case cases[] = {
        // Transitive closure from node 1.
        {"e(1,2). e(2,3). p(X,Y) :- e(X,Y). p(X,Y) :- e(X,Z), p(Z,Y). p(1,X)?", 1, false,
         {"p(_0,_1) :- magic#p#bf(_0), e(_0,_1).", "p(_0,_1) :- magic#p#bf(_0), e(_0,_2), p(_2,_1).",
          "magic#p#bf(_2) :- magic#p#bf(_0), e(_0,_2).", "magic#p#bf(1).", "#query(_0) :- p(1,_0)."}},
        // A ground query gives seeds only; a negated literal the same seed,
        // and an extensional literal none.
        {"e(1,2). p(X,Y) :- e(X,Y). p(1,2), not p(2,1), e(1,2)?", 0, false,
         {"p(_0,_1) :- magic#p#bb(_0,_1), e(_0,_1).", "magic#p#bb(1,2).", "magic#p#bb(2,1)."}},
        // Facts stay in front, unguarded; a bodiless disjunction is a rule.
        // Without the optimised variant q#b, met through the shifted head
        // atom, has all of its rules processed again.
        {"e(1). p(3). p(X) v q(X) :- e(X). p(1) v q(1). p(1)?", 0, false,
         {"p(3).", "p(_0) v q(_0) :- magic#q#b(_0), magic#p#b(_0), e(_0).",
          "p(1) v q(1) :- magic#q#b(1), magic#p#b(1).", "q(_0) v p(_0) :- magic#p#b(_0), magic#q#b(_0), e(_0).",
          "q(1) v p(1) :- magic#p#b(1), magic#q#b(1).", "magic#q#b(_0) :- magic#p#b(_0), e(_0).",
          "magic#q#b(1) :- magic#p#b(1).", "magic#p#b(_0) :- magic#q#b(_0), e(_0).",
          "magic#p#b(1) :- magic#q#b(1).", "magic#p#b(1)."}},
        // No bound argument in the query: left alone unless asked for.
        {"e(1,2). p(X,Y) :- e(X,Y). p(X,Y)?", 2, false, {}},
        {"e(1,2). p(X,Y) :- e(X,Y). p(X,Y)?", 2, true,
         {"p(_0,_1) :- magic#p#ff, e(_0,_1).", "magic#p#ff.", "#query(_0,_1) :- p(_0,_1)."}},
        // Propositional intensional literals.
        {"e(1). a :- e(X), b. b :- e(1). a?", 0, false, {"a :- magic#a, e(_0), b.", "b :- magic#b, e(1).",
                                                      "magic#b :- magic#a.", "magic#a."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        read(c.program);
        if (c.queryVariables) addQueryRule(c.queryVariables);
        const Lines before = lines(IDB);
        MagicSetsOptions options;
        options.explicitRequest = c.explicitRequest;
        MagicSets m(IDB, Constraints, WConstraints, Query.answered(), c.queryVariables == 0, options);
        m.rewrite(c.queryVariables == 0);
        if (c.rules.empty())
            EXPECT_EQ(lines(IDB), before);
        else
            EXPECT_EQ(lines(IDB), c.rules);
    }
}

TEST_F(MagicSetsTest, NonGroundQueryWithoutItsRuleChangesNothing) {
    read("e(1,2). p(X,Y) :- e(X,Y). p(1,X)?");
    const Lines before = lines(IDB);
    MagicSets m(IDB, Constraints, WConstraints, Query.answered(), false, MagicSetsOptions{});
    m.rewrite(false);
    EXPECT_EQ(lines(IDB), before);
}

TEST_F(MagicSetsTest, FactsMoveToTheFront) {
    read("e(1). p(X) :- e(X). p(2) v q(2). q(X) :- e(X). p(1). q(3).");
    MagicSets m(IDB, Constraints, WConstraints, nullptr, true, MagicSetsOptions{});
    EXPECT_EQ(m.getFactCount(), 2u);
    for (size_t i = 0; i < IDB.size(); ++i) {
        const bool fact = !IDB[i].getBody() && IDB[i].getHead()->size() == 1;
        EXPECT_EQ(fact, i < 2) << text(IDB[i]);
    }
}

TEST_F(MagicSetsTest, StrippingKeepsMagicNamesAndRestoresTheOthers) {
    read("e(1,2). p(X,Y) :- e(X,Z), q(Z,Y). q(X,Y) :- e(X,Y). p(1,X)?");
    addQueryRule(1);
    MagicSets m(IDB, Constraints, WConstraints, Query.answered(), false, MagicSetsOptions{});
    m.rewrite(false);
    // magic#q#bf keeps its name, q#bf and p#bf are q and p again.
    const Lines rules = lines(IDB, m.getFactCount());
    EXPECT_NE(std::find(rules.begin(), rules.end(), "magic#q#bf(_2) :- magic#p#bf(_0), e(_0,_2)."), rules.end());
    EXPECT_NE(std::find(rules.begin(), rules.end(), "p(_0,_1) :- magic#p#bf(_0), e(_0,_2), q(_2,_1)."), rules.end());
    // Every adornment left belongs to a magic name.
    auto count = [](const std::string& r, const std::string& what) {
        size_t n = 0;
        for (size_t at = r.find(what); at != std::string::npos; at = r.find(what, at + 1)) ++n;
        return n;
    };
    for (const std::string& r : rules) EXPECT_EQ(count(r, "#bf"), count(r, "magic#")) << r;
}

TEST_F(MagicSetsTest, RenamingForPrintingAvoidsTakenNames) {
    const std::string longName = "\"" + std::string(1000, 'n') + "\"";
    read("e(1,2). magic_p_bf(7). magic_p_bf_0(8). p(X,Y) :- e(X,Y). " + longName + "(X) :- p(X,Y). p(1,X), " +
         longName + "(1)?");
    addQueryRule(1);
    MagicSets m(IDB, Constraints, WConstraints, Query.answered(), false, MagicSetsOptions{});
    m.rewrite(false);
    renameGeneratedPredicates(m);
    EXPECT_EQ(PredicatesTable.getName(PredicatesTable.find("magic#p#bf").first), "magic_p_bf_1");
    const std::string printedLong = "magic_" + longName + "_b";
    EXPECT_EQ(PredicatesTable.getName(PredicatesTable.find("magic#" + longName + "#b").first), printedLong);
    // The old names still find the predicates.
    EXPECT_TRUE(PredicatesTable.find("magic#p#bf").second);
    EXPECT_TRUE(PredicatesTable.find(printedLong).second);
}

}  // namespace
