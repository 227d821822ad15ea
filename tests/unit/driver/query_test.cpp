// Query preparation and the variable count, on programs read from rule text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/settings.h"
#include "driver/query.h"
#include "input/parse_state.h"
#include "input/reader.h"
#include "parse_helpers.h"
#include "program_reset.h"

using namespace quarn;

namespace {

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::resetProgram();
        QueryGround = true;
        GroundQueryAsRule = false;
        FRONTEND = FRONTEND_PLAIN;
    }
    void TearDown() override {
        test_support::resetProgram();
        FRONTEND = FRONTEND_PLAIN;
        QueryGround = true;
        GroundQueryAsRule = false;
    }

    // Reads rule text as a rule file; no parse error is expected.
    static void read(const std::string& text) { test_support::readRuleFile(text, "q.dl"); }

    // prepareQuery with its standard error captured.
    static bool prepare(unsigned& added, std::string& err) {
        ::testing::internal::CaptureStderr();
        const bool ok = prepareQuery(&added);
        err = ::testing::internal::GetCapturedStderr();
        return ok;
    }

    template <typename T>
    static std::vector<std::string> lines(const std::vector<T>& items) {
        std::vector<std::string> out;
        for (const T& item : items) {
            std::ostringstream s;
            s << item;
            out.push_back(s.str());
        }
        return out;
    }
};

using Lines = std::vector<std::string>;

