// Aggregates of a query over conjunctions of several literals, against the
// same body in a rule. Random programs over d(1..3) choose p(x) or q(x) and
// hold facts of r and s, sometimes a weak constraint; the query has one or
// two aggregates whose conjunctions join a binder with negated literals,
// built-ins, a second predicate and variables local to the aggregate or
// bound outside it (the query is non-ground then, with d(Y)), each under a
// guard that may compare with Y, possibly default-negated, and sometimes a
// plain literal beside them. The oracle is the program with the rule
// "qq :- <query body>." ("qq(Y) :- ..." when non-ground) in place of the
// query: its optimal answer sets, printed under plain reasoning, decide the
// verdict of a ground query (brave: qq in some, cautious: in all) and the
// answers of a non-ground one; under plain reasoning a ground query keeps
// exactly those answer sets that hold qq (without weak constraints). The
// query stands before the rules in half the programs.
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

struct CASE {
    std::string program;  // facts, rules and weak constraints, without the query
    std::string body;     // the query's body
    bool ground = true;
    bool weak = false;
    bool queryFirst = false;

    std::string withQuery() const {
        return queryFirst ? body + "?\n" + program : program + body + "?\n";
    }
    std::string withRule() const { return program + (ground ? "qq :- " : "qq(Y) :- ") + body + ".\n"; }
};

class GENERATOR {
public:
    explicit GENERATOR(unsigned seed) : rng(seed) {}

    CASE next() {
        CASE c;
        c.program = randomChoiceFacts(rng);
        if (pick(4) == 0) {
            c.weak = true;
            c.program += pick(2) == 0 ? ":~ q(X). [1:1]\n" : ":~ p(X), r(X). [1:1]\n";
        }
        c.ground = pick(2) == 0;
        c.queryFirst = pick(2) == 0;
        std::vector<std::string> literals;
        if (!c.ground) literals.push_back("d(Y)");
        literals.push_back(aggregate(c.ground, 'X', 'Z'));
        if (pick(3) == 0) literals.push_back(aggregate(c.ground, 'W', 'V'));
        if (pick(3) == 0) literals.push_back(oneOf({"p(1)", "not q(2)", "r(3)", "not p(3)"}));
        std::shuffle(literals.begin(), literals.end(), rng);
        for (size_t i = 0; i < literals.size(); ++i) c.body += (i ? ", " : "") + literals[i];
        return c;
    }

private:
    std::mt19937 rng;

    unsigned pick(unsigned k) { return std::uniform_int_distribution<unsigned>(0, k - 1)(rng); }
    std::string oneOf(const std::vector<std::string>& texts) { return texts[pick(unsigned(texts.size()))]; }

    // Replaces the placeholders A (the aggregated variable) and L (a local one).
    static std::string named(std::string text, char aggregated, char local) {
        for (char& ch : text) {
            if (ch == 'A') ch = aggregated;
            else if (ch == 'L') ch = local;
        }
        return text;
    }

    // An aggregate literal over a binder and one or two further literals.
    std::string aggregate(bool ground, char aggregated, char local) {
        std::vector<std::string> extras = {"not r(A)", "r(A)", "not q(A)", "q(A)", "not p(A)", "A > 1", "A != 2",
                                           "s(A,L)", "s(L,A), p(L)", "L = A + 1, not r(L)", "s(A,L), not q(L)"};
        if (!ground) extras.insert(extras.end(), {"A != Y", "A < Y", "not s(A,Y)", "s(Y,A)"});
        std::string conjunction = oneOf({"p(A)", "q(A)", "d(A)"});
        const unsigned first = pick(unsigned(extras.size()));
        conjunction += ", " + extras[first];
        if (pick(2) == 0) {
            const unsigned second = pick(unsigned(extras.size()));
            if (second != first) conjunction += ", " + extras[second];
        }
        const std::string function = oneOf({"#count", "#sum", "#max", "#min", "#times"});
        const std::string set = named(function + "{A : " + conjunction + "}", aggregated, local);
        const unsigned k = pick(function == "#count" ? 3 : 5);
        std::string literal;
        switch (pick(ground ? 4 : 6)) {
        case 0: literal = set + " > " + std::to_string(k); break;
        case 1: literal = set + " < " + std::to_string(k + 1); break;
        case 2: literal = set + " = " + std::to_string(k); break;
        case 3: literal = std::to_string(k) + " <= " + set + " <= " + std::to_string(k + 2); break;
        case 4: literal = set + " > Y"; break;
        default: literal = set + " <= Y"; break;
        }
        return (pick(4) == 0 ? "not " : "") + literal;
    }
};

