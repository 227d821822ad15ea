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

// The positions in diagHypotheses by the hash of their atoms, for the
// first IndexedHypotheses entries. Hypotheses are added through
// addHypothesis, which keeps the index in step; when the vector was changed
// without it (emptied, say), the index is built again.
std::unordered_multimap<size_t, size_t> HypothesisPositions;
size_t IndexedHypotheses = 0;

void indexHypotheses() {
    if (IndexedHypotheses == diagHypotheses.size()) return;
    HypothesisPositions.clear();
    for (size_t i = 0; i < diagHypotheses.size(); ++i)
        HypothesisPositions.emplace(ATOM_hasher()(diagHypotheses[i].atom), i);
    IndexedHypotheses = diagHypotheses.size();
}

}  // namespace

std::optional<int> hypothesisWeight(const ATOM& atom) {
    indexHypotheses();
    const auto [from, to] = HypothesisPositions.equal_range(ATOM_hasher()(atom));
    for (auto it = from; it != to; ++it)
        if (diagHypotheses[it->second].atom == atom) return diagHypotheses[it->second].weight;
    return std::nullopt;
}

void addHypothesis(ATOM atom, int weight) {
    indexHypotheses();
    const size_t hash = ATOM_hasher()(atom);
    diagHypotheses.push_back({std::move(atom), weight});
    HypothesisPositions.emplace(hash, diagHypotheses.size() - 1);
    IndexedHypotheses = diagHypotheses.size();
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

}  // namespace quarn
