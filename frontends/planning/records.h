// The planning problem as text records, and the planning front-end's
// process-wide tables.
//
//   KATOM, KLITERAL, KRULE  an atom, a literal and a statement or declaration
//                           as written in a ".plan" file; value types whose
//                           copies are deep (absent parts are empty optionals,
//                           distinct from present but empty ones)
//
// Writers: the parse actions (parse_actions.cpp) fill the name tables, the
// statements, the declarations, the goal and the switches; the translation
// (translate_problem.cpp, causation_rules.cpp, limits_time_goal.cpp) changes
// the statements in place; the after-instantiation hook builds the masks and
// the per-step tables (mux_stratification.cpp); the secure check and the plan
// printer fill the caches and the printed plans. Everything lives for the
// whole process; nothing is cleared between ".plan" files.
#pragma once

#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/atomset.h"
#include "core/predicates.h"
#include "core/rule.h"

namespace quarn {

// An atom as written: strong negation, the name (a predicate, or a built-in
// "#int", "#succ", "==", "!=", "<", ">", "<=", ">=", "+", "*") and the
// parameter texts (absent when written without a parameter list).
struct KATOM {
    bool neg = false;
    std::string name;
    std::optional<std::vector<std::string>> params;

    KATOM() = default;
    KATOM(std::string name, bool neg) : neg(neg), name(std::move(name)) {}

    // Appends a parameter, creating the list when there is none.
    void push_back_param(const std::string& text) {
        if (!params) params.emplace();
        params->push_back(text);
    }
    size_t paramCount() const { return params ? params->size() : 0; }
};

// A literal of an if-, after-, requires- or where-part or of the goal.
struct KLITERAL {
    bool naf = false;
    KATOM atom;
};

using KLITERALS = std::vector<KLITERAL>;

// One statement, or one action or fluent declaration (then `ifPart` is the
// requires part and `afterPart` the where part).
struct KRULE {
    bool initially = false;    // statement of an "initially" section
    bool total = false;        // "total"/"executable", C-language declaration; declarations: true
    bool declaration = false;
    std::optional<std::string> costs;  // declarations: "<cost>:<level>"
    std::optional<KATOM> head;         // absent: "caused false"
    std::optional<KLITERALS> ifPart;
    std::optional<KLITERALS> afterPart;
};

// "-" when strongly negated, the name, and "(p1,...,pn)" when there are
// parameters.
std::ostream& operator<<(std::ostream& out, const KATOM& atom);
// The record in planning syntax, for the translation's error messages.
std::ostream& operator<<(std::ostream& out, const KRULE& rule);
// Literals joined by ",", each "not " when default-negated, then the atom.
void printLiterals(std::ostream& out, const KLITERALS& literals);

// The security-check answers of one check method, keyed by a plan's set of
// action atoms; `order` holds the same keys, newest at the front.
struct PLAN_CACHE {
    std::map<GATOMSET, bool> answers;
    std::deque<GATOMSET> order;
};

// ---- Tables of the problem (parse actions; read by the translation) ----

// Declared names with arity = parameters + 1 (the time argument), kind IDB,
// stored without the "-" of a strongly negated declaration.
extern PREDICATE_NAMES fluentNames;
extern PREDICATE_NAMES actionNames;
extern std::vector<KRULE> planStatements;
extern std::vector<KRULE> planDeclarations;
extern std::optional<KLITERALS> goalLiterals;
extern int goalSteps;               // -1 none
extern unsigned maxActionParams;    // most parameters of any declared action
extern bool costsUsed;
extern bool costLevelsUsed;

// ---- Translation (causation_rules.cpp; read by the hook after
// instantiation) ----

// What the secure check needs to know of a statement translated into a rule
// or a constraint (a law).
struct PLAN_LAW {
    // It has an after-part, so every instance speaks of a transition and of
    // the state after it.
    bool transition = false;
    // It has a "$time" variable (PLAN_STATEMENT_ORIGIN::stateTimeVariable):
    // an instance speaks of the state at the time that variable takes, which
    // the instantiator records with a ground constraint
    // (GROUND_CONSTRAINT_PLAN_ORIGIN::stateTime) and which a ground rule's
    // head atoms hold as their last argument. False for a transition law, a
    // law of the initial state and a law whose head is an action.
    bool stateTimed = false;
    // It became a rule whose every head atom also stands default-negated in
    // its body. Basic rewriting turns such a rule into a constraint over its
    // body; where it does not run ("-ORb-"), the secure check takes the
    // rule's instances as that constraint.
    bool negatesItsHead = false;
    // Per head atom of its rule, in order (empty for a constraint): whether
    // the atom also stands default-negated in the rule's body, so that basic
    // rewriting drops it from the head. Where basic rewriting did not run, a
    // ground rule of the law still holds every head atom, and the secure
    // check drops these as basic rewriting would have.
    std::vector<bool> headNegatedInBody;
    // An action stands in its rule: an action head, or an action literal in
    // its if- or after-part. Its instances speak of what is executed at a
    // step, so they constrain an execution even where instantiation dropped
    // every action literal (an action that no rule can make true).
    bool onActions = false;
};
// One per law, in the order of translation: the law of a rule or constraint
// is planLaws[PLAN_STATEMENT_ORIGIN::planStatement - 1].
extern std::vector<PLAN_LAW> planLaws;

// ---- Parser switches (parse actions only) ----
extern int currentSection;          // 0 actions, 1 fluents
extern bool initiallySection;
extern bool timeAllowed;

// ---- After instantiation (mux_stratification.cpp; read by the check and
// the printer) ----

// One byte per ground atom, [0, GroundAtomCount); null before the hook ran.
extern std::unique_ptr<GATOMSET> actionMask;
extern std::unique_ptr<GATOMSET> fluentMask;
extern std::unique_ptr<GATOMSET> costsMask;
// Per plan step k = 0 ... n-1: the ground rules of the step, and per rule
// the positions of the later rules of the step that exclude it.
extern std::vector<std::vector<GRULE>> stepRules;
extern std::vector<std::vector<std::vector<unsigned>>> stepMuxLists;
// Per ground constraint made by instantiation, [0, size()): true when it is
// an instance of a law about an execution: a law on actions, a transition
// law, or a static law at a state after the initial one, whatever
// instantiation left of its literals. The secure check takes these as
// constraints on an execution, not on the initial state.
extern std::vector<bool> executionConstraints;

// ---- During the search ----
extern PLAN_CACHE planCache[2];          // one per check method
extern std::set<GATOMSET> printedPlans;  // keys of the secure plans printed
extern unsigned secureCheckCount;
extern unsigned planCacheHits;

// True when `name` is a declared fluent or action.
bool isFluentName(const std::string& name);
bool isActionName(const std::string& name);

// Puts every table and switch back to its start value, and with them the
// scanner of a file whose parse a fatal error ended and the secure check's
// saved aggregate bounds: the front-end's whole process-wide state, for a
// process that reads one problem after another (the driver's
// resetProcessState, tests).
void resetPlanningGlobals();

}  // namespace quarn
