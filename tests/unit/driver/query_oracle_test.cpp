// Brave and cautious queries against the brute-force oracle. Random small
// disjunctive programs are run by the built program; the expected verdict
// comes from the oracle: every answer set, its cost per level, the optimal
// ones (every answer set without weak constraints), and the query over
// those. Over weak constraints ground and non-ground queries are decided
// over the optimal answer sets; and options that must not change an answer
// (an answer-set limit, subsumption, the general instantiator in place of
// the propositional one, Magic Sets off) leave every verdict and every
// answer as the oracle has it, also for queries with a count aggregate and
// with "#max" and "#min" literals (whose aggregate may have no element at
// all), and plain reasoning keeps the answer sets in which a ground query
// holds.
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

// A model as a set of the atom numbers above.
using MODEL = std::set<unsigned>;

struct LIT {
    unsigned atom;
    bool negative;
};

// A count aggregate of a query over p or q: "#count{Y : p(Y)} > k" (k from
// 0 to 2) or "#count{Y : q(Y)} < k" (k from 1 to 3), default-negated when
// `negative`.
struct COUNT {
    unsigned predicate;  // 0: p, 1: q
    bool greater;
    unsigned bound;
    bool negative;

    std::string text() const {
        return std::string(negative ? "not " : "") + "#count{Y : " + (predicate ? "q" : "p") + "(Y)} " +
               (greater ? "> " : "< ") + std::to_string(bound);
    }
    bool holds(const MODEL& m) const {
        unsigned count = 0;
        for (unsigned i = 3 * predicate; i < 3 * predicate + 3; ++i) count += unsigned(m.count(i));
        return (greater ? count > bound : count < bound) != negative;
    }
};

// A "#max" or "#min" literal of a query: "#max{Z : p(Z)} > k" (k from 0 to
// 3) or "#min{Z : q(Z)} < k" (k from 1 to 4), default-negated when
// `negative`; over p, q or r, where r is defined by no rule, so that its
// aggregate has no element at all and the literal fails, positive or
// negative. Over p or q, an aggregate whose elements are all false in an
// answer set (its ground set is not empty) has no value either, and the
// literal fails alike, as in a rule body.
struct EXTREME {
    unsigned predicate;  // 0: p, 1: q, 2: r
    bool max;
    bool greater;
    unsigned bound;
    bool negative;
    char variable;  // the aggregated variable, one per aggregate of a query

    std::string text() const {
        return std::string(negative ? "not " : "") + (max ? "#max{" : "#min{") + variable + " : " +
               "pqr"[predicate] + "(" + variable + ")} " + (greater ? "> " : "< ") + std::to_string(bound);
    }
    bool holds(const MODEL& m) const {
        if (predicate == 2) return false;
        std::vector<unsigned> values;
        for (unsigned i = 3 * predicate; i < 3 * predicate + 3; ++i)
            if (m.count(i)) values.push_back(i % 3 + 1);
        if (values.empty()) return false;
        const unsigned value = max ? *std::max_element(values.begin(), values.end())
                                   : *std::min_element(values.begin(), values.end());
        return (greater ? value > bound : value < bound) != negative;
    }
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
    // `withNegation` and the ground literals of `query` (non-ground); then
    // the count aggregates, which are ground.
    bool ground = true;
    std::vector<LIT> query;
    bool withNegation = false;
    std::vector<COUNT> counts;
    std::vector<EXTREME> extremes;  // after the count aggregates

