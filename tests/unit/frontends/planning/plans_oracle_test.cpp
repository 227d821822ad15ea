// Optimistic plans of whole random domains, run through the quarn binary
// under "-FPopt" and compared with an oracle that tries every sequence of
// action sets. The domains are small and propositional (actions a, b, c,
// fluents f, g) and mix executability statements with and without
// conditions, which often depend on each other in cycles, with effects in
// after-parts and inertia, so that every successor state is determined.
//
// The oracle's transition: a set A of actions is executable in state S when
// every action of A has an executability statement whose if-part holds in S
// and A; the next state holds the literals caused after S and A, and an
// inertial fluent that held in S unless its complement was caused; a state
// holding a fluent and its complement is no state.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_quarn.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int Rounds = 40;
#else
constexpr int Rounds = 300;
#endif

const std::vector<std::string> Actions = {"a", "b", "c"};

// A literal: "not" when default-negated, "-" when strongly negated.
struct Literal {
    bool naf = false;
    bool neg = false;
    std::string name;

    std::string text() const { return std::string(naf ? "not " : "") + (neg ? "-" : "") + name; }
};

struct Law {
    std::string head;  // the action of an executability statement, or the caused literal ("-f")
    bool conditional = false;
    std::vector<Literal> condition;
};

struct Domain {
    std::vector<Law> executable;
    std::vector<Law> effects;  // caused head after condition
    std::set<std::string> inertial;
    std::set<std::string> initial;
    int length = 1;

    std::string text() const {
        std::ostringstream out;
        out << "fluents: f. g.\nactions: a. b. c.\n";
        if (!initial.empty()) {
            out << "initially:";
            for (const std::string& l : initial) out << " " << l << ".";
            out << "\n";
        }
        out << "always:\n";
        for (const Law& l : executable) {
            out << "executable " << l.head;
            if (l.conditional) out << " if " << join(l.condition);
            out << ".\n";
        }
        for (const Law& l : effects) out << "caused " << l.head << " after " << join(l.condition) << ".\n";
        for (const std::string& f : inertial) out << "inertial " << f << ".\n";
        out << "goal: g ? (" << length << ")\n";
        return out.str();
    }

    static std::string join(const std::vector<Literal>& literals) {
        std::string text;
        for (const Literal& l : literals) text += (text.empty() ? "" : ", ") + l.text();
        return text;
    }
};

using State = std::set<std::string>;    // fluent literals ("f", "-f")
using Step = std::set<std::string>;     // actions
using Plan = std::vector<Step>;

bool holds(const Literal& l, const State& state, const Step& actions) {
    const std::string atom = (l.neg ? "-" : "") + l.name;
    const bool in = state.count(atom) || actions.count(atom);
    return l.naf ? !in : in;
}

bool holdAll(const std::vector<Literal>& literals, const State& state, const Step& actions) {
    return std::all_of(literals.begin(), literals.end(),
                       [&](const Literal& l) { return holds(l, state, actions); });
}

bool executable(const Domain& d, const State& state, const Step& actions) {
    for (const std::string& a : actions) {
        bool some = false;
        for (const Law& l : d.executable)
            some = some || (l.head == a && (!l.conditional || holdAll(l.condition, state, actions)));
        if (!some) return false;
    }
    return true;
}

// The next state, or false when it would hold a fluent and its complement.
bool successor(const Domain& d, const State& state, const Step& actions, State& next) {
    next.clear();
    for (const Law& l : d.effects)
        if (holdAll(l.condition, state, actions)) next.insert(l.head);
    State inert;
    for (const std::string& f : d.inertial)
        if (state.count(f) && !next.count("-" + f)) inert.insert(f);
    next.insert(inert.begin(), inert.end());
    for (const std::string& f : {"f", "g"})
        if (next.count(f) && next.count("-" + std::string(f))) return false;
    return true;
}

