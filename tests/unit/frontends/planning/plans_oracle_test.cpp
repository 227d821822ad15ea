// Optimistic and secure plans of whole random domains, whole command lines
// run in the test process (Runner::InProcess) under "-FPopt" and "-FPsec"
// and compared with an oracle that tries every sequence of action sets from
// every legal initial state. The domains are small and propositional
// (actions a, b, c, fluents f, g and h) and mix executability statements
// with and without conditions, which often depend on each other in cycles,
// with effects in after-parts and inertia, so that every successor state is
// determined; the initial state may leave fluents open ("total"), and
// constraints may forbid states, the initial state or transitions.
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
constexpr int ActionRounds = 60;
#else
constexpr int Rounds = 300;
constexpr int ActionRounds = 400;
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

bool isAction(const std::string& name) { return std::find(Actions.begin(), Actions.end(), name) != Actions.end(); }

// What happens at a step besides its state: the actions executed, and the
// actions outside them whose complement -x holds (x executable and not
// executed).
struct Happening {
    Step actions;
    std::set<std::string> complements;
};

// A literal p(Y...) holds for some X. `unexecuted`, when given, decides the
// default-negated complements instead of the happening (the reduct of a
// guessed choice of complements).
bool holds(const Literal& l, const State& state, const Happening& h,
           const std::set<std::string>* unexecuted = nullptr) {
    bool in = false;
    if (isAction(l.name) && l.neg)
        in = (l.naf && unexecuted ? *unexecuted : h.complements).count(l.name) != 0;
    else if (isAction(l.name))
        in = h.actions.count(l.name) != 0;
    else if (l.name.rfind("p(Y", 0) == 0)
        in = state.count(std::string(l.neg ? "-" : "") + "p(1)") || state.count(std::string(l.neg ? "-" : "") + "p(2)");
    else
        in = state.count(std::string(l.neg ? "-" : "") + l.name) != 0;
    return l.naf ? !in : in;
}

bool holdAll(const std::vector<Literal>& literals, const State& state, const Happening& h,
             const std::set<std::string>* unexecuted = nullptr) {
    return std::all_of(literals.begin(), literals.end(),
                       [&](const Literal& l) { return holds(l, state, h, unexecuted); });
}

// Every executability statement as a law: "executable x if not x, not -x,
// l" and "executable x if not x[, rest]" too.
std::vector<Law> executabilityLaws(const Domain& d) {
    std::vector<Law> laws = d.executable;
    for (const Domain::Blocking& b : d.blocking)
        laws.push_back(
            Law{b.action, true, {Literal{true, false, b.action}, Literal{true, true, b.action}, b.condition}});
    for (const Domain::SelfDenying& s : d.selfDenying) {
        Law l{s.action, true, {Literal{true, false, s.action}}};
        l.condition.insert(l.condition.end(), s.rest.begin(), s.rest.end());
        laws.push_back(l);
    }
    return laws;
}

// Whether an action depends on itself through the positive action literals
// (with or without strong negation) of the conditions of executability
// statements: then the translation splits every such statement into a
// condition and a free choice of the action, which fails the execution
// where none of the action's conditions holds. The action's complement then
// holds wherever it is not executed.
bool splitLaws(const std::vector<Law>& laws) {
    const size_t n = Actions.size();
    std::vector<std::vector<bool>> reaches(n, std::vector<bool>(n, false));
    auto index = [](const std::string& a) {
        return size_t(std::find(Actions.begin(), Actions.end(), a) - Actions.begin());
    };
    for (const Law& l : laws)
        for (const Literal& c : l.condition)
            if (!c.naf && isAction(c.name)) reaches[index(l.head)][index(c.name)] = true;
    for (size_t k = 0; k < n; ++k)
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) reaches[i][j] = reaches[i][j] || (reaches[i][k] && reaches[k][j]);
    for (size_t i = 0; i < n; ++i)
        if (reaches[i][i]) return true;
    return false;
}

