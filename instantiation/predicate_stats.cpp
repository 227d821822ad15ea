// Predicate statistics (PREDICATE_STATISTICS), the choice of the index
// position of a body atom (GROUNDING::ChooseIndexPosition) and the indices
// made before each join (GROUNDING::CreateIndices).
#include "instantiation/predicate_stats.h"

#include "core/complex_term.h"
#include "core/program.h"
#include "instantiation/grounding.h"

namespace quarn {

// ---- VALUE_SET --------------------------------------------------------------

bool VALUE_SET::insert(uint32_t v) {
    // EMPTY marks a free slot, so the value EMPTY itself is stored as a flag and not in a slot.
    // The table is open addressing with linear probing and a power-of-two size, starting at 16 and
    // doubling when the load would pass one half. For example, at count 8 with 16 slots, the next
    // insert gives 9 * 2 = 18 > 16 and grows the table to 32.
    if (v == EMPTY) {
        if (hasEmptyValue) return false;
        hasEmptyValue = true;
        ++count;
        return true;
    }
    if ((count + 1) * 2 > slots.size()) {
        std::vector<uint32_t> bigger(slots.empty() ? 16 : slots.size() * 2, EMPTY);
        const size_t mask = bigger.size() - 1;
        for (uint32_t x : slots) {
            if (x == EMPTY) continue;
            size_t s = (uint64_t(x) * 0x9E3779B97F4A7C15ULL >> 32) & mask;
            while (bigger[s] != EMPTY) s = (s + 1) & mask;
            bigger[s] = x;
        }
        slots.swap(bigger);
    }
    const size_t mask = slots.size() - 1;
    size_t s = (uint64_t(v) * 0x9E3779B97F4A7C15ULL >> 32) & mask;
    for (; slots[s] != EMPTY; s = (s + 1) & mask)
        if (slots[s] == v) return false;
    slots[s] = v;
    ++count;
    return true;
}

// Probing stops at the first free slot; nothing is ever deleted singly, so no probe chain is
// broken.
bool VALUE_SET::contains(uint32_t v) const {
    if (v == EMPTY) return hasEmptyValue;
    if (slots.empty()) return false;
    const size_t mask = slots.size() - 1;
    for (size_t s = (uint64_t(v) * 0x9E3779B97F4A7C15ULL >> 32) & mask; slots[s] != EMPTY; s = (s + 1) & mask)
        if (slots[s] == v) return true;
    return false;
}

// Keeps the slot capacity for reuse; a set that was never filled is left untouched.
void VALUE_SET::clear() {
    if (count == 0) return;
    std::fill(slots.begin(), slots.end(), EMPTY);
    count = 0;
    hasEmptyValue = false;
}

// ---- PREDICATE_STATISTICS ------------------------------------------------------

PREDICATE_STATISTICS::PREDICATE_STATISTICS(unsigned predicateCount, const std::vector<PREDICATE_ATOMS>& atoms)
    : predicateCount(predicateCount), atoms(atoms), computed(predicateCount, 0), rows(predicateCount),
      valueSetsBuilt(predicateCount, 0), valuesOfI(predicateCount) {
    for (unsigned p = 0; p < predicateCount; ++p) rows[p].assign(PredicatesTable.getArity(p), 0.0);
}

// Does not take the predicate off computedList; markUnsolvedStale drops such entries when it finds
// computed cleared.
void PREDICATE_STATISTICS::markStale(uint64_t predicate) {
    computed[predicate] = 0;
    std::fill(rows[predicate].begin(), rows[predicate].end(), 0.0);
}

void PREDICATE_STATISTICS::reset() {
    for (uint32_t p : computedList) markStale(p);
    computedList.clear();
}

// Compacts computedList in place, keeping only solved predicates whose rows are still computed.
void PREDICATE_STATISTICS::markUnsolvedStale(const std::vector<uint8_t>& solved) {
    size_t kept = 0;
    for (uint32_t p : computedList) {
        if (!computed[p]) continue;  // made stale meanwhile
        if (!solved[p])
            markStale(p);
        else
            computedList[kept++] = p;
    }
    computedList.resize(kept);
}

void PREDICATE_STATISTICS::buildValueSets(uint64_t predicate) {
    const PREDICATE_ATOMS& store = atoms[predicate];
    const unsigned arity = store.getArity();
    std::vector<VALUE_SET>& sets = valuesOfI[predicate];
    sets.assign(arity, VALUE_SET());
    const bool facts = PredicatesTable.getKind(predicate) == PREDICATE_NAMES::EDB;
    for (uint32_t id = 0; id < store.size(); ++id) {
        if (!facts && store.inI(id) == NOT_IN) continue;
        const PACKED_TERM* args = store.args(id);
        for (unsigned i = 0; i < arity; ++i) sets[i].insert(uint32_t(args[i] >> 3));
    }
    valueSetsBuilt[predicate] = 1;
}

// Keeps built sets current as atoms join I. Sets that are not built are filled in full by
// buildValueSets on the next Compute.
void PREDICATE_STATISTICS::noteMerged(uint64_t predicate, uint32_t id) {
    if (!valueSetsBuilt[predicate]) return;
    const PREDICATE_ATOMS& store = atoms[predicate];
    const PACKED_TERM* args = store.args(id);
    for (unsigned i = 0; i < store.getArity(); ++i) valuesOfI[predicate][i].insert(uint32_t(args[i] >> 3));
}

void PREDICATE_STATISTICS::dropValueSets() {
    for (unsigned p = 0; p < predicateCount; ++p) {
        if (PredicatesTable.getKind(p) == PREDICATE_NAMES::EDB) continue;  // the facts never change
        valueSetsBuilt[p] = 0;
        valuesOfI[p].clear();
    }
}

// From here on, Compute builds the sets for one call and frees them at once, trading time for
// memory.
void PREDICATE_STATISTICS::keepNoValueSets() {
    transientValueSets = true;
    for (unsigned p = 0; p < predicateCount; ++p) {
        valueSetsBuilt[p] = 0;
        std::vector<VALUE_SET>().swap(valuesOfI[p]);
    }
}

void PREDICATE_STATISTICS::Compute(const ATOM& atom, bool withDelta) {
    const uint64_t p = atom.getPredIndex();
    computed[p] = 1;
    computedList.push_back(uint32_t(p));
    std::vector<double>& row = rows[p];
    const std::vector<TERM>& params = atom.getParams();
    if (row.size() < params.size()) row.resize(params.size(), 0.0);
    if (!valueSetsBuilt[p]) buildValueSets(p);
    const PREDICATE_ATOMS& store = atoms[p];
    const bool facts = PredicatesTable.getKind(p) == PREDICATE_NAMES::EDB;
    for (unsigned i = 0; i < params.size() && i < store.getArity(); ++i) {
        const TERM t = params[i];
        const bool counted = t.isVar() || (t.isComplex() && !ComplexTermsTable.get(t.getIndex()).isGround());
        if (!counted) continue;
        double n = double(valuesOfI[p][i].size());
        if (withDelta && !facts) {
            for (int part : {PART_DELTA_UNDEFINED, PART_DELTA_TRUE})
                for (uint32_t id : store.parts[part].ids) {
                    const uint32_t v = uint32_t(store.args(id)[i] >> 3);
                    if (!valuesOfI[p][i].contains(v) && seen.insert(v)) n += 1.0;
                }
            seen.clear();
        }
        row[i] = n;
    }
    if (transientValueSets) {
        valueSetsBuilt[p] = 0;
        std::vector<VALUE_SET>().swap(valuesOfI[p]);
    }
}

// ---- Index positions -------------------------------------------------------------

int GROUNDING::ChooseIndexPosition(const ATOM& atom, int p, const int* binder, int binderCount, bool withDelta) {
    // Returns the bound argument position with the largest statistic, where the first position
    // wins a tie. A variable counts as unbound when it is first bound at p or later, and a binder
    // of -1 or out of range counts as bound. The result is -1 when there are no arguments, when
    // every argument is bound (the atom is then looked up whole), or when none is bound.
    const std::vector<TERM>& params = atom.getParams();
    if (params.empty()) return -1;
    bool allBound = true;
    double best = -1.0;
    int result = -1;
    for (unsigned i = 0; i < params.size(); ++i) {
        const TERM t = params[i];
        bool unbound = false;
        if (t.isVar()) {
            const int b = t.getIndex() < uint64_t(binderCount) ? binder[t.getIndex()] : -1;
            unbound = b >= p;
        } else if (t.isComplex()) {
            const COMPLEX_TERM& c = ComplexTermsTable.get(t.getIndex());
            if (!c.isGround()) {
                bool found = false;
                c.foreachVar([&](const TERM& v) {
                    const int b = v.getIndex() < uint64_t(binderCount) ? binder[v.getIndex()] : -1;
                    if (b >= p) found = true;
                });
                unbound = found;
            }
        }
        if (unbound) {
            allBound = false;
            continue;
        }
        const double s = statistics->get(atom, i, withDelta);
        if (s > best) {
            best = s;
            result = int(i);
        }
    }
    return allBound ? -1 : result;
}

// Walks the body in join order and builds the index each positive atom will read. Delta parts are
// included exactly when MakeCell's rule asks for them, so MakeCell finds the state it needs
// already built.
void GROUNDING::CreateIndices(OrderedBody& body) {
    const int* binder = body.binder.data();
    const int binderCount = int(body.binder.size());
    for (unsigned i = 0; i < body.size; ++i) {
        const BODY_LITERAL& L = body.literals[body.order[i]];
        if (L.isAggregate) {
            // The elements of an aggregate are read through an index of
            // their own (builtins_aggregates.cpp); choosing the position
            // still computes the row of the inner predicate, as the
            // ordering of later bodies may read it.
            if (L.inner) ChooseIndexPosition(*L.inner, int(i), binder, binderCount, false);
            continue;
        }
        if (L.negative || L.isBuiltin || L.atom->getParams().empty()) continue;
        const bool withDelta = L.kind != PREDICATE_NAMES::EDB && !solved[L.predicate];
        const int position = ChooseIndexPosition(*L.atom, int(i), binder, binderCount, withDelta);
        if (position != -1) CreateIndex(*L.atom, unsigned(position), withDelta);
    }
}

}  // namespace quarn
