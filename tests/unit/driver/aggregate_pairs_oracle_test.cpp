// Bodies and queries with two or three aggregates that share their function,
// guards, aggregated variable and leading literals, against the same body
// read one aggregate at a time. Random programs over d(1..3) choose p(x) or
// q(x) and hold facts of r and s. Each aggregate adds a tail to the shared
// leading literals (possibly none, possibly the tail of another); the body
// stands in a rule, a constraint, a weak constraint or a query, ground or
// over d(Y). The oracle is the program in which each aggregate literal has a
// rule of its own, "agg<i> :- <literal>." ("agg<i>(Y) :- d(Y), <literal>."),
// and the body reads those atoms instead.
//
// In a rule, a constraint or a weak constraint two different aggregates of
// one body may not aggregate over the same variable, so the body is refused
// unless all its aggregates are the same literal; the same literal read
// twice is read once. A query evaluates each aggregate over its own
// conjunction: brave and cautious answers follow the oracle's answer sets.
// A non-ground query may also aggregate over Y itself, which d(Y) binds:
// that aggregate tests the value of Y, as "#f{X : <conjunction>, X == Y}"
// does in the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "query_oracle_support.h"
#include "support/run_quarn.h"

using namespace quarn::test;

namespace {

const char* const VariablesInOtherAggregate =
    "Variables to be aggregated over can not be used in a different aggregate atom";

enum FORM { RULE, CONSTRAINT, WEAK, QUERY };

struct AGGREGATE {
    bool negated = false;
    std::string tail;  // literals after the shared ones, "" for none
};

struct CASE {
    std::string facts;
    FORM form = RULE;
    bool ground = true;
    std::string function, lead, guard;  // guard: "> 1", "= Y", ...
    char variable = 'X';                // the aggregated variable
    std::vector<AGGREGATE> aggregates;

    std::string prefix() const { return ground ? "" : "d(Y), "; }
    std::string atom(const std::string& name) const { return ground ? name : name + "(Y)"; }

    // The aggregate literal as written: its variable `v` in place of A.
    std::string literal(const AGGREGATE& a, char v, const std::string& extra = "") const {
        std::string conjunction = lead + (a.tail.empty() ? "" : ", " + a.tail) + extra;
        for (char& ch : conjunction)
            if (ch == 'A') ch = v;
        return std::string(a.negated ? "not " : "") + function + "{" + v + " : " + conjunction + "} " + guard;
    }

    // The body under test and the oracle's body with its rules.
    std::string body() const {
        std::string text = prefix();
        for (size_t i = 0; i < aggregates.size(); ++i) text += (i ? ", " : "") + literal(aggregates[i], variable);
        return text;
    }
    std::string oracleRules() const {
        std::string text;
        for (size_t i = 0; i < aggregates.size(); ++i) {
            // Over Y itself: the aggregate tests the value of Y.
            const std::string l = variable == 'Y' ? literal(aggregates[i], 'X', ", X == Y")
                                                  : literal(aggregates[i], 'X');
            text += atom("agg" + std::to_string(i)) + " :- " + prefix() + l + ".\n";
        }
        return text;
    }
    std::string oracleBody() const {
        std::string text = prefix();
        for (size_t i = 0; i < aggregates.size(); ++i) text += (i ? ", " : "") + atom("agg" + std::to_string(i));
        return text;
    }

    std::string statement(const std::string& b) const {
        switch (form) {
        case RULE: return atom("h") + " :- " + b + ".\n";
        case CONSTRAINT: return ":- " + b + ".\n";
        case WEAK: return ":~ " + b + ". [1:1]\n";
        case QUERY: break;
        }
        return b + "?\n";
    }
    std::string program() const { return facts + statement(body()); }
    // Under a query the oracle derives h from the body and is run plainly.
    std::string oracle() const {
        return facts + oracleRules() + (form == QUERY ? atom("h") + " :- " + oracleBody() + ".\n"
                                                      : statement(oracleBody()));
    }

    // The aggregate literals that remain once equal ones are read as one.
    size_t distinctAggregates() const {
        std::set<std::pair<bool, std::string>> seen;
        for (const AGGREGATE& a : aggregates) seen.insert({a.negated, a.tail});
        return seen.size();
    }
};

class GENERATOR {
public:
    explicit GENERATOR(unsigned seed) : rng(seed) {}

