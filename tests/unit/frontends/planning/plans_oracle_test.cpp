// Optimistic and secure plans of whole random domains, run through the
// quarn binary under "-FPopt" and "-FPsec" and compared with an oracle that
// tries every sequence of action sets from every legal initial state. The
// domains are small and propositional (actions a, b, c, fluents f, g and h)
// and mix executability statements with and without conditions, which often
// depend on each other in cycles, with effects in after-parts and inertia,
// so that every successor state is determined; the initial state may leave
// fluents open ("total"), and constraints may forbid states, the initial
// state or transitions.
//
// The oracle's transition: a set A of actions is executable in state S when
// every action of A has an executability statement whose if-part holds in S
// and A; the next state holds the literals caused after S and A, h when it
// is caused in every state, and an inertial fluent that held in S unless
// its complement was caused; a state holding a fluent and its complement is
// no state, nor is one where a constraint's if-part holds (at the initial
// state also one of the "initially" section), and a transition is illegal
// when a constraint's if-part holds in the next state and its after-part in
// S and A. A plan is optimistic when it reaches g from some legal initial
// state, and secure when it reaches g from every one.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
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

// caused false [if ifPart] [after afterPart]: the if-part on the state it
// forbids (fluents only), the after-part on the state before and the actions.
struct Constraint {
    std::vector<Literal> ifPart;
    std::vector<Literal> afterPart;
};

struct Domain {
    std::vector<Law> executable;
    std::vector<Law> effects;  // caused head after condition
    std::set<std::string> inertial;
    std::set<std::string> initial;
    int length = 1;
    // Only in the domains of the secure plans: the fluent h, which holds in
    // every state when `staticH`; fluents open in the initial state;
    // constraints of the "initially" section (if-parts) and of every step.
    bool withH = false;
    bool staticH = false;
    std::set<std::string> total;
    std::vector<std::vector<Literal>> initialConstraints;
    std::vector<Constraint> constraints;
    Literal goal{false, false, "g"};

