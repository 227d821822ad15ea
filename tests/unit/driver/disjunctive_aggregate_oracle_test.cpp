// Disjunctive programs that are not head-cycle-free, with aggregates,
// against a brute-force oracle of their answer sets.
//
// Two layers of atoms. The lower one, p(v) for three values v in 0..3 and
// a, b, c, is defined by rules without aggregates; the upper one, q(w) for
// three values w and s, t, by rules that may hold "#count", "#sum",
// "#times", "#min" and "#max" over p, default-negated or not, with one
// guard on either side or guards on both sides. The lower layer always
// holds a head cycle through a p atom, mostly one that only supports
// itself (x v y :- x, x v y :- y) and is entered from a choice elsewhere
// (x v y :- e, with e v f): where it is not entered, its atoms and the
// atoms depending on them stay open until the search closes them, and the
// aggregates over them with them. The upper layer often holds a head cycle
// (x v y, x :- y, y :- x) whose rules read aggregates. Constraints and
// weak constraints may read both layers and aggregates over p and q. The
// oracle (support/aggregate_brute_force.h) takes a set for an answer set
// when it is a minimal model of its reduct, with this system's rule that a
// "#min" or "#max" over no true element has no value and its literal
// fails; with weak constraints the least cost picks the answer sets. Every
// answer set and the cost are compared, under options that must not change
// an answer, and a ground query's brave and cautious verdicts. Every run is
// made in the test process.
//
// A second seed draws programs of the closing kind: two head cycles that
// only support themselves, each through a p atom, one of them entered from
// an atom that a constraint rules out, and the upper layer's aggregates
// mostly under anti-monotone guards ("< k", "<= k", "= 0"; for "#min",
// "> k" and ">= k"), which hold over the true elements alone while the p
// atoms are open: the rules they wake are decided by closing the cycles
// first. Apart, the closing family of the report (a(Y) over an aggregate of
// the p(X) with X <= Y, p(1..N) in a cycle never entered) is run at a size
// where choosing the aggregate atoms would take 2^N choices: one head atom
// takes none, a disjunctive head at most one per rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/aggregate_brute_force.h"
#include "support/run_quarn.h"

using namespace quarn::test;

namespace {

constexpr unsigned LowerAtoms = 6;  // p(v1), p(v2), p(v3), a, b, c
constexpr unsigned UpperAtoms = 5;  // q(w1), q(w2), q(w3), s, t
constexpr unsigned Atoms = LowerAtoms + UpperAtoms;
constexpr unsigned P = 0, Q = LowerAtoms;  // the first p and q atoms

const char* const KindName[] = {"#count", "#sum", "#times", "#min", "#max"};

struct GENERATED {
    ORACLE_PROGRAM program;
    std::vector<std::string> names;  // per atom
    std::string text;
    // A ground query of one or two atoms of either layer, default-negated
    // now and then, asked bravely and cautiously of the program's text.
    std::vector<ORACLE_LITERAL> query;
    std::string queryText;  // "<literals>?"
};

class GENERATOR {
public:
    // `closing`: programs of the closing kind (see the top of the file).
    explicit GENERATOR(unsigned seed, bool closing = false) : rng(seed), closing(closing) {}

