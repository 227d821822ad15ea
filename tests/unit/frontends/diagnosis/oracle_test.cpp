// Diagnoses of random small problems with constraints, run through the quarn
// binary in every mode and compared with a brute force over the sets of
// hypotheses that knows nothing of the diagnosis rewriting: a selection is a
// diagnosis when the plain program (the theory, the selected hypotheses as
// facts, the observations and, for Reiter's task, "no unselected hypothesis
// holds") has an answer set, decided by the brute-force stable-model
// enumerator. The theories mix default and strong negation, disjunction and
// constraints that a larger selection can satisfy again, and a hypothesis
// may be written twice, which is still one hypothesis (written with another
// weight, "-FDmincost" refuses it); where a mode refuses the theory or the
// hypotheses the run must end with status 1. Diagnoses compare as sets of
// printed hypothesis lists.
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

#include "modelgen_support.h"
#include "support/brute_force.h"
#include "support/run_quarn.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int Problems = 20;
#else
constexpr int Problems = 60;
#endif

// The hypotheses of one selection as printed, in hypothesis order.
using Printed = std::vector<std::string>;
using Diagnoses = std::set<Printed>;
using Selection = std::vector<size_t>;  // hypothesis indices, ascending

struct Rule {
    std::vector<std::string> head;  // empty: a constraint
    std::vector<std::string> body;  // "a" or "not a"
};

struct Problem {
    bool reiter = false;
    std::vector<Rule> rules;
    std::vector<std::string> hypotheses;  // each once
    std::vector<int> weights;
    // The hypothesis written a second time at the end of the file, if any,
    // and the weight written there.
    std::optional<size_t> again;
    int againWeight = 0;
    std::vector<std::string> observations;  // "o" or "not o"

    static std::string ruleText(const Rule& r) {
        std::string text;
        for (size_t i = 0; i < r.head.size(); ++i) text += (i ? " v " : "") + r.head[i];
        if (!r.body.empty()) text += r.head.empty() ? ":- " : " :- ";
        for (size_t i = 0; i < r.body.size(); ++i) text += (i ? ", " : "") + r.body[i];
        return text + ".\n";
    }
    std::string theoryText() const {
        std::string text;
        for (const Rule& r : rules) text += ruleText(r);
        return text;
    }
    std::string hypothesesText(bool weighted) const {
        std::string text;
        auto write = [&](size_t i, int weight) {
            text += hypotheses[i] + "." + (weighted ? " [" + std::to_string(weight) + "]" : "") + "\n";
        };
        for (size_t i = 0; i < hypotheses.size(); ++i) write(i, weights[i]);
        if (again) write(*again, againWeight);
        return text;
    }
    // Two weights for one hypothesis: which is meant cannot be told.
    bool weightsDisagree() const { return again && againWeight != weights[*again]; }
    std::string observationsText() const {
        std::string text;
        for (const std::string& o : observations) text += o + ".\n";
        return text;
    }
    std::string show() const {
        return theoryText() + "-- hypotheses\n" + hypothesesText(false) + "-- observations\n" + observationsText();
    }

    // The plain program of one selection, for the brute force: atoms are
    // propositional names ("ab(c1)" is one name), strong negation is the
    // name with "-" plus a constraint against both.
    std::string plainProgram(const Selection& selected) const {
        std::string text = theoryText();
        std::vector<bool> in(hypotheses.size(), false);
        for (const size_t i : selected) in[i] = true;
        for (size_t i = 0; i < hypotheses.size(); ++i) {
            if (in[i]) text += hypotheses[i] + ".\n";
            else if (reiter) text += ":- " + hypotheses[i] + ".\n";
        }
        for (const std::string& o : observations) {
            const bool negative = o.rfind("not ", 0) == 0;
            const std::string atom = negative ? o.substr(4) : o;
            if (reiter) text += negative ? ":- " + atom + ".\n" : atom + ".\n";
            else text += negative ? ":- " + atom + ".\n" : ":- not " + atom + ".\n";
        }
        std::set<std::string> atoms;
        for (const Rule& r : rules) {
            atoms.insert(r.head.begin(), r.head.end());
            for (const std::string& b : r.body) atoms.insert(b.rfind("not ", 0) == 0 ? b.substr(4) : b);
        }
        for (const std::string& h : hypotheses) atoms.insert(h);
        for (const std::string& o : observations) atoms.insert(o.rfind("not ", 0) == 0 ? o.substr(4) : o);
        for (const std::string& a : atoms)
            if (a[0] == '-') text += ":- " + a + ", " + a.substr(1) + ".\n";
        return text;
    }

