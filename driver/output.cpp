#include "driver/output.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

#include "core/ground_atom.h"
#include "core/packed_term.h"
#include "core/print_buffer.h"
#include "core/program.h"
#include "core/settings.h"
#include "driver/query.h"
#include "odbc/export.h"

namespace quarn {

bool QueryVerdictPrinted = false;
std::unique_ptr<std::vector<unsigned char>> QueryAnswers;
bool ExportPending = true;

namespace {

void printTermsLine(TEXT_BUFFER& text, const ATOM& atom) {
    const std::vector<TERM>& args = atom.getParams();
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        args[i].printTo(text);
    }
    text += '\n';
}

// Formats the shown atoms of one answer set into a PRINT_BUFFER, ", "
// between them: atoms of a censored predicate are left out and, with
// objects, the object argument of a predicate whose complementary predicate
// exists. Both depend on the predicate only and are found once per answer
// set; ordinary atoms are formatted from their packed arguments, with no
// ATOM made and nothing allocated per atom.
class ATOM_PRINTER {
public:
    explicit ATOM_PRINTER(PRINT_BUFFER& buffer) : buffer(buffer), text(buffer.text()) {}

    // The atoms of every predicate, in predicate order and the order of atoms.
    void print(const VATOMSET& atoms) {
        for (size_t p = atoms.next(0); p < atoms.size(); p = atoms.next(p + 1)) {
            const ATOMSET& set = atoms[p];
            if (set.empty()) continue;
            if (!set.flatForm()) {
                for (const ATOM& a : set) print(a);
                continue;
            }
            const FORM form = formOf(p);
            if (form == HIDDEN) continue;
            const unsigned arity = set.flatArityOf();
            const PACKED_TERM* args = set.flatData();
            for (size_t i = 0, n = set.size(); i < n; ++i, args += arity) print(p, form, args, arity);
        }
    }
    // Ground atom number i.
    void printGround(uint32_t i) {
        if (GroundAtomsTable.isAggregate(i)) {
            print(GroundAtomsTable.get(i));
            return;
        }
        const uint64_t predicate = GroundAtomsTable.getPredIndex(i);
        const FORM form = formOf(predicate);
        if (form != HIDDEN) print(predicate, form, GroundAtomsTable.getArgs(i), GroundAtomsTable.getArity(i));
    }

private:
    enum FORM : unsigned char { UNKNOWN, HIDDEN, WHOLE, WITHOUT_OBJECT };

    FORM formOf(uint64_t predicate) {
        if (predicate >= forms.size()) forms.resize(std::max<size_t>(predicate + 1, PredicatesTable.size()), UNKNOWN);
        FORM& form = forms[predicate];
        if (form == UNKNOWN) {
            if (isCensoredPredicate(predicate))
                form = HIDDEN;
            else
                form = ObjectsUsed && occursComplementary(predicate) ? WITHOUT_OBJECT : WHOLE;
        }
        return form;
    }
    void separate() {
        if (printed) text += ", ";
        printed = true;
    }
    // "name(arg1,...)", without the object argument when the form says so;
    // arg(k) is the k-th argument as a TERM.
    template <typename ARG>
    void print(std::string_view name, FORM form, size_t arity, ARG arg) {
        separate();
        text += name;
        const size_t first = form == WITHOUT_OBJECT ? 1 : 0;
        if (arity > first) {
            text += '(';
            for (size_t k = first; k < arity; ++k) {
                if (k > first) text += ',';
                arg(k).printTo(text);
            }
            text += ')';
        }
        buffer.flushIfFull();
    }
    void print(uint64_t predicate, FORM form, const PACKED_TERM* args, unsigned arity) {
        print(PredicatesTable.getName(predicate), form, arity, [args](size_t k) { return unpack(args[k]); });
    }
    void print(const ATOM& atom) {
        const FORM form = formOf(atom.getPredIndex());
        if (form == HIDDEN) return;
        if (atom.isAggregate()) {
            separate();
            std::ostringstream aggregate;
            if (ObjectsUsed)
                atom.printWithoutObjectID(aggregate);
            else
                aggregate << atom;
            text += std::string_view(aggregate.str());
            buffer.flushIfFull();
            return;
        }
        const std::vector<TERM>& args = atom.getParams();
        print(atom.getName(), form, args.size(), [&args](size_t k) -> const TERM& { return args[k]; });
    }

