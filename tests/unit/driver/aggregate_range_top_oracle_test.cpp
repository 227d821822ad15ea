// Aggregates whose values reach the top of the integer range, against exact
// arithmetic over every choice.
//
// The elements q(I,V) of every aggregate have values from 0 up to 2147483647;
// those beyond the nine digits a program may write are made by arithmetic
// (from e(1999999998) or 999999999 + K). Each element is true during
// instantiation (a fact or a rule without choice) or left to the search
// (q(I,V) v nq(I,V)), so that both decide elements of one aggregate. The
// guards are constants or the variable M of gv(M), whose values include
// 2147483646 and 2147483647. Every kind ("#count", "#sum", "#times", "#min",
// "#max") is compared under one-sided and two-sided guards, positive and
// default-negated: in rule bodies, in constraints, in weak constraints and
// in ground brave and cautious queries, each run with its facts in a file
// named before and after the rules'. Every run checks many literals over
// every choice at once, so that few runs are needed.
//
// The oracle works out each aggregate's value in exact arithmetic on the
// elements a choice makes true: a sum or product above 2147483647 is just a
// number above every guard but an absent upper one. "#min" and "#max" of no
// element have no value: their literal fails, default-negated too.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_quarn.h"
#include "support/temporary_directory.h"

using namespace quarn;

namespace {

constexpr int64_t Top = 2147483647;
// Element values: small ones, factors and halves of the values at the top
// (2147483646 = 2 * 1073741823 = 6 * 357913941, 2147483647 = 1073741823 +
// 1073741824), and the top values themselves.
const int64_t ElementValues[] = {0, 1, 2, 3, 357913941, 1073741823, 1073741824, 1999999998, 2147483646, 2147483647};
// The values of gv(M).
const int64_t GuardValues[] = {0, 1, 5, 1073741823, 2147483646, 2147483647};
// Constant guards, as a program may write them.
const int64_t GuardConstants[] = {0, 1, 5, 999999999};

enum KIND { COUNT, SUM, TIMES, MIN, MAX, KINDS };
const char* const KindName[] = {"#count", "#sum", "#times", "#min", "#max"};

// A guard form: its text (A the aggregate, G the guard) and the values it
// admits for the guard value g; an absent upper guard admits every value
// above its lower one.
constexpr int64_t Unbounded = INT64_MAX;
struct FORM {
    const char* text;
    std::pair<int64_t, int64_t> (*range)(int64_t);
};
const FORM Forms[] = {
    {"A = G", [](int64_t g) { return std::pair{g, g}; }},
    {"A <= G", [](int64_t g) { return std::pair{int64_t(0), g}; }},
    {"A < G", [](int64_t g) { return std::pair{int64_t(0), g - 1}; }},
    {"A >= G", [](int64_t g) { return std::pair{g, Unbounded}; }},
    {"A > G", [](int64_t g) { return std::pair{g + 1, Unbounded}; }},
    {"G < A", [](int64_t g) { return std::pair{g + 1, Unbounded}; }},
    {"G >= A", [](int64_t g) { return std::pair{int64_t(0), g}; }},
    {"1 < A <= G", [](int64_t g) { return std::pair{int64_t(2), g}; }},
    {"G < A < 999999999", [](int64_t g) { return std::pair{g + 1, int64_t(999999998)}; }},
    {"G <= A <= G", [](int64_t g) { return std::pair{g, g}; }},
};

// The program text that binds X to v (nothing for a value a program may write).
std::string valueBinding(int64_t v) {
    if (v <= 999999999) return "";
    if (v >= 1999999998) return "e(Y), X = Y + " + std::to_string(v - 1999999998);
    return "X = 999999999 + " + std::to_string(v - 999999999);
}

struct ELEMENT {
    int64_t value;
    bool open;  // left to the search; else true during instantiation
};

// One aggregate literal: kind, guard form, guard (a constant, or M of gv(M)), sign.
struct LITERAL_SPEC {
    KIND kind;
    unsigned form;
    bool variable;
    int64_t constant;
    bool negative;