// Brave and cautious also under options that must not change an answer.
const std::vector<std::string> QueryOptions = {"-brave", "-cautious", "-brave -n=1 -OS", "-cautious -n=1 -OGp-", ""};

// What the query run under `options` must print, from the optimal answer
// sets of the program with the rule.
void expectAsTheRule(const CASE& c, const std::vector<std::set<std::string>>& models, const std::string& options,
                     const RunResult& run, const std::string& context) {
    const bool brave = options.starts_with("-brave");
    if (!brave && !options.starts_with("-cautious")) {
        if (!c.ground) {
            EXPECT_EQ(run.status, 1) << context;
            return;
        }
        EXPECT_EQ(run.status, 0) << context;
        EXPECT_EQ(run.err, "") << context;
        if (c.weak) return;  // the optimum among the answer sets that hold the query
        std::vector<std::set<std::string>> kept;
        for (std::set<std::string> m : models)
            if (m.erase("qq")) kept.push_back(m);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(printedAnswerSets(run), kept) << context << run.out;
        return;
    }
    EXPECT_EQ(run.status, 0) << context;
    EXPECT_EQ(run.err, "") << context;
    ASSERT_FALSE(models.empty()) << context;
    if (c.ground) {
        const std::string verdict = expectedVerdict(brave, models, "qq");
        const std::vector<std::string> lines = run.lines();
        ASSERT_EQ(lines.size(), 1u) << context << run.out;
        EXPECT_TRUE(lines[0].ends_with(verdict)) << context << "expected" << verdict << "\n" << lines[0];
        // The query is printed as written, never over an auxiliary atom.
        EXPECT_EQ(lines[0].find("aux#"), std::string::npos) << context << lines[0];
        return;
    }
    const std::vector<std::string> answers = expectedAnswers(brave, models, "qq");
    EXPECT_EQ(sortedLines(run), answers) << context << run.out;
}

TEST(QueryAggregateOracle, ConjunctionsOfSeveralLiteralsAnswerAsInARuleBody) {
    GENERATOR generator(20261220);
    std::vector<CASE> cases;
    std::vector<std::string> ruleTexts, queryTexts;
    for (unsigned i = 0; i < 80; ++i) {
        cases.push_back(generator.next());
        ruleTexts.push_back(cases.back().withRule());
        queryTexts.push_back(cases.back().withQuery());
    }
    std::vector<std::vector<std::set<std::string>>> models(cases.size());
    runUnderOptions(Runner::InProcess, ruleTexts, {""}, 8, false, [&](size_t p, std::vector<RunResult>& runs) {
        EXPECT_EQ(runs[0].status, 0) << ruleTexts[p];
        EXPECT_EQ(runs[0].err, "") << ruleTexts[p];
        models[p] = printedAnswerSets(runs[0]);
    });
    runUnderOptions(Runner::InProcess, queryTexts, QueryOptions, 8, false, [&](size_t p, std::vector<RunResult>& runs) {
        for (size_t k = 0; k < QueryOptions.size(); ++k)
            expectAsTheRule(cases[p], models[p], QueryOptions[k], runs[k],
                            "options \"" + QueryOptions[k] + "\"\n" + queryTexts[p] + "rule form:\n" + ruleTexts[p]);
    });
}

}  // namespace
