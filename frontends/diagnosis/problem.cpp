#include "frontends/diagnosis/problem.h"

#include <cstddef>
#include <unordered_map>
#include <utility>

#include "core/predicates.h"
#include "core/program.h"

namespace quarn {

std::vector<WEIGHTEDATOM> diagHypotheses;
std::vector<LITERAL> diagObservations;
bool diagParsingObservations = false;

namespace {

// The position in diagHypotheses of every hypothesis atom, entered by
// addHypothesis. An entry counts only while its position still holds its
// atom: one that does not (the vector was changed without addHypothesis)
// has the map built again from the vector. The map starts afresh with the
// first hypothesis of an empty vector.
std::unordered_map<ATOM, size_t, ATOM_hasher> HypothesisPositions;

bool holds(size_t position, const ATOM& atom) {
    return position < diagHypotheses.size() && diagHypotheses[position].atom == atom;
}

}  // namespace

std::optional<int> hypothesisWeight(const ATOM& atom) {
    auto it = HypothesisPositions.find(atom);
    if (it != HypothesisPositions.end() && !holds(it->second, atom)) {
        HypothesisPositions.clear();
        for (size_t i = 0; i < diagHypotheses.size(); ++i) HypothesisPositions.emplace(diagHypotheses[i].atom, i);
        it = HypothesisPositions.find(atom);
    }
    if (it == HypothesisPositions.end()) return std::nullopt;
    return diagHypotheses[it->second].weight;
}

void addHypothesis(ATOM atom, int weight) {
    if (diagHypotheses.empty()) HypothesisPositions.clear();
    HypothesisPositions.insert_or_assign(atom, diagHypotheses.size());
    diagHypotheses.push_back({std::move(atom), weight});
}

void markPredicateIDB(const ATOM* atom) {
    const uint64_t pred = atom->getPredIndex();
    const PREDICATE_NAMES::TYPE kind = PredicatesTable.getKind(pred);
    if (kind == PREDICATE_NAMES::IDB) return;
    PredicatesTable.setKind(pred, PREDICATE_NAMES::IDB);
    if (kind == PREDICATE_NAMES::UNKNOWN || pred >= EDB.size()) return;
    for (const ATOM& fact : EDB[pred]) IDB.emplace_back(DISJUNCTION{fact});
    EDB[pred].clear();
}

void resetDiagnosisProblem() {
    diagHypotheses.clear();
    diagObservations.clear();
    diagParsingObservations = false;
    HypothesisPositions.clear();
}

}  // namespace quarn
