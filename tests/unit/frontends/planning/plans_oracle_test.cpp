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
//
// A third kind of domain adds a fluent p(X) over d(1) and d(2), whose
// literals p(Y) in laws hold for some X (projection rewriting replaces them
// by atoms without that argument), and laws "caused l if not l, ... [after
// ...]", which basic rewriting turns into the constraints "caused false if
// not l, ... [after ...]". Their secure plans are checked by both check
// methods, with and without projection, and without basic rewriting, which
// leaves the laws rules that the check must still take as those
// constraints: method 0 gives the secure plans
// above; method 1 lets a violated constraint on a later state rule the
// execution out instead of failing it, so it accepts a plan unless some
// execution from a legal initial state fails (an action not executable, a
// "caused false after" law, or the goal missed by an execution that violates
// nothing). Those domains may also hold a law "executable x if not x, not
// -x, l" on an action x that nothing else makes executable: no action set
// is executable at a step whose state holds l, so an execution that reaches
// such a state before its last step fails (method 0) or is ruled out
// (method 1); a legal initial state holding l stays legal, and leaves no
// plan secure under method 0. They may also hold laws "executable x if not
// x[, l...]", whose rule x v -x can only make -x true where x is not
// executed: such a law makes x executable nowhere, so the oracle leaves it
// out.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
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

// caused head if not head[, ifPart] [after afterPart]; a head p(X) stands
// for p(1) and p(2).
struct HeadNegatingLaw {
    Literal head;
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
    // Only in the domains of the laws: the fluent p(X) over d(1) and d(2),
    // inertial and open in the initial state when asked, and the laws.
    bool withP = false;
    bool inertialP = false;
    bool openP = false;
    std::vector<HeadNegatingLaw> laws;
    // executable action if not action, not -action, condition: no action set
    // is executable in a state where the fluent literal holds.
    struct Blocking {
        std::string action;
        Literal condition;
    };
    std::vector<Blocking> blocking;
    // executable action if not action[, rest]: it makes nothing executable.
    struct SelfDenying {
        std::string action;
        std::vector<Literal> rest;
    };
    std::vector<SelfDenying> selfDenying;