    PRINT_BUFFER& buffer;
    TEXT_BUFFER& text;
    std::vector<FORM> forms;  // per predicate, UNKNOWN until first needed
    bool printed = false;
};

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

// Whether a ground query decided over the optimal answer sets holds in this
// one: its "#query" atom is true after instantiation or in the model.
bool groundQueryHolds(const VATOMSET* trueAtoms, const GINTERPRET* model) {
    const auto [query, exists] = PredicatesTable.find(QueryPredicateName);
    if (!exists) return false;
    if (trueAtoms && query < trueAtoms->size() && !(*trueAtoms)[query].empty()) return true;
    if (!model) return false;
    const auto [atom, found] = GroundAtomsTable.find(ATOM(query, {}));
    return found && atom < model->size() && isTrueValue((*model)[atom]);
}

// Under GroundQueryAsRule: whether the answer set decides the ground query,
// that is, it is optimal and the query holds in it (brave reasoning) or does
// not hold in it (cautious reasoning). An answer set reported before the
// optimum is proved ("-wctrace") decides nothing.
bool decidesGroundQuery(const MODEL_GENERATOR* generator, const VATOMSET* trueAtoms, const GINTERPRET* model,
                        bool decidingValue) {
    if (generator && !generator->optimumFound) return false;
    return groundQueryHolds(trueAtoms, model) == decidingValue;
}

}  // namespace

void printModel(std::ostream& out, const VATOMSET& trueAtoms, const GINTERPRET* model) {
    PRINT_BUFFER buffer(out);
    buffer.text() += '{';
    ATOM_PRINTER atoms(buffer);
    if (FactsInOutput) atoms.print(EDB);
    atoms.print(trueAtoms);
    if (model)
        for (uint64_t i = 0, count = std::min<uint64_t>(GroundAtomCount, model->size()); i < count; ++i)
            if (isTrueValue((*model)[i])) atoms.printGround(uint32_t(i));
    buffer.text() += '}';
    buffer.flush();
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
    if (QueryGround) {
        if (GroundQueryAsRule && !decidesGroundQuery(generator, trueAtoms, model, true)) return true;
        return printGroundVerdict(generator, trueAtoms, model, " is bravely true", !Silent);
    }
    if (!generator || !model) {
        resetQueryAnswers(QueryAnswerFalse);
        return true;
    }
    if (!generator->optimumFound) return true;  // "-wctrace": not known to be optimal
    if (!QueryAnswers || generator->modelsComputed == 1) resetQueryAnswers(QueryAnswerFalse);
    // The union of the answer sets' atoms.
    const uint64_t count = std::min<uint64_t>(GroundAtomCount, model->size());
    for (uint64_t i = 0; i < count; ++i)
        if (isTrueValue((*model)[i])) (*QueryAnswers)[i] = QueryAnswerTrue;
    return true;
}

bool cautiousCallback(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* model) {
    if (QueryGround) {
        if (GroundQueryAsRule && !decidesGroundQuery(generator, trueAtoms, model, false)) return true;
        return printGroundVerdict(generator, trueAtoms, model, " is cautiously false", false);
    }
    if (!generator || !model) {
        resetQueryAnswers(QueryAnswerFalse);
        return true;
    }
    if (!generator->optimumFound) return true;  // "-wctrace": not known to be optimal
    if (!QueryAnswers || generator->modelsComputed == 1) resetQueryAnswers(QueryAnswerTrue);
    // The intersection of the answer sets' "#query" atoms; the search goes
    // on only while some candidate is left.
    const auto [query, exists] = PredicatesTable.find(QueryPredicateName);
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
    const CONJUNCTION* query = Query.written();
    if (!query) return;
    for (size_t i = 0; i < query->size(); ++i) out << (i ? ", " : "") << (*query)[i];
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
    const auto [query, exists] = PredicatesTable.find(QueryPredicateName);
    if (!exists) return;
    PRINT_BUFFER buffer(out);
    if (query < trueAtoms.size())
        for (const ATOM& a : trueAtoms[query]) {
            printTermsLine(buffer.text(), a);
            buffer.flushIfFull();
        }
    const uint64_t count = std::min<uint64_t>(GroundAtomCount, answers.size());
    for (uint64_t i = 0; i < count; ++i) {
        if (answers[i] <= 3 || GroundAtomsTable.getPredIndex(uint32_t(i)) != query) continue;
        printTermsLine(buffer.text(), GroundAtomsTable.get(uint32_t(i)));
        buffer.flushIfFull();
    }
    buffer.flush();
}

void resetOutputState() {
    QueryVerdictPrinted = false;
    QueryAnswers.reset();
    ExportPending = true;
}

}  // namespace quarn