// What each reasoning mode makes of a query: the constraints (all with the
// query mark), the rules afterwards, and whether the query counts as ground.
TEST_F(QueryTest, TurnsTheQueryIntoConstraintsOrTheQueryRule) {
    struct Case {
        int mode;
        const char* program;
        Lines constraints;
        Lines rules;
        bool ground;
        bool asRule = false;  // GroundQueryAsRule
    };
    const Case cases[] = {
        // Plain reasoning: one constraint per literal, forbidding its complement.
        {FRONTEND_PLAIN, "a v b. a, not b?", {":- not a.", ":- b."}, {"a v b."}, true},
        // Cautious: one constraint of the whole query; a remaining answer set refutes it.
        {FRONTEND_CAUTIOUS, "a v b. a, not b?", {":- a, not b."}, {"a v b."}, true},
        // Brave and cautious, non-ground: the "#query" rule alone, no
        // constraint for the ground literal (the program has answer sets
        // also where the literal holds in none).
        {FRONTEND_BRAVE, "p(1). p(X), q(a)?", {}, {"#query(_0) :- p(_0), q(a)."}, false},
        {FRONTEND_CAUTIOUS, "p(1). p(X), not q(a)?", {}, {"#query(_0) :- p(_0), not q(a)."}, false},
        // Variables inside function terms make a literal non-ground too.
        {FRONTEND_BRAVE, "p(f(1)). p(f(Y))?", {}, {"#query(_0) :- p(f(_0))."}, false},
        // An anonymous variable is a variable of the query like any other.
        {FRONTEND_BRAVE, "p(1,2). p(X,_)?", {}, {"#query(_0,_1) :- p(_0,_1)."}, false},
        // With weak constraints a brave or cautious ground query becomes the
        // rule of "#query" without arguments: it is decided over the optimal
        // answer sets. Plain reasoning still filters by constraints.
        {FRONTEND_BRAVE, "a v b. :~ a. [1:1] a, not b?", {}, {"a v b.", "#query :- a, not b."}, true, true},
        {FRONTEND_CAUTIOUS, "a v b. :~ a. [1:1] a, not b?", {}, {"a v b.", "#query :- a, not b."}, true, true},
        {FRONTEND_PLAIN, "a v b. :~ a. [1:1] a?", {":- not a."}, {"a v b."}, true},
        // A "#max" or "#min" literal fails both ways over an empty set, so no
        // constraint forbids its complement: such literals form the body of
        // "#query", which a constraint requires. Other literals keep theirs.
        {FRONTEND_BRAVE,
         "a v b. a, #max{Z : s(Z)} >= 1, not #min{Y : s(Y)} < 3, #count{W : s(W)} > 0?",
         {":- not a.", ":- not 1 <= #count{_2 : s(_2)} <= 2147483647.", ":- not #query."},
         {"a v b.", "#query :- 1 <= #max{_0 : s(_0)} <= 2147483647, not 0 <= #min{_1 : s(_1)} <= 2."},
         true},
        {FRONTEND_PLAIN, "a v b. not #min{Z : s(Z)} < 3?", {":- not #query."},
         {"a v b.", "#query :- not 0 <= #min{_0 : s(_0)} <= 2."}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SetUp();
        FRONTEND = c.mode;
        read(c.program);
        unsigned added = 0;
        std::string err;
        ASSERT_TRUE(prepare(added, err));
        EXPECT_EQ(err, "");
        EXPECT_EQ(lines(Constraints), c.constraints);
        EXPECT_EQ(added, c.constraints.size());
        for (const CONSTRAINT& k : Constraints) EXPECT_TRUE(k.queryMark);
        EXPECT_EQ(lines(IDB), c.rules);
        EXPECT_EQ(QueryGround, c.ground);
        EXPECT_EQ(GroundQueryAsRule, c.asRule);
    }
}

TEST_F(QueryTest, QueryRuleHeadCoversEveryVariableNumberUpToTheHighest) {
    // Variables 0 and 2 only: the head still takes 0, 1 and 2, so that its
    // argument positions follow the numbering, and the variable count has a
    // slot for each of them.
    read("p(1,2).");
    FRONTEND = FRONTEND_BRAVE;
    const auto [p, found] = PredicatesTable.find("p");
    ASSERT_TRUE(found);
    CONJUNCTION query;
    query.add(LITERAL(ATOM(p, {TERM::variable(0), TERM::variable(2)}), false));
    Query.set(query, query);
    unsigned added = 0;
    std::string err;
    ASSERT_TRUE(prepare(added, err));
    EXPECT_EQ(lines(IDB), Lines{"#query(_0,_1,_2) :- p(_0,_2)."});
    EXPECT_EQ(PredicatesTable.getKind(IDB[0].getHead()->front().getPredIndex()), PREDICATE_NAMES::QUERY);
    EXPECT_TRUE(PredicatesTable.isHidden(IDB[0].getHead()->front().getPredIndex()));
    EXPECT_EQ(countProgramVariables(), 3u);
}

TEST_F(QueryTest, QueryRuleHeadLeavesOutVariablesLocalToAnAggregate) {
    // Y (1) lives only inside the aggregate: nothing outside binds it, so the
    // head takes X (0) and Z (2) alone; an answer never shows Y unbound.
    read("p(1). q(2). r(3). p(X), #count{Y : q(Y)} > 0, r(Z)?");
    FRONTEND = FRONTEND_BRAVE;
    unsigned added = 0;
    std::string err;
    ASSERT_TRUE(prepare(added, err));
    ASSERT_EQ(IDB.size(), 1u);
    std::ostringstream head;
    head << IDB[0].getHead()->front();
    EXPECT_EQ(head.str(), "#query(_0,_2)");
    EXPECT_EQ(IDB[0].getBody()->size(), 3u);
    EXPECT_FALSE(QueryGround);
    // A guard variable is the query's own: it stays.
    SetUp();
    FRONTEND = FRONTEND_BRAVE;
    read("q(2). r(3). #count{Y : q(Y)} = N, r(Z)?");
    ASSERT_TRUE(prepare(added, err));
    std::ostringstream head2;
    head2 << IDB[0].getHead()->front();
    EXPECT_EQ(head2.str(), "#query(_1,_2)");
}

TEST_F(QueryTest, RefusesWhatTheModeCannotAnswer) {
    struct Case {
        int mode;
        const char* program;
        const char* message;
    };
    const Case cases[] = {
        {FRONTEND_BRAVE, "a.", "No query supplied. Cannot continue.\n"},
        {FRONTEND_CAUTIOUS, "a.", "No query supplied. Cannot continue.\n"},
        {FRONTEND_PLAIN, "p(1). p(X)?", "Non-ground queries are only supported with brave and cautious reasoning.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SetUp();
        FRONTEND = c.mode;
        read(c.program);
        unsigned added = 0;
        std::string err;
        EXPECT_FALSE(prepare(added, err));
        EXPECT_EQ(err, c.message);
        EXPECT_TRUE(Constraints.empty());
        EXPECT_EQ(added, 0u);
    }
    // Without a query, plain reasoning has nothing to prepare.
    SetUp();
    read("a.");
    unsigned added = 0;
    std::string err;
    EXPECT_TRUE(prepare(added, err));
    EXPECT_TRUE(Constraints.empty());
}

// The variable count must give the instantiator a slot for every variable
// it binds, wherever the variable occurs.
TEST_F(QueryTest, VariableCountCoversEveryPlaceAVariableIsBound) {
    struct Case {
        const char* program;
        unsigned count;
    };
    const Case cases[] = {
        {"a. b :- a.", 0},
        {"q(1). p(X,Y) :- q(X), q(Y).", 2},
        // Constraints and weak constraints count too.
        {"q(1). :- q(X), q(Y), q(Z).", 3},
        {"q(1). :~ q(X), q(Y). [1:1]", 2},
        // The guard N (variable 1) of the aggregate occurs nowhere else in
        // the body: the aggregated variable Y is 0.
        {"q(1). c(N) :- #count{Y : q(Y)} = N.", 2},
        // A function term nests its variables.
        {"q(f(1,2)). p(Z) :- q(f(Y,Z)).", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SetUp();
        read(c.program);
        unsigned highest = 0;
        const bool found = getMaxVarOfProgram(&highest);
        EXPECT_EQ(found, c.count != 0);
        EXPECT_EQ(countProgramVariables(), c.count);
    }
}

TEST_F(QueryTest, VariableCountCoversHeadOnlyVariablesAndWeakConstraintTerms) {
    read("q(1).");
    const auto [q, found] = PredicatesTable.find("q");
    ASSERT_TRUE(found);
    // A head variable (4) that no body literal holds.
    DISJUNCTION head{ATOM(q, {TERM::variable(4)})};
    CONJUNCTION body;
    body.add(LITERAL(ATOM(q, {TERM::variable(0)}), false));
    IDB.emplace_back(std::move(head), std::move(body));
    EXPECT_EQ(countProgramVariables(), 5u);

    // A weak constraint whose level is a variable (6) of its own.
    CONJUNCTION wbody;
    wbody.add(LITERAL(ATOM(q, {TERM::variable(1)}), false));
    WConstraints.emplace_back(std::move(wbody), TERM::integer(1000), TERM::variable(6));
    EXPECT_EQ(countProgramVariables(), 7u);
}

}  // namespace
