// Aggregates over guessed atoms, end to end: random programs whose elements
// p(I,V) are guessed (p(I,V) v np(I).), with "#count", "#sum", "#times",
// "#min" and "#max" aggregates under various guards in rule bodies (also
// default-negated), in constraints of both polarities and in weak
// constraints, run through the quarn binary. The oracle is written here: it
// enumerates the guesses, evaluates every aggregate on the true elements
// and derives the rest of the (stratified) program, so it shares nothing
// with the grounder or the search.
//
// Aggregate sets are sets: {V,I : p(I,V)} has one element per true p atom,
// {V : p(I,V)} one per distinct value. "#min" and "#max" of the empty set
// have no value, so a literal over them fails, negated or not. "#min" is
// always given an upper guard here: with only a lower guard, the
// instantiation treats an aggregate whose elements are all undefined as
// certainly true, although they may all turn out false.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_quarn.h"

namespace {

// Each round starts the binary twice; under the sanitizers that is slow, so
// fewer rounds are run there.
#ifdef __SANITIZE_ADDRESS__
constexpr int Rounds = 30;
#else
constexpr int Rounds = 160;
#endif

enum KIND { COUNT, SUM, TIMES, MIN, MAX };
const char* const KindNames[] = {"#count", "#sum", "#times", "#min", "#max"};

// One aggregate literal: kind, set form, admitted range and its text.
struct AGGREGATE {
    KIND kind = COUNT;
    bool distinctValues = false;  // {V : p(I,V)} instead of {V,I : p(I,V)}
    long lo = 0, hi = 0;          // the admitted values, [lo, hi]
    std::string text;