    std::string text(const std::string& guard) const {
        std::string t = Forms[form].text;
        t.replace(t.find('A'), 1, std::string(KindName[kind]) + "{V, I : q(I, V)}");
        for (size_t at; (at = t.find('G')) != std::string::npos;) t.replace(at, 1, guard);
        return (negative ? "not " : "") + t;
    }
    std::string text() const { return text(variable ? "M" : std::to_string(constant)); }

    // Whether the literal holds with guard value g when `values` are the true elements.
    bool holds(const std::vector<int64_t>& values, int64_t g) const {
        constexpr int64_t Past = int64_t(1) << 40;  // stands for any value past the range
        int64_t v = 0;
        switch (kind) {
        case COUNT: v = int64_t(values.size()); break;
        case SUM:
            for (int64_t x : values) v += x;
            break;
        case TIMES:
            v = 1;
            for (int64_t x : values) v = x != 0 && v > Past / x ? Past : v * x;
            break;
        case MIN:
        case MAX:
            if (values.empty()) return false;  // no value: fails both ways
            v = kind == MIN ? *std::min_element(values.begin(), values.end())
                            : *std::max_element(values.begin(), values.end());
            break;
        default: break;
        }
        const auto [lo, hi] = Forms[form].range(g);
        return (lo <= v && v <= hi) != negative;
    }
    // Whether it holds for some guard value (for M: some value of gv(M)).
    bool holdsForSome(const std::vector<int64_t>& values) const {
        if (!variable) return holds(values, constant);
        for (int64_t g : GuardValues)
            if (holds(values, g)) return true;
        return false;
    }
    // For how many guard values it holds (the ground weak constraints violated).
    unsigned count(const std::vector<int64_t>& values) const {
        if (!variable) return holds(values, constant) ? 1 : 0;
        unsigned n = 0;
        for (int64_t g : GuardValues) n += holds(values, g);
        return n;
    }
};

struct PROGRAM {
    std::vector<ELEMENT> elements;
    std::vector<LITERAL_SPEC> literals;

