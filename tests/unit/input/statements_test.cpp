// Statement processing of the rule-language reader: rule storing and
// equality elimination, safety checks, objects, database directive records.
// Inputs are built with the core API and the functions are called directly.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/aggregate.h"
#include "core/builtins.h"
#include "core/complex_term.h"
#include "core/names_table.h"
#include "core/object.h"
#include "core/program.h"
#include "input/directives.h"
#include "input/objects.h"
#include "input/parse_state.h"
#include "input/rule_store.h"
#include "input/safety.h"

using namespace quarn;

namespace {

TERM V(unsigned n) { return TERM::variable(n); }
TERM C(const char* name) { return TERM::constant(name); }
TERM I(int v) { return TERM::integer(v); }
TERM F(const char* functor, std::vector<TERM> args) {
    return ComplexTermsTable.intern(COMPLEX_TERM::function(FunctorsTable.add(functor).first, std::move(args)));
}

ATOM A(const char* pred, std::vector<TERM> args = {}) { return ATOM(pred, std::move(args), PREDICATE_NAMES::UNKNOWN); }

// A built-in atom, registered as the parser registers it.
ATOM B(int id, std::vector<TERM> args) {
    ATOM a(makeBuiltin(id)->getName(), std::move(args), PREDICATE_NAMES::BUILTIN);
    BuiltinRegistry.registerBuiltin(a.getPredIndex(), makeBuiltin(id));
    return a;
}
ATOM Eq(TERM a, TERM b) { return B(0, {a, b}); }

// The aggregate literal  lower <= #count{vars : conj} <= upper.
ATOM Count(TERM lower, TERM upper, std::vector<TERM> vars, std::vector<LITERAL> conj, bool assignment) {
    CONJUNCTION c;
    for (const LITERAL& l : conj) c.add(l);
    auto agg = std::make_unique<AGGREGATEATOM>(makeAggregateFunction(AGGREGATEFUNCTION::COUNT, std::move(vars), c),
                                               lower, true, upper, true, assignment);
    return ATOM("#count", std::move(agg));
}

LITERAL P(ATOM a) { return LITERAL(std::move(a), false); }
LITERAL N(ATOM a) { return LITERAL(std::move(a), true); }

CONJUNCTION Body(std::vector<LITERAL> lits) {
    CONJUNCTION c;
    for (const LITERAL& l : lits) c.add(l);
    return c;
}
RULE Rule(std::vector<ATOM> head, std::vector<LITERAL> body) { return RULE(DISJUNCTION(std::move(head)), Body(std::move(body))); }
RULE Fact(std::vector<ATOM> head) { return RULE(DISJUNCTION(std::move(head))); }

std::string text(const RULE& r) {
    std::ostringstream out;
    if (r.getHead())
        for (size_t i = 0; i < r.getHead()->size(); ++i) out << (i ? " v " : "") << (*r.getHead())[i];
    if (r.getBody()) {
        out << " :- ";
        for (size_t i = 0; i < r.getBody()->size(); ++i) out << (i ? ", " : "") << (*r.getBody())[i];
    }
    return out.str();
}

std::vector<std::string> texts(const std::vector<RULE>& rules) {
    std::vector<std::string> out;
    for (const RULE& r : rules) out.push_back(text(r));
    return out;
}

std::vector<std::string> factTexts(const VATOMSET& facts, const ATOM& ofPredicate) {
    std::vector<std::string> out;
    if (ofPredicate.getPredIndex() >= facts.size()) return out;
    for (const ATOM& a : facts[ofPredicate.getPredIndex()]) {
        std::ostringstream s;
        s << a;
        out.push_back(s.str());
    }
    return out;
}

PREDICATE_NAMES::TYPE kindOf(const char* pred) { return PredicatesTable.getKind(PredicatesTable.find(pred).first); }

// Fresh program state; predicate names differ between tests, since the
// predicate table keeps its kinds for the whole process.
class Statements : public ::testing::Test {
protected:
    void SetUp() override {
        clear();
        registerDefaultObject();
        InternalParse = false;
        CurrentFileName = "t.dl";
        LineNumber = 7;
    }
    // Leaves the shared state as the next test of the executable expects it.
    void TearDown() override {
        clear();
        InternalParse = true;
        CurrentFileName.clear();
        LineNumber = 1;
    }
    static void clear() {
        IDB.clear();
        EDB.clear();
        Objects.clear();
        CurrentObject = 0;
        RulesGround = true;
        ParseErrors = 0;
        StatementVariableCount = 0;
        StatementVariables.clear();
        ODBCImports.clear();
    }