void search(const Domain& d, const State& state, Plan& plan, std::set<Plan>& plans) {
    if (int(plan.size()) == d.length) {
        if (state.count("g")) plans.insert(plan);
        return;
    }
    for (unsigned mask = 0; mask < (1u << Actions.size()); ++mask) {
        Step actions;
        for (unsigned i = 0; i < Actions.size(); ++i)
            if (mask & (1u << i)) actions.insert(Actions[i]);
        State next;
        if (!executable(d, state, actions) || !successor(d, state, actions, next)) continue;
        plan.push_back(actions);
        search(d, next, plan, plans);
        plan.pop_back();
    }
}

std::set<Plan> oraclePlans(const Domain& d) {
    std::set<Plan> plans;
    Plan plan;
    search(d, d.initial, plan, plans);
    return plans;
}

// "PLAN: b, a; (no action)" lines of the output.
std::set<Plan> printedPlans(const std::string& output) {
    std::set<Plan> plans;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("PLAN: ", 0) != 0) continue;
        Plan plan;
        std::istringstream steps(line.substr(6));
        for (std::string step; std::getline(steps, step, ';');) {
            Step actions;
            std::istringstream names(step);
            for (std::string name; names >> name;) {
                if (!name.empty() && name.back() == ',') name.pop_back();
                if (name != "(no" && name != "action)") actions.insert(name);
            }
            plan.push_back(actions);
        }
        plans.insert(plan);
    }
    return plans;
}

std::string show(const std::set<Plan>& plans) {
    std::string text;
    for (const Plan& p : plans) {
        text += "  ";
        for (const Step& s : p) {
            text += "{";
            for (const std::string& a : s) text += a + " ";
            text += "} ";
        }
        text += "\n";
    }
    return text.empty() ? "  (none)\n" : text;
}

Domain randomDomain(std::mt19937& random) {
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto literal = [&](bool actionsToo) {
        Literal l;
        const int kind = pick(actionsToo ? 3 : 1);
        if (kind > 0) {
            l.name = Actions[pick(3)];
            l.naf = pick(4) == 0;
        } else {
            l.name = pick(3) ? "f" : "g";
            l.naf = pick(3) == 0;
            l.neg = !l.naf && pick(3) == 0;
        }
        return l;
    };
    Domain d;
    for (const std::string& a : Actions)
        for (int k = pick(4); k > 0; --k) {
            Law l{a, pick(3) != 0, {}};
            if (l.conditional)
                for (int n = 1 + pick(2); n > 0; --n) l.condition.push_back(literal(true));
            d.executable.push_back(l);
        }
    for (int k = 1 + pick(4); k > 0; --k) {
        static const char* heads[] = {"f", "-f", "g", "-g"};
        Law l{heads[pick(4)], true, {}};
        for (int n = 1 + pick(2); n > 0; --n) l.condition.push_back(literal(true));
        d.effects.push_back(l);
    }
    if (pick(2)) d.inertial.insert("f");
    if (pick(2)) d.inertial.insert("g");
    if (pick(2)) d.initial.insert("f");
    if (pick(4) == 0) d.initial.insert("-g");
    d.length = 1 + pick(2);
    return d;
}

// Every executability statement can only add plans: an action that has one
// without condition stays executable beside conditional ones that depend on
// each other in a cycle.
TEST(PlansOracle, RandomDomainsGiveTheEnumeratedPlans) {
    std::mt19937 random(20261215);
    for (int round = 0; round < Rounds; ++round) {
        const Domain d = randomDomain(random);
        const quarn::test::TemporaryDirectory files;
        quarn::test::RunRequest request;
        request.args = {"-silent", "-FPopt", files.write("domain.plan", d.text())};
        const quarn::test::RunResult result = quarn::test::runQuarn(request);
        ASSERT_EQ(result.status, 0) << d.text() << result.err;
        const std::set<Plan> expected = oraclePlans(d);
        const std::set<Plan> printed = printedPlans(result.out);
        EXPECT_EQ(printed, expected) << "round " << round << "\n"
                                     << d.text() << "printed:\n"
                                     << show(printed) << "expected:\n"
                                     << show(expected);
        if (printed != expected) break;
    }
}

}  // namespace
