// Ground programs for the model generator's tests, written as text over
// propositional atoms: rules "a v b :- c, not d.", constraints ":- a, not b."
// and weak constraints ":~ a. [2:1]" (weight, level). Atoms are interned in
// the process-wide ground-atom table in order of first appearance; tests
// that compare printed output use names of their own, so that the atom
// order does not depend on earlier tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cost.h"
#include "core/rule.h"
#include "modelgen/model_generator.h"
#include "support/brute_force.h"

namespace quarn {

struct GROUND_PROGRAM {
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    std::vector<GWEAKCONSTRAINT> weakConstraints;
    unsigned levels = 0;

    explicit GROUND_PROGRAM(std::string_view text = "");
};

// The ground atom of a propositional atom, made when new.
GATOM atomNamed(const std::string& name);
// "{a, b}": the atoms of a model by name, sorted by name.
std::string modelText(const GMODEL& model);
std::vector<std::string> modelTexts(const std::vector<GMODEL>& models);

// How one search is set up.
struct SEARCH {
    int flags = MODEL_GENERATOR::MODE_HCF | MODEL_GENERATOR::MODE_MODEL_CHECK | MODEL_GENERATOR::MODE_GUS;
    int maxModels = 0;  // enforced by the collecting callback, as the driver's callbacks do
    MODEL_CALLBACK candidateCallback = nullptr;
    bool stopAfterFirst = false;  // the callback returns false on the first answer set
    std::string* statistics = nullptr;  // when set: receives the search statistics after the run
    std::vector<unsigned> criteria;     // "--heuristic=" (none by default), combination code 0 for each
    bool pairConstraints = true;        // MODEL_GENERATOR::pairConstraints
};

// The answer sets reported by MODEL_GENERATOR::Run through a collecting
// callback, each ascending, in the order reported.
std::vector<GMODEL> searchAnswerSets(GROUND_PROGRAM& p, const SEARCH& how = {});
// The same, sorted.
std::vector<GMODEL> sortedAnswerSets(GROUND_PROGRAM& p, const SEARCH& how = {});
// For tests that call MODEL_GENERATOR::Run themselves: a model callback
// that appends every answer set to `into` (ascending atoms) and enforces the
// generator's answer-set limit; nullptr detaches it.
MODEL_CALLBACK collectAnswerSetsInto(std::vector<GMODEL>* into);
// The search statistics of a generator after its run, as "-stats++" prints
// them (the statistics level is raised for the print and restored).
std::string searchStatistics(const MODEL_GENERATOR& g);

// A candidate-check callback that accepts exactly the stable candidates of
// the program set by setOracleProgram (the brute-force test), counting the
// rejected ones.
void setOracleProgram(const GROUND_PROGRAM* p);
bool oracleCandidateCheck(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* model);
extern unsigned OracleRejections;

}  // namespace quarn