    CASE next() {
        CASE c;
        c.facts = randomChoiceFacts(rng);
        const unsigned form = pick(8);
        c.form = form < 4 ? QUERY : form < 6 ? RULE : form < 7 ? CONSTRAINT : WEAK;
        c.ground = pick(2) == 0;
        c.function = oneOf({"#count", "#sum", "#max", "#min", "#times"});
        c.lead = oneOf({"p(A)", "d(A)", "q(A)", "s(A,Z)", "d(A), p(A)"});
        const unsigned k = pick(c.function == "#count" ? 3 : 5);
        const std::string n = std::to_string(k);
        std::vector<std::string> guards = {"> " + n, "< " + std::to_string(k + 1), "= " + n, ">= " + n};
        if (!c.ground) guards.insert(guards.end(), {"> Y", "<= Y", "= Y"});
        c.guard = oneOf(guards);
        if (c.form == QUERY && !c.ground && pick(3) == 0) c.variable = 'Y';

        std::vector<std::string> tails = {"",         "A > 1",    "A != 2",   "q(A)",         "r(A)",
                                          "not r(A)", "not q(A)", "s(L,A)",   "r(A), not q(A)", "A != 3"};
        if (!c.ground) tails.insert(tails.end(), {"A != Y", "A < Y", "not s(A,Y)"});
        // A tail literal that the leading literals hold already would be
        // read once: the conjunction would equal a shorter one.
        std::erase_if(tails, [&](const std::string& t) { return !t.empty() && c.lead.find(t) != std::string::npos; });
        const unsigned count = 2 + pick(2);
        const bool negated = pick(5) == 0;
        for (unsigned i = 0; i < count; ++i) {
            AGGREGATE a;
            a.negated = pick(6) == 0 ? !negated : negated;
            // Now and then the same literal again, which is read once.
            if (i > 0 && pick(4) == 0)
                a = c.aggregates[pick(i)];
            else
                a.tail = oneOf(tails);
            for (char& ch : a.tail)
                if (ch == 'L') ch = 'W';
            c.aggregates.push_back(a);
        }
        return c;
    }

private:
    std::mt19937 rng;