    GENERATED program() {
        GENERATED g;
        g.program.atoms = Atoms;
        g.names.resize(Atoms);
        for (unsigned base : {P, Q}) {
            std::vector<int> values = {0, 1, 2, 3};
            std::shuffle(values.begin(), values.end(), rng);
            std::sort(values.begin(), values.begin() + 3);
            for (unsigned i = 0; i < 3; ++i) {
                g.names[base + i] = (base == P ? "p(" : "q(") + std::to_string(values[i]) + ")";
                elementValue[base + i] = values[i];
            }
        }
        const char* const propositional[] = {"a", "b", "c"};
        for (unsigned i = 0; i < 3; ++i) g.names[P + 3 + i] = propositional[i];
        g.names[Q + 3] = "s";
        g.names[Q + 4] = "t";
        out = &g;
        aggregateText.clear();
        lowerCycle.clear();

        // The head cycles: a lower one, often an upper one too.
        {
            const unsigned x = P + pick(3);  // a p atom, and any other lower atom
            unsigned y = pick(LowerAtoms - 1);
            if (y >= x) ++y;
            if (closing) {
                closedHeadCycle(x, y);
                // A second one through another p atom, entered from the
                // same choice.
                const unsigned x2 = P + (x - P + 1 + pick(2)) % 3;
                if (x2 != y) {
                    for (unsigned b : {x2, y}) rule({x2, y}, {ORACLE_LITERAL{false, b, false}});
                    rule({x2, y}, {ORACLE_LITERAL{false, entry, false}});
                }
            } else if (pick(4) == 0) {
                headCycle(x, y, false);
            } else {
                closedHeadCycle(x, y);
            }
            lowerCycle = {x, y};
        }
        if (pick(2)) {
            const unsigned x = Q + pick(UpperAtoms);
            unsigned y = Q + pick(UpperAtoms - 1);
            if (y >= x) ++y;
            headCycle(x, y, true);
        }
        // Lower rules, mostly with a p atom in the head, and often with an
        // atom of the lower head cycle in the body, so that their heads
        // stay open with it.
        for (unsigned n = 1 + pick(3); n > 0; --n) {
            std::vector<unsigned> head{pick(2) ? P + pick(3) : pick(LowerAtoms)};
            if (pick(2)) addDistinct(head, pick(LowerAtoms));
            std::vector<ORACLE_LITERAL> body;
            if (!lowerCycle.empty() && pick(2))
                body.push_back({false, lowerCycle[pick(2)], false});
            else
                for (unsigned k = pick(3); k > 0; --k) body.push_back(atomLiteral(0, LowerAtoms));
            rule(head, body);
        }
        // Upper rules, mostly over an aggregate of p, often disjunctive.
        for (unsigned n = 1 + pick(3); n > 0; --n) {
            std::vector<unsigned> head{Q + pick(UpperAtoms)};
            for (unsigned k = pick(3); k > 0; --k) addDistinct(head, Q + pick(UpperAtoms));
            std::vector<ORACLE_LITERAL> body;
            if (pick(4)) body.push_back(aggregate(P));
            if (pick(3) == 0) body.push_back(atomLiteral(0, Atoms));
            rule(head, body);
        }
        for (unsigned n = pick(3); n > 0; --n) rule({}, anyBody());
        if (pick(2) == 0) {
            std::vector<std::string> written;
            for (unsigned n = 1 + pick(2); n > 0; --n) {
                ORACLE_WEAK w{anyBody(), 1 + pick(3), 1 + pick(2)};
                const std::string text = ":~ " + bodyText(w.body) + ". [" + std::to_string(w.weight) + ":" +
                                         std::to_string(w.level) + "]\n";
                // The same weak constraint twice is one ground weak constraint.
                if (std::find(written.begin(), written.end(), text) != written.end()) continue;
                written.push_back(text);
                g.text += text;
                g.program.weak.push_back(w);
            }
        }
        for (unsigned n = 1 + pick(2); n > 0; --n) g.query.push_back(atomLiteral(0, Atoms));
        g.queryText = bodyText(g.query) + "?\n";
        return g;
    }

private:
    unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

    static void addDistinct(std::vector<unsigned>& atoms, unsigned a) {
        if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
    }

    // An atom of [first, last), default-negated now and then.
    ORACLE_LITERAL atomLiteral(unsigned first, unsigned last) {
        return ORACLE_LITERAL{false, first + pick(last - first), pick(3) == 0};
    }

