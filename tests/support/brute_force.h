// A brute-force stable-model enumerator for small ground programs: the
// oracle of the model generator's and the model checker's tests.
//
// Rules may have disjunctive heads and default negation; constraints kill
// models. A candidate is a set of head atoms; it is an answer set when it
// satisfies every rule and constraint and no proper subset satisfies the
// reduct (the rules whose negative body it does not contradict, without
// their negative literals). Both tests are done by enumeration, so the cost
// is about 3^n for n head atoms: meant for n up to about 14.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rule.h"

namespace quarn {

// A model: its atom numbers, ascending.
using GMODEL = std::vector<uint32_t>;

// Every answer set, each ascending, in ascending lexicographic order. Aborts
// the test process (through internalError) above `maxAtoms` head atoms.
std::vector<GMODEL> bruteForceAnswerSets(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
                                         unsigned maxAtoms = 20);

// Whether `model` (ascending, duplicates allowed) is an answer set.
bool isAnswerSet(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints, const GMODEL& model);

// Whether `model` satisfies every rule and constraint (a classical model).
bool isModel(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints, const GMODEL& model);

}  // namespace quarn
