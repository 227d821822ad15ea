// The answer-set callback of the two diagnosis modes: every answer set of
// the rewritten program is one diagnosis, printed as the line "Diagnosis:"
// followed by the selected hypotheses (the atoms _sol(i) that are true).
//
// Installed by the driver as the model generator's answer-set callback when
// FRONTEND is 3 or 4, and called by the driver itself (no generator, no
// interpretation) when instantiation leaves no rules. Reads diagHypotheses
// and "-silent"; keeps the generator's count of printed answer sets.
#pragma once

#include "core/atomset.h"
#include "modelgen/model_generator.h"

namespace quarn {

// Prints one diagnosis on standard output: "Diagnosis:", then a blank and
// the hypothesis for every true _sol atom (first those among the atoms true
// after instantiation, by predicate and set order, then those true in the
// interpretation, by atom number), a newline, and an empty line unless
// "-silent". A _sol atom whose argument is not the number of a hypothesis
// is left out. With a generator, counts the answer set: the first stops the
// first-answer-set timer, and reaching the "-n=" limit stops the search.
// Under "-FDmin" and "-FRmin" an answer set whose selection is not
// subset-minimal (subset_check.h) is neither printed nor counted. Returns
// true.
bool printDiagnosis(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* model);

}  // namespace quarn
