/*
 * Turns the parser's reductions for the planning language into records: declarations enter
 * actionNames or fluentNames and planDeclarations, statements enter planStatements through
 * addPlanningRule, and the goal is kept in goalLiterals and goalSteps. The macro statements are
 * rewritten here into the same KRULE form by building their if- and after-parts, so later stages
 * see only a head, an if-part, an after-part and the total flag. The section state
 * (currentSection, initiallySection) must be set before a declaration or statement is recorded,
 * because the checks and the initially mark read it. Each check reports through planError and the
 * record is made anyway.
 */
#include "frontends/planning/parse_actions.h"

#include <cctype>
#include <iostream>
#include <sstream>

#include "core/settings.h"
#include "input/parse_state.h"
#include "input/term_actions.h"

namespace quarn {

namespace {

// Language C is told apart from language K only by the selected frontend.
bool languageC() { return FRONTEND == FRONTEND_PLANNING_C; }

// A part not written becomes nullopt rather than an empty list, so a part written empty stays
// distinct from a missing one.
std::optional<KLITERALS> copyOf(const KLITERALS* literals) {
    if (!literals) return std::nullopt;
    return *literals;
}

// The inertia literal of l: in language K "not" and l's atom with its strong
// negation flipped; in language C a copy of l.
KLITERAL inertiaLiteral(const KLITERAL& l) {
    // Example in language K: for p the result is "not -p", for -p it is "not p"; so "inertial p"
    // yields p caused if not -p after p.
    if (languageC()) return l;
    KLITERAL result{true, l.atom};
    result.atom.neg = !result.atom.neg;
    return result;
}

// The arity recorded is one above the written argument count, for the time argument that action
// and fluent atoms carry last.
void addToTable(PREDICATE_NAMES& table, const KATOM& atom) {
    // A name held already keeps its first arity; the answer is not used.
    table.add(atom.name, unsigned(atom.paramCount() + 1), PREDICATE_NAMES::IDB);
}

// Empty text when there is no goal, so the replacement warning still prints.
std::string goalText(const std::optional<KLITERALS>& literals) {
    std::ostringstream out;
    if (literals) printLiterals(out, *literals);
    return out.str();
}

}  // namespace

void planError(const std::string& message) { countedError(message); }

void declareActionOrFluent(const KATOM& atom, const KLITERALS* requiresPart, const std::string* costs,
                           const KLITERALS* where) {
    // Section 0 declares actions, any other section fluents; each failed check only reports, so
    // one bad declaration can give several errors and is still recorded.
    if (costs && currentSection == 1) planError("Costs not allowed for fluents");
    if (atom.params)
        for (const std::string& p : *atom.params)
            if (p.empty() || !std::isupper(static_cast<unsigned char>(p[0])))
                planError("Only variables allowed in action/fluent declaration");
    if (isFluentName(atom.name) || isActionName(atom.name)) planError("Action/Fluent name already in use");
    if (currentSection == 0) {
        addToTable(actionNames, atom);
        // maxActionParams keeps the largest action arity declared so far.
        if (atom.params && atom.params->size() > maxActionParams) maxActionParams = unsigned(atom.params->size());
    } else {
        addToTable(fluentNames, atom);
    }
    KRULE rule;
    // Declarations are marked total and kept apart from the statements, in planDeclarations.
    rule.declaration = true;
    rule.total = true;
    rule.head = atom;
    rule.ifPart = copyOf(requiresPart);
    rule.afterPart = copyOf(where);
    if (costs) rule.costs = *costs;
    planDeclarations.push_back(std::move(rule));
}

void declaration(const KATOM& atom, const KLITERALS* requiresPart, const std::string* costs,
                 const KLITERALS* where) {
    // With costs, the requires and where parts go to the declaration and no statement is added, in
    // language C too after its error.
    if (costs) {
        if (languageC()) planError("Costs not allowed inPlanning Language C");
        declareActionOrFluent(atom, requiresPart, costs, where);
        return;
    }
    // Without costs the where part is dropped. In language C the declaration also becomes a total
    // statement, marked initial when it sits in section 1; initiallySection keeps that value for
    // the statements that follow.
    declareActionOrFluent(atom, requiresPart, nullptr, nullptr);
    if (languageC()) {
        initiallySection = currentSection == 1;
        addPlanningRule(&atom, requiresPart, nullptr, true);
    }
}

void addPlanningRule(const KATOM* head, const KLITERALS* ifPart, const KLITERALS* afterPart, bool total) {
    // Some part must be present, the initial section takes no after-part, and a caused (not total)
    // head must be a fluent; each check only reports.
    if (!head && !ifPart && !afterPart) planError("Empty rules not allowed");
    if (initiallySection && afterPart) planError("No dynamic rules allowed in initial section");
    if (head && !total && !isFluentName(head->name)) planError("Only fluents can be caused");
    KRULE rule;
    rule.initially = initiallySection;
    rule.total = total;
    if (head) rule.head = *head;
    rule.ifPart = copyOf(ifPart);
    rule.afterPart = copyOf(afterPart);
    planStatements.push_back(std::move(rule));
}

void causedStatement(const KATOM* head, const KCONDITIONS& c) {
    addPlanningRule(head, c.ifPart ? &*c.ifPart : nullptr, c.afterPart ? &*c.afterPart : nullptr, false);
}

void factStatement(const KATOM& atom) { addPlanningRule(&atom, nullptr, nullptr, false); }

void nonexecutableStatement(const KLITERALS* actions, const KCONDITIONS& c) {
    // The actions join the if-part B in the after-part of a headless rule with no if-part:
    // "nonexecutable a if p" becomes a rule whose after-part is p, a.
    if (c.afterPart) planError("No after part allowed in nonexecutable statements");
    if (actions)
        for (const KLITERAL& l : *actions) {
            if (l.naf)
                planError("Negation as failure not allowed for A in rule: nonexecutable A if B");
            else if (!isActionName(l.atom.name))
                planError("Only actions allowed for A in rule: nonexecutable A if B");
        }
    std::optional<KLITERALS> after = c.ifPart;
    if (actions) {
        if (!after) after.emplace();
        after->insert(after->end(), actions->begin(), actions->end());
    }
    addPlanningRule(nullptr, nullptr, after ? &*after : nullptr, false);
}

void forbiddenStatement(const KLITERALS* ifPart, const KLITERALS* afterPart) {
    addPlanningRule(nullptr, ifPart, afterPart, false);
}

void executableStatement(const KATOM& action, const KCONDITIONS& c) {
    if (languageC())
        planError("Executable not allowed in Frontend -FPc");
    else if (!isActionName(action.name))
        planError("Only actions allowed for A in rule: executable A if B");
    if (c.afterPart) planError("No after part allowed in executable statements");
    // The flag is cleared for the call so an executable statement is never marked initial, then
    // restored for the statements that follow.
    const bool saved = initiallySection;
    initiallySection = false;
    addPlanningRule(&action, c.ifPart ? &*c.ifPart : nullptr, nullptr, true);
    initiallySection = saved;
}

void inertialStatement(const KLITERALS* literals, const KCONDITIONS& c) {
    if (languageC() && (c.ifPart || c.afterPart))
        planError("inertial ... if... after ... not allowed in Frontend -FPc");
    if (!literals) return;
    // Each literal l gives its own rule: l caused if B and the inertia literal of l, after C and l
    // itself.
    for (const KLITERAL& l : *literals) {
        if (l.naf) planError("Negation as failure not allowed for A in rule: inertial A if B after C");
        KLITERALS ifPart = c.ifPart ? *c.ifPart : KLITERALS{};
        ifPart.push_back(inertiaLiteral(l));
        KLITERALS afterPart = c.afterPart ? *c.afterPart : KLITERALS{};
        afterPart.push_back(l);
        addPlanningRule(&l.atom, &ifPart, &afterPart, false);
    }
}

void totalStatement(const KATOM& fluent, const KCONDITIONS& c) {
    // A strongly negated fluent is refused but still recorded as a total rule.
    if (fluent.neg) planError("True negation not allowed for A in rule: total A if B after C");
    if (languageC())
        planError("Total not allowed in Frontend -FPc");
    else if (!isFluentName(fluent.name))
        planError("Only fluents allowed for A in rule: total A if B");
    addPlanningRule(&fluent, c.ifPart ? &*c.ifPart : nullptr, c.afterPart ? &*c.afterPart : nullptr, true);
}

void defaultStatement(const KLITERALS* literals) {
    // Each literal l becomes l caused if its inertia literal, with no after-part; in language K,
    // "default p" gives p if not -p.
    if (!literals) return;
    for (const KLITERAL& l : *literals) {
        if (l.naf) planError("Negation as failure not allowed for A in rule: default A");
        const KLITERALS ifPart{inertiaLiteral(l)};
        addPlanningRule(&l.atom, &ifPart, nullptr, false);
    }
}

void noConcurrencyStatement() {
    // Only when neither bound was given does this allow at most one action per step.
    if (PlanMinActions == 0 && PlanMaxActions == 0) PlanMaxActions = 1;
}

void securePlanStatement() {
    if (languageC()) planError("Secure Planning not allowed in Frontend -FPc");
    // Bit 1 turns on secure planning; it is not set when bit 2 is already present.
    if (!(planningFlags & 2)) planningFlags |= 1;
}

void setGoal(const KLITERALS* literals, int steps) {
    // A second goal replaces the first after a warning showing both with step counts: the new one
    // with PlanLength when fixed, else its own count or 0; the old one with PlanLength, else
    // goalSteps, else 0. Standard output is flushed first so the warning follows what was printed.
    const std::optional<KLITERALS> fresh = copyOf(literals);
    if (goalLiterals) {
        const int old = PlanLength >= 0 ? PlanLength : (goalSteps >= 0 ? goalSteps : 0);
        std::cout.flush();
        if (steps >= 0)
            std::cerr << "Warning: goal: " << goalText(fresh) << "? (" << (PlanLength >= 0 ? PlanLength : steps)
                      << ") replaces goal: " << goalText(goalLiterals) << "? (" << old << ")" << std::endl;
        else
            std::cerr << "Warning: goal: " << goalText(fresh) << "? (" << (PlanLength >= 0 ? PlanLength : 0)
                      << ") replaces goal:" << goalText(goalLiterals) << "? (" << old << ")" << std::endl;
    }
    // A fixed PlanLength wins: the written count is kept only while PlanLength is negative, and a
    // goal written without a count resets goalSteps to -1.
    if (steps >= 0) {
        if (PlanLength < 0) goalSteps = steps;
    } else {
        goalSteps = -1;
    }
    goalLiterals = fresh;
}

std::string timeTerm() {
    // The error is only reported; the time variable name is returned in any case.
    if (!timeAllowed) planError("Keyword 'time' not allowed here");
    return "T$1";
}

std::string costTermName(const std::string& name) {
    // A name not starting with an upper-case letter is reported but returned unchanged.
    if (name.empty() || !std::isupper(static_cast<unsigned char>(name[0])))
        planError("Action costs or cost levels should be 'time', a number, or a variable");
    return name;
}

int integerValue(const std::string& digits) {
    // At most nine digits: the scanner refuses longer numbers.
    const int value = std::stoi(digits);
    // MaxIntegerInInput records the largest integer literal read.
    if (value > MaxIntegerInInput) MaxIntegerInInput = value;
    return value;
}

int checkedNumber(int value) {
    // MaxInt of -1 means no bound was given, and then every value passes.
    if (MaxInt != -1 && value > MaxInt) planError("number outside of given integer range");
    return value;
}

int maxintValue() {
    // Without a bound the error is reported and -1 is returned as the value.
    if (MaxInt == -1) planError("#maxint used but no upper integer bound (option -N) given");
    return MaxInt;
}

KLITERAL makeLiteral(KATOM atom, bool naf) {
    if (naf && languageC()) planError("Negation as failure not allowed in Planning Language C");
    return KLITERAL{naf, std::move(atom)};
}

}  // namespace quarn