    unsigned pick(unsigned k) { return std::uniform_int_distribution<unsigned>(0, k - 1)(rng); }
    std::string oneOf(const std::vector<std::string>& texts) { return texts[pick(unsigned(texts.size()))]; }
};

// Every run of this test: each program "quarn -silent <options> <file>" under
// each of the options, the results of a program in the order of `options`.
std::vector<std::vector<RunResult>> runPrograms(const std::vector<std::string>& programs,
                                                const std::vector<std::string>& options) {
    std::vector<std::vector<RunResult>> results(programs.size());
    runUnderOptions(programs, options, 8, false,
                    [&](size_t p, std::vector<RunResult>& runs) { results[p] = std::move(runs); });
    return results;
}

// A printed answer set without the oracle's atoms agg<i>.
std::set<std::string> withoutOracleAtoms(std::set<std::string> atoms) {
    std::erase_if(atoms, [](const std::string& a) { return a.starts_with("agg"); });
    return atoms;
}

std::vector<std::set<std::string>> answerSets(const RunResult& run) {
    std::vector<std::set<std::string>> sets;
    for (const std::set<std::string>& s : printedAnswerSets(run)) sets.push_back(withoutOracleAtoms(s));
    std::sort(sets.begin(), sets.end());
    return sets;
}

// The cost lines of a run under weak constraints.
std::vector<std::string> costLines(const RunResult& run) {
    std::vector<std::string> lines;
    for (const std::string& l : run.lines())
        if (l.starts_with("Cost")) lines.push_back(l);
    return lines;
}

const std::vector<std::string> QueryOptions = {"-brave", "-cautious"};

void expectAsTheOracle(const CASE& c, const RunResult& oracle, const std::vector<RunResult>& runs,
                       const std::string& context) {
    ASSERT_EQ(oracle.status, 0) << context << oracle.err;
    ASSERT_EQ(oracle.err, "") << context;
    const std::vector<std::set<std::string>> models = answerSets(oracle);
    if (c.form != QUERY) {
        const RunResult& run = runs[0];
        if (c.distinctAggregates() > 1) {
            EXPECT_EQ(run.status, 1) << context << run.out;
            EXPECT_NE(run.err.find(VariablesInOtherAggregate), std::string::npos) << context << run.err;
            return;
        }
        EXPECT_EQ(run.status, 0) << context << run.err;
        EXPECT_EQ(run.err, "") << context;
        EXPECT_EQ(answerSets(run), models) << context << run.out << "oracle:\n" << oracle.out;
        EXPECT_EQ(costLines(run), costLines(oracle)) << context << run.out << "oracle:\n" << oracle.out;
        return;
    }
    for (size_t k = 0; k < QueryOptions.size(); ++k) {
        const RunResult& run = runs[k];
        const bool brave = k == 0;
        const std::string where = context + "options " + QueryOptions[k] + "\n";
        EXPECT_EQ(run.status, 0) << where << run.err;
        EXPECT_EQ(run.err, "") << where;
        if (models.empty()) continue;  // no answer set: the verdict line alone
        if (c.ground) {
            const std::string verdict = expectedVerdict(brave, models, "h");
            const std::vector<std::string> lines = run.lines();
            ASSERT_EQ(lines.size(), 1u) << where << run.out;
            EXPECT_TRUE(lines[0].ends_with(verdict)) << where << "expected" << verdict << "\n" << lines[0];
            continue;
        }
        const std::vector<std::string> answers = expectedAnswers(brave, models, "h");
        EXPECT_EQ(sortedLines(run), answers) << where << run.out << "oracle:\n" << oracle.out;
    }
}

TEST(AggregatePairsOracle, AggregatesSharingTheirLeadingLiteralsAreReadEachOverItsWholeConjunction) {
    const unsigned count = UnderSanitizer ? 40 : 160;
    GENERATOR generator(20261221);
    std::vector<CASE> cases;
    std::vector<std::string> oracles, queries, bodies;
    std::vector<size_t> queryCase, bodyCase;
    for (unsigned i = 0; i < count; ++i) {
        cases.push_back(generator.next());
        const CASE& c = cases.back();
        oracles.push_back(c.oracle());
        (c.form == QUERY ? queryCase : bodyCase).push_back(i);
        (c.form == QUERY ? queries : bodies).push_back(c.program());
    }
    const std::vector<std::vector<RunResult>> oracleRuns = runPrograms(oracles, {""});
    const std::vector<std::vector<RunResult>> queryRuns = runPrograms(queries, QueryOptions);
    const std::vector<std::vector<RunResult>> bodyRuns = runPrograms(bodies, {""});
    auto check = [&](size_t i, const std::vector<RunResult>& runs) {
        const CASE& c = cases[i];
        expectAsTheOracle(c, oracleRuns[i][0], runs, c.program() + "oracle program:\n" + c.oracle());
    };
    for (size_t j = 0; j < queryCase.size(); ++j) check(queryCase[j], queryRuns[j]);
    for (size_t j = 0; j < bodyCase.size(); ++j) check(bodyCase[j], bodyRuns[j]);
}

// A query's aggregate over a variable that the query binds outside it tests
// that value: brave answers are the values for which some answer set holds
// the query, cautious ones those for which all do (none here: the program
// has an answer set with q(x) and one with p(x) for every x).
TEST(AggregatePairsOracle, AnAggregateOverAVariableBoundOutsideTestsItsValue) {
    const std::string program = "d(1). d(2). d(3). p(X) v q(X) :- d(X). :- p(1), p(2), p(3).\n";
    struct QUERY_CASE {
        const char* query;
        std::vector<std::string> brave;
    };
    const QUERY_CASE cases[] = {
        {"d(X), #count{X : p(X)} >= 1?", {"1", "2", "3"}},
        {"d(X), not #count{X : p(X)} >= 1?", {"1", "2", "3"}},
        {"q(X), #count{X : p(X), d(X)} = 0?", {"1", "2", "3"}},
        {"d(X), #count{X : p(X)} = X?", {"1"}},
        {"d(X), #count{X : p(X), X > 1} = 1, #count{X : p(X), X < 3} = 1?", {"2"}},
    };
    std::vector<std::string> programs;
    for (const QUERY_CASE& c : cases) programs.push_back(program + c.query + "\n");
    const std::vector<std::vector<RunResult>> runs = runPrograms(programs, QueryOptions);
    for (size_t i = 0; i < programs.size(); ++i) {
        for (const RunResult& run : runs[i]) {
            EXPECT_EQ(run.status, 0) << programs[i] << run.err;
            EXPECT_EQ(run.err, "") << programs[i];
        }
        EXPECT_EQ(sortedLines(runs[i][0]), cases[i].brave) << programs[i];
        EXPECT_EQ(runs[i][1].out, "") << programs[i];
    }
}

}  // namespace