    // Stores the rule with the statement's variable scope set as the parser
    // would; returns what went to standard error.
    std::string store(RULE r, unsigned variables = 0) {
        StatementVariableCount = variables;
        if (variables) StatementVariables["X"] = 0;
        testing::internal::CaptureStderr();
        storeRule(r);
        return testing::internal::GetCapturedStderr();
    }
};

// ---------------------------------------------------------------- storing

TEST_F(Statements, FactsOfAPredicateWithRulesEndInIdbWhateverTheOrder) {
    // Fact first: it moves into IDB ahead of the rule.
    store(Fact({A("sa_p", {I(1)})}));
    EXPECT_EQ(kindOf("sa_p"), PREDICATE_NAMES::EDB);
    store(Rule({A("sa_p", {V(0)})}, {P(A("sa_q", {V(0)}))}), 1);
    EXPECT_TRUE(factTexts(EDB, A("sa_p", {I(1)})).empty());
    EXPECT_EQ(texts(IDB), (std::vector<std::string>{"sa_p(1)", "sa_p(_0) :- sa_q(_0)"}));
    EXPECT_EQ(kindOf("sa_p"), PREDICATE_NAMES::IDB);

    // Rule first: the fact follows it.
    IDB.clear();
    store(Rule({A("sb_p", {V(0)})}, {P(A("sb_q", {V(0)}))}), 1);
    store(Fact({A("sb_p", {I(1)})}));
    EXPECT_TRUE(factTexts(EDB, A("sb_p", {I(1)})).empty());
    EXPECT_EQ(texts(IDB), (std::vector<std::string>{"sb_p(_0) :- sb_q(_0)", "sb_p(1)"}));
    EXPECT_EQ(kindOf("sb_p"), PREDICATE_NAMES::IDB);
    EXPECT_EQ(ParseErrors, 0);
}

TEST_F(Statements, FactPathAndRulePath) {
    store(Fact({A("fp_p", {I(1)})}));
    store(Fact({A("fp_p", {I(1)})}));
    store(Fact({A("fp_p", {I(2)})}));
    EXPECT_EQ(factTexts(EDB, A("fp_p", {I(1)})), (std::vector<std::string>{"fp_p(1)", "fp_p(2)"}));

    // "a :- ." has an empty body and is a fact all the same.
    RULE noBody(DISJUNCTION{A("fp_a")});
    store(noBody);
    EXPECT_EQ(factTexts(EDB, A("fp_a")), (std::vector<std::string>{"fp_a"}));

    // A disjunctive fact is a rule.
    store(Fact({A("fp_b"), A("fp_c")}));
    EXPECT_EQ(texts(IDB), (std::vector<std::string>{"fp_b v fp_c"}));
    EXPECT_EQ(kindOf("fp_b"), PREDICATE_NAMES::IDB);
    EXPECT_EQ(kindOf("fp_c"), PREDICATE_NAMES::IDB);
    EXPECT_TRUE(RulesGround);
}

TEST_F(Statements, RulesGroundIsClearedByRulesWithVariablesOnly) {
    store(Fact({A("rg_p", {I(1)})}));
    store(Rule({A("rg_a")}, {P(A("rg_p", {I(1)}))}));
    EXPECT_TRUE(RulesGround);
    // A rule handed over by a front-end outside any parsed statement has no
    // variable scope, but its variables count all the same.
    store(Rule({A("rg_b", {V(0)})}, {P(A("rg_p", {V(0)}))}), 0);
    EXPECT_FALSE(RulesGround);
}

TEST_F(Statements, UnsafeRuleIsReportedCountedAndNotStored) {
    const std::string err = store(Fact({A("us_p", {V(0)})}), 1);
    EXPECT_EQ(err, "t.dl: line 7: Rule is not safe.\n");
    EXPECT_EQ(ParseErrors, 1);
    EXPECT_TRUE(IDB.empty());
    EXPECT_TRUE(factTexts(EDB, A("us_p", {V(0)})).empty());
    EXPECT_EQ(StatementVariableCount, 0u) << "the statement's variable scope ends with the rule";
    EXPECT_TRUE(StatementVariables.empty());
    EXPECT_TRUE(RulesGround);
}

// The parser stores a plain fact with storeFact, without building the rule.
// Oracle: the same script of statements run once with every fact through
// storeRule and once through storeFact (on predicates of their own, since
// kinds stay in the predicate table) must leave the same program, the same
// messages and the same counts.
TEST_F(Statements, StoreFactDoesWhatStoreRuleDoesForAFact) {
    struct Step {
        enum { FACT, RULE, OBJECT, CHILD, DEFAULT } what;
        const char* pred;
        std::vector<TERM> args;
    };
    const auto script = [](const std::string& x) -> std::vector<Step> {
        const TERM f = F("sf_f", {C("a"), I(7)});
        const TERM g = F("sf_f", {V(0), I(7)});  // not ground
        return {
            {Step::FACT, "p", {I(2)}},          {Step::FACT, "p", {I(1)}},  {Step::FACT, "p", {I(2)}},
            {Step::FACT, "p", {f}},             {Step::FACT, "p", {C("c")}}, {Step::FACT, "a", {}},
            {Step::FACT, "a", {}},              {Step::FACT, "p", {V(0)}},  {Step::FACT, "p", {g}},
            {Step::RULE, "q", {}},              {Step::FACT, "q", {I(3)}},  {Step::FACT, "r", {I(1)}},
            {Step::FACT, "r", {I(0)}},          {Step::RULE, "r", {}},      {Step::FACT, "r", {I(4)}},
            {Step::OBJECT, "o1", {}},           {Step::FACT, "t", {I(1)}},  {Step::FACT, "-t", {I(2)}},
            {Step::CHILD, "o2", {}},            {Step::FACT, "-t", {I(1)}}, {Step::FACT, "t", {I(2)}},
            {Step::FACT, "u", {I(1)}},          {Step::RULE, "-t", {}},     {Step::FACT, "-t", {I(1)}},
            {Step::DEFAULT, "", {}},            {Step::FACT, "-t", {I(1)}}, {Step::FACT, "t", {I(9)}},
        };
        (void)x;
    };
    const auto run = [&](const std::string& x, bool throughStoreFact) {
        const auto name = [&](const char* pred) {
            return pred[0] == '-' ? "-" + x + (pred + 1) : x + pred;
        };
        std::string err;
        std::vector<unsigned> lastObject;
        for (const Step& step : script(x)) {
            const std::string pred = name(step.pred);
            switch (step.what) {
            case Step::FACT: {
                const ATOM a(pred, step.args, PREDICATE_NAMES::UNKNOWN);
                testing::internal::CaptureStderr();
                if (throughStoreFact)
                    storeFact(a.getPredIndex(), step.args.data(), unsigned(step.args.size()));
                else
                    storeRule(Fact({a}));
                err += testing::internal::GetCapturedStderr();
                break;
            }
            case Step::RULE:
                store(Rule({ATOM(pred, {V(0)}, PREDICATE_NAMES::UNKNOWN)}, {P(A("sf_s", {V(0)}))}), 1);
                break;
            case Step::OBJECT:
                lastObject = {startObject(pred, nullptr)};
                break;
            case Step::CHILD:
                startObject(pred, std::make_unique<std::vector<unsigned>>(lastObject));
                break;
            case Step::DEFAULT:
                CurrentObject = 0;
                break;
            }
        }
        // Everything stored, with the run's prefix taken out of the names.
        std::ostringstream out;
        const auto show = [&](const auto& item) {
            std::ostringstream s;
            s << item;
            std::string t = s.str();
            for (size_t at; (at = t.find(x)) != std::string::npos;) t.erase(at, x.size());
            out << t << " ";
        };
        for (const OID& o : Objects) {
            out << "| facts: ";
            for (size_t p = o.facts->next(0); p < o.facts->size(); p = o.facts->next(p + 1))
                for (const ATOM& a : (*o.facts)[p]) show(a);
            out << "rules: ";
            for (const RULE& r : *o.rules) show(text(r));
            out << "overrides: ";
            if (o.overrides)
                for (const ATOM& a : *o.overrides) show(a);
        }
        for (const char* pred : {"p", "a", "q", "r", "t", "-t", "u"})
            out << pred << ":" << int(PredicatesTable.getKind(PredicatesTable.find(name(pred)).first)) << " ";
        out << "errors: " << ParseErrors << " " << err << " variables: " << StatementVariableCount;
        clear();
        registerDefaultObject();
        return out.str();
    };
    const std::string byRule = run("sf1_", false);
    const std::string byFact = run("sf2_", true);
    EXPECT_EQ(byFact, byRule);
    // The script reaches every case: duplicates, an unsafe fact, facts of
    // predicates with rules, moved facts, objects and their override sets.
    EXPECT_NE(byRule.find("facts: p(c) p(1) p(2) p(sf_f(a,7)) a t(9) "), std::string::npos) << byRule;
    EXPECT_NE(byRule.find("Rule is not safe"), std::string::npos) << byRule;
    EXPECT_NE(byRule.find("errors: 2"), std::string::npos) << byRule;
    EXPECT_NE(byRule.find("q(3) r(0) r(1) r(_0) :- sf_s(_0) r(4) -t(1) "), std::string::npos) << byRule;
    EXPECT_NE(byRule.find("overrides: t(1) -t(2) "), std::string::npos) << byRule;
}

// ------------------------------------------------------ equality elimination

TEST_F(Statements, EqualityEliminationCases) {
    struct Case {
        const char* what;
        RULE rule;
        std::string stored;
    };
    const TERM X = V(0), Y = V(1);
    std::vector<Case> cases;
    cases.push_back({"variable == integer", Rule({A("ee_p", {X})}, {P(A("ee_q", {X})), P(Eq(X, I(3)))}),
                     "ee_p(3) :- ee_q(3), ==(3,3)"});
    cases.push_back({"constant == variable", Rule({A("ee_p", {X})}, {P(A("ee_q", {X})), P(Eq(C("a"), X))}),
                     "ee_p(a) :- ee_q(a), ==(a,a)"});
    cases.push_back({"two variables", Rule({A("ee_r", {X, Y})}, {P(A("ee_s", {X, Y})), P(Eq(X, Y))}),
                     "ee_r(_0,_1) :- ee_s(_0,_1), ==(_0,_1)"});
    cases.push_back({"two values", Rule({A("ee_p", {X})}, {P(A("ee_q", {X})), P(Eq(C("a"), C("b")))}),
                     "ee_p(_0) :- ee_q(_0), ==(a,b)"});
    cases.push_back({"function term value", Rule({A("ee_p", {X})}, {P(A("ee_q", {X})), P(Eq(X, F("ee_f", {C("a")})))}),
                     "ee_p(_0) :- ee_q(_0), ==(_0,ee_f(a))"});
    // Inside function terms, in the head and in the body.
    cases.push_back({"function terms",
                     Rule({A("ee_p", {F("ee_f", {X})})}, {P(A("ee_q", {F("ee_g", {F("ee_h", {X}), Y})})),
                                                         P(A("ee_t", {Y})), P(Eq(X, I(1)))}),
                     "ee_p(ee_f(1)) :- ee_q(ee_g(ee_h(1),_1)), ee_t(_1), ==(1,1)"});
    // Negative literals are rewritten too, or X would be left unbound there.
    cases.push_back({"negative literal",
                     Rule({A("ee_p", {X})}, {P(A("ee_q", {X})), P(Eq(X, I(3))), N(A("ee_u", {X}))}),
                     "ee_p(3) :- ee_q(3), ==(3,3), not ee_u(3)"});
    // A negated equality binds nothing and is not a substitution.
    cases.push_back({"negated equality", Rule({A("ee_p", {X})}, {P(A("ee_q", {X})), N(Eq(X, I(3)))}),
                     "ee_p(_0) :- ee_q(_0), not ==(_0,3)"});
    for (Case& c : cases) {
        IDB.clear();
        ParseErrors = 0;
        const std::string err = store(c.rule, 2);
        EXPECT_EQ(err, "") << c.what;
        ASSERT_EQ(IDB.size(), 1u) << c.what;
        EXPECT_EQ(text(IDB[0]), c.stored) << c.what;
    }
}

TEST_F(Statements, EqualityEliminationRewritesTheCallersRuleAndStoresACopy) {
    RULE r = Rule({A("ec_p", {V(0)})}, {P(A("ec_q", {V(0)})), P(Eq(V(0), I(5)))});
    StatementVariableCount = 1;
    storeRule(r);
    EXPECT_EQ(text(r), "ec_p(5) :- ec_q(5), ==(5,5)");
    r.getBody()->remove(0);
    ASSERT_EQ(IDB.size(), 1u);
    EXPECT_EQ(text(IDB[0]), "ec_p(5) :- ec_q(5), ==(5,5)");
}

TEST_F(Statements, EqualityEliminationInAggregatesAndConstraintBodies) {
    // q(Z), N = #count{Y : ea_aux(Z,Y)}, Z == a, N == 2: the inner atom gets
    // a, both guards 2, and the aggregate is no longer an assignment.
    const TERM Z = V(0), Nv = V(1), Y = V(2);
    CONJUNCTION body = Body({P(A("ea_q", {Z})), P(Count(Nv, Nv, {Y}, {P(A("ea_aux", {Z, Y}))}, true)),
                             P(Eq(Z, C("a"))), P(Eq(Nv, I(2)))});
    eliminateEqualityBuiltins(body);
    const AGGREGATEATOM& agg = body[1].getAtom().getAggregate();
    EXPECT_EQ(agg.lowerGuard, I(2));
    EXPECT_EQ(agg.upperGuard, I(2));
    EXPECT_FALSE(agg.isAssignment) << "a value guard cannot be assigned";
    std::ostringstream inner;
    inner << agg.getFunction().getConjunction()[0].getAtom();
    EXPECT_EQ(inner.str(), "ea_aux(a,_2)");
    EXPECT_TRUE(isSafeConjunction(body));
}

// ------------------------------------------------------------------ safety

TEST_F(Statements, SafetyOfRules) {
    const TERM X = V(0), Y = V(1), Z = V(2);
    struct Case {
        const char* what;
        RULE rule;
        bool safe;
    };
    std::vector<Case> cases;
    cases.push_back({"p(X) :- q(X)", Rule({A("sf_p", {X})}, {P(A("sf_q", {X}))}), true});
    cases.push_back({"p(X) :- not q(X)", Rule({A("sf_p", {X})}, {N(A("sf_q", {X}))}), false});
    cases.push_back({"p(X) :- q(Y), X = Y + 1", Rule({A("sf_p", {X})}, {P(A("sf_q", {Y})), P(B(12, {Y, I(1), X}))}), true});
    cases.push_back({"p(X) :- q(Y), X < Y", Rule({A("sf_p", {X})}, {P(A("sf_q", {Y})), P(B(2, {X, Y}))}), false});
    cases.push_back({"p(Z) :- Z = Y + 1, q(Y)", Rule({A("sf_p", {Z})}, {P(B(12, {Y, I(1), Z})), P(A("sf_q", {Y}))}), true});
    cases.push_back({"p(Z) :- Z = Y + 1, Y = X + 1, q(X)",
                     Rule({A("sf_p", {Z})}, {P(B(12, {Y, I(1), Z})), P(B(12, {X, I(1), Y})), P(A("sf_q", {X}))}), true});
    cases.push_back({"p(X) :- q(X), #succ(Y, X): input unbound",
                     Rule({A("sf_p", {X})}, {P(A("sf_q", {X})), P(B(8, {Y, X}))}), false});
    cases.push_back({"p(f(X,Y)) :- q(X)", Rule({A("sf_p", {F("sf_f", {X, Y})})}, {P(A("sf_q", {X}))}), false});
    cases.push_back({"p(f(g(X),Y)) :- q(X)", Rule({A("sf_p", {F("sf_f", {F("sf_g", {X}), Y})})}, {P(A("sf_q", {X}))}), false});
    cases.push_back({"p(f(a)) :- q(X)", Rule({A("sf_p", {F("sf_f", {C("a")})})}, {P(A("sf_q", {X}))}), true});
    cases.push_back({"p(X) :- q(f(g(X)))", Rule({A("sf_p", {X})}, {P(A("sf_q", {F("sf_f", {F("sf_g", {X})})}))}), true});
    cases.push_back({"a(X) v b.", Fact({A("sf_a", {X}), A("sf_b")}), false});
    cases.push_back({"p(X) :- q(X), not X == 3", Rule({A("sf_p", {X})}, {P(A("sf_q", {X})), N(Eq(X, I(3)))}), true});
    cases.push_back({"p(X) :- not X == 3", Rule({A("sf_p", {X})}, {N(Eq(X, I(3)))}), false});
    cases.push_back({"p(X) :- q(X), not #succ(X, Y): a negated output binds nothing",
                     Rule({A("sf_p", {X})}, {P(A("sf_q", {X})), N(B(8, {X, Y}))}), false});
    cases.push_back({"p :- q(X), not r(X, Y)", Rule({A("sf_z")}, {P(A("sf_q", {X})), N(A("sf_r", {X, Y}))}), false});
    cases.push_back({"p :- q(X), not r, not s(X)", Rule({A("sf_z")}, {P(A("sf_q", {X})), N(A("sf_t")), N(A("sf_s", {X}))}), true});
    for (const Case& c : cases) EXPECT_EQ(isSafeRule(c.rule), c.safe) << c.what;
}

TEST_F(Statements, EqualitiesThroughStoreRule) {
    const TERM X = V(0);
    EXPECT_EQ(store(Rule({A("ne_p", {X})}, {P(A("ne_q", {X})), N(Eq(X, I(3)))}), 1), "");
    EXPECT_EQ(store(Rule({A("ne_p", {X})}, {N(Eq(X, I(3)))}), 1), "t.dl: line 7: Rule is not safe.\n");
    // A positive equality alone is a test; it is safe once eliminated.
    EXPECT_FALSE(isSafeRule(Rule({A("ne_p", {X})}, {P(Eq(X, I(3)))})));
    EXPECT_EQ(store(Rule({A("ne_p", {X})}, {P(Eq(X, I(3)))}), 1), "");
    EXPECT_EQ(texts(IDB), (std::vector<std::string>{"ne_p(_0) :- ne_q(_0), not ==(_0,3)", "ne_p(3) :- ==(3,3)"}));
    EXPECT_EQ(ParseErrors, 1);
}

TEST_F(Statements, EqualityBindsOnlyAVariableToAValue) {
    const TERM X = V(0), Y = V(1);
    EXPECT_TRUE(isSafeVariable(Body({P(Eq(X, I(3)))}), X));
    EXPECT_TRUE(isSafeVariable(Body({P(Eq(C("a"), X))}), X));
    EXPECT_FALSE(isSafeVariable(Body({P(Eq(X, Y))}), X));
    EXPECT_FALSE(isSafeVariable(Body({P(Eq(X, Y))}), Y));
    EXPECT_FALSE(isSafeVariable(Body({N(Eq(X, I(3)))}), X));
    EXPECT_FALSE(isSafeVariable(Body({N(A("sv_q", {X}))}), X));
}

TEST_F(Statements, SafetyOfAggregates) {
    const TERM X = V(0), Y = V(1), Z = V(2);
    auto r = [&](TERM t) { return P(A("sg_r", {t})); };
    // p(X) :- X = #count{Y : r(Y)}: an assignment binds its guard.
    EXPECT_TRUE(isSafeRule(Rule({A("sg_p", {X})}, {P(Count(X, X, {Y}, {r(Y)}, true))})));
    // p(X) :- q(X), Z <= #count{Y : r(Y)}: a variable guard must be bound.
    EXPECT_FALSE(isSafeRule(
        Rule({A("sg_p", {X})}, {P(A("sg_q", {X})), P(Count(Z, I(2147483647), {Y}, {r(Y)}, false))})));
    // A negated literal of the conjunction may use a variable bound in the
    // enclosing body or in the conjunction itself, not one bound nowhere.
    auto agg = [&](LITERAL inner) { return P(Count(I(1), I(2147483647), {Y}, {r(Y), inner}, false)); };
    EXPECT_TRUE(isSafeConjunction(Body({P(A("sg_q", {Z})), agg(N(A("sg_s", {Y, Z})))})));
    EXPECT_TRUE(isSafeConjunction(Body({agg(N(A("sg_s1", {Y})))})));
    EXPECT_FALSE(isSafeConjunction(Body({agg(N(A("sg_s", {Y, Z})))})));
    // A negated equality in the conjunction does not bind Z for itself.
    EXPECT_FALSE(isSafeConjunction(Body({agg(N(Eq(Z, I(1))))})));
    // A negated aggregate waits for its guards like a positive one.
    EXPECT_FALSE(isSafeConjunction(Body({N(Count(Z, Z, {Y}, {r(Y)}, false))})));
    EXPECT_TRUE(isSafeConjunction(Body({P(A("sg_q", {Z})), N(Count(Z, Z, {Y}, {r(Y)}, false))})));
}

TEST_F(Statements, SafetyOfWeightAndLevel) {
    const TERM W = V(0), L = V(1);
    const CONJUNCTION body = Body({P(A("wl_q", {W}))});
    EXPECT_TRUE(isSafeWeightLevel(W, I(1), body));
    EXPECT_TRUE(isSafeWeightLevel(I(1000), W, body));
    EXPECT_FALSE(isSafeWeightLevel(W, L, body));
    EXPECT_FALSE(isSafeWeightLevel(L, I(1), body));
}

// ----------------------------------------------------------------- objects

TEST_F(Statements, ObjectStatementsGoToTheObjectsRecords) {
    startObject("ob_o1", nullptr);
    OID* o1 = &Objects[1];
    store(Fact({A("ob_p", {I(1)})}));
    store(Rule({A("ob_r", {V(0)})}, {P(A("ob_p", {V(0)}))}), 1);
    // A fact of a predicate that already has rules stays with the object.
    store(Fact({A("ob_r", {I(5)})}));
    EXPECT_EQ(factTexts(*o1->facts, A("ob_p", {I(1)})), (std::vector<std::string>{"ob_p(1)"}));
    EXPECT_EQ(texts(*o1->rules), (std::vector<std::string>{"ob_r(_0) :- ob_p(_0)", "ob_r(5)"}));
    EXPECT_TRUE(IDB.empty());
    EXPECT_TRUE(factTexts(EDB, A("ob_p", {I(1)})).empty());

    // The same outside: EDB and IDB.
    CurrentObject = 0;
    store(Fact({A("ob_p", {I(2)})}));
    EXPECT_EQ(factTexts(EDB, A("ob_p", {I(1)})), (std::vector<std::string>{"ob_p(2)"}));

    // p gets a rule outside: every object's p facts become rules of that
    // same object; none leaks into another object's records.
    store(Rule({A("ob_p", {V(0)})}, {P(A("ob_s", {V(0)}))}), 1);
    o1 = &Objects[1];
    EXPECT_TRUE(factTexts(*o1->facts, A("ob_p", {I(1)})).empty());
    EXPECT_TRUE(factTexts(EDB, A("ob_p", {I(1)})).empty());
    EXPECT_EQ(texts(*o1->rules), (std::vector<std::string>{"ob_r(_0) :- ob_p(_0)", "ob_r(5)", "ob_p(1)"}));
    EXPECT_EQ(texts(IDB), (std::vector<std::string>{"ob_p(2)", "ob_p(_0) :- ob_s(_0)"}));
}

// Each object's facts take room for the predicates of its own facts only,
// however many predicates the other objects have: reading many objects
// stays linear. Moving one predicate's facts to rules makes no room in the
// objects without that predicate.
TEST_F(Statements, ObjectFactsHoldTheirOwnPredicatesOnly) {
    const int count = 50;
    for (int k = 0; k < count; ++k) {
        const std::string p = "of_p" + std::to_string(k);
        startObject("of_o" + std::to_string(k), nullptr);
        store(Fact({A(p.c_str(), {I(k)})}));
        store(Fact({A(p.c_str(), {I(k + 1)})}));
    }
    CurrentObject = 0;
    store(Rule({A("of_p7", {V(0)})}, {P(A("of_s", {V(0)}))}), 1);
    for (int k = 0; k < count; ++k) {
        const VATOMSET& facts = *Objects[size_t(k) + 1].facts;
        std::vector<size_t> predicates;
        for (size_t p = facts.next(0); p < facts.size(); p = facts.next(p + 1)) predicates.push_back(p);
        const ATOM own = A(("of_p" + std::to_string(k)).c_str(), {I(k)});
        EXPECT_EQ(predicates, (std::vector<size_t>{own.getPredIndex()})) << k;
        EXPECT_EQ(facts.contains(own), k != 7) << k;
        EXPECT_EQ(facts.count(), k == 7 ? 0u : 2u) << k;
    }
    EXPECT_EQ(texts(*Objects[8].rules), (std::vector<std::string>{"of_p7(7)", "of_p7(8)"}));
}

TEST_F(Statements, ParentLookup) {
    startObject("pl_o1", nullptr);
    startObject("pl_o1", nullptr);  // a second object of the same name
    startObject("pl_o2", nullptr);
    ConstantsTable.add("pl_notanobject");

    std::vector<unsigned> parents;
    lookupObjectIdentifier(parents, "pl_o2");
    lookupObjectIdentifier(parents, "pl_o1");
    EXPECT_EQ(parents, (std::vector<unsigned>{3, 1}));
    EXPECT_EQ(ParseErrors, 0);

    for (const char* unknown : {"pl_o9", "pl_notanobject"}) {
        testing::internal::CaptureStderr();
        std::vector<unsigned>& same = lookupObjectIdentifier(parents, unknown);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "t.dl: line 7: Undefined object identifier.\n");
        EXPECT_EQ(&same, &parents);
    }
    EXPECT_EQ(parents, (std::vector<unsigned>{3, 1}));
    EXPECT_EQ(ParseErrors, 2);
}