    // An aggregate over the p atoms (P) or the q atoms (Q), with one guard
    // on either side or two guards.
    ORACLE_LITERAL aggregate(unsigned over) {
        if (closing && over == P && pick(3)) return antiMonotoneAggregate();
        ORACLE_AGGREGATE g;
        const unsigned kind = pick(5);
        g.kind = AGGREGATE_KIND(kind);
        for (unsigned i = 0; i < 3; ++i) g.elements.push_back({elementValue[over + i], over + i});
        // A guard next to a value that some of the elements give, so that
        // instantiation rarely decides the literal on its own.
        int k = 0;
        for (unsigned tries = 0; tries < 8; ++tries) {
            const unsigned subset = pick(8);
            if ((g.kind == AGGREGATE_KIND::MIN || g.kind == AGGREGATE_KIND::MAX) && subset == 0) continue;
            int value = g.kind == AGGREGATE_KIND::TIMES ? 1 : g.kind == AGGREGATE_KIND::MIN ? 4 : 0;
            for (unsigned i = 0; i < 3; ++i) {
                if (!((subset >> i) & 1)) continue;
                const int v = elementValue[over + i];
                switch (g.kind) {
                case AGGREGATE_KIND::COUNT: ++value; break;
                case AGGREGATE_KIND::SUM: value += v; break;
                case AGGREGATE_KIND::TIMES: value *= v; break;
                case AGGREGATE_KIND::MIN: value = std::min(value, v); break;
                case AGGREGATE_KIND::MAX: value = std::max(value, v); break;
                }
            }
            k = std::max(0, value + int(pick(3)) - 1);
            break;
        }
        std::string function = std::string(KindName[kind]) + "{X : " + (over == P ? "p" : "q") + "(X)}";
        std::string text;
        switch (pick(3)) {
        case 0: {
            static const char* const ops[] = {"<", "<=", ">", ">=", "="};
            const std::string op = ops[pick(5)];
            // "< 0" is refused: no value lies below it.
            if (op == "<" && k == 0) k = 1;
            text = function + " " + op + " " + std::to_string(k);
            if (op == "<") g.high = k - 1;
            if (op == "<=" || op == "=") g.high = k;
            if (op == ">") g.low = k + 1;
            if (op == ">=" || op == "=") g.low = k;
            break;
        }
        case 1: {
            const bool strict = pick(2);
            text = std::to_string(k) + (strict ? " < " : " <= ") + function;
            g.low = k + strict;
            break;
        }
        default: {
            const bool lowStrict = pick(2), highStrict = pick(2);
            int high = k + int(pick(3));
            if (highStrict && high == 0) high = 1;
            text = std::to_string(k) + (lowStrict ? " < " : " <= ") + function + (highStrict ? " < " : " <= ") +
                   std::to_string(high);
            g.low = k + lowStrict;
            g.high = high - highStrict;
        }
        }
        const ORACLE_LITERAL l{true, unsigned(out->program.aggregates.size()), pick(3) == 0};
        out->program.aggregates.push_back(g);
        aggregateText.push_back(text);
        return l;
    }

    // An aggregate over the p atoms under a guard that the true elements
    // alone meet more easily than any more of them: "< k", "<= k" or "= 0"
    // ("#times": "< k" or "<= k"; "#min": "> k" or ">= k"), default-negated
    // now and then.
    ORACLE_LITERAL antiMonotoneAggregate() {
        ORACLE_AGGREGATE g;
        const unsigned kind = pick(5);
        g.kind = AGGREGATE_KIND(kind);
        for (unsigned i = 0; i < 3; ++i) g.elements.push_back({elementValue[P + i], P + i});
        const std::string function = std::string(KindName[kind]) + "{X : p(X)}";
        std::string text;
        const unsigned form = pick(3);
        if (g.kind == AGGREGATE_KIND::MIN) {
            const int k = int(pick(4));
            text = function + (form == 0 ? " > " : " >= ") + std::to_string(k);
            g.low = form == 0 ? k + 1 : k;
        } else if (form == 2 && g.kind != AGGREGATE_KIND::TIMES) {
            text = function + " = 0";
            g.low = g.high = 0;
        } else {
            const int k = 1 + int(pick(g.kind == AGGREGATE_KIND::COUNT ? 3 : 5));
            text = function + (form == 0 ? " < " : " <= ") + std::to_string(k);
            g.high = form == 0 ? k - 1 : k;
        }
        const ORACLE_LITERAL l{true, unsigned(out->program.aggregates.size()), pick(3) == 0};
        out->program.aggregates.push_back(g);
        aggregateText.push_back(text);
        return l;
    }

