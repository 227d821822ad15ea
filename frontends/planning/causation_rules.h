// The translation of one planning statement into one rule of the rule
// language, in which every fluent and action atom carries its step as the
// last argument ("T$1" for the step of the head and the if-part, "T$" for the
// step before, "0" in the initial state). Called by translatePlanningProblem
// (translate_problem.cpp) once per statement, typing first; both change the
// statement record in place.
#pragma once

#include <string>

#include "frontends/planning/records.h"

namespace quarn {

// Appends to the statement's if-part the requires literals of the
// declarations of its head, of its default-negated fluent if-literals (every
// fluent if-literal in language C when there is a head) and of its
// default-negated after-literals, instantiated to the typed atom's arguments.
void addDeclarationTyping(KRULE& statement);

// Writes the statement's rule text and parses it into the program; the
// statement is recorded in planLaws and the rule or constraint it became
// numbered after it (PLAN_STATEMENT_ORIGIN). Prints the reason and answers
// false for an action in the if-part of a statement whose head is not an
// action, and when the parser refuses the text.
bool translateCausationRule(KRULE& statement);

// The rule text of a statement without parsing it (the statement is changed
// as translateCausationRule changes it); an empty text when an action is
// used in the if-part of a statement whose head is not an action.
std::string causationRuleText(KRULE& statement);

// The variable that stands for a requires variable `variable` of the
// declaration typing the atom `typed`: built from the variable, the atom's
// name and its arguments so that different atoms never share it, and always
// a valid variable of the rule language.
std::string typingVariable(const std::string& variable, const KATOM& typed);

}  // namespace quarn