// A law "executable x if not -x, ..." never makes -x hold: where it holds
// and x is not executed, x is forced.
bool forcing(const Law& l) {
    return std::any_of(l.condition.begin(), l.condition.end(),
                       [&](const Literal& c) { return c.naf && c.neg && c.name == l.head; });
}

bool lawHolds(const Law& l, const State& state, const Happening& h, const std::set<std::string>* unexecuted = nullptr) {
    return !l.conditional || holdAll(l.condition, state, h, unexecuted);
}

// One way the actions of a step may happen: the complements that hold,
// whether a law forces an action outside the step, and whether every action
// of the step is executable.
struct Choice {
    Happening happening;
    bool forced = false;
    bool executable = true;
};

// The stable choices of complements for the actions in the state: the laws
// of each action x outside them, except the forcing ones, make -x hold
// where they hold, reading the guessed complements under default negation
// (a stable choice is the least fixpoint of its own reduct). Where the laws
// are split, -x holds for every action outside the step that has a law.
std::vector<Choice> choices(const Domain& d, const State& state, const Step& actions) {
    const std::vector<Law> laws = executabilityLaws(d);
    std::vector<std::string> others;
    for (const std::string& a : Actions)
        if (!actions.count(a)) others.push_back(a);
    std::vector<std::set<std::string>> stable;
    if (splitLaws(laws)) {
        std::set<std::string> complements;
        for (const std::string& x : others)
            if (std::any_of(laws.begin(), laws.end(), [&](const Law& l) { return l.head == x; })) complements.insert(x);
        stable.push_back(complements);
    } else {
        for (unsigned mask = 0; mask < (1u << others.size()); ++mask) {
            std::set<std::string> guess;
            for (size_t i = 0; i < others.size(); ++i)
                if (mask & (1u << i)) guess.insert(others[i]);
            Happening least{actions, {}};
            for (bool grown = true; grown;) {
                grown = false;
                for (const Law& l : laws)
                    if (!actions.count(l.head) && !least.complements.count(l.head) && !forcing(l) &&
                        lawHolds(l, state, least, &guess)) {
                        least.complements.insert(l.head);
                        grown = true;
                    }
            }
            if (least.complements == guess) stable.push_back(guess);
        }
    }
    std::vector<Choice> result;
    for (const std::set<std::string>& complements : stable) {
        Choice c{Happening{actions, complements}};
        for (const Law& l : laws)
            if (!actions.count(l.head) && forcing(l) && !splitLaws(laws) && lawHolds(l, state, c.happening))
                c.forced = true;
        for (const std::string& a : actions)
            c.executable = c.executable && std::any_of(laws.begin(), laws.end(), [&](const Law& l) {
                               return l.head == a && lawHolds(l, state, c.happening);
                           });
        result.push_back(c);
    }
    return result;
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

// The next state as the rules make it, legal or not.
State nextState(const Domain& d, const State& state, const Happening& h) {
    State next;
    for (const Law& l : d.effects)
        if (holdAll(l.condition, state, h)) next.insert(l.head);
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
bool legalTransition(const Domain& d, const State& state, const Happening& h, const State& next) {
    if (!legalState(d, next, false)) return false;
    for (const Constraint& c : constraintsOf(d))
        if (!c.afterPart.empty() && holdAll(c.ifPart, next, {}) && holdAll(c.afterPart, state, h)) return false;
    return true;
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

Step actionSet(unsigned mask) {
    Step actions;
    for (unsigned i = 0; i < Actions.size(); ++i)
        if (mask & (1u << i)) actions.insert(Actions[i]);
    return actions;
}

// The transitions of the step: the choices in which no action is forced
// and every action of the step is executable, with a legal next state.
void search(const Domain& d, const State& state, Plan& plan, std::set<Plan>& plans) {
    if (int(plan.size()) == d.length) {
        if (holds(d.goal, state, {})) plans.insert(plan);
        return;
    }
    for (unsigned mask = 0; mask < (1u << Actions.size()); ++mask) {
        const Step actions = actionSet(mask);
        for (const Choice& c : choices(d, state, actions)) {
            if (c.forced || !c.executable) continue;
            const State next = nextState(d, state, c.happening);
            if (!legalTransition(d, state, c.happening, next)) continue;
            plan.push_back(actions);
            search(d, next, plan, plans);
            plan.pop_back();
        }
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

// Whether every execution of the rest of the plan from the state is
// possible and reaches the goal. Each stable choice of the complements of
// the actions outside a step is an execution of its own (where an even loop
// leaves several, the world may take any): in each, every action of the
// step must be executable, no law may force an action outside it, and the
// next state must be legal. A step with no stable choice (an odd loop) has
// no way to happen, and fails.
bool secureFrom(const Domain& d, const State& state, const Plan& plan, size_t step) {
    if (step == plan.size()) return holds(d.goal, state, {});
    const std::vector<Choice> all = choices(d, state, plan[step]);
    if (all.empty()) return false;
    for (const Choice& c : all) {
        if (c.forced || !c.executable) return false;
        const State next = nextState(d, state, c.happening);
        if (!legalTransition(d, state, c.happening, next) || !secureFrom(d, next, plan, step + 1)) return false;
    }
    return true;
}

// The plans that reach the goal from every legal initial state by every
// execution (there is at least one legal initial state).
std::set<Plan> oracleSecurePlans(const Domain& d) {
    const std::vector<State> initial = initialStates(d);
    std::set<Plan> secure;
    for (const Plan& p : oraclePlans(d))
        if (std::all_of(initial.begin(), initial.end(), [&](const State& s) { return secureFrom(d, s, p, 0); }))
            secure.insert(p);
    return secure;
}

// Whether check method 1 accepts the rest of the plan from the state, by
// every execution (every stable choice of complements at every step): none
// fails on its way (a step with no stable choice, an action of the plan not
// executable, a "caused false after" law, which has no if-part), and every
// one that violates no constraint on a later state reaches the goal. An
// action forced outside the plan violates such a constraint. An execution
// goes on past a violated constraint, as the rules make the next state,
// since a later failure still fails it.
bool passesMethodOneFrom(const Domain& d, const State& state, const Plan& plan, size_t step, bool violated) {
    if (step == plan.size()) return violated || holds(d.goal, state, {});
    const std::vector<Choice> all = choices(d, state, plan[step]);
    if (all.empty()) return false;
    for (const Choice& c : all) {
        if (!c.executable) return false;
        for (const Constraint& k : d.constraints)
            if (k.ifPart.empty() && holdAll(k.afterPart, state, c.happening)) return false;
        const State next = nextState(d, state, c.happening);
        const bool nowViolated = violated || c.forced || !legalTransition(d, state, c.happening, next);
        if (!passesMethodOneFrom(d, next, plan, step + 1, nowViolated)) return false;
    }
    return true;
}

bool passesMethodOne(const Domain& d, const Plan& plan) {
    const std::vector<State> initial = initialStates(d);
    return std::all_of(initial.begin(), initial.end(),
                       [&](const State& s) { return passesMethodOneFrom(d, s, plan, 0, false); });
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

// A domain of the actions outside a plan: what randomSecureDomain makes,
// whose executability laws, effects and constraints also read the
// complements of actions (-x: x executable and not executed; not -x), with
// laws that force their action where they hold ("executable x if not -x[,
// l]"), at times as the action's only law without further condition, which
// makes the action a fact at every step, and actions that depend on each
// other ("executable b if c. executable c if not b."), at times through
// their complements under default negation ("executable a if not -b.
// executable b if [not] -a.", an even or an odd loop). The goal is
// mostly caused by an action or a complement. Complements read in a cycle of
// positive action literals are those of a split domain.
Domain randomActionDomain(std::mt19937& random) {
    Domain d = randomSecureDomain(random);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto complement = [&] { return Literal{pick(3) == 0, true, Actions[pick(3)]}; };
    auto fluent = [&] {
        static const char* names[] = {"f", "g", "h"};
        return Literal{pick(4) == 0, pick(4) == 0, names[pick(3)]};
    };
    for (Law& l : d.executable)
        if (pick(3) == 0) {
            l.conditional = true;
            l.condition.push_back(complement());
        }
    if (pick(2)) {
        const std::string x = Actions[pick(3)];
        Law forcing{x, true, {Literal{true, true, x}}};
        if (pick(4) == 0) {
            std::erase_if(d.executable, [&](const Law& l) { return l.head == x; });
        } else if (pick(3)) {
            forcing.condition.push_back(pick(3) ? fluent() : complement());
        }
        d.executable.push_back(forcing);
    }
    if (pick(4) == 0) {
        const int b = pick(3);
        const int c = (b + 1 + pick(2)) % 3;
        d.executable.push_back(Law{Actions[b], true, {Literal{false, false, Actions[c]}}});
        d.executable.push_back(Law{Actions[c], true, {Literal{true, false, Actions[b]}}});
    }
    if (pick(6) == 0) {
        const int x = pick(3);
        const int y = (x + 1 + pick(2)) % 3;
        d.executable.push_back(Law{Actions[x], true, {Literal{true, true, Actions[y]}}});
        d.executable.push_back(Law{Actions[y], true, {Literal{pick(2) == 0, true, Actions[x]}}});
    }
    if (pick(2)) {
        static const char* heads[] = {"f", "-f", "g", "-g", "h"};
        Law effect{heads[pick(5)], true, {complement()}};
        if (pick(3) == 0) effect.condition.push_back(fluent());
        d.effects.push_back(effect);
    }
    // Mostly a goal that some action or complement causes.
    if (pick(3)) {
        d.goal = Literal{false, false, "g"};
        Law effect{"g", true, {pick(2) ? complement() : Literal{false, false, Actions[pick(3)]}}};
        d.effects.push_back(effect);
    }
    if (pick(4) == 0) {
        Constraint c;
        if (pick(2)) c.ifPart.push_back(fluent());
        c.afterPart.push_back(complement());
        d.constraints.push_back(c);
    }
    return d;
}

// Adds a loop among the complements of two or three actions:
// "executable x if [not] -y[, l]" around the loop, each complement read
// under default negation or not, so that the loop is even or odd, at times
// with a fluent literal l that switches a law off in some states. Often a
// law settles it: "executable x if l" makes -x hold where l holds (l a
// fluent the initial state leaves open, so that only some initial states
// settle it, or one that an action causes, which some plans execute where
// a law makes it executable without condition). The goal is mostly caused
// by a complement of the loop, and a constraint may read one; else nothing
// but the loop reads them. Draws from its own generator.
void addComplementLoop(Domain& d, std::mt19937& random) {
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto fluent = [&] {
        static const char* names[] = {"f", "g", "h"};
        return Literal{pick(4) == 0, pick(4) == 0, names[pick(3)]};
    };
    std::vector<std::string> loop = Actions;
    std::shuffle(loop.begin(), loop.end(), random);
    loop.resize(2 + pick(2));
    for (size_t i = 0; i < loop.size(); ++i) {
        Law l{loop[i], true, {Literal{pick(2) == 0, true, loop[(i + 1) % loop.size()]}}};
        if (pick(3) == 0) l.condition.push_back(pick(2) ? fluent() : Literal{pick(3) == 0, pick(3) == 0, "f"});
        d.executable.push_back(l);
    }
    // Mostly f is open in the initial state, so that a law on it holds in
    // some executions only.
    if (pick(3)) {
        d.total.insert("f");
        d.initial.erase("f");
    }
    if (pick(3)) {
        const std::string settled = loop[pick(int(loop.size()))];
        Literal l = fluent();
        l.naf = false;
        if (pick(2)) {
            // A fluent that an action causes, executable without condition.
            const std::string cause = Actions[pick(3)];
            d.executable.push_back(Law{cause, false, {}});
            d.effects.push_back(Law{(l.neg ? "-" : "") + l.name, true, {Literal{false, false, cause}}});
        } else if (pick(2)) {
            l = Literal{false, pick(2) == 0, "f"};
            d.total.insert("f");
            d.initial.erase("f");
        }
        d.executable.push_back(Law{settled, true, {l}});
    }
    if (pick(3)) {
        d.goal = Literal{false, false, "g"};
        d.effects.push_back(Law{"g", true, {Literal{pick(3) == 0, true, loop[pick(int(loop.size()))]}}});
    }
    if (pick(4) == 0) d.constraints.push_back(Constraint{{}, {Literal{false, true, loop[pick(int(loop.size()))]}}});
}

// Runs the domain (with "d(1). d(2)." as background when it has p) once
// under each option text, side by side; every run of the program in these
// tests goes through here.
std::vector<quarn::test::RunResult> runDomain(const Domain& d, const std::vector<std::string>& options) {
    const quarn::test::TemporaryDirectory files;
    std::vector<std::string> inputs = {files.write("domain.plan", d.text())};
    if (d.withP) inputs.push_back(files.write("background.dl", "d(1). d(2).\n"));
    std::vector<std::unique_ptr<quarn::test::QuarnRun>> runs;
    for (const std::string& o : options) {
        quarn::test::RunRequest request;
        request.args = quarn::test::words("-silent " + o);
        request.args.insert(request.args.end(), inputs.begin(), inputs.end());
        runs.push_back(std::make_unique<quarn::test::QuarnRun>(request, quarn::test::Runner::InProcess));
    }
    std::vector<quarn::test::RunResult> results;
    for (const std::unique_ptr<quarn::test::QuarnRun>& r : runs) results.push_back(r->collect());
    return results;
}

// Every executability statement can only add plans: an action that has one
// without condition stays executable beside conditional ones that depend on
// each other in a cycle.
TEST(PlansOracle, RandomDomainsGiveTheEnumeratedPlans) {
    std::mt19937 random(20261215);
    for (int round = 0; round < Rounds; ++round) {
        const Domain d = randomDomain(random);
        const quarn::test::RunResult result = runDomain(d, {"-FPopt"}).front();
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

// ---- Whether an odd loop is left ------------------------------------------
//
// The check refuses a plan only where the executability laws of the actions
// outside a step of it depend on each other in a cycle through an odd
// number of default-negated complements ("not -x") that what holds in every
// execution leaves in some state. The oracle tells where such a cycle may
// be left by its own reading: for every plan (every sequence of action
// sets, since the check judges candidates), every step, and every state
// that agrees with what the oracle knows surely holds or surely fails at
// that step in every execution of the plan, it folds the laws of the
// complements under the state and the step's actions and looks for an odd
// cycle among the complements that the folding leaves undefined. What the
// oracle knows is less than or what the check knows (the literals of the
// "initially" section, h where it always holds, what an action of the plan
// that some law makes executable without condition, or under conditions
// known to hold, causes, inertia of what is known, and what nothing can
// cause), so a state the check reads is one the oracle reads.

const std::vector<std::string> FluentLiterals = {"f", "-f", "g", "-g", "h", "-h"};

std::string literalText(const Literal& l) { return (l.neg ? "-" : "") + l.name; }

bool isFluentLiteral(const std::string& l) {
    return std::find(FluentLiterals.begin(), FluentLiterals.end(), l) != FluentLiterals.end();
}

// The fluent literals that surely hold and surely fail at a step of the
// plan in every execution; others are open.
struct Knowledge {
    std::set<std::string> present;
    std::set<std::string> absent;
};

bool hasLaw(const std::vector<Law>& laws, const std::string& x) {
    return std::any_of(laws.begin(), laws.end(), [&](const Law& l) { return l.head == x; });
}

// Whether the literal holds in every execution at a step with the actions
// (`executed`: those of them surely executable).
bool surely(const Literal& l, const Knowledge& k, const Step& actions, const std::set<std::string>& executed,
            const std::vector<Law>& laws) {
    if (isAction(l.name)) {
        if (l.neg) return l.naf && (actions.count(l.name) || !hasLaw(laws, l.name));
        return l.naf ? !actions.count(l.name) : executed.count(l.name) != 0;
    }
    if (!isFluentLiteral(literalText(l))) return false;
    return l.naf ? k.absent.count(literalText(l)) != 0 : k.present.count(literalText(l)) != 0;
}

// Whether the literal may hold in some execution at a step with the
// actions.
bool possibly(const Literal& l, const Knowledge& k, const Step& actions, const std::vector<Law>& laws) {
    if (isAction(l.name)) {
        if (l.neg) return l.naf || (!actions.count(l.name) && hasLaw(laws, l.name));
        return l.naf ? !actions.count(l.name) : actions.count(l.name) != 0;
    }
    if (!isFluentLiteral(literalText(l))) return true;
    return l.naf ? !k.present.count(literalText(l)) : !k.absent.count(literalText(l));
}

// What is known at each step of the plan, [0, plan.size()).
std::vector<Knowledge> knowledgeOf(const Domain& d, const Plan& plan) {
    const std::vector<Law> laws = executabilityLaws(d);
    Knowledge k;
    std::set<std::string> possible(d.initial.begin(), d.initial.end());
    k.present = possible;
    for (const std::string& f : d.total) possible.insert({f, "-" + f});
    if (d.staticH) {
        k.present.insert("h");
        possible.insert("h");
    }
    for (const std::string& l : FluentLiterals)
        if (!possible.count(l)) k.absent.insert(l);
    std::vector<Knowledge> steps;
    for (const Step& actions : plan) {
        steps.push_back(k);
        // A plan action is surely executable where a law of it holds: its
        // positive literals on the step's actions read them as executed.
        std::set<std::string> executed;
        for (const Law& l : laws)
            if (actions.count(l.head) &&
                std::all_of(l.condition.begin(), l.condition.end(), [&](const Literal& c) {
                    return (!c.naf && !c.neg && actions.count(c.name)) || surely(c, k, actions, {}, laws);
                }))
                executed.insert(l.head);
        Knowledge next;
        auto caused = [&](const std::string& l, bool sure) {
            return std::any_of(d.effects.begin(), d.effects.end(), [&](const Law& e) {
                return e.head == l && std::all_of(e.condition.begin(), e.condition.end(), [&](const Literal& c) {
                           return sure ? surely(c, k, actions, executed, laws) : possibly(c, k, actions, laws);
                       });
            });
        };
        for (const std::string& l : FluentLiterals)
            if (!(d.staticH && l == "h") && !caused(l, false) && !(d.inertial.count(l) && !k.absent.count(l)))
                next.absent.insert(l);
        for (const std::string& l : FluentLiterals) {
            const std::string opposite = l[0] == '-' ? l.substr(1) : "-" + l;
            if ((d.staticH && l == "h") || caused(l, true) ||
                (d.inertial.count(l) && k.present.count(l) && next.absent.count(opposite)))
                next.present.insert(l);
        }
        k = next;
    }
    return steps;
}

// Whether the laws of the complements of the actions outside `actions`, in
// the state, leave an odd cycle among the complements that their
// well-founded reading leaves undefined. Where the laws are split, every
// such complement holds without condition.
bool oddCycleLeft(const std::vector<Law>& laws, const State& state, const Step& actions) {
    if (splitLaws(laws)) return false;
    const size_t n = Actions.size();
    auto index = [](const std::string& a) {
        return size_t(std::find(Actions.begin(), Actions.end(), a) - Actions.begin());
    };
    // Each law as its complement's rule over complements: positive and
    // default-negated atoms, by action index.
    struct Rule {
        size_t head;
        std::vector<size_t> positive, negative;
    };
    std::vector<Rule> rules;
    for (const Law& l : laws) {
        if (actions.count(l.head) || forcing(l)) continue;
        Rule r{index(l.head), {}, {}};
        bool falsified = false;
        for (const Literal& c : l.condition) {
            if (isAction(c.name) && c.neg && !actions.count(c.name)) {
                (c.naf ? r.negative : r.positive).push_back(index(c.name));
            } else if (isAction(c.name) && c.neg) {
                falsified = falsified || !c.naf;
            } else if (isAction(c.name)) {
                falsified = falsified || (c.naf == (actions.count(c.name) != 0));
            } else {
                falsified = falsified || !holds(c, state, {});
            }
        }
        if (!falsified) rules.push_back(r);
    }
    // The alternating fixpoint.
    std::vector<bool> certain(n, false), possible(n, false);
    for (;;) {
        auto closure = [&](bool sure) {
            std::vector<bool> in(n, false);
            for (bool grown = true; grown;) {
                grown = false;
                for (const Rule& r : rules) {
                    const bool applies =
                        std::all_of(r.positive.begin(), r.positive.end(), [&](size_t a) { return bool(in[a]); }) &&
                        std::none_of(r.negative.begin(), r.negative.end(),
                                     [&](size_t a) { return sure ? bool(possible[a]) : bool(certain[a]); });
                    if (applies && !in[r.head]) in[r.head] = grown = true;
                }
            }
            return in;
        };
        possible = closure(false);
        const std::vector<bool> next = closure(true);
        if (next == certain) break;
        certain = next;
    }
    // Reachability with the parity of the negative edges passed, among the
    // undefined complements.
    auto undefined = [&](size_t a) { return possible[a] && !certain[a]; };
    std::vector<std::vector<std::vector<bool>>> reach(n, std::vector<std::vector<bool>>(n, std::vector<bool>(2, false)));
    for (const Rule& r : rules) {
        if (!undefined(r.head) || std::any_of(r.positive.begin(), r.positive.end(), [&](size_t a) { return !possible[a]; }) ||
            std::any_of(r.negative.begin(), r.negative.end(), [&](size_t a) { return bool(certain[a]); }))
            continue;
        for (size_t a : r.positive)
            if (undefined(a)) reach[r.head][a][0] = true;
        for (size_t a : r.negative)
            if (undefined(a)) reach[r.head][a][1] = true;
    }
    for (size_t k = 0; k < n; ++k)
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                for (int p = 0; p < 2; ++p)
                    for (int q = 0; q < 2; ++q)
                        if (reach[i][k][p] && reach[k][j][q]) reach[i][j][p ^ q] = true;
    for (size_t i = 0; i < n; ++i)
        if (reach[i][i][1]) return true;
    return false;
}

// Whether some plan of the domain's length leaves an odd cycle at some step
// in some state that agrees with what is known there.
bool oddLoopLeft(const Domain& d) {
    const std::vector<Law> laws = executabilityLaws(d);
    const unsigned sets = 1u << Actions.size();
    unsigned plans = 1;
    for (int i = 0; i < d.length; ++i) plans *= sets;
    for (unsigned code = 0; code < plans; ++code) {
        Plan plan;
        for (unsigned c = code, i = 0; i < unsigned(d.length); ++i, c /= sets) plan.push_back(actionSet(c % sets));
        const std::vector<Knowledge> known = knowledgeOf(d, plan);
        for (size_t step = 0; step < plan.size(); ++step) {
            std::vector<std::string> open;
            for (const std::string& l : FluentLiterals)
                if (!known[step].present.count(l) && !known[step].absent.count(l)) open.push_back(l);
            for (unsigned values = 0; values < (1u << open.size()); ++values) {
                State state = known[step].present;
                for (size_t i = 0; i < open.size(); ++i)
                    if (values & (1u << i)) state.insert(open[i]);
                if (oddCycleLeft(laws, state, plan[step])) return true;
            }
        }
    }
    return false;
}

// A run of a domain: its options and the plans it must print, those of
// check method 0 or 1, or -1 for the optimistic plans.
struct Variant {
    const char* options;
    int method;
};

// What the security check says when it refuses plans whose executability
// laws of actions outside them depend on each other through default
// negation.
const char* const RefusalWarning = "Warning: Executability laws depend on each other through default negation";

// Runs the domain under every variant and compares the plans each prints
// with the oracle's. Where the check warns that it refused plans, an odd
// loop must be left (oddLoopLeft), and the secure plans it prints must
// still be secure.
void expectOraclePlans(const Domain& d, const std::vector<Variant>& variants, int round) {
    std::vector<std::string> options;
    for (const Variant& v : variants) options.push_back(v.options);
    const std::vector<quarn::test::RunResult> results = runDomain(d, options);
    const std::set<Plan> optimistic = oraclePlans(d);
    std::set<Plan> methodOne;
    for (const Plan& p : optimistic)
        if (passesMethodOne(d, p)) methodOne.insert(p);
    const std::set<Plan> expectedBy[] = {optimistic, oracleSecurePlans(d), methodOne};
    for (size_t i = 0; i < results.size(); ++i) {
        const quarn::test::RunResult& result = results[i];
        ASSERT_EQ(result.status, 0) << d.text() << result.err;
        const std::set<Plan>& expected = expectedBy[variants[i].method + 1];
        const std::set<Plan> printed = printedPlans(result.out);
        const bool refused = variants[i].method >= 0 && result.err.find(RefusalWarning) != std::string::npos;
        const bool sound = std::includes(expected.begin(), expected.end(), printed.begin(), printed.end());
        ASSERT_TRUE(!refused || oddLoopLeft(d))
            << "round " << round << ", " << variants[i].options << ": refused without an odd loop\n"
            << d.text();
        ASSERT_TRUE(refused ? sound : printed == expected)
            << "round " << round << ", " << variants[i].options << (refused ? " (plans refused)" : "") << "\n"
            << d.text() << "printed:\n"
            << show(printed) << "expected:\n"
            << show(expected) << result.err;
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

// Actions outside the plan are not executed: their complements hold where
// their laws make them executable, a law that forces an action outside the
// plan leaves no execution (a failure under method 0, an execution ruled
// out under method 1), an action that instantiation makes a fact is in
// every plan, and plan actions that depend on each other are each tested
// for executability; with and without basic rewriting.
TEST(PlansOracle, ActionsOutsideThePlanGiveTheEnumeratedSecurePlans) {
    const std::vector<Variant> variants = {{"-FPsec", 0},
                                           {"-FPsec -O0", 0},
                                           {"-FPsec -FPcheck=2", 1},
                                           {"-FPsec -FPcheck=2 -ORb-", 1},
                                           {"-FPopt", -1}};
    std::mt19937 random(20261220);
    for (int round = 0; round < ActionRounds && !::testing::Test::HasFatalFailure(); ++round)
        expectOraclePlans(randomActionDomain(random), variants, round);
}

// Loops among the complements of actions outside a plan: even ones, and
// odd ones, settled or not by what holds in every execution (a fluent an
// action of the plan causes, a fluent known in some initial states only),
// read by the goal's effect, a constraint, or nothing else. The check
// judges every plan exactly unless an odd loop is left, and then prints
// only secure plans.
TEST(PlansOracle, LoopsAmongComplementsGiveTheEnumeratedSecurePlans) {
    const std::vector<Variant> variants = {{"-FPsec", 0}, {"-FPsec -FPcheck=2", 1}, {"-FPopt", -1}};
    std::mt19937 random(20261221);
    std::mt19937 loopRandom(20261222);
    for (int round = 0; round < ActionRounds && !::testing::Test::HasFatalFailure(); ++round) {
        Domain d = randomSecureDomain(random);
        addComplementLoop(d, loopRandom);
        expectOraclePlans(d, variants, round);
    }
}

}  // namespace