    // A body of a constraint or weak constraint: an aggregate over p or q
    // and an atom of either layer, or one of them.
    std::vector<ORACLE_LITERAL> anyBody() {
        std::vector<ORACLE_LITERAL> body;
        const unsigned shape = pick(3);
        if (shape != 1) body.push_back(aggregate(pick(2) ? P : Q));
        if (shape != 0) body.push_back(atomLiteral(0, Atoms));
        return body;
    }

    // x v y, x :- y, y :- x, each body with an upper rule's aggregate or
    // an atom of the layer below now and then.
    void headCycle(unsigned x, unsigned y, bool upper) {
        auto extra = [&] {
            std::vector<ORACLE_LITERAL> body;
            if (upper && pick(3)) body.push_back(aggregate(P));
            if (pick(3) == 0) body.push_back(atomLiteral(0, LowerAtoms));
            return body;
        };
        rule({x, y}, extra());
        for (auto [h, b] : {std::pair{x, y}, std::pair{y, x}}) {
            std::vector<ORACLE_LITERAL> body{ORACLE_LITERAL{false, b, false}};
            for (const ORACLE_LITERAL& l : extra()) body.push_back(l);
            rule({h}, body);
        }
    }

    // x v y :- x, and x v y :- y: a head cycle that supports itself only,
    // entered by x v y :- e, with e v f: where e is false, the cycle's
    // atoms stay open until the search closes them.
    void closedHeadCycle(unsigned x, unsigned y) {
        std::vector<unsigned> others;
        for (unsigned a = 0; a < LowerAtoms; ++a)
            if (a != x && a != y) others.push_back(a);
        std::shuffle(others.begin(), others.end(), rng);
        rule({others[0], others[1]}, {});
        rule({x, y}, {ORACLE_LITERAL{false, others[0], false}});
        for (unsigned b : {x, y}) rule({x, y}, {ORACLE_LITERAL{false, b, false}});
        entry = others[0];
        // Of the closing kind: mostly never entered.
        if (closing && pick(3)) rule({}, {ORACLE_LITERAL{false, entry, false}});
    }

    std::string literalText(const ORACLE_LITERAL& l) const {
        return (l.negative ? "not " : "") + (l.aggregate ? aggregateText[l.index] : out->names[l.index]);
    }
    std::string bodyText(const std::vector<ORACLE_LITERAL>& body) const {
        std::string text;
        for (const ORACLE_LITERAL& l : body) text += (text.empty() ? "" : ", ") + literalText(l);
        return text;
    }

    void rule(const std::vector<unsigned>& head, const std::vector<ORACLE_LITERAL>& body) {
        std::string text;
        for (unsigned h : head) text += (text.empty() ? "" : " v ") + out->names[h];
        if (!body.empty()) text += (head.empty() ? ":- " : " :- ") + bodyText(body);
        out->text += text + ".\n";
        out->program.rules.push_back({head, body});
    }