    // Whether the aggregate atom holds when the elements in `chosen` are true.
    bool holds(const std::vector<int>& values, unsigned chosen) const {
        std::vector<long> elements;
        std::set<long> distinct;
        for (size_t i = 0; i < values.size(); ++i) {
            if (!(chosen >> i & 1)) continue;
            if (!distinctValues || distinct.insert(values[i]).second) elements.push_back(values[i]);
        }
        long value = 0;
        switch (kind) {
        case COUNT: value = long(elements.size()); break;
        case SUM:
            for (long v : elements) value += v;
            break;
        case TIMES:
            value = 1;
            for (long v : elements) value *= v;
            break;
        case MIN:
        case MAX:
            if (elements.empty()) return false;  // no value
            value = kind == MIN ? *std::min_element(elements.begin(), elements.end())
                                : *std::max_element(elements.begin(), elements.end());
            break;
        }
        return lo <= value && value <= hi;
    }
    // Whether "not <aggregate>" holds: a "#min" or "#max" without an
    // element fails negated too.
    bool negatedHolds(const std::vector<int>& values, unsigned chosen) const {
        if ((kind == MIN || kind == MAX) && chosen == 0) return false;
        return !holds(values, chosen);
    }
};

AGGREGATE randomAggregate(std::mt19937& rng, const std::vector<int>& values) {
    auto pick = [&rng](long k) { return long(std::uniform_int_distribution<long>(0, k - 1)(rng)); };
    AGGREGATE a;
    a.kind = KIND(pick(5));
    a.distinctValues = pick(3) == 0;
    // Guard values around the values the aggregate can take.
    long top = 0;
    switch (a.kind) {
    case COUNT: top = long(values.size()) + 1; break;
    case SUM:
        for (int v : values) top += v;
        top += 1;
        break;
    case TIMES: top = 12; break;
    case MIN:
    case MAX: top = 5; break;
    }
    const long x = pick(top + 1), y = x + pick(3);
    const std::string set = a.distinctValues ? "{V : p(I,V)}" : "{V,I : p(I,V)}";
    const std::string f = std::string(KindNames[a.kind]) + set;
    const long form = pick(a.kind == MIN ? 4 : 7);
    const long upperLimit = 2147483647;
    switch (form) {
    case 0: a.lo = x, a.hi = y, a.text = std::to_string(x) + " <= " + f + " <= " + std::to_string(y); break;
    case 1: a.lo = x, a.hi = x, a.text = f + " = " + std::to_string(x); break;
    case 2: a.lo = 0, a.hi = y, a.text = f + " <= " + std::to_string(y); break;
    case 3:
        a.lo = x + 1, a.hi = y + 1;  // the strict guards admit the values strictly between
        a.text = std::to_string(x) + " < " + f + " < " + std::to_string(y + 2);
        break;
    case 4: a.lo = x, a.hi = upperLimit, a.text = f + " >= " + std::to_string(x); break;
    case 5: a.lo = x + 1, a.hi = upperLimit, a.text = f + " > " + std::to_string(x); break;
    default: a.lo = 0, a.hi = y, a.text = f + " < " + std::to_string(y + 1); break;
    }
    return a;
}

// A random program and its answer sets with their costs, by the oracle.
struct CASE {
    std::string text;
    std::map<std::string, std::vector<long>> answerSets;  // sorted atoms joined by ", " -> cost per level
    bool weak = false;
};

std::string joinSorted(std::vector<std::string> atoms) {
    std::sort(atoms.begin(), atoms.end());
    std::string text;
    for (size_t i = 0; i < atoms.size(); ++i) text += (i ? ", " : "") + atoms[i];
    return "{" + text + "}";
}

CASE randomCase(std::mt19937& rng) {
    auto pick = [&rng](long k) { return long(std::uniform_int_distribution<long>(0, k - 1)(rng)); };
    CASE c;
    const unsigned n = 2 + unsigned(pick(4));
    std::vector<int> values(n);
    std::ostringstream text;
    for (unsigned i = 0; i < n; ++i) {
        values[i] = int(pick(5));
        text << "p(" << i << "," << values[i] << ") v np(" << i << ").\n";
    }
    // h1 :- A1.   h2 :- not A2.   h3 :- A3, not h1.   and optional
    // constraints ":- A4." and ":- not A5.", a constraint over h1 to h3, and
    // weak constraints over A6, h2 and p(0,_).
    std::vector<AGGREGATE> a;
    for (int k = 0; k < 7; ++k) a.push_back(randomAggregate(rng, values));
    const bool positiveConstraint = pick(2), negativeConstraint = pick(2), hConstraint = pick(3) == 0;
    c.weak = pick(3) == 0;
    const long w1 = 1 + pick(3), l1 = 1 + pick(2), w2 = 1 + pick(3), l2 = 1 + pick(2), w3 = 1 + pick(2);
    text << "h1 :- " << a[1].text << ".\n";
    text << "h2 :- not " << a[2].text << ".\n";
    text << "h3 :- " << a[3].text << ", not h1.\n";
    if (positiveConstraint) text << ":- " << a[4].text << ".\n";
    if (negativeConstraint) text << ":- not " << a[5].text << ".\n";
    if (hConstraint) text << ":- h2, h3.\n";
    if (c.weak) {
        text << ":~ " << a[6].text << ". [" << w1 << ":" << l1 << "]\n";
        text << ":~ h2. [" << w2 << ":" << l2 << "]\n";
        text << ":~ p(0," << values[0] << "). [" << w3 << ":1]\n";
    }
    c.text = text.str();

    for (unsigned chosen = 0; chosen < (1u << n); ++chosen) {
        const bool h1 = a[1].holds(values, chosen);
        const bool h2 = a[2].negatedHolds(values, chosen);
        const bool h3 = a[3].holds(values, chosen) && !h1;
        if (positiveConstraint && a[4].holds(values, chosen)) continue;
        if (negativeConstraint && a[5].negatedHolds(values, chosen)) continue;
        if (hConstraint && h2 && h3) continue;
        std::vector<std::string> atoms;
        for (unsigned i = 0; i < n; ++i)
            atoms.push_back((chosen >> i & 1) ? "p(" + std::to_string(i) + "," + std::to_string(values[i]) + ")"
                                              : "np(" + std::to_string(i) + ")");
        if (h1) atoms.push_back("h1");
        if (h2) atoms.push_back("h2");
        if (h3) atoms.push_back("h3");
        std::vector<long> cost(2, 0);
        if (c.weak) {
            if (a[6].holds(values, chosen)) cost[size_t(l1 - 1)] += w1;
            if (h2) cost[size_t(l2 - 1)] += w2;
            if (chosen & 1) cost[0] += w3;
        }
        c.answerSets[joinSorted(atoms)] = cost;
    }
    return c;
}

// The answer sets quarn prints (with their cost lines when weak
// constraints are there), each as its sorted atoms.
struct RUN {
    int status = -1;
    std::vector<std::string> answerSets;  // in the order printed
    std::vector<std::string> costs;       // the cost lines, in the same order
};

std::string normalised(const std::string& line) {
    // "Best model: {a, b}" with atoms in print order -> the same, atoms sorted.
    const size_t open = line.find('{'), close = line.rfind('}');
    if (open == std::string::npos || close == std::string::npos) return line;
    const std::string heading = line.substr(0, open);
    std::vector<std::string> atoms;
    const std::string inner = line.substr(open + 1, close - open - 1);
    for (size_t start = 0; start < inner.size();) {
        size_t at = inner.find(", ", start);
        if (at == std::string::npos) at = inner.size();
        atoms.push_back(inner.substr(start, at - start));
        start = at + 2;
    }
    return heading + joinSorted(atoms);
}

RUN runQuarn(const std::string& program, const std::string& options) {
    const quarn::test::RunResult result = quarn::test::runQuarnOn(program, options);
    RUN run;
    run.status = result.status;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Cost ([Weight:Level]): ", 0) == 0)
            run.costs.push_back(line.substr(23));
        else if (!line.empty())
            run.answerSets.push_back(normalised(line));
    }
    return run;
}

