// PREDICATE_STATISTICS: per predicate and argument position, the number of
// distinct values that the predicate's known atoms have there. One object
// for the whole instantiation, made by the grounder's constructor and freed
// by its clean-up; read by the body ordering (estimates) and by the choice
// of the index position of a body atom (predicate_stats.cpp).
//
// A row is computed on the first demand after it was marked stale, for the
// atom that asked: only the positions where that atom has a variable (or a
// compound term with a variable) are counted, the others stay 0 until the
// row is computed again. Values are told apart by the low 32 bits of their
// payload, whatever their kind.
//
// Basic idea. The grounder marks the rows of unsolved predicates stale
// after every iteration and whenever a body is ordered, so counting the
// atoms again each time would cost a pass over all atoms of a recursive
// predicate per iteration. Instead the values seen in I are kept per
// position, made on the first demand and extended as Delta is merged into I
// (I only grows until post-processing); a computation with Delta only looks
// at Delta's atoms beside them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/atom.h"
#include "instantiation/atom_store.h"

namespace quarn {

// A set of 32-bit values (open addressing).
class VALUE_SET {
public:
    // True when the value was new.
    bool insert(uint32_t v);
    bool contains(uint32_t v) const;
    size_t size() const { return count; }
    void clear();

private:
    static constexpr uint32_t EMPTY = ~0u;
    std::vector<uint32_t> slots;
    size_t count = 0;
    bool hasEmptyValue = false;  // the value EMPTY itself is a member
};

class PREDICATE_STATISTICS {
public:
    PREDICATE_STATISTICS(unsigned predicateCount, const std::vector<PREDICATE_ATOMS>& atoms);

    bool isComputed(uint64_t predicate) const { return computed[predicate] != 0; }
    // Fills the row of the atom's predicate for this atom (see above).
    void Compute(const ATOM& atom, bool withDelta);
    // The row entry at a position, computing the row first when needed.
    double get(const ATOM& atom, unsigned position, bool withDelta) {
        const uint64_t p = atom.getPredIndex();
        if (!computed[p]) Compute(atom, withDelta);
        return position < rows[p].size() ? rows[p][position] : 0.0;
    }
    // Computes the row when it is not computed.
    void ensure(const ATOM& atom, bool withDelta) {
        if (!computed[atom.getPredIndex()]) Compute(atom, withDelta);
    }
    // The row is stale: computed flag clear, every entry 0.
    void markStale(uint64_t predicate);
    // Every row stale.
    void reset();
    // The computed rows of the predicates whose solved flag is clear stale
    // (rows are only ever computed for predicates of the bodies met).
    void markUnsolvedStale(const std::vector<uint8_t>& solved);

    // Atom `id` of the predicate entered I (called while Delta is merged).
    void noteMerged(uint64_t predicate, uint32_t id);
    // I lost atoms (post-processing rebuilt its undefined part): the kept
    // values of I are made again on the next demand.
    void dropValueSets();
    // From now on no atom enters I and every predicate is solved: the value
    // sets are dropped, and each later computation makes them for its own
    // row only and drops them again.
    void keepNoValueSets();

private:
    void buildValueSets(uint64_t predicate);

    unsigned predicateCount;
    const std::vector<PREDICATE_ATOMS>& atoms;
    std::vector<uint8_t> computed;              // [0, predicateCount)
    std::vector<uint32_t> computedList;         // the predicates whose computed flag is set
    std::vector<std::vector<double>> rows;      // [0, predicateCount) x arity
    std::vector<uint8_t> valueSetsBuilt;        // [0, predicateCount)
    std::vector<std::vector<VALUE_SET>> valuesOfI;  // per predicate and position: values in I or the facts
    VALUE_SET seen;                             // scratch: Delta's values not in I
    bool transientValueSets = false;            // keepNoValueSets was called
};

}  // namespace quarn
