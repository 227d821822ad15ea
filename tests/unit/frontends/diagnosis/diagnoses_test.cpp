// Diagnoses of whole problems, run through the quarn binary and compared
// with an oracle that tries every set of hypotheses: random abductive
// problems over positive theories under "-FD", "-FDmin", "-FDsingle" and
// "-FDmincost", random Reiter problems (negation only on "ab") under "-FR",
// "-FRmin" and "-FRsingle". The theories are monotone in the hypotheses, so
// the subset-minimal diagnoses are the minimal elements of all diagnoses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_quarn.h"

namespace {

// Each problem starts the binary several times; under the sanitizers that
// is slow, so fewer problems are tried there.
#ifdef __SANITIZE_ADDRESS__
constexpr int Rounds = 5;
#else
constexpr int Rounds = 15;
#endif

using Diagnosis = std::set<std::string>;  // the hypotheses selected
using Diagnoses = std::set<Diagnosis>;

// body atoms must already be in the model. negated atoms hold only while that hypothesis is
// unselected.
struct Rule {
    std::string head;
    std::vector<std::string> body;     // positive
    std::vector<std::string> negated;  // default-negated
};

// A random problem, written out as three input files, plus an oracle that enumerates every
// selection of its hypotheses.
struct Problem {
    std::vector<Rule> rules;
    std::vector<std::vector<std::string>> constraints;  // positive bodies
    std::vector<std::string> hypotheses;
    std::vector<int> weights;
    std::vector<std::pair<std::string, bool>> observations;  // atom, negated

    // A rule with no body atoms prints as a fact, because the separator is written only before an
    // item. Head "m1" with body {"h1","o1"} prints "m1 :- h1, o1.", and head "in" alone prints
    // "in.".
    std::string theoryText() const {
        std::ostringstream out;
        for (const Rule& r : rules) {
            out << r.head;
            const char* sep = " :- ";
            for (const std::string& b : r.body) out << sep << b, sep = ", ";
            for (const std::string& b : r.negated) out << sep << "not " << b, sep = ", ";
            out << ".\n";
        }
        for (const auto& c : constraints) {
            const char* sep = ":- ";
            for (const std::string& b : c) out << sep << b, sep = ", ";
            out << ".\n";
        }
        return out.str();
    }
    // With weighted set, hypothesis "h1" with weight 3 prints "h1. [3]".
    std::string hypothesesText(bool weighted) const {
        std::ostringstream out;
        for (size_t i = 0; i < hypotheses.size(); ++i)
            out << hypotheses[i] << "." << (weighted ? " [" + std::to_string(weights[i]) + "]" : "") << "\n";
        return out.str();
    }
    std::string observationsText() const {
        std::ostringstream out;
        for (const auto& [atom, negated] : observations) out << (negated ? "not " : "") << atom << ".\n";
        return out.str();
    }
    // The abductive test expects "-FDmin" to refuse any problem where this returns true.
    bool negativeObservation() const {
        for (const auto& o : observations)
            if (o.second) return true;
        return false;
    }

    // The least model of the theory with the selected hypotheses and the
    // given extra facts; negated atoms are hypotheses, fixed by the selection.
    std::set<std::string> model(const Diagnosis& selected, const std::vector<std::string>& facts) const {
        // Rules fire repeatedly until a full pass adds no head. This ends because the set only
        // grows over a finite set of atoms.
        std::set<std::string> m(selected.begin(), selected.end());
        m.insert(facts.begin(), facts.end());
        for (bool changed = true; changed;) {
            changed = false;
            for (const Rule& r : rules) {
                bool holds = true;
                for (const std::string& b : r.body) holds = holds && m.count(b);
                // Negation is checked against the selection, not against m. This gives the right
                // model only while no rule derives a hypothesis, and neither generator ever puts
                // one in a head.
                for (const std::string& b : r.negated) holds = holds && !selected.count(b);
                if (holds && m.insert(r.head).second) changed = true;
            }
        }
        return m;
    }
    bool consistent(const std::set<std::string>& m) const {
        for (const auto& c : constraints) {
            bool violated = true;
            // A constraint is violated when every one of its body atoms is in the model.
            for (const std::string& b : c) violated = violated && m.count(b);
            if (violated) return false;
        }
        return true;
    }

