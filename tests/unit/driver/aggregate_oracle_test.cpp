// Aggregates over atoms that instantiation takes for possible and then
// leaves without a rule, against a brute-force oracle.
//
// The lower predicates q, r, s and p over 1..3 are defined by disjunctive
// rules and by rules with default negation; facts of the same predicates
// satisfy some disjunctive heads and decide some bodies false (also through
// p(X) :- e(X), derived during instantiation), so that instantiation drops
// those rules after an aggregate's set has taken their head atoms in. The
// upper atoms a0(X), a1(X), a2(X) are defined over "#count", "#sum",
// "#times", "#min" and "#max" of the lower predicates; a constraint and weak
// constraints may read both layers and aggregates. The upper layer is
// stratified over the lower one, so the answer sets are those of the lower
// program (bruteForceAnswerSets), each completed by evaluating the upper
// rules on it and filtered by the constraint; the weak constraints pick the
// optimal ones. A "#min" or "#max" without a true element has no value, and
// its literal fails, default-negated too. Every program is run with its
// facts in a file named before and after its rules, written with variables
// or fully ground (the propositional instantiator's input), in plain mode
// and under "-brave" and "-cautious" with a ground query that may hold
// aggregates, each under the options that must not change an answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/ground_atom.h"
#include "core/rule.h"
#include "support/brute_force.h"
#include "support/run_quarn.h"
#include "support/temporary_directory.h"

using namespace quarn;
using namespace quarn::test;

namespace {

constexpr unsigned Domain = 3;  // d(1..3)
constexpr unsigned UpperCount = 3;

// Lower atom numbers: predicate * Domain + x - 1, predicates q, r, s, p.
enum : unsigned { Q, R, S, P, LowerPredicates };
constexpr unsigned LowerAtoms = LowerPredicates * Domain;
unsigned lowerAtom(unsigned predicate, unsigned x) { return predicate * Domain + x - 1; }
std::string predicateName(unsigned predicate) { return std::string(1, "qrsp"[predicate]); }
std::string lowerText(unsigned atom) {
    return predicateName(atom / Domain) + "(" + std::to_string(atom % Domain + 1) + ")";
}
std::string upperText(unsigned k, unsigned x) { return "a" + std::to_string(k) + "(" + std::to_string(x) + ")"; }

// A lower rule over X; `fromE` is p(X) :- e(X), `fixed` a ground body atom.
struct LOWER_RULE {
    std::vector<unsigned> head, positive, negative;
    bool fromE = false;
    std::optional<unsigned> fixed;
};
const std::vector<LOWER_RULE> LowerMenu = {
    {{Q, R}, {}, {}, false, std::nullopt},  {{R, S}, {}, {}, false, std::nullopt},
    {{P}, {}, {Q}, false, std::nullopt},    {{S}, {}, {R}, false, std::nullopt},
    {{P}, {R}, {}, false, std::nullopt},    {{Q, P}, {S}, {}, false, std::nullopt},
    {{R}, {}, {P}, false, std::nullopt},    {{P}, {}, {}, true, std::nullopt},
    {{Q, R}, {}, {}, false, lowerAtom(P, 3)},
};

// A lower or upper atom as the model holds it.
struct MODEL {
    std::set<unsigned> lower;
    bool upper[UpperCount][Domain + 1] = {};
};

enum KIND : unsigned { COUNT, SUM, TIMES, MIN, MAX };
const char* const KindName[] = {"#count", "#sum", "#times", "#min", "#max"};

// "#kind{Y : pred(Y)}" compared with one guard (a constant or X) or between
// two constants.
struct AGGREGATE {
    KIND kind;
    unsigned predicate;
    bool twoSided = false;
    std::string op;             // one guard: <, <=, >, >=, =
    bool variableGuard = false;  // the guard is X
    int guard = 0;
    std::string lowOp, highOp;  // two guards: < or <=
    int low = 0, high = 0;

