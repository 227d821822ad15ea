/*
 * Defines the planning front-end's process-wide tables, prints atoms and records back in planning
 * syntax, and returns every table to its start value. The record printer reads fluentNames and
 * costLevelsUsed, so its output depends on the parse having filled them: a head whose name is not
 * a declared fluent is printed as an action. resetPlanningGlobals also clears the secure check's
 * saved state and releases the scanner, so one call covers all of the front-end's state.
 */
#include "frontends/planning/records.h"

#include <ostream>

#include "frontends/planning/plan_scanner.h"
#include "frontends/planning/secure_check.h"

namespace quarn {

// The tables, constructed empty before the command line is read and
// destroyed at process exit in reverse order.
PREDICATE_NAMES fluentNames;
PREDICATE_NAMES actionNames;
std::vector<KRULE> planStatements;
std::vector<KRULE> planDeclarations;
std::vector<std::vector<GRULE>> stepRules;
std::vector<std::vector<std::vector<unsigned>>> stepMuxLists;
std::vector<PLAN_LAW> planLaws;
std::vector<bool> executionConstraints;
PLAN_CACHE planCache[2];
std::set<GATOMSET> printedPlans;
std::unique_ptr<GATOMSET> actionMask;
std::unique_ptr<GATOMSET> fluentMask;
std::unique_ptr<GATOMSET> costsMask;
int currentSection = 0;
bool initiallySection = false;
bool timeAllowed = false;
bool costsUsed = false;
bool costLevelsUsed = false;
std::optional<KLITERALS> goalLiterals;
int goalSteps = -1;
unsigned maxActionParams = 0;
unsigned secureCheckCount = 0;
unsigned planCacheHits = 0;

std::ostream& operator<<(std::ostream& out, const KATOM& atom) {
    if (atom.neg) out << '-';
    out << atom.name;
    // A present but empty parameter list prints no parentheses, the same as an absent one; for
    // example "-p" with parameters a and b prints "-p(a,b)".
    if (atom.params && !atom.params->empty()) {
        out << '(';
        for (size_t i = 0; i < atom.params->size(); ++i) out << (i ? "," : "") << (*atom.params)[i];
        out << ')';
    }
    return out;
}

void printLiterals(std::ostream& out, const KLITERALS& literals) {
    for (size_t i = 0; i < literals.size(); ++i) {
        if (i) out << ',';
        if (literals[i].naf) out << "not ";
        out << literals[i].atom;
    }
}

std::ostream& operator<<(std::ostream& out, const KRULE& rule) {
    if (rule.head) {
        // Any head name not found among the fluents, including an undeclared one, takes the action
        // wording ("actions: " or "executable ").
        const bool fluent = fluentNames.find(rule.head->name).second;
        if (rule.declaration)
            out << (fluent ? "fluents: " : "actions: ");
        else if (rule.total)
            out << (fluent ? "total " : "executable ");
        else
            out << "caused ";
        out << *rule.head;
    } else {
        out << "caused false";
    }
    if (rule.ifPart) {
        // A declaration keeps its requires part in ifPart and its where part in afterPart, so the
        // same fields print under different keywords.
        out << (rule.declaration ? " requires " : " if ");
        printLiterals(out, *rule.ifPart);
    }
    // Costs are printed only for declarations, even if a statement carries them.
    if (rule.declaration && rule.costs) {
        out << " costs ";
        if (costLevelsUsed)
            out << *rule.costs;
        else
            out << rule.costs->substr(0, rule.costs->find(':'));
    }
    if (rule.afterPart) {
        out << (rule.declaration ? " where " : " after ");
        printLiterals(out, *rule.afterPart);
    }
    return out << '.';
}

bool isFluentName(const std::string& name) { return fluentNames.find(name).second; }
bool isActionName(const std::string& name) { return actionNames.find(name).second; }

void resetPlanningGlobals() {
    fluentNames = PREDICATE_NAMES();
    actionNames = PREDICATE_NAMES();
    planStatements.clear();
    planDeclarations.clear();
    stepRules.clear();
    stepMuxLists.clear();
    planLaws.clear();
    executionConstraints.clear();
    // Each of the two per-method caches is replaced by an empty one, dropping its answers and
    // order together.
    for (PLAN_CACHE& c : planCache) c = PLAN_CACHE();
    printedPlans.clear();
    actionMask.reset();
    fluentMask.reset();
    costsMask.reset();
    currentSection = 0;
    initiallySection = false;
    timeAllowed = false;
    costsUsed = false;
    costLevelsUsed = false;
    goalLiterals.reset();
    goalSteps = -1;
    maxActionParams = 0;
    secureCheckCount = 0;
    planCacheHits = 0;
    resetSecureCheckState();
    releasePlanScanner();
}

}  // namespace quarn
