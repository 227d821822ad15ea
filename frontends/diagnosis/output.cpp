#include "frontends/diagnosis/output.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "core/ground_atom.h"
#include "core/predicates.h"
#include "core/settings.h"
#include "frontends/diagnosis/problem.h"
#include "frontends/diagnosis/rewriting.h"
#include "frontends/diagnosis/subset_check.h"
#include "modelgen/ginterpret.h"

namespace quarn {

namespace {

// The hypothesis numbers selected by the answer set, in the order they are
// printed: the atoms true after instantiation, then the interpretation.
std::vector<uint32_t> selectedNumbers(VATOMSET* trueAtoms, GINTERPRET* model) {
    std::vector<uint32_t> numbers;
    const auto [sol, known] = PredicatesTable.find("_sol");
    // Only the predicate named exactly "_sol" (a renamed one no longer is).
    if (!known || PredicatesTable.getName(sol) != "_sol") return numbers;
    const auto add = [&numbers](const ATOM& a) {
        if (const size_t k = selectedNumber(a, diagHypotheses.size())) numbers.push_back(uint32_t(k));
    };
    if (trueAtoms && sol < trueAtoms->size())
        for (const ATOM& a : (*trueAtoms)[sol]) add(a);
    if (model)
        for (uint64_t i = 0, count = std::min<uint64_t>(GroundAtomCount, model->size()); i < count; ++i) {
            if (!isTrueValue((*model)[i])) continue;
            const ATOM& a = GroundAtomsTable.get(uint32_t(i));
            if (a.getPredIndex() == sol) add(a);
        }
    return numbers;
}

}  // namespace

bool printDiagnosis(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* model) {
    const std::vector<uint32_t> numbers = selectedNumbers(trueAtoms, model);
    if (diagnosisSubMode == 1 && subsetCheckNeeded()) {
        std::vector<uint32_t> sorted = numbers;
        std::sort(sorted.begin(), sorted.end());
        // A smaller selection explains the observations: not a diagnosis of
        // this task, and not counted.
        if (!isSubsetMinimalSelection(sorted, trueAtoms)) return true;
    }
    std::cout << "Diagnosis:";
    for (const uint32_t k : numbers) std::cout << ' ' << diagHypotheses[k - 1].atom;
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