    // Every set of hypotheses that is a diagnosis.
    Diagnoses oracle(bool reiter) const {
        Diagnoses all;
        std::vector<std::string> facts;
        // In Reiter's task, positive observations are given facts. In the abductive task, they
        // must be derived.
        if (reiter)
            for (const auto& [atom, negated] : observations)
                if (!negated) facts.push_back(atom);
        // Selections run over all 2^n bit masks, with n at most 4. For example, mask 5 (binary
        // 101) selects hypotheses[0] and hypotheses[2].
        for (unsigned bits = 0; bits < (1u << hypotheses.size()); ++bits) {
            Diagnosis selected;
            for (size_t i = 0; i < hypotheses.size(); ++i)
                if (bits >> i & 1) selected.insert(hypotheses[i]);
            const std::set<std::string> m = model(selected, facts);
            bool ok = consistent(m);
            // This holds when the atom is present and the observation is positive, or absent and
            // the observation is negated.
            for (const auto& [atom, negated] : observations) ok = ok && (m.count(atom) != 0) != negated;
            if (ok) all.insert(selected);
        }
        return all;
    }
};

// A diagnosis is dropped when a strictly smaller diagnosis is a subset of it. std::includes can be
// used because std::set keeps its elements sorted.
Diagnoses minimal(const Diagnoses& all) {
    Diagnoses out;
    for (const Diagnosis& d : all) {
        bool isMinimal = true;
        for (const Diagnosis& e : all)
            if (e.size() < d.size() && std::includes(d.begin(), d.end(), e.begin(), e.end())) isMinimal = false;
        if (isMinimal) out.insert(d);
    }
    return out;
}

Diagnoses single(const Diagnoses& all) {
    Diagnoses out;
    for (const Diagnosis& d : all)
        if (d.size() == 1) out.insert(d);
    return out;
}

// std::map orders by cost, so begin() gives the cheapest group, with all ties kept. For example,
// with h1 weighted 3 and h2 weighted 5, {h1} costs 3, {h2} costs 5 and {h1,h2} costs 8, so only
// {h1} is returned. The empty diagnosis costs 0 and wins whenever it is a diagnosis.
Diagnoses cheapest(const Diagnoses& all, const Problem& p) {
    std::map<int, Diagnoses> byCost;
    for (const Diagnosis& d : all) {
        int cost = 0;
        for (size_t i = 0; i < p.hypotheses.size(); ++i)
            if (d.count(p.hypotheses[i])) cost += p.weights[i];
        byCost[cost].insert(d);
    }
    return byCost.empty() ? Diagnoses{} : byCost.begin()->second;
}

// lines counts "Diagnosis:" lines, while diagnoses holds only distinct ones. So lines larger than
// diagnoses.size() means a diagnosis was printed twice.
struct RUN {
    int status = -1;
    Diagnoses diagnoses;
    size_t lines = 0;
};

// The program gets the flags first, then the theory, hypotheses and observations files, in that
// order.
RUN runQuarn(const Problem& p, const std::string& mode, bool weighted) {
    const quarn::test::TemporaryDirectory files;
    quarn::test::RunRequest request;
    request.args = quarn::test::words("-silent " + mode);
    request.args.push_back(files.write("theory.dl", p.theoryText()));
    request.args.push_back(files.write("problem.hyp", p.hypothesesText(weighted)));
    request.args.push_back(files.write("problem.obs", p.observationsText()));
    const quarn::test::RunResult result = quarn::test::runQuarn(request);
    RUN run;
    run.status = result.status;
    const std::string& output = result.out;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        // Lines that do not start with "Diagnosis:" are ignored. The words after that marker are
        // the selected hypotheses.
        if (word != "Diagnosis:") continue;
        Diagnosis d;
        while (words >> word) d.insert(word);
        run.diagnoses.insert(d);
        ++run.lines;
    }
    return run;
}

// The sets are printed in their sorted order, so equal sets give equal text and a failing
// comparison shows readable sets.
std::string show(const Diagnoses& ds) {
    std::ostringstream out;
    for (const Diagnosis& d : ds) {
        out << "{";
        for (const std::string& h : d) out << " " << h;
        out << " } ";
    }
    return out.str();
}

void expectRun(const Problem& p, const std::string& mode, bool weighted, const Diagnoses& expected) {
    const RUN run = runQuarn(p, mode, weighted);
    const std::string context = mode + "\n" + p.theoryText() + "--\n" + p.hypothesesText(weighted) + "--\n" +
                                p.observationsText();
    // ASSERT_EQ returns only from this helper, so the test loops check HasFatalFailure to stop.
    ASSERT_EQ(run.status, 0) << context;
    EXPECT_EQ(run.lines, run.diagnoses.size()) << context << "a diagnosis printed twice";
    EXPECT_EQ(show(run.diagnoses), show(expected)) << context;
}

// The list must not be empty.
std::string pick(std::mt19937& rnd, const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rnd)];
}

// Both bounds are inclusive.
int between(std::mt19937& rnd, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); }

const char* const Hypotheses[] = {"h1", "h2", "h3", "h4"};
const char* const Components[] = {"c1", "c2", "c3", "c4"};