std::string costLine(const std::vector<long>& cost, unsigned levels) {
    std::ostringstream text;
    text << '<';
    for (unsigned i = 0; i < levels; ++i) text << (i ? "," : "") << '[' << cost[i] << ':' << i + 1 << ']';
    text << '>';
    return text.str();
}

TEST(AggregateSearch, RandomProgramsMatchTheOracle) {
    std::mt19937 rng(1234567);
    unsigned withAnswerSets = 0, optimised = 0;
    for (int round = 0; round < Rounds; ++round) {
        const CASE c = randomCase(rng);
        for (const char* options : {"", "--noGUS -OH-"}) {
            const RUN run = runQuarn(c.text, options);
            ASSERT_EQ(run.status, 0) << c.text << options;
            std::set<std::string> expected;
            std::string expectedCost;
            if (!c.weak) {
                for (const auto& [atoms, cost] : c.answerSets) expected.insert(atoms);
            } else if (!c.answerSets.empty()) {
                // The best answer sets: least cost at level 2, then at level 1.
                std::vector<long> best = c.answerSets.begin()->second;
                for (const auto& [atoms, cost] : c.answerSets)
                    if (std::make_pair(cost[1], cost[0]) < std::make_pair(best[1], best[0])) best = cost;
                for (const auto& [atoms, cost] : c.answerSets)
                    if (cost == best) expected.insert("Best model: " + atoms);
                expectedCost = costLine(best, 2);
            }
            const std::set<std::string> printed(run.answerSets.begin(), run.answerSets.end());
            ASSERT_EQ(printed.size(), run.answerSets.size()) << c.text << options << ": an answer set printed twice";
            ASSERT_EQ(printed, expected) << c.text << options;
            if (c.weak) {
                // Level 2 is printed only when a weak constraint of level 2
                // is left after instantiation.
                for (std::string cost : run.costs) {
                    if (cost.find(":2]") == std::string::npos) cost.insert(cost.size() - 1, ",[0:2]");
                    ASSERT_EQ(cost, expectedCost) << c.text << options;
                }
                ASSERT_EQ(run.costs.size(), run.answerSets.size()) << c.text << options;
            }
        }
        if (!c.answerSets.empty()) ++withAnswerSets;
        if (c.weak && !c.answerSets.empty()) ++optimised;
    }
    EXPECT_GT(withAnswerSets, unsigned(Rounds) / 2);
    EXPECT_GT(optimised, unsigned(Rounds) / 8);
}

}  // namespace
