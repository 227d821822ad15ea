#include "frontends/diagnosis/problem.h"

#include "core/predicates.h"
#include "core/program.h"

namespace quarn {

std::vector<WEIGHTEDATOM> diagHypotheses;
std::vector<LITERAL> diagObservations;
bool diagParsingObservations = false;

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