    std::string text(std::optional<unsigned> x) const {
        const std::string function = std::string(KindName[kind]) + "{Y : " + predicateName(predicate) + "(Y)}";
        if (twoSided) return std::to_string(low) + " " + lowOp + " " + function + " " + highOp + " " + std::to_string(high);
        return function + " " + op + " " + (variableGuard ? (x ? std::to_string(*x) : "X") : std::to_string(guard));
    }
    bool holds(const MODEL& m, unsigned x) const {
        std::vector<int> values;
        for (unsigned y = 1; y <= Domain; ++y)
            if (m.lower.count(lowerAtom(predicate, y))) values.push_back(int(y));
        int v = 0;
        switch (kind) {
        case COUNT: v = int(values.size()); break;
        case SUM:
            for (int y : values) v += y;
            break;
        case TIMES:
            v = 1;
            for (int y : values) v *= y;
            break;
        case MIN:
        case MAX:
            if (values.empty()) return false;
            v = kind == MIN ? values.front() : values.back();
            break;
        }
        auto compare = [](int a, const std::string& op, int b) {
            return op == "<" ? a < b : op == "<=" ? a <= b : op == ">" ? a > b : op == ">=" ? a >= b : a == b;
        };
        if (twoSided) return compare(low, lowOp, v) && compare(v, highOp, high);
        return compare(v, op, variableGuard ? int(x) : guard);
    }
    // Without an element "#min" and "#max" have no value: their literal
    // fails, positive or default-negated.
    bool hasValue(const MODEL& m) const {
        if (kind != MIN && kind != MAX) return true;
        for (unsigned y = 1; y <= Domain; ++y)
            if (m.lower.count(lowerAtom(predicate, y))) return true;
        return false;
    }
};

// A body literal: a lower atom, an upper atom (ground, or over X when `atX`),
// or an aggregate.
struct LIT {
    enum { LOWER, UPPER, AGGREGATE_LITERAL } type;
    unsigned atom = 0;  // LOWER: its number; UPPER: k * Domain + x - 1, or k when atX
    bool atX = false;   // LOWER or UPPER over the rule's X: atom is the predicate (or k)
    AGGREGATE aggregate{};
    bool negative = false;

    std::string text(std::optional<unsigned> x) const {
        std::string t = negative ? "not " : "";
        const std::string arg = x ? std::to_string(*x) : "X";
        switch (type) {
        case LOWER: return t + (atX ? predicateName(atom) + "(" + arg + ")" : lowerText(atom));
        case UPPER:
            return t + (atX ? "a" + std::to_string(atom) + "(" + arg + ")"
                            : upperText(atom / Domain, atom % Domain + 1));
        default: return t + aggregate.text(x);
        }
    }
    bool holds(const MODEL& m, unsigned x) const {
        bool value = false;
        switch (type) {
        case LOWER: value = m.lower.count(atX ? lowerAtom(atom, x) : atom) > 0; break;
        case UPPER: value = atX ? m.upper[atom][x] : m.upper[atom / Domain][atom % Domain + 1]; break;
        default:
            if (!aggregate.hasValue(m)) return false;
            value = aggregate.holds(m, x);
        }
        return value != negative;
    }
};

bool holds(const std::vector<LIT>& body, const MODEL& m, unsigned x = 0) {
    for (const LIT& l : body)
        if (!l.holds(m, x)) return false;
    return true;
}
std::string literals(const std::vector<LIT>& body, std::optional<unsigned> x) {
    std::string text;
    for (const LIT& l : body) text += (text.empty() ? "" : ", ") + l.text(x);
    return text;
}

struct WEAK {
    std::vector<LIT> body;
    unsigned weight;
};

struct PROGRAM {
    bool ground = false;  // written without variables
    std::vector<unsigned> lowerRules;  // indices into LowerMenu
    std::set<unsigned> lowerFacts;
    bool e[Domain + 1] = {};
    std::vector<std::vector<LIT>> upperRules;  // a<k>(X) :- d(X), body
    std::vector<std::vector<LIT>> constraints;
    std::vector<WEAK> weak;
    std::vector<LIT> query;

