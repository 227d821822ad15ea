#include "driver/output.h"

#include <algorithm>
#include <iostream>

#include "core/ground_atom.h"
#include "core/program.h"
#include "core/settings.h"
#include "driver/query.h"
#include "odbc/export.h"

namespace quarn {

bool QueryVerdictPrinted = false;
std::unique_ptr<std::vector<unsigned char>> QueryAnswers;
bool ExportPending = true;

namespace {

void printTermsLine(std::ostream& out, const ATOM& atom) {
    const std::vector<TERM>& args = atom.getParams();
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out << ", ";
        args[i].printTo(out);
    }
    out << '\n';
}

// Prints the atom unless the output filter hides it; ", " before it when
// something was printed before.
void printShown(std::ostream& out, const ATOM& atom, bool& printed) {
    if (atom.isCensored()) return;
    if (printed) out << ", ";
    if (ObjectsUsed)
        atom.printWithoutObjectID(out);
    else
        out << atom;
    printed = true;
}

void printShown(std::ostream& out, const VATOMSET& atoms, bool& printed) {
    for (size_t p = 0; p < atoms.size(); ++p)
        for (const ATOM& a : atoms[p]) printShown(out, a, printed);
}

const VATOMSET& atomsOrNone(const VATOMSET* atoms) {
    static const VATOMSET none;
    return atoms ? *atoms : none;
}

// One more answer set printed: the first stops the generator's
// first-answer-set timer; a non-zero answer-set limit, once reached, stops
// the search.
void countPrintedModel(MODEL_GENERATOR& generator) {
    TIMER& firstModel = generator.timers[MODEL_GENERATOR::TIMER_FIRST_MODEL];
    if (generator.modelsPrinted++ == 0 && firstModel.isRunning()) firstModel.stop();
    if (generator.maxModels != 0 && unsigned(generator.maxModels) == generator.modelsPrinted)
        generator.searchState = MODEL_GENERATOR::SEARCH_STOP;
}

// A fresh QueryAnswers over every ground atom, all with the given value.
void resetQueryAnswers(unsigned char value) {
    QueryAnswers = std::make_unique<std::vector<unsigned char>>(size_t(GroundAtomCount), value);
}

// The verdict of a ground query decided by one answer set: bravely true, or
// cautiously false. The search stops: one answer set decides.
bool printGroundVerdict(MODEL_GENERATOR* generator, const VATOMSET* trueAtoms, const GINTERPRET* model,
                        const char* verdict, bool emptyLineAfter) {
    printQueryLiterals(std::cout);
    std::cout << verdict;
    if (PrintWitness) {
        std::cout << ", evidenced by ";
        printModel(std::cout, atomsOrNone(trueAtoms), model);
    } else {
        std::cout << '.';
    }
    std::cout << '\n';
    if (emptyLineAfter) std::cout << '\n';
    QueryVerdictPrinted = true;
    if (generator) countPrintedModel(*generator);
    return false;
}

}  // namespace

void printModel(std::ostream& out, const VATOMSET& trueAtoms, const GINTERPRET* model) {
    out << '{';
    bool printed = false;
    if (FactsInOutput) printShown(out, EDB, printed);
    printShown(out, trueAtoms, printed);
    if (model)
        for (uint64_t i = 0, count = std::min<uint64_t>(GroundAtomCount, model->size()); i < count; ++i)
            if (isTrueValue((*model)[i])) printShown(out, GroundAtomsTable.get(uint32_t(i)), printed);
    out << '}';
    if (ExportPending) {
        ExportPending = false;
        odbcExportAll(&trueAtoms, model);
    }
}

bool modelCallback(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* model) {
    // The pipeline prints a single answer set of plain reasoning itself; a
    // call without a generator is still answered as one optimal answer set.
    const bool weak =
        generator ? generator->hasWeakConstraints || generator->hasNonGroundWeakConstraints : !WConstraints.empty();
    const bool optimal = generator ? generator->optimumFound : true;
    if (!Silent && generator && generator->modelsPrinted > 0) std::cout << '\n';
    if (weak) {
        if (optimal && !(generator && generator->costBoundGiven))
            std::cout << "Best model: ";
        else if (generator && generator->traceWeakModels)
            std::cout << "Current model [maybe not optimal]: ";
    }
    printModel(std::cout, atomsOrNone(trueAtoms), model);
    std::cout << '\n';
    if (optimal && generator) countPrintedModel(*generator);
    if (weak) printCostLine(std::cout, model ? model->getCost() : COST());
    return true;
}

bool braveCallback(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* model) {
    if (QueryGround) return printGroundVerdict(generator, trueAtoms, model, " is bravely true", !Silent);
    if (!generator || !model) {
        resetQueryAnswers(QueryAnswerFalse);
        return true;
    }
    if (!QueryAnswers || generator->modelsComputed == 1) resetQueryAnswers(QueryAnswerFalse);
    // The union of the answer sets' atoms.
    const uint64_t count = std::min<uint64_t>(GroundAtomCount, model->size());
    for (uint64_t i = 0; i < count; ++i)
        if (isTrueValue((*model)[i])) (*QueryAnswers)[i] = QueryAnswerTrue;
    return true;
}

bool cautiousCallback(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* model) {
    if (QueryGround) return printGroundVerdict(generator, trueAtoms, model, " is cautiously false", false);
    if (!generator || !model) {
        resetQueryAnswers(QueryAnswerFalse);
        return true;
    }
    if (!QueryAnswers || generator->modelsComputed == 1) resetQueryAnswers(QueryAnswerTrue);
    // The intersection of the answer sets' "#query" atoms; the search goes
    // on only while some candidate is left.
    const auto [query, exists] = PredicatesTable.find("#query");
    const uint64_t count = exists ? std::min<uint64_t>(GroundAtomCount, model->size()) : 0;
    bool candidateLeft = false;
    for (uint64_t i = 0; i < count; ++i) {
        if (GroundAtomsTable.getPredIndex(uint32_t(i)) != query) continue;
        if (!isTrueValue((*model)[i]))
            (*QueryAnswers)[i] = QueryAnswerFalse;
        else if ((*QueryAnswers)[i] == QueryAnswerTrue)
            candidateLeft = true;
    }
    return candidateLeft;
}

void printQueryLiterals(std::ostream& out) {
    if (!Query) return;
    for (size_t i = 0; i < Query->size(); ++i) out << (i ? ", " : "") << (*Query)[i];
}

void printCostLine(std::ostream& out, const COST& totals) {
    out << "Cost ([Weight:Level]): ";
    if (totals.empty()) {
        out << "<0>\n";
        return;
    }
    out << '<';
    for (unsigned level = 0; level < totals.getLevels(); ++level) {
        if (level) out << ',';
        out << '[';
        printWeight(out, totals[level]);
        out << ':' << level + 1 << ']';
    }
    out << ">\n";
}

void printQueryAnswers(std::ostream& out, const VATOMSET& trueAtoms, const std::vector<unsigned char>& answers) {
    const auto [query, exists] = PredicatesTable.find("#query");
    if (!exists) return;
    if (query < trueAtoms.size())
        for (const ATOM& a : trueAtoms[query]) printTermsLine(out, a);
    const uint64_t count = std::min<uint64_t>(GroundAtomCount, answers.size());
    for (uint64_t i = 0; i < count; ++i) {
        if (answers[i] <= 3) continue;
        const ATOM& a = GroundAtomsTable.get(uint32_t(i));
        if (a.getPredIndex() == query) printTermsLine(out, a);
    }
}

}  // namespace quarn