    bool isDiagnosis(const Selection& selected) const {
        // The text reader of ground programs wants statements on one line.
        std::string text = plainProgram(selected);
        std::replace(text.begin(), text.end(), '\n', ' ');
        quarn::GROUND_PROGRAM p(text);
        return !quarn::bruteForceAnswerSets(p.rules, p.constraints).empty();
    }

    // Whether "-FDmin" or "-FRmin" refuses the theory: abductive: a
    // disjunctive head, default negation in a rule or a negative
    // observation; Reiter's: "ab" in a positive body.
    bool minimalRefused() const {
        for (const Rule& r : rules) {
            if (r.head.empty()) continue;
            if (!reiter && r.head.size() > 1) return true;
            for (const std::string& b : r.body) {
                const bool negative = b.rfind("not ", 0) == 0;
                if (!reiter && negative) return true;
                if (reiter && !negative && b.rfind("ab(", 0) == 0) return true;
            }
        }
        if (!reiter)
            for (const std::string& o : observations)
                if (o.rfind("not ", 0) == 0) return true;
        return false;
    }

    Printed printed(const Selection& s) const {
        Printed out;
        for (const size_t i : s) out.push_back(hypotheses[i]);
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Every selection that is a diagnosis, by bit mask over the hypotheses.
std::vector<Selection> allDiagnoses(const Problem& p) {
    std::vector<Selection> all;
    for (unsigned bits = 0; bits < (1u << p.hypotheses.size()); ++bits) {
        Selection s;
        for (size_t i = 0; i < p.hypotheses.size(); ++i)
            if (bits >> i & 1) s.push_back(i);
        if (p.isDiagnosis(s)) all.push_back(s);
    }
    return all;
}

Diagnoses printedSet(const Problem& p, const std::vector<Selection>& selections) {
    Diagnoses out;
    for (const Selection& s : selections) out.insert(p.printed(s));
    return out;
}

// The diagnoses of each task, from the definitions.
Diagnoses subsetMinimal(const Problem& p, const std::vector<Selection>& all) {
    std::vector<Selection> out;
    for (const Selection& d : all) {
        bool minimal = true;
        for (const Selection& e : all)
            if (e.size() < d.size() && std::includes(d.begin(), d.end(), e.begin(), e.end())) minimal = false;
        if (minimal) out.push_back(d);
    }
    return printedSet(p, out);
}

Diagnoses singleError(const Problem& p, const std::vector<Selection>& all) {
    std::vector<Selection> out;
    for (const Selection& d : all)
        if (d.size() == 1) out.push_back(d);
    return printedSet(p, out);
}

Diagnoses leastCost(const Problem& p, const std::vector<Selection>& all) {
    std::map<int, std::vector<Selection>> byCost;
    for (const Selection& d : all) {
        // Each hypothesis whose atom holds costs its weight (the rules never
        // derive a hypothesis here, so its atom holds when it is selected).
        const Printed atoms = p.printed(d);
        int cost = 0;
        for (size_t i = 0; i < p.hypotheses.size(); ++i)
            if (std::count(atoms.begin(), atoms.end(), p.hypotheses[i])) cost += p.weights[i];
        byCost[cost].push_back(d);
    }
    return byCost.empty() ? Diagnoses{} : printedSet(p, byCost.begin()->second);
}

struct Expectation {
    std::string mode;
    bool refused = false;  // the mode refuses the theory: status 1
    Diagnoses diagnoses;
};

// Runs every mode of one problem side by side and checks each.
void checkModes(const Problem& p, const std::vector<Expectation>& modes) {
    const quarn::test::TemporaryDirectory files;
    const std::string theory = files.write("theory.dl", p.theoryText());
    const std::string observations = files.write("problem.obs", p.observationsText());
    const std::string plain = files.write("plain.hyp", p.hypothesesText(false));
    const std::string weighted = files.write("weighted.hyp", p.hypothesesText(true));
    std::vector<std::unique_ptr<quarn::test::QuarnRun>> runs;
    for (const Expectation& e : modes) {
        quarn::test::RunRequest request;
        request.args = quarn::test::words("-silent " + e.mode);
        request.args.push_back(theory);
        request.args.push_back(e.mode == "-FDmincost" ? weighted : plain);
        request.args.push_back(observations);
        runs.push_back(std::make_unique<quarn::test::QuarnRun>(request, quarn::test::Runner::InProcess));
    }
    for (size_t m = 0; m < modes.size(); ++m) {
        const quarn::test::RunResult r = runs[m]->collect();
        const std::string context = modes[m].mode + "\n" + p.show() + "-- stderr\n" + r.err;
        if (modes[m].refused) {
            EXPECT_EQ(r.status, 1) << context;
            continue;
        }
        ASSERT_EQ(r.status, 0) << context;
        Diagnoses got;
        for (const std::string& line : r.lines()) {
            std::istringstream words(line);
            std::string word;
            words >> word;
            ASSERT_EQ(word, "Diagnosis:") << context;
            Printed d;
            while (words >> word) d.push_back(word);
            std::sort(d.begin(), d.end());
            got.insert(d);
        }
        EXPECT_EQ(got, modes[m].diagnoses) << context;
    }
}

int between(std::mt19937& rnd, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); }

std::string pick(std::mt19937& rnd, const std::vector<std::string>& from) {
    return from[size_t(between(rnd, 0, int(from.size()) - 1))];
}

// Hypotheses from `names`, one of them sometimes written twice, with its
// own weight or another one.
void addHypotheses(std::mt19937& rnd, Problem& p, const std::vector<std::string>& names) {
    const int count = between(rnd, 1, int(names.size()));
    for (int i = 0; i < count; ++i) p.hypotheses.push_back(names[size_t(i)]);
    for (size_t i = 0; i < p.hypotheses.size(); ++i) p.weights.push_back(between(rnd, 1, 5));
    if (between(rnd, 0, 4) == 0) {
        p.again = size_t(between(rnd, 0, count - 1));
        p.againWeight = between(rnd, 0, 1) ? p.weights[*p.again] : between(rnd, 1, 5);
    }
}

// Abductive: derived atoms m1, m2, -m1, o over hypotheses h1..h3. A theory
// is plain (no disjunction, no default negation in rules, positive
// observations: what "-FDmin" accepts) about half of the time.
Problem abductiveProblem(std::mt19937& rnd) {
    Problem p;
    addHypotheses(rnd, p, {"h1", "h2", "h3"});
    const bool plain = between(rnd, 0, 1) == 0;
    const std::vector<std::string> heads = {"m1", "m2", "-m1", "o"};
    std::vector<std::string> atoms = {"m1", "m2", "-m1", "o", "h1", "h2", "h3"};
    for (int r = between(rnd, 2, 5); r > 0; --r) {
        Rule rule{{pick(rnd, heads)}, {}};
        if (!plain && between(rnd, 0, 4) == 0) rule.head.push_back(pick(rnd, heads));
        if (rule.head.size() == 2 && rule.head[0] == rule.head[1]) rule.head.pop_back();
        for (int b = between(rnd, 0, 2); b > 0; --b) rule.body.push_back(pick(rnd, atoms));
        if (!plain && between(rnd, 0, 2) == 0) rule.body.push_back("not " + pick(rnd, atoms));
        if (rule.body.empty() && between(rnd, 0, 1)) rule.body.push_back(pick(rnd, atoms));
        p.rules.push_back(rule);
    }
    for (int c = between(rnd, 0, 2); c > 0; --c) {
        Rule constraint{{}, {pick(rnd, atoms)}};
        constraint.body.push_back((between(rnd, 0, 1) ? "not " : "") + pick(rnd, atoms));
        p.rules.push_back(constraint);
    }
    p.observations.push_back(pick(rnd, {"o", "m1", "m2", "-m1"}));
    if (between(rnd, 0, 2) == 0)
        p.observations.push_back((!plain && between(rnd, 0, 1) ? "not " : "") + pick(rnd, {"m1", "m2", "-m1"}));
    return p;
}

// Reiter's: components c1..c3 whose outputs hold unless they are abnormal,
// constraints over outputs and "ab" atoms either way. The rules keep "ab"
// in negative bodies (what "-FRmin" accepts) except, now and then, one rule
// with "ab" in its positive body.
Problem reiterProblem(std::mt19937& rnd) {
    Problem p;
    p.reiter = true;
    addHypotheses(rnd, p, {"ab(c1)", "ab(c2)", "ab(c3)"});
    const bool plain = between(rnd, 0, 5) != 0;
    const std::vector<std::string> ab = {"ab(c1)", "ab(c2)", "ab(c3)"};
    const std::vector<std::string> outs = {"in", "out1", "out2", "-out2"};
    if (between(rnd, 0, 1)) p.rules.push_back({{"in"}, {}});
    for (int r = between(rnd, 1, 4); r > 0; --r) {
        Rule rule{{pick(rnd, {"out1", "out2", "-out2"})}, {pick(rnd, outs)}};
        for (int b = between(rnd, 1, 2); b > 0; --b) rule.body.push_back("not " + pick(rnd, ab));
        p.rules.push_back(rule);
    }
    if (!plain) p.rules.push_back({{"out1"}, {pick(rnd, ab)}});
    for (int c = between(rnd, 0, 2); c > 0; --c) {
        Rule constraint{{}, {}};
        for (int b = between(rnd, 1, 2); b > 0; --b) {
            const int kind = between(rnd, 0, 2);
            constraint.body.push_back(kind == 0 ? pick(rnd, outs) : kind == 1 ? pick(rnd, ab) : "not " + pick(rnd, ab));
        }
        if (constraint.body[0].rfind("not ", 0) == 0) constraint.body.push_back(pick(rnd, outs));
        p.rules.push_back(constraint);
    }
    for (int o = between(rnd, 1, 2); o > 0; --o) {
        const int kind = between(rnd, 0, 5);
        p.observations.push_back(kind == 0   ? "not " + pick(rnd, ab)
                                 : kind < 3 ? "not " + pick(rnd, {"out1", "out2", "-out2"})
                                            : pick(rnd, {"in", "out1", "out2", "-out2"}));
    }
    return p;
}

TEST(DiagnosisOracle, AbductiveModesAgreeWithTheBruteForce) {
    std::mt19937 rnd(29);
    for (int round = 0; round < Problems; ++round) {
        const Problem p = abductiveProblem(rnd);
        const std::vector<Selection> all = allDiagnoses(p);
        checkModes(p, {{"-FD", false, printedSet(p, all)},
                       {"-FDmin", p.minimalRefused(), subsetMinimal(p, all)},
                       {"-FDsingle", false, singleError(p, all)},
                       {"-FDmincost", p.weightsDisagree(), leastCost(p, all)}});
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
}

TEST(DiagnosisOracle, ReiterModesAgreeWithTheBruteForce) {
    std::mt19937 rnd(2929);
    for (int round = 0; round < Problems; ++round) {
        const Problem p = reiterProblem(rnd);
        const std::vector<Selection> all = allDiagnoses(p);
        checkModes(p, {{"-FR", false, printedSet(p, all)},
                       {"-FRmin", p.minimalRefused(), subsetMinimal(p, all)},
                       {"-FRsingle", false, singleError(p, all)}});
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
}

}  // namespace