// This builds 1 to 4 hypotheses with weights 1 to 9. It adds 2 to 7 rules, each with one or two
// positive body atoms, so the theory is positive. One problem in three gets a constraint. There is
// always one positive observation, and one problem in three gets a second observation that may be
// negated.
Problem abductiveProblem(std::mt19937& rnd) {
    Problem p;
    const int hypotheses = between(rnd, 1, 4);
    for (int i = 1; i <= hypotheses; ++i) {
        p.hypotheses.push_back(Hypotheses[i - 1]);
        p.weights.push_back(between(rnd, 1, 9));
    }
    const std::vector<std::string> heads = {"m1", "m2", "m3", "o1", "o2"};
    std::vector<std::string> bodies = {"m1", "m2", "m3", "o1"};
    bodies.insert(bodies.end(), p.hypotheses.begin(), p.hypotheses.end());
    for (int r = between(rnd, 2, 7); r > 0; --r) {
        Rule rule{pick(rnd, heads), {pick(rnd, bodies)}, {}};
        if (between(rnd, 0, 1)) rule.body.push_back(pick(rnd, bodies));
        p.rules.push_back(rule);
    }
    if (between(rnd, 0, 2) == 0) p.constraints.push_back({pick(rnd, bodies), pick(rnd, bodies)});
    p.observations.push_back({pick(rnd, {"o1", "o2", "m1"}), false});
    if (between(rnd, 0, 2) == 0) p.observations.push_back({pick(rnd, {"o2", "m2", "m3"}), between(rnd, 0, 1) == 1});
    return p;
}

// Each component's output depends on "in" or on an earlier output, and holds unless that component
// is abnormal. So the "ab" atoms occur only under negation.
Problem reiterProblem(std::mt19937& rnd) {
    Problem p;
    const int components = between(rnd, 1, 4);
    std::vector<std::string> sources = {"in"};
    for (int i = 1; i <= components; ++i) {
        const std::string c = Components[i - 1];
        p.hypotheses.push_back("ab(" + c + ")");
        p.weights.push_back(1);
        const std::string out = "out(" + c + ")";
        p.rules.push_back({out, {pick(rnd, sources)}, {"ab(" + c + ")"}});
        if (between(rnd, 0, 3) == 0) p.rules.push_back({out, {pick(rnd, sources)}, {"ab(" + c + ")"}});
        sources.push_back(out);
    }
    // Half the time "in" is a fact. It may also be given as a positive observation.
    if (between(rnd, 0, 1)) p.rules.push_back({"in", {}, {}});
    if (between(rnd, 0, 2) == 0) p.constraints.push_back({pick(rnd, sources), pick(rnd, sources)});
    if (between(rnd, 0, 1)) p.observations.push_back({"in", false});
    // There is always one negated observation of a source, so some output must fail to hold.
    p.observations.push_back({pick(rnd, sources), true});
    if (between(rnd, 0, 2) == 0) p.observations.push_back({pick(rnd, sources), between(rnd, 0, 1) == 1});
    return p;
}

TEST(DiagnosesTest, AbductiveTasksAgreeWithTheOracle) {
    // A fixed seed makes every round, and so every failure, repeatable.
    std::mt19937 rnd(20261214);
    for (int round = 0; round < Rounds; ++round) {
        const Problem p = abductiveProblem(rnd);
        const Diagnoses all = p.oracle(false);
        expectRun(p, "-FD", false, all);
        expectRun(p, "-FDsingle", false, single(all));
        expectRun(p, "-FDmincost", true, cheapest(all, p));
        // "-n=1": the search stops after the first diagnosis.
        const RUN first = runQuarn(p, "-FD -n=1", false);
        // With "-n=1", the run prints one diagnosis when any exists and none otherwise. Only
        // membership of that diagnosis is checked, because the oracle does not fix which one comes
        // first.
        EXPECT_EQ(first.lines, all.empty() ? 0u : 1u) << p.theoryText();
        for (const Diagnosis& d : first.diagnoses) EXPECT_TRUE(all.count(d)) << p.theoryText();
        if (p.negativeObservation())
            EXPECT_EQ(runQuarn(p, "-FDmin", false).status, 1) << p.observationsText();
        else
            expectRun(p, "-FDmin", false, minimal(all));
        // The loop stops at the first fatal failure, because later rounds would only add more
        // reports.
        if (HasFatalFailure()) return;
    }
}

TEST(DiagnosesTest, ReiterTasksAgreeWithTheOracle) {
    std::mt19937 rnd(1214);
    for (int round = 0; round < Rounds; ++round) {
        const Problem p = reiterProblem(rnd);
        const Diagnoses all = p.oracle(true);
        expectRun(p, "-FR", false, all);
        expectRun(p, "-FRsingle", false, single(all));
        // The theories are monotone, so the subset-minimal diagnoses follow from the full set.
        expectRun(p, "-FRmin", false, minimal(all));
        if (HasFatalFailure()) return;
    }
}

}  // namespace
