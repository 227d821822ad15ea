/*
 * Adds to the program the parts of a planning problem beyond its laws: the limits on actions per
 * step, the facts of the time steps and the goal. The functions build rule text or rule objects
 * from the action names and the settings and read them from the global settings; addTimeFacts
 * fixes PlanLength, which translateGoal then reads as the step of the goal literals. The text of
 * the action limits is parsed as soon as it is written, and the goal becomes a rule for $goal plus
 * a constraint that $goal holds.
 */
#include "frontends/planning/limits_time_goal.h"

#include <cctype>
#include <iostream>
#include <map>
#include <sstream>

#include "core/internal_error.h"
#include "core/program.h"
#include "core/settings.h"
#include "frontends/planning/records.h"
#include "frontends/planning/translate_problem.h"
#include "input/reader.h"
#include "input/safety.h"
#include "input/term_actions.h"

namespace quarn {

namespace {

// Every action atom carries its step as the last argument, so its own parameters are one fewer
// than its arity.
unsigned paramsOf(uint64_t action) { return actionNames.getArity(action) - 1; }

// Empty text is skipped; text the parser refuses is an internal error named by `place`.
void parseOrFail(std::stringstream& text, const char* place) {
    if (text.str().empty()) return;
    if (!parseProgramText(text)) internalError(place);
}

}  // namespace

// Pads every action's projection with 0 up to maxActionParams arguments so that actions of any
// arity share one $proj_action predicate; with P = 2 an action move of one parameter gives
// "$proj_action(move,X1,0,T) :- move(X1,T).".
std::string numberOfActionsText(unsigned m, unsigned M) {
    const unsigned P = maxActionParams;
    std::ostringstream out;
    for (uint64_t a = 0; a < actionNames.size(); ++a) {
        const unsigned p = paramsOf(a);
        out << "$proj_action(" << actionNames.getName(a) << ",";
        for (unsigned j = 1; j <= P; ++j) {
            if (j <= p)
                out << "X" << j << ",";
            else
                out << "0,";
        }
        out << "T) :- " << actionNames.getName(a) << "(";
        for (unsigned j = 1; j <= p; ++j) out << "X" << j << ",";
        out << "T).\n";
    }
    out << ":-$actiontime(T), not " << m << " <= #count{A";
    for (unsigned j = 1; j <= P; ++j) out << ",X" << j;
    out << ":$proj_action(A";
    for (unsigned j = 1; j <= P; ++j) out << ",X" << j;
    out << ",T)}";
    // M == 0 means no upper bound, leaving only m <= count.
    if (M > 0) out << "<= " << M;
    out << ".\n";
    return out.str();
}

// Forbids a taking part in a step with any other action instance: u and v are two copies of a, u
// over the even variables and v over the odd ones.
std::string noConcurrencyText(uint64_t a) {
    const unsigned p = paramsOf(a);
    const std::string& name = actionNames.getName(a);
    std::ostringstream u, v, out;
    u << name << "(";
    v << name << "(";
    for (unsigned k = p; k >= 1; --k) {
        u << "X" << 2 * k << ",";
        v << "X" << 2 * k - 1 << ",";
    }
    u << "T)";
    v << "T)";
    // One constraint per parameter k makes the two copies differ there; for p = 1 it is ":-
    // move(X2,T), move(X1,T), X2!= X1.", and an action without parameters gets none.
    for (unsigned k = p; k >= 1; --k)
        out << ":- " << u.str() << ", " << v.str() << ", X" << 2 * k << "!= X" << 2 * k - 1 << ".\n";
    // Only actions after a, so each pair of distinct actions is constrained once; b's variables
    // start above 2p so they never meet a's.
    for (uint64_t b = a + 1; b < actionNames.size(); ++b) {
        const unsigned q = paramsOf(b);
        out << ":- " << u.str() << ", " << actionNames.getName(b) << "(";
        for (unsigned w = 2 * p + q; w >= 2 * p + 1; --w) out << "X" << w << ", ";
        out << "T).\n";
    }
    return out.str();
}

bool addActionLimits() {
    const unsigned m = PlanMinActions, M = PlanMaxActions;
    if (m > 0 && M > 0 && m > M)
        return refuseTranslation(
            "-planminactions: Minimum number of actions must be less than or equal to maximum number of "
            "actions per time.");
    if (m == 0 && M == 0) return true;
    std::stringstream text;
    // At most one action per step with no minimum uses pairwise constraints instead of the count
    // aggregate.
    if (m == 0 && M == 1) {
        for (uint64_t a = 0; a < actionNames.size(); ++a) {
            text << noConcurrencyText(a);
            parseOrFail(text, "processNoConc");
        }
        return true;
    }
    text << numberOfActionsText(m, M);
    parseOrFail(text, "constrainNumberOfActions");
    return true;
}

// The length is taken from goalSteps, otherwise from PlanLength, otherwise 0.
bool addTimeFacts() {
    int n = 0;
    if (goalSteps >= 0) {
        n = goalSteps;
    } else if (PlanLength >= 0) {
        n = PlanLength;
    } else {
        std::cout.flush();
        std::cerr << "Warning: No plan length given. Plan length defaults to zero." << std::endl;
    }
    if (n > MaxPlanLength) {
        std::cout.flush();
        std::cerr << "Plan length " << n << " is too large (at most " << MaxPlanLength << ")." << std::endl;
        return false;
    }
    PlanLength = n;
    if (n > MaxIntegerInInput) MaxIntegerInInput = n;
    if (MaxInt >= 0 && MaxInt < n) {
        std::cout.flush();
        std::cerr << "Warning: #maxint is smaller than plan length." << std::endl;
    }
    // For n = 2: $time(0..2), $actiontime(0), $actiontime(1), $nexttime(0,1), $nexttime(1,2); no
    // action happens at the last step.
    for (int i = 0; i <= n; ++i) {
        EDB.add(ATOM("$time", {TERM::integer(i)}, PREDICATE_NAMES::EDB));
        if (i < n) {
            EDB.add(ATOM("$actiontime", {TERM::integer(i)}, PREDICATE_NAMES::EDB));
            EDB.add(ATOM("$nexttime", {TERM::integer(i), TERM::integer(i + 1)}, PREDICATE_NAMES::EDB));
        }
    }
    return true;
}

bool translateGoal() {
    if (!goalLiterals) return refuseTranslation("No goal query has been specified.");
    // Kept before the step is appended, so an unsafe goal is printed as it was written.
    const KLITERALS written = *goalLiterals;
    const int n = PlanLength;
    for (KLITERAL& l : *goalLiterals) {
        if (!isFluentName(l.atom.name))
            return refuseTranslation("Only fluent literals allowed in planning goal queries.");
        l.atom.push_back_param(std::to_string(n));
    }
    // A constraint on not $goal, so every answer set must reach the goal.
    CONJUNCTION notGoal;
    notGoal.add(LITERAL(ATOM("$goal", PREDICATE_NAMES::IDB), true));
    Constraints.emplace_back(std::move(notGoal));

    CONJUNCTION body;
    std::map<std::string, uint32_t> variables;
    uint32_t nextVariable = 0;
    for (const KLITERAL& l : *goalLiterals) {
        std::vector<TERM> args;
        // A parameter starting with a digit is an integer (the appended step among them), "_" a
        // fresh variable each time, one starting upper-case a variable shared by name, anything
        // else a constant.
        for (const std::string& p : *l.atom.params) {
            const unsigned char first = static_cast<unsigned char>(p[0]);
            if (std::isdigit(first)) {
                args.push_back(TERM::integer(int32_t(std::stoul(p))));
            } else if (p == "_") {
                args.push_back(TERM::variable(nextVariable++));
            } else if (std::isupper(first)) {
                auto [it, fresh] = variables.try_emplace(p, nextVariable);
                if (fresh) ++nextVariable;
                args.push_back(TERM::variable(it->second));
            } else {
                args.push_back(TERM::constant(p.c_str()));
            }
        }
        ATOM atom = l.atom.neg ? newTrueNegatedAtom(l.atom.name, std::move(args))
                               : ATOM(l.atom.name, std::move(args), PREDICATE_NAMES::IDB);
        body.add(LITERAL(std::move(atom), l.naf));
    }
    if (!isSafeConjunction(body)) {
        std::cout.flush();
        std::cerr << "Goal query is not safe:\n   ";
        printLiterals(std::cerr, written);
        std::cerr << "? (" << n << ")" << std::endl;
        return false;
    }
    IDB.emplace_back(DISJUNCTION{ATOM("$goal", PREDICATE_NAMES::IDB)}, std::move(body));

    GATOM(ATOM("$abs", PREDICATE_NAMES::IDB));
    GATOM(ATOM("$goal", PREDICATE_NAMES::IDB));
    return true;
}

}  // namespace quarn