    std::string text() const {
        std::ostringstream out;
        out << "fluents: f. g." << (withH ? " h." : "") << "\nactions: a. b. c.\n";
        if (!initial.empty() || !total.empty() || !initialConstraints.empty()) {
            out << "initially:";
            for (const std::string& l : initial) out << " " << l << ".";
            for (const std::string& f : total) out << " total " << f << ".";
            for (const std::vector<Literal>& c : initialConstraints) out << " caused false if " << join(c) << ".";
            out << "\n";
        }
        out << "always:\n";
        if (staticH) out << "caused h.\n";
        for (const Constraint& c : constraints) {
            out << "caused false";
            if (!c.ifPart.empty()) out << " if " << join(c.ifPart);
            if (!c.afterPart.empty()) out << " after " << join(c.afterPart);
            out << ".\n";
        }
        for (const Law& l : executable) {
            out << "executable " << l.head;
            if (l.conditional) out << " if " << join(l.condition);
            out << ".\n";
        }
        for (const Law& l : effects) out << "caused " << l.head << " after " << join(l.condition) << ".\n";
        for (const std::string& f : inertial) out << "inertial " << f << ".\n";
        out << "goal: " << goal.text() << " ? (" << length << ")\n";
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

// A state holds no fluent with its complement and no constraint's if-part
// (a constraint without after-part; at the initial state also those of the
// "initially" section).
bool legalState(const Domain& d, const State& state, bool initial) {
    for (const std::string& f : {"f", "g", "h"})
        if (state.count(f) && state.count("-" + std::string(f))) return false;
    for (const Constraint& c : d.constraints)
        if (c.afterPart.empty() && holdAll(c.ifPart, state, {})) return false;
    if (initial)
        for (const std::vector<Literal>& c : d.initialConstraints)
            if (holdAll(c, state, {})) return false;
    return true;
}

// The next state, or false when there is none: it would hold a fluent and
// its complement, or a constraint forbids it or the transition.
bool successor(const Domain& d, const State& state, const Step& actions, State& next) {
    next.clear();
    for (const Law& l : d.effects)
        if (holdAll(l.condition, state, actions)) next.insert(l.head);
    State inert;
    for (const std::string& f : d.inertial)
        if (state.count(f) && !next.count("-" + f)) inert.insert(f);
    next.insert(inert.begin(), inert.end());
    if (d.staticH) next.insert("h");
    if (!legalState(d, next, false)) return false;
    for (const Constraint& c : d.constraints)
        if (!c.afterPart.empty() && holdAll(c.ifPart, next, {}) && holdAll(c.afterPart, state, actions))
            return false;
    return true;
}

// Every legal initial state: the literals of the "initially" section, h
// when it always holds, and each open fluent or its complement.
std::vector<State> initialStates(const Domain& d) {
    std::vector<State> states;
    const std::vector<std::string> open(d.total.begin(), d.total.end());
    for (unsigned mask = 0; mask < (1u << open.size()); ++mask) {
        State state = d.initial;
        if (d.staticH) state.insert("h");
        for (unsigned i = 0; i < open.size(); ++i) state.insert((mask & (1u << i) ? "" : "-") + open[i]);
        if (legalState(d, state, true)) states.push_back(state);
    }
    return states;
}

void search(const Domain& d, const State& state, Plan& plan, std::set<Plan>& plans) {
    if (int(plan.size()) == d.length) {
        if (holds(d.goal, state, {})) plans.insert(plan);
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

// The plans that reach the goal from some legal initial state.
std::set<Plan> oraclePlans(const Domain& d) {
    std::set<Plan> plans;
    for (const State& initial : initialStates(d)) {
        Plan plan;
        search(d, initial, plan, plans);
    }
    return plans;
}

// The plans that reach the goal from every legal initial state (there is
// at least one).
std::set<Plan> oracleSecurePlans(const Domain& d) {
    const std::vector<State> initial = initialStates(d);
    std::set<Plan> secure;
    for (size_t i = 0; i < initial.size(); ++i) {
        std::set<Plan> plans;
        Plan plan;
        search(d, initial[i], plan, plans);
        if (i == 0) {
            secure = plans;
            continue;
        }
        std::set<Plan> both;
        std::set_intersection(secure.begin(), secure.end(), plans.begin(), plans.end(),
                              std::inserter(both, both.begin()));
        secure = both;
    }
    return secure;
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
        static const char* heads[] = {"f", "-f", "g", "g", "-g"};
        Law l{heads[pick(5)], true, {}};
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

// A domain of the secure plans: besides what randomDomain makes, h (often
// caused in every state, so that instantiation decides the literals on it),
// fluents open in the initial state, and constraints, many of which
// instantiation decides or simplifies: "caused false after f" with f known
// initially, "caused false if h after g" with h known everywhere, a state
// constraint on h.
Domain randomSecureDomain(std::mt19937& random) {
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto fluent = [&](bool hToo) {
        static const char* names[] = {"f", "g", "h", "h"};
        Literal l;
        l.name = names[pick(hToo ? 4 : 2)];
        l.naf = pick(4) == 0;
        l.neg = !l.naf && pick(4) == 0;
        return l;
    };
    auto literal = [&](bool actionsToo) {
        if (actionsToo && pick(3) == 0) {
            Literal l;
            l.name = Actions[pick(3)];
            l.naf = pick(4) == 0;
            return l;
        }
        return fluent(true);
    };
    Domain d;
    d.withH = true;
    for (const std::string& a : Actions)
        for (int k = pick(3); k > 0; --k) {
            Law l{a, pick(2) != 0, {}};
            if (l.conditional) l.condition.push_back(literal(true));
            d.executable.push_back(l);
        }
    for (int k = 1 + pick(3); k > 0; --k) {
        static const char* heads[] = {"f", "-f", "g", "g", "-g"};
        Law l{heads[pick(5)], true, {}};
        for (int n = 1 + pick(2); n > 0; --n) l.condition.push_back(literal(true));
        d.effects.push_back(l);
    }
    if (pick(2)) d.inertial.insert("f");
    if (pick(2)) d.inertial.insert("g");
    d.staticH = pick(3) != 0;
    if (pick(2))
        d.total.insert("f");
    else if (pick(2))
        d.initial.insert("f");
    if (pick(4) == 0) d.initial.insert("-g");
    if (pick(3) == 0) d.total.insert("g");
    for (int k = pick(3); k > 0; --k) {
        Constraint c;
        const int kind = pick(3);  // after-part only, both parts, if-part only
        if (kind == 1 && pick(2))
            c.ifPart.push_back(Literal{false, false, "h"});
        else if (kind > 0)
            c.ifPart.push_back(fluent(kind == 1));
        if (kind < 2)
            for (int n = 1 + (pick(3) == 0); n > 0; --n) {
                // Mostly a fluent that the initial state may leave open.
                static const Literal open[] = {{false, false, "f"}, {false, true, "f"}, {true, false, "f"},
                                               {false, false, "g"}};
                c.afterPart.push_back(pick(3) ? open[pick(4)] : literal(true));
            }
        d.constraints.push_back(c);
    }
    if (pick(4) == 0) d.initialConstraints.push_back({fluent(false)});
    d.goal = fluent(false);
    d.length = 1 + (pick(3) == 0);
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
        ASSERT_EQ(printed, expected) << "round " << round << "\n"
                                     << d.text() << "printed:\n"
                                     << show(printed) << "expected:\n"
                                     << show(expected);
        if (printed != expected) break;
    }
}

// Secure plans under the default check, and the optimistic plans of the
// same domains: a plan is secure only when no legal initial state leaves it
// stuck, whatever instantiation decided or simplified of the constraints.
TEST(PlansOracle, RandomDomainsGiveTheEnumeratedSecurePlans) {
    std::mt19937 random(20261216);
    for (int round = 0; round < Rounds; ++round) {
        const Domain d = randomSecureDomain(random);
        const quarn::test::TemporaryDirectory files;
        const std::string path = files.write("domain.plan", d.text());
        for (const bool secure : {true, false}) {
            quarn::test::RunRequest request;
            request.args = {"-silent", secure ? "-FPsec" : "-FPopt", path};
            const quarn::test::RunResult result = quarn::test::runQuarn(request);
            ASSERT_EQ(result.status, 0) << d.text() << result.err;
            const std::set<Plan> expected = secure ? oracleSecurePlans(d) : oraclePlans(d);
            const std::set<Plan> printed = printedPlans(result.out);
            ASSERT_EQ(printed, expected) << "round " << round << (secure ? ", secure" : ", optimistic") << "\n"
                                         << d.text() << "printed:\n"
                                         << show(printed) << "expected:\n"
                                         << show(expected);
        }
    }
}

}  // namespace
