#include "frontends/diagnosis/output.h"

#include <algorithm>
#include <iostream>

#include "core/ground_atom.h"
#include "core/predicates.h"
#include "core/settings.h"
#include "frontends/diagnosis/problem.h"
#include "modelgen/ginterpret.h"

namespace quarn {

namespace {

// The hypothesis a _sol atom selects: its argument is the constant naming a
// hypothesis number. Null for anything else, so no argument can reach past
// the hypotheses.
const WEIGHTEDATOM* selectedHypothesis(const ATOM& sol) {
    const std::vector<TERM>& args = sol.getParams();
    if (args.empty() || !args[0].isConst()) return nullptr;
    const char* text = args[0].getName();
    size_t k = 0;
    if (!*text) return nullptr;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return nullptr;
        k = k * 10 + size_t(*c - '0');
        if (k > diagHypotheses.size()) return nullptr;
    }
    if (k == 0) return nullptr;
    return &diagHypotheses[k - 1];
}

void printSelected(const ATOM& sol) {
    if (const WEIGHTEDATOM* h = selectedHypothesis(sol)) std::cout << ' ' << h->atom;
}

}  // namespace

bool printDiagnosis(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* model) {
    std::cout << "Diagnosis:";
    const auto [sol, known] = PredicatesTable.find("_sol");
    // Only the predicate named exactly "_sol" (a renamed one no longer is).
    if (known && PredicatesTable.getName(sol) == "_sol") {
        if (trueAtoms && sol < trueAtoms->size())
            for (const ATOM& a : (*trueAtoms)[sol]) printSelected(a);
        if (model)
            for (uint64_t i = 0, count = std::min<uint64_t>(GroundAtomCount, model->size()); i < count; ++i) {
                if (!isTrueValue((*model)[i])) continue;
                const ATOM& a = GroundAtomsTable.get(uint32_t(i));
                if (a.getPredIndex() == sol) printSelected(a);
            }
    }
    std::cout << '\n';
    if (!Silent) std::cout << '\n';

    if (generator) {
        TIMER& firstModel = generator->timers[MODEL_GENERATOR::TIMER_FIRST_MODEL];
        if (generator->modelsPrinted++ == 0 && firstModel.isRunning()) firstModel.stop();
        if (generator->maxModels != 0 && unsigned(generator->maxModels) == generator->modelsPrinted)
            generator->searchState = MODEL_GENERATOR::SEARCH_STOP;
    }
    return true;
}

}  // namespace quarn