TEST_F(Statements, OverrideSets) {
    const ATOM p1 = A("ov_p", {I(1)});
    A("-ov_p", {I(1)});
    A("ov_q", {I(1)});
    auto parentsOf = [](std::vector<unsigned> list) { return std::make_unique<std::vector<unsigned>>(list); };
    auto overrides = [](unsigned o) { return Objects[o].overrides ? Objects[o].overrides->size() : 0u; };

    const unsigned o1 = startObject("ov_o1", nullptr);
    store(Fact({A("ov_p", {I(1)})}));
    const unsigned o2 = startObject("ov_o2", nullptr);
    store(Rule({A("ov_p", {I(1)})}, {P(A("ov_s"))}));
    const unsigned o3 = startObject("ov_o3", parentsOf({o1}));
    store(Fact({A("ov_q", {I(1)})}));  // q has no complement: nothing recorded
    EXPECT_EQ(overrides(o1), 0u);
    store(Fact({A("-ov_p", {I(1)})}));
    EXPECT_TRUE(Objects[o1].overrides->contains(p1));

    // o4 : o1, o2 { -p(1). }: o1 already holds p(1), o2 must be marked all
    // the same (it states p(1) as a rule head).
    const unsigned o4 = startObject("ov_o4", parentsOf({o1, o2}));
    store(Fact({A("-ov_p", {I(1)})}));
    EXPECT_TRUE(Objects[o2].overrides->contains(p1));
    EXPECT_EQ(overrides(o1), 1u);

    // o5 : o4 { -p(1) :- t. } marks nobody new (o4 states -p(1), not p(1)),
    // and reaches the ancestors through o4; o3 is no ancestor.
    Objects[o1].overrides->clear();
    Objects[o2].overrides->clear();
    startObject("ov_o5", parentsOf({o4}));
    store(Rule({A("-ov_p", {I(1)})}, {P(A("ov_t"))}));
    EXPECT_TRUE(Objects[o1].overrides->contains(p1));
    EXPECT_TRUE(Objects[o2].overrides->contains(p1));
    EXPECT_EQ(overrides(o3), 0u);
    EXPECT_EQ(overrides(o4), 0u);

    // -p now has a rule: a fact of it is kept as a rule of the object and
    // still marks the ancestors.
    Objects[o1].overrides->clear();
    startObject("ov_o7", parentsOf({o1}));
    store(Fact({A("-ov_p", {I(1)})}));
    EXPECT_EQ(kindOf("-ov_p"), PREDICATE_NAMES::IDB);
    EXPECT_EQ(texts(*Objects.back().rules), (std::vector<std::string>{"-ov_p(1)"}));
    EXPECT_TRUE(Objects[o1].overrides->contains(p1));
    EXPECT_EQ(ParseErrors, 0);

    // Without a parent clause nothing is recorded anywhere.
    Objects[o1].overrides->clear();
    startObject("ov_o6", nullptr);
    store(Fact({A("-ov_p", {I(1)})}));
    EXPECT_EQ(overrides(o1), 0u);
}

