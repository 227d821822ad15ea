// Brave and cautious queries over programs with weak constraints are decided
// over the optimal answer sets, ground queries as well as non-ground ones.
// Random small disjunctive programs are run by the built program; the
// expected verdict comes from the brute-force oracle: every answer set, its
// cost per level, the optimal ones, and the query over those.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/ground_atom.h"
#include "core/rule.h"
#include "core/settings.h"
#include "support/brute_force.h"
#include "support/run_quarn.h"

using namespace quarn;
using namespace quarn::test;

namespace {

// The atoms: p(1..3) and q(1..3), atom i is p(i+1) for i < 3, q(i-2) after.
constexpr unsigned AtomCount = 6;
constexpr unsigned Levels = 2;

std::string atomText(unsigned i) { return std::string(i < 3 ? "p(" : "q(") + std::to_string(i % 3 + 1) + ")"; }

struct LIT {
    unsigned atom;
    bool negative;
};

struct WEAK {
    std::vector<LIT> body;
    unsigned weight, level;
};

struct PROGRAM {
    struct STATEMENT {
        std::vector<unsigned> head;  // empty: a constraint
        std::vector<LIT> body;
    };
    std::vector<STATEMENT> rules;
    std::vector<WEAK> weak;
    // The query: ground literals, or "p(X)" with "not q(X)" when
    // `withNegation` and the ground literals of `query` (non-ground).
    bool ground = true;
    std::vector<LIT> query;
    bool withNegation = false;