    static std::string literals(const std::vector<LIT>& body) {
        std::string text;
        for (const LIT& l : body)
            text += (text.empty() ? "" : ", ") + std::string(l.negative ? "not " : "") + atomText(l.atom);
        return text;
    }
    std::string queryText() const {
        std::string text = ground ? literals(query)
                                  : std::string(withNegation ? "p(X), not q(X)" : "p(X)") +
                                        (query.empty() ? "" : ", ") + literals(query);
        for (const COUNT& c : counts) text += (text.empty() ? "" : ", ") + c.text();
        for (const EXTREME& e : extremes) text += (text.empty() ? "" : ", ") + e.text();
        return text;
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

// What the random programs may hold beyond rules and a ground or non-ground query.
struct SHAPE {
    bool weakAlways = true;     // else weak constraints in about half of the programs
    // A choice between two atoms, each as dear as the other, and every weak
    // constraint of weight 1 at level 1: an optimum above the cost of the
    // deterministic consequences, often of several answer sets.
    bool tiedWeights = false;
    bool counts = false;        // a count aggregate in about a third of the non-ground queries
    bool groundCounts = false;  // every query ground, with a count aggregate, alone in about half
};

PROGRAM randomProgram(std::mt19937& rng, const SHAPE& shape = {}) {
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    auto count = [&pick] {
        COUNT c{pick(2), pick(2) == 0, 0, pick(4) == 0};
        c.bound = c.greater ? pick(3) : 1 + pick(3);
        return c;
    };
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
    if (shape.tiedWeights) {
        const unsigned x = pick(AtomCount), y = (x + 1 + pick(AtomCount - 1)) % AtomCount;
        p.rules.push_back({{x, y}, {}});
        p.weak.push_back({{{x, false}}, 1, 1});
        p.weak.push_back({{{y, false}}, 1, 1});
    }
    for (unsigned w = shape.weakAlways || pick(2) == 0 ? 1 + pick(3) : 0; w > 0; --w) {
        WEAK weak{{}, 1 + pick(3), 1 + pick(Levels)};
        if (shape.tiedWeights) weak.weight = weak.level = 1;
        for (unsigned b = 1 + pick(2); b > 0; --b) weak.body.push_back(literal(3));
        p.weak.push_back(weak);
    }
    if (shape.groundCounts) {
        if (pick(2) == 0) p.query.push_back(literal(3));
        p.counts.push_back(count());
        return p;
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
    if (shape.counts && !p.ground && pick(3) == 0) p.counts.push_back(count());
    return p;
}

bool holds(const std::vector<LIT>& body, const MODEL& m) {
    for (const LIT& l : body)
        if (m.count(l.atom) == l.negative) return false;
    return true;
}

// The literals and the aggregates of the query all hold.
bool holds(const std::vector<LIT>& body, const PROGRAM& p, const MODEL& m) {
    if (!holds(body, m)) return false;
    for (const COUNT& c : p.counts)
        if (!c.holds(m)) return false;
    for (const EXTREME& e : p.extremes)
        if (!e.holds(m)) return false;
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

// The models of least cost among the given ones.
std::vector<MODEL> leastCost(const PROGRAM& p, const std::vector<MODEL>& models) {
    std::vector<MODEL> best;
    std::vector<unsigned> least;
    for (const MODEL& m : models) {
        const std::vector<unsigned> cost = costOf(p, m);
        if (best.empty() || cost < least) {
            best.clear();
            least = cost;
        }
        if (cost == least) best.push_back(m);
    }
    return best;
}

std::vector<MODEL> optimalAnswerSets(const PROGRAM& p) { return leastCost(p, answerSets(p)); }

// The verdict of a ground query as printed after the query's literals.
std::string expectedVerdict(const PROGRAM& p, bool brave) {
    bool some = false;  // brave: holds in some; cautious: fails in some
    for (const MODEL& m : optimalAnswerSets(p)) some |= holds(p.query, p, m) == brave;
    return brave ? (some ? " is bravely true." : " is bravely false.")
                 : (some ? " is cautiously false." : " is cautiously true.");
}

// What the run prints under "-silent", as sorted lines: the verdict of a
// ground query, the answers of a non-ground one.
std::vector<std::string> expectedLines(const PROGRAM& p, bool brave) {
    if (p.ground) return {p.queryText() + expectedVerdict(p, brave)};
    const std::vector<MODEL> optimal = optimalAnswerSets(p);
    if (optimal.empty()) return {"No stable model found."};
    std::vector<std::string> answers;
    for (unsigned x = 1; x <= 3; ++x) {
        std::vector<LIT> instance = p.withNegation ? std::vector<LIT>{{x - 1, false}, {x + 2, true}}
                                                   : std::vector<LIT>{{x - 1, false}};
        instance.insert(instance.end(), p.query.begin(), p.query.end());
        unsigned count = 0;
        for (const MODEL& m : optimal) count += holds(instance, p, m);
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
    runUnderOptions(Runner::InProcess, texts, options, 8, false, [&](size_t p, std::vector<RunResult>& runs) {
        for (size_t k = 0; k < options.size(); ++k) {
            const bool brave = options[k].starts_with("-brave");
            const std::string context = "options \"" + options[k] + "\"\n" + texts[p];
            EXPECT_EQ(runs[k].status, 0) << context;
            EXPECT_EQ(runs[k].err, "") << context;
            EXPECT_EQ(sortedLines(runs[k]), expectedLines(programs[p], brave)) << context;
        }
    });
}

// The options that must not change an answer, each run under brave and
// under cautious reasoning.
const std::vector<std::string> AnswerKeepingOptions = {"", "-n=1", "-n=2", "-OS", "-OGp-", "-ODMS-"};

// A printed answer set ("{p(1), q(2)}", also after "Best model: ") as the
// set of its atoms' numbers.
MODEL printedModel(const std::string& line) {
    MODEL m;
    const size_t open = line.find('{'), close = line.find('}');
    std::istringstream atoms(line.substr(open + 1, close - open - 1));
    for (std::string atom; std::getline(atoms >> std::ws, atom, ',');) {
        unsigned i = 0;
        while (i < AtomCount && atomText(i) != atom) ++i;
        EXPECT_LT(i, AtomCount) << "unknown atom " << atom << " in " << line;
        m.insert(i);
    }
    return m;
}

// Plain reasoning: a non-ground query is refused; a ground one keeps the
// answer sets in which it holds (over weak constraints the optimal ones
// among them), as many as "-n=" allows.
void expectPlainAnswerSets(const PROGRAM& p, const RunResult& run, const std::string& options,
                           const std::string& context) {
    if (!p.ground) {
        EXPECT_EQ(run.status, 1) << context;
        EXPECT_EQ(run.err, "Non-ground queries are only supported with brave and cautious reasoning.\n") << context;
        return;
    }
    EXPECT_EQ(run.status, 0) << context;
    EXPECT_EQ(run.err, "") << context;
    std::vector<MODEL> kept;
    for (const MODEL& m : answerSets(p))
        if (holds(p.query, p, m)) kept.push_back(m);
    kept = leastCost(p, kept);
    std::set<MODEL> printed;
    size_t count = 0;
    for (const std::string& line : run.lines()) {
        if (line.find('{') == std::string::npos) continue;
        const MODEL m = printedModel(line);
        EXPECT_NE(std::find(kept.begin(), kept.end(), m), kept.end()) << context << line;
        printed.insert(m);
        ++count;
    }
    const size_t limit = options.find("-n=1") != std::string::npos   ? 1
                         : options.find("-n=2") != std::string::npos ? 2
                                                                     : kept.size();
    EXPECT_EQ(count, std::min(limit, kept.size())) << context << run.out;
    EXPECT_EQ(printed.size(), count) << context << run.out;
}

// Runs every program under the modes (by default brave and cautious; ""
// is plain reasoning) and the answer-keeping options: a ground query's
// verdict (after the query as the run prints it, which differs from the
// program text for an aggregate) and a non-ground query's answers must be
// the oracle's.
void expectAnswersKeptUnderOptions(const std::vector<PROGRAM>& programs,
                                   const std::vector<std::string>& modes = {"-brave", "-cautious"},
                                   const std::vector<std::string>& keeping = AnswerKeepingOptions) {
    std::vector<std::string> texts, options;
    for (const PROGRAM& p : programs) texts.push_back(p.text());
    for (const std::string& mode : modes)
        for (const std::string& o : keeping)
            options.push_back(mode + (mode.empty() || o.empty() ? "" : " ") + o);
    runUnderOptions(Runner::InProcess, texts, options, 8, false, [&](size_t p, std::vector<RunResult>& runs) {
        const PROGRAM& program = programs[p];
        for (size_t k = 0; k < options.size(); ++k) {
            const bool brave = options[k].starts_with("-brave");
            const std::string context = "options \"" + options[k] + "\"\n" + texts[p];
            if (!brave && !options[k].starts_with("-cautious")) {
                expectPlainAnswerSets(program, runs[k], options[k], context);
                continue;
            }
            EXPECT_EQ(runs[k].status, 0) << context;
            EXPECT_EQ(runs[k].err, "") << context;
            if (!program.ground) {
                EXPECT_EQ(sortedLines(runs[k]), expectedLines(program, brave)) << context;
                continue;
            }
            const std::vector<std::string> lines = runs[k].lines();
            ASSERT_EQ(lines.size(), 1u) << context << runs[k].out;
            if (program.counts.empty() && program.extremes.empty())
                EXPECT_EQ(lines, expectedLines(program, brave)) << context;
            else
                EXPECT_TRUE(lines[0].ends_with(expectedVerdict(program, brave))) << context << lines[0];
            // The query is printed alike under every option.
            auto printedQuery = [](const std::string& line) { return line.substr(0, line.rfind(" is ")); };
            EXPECT_EQ(printedQuery(lines[0]), printedQuery(runs[modes[0].empty() ? keeping.size() : 0].out))
                << context;
        }
    });
}

// Ground and non-ground queries, the latter also with a count aggregate,
// with and without weak constraints.
TEST(QueryOracle, AnswersStayUnderOptionsThatMustNotChangeThem) {
    std::mt19937 rng(20261216);
    std::vector<PROGRAM> programs;
    for (unsigned i = 0; i < 70; ++i)
        programs.push_back(randomProgram(rng, {.weakAlways = false, .tiedWeights = i % 2 == 0, .counts = true}));
    expectAnswersKeptUnderOptions(programs);
}

// Ground queries with a count aggregate, alone or beside a literal, which
// the propositional instantiator takes when the program is ground (unless
// "-OGp-").
TEST(QueryOracle, GroundCountAggregateQueriesStayUnderOptionsThatMustNotChangeThem) {
    std::mt19937 rng(20261217);
    std::vector<PROGRAM> programs;
    for (unsigned i = 0; i < 30; ++i) programs.push_back(randomProgram(rng, {.weakAlways = false, .groundCounts = true}));
    expectAnswersKeptUnderOptions(programs);
}

// Adds one or two "#max" or "#min" literals to the query (after its other
// literals), and keeps p and q from being without elements: a predicate
// without a fact gets an atom in the head of a rule without body whose
// other atom is no fact either ("p(1) v q(2)."). Only r has none.
void addExtremes(std::mt19937& rng, PROGRAM& p) {
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    std::vector<bool> fact(AtomCount, false);
    for (const PROGRAM::STATEMENT& r : p.rules)
        if (r.head.size() == 1 && r.body.empty()) fact[r.head[0]] = true;
    auto noFact = [&](unsigned predicate) {
        return !fact[3 * predicate] && !fact[3 * predicate + 1] && !fact[3 * predicate + 2];
    };
    // A non-fact atom of the predicate, or any atom when all are facts.
    auto atomOf = [&](unsigned predicate) {
        unsigned a = 3 * predicate + pick(3);
        for (unsigned k = 0; k < 3 && fact[a]; ++k) a = 3 * predicate + (a + 1) % 3;
        return a;
    };
    if (noFact(0) || noFact(1)) {
        // Two atoms that are no facts: one of each predicate when both lack a
        // fact, else two of the one without.
        const unsigned first = noFact(0) ? 0 : 1, second = noFact(0) && noFact(1) ? 1 : first;
        const unsigned a = atomOf(first);
        unsigned b = atomOf(second);
        if (b == a) b = 3 * second + (a + 1) % 3;
        p.rules.push_back({{a, b}, {}});
    }
    for (unsigned n = 1 + pick(2), k = 0; k < n; ++k) {
        EXTREME e{pick(3), pick(2) == 0, pick(2) == 0, 0, pick(3) == 0, "ZW"[k]};
        e.bound = e.greater ? pick(4) : 1 + pick(4);
        p.extremes.push_back(e);
    }
}

// Queries with "#max" and "#min" literals, positive and negative, over
// elements that are true, false in some answer sets, or none at all; ground
// and non-ground, with and without weak constraints and a count aggregate,
// under every mode (plain reasoning for the ground ones) and the
// answer-keeping options, "-O0" among them.
TEST(QueryOracle, MaxAndMinQueryLiteralsAreDecidedAsRuleBodiesDecideThem) {
    std::mt19937 rng(20261218);
    std::vector<PROGRAM> programs;
    for (unsigned i = 0; i < 50; ++i) {
        programs.push_back(randomProgram(rng, {.weakAlways = false, .tiedWeights = i % 2 == 0, .counts = true}));
        addExtremes(rng, programs.back());
    }
    std::vector<std::string> keeping = AnswerKeepingOptions;
    keeping.push_back("-O0");
    expectAnswersKeptUnderOptions(programs, {"-brave", "-cautious", ""}, keeping);
}

}  // namespace