TEST_F(Statements, DefaultObjectIsRegisteredOnce) {
    ASSERT_EQ(Objects.size(), 1u);
    EXPECT_EQ(registerDefaultObject(), 0u);
    ASSERT_EQ(Objects.size(), 1u);
    EXPECT_STREQ(Objects[0].objectTerm.getName(), "#defaultobject");
    EXPECT_EQ(Objects[0].facts, &EDB);
    EXPECT_EQ(Objects[0].rules, &IDB);
    EXPECT_EQ(Objects[0].parents, nullptr);
    EXPECT_EQ(Objects[0].overrides, nullptr);
}

// -------------------------------------------------------------- directives

TEST_F(Statements, ImportsAreGroupedByDataSource) {
    const std::vector<std::pair<const char*, const char*>> read = {
        {"A", "a1"}, {"B", "b1"}, {"A", "a2"}, {"C", "c1"}, {"B", "b2"}, {"A", "a3"}};
    for (const auto& [source, query] : read) addODBCImport(source, "u", "pw", query, "pred", "");
    std::vector<std::string> order;
    for (const ODBC_IMPORT& i : ODBCImports) order.push_back(i.query);
    EXPECT_EQ(order, (std::vector<std::string>{"a3", "a2", "a1", "b2", "b1", "c1"}));

    const ODBC_IMPORT& first = ODBCImports[0];
    EXPECT_EQ(first.dataSource, "A");
    EXPECT_EQ(first.user, "u");
    EXPECT_EQ(first.password, "pw");
    EXPECT_EQ(first.predicate, "pred");
    EXPECT_EQ(first.types, "");
}

// A printer would put the password on a stream sooner or later.
template <typename T>
concept Printable = requires(std::ostream& out, const T& t) { out << t; };
static_assert(!Printable<ODBC_IMPORT> && !Printable<ODBC_EXPORT>, "directive records must not be printable");

}  // namespace