    std::string facts() const {
        std::string text;
        for (int64_t g : GuardValues)
            if (g <= 999999999) text += "gv(" + std::to_string(g) + "). ";
        for (size_t i = 0; i < elements.size(); ++i)
            if (!elements[i].open && elements[i].value <= 999999999)
                text += "q(" + std::to_string(i) + ", " + std::to_string(elements[i].value) + "). ";
        return text + "\n";
    }
    std::string rules() const {
        std::string text = "e(Y) :- Y = 999999999 + 999999999.\n";
        for (int64_t g : GuardValues)
            if (g > 999999999) text += "gv(X) :- " + valueBinding(g) + ".\n";
        for (size_t i = 0; i < elements.size(); ++i) {
            const ELEMENT& e = elements[i];
            const std::string id = std::to_string(i), binding = valueBinding(e.value);
            const std::string x = binding.empty() ? std::to_string(e.value) : "X";
            if (e.open)
                text += "q(" + id + ", " + x + ") v nq(" + id + ", " + x + ")" + (binding.empty() ? "" : " :- " + binding) + ".\n";
            else if (!binding.empty())
                text += "q(" + id + ", X) :- " + binding + ".\n";
        }
        // A choice that every program has, so that the search always runs.
        return text + "c v nc.\n";
    }
    // The values of the true elements under the choice (bit k: k-th open element true).
    std::vector<int64_t> trueValues(unsigned choice) const {
        std::vector<int64_t> values;
        unsigned k = 0;
        for (const ELEMENT& e : elements) {
            if (!e.open || (choice >> k & 1)) values.push_back(e.value);
            k += e.open;
        }
        return values;
    }
    unsigned openCount() const {
        unsigned n = 0;
        for (const ELEMENT& e : elements) n += e.open;
        return n;
    }
    // The q atoms true under the choice, as printed.
    std::set<std::string> trueElements(unsigned choice) const {
        std::set<std::string> atoms;
        unsigned k = 0;
        for (size_t i = 0; i < elements.size(); ++i) {
            const ELEMENT& e = elements[i];
            if (!e.open || (choice >> k & 1)) atoms.insert("q(" + std::to_string(i) + "," + std::to_string(e.value) + ")");
            k += e.open;
        }
        return atoms;
    }
};

// The elements' sum and the product of the positive ones stay within the
// range, so that no choice takes a "#sum" or "#times" past 2147483647 (the
// search keeps their bounds in 32 bits and does not tell a value past the
// range from one at its top).
PROGRAM randomProgram(std::mt19937& rng) {
    auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    PROGRAM p;
    for (bool inRange = false; !inRange;) {
        p.elements.clear();
        const size_t count = 1 + pick(4);
        unsigned open = 0;
        int64_t sum = 0, product = 1;
        for (size_t i = 0; i < count; ++i) {
            ELEMENT e{ElementValues[pick(std::size(ElementValues))], false};
            // Often a value at the top; at most three open elements.
            if (pick(3) == 0) e.value = pick(2) ? Top : Top - 1;
            e.open = open < 3 && pick(3) != 0;
            open += e.open;
            sum += e.value;
            if (e.value > 0) product = product > Top / e.value ? Top + 1 : product * e.value;
            p.elements.push_back(e);
        }
        inRange = sum <= Top && product <= Top;
    }
    for (unsigned k = 0; k < KINDS; ++k)
        for (unsigned f = 0; f < std::size(Forms); ++f)
            for (bool negative : {false, true}) {
                if (pick(3) != 0) continue;
                LITERAL_SPEC l{KIND(k), f, pick(3) != 0, GuardConstants[pick(std::size(GuardConstants))], negative};
                if (std::string(Forms[f].text) == "A < G" && l.constant == 0) l.constant = 1;  // "< 0" is refused
                p.literals.push_back(l);
            }
    return p;
}

// ---- Runs ----------------------------------------------------------------------

// An answer set as printed, its q and h atoms only (the rest is the same in all).
using ANSWER = std::set<std::string>;

ANSWER parseAnswer(const std::string& line) {
    ANSWER atoms;
    const std::string inner = line.substr(1, line.size() - 2);
    for (size_t from = 0; from < inner.size();) {
        size_t end = from;
        for (int depth = 0; end < inner.size() && !(depth == 0 && inner[end] == ','); ++end)
            depth += inner[end] == '(' ? 1 : inner[end] == ')' ? -1 : 0;
        std::string atom = inner.substr(from, end - from);
        atom.erase(std::remove(atom.begin(), atom.end(), ' '), atom.end());
        if (atom.starts_with("q(") || atom.starts_with("h")) atoms.insert(atom);
        from = end + 1;
    }
    return atoms;
}

// What a run printed: its answer sets (after "Best model: " under weak
// constraints) and its last cost line.
struct SEARCHED {
    std::multiset<ANSWER> answers;
    std::string cost;
};

SEARCHED readRun(const test::RunResult& result) {
    SEARCHED s;
    for (std::string line : result.lines()) {
        if (line.starts_with("Cost ")) {
            s.cost = line;
            continue;
        }
        if (line.starts_with("Best model: ")) line = line.substr(12);
        if (line.size() >= 2 && line.front() == '{') s.answers.insert(parseAnswer(line));
    }
    return s;
}

// The answer sets the oracle expects: the true elements of each choice,
// with the atoms `extra` gives for it; none where `keep` is false.
template <typename EXTRA, typename KEEP>
std::multiset<ANSWER> expectedAnswers(const PROGRAM& p, EXTRA extra, KEEP keep) {
    std::multiset<ANSWER> answers;
    for (unsigned choice = 0; choice < (1u << p.openCount()); ++choice) {
        if (!keep(choice)) continue;
        ANSWER a = p.trueElements(choice);
        for (const std::string& atom : extra(choice)) a.insert(atom);
        answers.insert(a);
        answers.insert(a);  // once with c, once with nc
    }
    return answers;
}

// Where the answer sets found differ from those expected: per set of true
// elements, the other atoms found only (+) or expected only (-), and the
// sets of elements found or expected a different number of times.
std::string differences(const std::multiset<ANSWER>& got, const std::multiset<ANSWER>& want) {
    const auto byElements = [](const std::multiset<ANSWER>& answers) {
        std::map<std::string, std::pair<unsigned, std::set<std::string>>> sets;
        for (const ANSWER& a : answers) {
            std::string elements;
            std::set<std::string> others;
            for (const std::string& atom : a)
                if (atom.starts_with("q("))
                    elements += atom + " ";
                else
                    others.insert(atom);
            auto& entry = sets[elements];
            ++entry.first;
            entry.second.insert(others.begin(), others.end());
        }
        return sets;
    };
    const auto g = byElements(got), w = byElements(want);
    std::string text;
    std::set<std::string> keys;
    for (const auto& [k, v] : g) keys.insert(k);
    for (const auto& [k, v] : w) keys.insert(k);
    for (const std::string& k : keys) {
        const auto gi = g.find(k), wi = w.find(k);
        const unsigned gc = gi == g.end() ? 0 : gi->second.first, wc = wi == w.end() ? 0 : wi->second.first;
        std::string line;
        if (gc != wc) line += " found " + std::to_string(gc) + " times, expected " + std::to_string(wc) + ";";
        if (gc && wc) {
            for (const std::string& a : gi->second.second)
                if (!wi->second.second.count(a)) line += " +" + a;
            for (const std::string& a : wi->second.second)
                if (!gi->second.second.count(a)) line += " -" + a;
        }
        if (!line.empty()) text += "{" + k + "}:" + line + "\n";
    }
    return text;
}

// Per program: its rules with every literal in a rule body, then a few of
// its literals each alone in a constraint and alone in a weak constraint,
// each run with the facts in a file named before and after the rules'.
TEST(AggregateRangeTopOracle, RulesConstraintsAndWeakConstraintsMatchExactArithmetic) {
    using namespace quarn::test;
    std::mt19937 rng(20261220);
    constexpr unsigned Programs = 16, Alone = 3;
    for (unsigned round = 0; round < Programs; ++round) {
        const PROGRAM p = randomProgram(rng);
        // Rules: h<k> for a constant guard, h<k>(M) for each value of gv(M).
        std::string rules;
        for (size_t k = 0; k < p.literals.size(); ++k) {
            const LITERAL_SPEC& l = p.literals[k];
            const std::string head = "h" + std::to_string(k);
            rules += l.variable ? head + "(M) :- gv(M), " + l.text() + ".\n" : head + " :- " + l.text() + ".\n";
        }
        const auto heads = [&](unsigned choice) {
            std::vector<std::string> atoms;
            const std::vector<int64_t> values = p.trueValues(choice);
            for (size_t k = 0; k < p.literals.size(); ++k) {
                const LITERAL_SPEC& l = p.literals[k];
                const std::string head = "h" + std::to_string(k);
                if (!l.variable) {
                    if (l.holds(values, l.constant)) atoms.push_back(head);
                    continue;
                }
                for (int64_t g : GuardValues)
                    if (l.holds(values, g)) atoms.push_back(head + "(" + std::to_string(g) + ")");
            }
            return atoms;
        };
        const auto none = [](unsigned) { return std::vector<std::string>{}; };
        const auto all = [](unsigned) { return true; };
        struct JOB {
            std::string statements;
            std::multiset<ANSWER> expected;
            std::optional<unsigned> cost;  // the least cost, under a weak constraint
        };
        std::vector<JOB> jobs{{rules, expectedAnswers(p, heads, all), std::nullopt}};
        for (unsigned n = 0; n < Alone && n < p.literals.size(); ++n) {
            const LITERAL_SPEC& l = p.literals[rng() % p.literals.size()];
            const std::string body = (l.variable ? "gv(M), " : "") + l.text();
            jobs.push_back({":- " + body + ".\n",
                            expectedAnswers(p, none, [&](unsigned c) { return !l.holdsForSome(p.trueValues(c)); }),
                            std::nullopt});
            unsigned least = ~0u;
            for (unsigned c = 0; c < (1u << p.openCount()); ++c) least = std::min(least, l.count(p.trueValues(c)));
            jobs.push_back({":~ " + body + ". [1:1]\n",
                            expectedAnswers(p, none, [&](unsigned c) { return l.count(p.trueValues(c)) == least; }),
                            least});
        }
        const TemporaryDirectory files;
        const std::string facts = files.write("facts.dl", p.facts());
        std::vector<std::pair<size_t, bool>> runs;
        std::vector<std::unique_ptr<QuarnRun>> started;
        for (size_t j = 0; j < jobs.size(); ++j) {
            const std::string statements = files.write(std::to_string(j) + "-rules.dl", p.rules() + jobs[j].statements);
            for (bool factsFirst : {true, false}) {
                RunRequest request;
                request.args = {"-silent", factsFirst ? facts : statements, factsFirst ? statements : facts};
                runs.push_back({j, factsFirst});
                started.push_back(std::make_unique<QuarnRun>(request, test::Runner::InProcess));
            }
        }
        for (size_t k = 0; k < runs.size(); ++k) {
            const RunResult result = started[k]->collect();
            const JOB& job = jobs[runs[k].first];
            SCOPED_TRACE(p.facts() + p.rules() + job.statements + (runs[k].second ? "facts first" : "facts last"));
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.err, "");
            const SEARCHED s = readRun(result);
            EXPECT_EQ(differences(s.answers, job.expected), "");
            if (!job.cost || job.expected.empty()) continue;
            // Without a weak constraint left after instantiation the cost reads "<0>".
            if (*job.cost == 0 && s.cost == "Cost ([Weight:Level]): <0>") continue;
            EXPECT_EQ(s.cost, "Cost ([Weight:Level]): <[" + std::to_string(*job.cost) + ":1]>");
        }
    }
}