    static std::string literals(const std::vector<LIT>& body) {
        std::string text;
        for (const LIT& l : body)
            text += (text.empty() ? "" : ", ") + std::string(l.negative ? "not " : "") + atomText(l.atom);
        return text;
    }
    std::string queryText() const {
        if (ground) return literals(query);
        return std::string(withNegation ? "p(X), not q(X)" : "p(X)") + (query.empty() ? "" : ", ") + literals(query);
    }
    std::string text() const {
        std::ostringstream out;
        for (const STATEMENT& r : rules) {
            for (size_t h = 0; h < r.head.size(); ++h) out << (h ? " v " : "") << atomText(r.head[h]);
            if (!r.body.empty()) out << " :- " << literals(r.body);
            out << ".\n";
        }
        for (const WEAK& w : weak) out << ":~ " << literals(w.body) << ". [" << w.weight << ':' << w.level << "]\n";
        out << queryText() << "?\n";
        return out.str();
    }
};

PROGRAM randomProgram(std::mt19937& rng) {
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    auto literal = [&](unsigned negativeInTen) { return LIT{pick(AtomCount), pick(10) < negativeInTen}; };
    PROGRAM p;
    const unsigned ruleCount = 2 + pick(5);
    for (unsigned r = 0; r < ruleCount; ++r) {
        PROGRAM::STATEMENT rule;
        const unsigned headSize = pick(10) < 5 ? 2 : 1;
        while (rule.head.size() < headSize) {
            const unsigned a = pick(AtomCount);
            if (std::find(rule.head.begin(), rule.head.end(), a) == rule.head.end()) rule.head.push_back(a);
        }
        for (unsigned b = pick(3); b > 0; --b) rule.body.push_back(literal(4));
        p.rules.push_back(rule);
    }
    if (pick(4) == 0) p.rules.push_back({{}, {literal(3), literal(3)}});
    for (unsigned w = 1 + pick(3); w > 0; --w) {
        WEAK weak{{}, 1 + pick(3), 1 + pick(Levels)};
        for (unsigned b = 1 + pick(2); b > 0; --b) weak.body.push_back(literal(3));
        p.weak.push_back(weak);
    }
    p.ground = pick(3) != 0;
    if (p.ground) {
        p.query.push_back(literal(3));
        // A second literal over another atom (the parser merges repeated ones).
        if (const LIT l = literal(3); pick(2) == 0 && l.atom != p.query[0].atom) p.query.push_back(l);
        // As the verdict prints it: the positive literals first.
        std::stable_partition(p.query.begin(), p.query.end(), [](const LIT& l) { return !l.negative; });
    } else {
        p.withNegation = pick(2) == 0;
        // Sometimes a ground literal beside the variable ones.
        if (pick(2) == 0) p.query.push_back(literal(3));
    }
    return p;
}

// A model as a set of the atom numbers above.
using MODEL = std::set<unsigned>;

bool holds(const std::vector<LIT>& body, const MODEL& m) {
    for (const LIT& l : body)
        if (m.count(l.atom) == l.negative) return false;
    return true;
}

// The answer sets of the program by the brute-force oracle.
std::vector<MODEL> answerSets(const PROGRAM& p) {
    std::vector<GATOM> atoms;
    for (unsigned i = 0; i < AtomCount; ++i)
        atoms.push_back(GATOM(ATOM("optimal_query_oracle_" + std::to_string(i), PREDICATE_NAMES::IDB)));
    auto body = [&atoms](const std::vector<LIT>& literals) {
        GCONJUNCTION b;
        for (const LIT& l : literals) b.add(GLITERAL(atoms[l.atom], l.negative));
        return b;
    };
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    for (const PROGRAM::STATEMENT& r : p.rules) {
        if (r.head.empty()) {
            constraints.emplace_back(body(r.body));
            continue;
        }
        GDISJUNCTION head;
        for (unsigned h : r.head) head.push_back(atoms[h]);
        if (r.body.empty())
            rules.emplace_back(std::move(head));
        else
            rules.emplace_back(std::move(head), body(r.body));
    }
    std::vector<MODEL> models;
    for (const GMODEL& g : bruteForceAnswerSets(rules, constraints)) {
        MODEL m;
        for (uint32_t a : g)
            for (unsigned i = 0; i < AtomCount; ++i)
                if (atoms[i].getIndex() == a) m.insert(i);
        models.push_back(m);
    }
    return models;
}

// The cost of a model, highest level first, so that vectors compare as costs do.
std::vector<unsigned> costOf(const PROGRAM& p, const MODEL& m) {
    std::vector<unsigned> cost(Levels, 0);
    for (const WEAK& w : p.weak)
        if (holds(w.body, m)) cost[Levels - w.level] += w.weight;
    return cost;
}

std::vector<MODEL> optimalAnswerSets(const PROGRAM& p) {
    const std::vector<MODEL> all = answerSets(p);
    std::vector<MODEL> best;
    std::vector<unsigned> least;
    for (const MODEL& m : all) {
        const std::vector<unsigned> cost = costOf(p, m);
        if (best.empty() || cost < least) {
            best.clear();
            least = cost;
        }
        if (cost == least) best.push_back(m);
    }
    return best;
}

// What the run prints under "-silent", as sorted lines: the verdict of a
// ground query, the answers of a non-ground one.
std::vector<std::string> expectedLines(const PROGRAM& p, bool brave) {
    const std::vector<MODEL> optimal = optimalAnswerSets(p);
    if (p.ground) {
        bool some = false;  // brave: holds in some; cautious: fails in some
        for (const MODEL& m : optimal) some |= holds(p.query, m) == brave;
        const char* verdict = brave ? (some ? " is bravely true." : " is bravely false.")
                                    : (some ? " is cautiously false." : " is cautiously true.");
        return {p.queryText() + verdict};
    }
    if (optimal.empty()) return {"No stable model found."};
    std::vector<std::string> answers;
    for (unsigned x = 1; x <= 3; ++x) {
        std::vector<LIT> instance = p.withNegation ? std::vector<LIT>{{x - 1, false}, {x + 2, true}}
                                                   : std::vector<LIT>{{x - 1, false}};
        instance.insert(instance.end(), p.query.begin(), p.query.end());
        unsigned count = 0;
        for (const MODEL& m : optimal) count += holds(instance, m);
        if (brave ? count > 0 : count == optimal.size()) answers.push_back(std::to_string(x));
    }
    return answers;
}

// Random programs with weak constraints over two levels and a ground or a
// non-ground query (with or without ground literals), brave and cautious, also under "-wctrace", where answer
// sets that are not yet known to be optimal reach the callbacks too.
TEST(OptimalQuery, VerdictsOverTheOptimalAnswerSetsMatchTheOracle) {
    std::mt19937 rng(20261215);
    std::vector<PROGRAM> programs;
    std::vector<std::string> texts;
    for (unsigned i = 0; i < 120; ++i) {
        programs.push_back(randomProgram(rng));
        texts.push_back(programs.back().text());
    }
    const std::vector<std::string> options = {"-brave", "-cautious", "-brave -wctrace", "-cautious -wctrace"};
    runUnderOptions(texts, options, 8, false, [&](size_t p, std::vector<RunResult>& runs) {
        for (size_t k = 0; k < options.size(); ++k) {
            const bool brave = options[k].starts_with("-brave");
            const std::string context = "options \"" + options[k] + "\"\n" + texts[p];
            EXPECT_EQ(runs[k].status, 0) << context;
            EXPECT_EQ(runs[k].err, "") << context;
            EXPECT_EQ(sortedLines(runs[k]), expectedLines(programs[p], brave)) << context;
        }
    });
}

}  // namespace
