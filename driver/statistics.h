// The statistics of "-stats" (level 1) and "-stats++" (level 2), on standard
// error: the optimisation switches, the size of the program before and after
// instantiation, and the time of each stage. The model generator adds its own
// search statistics and timings.
#pragma once

#include <vector>

#include "core/rule.h"

namespace quarn {

class MODEL_GENERATOR;

// Right after instantiation: the switches and the residual program's size.
void printInstantiationStatistics();
// At the end of a run that reached instantiation, with the generator when
// one was built.
void printStatistics(const MODEL_GENERATOR* generator);

// Size estimates of the level-2 report, in wrapping 32-bit arithmetic; u is
// the universe size (interned constants plus integers).
unsigned herbrandBaseSize(PREDICATE_NAMES::TYPE kind, unsigned u);
unsigned fullGroundingSizeOfRules(const std::vector<RULE>& rules, unsigned u);
unsigned fullGroundingSizeOfConstraints(const std::vector<CONSTRAINT>& constraints, unsigned u);
unsigned structuralSize(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
                        const std::vector<GWEAKCONSTRAINT>& weakConstraints);

}  // namespace quarn