// Ground queries under "-brave" and "-cautious", through the program: a
// few per program, as each is a run of its own.
TEST(AggregateRangeTopQueries, BraveAndCautiousMatchExactArithmetic) {
    using namespace quarn::test;
    std::mt19937 rng(20261221);
    struct CASE {
        PROGRAM program;
        LITERAL_SPEC literal;
    };
    std::vector<CASE> cases;
    while (cases.size() < 10) {
        PROGRAM p = randomProgram(rng);
        for (const LITERAL_SPEC& l : p.literals)
            if (!l.variable && cases.size() < 10 && rng() % 4 == 0) cases.push_back({p, l});
    }
    const TemporaryDirectory files;
    struct RUN {
        size_t c;
        bool brave, factsFirst;
    };
    std::vector<RUN> runs;
    std::vector<std::unique_ptr<QuarnRun>> started;
    for (size_t c = 0; c < cases.size(); ++c) {
        const std::string name = std::to_string(c);
        const std::string facts = files.write(name + "-facts.dl", cases[c].program.facts());
        const std::string rules = files.write(name + "-rules.dl", cases[c].program.rules());
        const std::string query = files.write(name + "-query.dl", cases[c].literal.text() + "?\n");
        for (bool brave : {true, false})
            for (bool factsFirst : {true, false}) {
                RunRequest request;
                request.args = {"-silent", brave ? "-brave" : "-cautious", factsFirst ? facts : rules,
                                factsFirst ? rules : facts, query};
                runs.push_back({c, brave, factsFirst});
                started.push_back(std::make_unique<QuarnRun>(request, test::Runner::InProcess));
            }
    }
    for (size_t k = 0; k < runs.size(); ++k) {
        const RunResult result = started[k]->collect();
        const CASE& c = cases[runs[k].c];
        bool some = false, every = true;
        for (unsigned choice = 0; choice < (1u << c.program.openCount()); ++choice) {
            const bool holds = c.literal.holds(c.program.trueValues(choice), c.literal.constant);
            some |= holds;
            every &= holds;
        }
        const std::string verdict = runs[k].brave ? (some ? " is bravely true." : " is bravely false.")
                                                  : (every ? " is cautiously true." : " is cautiously false.");
        const std::string context = c.program.facts() + c.program.rules() + c.literal.text() + "?\n" +
                                    (runs[k].brave ? "-brave" : "-cautious") +
                                    (runs[k].factsFirst ? ", facts first" : ", facts last");
        EXPECT_EQ(result.status, 0) << context;
        const std::vector<std::string> lines = result.lines();
        ASSERT_EQ(lines.size(), 1u) << context << "\n" << result.out << result.err;
        EXPECT_TRUE(lines[0].ends_with(verdict)) << context << "\nexpected" << verdict << "\n" << lines[0];
    }
}

}  // namespace