    std::string facts() const {
        std::string text;
        for (unsigned x = 1; x <= Domain; ++x) text += "d(" + std::to_string(x) + "). ";
        for (unsigned x = 1; x <= Domain; ++x)
            if (e[x]) text += "e(" + std::to_string(x) + "). ";
        for (unsigned a : lowerFacts) text += lowerText(a) + ". ";
        return text + "\n";
    }
    std::string rules() const {
        std::ostringstream out;
        auto each = [this](auto&& write) {
            if (!ground) return write(std::optional<unsigned>());
            for (unsigned x = 1; x <= Domain; ++x) write(std::optional<unsigned>(x));
        };
        for (unsigned i : lowerRules) {
            const LOWER_RULE& r = LowerMenu[i];
            each([&](std::optional<unsigned> x) {
                const std::string arg = x ? std::to_string(*x) : "X";
                if (r.fromE) {
                    out << "p(" << arg << ") :- e(" << arg << ").\n";
                    return;
                }
                for (size_t h = 0; h < r.head.size(); ++h)
                    out << (h ? " v " : "") << predicateName(r.head[h]) << "(" << arg << ")";
                out << " :- d(" << arg << ")";
                for (unsigned b : r.positive) out << ", " << predicateName(b) << "(" << arg << ")";
                if (r.fixed) out << ", " << lowerText(*r.fixed);
                for (unsigned b : r.negative) out << ", not " << predicateName(b) << "(" << arg << ")";
                out << ".\n";
            });
        }
        for (size_t k = 0; k < upperRules.size(); ++k)
            each([&](std::optional<unsigned> x) {
                out << "a" << k << "(" << (x ? std::to_string(*x) : "X") << ") :- d("
                    << (x ? std::to_string(*x) : "X") << "), " << literals(upperRules[k], x) << ".\n";
            });
        for (const std::vector<LIT>& c : constraints) out << ":- " << literals(c, {}) << ".\n";
        for (const WEAK& w : weak) out << ":~ " << literals(w.body, {}) << ". [" << w.weight << ":1]\n";
        return out.str();
    }
    std::string queryText() const { return literals(query, {}) + "?\n"; }
};

// `negatedExtremes` lets "#min" and "#max" literals be default-negated too;
// without it the programs are drawn as they always were.
PROGRAM randomProgram(std::mt19937& rng, bool negatedExtremes) {
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    PROGRAM p;
    p.ground = pick(3) == 0;
    // A disjunctive rule, and one to three others.
    p.lowerRules.push_back(pick(2));
    for (unsigned n = 1 + pick(3); n > 0; --n) p.lowerRules.push_back(2 + pick(unsigned(LowerMenu.size()) - 2));
    // Facts: mostly a head atom of a disjunctive rule, so that the other
    // head atom loses that rule; now and then any lower atom.
    std::vector<unsigned> disjunctive;
    for (unsigned i : p.lowerRules)
        if (LowerMenu[i].head.size() > 1) disjunctive.push_back(i);
    for (unsigned x = 1; x <= Domain; ++x) {
        if (pick(2) == 0) {
            const LOWER_RULE& r = LowerMenu[disjunctive[pick(unsigned(disjunctive.size()))]];
            p.lowerFacts.insert(lowerAtom(r.head[pick(unsigned(r.head.size()))], x));
        }
        if (pick(8) == 0) p.lowerFacts.insert(lowerAtom(pick(LowerPredicates), x));
        p.e[x] = pick(3) == 0;
    }
    // The aggregated predicates: mostly those of the disjunctive heads.
    auto aggregated = [&] {
        if (pick(4) == 0) return pick(LowerPredicates);
        const LOWER_RULE& r = LowerMenu[disjunctive[pick(unsigned(disjunctive.size()))]];
        return r.head[pick(unsigned(r.head.size()))];
    };

    // An aggregate; a guard X only where a rule binds it; default negation
    // over "#min" and "#max" only when asked for.
    auto aggregate = [&](bool variableGuard, bool mayNegate) {
        LIT l{LIT::AGGREGATE_LITERAL};
        AGGREGATE& g = l.aggregate;
        g.kind = KIND(pick(5));
        g.predicate = aggregated();
        const int top = g.kind == COUNT ? 3 : g.kind == MIN || g.kind == MAX ? 3 : 6;
        const unsigned form = pick(variableGuard ? 3 : 2);
        if (form == 0) {
            static const char* const ops[] = {"<", "<=", ">", ">=", "="};
            g.op = ops[pick(5)];
            g.guard = int(pick(unsigned(top) + 1));
            if (g.op == "<" && g.guard == 0) g.guard = 1;
        } else if (form == 1) {
            g.twoSided = true;
            g.lowOp = pick(2) ? "<" : "<=";
            g.highOp = pick(2) ? "<" : "<=";
            g.low = int(pick(unsigned(top)));
            g.high = g.low + 1 + int(pick(3));
        } else {
            static const char* const ops[] = {"<", "<=", ">", ">="};
            g.op = ops[pick(4)];
            g.variableGuard = true;
        }
        l.negative = mayNegate && (negatedExtremes || (g.kind != MIN && g.kind != MAX)) && pick(3) == 0;
        return l;
    };
    auto groundAtom = [&](unsigned upperRules) {
        LIT l{LIT::LOWER};
        if (upperRules > 0 && pick(3) == 0) {
            l.type = LIT::UPPER;
            l.atom = pick(upperRules) * Domain + pick(Domain);
        } else {
            l.atom = pick(LowerAtoms);
        }
        l.negative = pick(3) == 0;
        return l;
    };

    const unsigned upper = 1 + pick(UpperCount);
    for (unsigned k = 0; k < upper; ++k) {
        std::vector<LIT> body;
        if (k > 0 && pick(3) == 0) {
            LIT l{LIT::UPPER};
            l.atX = true;
            l.atom = pick(k);
            l.negative = pick(2) == 0;
            body.push_back(l);
        }
        if (pick(5) == 0) {
            LIT l{LIT::LOWER};
            l.atX = true;
            l.atom = pick(LowerPredicates);
            l.negative = pick(2) == 0;
            body.push_back(l);
        }
        body.push_back(aggregate(true, true));
        p.upperRules.push_back(body);
    }
    if (pick(3) == 0) {
        std::vector<LIT> c{aggregate(false, true)};
        if (pick(2) == 0) c.push_back(groundAtom(upper));
        p.constraints.push_back(c);
    }
    if (pick(3) == 0)
        for (unsigned w = 1 + pick(2); w > 0; --w) {
            WEAK weak{{groundAtom(upper)}, 1 + pick(3)};
            if (pick(2) == 0) weak.body.push_back(pick(2) ? aggregate(false, true) : groundAtom(upper));
            p.weak.push_back(weak);
        }
    p.query.push_back(pick(2) ? aggregate(false, true) : groundAtom(upper));
    if (pick(2) == 0) p.query.push_back(pick(2) ? aggregate(false, true) : groundAtom(upper));
    return p;
}

// ---- The oracle -------------------------------------------------------------------

// The lower program's answer sets, by the brute-force enumerator over its
// ground instances (the facts as rules without body).
std::vector<std::set<unsigned>> lowerAnswerSets(const PROGRAM& p) {
    std::vector<GATOM> atoms;
    for (unsigned a = 0; a < LowerAtoms; ++a)
        atoms.push_back(GATOM(ATOM("aggregate_oracle_" + std::to_string(a), PREDICATE_NAMES::IDB)));
    std::vector<GRULE> rules;
    auto fact = [&rules](GATOM a) {
        GDISJUNCTION head;
        head.push_back(a);
        rules.emplace_back(std::move(head));
    };
    for (unsigned a : p.lowerFacts) fact(atoms[a]);
    for (unsigned i : p.lowerRules) {
        const LOWER_RULE& r = LowerMenu[i];
        for (unsigned x = 1; x <= Domain; ++x) {
            if (r.fromE) {
                if (p.e[x]) fact(atoms[lowerAtom(P, x)]);
                continue;
            }
            GDISJUNCTION head;
            for (unsigned h : r.head) head.push_back(atoms[lowerAtom(h, x)]);
            GCONJUNCTION body;
            for (unsigned b : r.positive) body.add(GLITERAL(atoms[lowerAtom(b, x)], false));
            if (r.fixed) body.add(GLITERAL(atoms[*r.fixed], false));
            for (unsigned b : r.negative) body.add(GLITERAL(atoms[lowerAtom(b, x)], true));
            if (body.size() == 0)
                rules.emplace_back(std::move(head));
            else
                rules.emplace_back(std::move(head), std::move(body));
        }
    }
    std::vector<std::set<unsigned>> result;
    for (const GMODEL& g : bruteForceAnswerSets(rules, {})) {
        std::set<unsigned> m;
        for (uint32_t global : g)
            for (unsigned a = 0; a < LowerAtoms; ++a)
                if (atoms[a].getIndex() == global) m.insert(a);
        result.push_back(m);
    }
    return result;
}

struct ORACLE {
    std::vector<MODEL> optimal;
    unsigned cost = 0;
};

unsigned costOf(const PROGRAM& p, const MODEL& m) {
    unsigned cost = 0;
    for (const WEAK& w : p.weak)
        if (holds(w.body, m)) cost += w.weight;
    return cost;
}

ORACLE oracle(const PROGRAM& p) {
    ORACLE o;
    for (const std::set<unsigned>& lower : lowerAnswerSets(p)) {
        MODEL m;
        m.lower = lower;
        for (size_t k = 0; k < p.upperRules.size(); ++k)
            for (unsigned x = 1; x <= Domain; ++x) m.upper[k][x] = holds(p.upperRules[k], m, x);
        bool violated = false;
        for (const std::vector<LIT>& c : p.constraints) violated |= holds(c, m);
        if (violated) continue;
        const unsigned cost = costOf(p, m);
        if (!o.optimal.empty() && cost > o.cost) continue;
        if (o.optimal.empty() || cost < o.cost) o.optimal.clear();
        o.cost = cost;
        o.optimal.push_back(m);
    }
    return o;
}

// A model as the printed atoms, sorted.
using PRINTED = std::vector<std::string>;

PRINTED printed(const PROGRAM& p, const MODEL& m) {
    PRINTED atoms;
    for (unsigned x = 1; x <= Domain; ++x) {
        atoms.push_back("d(" + std::to_string(x) + ")");
        if (p.e[x]) atoms.push_back("e(" + std::to_string(x) + ")");
    }
    for (unsigned a : m.lower) atoms.push_back(lowerText(a));
    for (unsigned k = 0; k < p.upperRules.size(); ++k)
        for (unsigned x = 1; x <= Domain; ++x)
            if (m.upper[k][x]) atoms.push_back(upperText(k, x));
    std::sort(atoms.begin(), atoms.end());
    return atoms;
}

// ---- The runs ---------------------------------------------------------------------

const std::vector<std::string> Options = {"", "-n=1", "-O0", "-OGp-", "-OS", "-ORb-"};
const std::vector<std::string> Modes = {"", "-brave", "-cautious"};

struct RUN {
    size_t program;
    bool factsFirst;
    std::string mode, options;
};

// Checks one run's output against the oracle.
void check(const PROGRAM& p, const ORACLE& o, const RUN& run, RunResult& result, const std::string& context) {
    EXPECT_EQ(result.status, 0) << context;
    EXPECT_EQ(result.err, "") << context;
    const std::vector<std::string> lines = result.lines();
    if (!run.mode.empty()) {
        const bool brave = run.mode == "-brave";
        bool some = false;  // brave: holds in some; cautious: fails in some
        for (const MODEL& m : o.optimal) some |= holds(p.query, m) == brave;
        const std::string verdict = brave ? (some ? " is bravely true." : " is bravely false.")
                                          : (some ? " is cautiously false." : " is cautiously true.");
        ASSERT_EQ(lines.size(), 1u) << context << result.out;
        EXPECT_TRUE(lines[0].ends_with(verdict)) << context << "expected" << verdict << "\n" << lines[0];
        return;
    }
    std::vector<PRINTED> expected, got;
    for (const MODEL& m : o.optimal) expected.push_back(printed(p, m));
    std::sort(expected.begin(), expected.end());
    const std::string costLine = "Cost ([Weight:Level]): <[" + std::to_string(o.cost) + ":1]>";
    for (const std::string& line : lines) {
        if (!p.weak.empty() && line.starts_with("Cost ")) {
            // Without a level left after instantiation the cost reads "<0>".
            if (o.cost != 0 || line != "Cost ([Weight:Level]): <0>") {
                EXPECT_EQ(line, costLine) << context;
            }
            continue;
        }
        const std::optional<PRINTED> model = printedAnswerSet(line);
        ASSERT_TRUE(model) << context << line;
        got.push_back(*model);
    }
    if (run.options == "-n=1") {
        ASSERT_EQ(got.size(), expected.empty() ? 0u : 1u) << context << result.out;
        if (!got.empty()) {
            EXPECT_TRUE(std::find(expected.begin(), expected.end(), got[0]) != expected.end())
                << context << result.out;
        }
        return;
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << context << result.out;
}

// Seeded random programs, each run with its facts before and after its
// rules, in every mode under every option; a batch of programs at a time.
void expectProgramsMatchTheOracle(unsigned seed, unsigned count, bool negatedExtremes) {
    std::mt19937 rng(seed);
    std::vector<PROGRAM> programs;
    std::vector<ORACLE> oracles;
    for (unsigned i = 0; i < count; ++i) {
        programs.push_back(randomProgram(rng, negatedExtremes));
        oracles.push_back(oracle(programs.back()));
    }
    constexpr size_t Batch = 2;
    for (size_t first = 0; first < programs.size(); first += Batch) {
        const TemporaryDirectory files;
        std::vector<RUN> runs;
        std::vector<std::unique_ptr<QuarnRun>> started;
        for (size_t i = first; i < std::min(programs.size(), first + Batch); ++i) {
            const std::string name = std::to_string(i);
            const std::string rules = files.write(name + "-rules.dl", programs[i].rules());
            const std::string facts = files.write(name + "-facts.dl", programs[i].facts());
            const std::string query = files.write(name + "-query.dl", programs[i].queryText());
            for (bool factsFirst : {true, false})
                for (const std::string& mode : Modes)
                    for (const std::string& options : Options) {
                        RunRequest request;
                        request.args = words("-silent " + mode + " " + options);
                        request.args.push_back(factsFirst ? facts : rules);
                        request.args.push_back(factsFirst ? rules : facts);
                        if (!mode.empty()) request.args.push_back(query);
                        runs.push_back({i, factsFirst, mode, options});
                        started.push_back(std::make_unique<QuarnRun>(request, Runner::InProcess));
                    }
        }
        for (size_t k = 0; k < runs.size(); ++k) {
            RunResult result = started[k]->collect();
            const PROGRAM& p = programs[runs[k].program];
            const std::string context = "options \"" + runs[k].mode + " " + runs[k].options + "\", facts " +
                                        (runs[k].factsFirst ? "first" : "last") + "\nfacts: " + p.facts() +
                                        "rules:\n" + p.rules() + "query: " + p.queryText();
            check(p, oracles[runs[k].program], runs[k], result, context);
        }
    }
}

TEST(AggregateOracle, AggregatesOverAtomsWithoutRulesMatchTheOracle) {
    expectProgramsMatchTheOracle(20261218, 60, false);
}

// Default-negated "#min" and "#max" literals in rules, constraints, weak
// constraints and queries, whose elements instantiation or the search
// finds all false.
TEST(AggregateOracle, NegatedMinAndMaxOverAtomsWithoutRulesMatchTheOracle) {
    expectProgramsMatchTheOracle(20261219, 40, true);
}

}  // namespace
