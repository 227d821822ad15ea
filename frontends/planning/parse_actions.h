// The parse actions of the planning language (called by parser.y): they
// record declarations, statements and the goal in the tables of records.h,
// expand the macro statements ("nonexecutable", "inertial", "default", and in
// language C the declarations) into plain causation statements, and report
// every problem they find through the shared parse-error reporter, counted.
// Errors never stop the recording.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frontends/planning/records.h"

namespace quarn {

// The if- and after-part of a statement, each absent when not written.
struct KCONDITIONS {
    std::optional<KLITERALS> ifPart;
    std::optional<KLITERALS> afterPart;
};

// A counted report through the shared reporter.
void planError(const std::string& message);

// Records one action or fluent declaration of the current section.
void declareActionOrFluent(const KATOM& atom, const KLITERALS* requiresPart, const std::string* costs,
                           const KLITERALS* where);
// A declaration as written (with or without a costs part): in language C it
// also becomes a statement, and costs are refused there.
void declaration(const KATOM& atom, const KLITERALS* requiresPart, const std::string* costs, const KLITERALS* where);
// Records one statement (head, if-part, after-part and the total flag).
void addPlanningRule(const KATOM* head, const KLITERALS* ifPart, const KLITERALS* afterPart, bool total);

// The statement forms.
void causedStatement(const KATOM* head, const KCONDITIONS& conditions);
void factStatement(const KATOM& atom);
void nonexecutableStatement(const KLITERALS* actions, const KCONDITIONS& conditions);
void forbiddenStatement(const KLITERALS* ifPart, const KLITERALS* afterPart);
void executableStatement(const KATOM& action, const KCONDITIONS& conditions);
void inertialStatement(const KLITERALS* literals, const KCONDITIONS& conditions);
void totalStatement(const KATOM& fluent, const KCONDITIONS& conditions);
void defaultStatement(const KLITERALS* literals);
void noConcurrencyStatement();
void securePlanStatement();

// The goal, with the step count written after it (-1 when none was written).
void setGoal(const KLITERALS* literals, int steps);

// Values of the smaller productions.
std::string timeTerm();                           // "time" as a term
std::string costTermName(const std::string& name);  // a name as a cost or level
int integerValue(const std::string& digits);       // raises the largest integer read
int checkedNumber(int value);                      // against the integer bound
int maxintValue();                                 // "#maxint"
KLITERAL makeLiteral(KATOM atom, bool naf);

}  // namespace quarn
