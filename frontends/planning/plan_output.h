// Plan output and the interactive dialogue: the answer-set callback of the
// planning modes. Every answer set is a plan: the true action atoms by their
// step, with the fluents true at each step. Plans go to standard output; in
// interactive mode ("-FP") the questions go to standard output too and the
// answers are read from standard input, one line each ("y" first means yes;
// anything else, and the end of the input, means no).
#pragma once

#include <iosfwd>
#include <vector>

#include "modelgen/model_generator.h"

namespace quarn {

// The answer-set callback; true to search on.
bool planFoundCallback(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* interpretation);

// Prints one plan; false when it was not printed (a secure plan printed
// before).
bool printPlan(std::ostream& out, const VATOMSET* trueAtoms, const GINTERPRET* interpretation, bool blankLine,
               bool printCost);

// Atoms without their step argument, separated by ", "; with cost atoms each
// action is followed by its cost (and level) when that is not 0.
void printPlanActions(std::ostream& out, const std::vector<const ATOM*>& atoms,
                      const std::vector<const ATOM*>* costs);

}  // namespace quarn