    std::mt19937 rng;
    bool closing = false;
    unsigned entry = 0;  // the atom that enters the closed head cycle
    GENERATED* out = nullptr;
    int elementValue[Atoms] = {};
    std::vector<std::string> aggregateText;  // per aggregate of the program
    std::vector<unsigned> lowerCycle;        // the atoms of the lower head cycle, if any
};

// ---- Reading a run --------------------------------------------------------------

// "Cost ([Weight:Level]): <[3:1],[0:2]>" as weights per level; "<0>" (no
// level left after instantiation) as none.
std::optional<std::vector<unsigned>> parseCost(const std::string& line) {
    const std::string prefix = "Cost ([Weight:Level]): <";
    if (!line.starts_with(prefix) || !line.ends_with(">")) return std::nullopt;
    std::vector<unsigned> cost;
    const std::string inner = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (inner == "0") return cost;
    for (size_t from = 0; from < inner.size();) {
        const size_t close = inner.find(']', from);
        const size_t colon = inner.find(':', from);
        if (inner[from] != '[' || close == std::string::npos || colon > close) return std::nullopt;
        const unsigned weight = unsigned(std::stoul(inner.substr(from + 1, colon - from - 1)));
        const unsigned level = unsigned(std::stoul(inner.substr(colon + 1, close - colon - 1)));
        if (level == 0) return std::nullopt;
        if (cost.size() < level) cost.resize(level, 0);
        cost[level - 1] = weight;
        from = close + 1 + (close + 1 < inner.size() && inner[close + 1] == ',');
    }
    return cost;
}

// Costs equal up to levels that are 0 on one side and missing on the other.
bool sameCost(std::vector<unsigned> a, std::vector<unsigned> b) {
    while (!a.empty() && a.back() == 0) a.pop_back();
    while (!b.empty() && b.back() == 0) b.pop_back();
    return a == b;
}

// ---- The runs ---------------------------------------------------------------------

// The option sets: the lookahead heuristic and the plain choice, without
// the unfounded-set propagation and with the per-component check, without
// optimisations and with positive PTs alone, with subsumption checking and
// the general grounder, and one answer set.
const std::vector<std::string> Options = {"", "-OH-", "--noGUS -OMm=1", "-O0 --pospts", "-OS -OGp-", "-n=1"};
// The query's, each reasoning mode with the heuristic and the plain choice.
const std::vector<std::string> QueryOptions = {"-brave", "-cautious", "-brave -OH-", "-cautious -OH-"};

void expectRunMatches(const GENERATED& g, const OPTIMAL_ANSWER_SETS& expected, const std::string& options,
                      const RunResult& run) {
    const std::string context = "options \"" + options + "\"\nprogram:\n" + g.text + "output:\n" + run.out;
    EXPECT_EQ(run.status, 0) << context << run.err;
    EXPECT_EQ(run.err, "") << context;
    std::vector<std::set<std::string>> want;
    for (ATOM_SET m : expected.answerSets) {
        std::set<std::string> atoms;
        for (unsigned a = 0; a < Atoms; ++a)
            if ((m >> a) & 1) atoms.insert(g.names[a]);
        want.push_back(atoms);
    }
    for (const std::string& line : run.lines()) {
        if (line.starts_with("Cost ")) {
            const std::optional<std::vector<unsigned>> cost = parseCost(line);
            ASSERT_TRUE(cost) << context << line;
            EXPECT_TRUE(sameCost(*cost, expected.cost)) << context << line;
            continue;
        }
        ASSERT_TRUE(printedAnswerSet(line)) << context << line;
    }
    expectPrintedAnswerSets(run, want, options == "-n=1", context);
}

// The verdict on the query: brave, whether it holds in some optimal answer
// set; cautious, in every one (so also where there is none).
void expectVerdictMatches(const GENERATED& g, const OPTIMAL_ANSWER_SETS& expected, const std::string& options,
                          const RunResult& run) {
    const std::string context =
        "options \"" + options + "\"\nprogram:\n" + g.text + g.queryText + "output:\n" + run.out;
    EXPECT_EQ(run.status, 0) << context << run.err;
    EXPECT_EQ(run.err, "") << context;
    size_t holding = 0;
    for (ATOM_SET m : expected.answerSets) holding += bodyHolds(g.program, g.query, m);
    const bool brave = options.starts_with("-brave");
    const std::string verdict = brave ? (holding > 0 ? " is bravely true." : " is bravely false.")
                                      : (holding == expected.answerSets.size() ? " is cautiously true."
                                                                               : " is cautiously false.");
    const std::vector<std::string> lines = run.lines();
    ASSERT_EQ(lines.size(), 1u) << context;
    EXPECT_TRUE(lines[0].ends_with(verdict)) << context << "expected" << verdict;
}

// With QU_ORACLE_PROGRAMS naming a directory, the programs are written
// there too (<seed>-<index>.dl, the query in <seed>-<index>-query.dl), so
// that bench/aggregates/oracle_programs.py can run two binaries on them.
void writeProgram(unsigned seed, unsigned index, const GENERATED& g) {
    const char* directory = std::getenv("QU_ORACLE_PROGRAMS");
    if (!directory || !*directory) return;
    const std::string stem = std::string(directory) + "/" + std::to_string(seed) + "-" + std::to_string(index);
    std::ofstream(stem + ".dl") << g.text;
    std::ofstream(stem + "-query.dl") << g.text << g.queryText;
}

void expectProgramsMatchTheOracle(unsigned seed, unsigned count, bool closing = false) {
    GENERATOR generator(seed, closing);
    std::vector<GENERATED> generated;
    std::vector<OPTIMAL_ANSWER_SETS> expected;
    std::vector<std::string> texts, queried;
    for (unsigned i = 0; i < count; ++i) {
        generated.push_back(generator.program());
        expected.push_back(optimalAnswerSets(generated.back().program));
        texts.push_back(generated.back().text);
        queried.push_back(generated.back().text + generated.back().queryText);
        writeProgram(seed, i, generated.back());
    }
    runUnderOptions(Runner::InProcess, texts, Options, 8, false, [&](size_t p, std::vector<RunResult>& results) {
        for (size_t k = 0; k < Options.size(); ++k) expectRunMatches(generated[p], expected[p], Options[k], results[k]);
    });
    runUnderOptions(Runner::InProcess, queried, QueryOptions, 8, false, [&](size_t p, std::vector<RunResult>& results) {
        for (size_t k = 0; k < QueryOptions.size(); ++k)
            expectVerdictMatches(generated[p], expected[p], QueryOptions[k], results[k]);
    });
}

// The oracle itself, on the program of the report that lost two of its
// six answer sets: x and s, and b, p(2) and s.
TEST(DisjunctiveAggregateOracle, TheOracleFindsEveryAnswerSetOfTheReportedProgram) {
    // p(2) v c :- b.  p(2) v c :- c.  p(3) v c :- c.  p(6) v c :- p(3).
    // b v x.  s v t :- #count{X : p(X)} < 3.
    enum : unsigned { P2, P3, P6, C, B, X, S, T };
    ORACLE_PROGRAM program;
    program.atoms = 8;
    program.aggregates.push_back({AGGREGATE_KIND::COUNT, {{2, P2}, {3, P3}, {6, P6}}, 0, 2});
    auto atom = [](unsigned a) { return ORACLE_LITERAL{false, a, false}; };
    program.rules = {{{P2, C}, {atom(B)}}, {{P2, C}, {atom(C)}}, {{P3, C}, {atom(C)}},
                     {{P6, C}, {atom(P3)}}, {{B, X}, {}},      {{S, T}, {ORACLE_LITERAL{true, 0, false}}}};
    auto set = [](std::initializer_list<unsigned> atoms) {
        ATOM_SET m = 0;
        for (unsigned a : atoms) m |= ATOM_SET(1) << a;
        return m;
    };
    std::vector<ATOM_SET> want = {set({B, C, S}), set({B, C, T}), set({B, P2, S}),
                                  set({B, P2, T}), set({X, S}),    set({X, T})};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(aggregateAnswerSets(program), want);
}

TEST(DisjunctiveAggregateOracle, ProgramsWithHeadCyclesAndAggregatesMatchTheOracle) {
    expectProgramsMatchTheOracle(20261220, UnderSanitizer ? 200 : 400);
}

TEST(DisjunctiveAggregateOracle, ClosedHeadCyclesFeedingAntiMonotoneAggregatesMatchTheOracle) {
    expectProgramsMatchTheOracle(20261216, UnderSanitizer ? 100 : 300, true);
}

// The closing family at N: p(1..N) in a head cycle never entered, a(Y)
// over an aggregate of the p(X) with X <= Y whose guard the empty set (or
// p(0) alone, for "#min" and "#max") meets. Its one answer set holds every
// a(Y) (and b(Y) with the disjunctive head); `shape`: "single", "disj"
// (a(Y) v b(Y), with a(Y) :- b(Y) and b(Y) :- a(Y)), "neg" (the aggregate
// default-negated under the complementary guard) or "hcf" (the p(X) in a
// head-cycle-free loop through q(X)).
std::string closingFamily(unsigned n, const std::string& function, const std::string& shape) {
    struct FUNCTION {
        const char* name;
        const char* aggregate;
        const char* guard;
        const char* complement;
    };
    static const FUNCTION functions[] = {
        {"count", "#count{X : p(X), X <= Y}", "< 2", ">= 2"},
        {"sum", "#sum{X : p(X), X <= Y}", "<= 3", "> 3"},
        {"count0", "#count{X : p(X), X <= Y}", "= 0", ">= 1"},
        {"times", "#times{X : p(X), X <= Y}", "< 4", ">= 4"},
        {"max", "#max{X : p(X), X <= Y}", "< 2", ">= 2"},
        {"min", "#min{Z : p(X), w(X,Z), X <= Y}", "> 90", "<= 90"},
    };
    const FUNCTION* f = nullptr;
    for (const FUNCTION& candidate : functions)
        if (function == candidate.name) f = &candidate;
    if (!f) return "";
    std::string text = "d(1.." + std::to_string(n) + ").\ns v t.\n";
    if (function == "max" || function == "min") text += "p(0).\n";
    if (function == "min")
        for (unsigned x = 0; x <= n; ++x) text += "w(" + std::to_string(x) + "," + std::to_string(100 - x) + ").\n";
    if (shape == "hcf")
        text += "p(X) :- s, d(X).\np(X) :- q(X).\nq(X) :- p(X).\n";
    else
        text += "p(X) v r(X) :- s, d(X).\np(X) v r(X) :- p(X).\np(X) v r(X) :- r(X).\n";
    const std::string aggregate = std::string(f->aggregate) + " ";
    if (shape == "disj")
        text += "a(Y) v b(Y) :- d(Y), " + aggregate + f->guard + ".\na(Y) :- b(Y).\nb(Y) :- a(Y).\n";
    else if (shape == "neg")
        text += "a(Y) :- d(Y), not " + aggregate + f->complement + ".\n";
    else
        text += "a(Y) :- d(Y), " + aggregate + f->guard + ".\n";
    return text + ":- s.\n";
}

unsigned choicePoints(const RunResult& run) {
    const std::string label = "Choice Points             : ";
    const size_t at = run.err.find(label);
    return at == std::string::npos ? 0 : unsigned(std::stoul(run.err.substr(at + label.size())));
}

TEST(DisjunctiveAggregateOracle, TheClosingFamilyTakesNoChoiceForOneHeadAtomAndOnePerDisjunctiveRule) {
    constexpr unsigned N = 20;
    // Plain, with the plain choice, without unfounded-set propagation, with
    // positive PTs alone, and with a weak constraint over half the a(Y).
    const std::vector<std::string> options = {"-stats", "-stats -OH-", "-stats --noGUS", "-stats --pospts",
                                              "-stats -OH- --pospts"};
    for (const char* function : {"count", "sum", "count0", "times", "max", "min"}) {
        for (const char* shape : {"single", "disj", "neg", "hcf"}) {
            const std::string program = closingFamily(N, function, shape);
            ASSERT_FALSE(program.empty());
            std::vector<std::string> programs = {program, program + ":~ a(Y), Y > 10. [1:1]\n"};
            runUnderOptions(Runner::InProcess, programs, options, 2, false,
                            [&](size_t p, std::vector<RunResult>& results) {
                for (size_t k = 0; k < options.size(); ++k) {
                    const RunResult& run = results[k];
                    const std::string context = std::string(function) + " " + shape + " \"" + options[k] +
                                                "\"" + (p ? " with the weak constraint" : "") + "\n" + run.out;
                    EXPECT_EQ(run.status, 0) << context << run.err;
                    const std::vector<std::set<std::string>> sets = printedAnswerSets(run);
                    ASSERT_EQ(sets.size(), 1u) << context;
                    for (unsigned y = 1; y <= N; ++y) {
                        const std::string a = "a(" + std::to_string(y) + ")", b = "b(" + std::to_string(y) + ")";
                        EXPECT_TRUE(sets[0].count(a)) << context << a;
                        EXPECT_EQ(sets[0].count(b), std::string(shape) == "disj" ? 1u : 0u) << context << b;
                        EXPECT_FALSE(sets[0].count("p(" + std::to_string(y) + ")")) << context;
                    }
                    // A disjunctive head is a choice per woken rule, twice
                    // over when the weak constraint has both branches searched.
                    const unsigned most = std::string(shape) == "disj" ? 2 * N : 0;
                    EXPECT_LE(choicePoints(run), most) << context << run.err;
                }
            });
        }
    }
}

}  // namespace