    std::string text() const {
        std::ostringstream out;
        out << "fluents: f. g." << (withH ? " h." : "") << (withP ? " p(X) requires d(X)." : "")
            << "\nactions: a. b. c.\n";
        if (!initial.empty() || !total.empty() || !initialConstraints.empty() || openP) {
            out << "initially:";
            for (const std::string& l : initial) out << " " << l << ".";
            for (const std::string& f : total) out << " total " << f << ".";
            if (openP) out << " total p(X).";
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
        for (const Blocking& b : blocking)
            out << "executable " << b.action << " if not " << b.action << ", not -" << b.action << ", "
                << b.condition.text() << ".\n";
        for (const SelfDenying& l : selfDenying) {
            out << "executable " << l.action << " if not " << l.action;
            for (const Literal& c : l.rest) out << ", " << c.text();
            out << ".\n";
        }
        for (const Law& l : effects) out << "caused " << l.head << " after " << join(l.condition) << ".\n";
        for (const std::string& f : inertial) out << "inertial " << f << ".\n";
        if (inertialP) out << "inertial p(X).\n";
        for (const HeadNegatingLaw& l : laws) {
            out << "caused " << l.head.text() << " if not " << l.head.text();
            for (const Literal& c : l.ifPart) out << ", " << c.text();
            if (!l.afterPart.empty()) out << " after " << join(l.afterPart);
            out << ".\n";
        }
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

// A literal p(Y...) holds for some X.
bool holds(const Literal& l, const State& state, const Step& actions) {
    const std::string sign = l.neg ? "-" : "";
    bool in = state.count(sign + l.name) || actions.count(sign + l.name);
    if (l.name.rfind("p(Y", 0) == 0) in = state.count(sign + "p(1)") || state.count(sign + "p(2)");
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

// The constraints and the constraints that basic rewriting makes of the
// laws.
std::vector<Constraint> constraintsOf(const Domain& d) {
    std::vector<Constraint> all = d.constraints;
    for (const HeadNegatingLaw& l : d.laws) {
        const std::vector<std::string> heads =
            l.head.name == "p(X)" ? std::vector<std::string>{"p(1)", "p(2)"} : std::vector<std::string>{l.head.name};
        for (const std::string& h : heads) {
            Constraint c{{Literal{true, l.head.neg, h}}, l.afterPart};
            c.ifPart.insert(c.ifPart.end(), l.ifPart.begin(), l.ifPart.end());
            all.push_back(c);
        }
    }
    return all;
}

// A state holds no fluent with its complement and no constraint's if-part
// (a constraint without after-part; at the initial state also those of the
// "initially" section).
bool legalState(const Domain& d, const State& state, bool initial) {
    for (const std::string f : {"f", "g", "h", "p(1)", "p(2)"})
        if (state.count(f) && state.count("-" + f)) return false;
    for (const Constraint& c : constraintsOf(d))
        if (c.afterPart.empty() && holdAll(c.ifPart, state, {})) return false;
    if (initial)
        for (const std::vector<Literal>& c : d.initialConstraints)
            if (holdAll(c, state, {})) return false;
    return true;
}

// Whether a law "executable x if not x, not -x, l" leaves no action set
// executable in the state.
bool blocked(const Domain& d, const State& state) {
    return std::any_of(d.blocking.begin(), d.blocking.end(),
                       [&](const Domain::Blocking& b) { return holds(b.condition, state, {}); });
}

// The next state as the rules make it, legal or not.
State nextState(const Domain& d, const State& state, const Step& actions) {
    State next;
    for (const Law& l : d.effects)
        if (holdAll(l.condition, state, actions)) next.insert(l.head);
    std::set<std::string> inertial = d.inertial;
    if (d.inertialP) inertial.insert({"p(1)", "p(2)"});
    State inert;
    for (const std::string& f : inertial)
        if (state.count(f) && !next.count("-" + f)) inert.insert(f);
    next.insert(inert.begin(), inert.end());
    if (d.staticH) next.insert("h");
    return next;
}

// False when the next state holds a fluent and its complement, or a
// constraint forbids it or the transition.
bool legalTransition(const Domain& d, const State& state, const Step& actions, const State& next) {
    if (!legalState(d, next, false)) return false;
    for (const Constraint& c : constraintsOf(d))
        if (!c.afterPart.empty() && holdAll(c.ifPart, next, {}) && holdAll(c.afterPart, state, actions))
            return false;
    return true;
}

// The next state, or false when there is none.
bool successor(const Domain& d, const State& state, const Step& actions, State& next) {
    next = nextState(d, state, actions);
    return legalTransition(d, state, actions, next);
}

// Every legal initial state: the literals of the "initially" section, h
// when it always holds, and each open fluent or its complement.
std::vector<State> initialStates(const Domain& d) {
    std::vector<State> states;
    std::vector<std::string> open(d.total.begin(), d.total.end());
    if (d.openP) open.insert(open.end(), {"p(1)", "p(2)"});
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
    if (blocked(d, state)) return;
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

// Whether check method 1 accepts the plan: no execution from a legal
// initial state fails on its way (an action not executable, a "caused false
// after" law, which has no if-part), and every one that violates no
// constraint on a later state reaches the goal. An execution goes on past a violated constraint, as the
// rules make the next state, since a later failure still fails it.
bool passesMethodOne(const Domain& d, const Plan& plan) {
    for (const State& initial : initialStates(d)) {
        State state = initial;
        bool violated = false;
        for (const Step& actions : plan) {
            if (!executable(d, state, actions)) return false;
            violated = violated || blocked(d, state);
            for (const Constraint& c : d.constraints)
                if (c.ifPart.empty() && holdAll(c.afterPart, state, actions)) return false;
            const State next = nextState(d, state, actions);
            violated = violated || !legalTransition(d, state, actions, next);
            state = next;
        }
        if (!violated && !holds(d.goal, state, {})) return false;
    }
    return true;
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

// Literals on fluents that the initial state may leave open.
const Literal OpenLiterals[] = {{false, false, "f"}, {false, true, "f"}, {true, false, "f"}, {false, false, "g"}};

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
            for (int n = 1 + (pick(3) == 0); n > 0; --n)
                c.afterPart.push_back(pick(3) ? OpenLiterals[pick(4)] : literal(true));
        d.constraints.push_back(c);
    }
    if (pick(4) == 0) d.initialConstraints.push_back({fluent(false)});
    d.goal = fluent(false);
    d.length = 1 + (pick(3) == 0);
    return d;
}

// A domain of the laws: what randomSecureDomain makes, mostly with the
// fluent p(X), whose literals p(Y) hold for some X, effects on p (one of
// them from some initial states only) and a constraint over p; and one or
// two laws that negate their head in the if-part, with and without
// after-part, often on a fluent that nothing causes (h, when not caused in
// every state; p without effects), so that instantiation drops that
// literal from the constraint.
Domain randomLawDomain(std::mt19937& random) {
    Domain d = randomSecureDomain(random);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    if (pick(2)) d.staticH = false;
    d.withP = pick(4) != 0;
    int variables = 0;
    auto someP = [&] { return Literal{false, false, "p(Y" + std::to_string(++variables) + ")"}; };
    auto fluent = [&] {
        if (d.withP && pick(3) == 0) return pick(2) ? someP() : Literal{pick(4) == 0, false, pick(2) ? "p(1)" : "p(2)"};
        static const char* names[] = {"f", "g", "h"};
        Literal l;
        l.name = names[pick(3)];
        l.naf = pick(4) == 0;
        l.neg = !l.naf && pick(4) == 0;
        return l;
    };
    auto literal = [&] { return pick(3) == 0 ? Literal{pick(4) == 0, false, Actions[pick(3)]} : fluent(); };
    auto openLiteral = [&] { return OpenLiterals[pick(4)]; };
    if (d.withP) {
        d.inertialP = pick(2) != 0;
        d.openP = pick(2) != 0;
        for (int k = pick(3); k > 0; --k) {
            static const char* heads[] = {"p(1)", "-p(1)", "p(2)", "-p(2)"};
            d.effects.push_back(Law{heads[pick(4)], true, {literal()}});
        }
        if (pick(2)) d.effects.push_back(Law{"p(1)", true, {Literal{false, false, Actions[pick(3)]}, openLiteral()}});
        if (pick(2)) d.constraints.push_back(Constraint{{someP()}, {pick(2) ? someP() : openLiteral()}});
        if (pick(2)) d.constraints.push_back(Constraint{{}, {someP()}});
    }
    for (int k = 1 + (pick(3) == 0); k > 0; --k) {
        static const char* heads[] = {"h", "h", "f", "-f", "g", "-g", "p(1)", "p(X)"};
        const std::string head = heads[pick(d.withP ? 8 : 6)];
        HeadNegatingLaw l;
        l.head = Literal{false, head[0] == '-', head.substr(head[0] == '-' ? 1 : 0)};
        if (pick(2)) {
            // A transition law, mostly after a fluent the initial state may
            // leave open.
            if (pick(3) == 0) l.ifPart.push_back(fluent());
            for (int n = 1 + (pick(3) == 0); n > 0; --n) l.afterPart.push_back(pick(3) ? openLiteral() : literal());
        } else {
            // A static law has a further if-literal: alone on a fluent that
            // nothing causes, it would leave no legal state.
            l.ifPart.push_back(d.withP && pick(2) ? someP() : fluent());
        }
        d.laws.push_back(l);
    }
    return d;
}

// Sometimes adds a law that leaves no action set executable where a fluent
// literal holds, on an action whose other executability statements go, so
// that instantiation drops the law's action literals. Only where no
// executability statement holds a positive action literal: where actions
// depend on each other in a cycle, the statements of an action are split
// into a condition and the choice of the action. Draws from its own
// generator, so that the domains it leaves alone stay those of the seed.
void addBlockingLaw(Domain& d, std::mt19937& random) {
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const bool acyclic = std::none_of(d.executable.begin(), d.executable.end(), [](const Law& l) {
        return std::any_of(l.condition.begin(), l.condition.end(), [](const Literal& c) {
            return !c.naf && std::find(Actions.begin(), Actions.end(), c.name) != Actions.end();
        });
    });
    if (acyclic && pick(3) == 0) {
        const std::string action = Actions[pick(3)];
        std::erase_if(d.executable, [&](const Law& l) { return l.head == action; });
        static const char* names[] = {"f", "g", "h"};
        Literal condition{false, pick(4) == 0, names[pick(3)]};
        if (pick(4) == 0) condition = OpenLiterals[pick(4)];
        d.blocking.push_back(Domain::Blocking{action, condition});
    }
}

// Often adds one or two laws "executable x if not x[, l...]" (with l on
// fluents and actions), mostly on an action that an executability statement
// makes executable only under a condition, so that in some states nothing
// else makes it executable, and at times on an action whose other
// statements go. Not on an action of a law "executable x if not x, not -x,
// l": the -x such a law makes true where x is not executed would satisfy
// that one; nor with a positive action literal beside such a law, which
// stands only where actions do not depend on each other in a cycle
// (addBlockingLaw). Draws from its own generator, so that the domains it
// leaves alone stay those of the seed.
void addSelfDenyingLaws(Domain& d, std::mt19937& random) {
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    if (pick(2) != 0) return;
    std::vector<std::string> conditional;
    for (const Law& l : d.executable)
        if (l.conditional) conditional.push_back(l.head);
    for (int k = 1 + (pick(3) == 0); k > 0; --k) {
        Domain::SelfDenying l{Actions[pick(3)], {}};
        if (!conditional.empty() && pick(4) != 0) l.action = conditional[pick(int(conditional.size()))];
        if (std::any_of(d.blocking.begin(), d.blocking.end(),
                        [&](const Domain::Blocking& b) { return b.action == l.action; }))
            continue;
        if (pick(6) == 0) std::erase_if(d.executable, [&](const Law& e) { return e.head == l.action; });
        for (int n = pick(2) ? 0 : 1 + pick(2); n > 0; --n) {
            static const char* names[] = {"f", "g", "h"};
            Literal c;
            if (pick(3) == 0) {
                c.name = Actions[pick(3)];
                c.naf = !d.blocking.empty() || pick(4) == 0;
            } else {
                c.name = names[pick(3)];
                c.naf = pick(4) == 0;
                c.neg = !c.naf && pick(4) == 0;
            }
            l.rest.push_back(c);
        }
        d.selfDenying.push_back(l);
    }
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
        const quarn::test::RunResult result = quarn::test::runQuarn(quarn::test::Runner::InProcess, request);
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

// A run of a domain: its options and the plans it must print, those of
// check method 0 or 1, or -1 for the optimistic plans.
struct Variant {
    const char* options;
    int method;
};

// Runs the domain (with "d(1). d(2)." as background when it has p) under
// every variant, side by side, and compares the plans each prints with the
// oracle's.
void expectOraclePlans(const Domain& d, const std::vector<Variant>& variants, int round) {
    const quarn::test::TemporaryDirectory files;
    std::vector<std::string> inputs = {files.write("domain.plan", d.text())};
    if (d.withP) inputs.push_back(files.write("background.dl", "d(1). d(2).\n"));
    std::vector<std::unique_ptr<quarn::test::QuarnRun>> runs;
    for (const Variant& v : variants) {
        quarn::test::RunRequest request;
        request.args = quarn::test::words(std::string("-silent ") + v.options);
        request.args.insert(request.args.end(), inputs.begin(), inputs.end());
        runs.push_back(std::make_unique<quarn::test::QuarnRun>(request, quarn::test::Runner::InProcess));
    }
    const std::set<Plan> optimistic = oraclePlans(d);
    std::set<Plan> methodOne;
    for (const Plan& p : optimistic)
        if (passesMethodOne(d, p)) methodOne.insert(p);
    const std::set<Plan> expectedBy[] = {optimistic, oracleSecurePlans(d), methodOne};
    for (size_t i = 0; i < runs.size(); ++i) {
        const quarn::test::RunResult result = runs[i]->collect();
        ASSERT_EQ(result.status, 0) << d.text() << result.err;
        const std::set<Plan>& expected = expectedBy[variants[i].method + 1];
        const std::set<Plan> printed = printedPlans(result.out);
        ASSERT_EQ(printed, expected) << "round " << round << ", " << variants[i].options << "\n"
                                     << d.text() << "printed:\n"
                                     << show(printed) << "expected:\n"
                                     << show(expected);
    }
}

// Secure plans under both check methods, and the optimistic plans of the
// same domains: a plan is secure only when no legal initial state leaves it
// stuck, whatever instantiation decided or simplified of the constraints.
TEST(PlansOracle, RandomDomainsGiveTheEnumeratedSecurePlans) {
    std::mt19937 random(20261216);
    for (int round = 0; round < Rounds && !::testing::Test::HasFatalFailure(); ++round)
        expectOraclePlans(randomSecureDomain(random), {{"-FPsec", 0}, {"-FPopt", -1}, {"-FPsec -FPcheck=2", 1}},
                          round);
}

// Laws that basic rewriting turns into constraints, and constraints whose
// fluents projection rewriting hides, executability laws among them whose
// action literals instantiation drops, and executability laws that negate
// one of their two head atoms: both check methods give their plans with and
// without projection, also where basic rewriting is off ("-O0" without
// projection, "-ORb-" with it) and the laws stay rules, and the optimistic
// plans stay. Twice the rounds: a law that instantiation leaves
// without a literal on a later state, and that matters for a plan, is rare.
TEST(PlansOracle, LawsNegatingTheirHeadGiveTheEnumeratedSecurePlans) {
    const std::vector<Variant> variants = {{"-FPsec", 0},
                                           {"-FPsec -ORp-", 0},
                                           {"-FPsec -O0", 0},
                                           {"-FPsec -FPcheck=2", 1},
                                           {"-FPsec -FPcheck=2 -ORp-", 1},
                                           {"-FPsec -FPcheck=2 -ORb-", 1},
                                           {"-FPopt", -1}};
    std::mt19937 random(20261217);
    std::mt19937 blockingRandom(20261218);
    std::mt19937 selfDenyingRandom(20261219);
    for (int round = 0; round < 2 * Rounds && !::testing::Test::HasFatalFailure(); ++round) {
        Domain d = randomLawDomain(random);
        addBlockingLaw(d, blockingRandom);
        addSelfDenyingLaws(d, selfDenyingRandom);
        expectOraclePlans(d, variants, round);
    }
}

}  // namespace
