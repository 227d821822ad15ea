// GATOM: a ground atom as a 32-bit number in the process-wide
// GroundAtomsTable, given 0, 1, 2 ... in order of first creation. The table
// stores each atom once, its arguments inline. After
// instantiation the driver stores GroundAtomCount and freezes the table; a
// new ground atom after that is the internal error "freeze violation".
//
// Writers: the instantiators and the front-ends that build ground atoms.
// Readers: everyone after instantiation (per-atom arrays indexed by number).
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <unordered_set>
#include <vector>

#include "atom.h"
#include "packed_term.h"

namespace quarn {

class AGGREGATEATOM;

class GATOM {
public:
    GATOM() = default;
    // Number of the ground atom, entering it when new.
    explicit GATOM(const ATOM& atom);
    static GATOM fromIndex(uint32_t i) {
        GATOM g;
        g.index = i;
        return g;
    }
    uint32_t getIndex() const { return index; }
    // The ATOM behind the number, made from the table (a copy).
    ATOM getTheRealOne() const;
    bool isAggregate() const;
    // The payload of an aggregate atom, as stored.
    const AGGREGATEATOM& getAggregate() const;
    uint64_t getPredIndex() const;

    friend bool operator==(GATOM a, GATOM b) { return a.index == b.index; }
    friend bool operator<(GATOM a, GATOM b) { return a.index < b.index; }

private:
    uint32_t index = 0;
};

inline int compare(GATOM a, GATOM b) { return a.getIndex() < b.getIndex() ? -1 : (a.getIndex() > b.getIndex() ? 1 : 0); }
std::ostream& operator<<(std::ostream& out, GATOM a);
// strongComplements (atom.h) of the atoms behind the numbers.
bool strongComplements(GATOM a, GATOM b);

// Basic idea. An ordinary ground atom is its predicate and its arguments,
// packed and stored inline in one array for all atoms; an open-addressing
// hash index maps them to their numbers. Aggregate atoms, which carry a
// whole aggregate record, are kept as ATOMs beside it.
class GROUNDATOMSTABLE {
public:
    GROUNDATOMSTABLE() = default;
    GROUNDATOMSTABLE(const GROUNDATOMSTABLE&) = delete;
    GROUNDATOMSTABLE& operator=(const GROUNDATOMSTABLE&) = delete;

    // (number, true when new); does not test the freeze.
    std::pair<uint32_t, bool> add(const ATOM& atom);
    // The same for an ordinary atom given by its predicate and packed
    // arguments.
    std::pair<uint32_t, bool> add(uint64_t predicate, const PACKED_TERM* args, unsigned arity);
    // Appends an ordinary atom that the caller knows is not in the table,
    // without a look-up: its number. The hash index takes it in at the next
    // add or find (the grounder numbers atoms this way, so that the index is
    // built once, after its own stores are gone).
    uint32_t append(uint64_t predicate, const PACKED_TERM* args, unsigned arity);
    // (number, found); never adds.
    std::pair<uint32_t, bool> find(const ATOM& atom) const;
    // The atom of a number, made from the table (a copy).
    ATOM get(uint32_t i) const;
    uint64_t size() const { return predicates.size(); }
    // Forgets every atom: numbering starts again at 0. For tests that read
    // one program after another in a process.
    void clear();

    uint64_t getPredIndex(uint32_t i) const { return predicates[i] & ~AGGREGATE_FLAG; }
    bool isAggregate(uint32_t i) const { return (predicates[i] & AGGREGATE_FLAG) != 0; }
    const AGGREGATEATOM& getAggregate(uint32_t i) const;
    unsigned getArity(uint32_t i) const { return isAggregate(i) ? 0 : unsigned(offsets[i + 1] - offsets[i]); }
    // The packed arguments of an ordinary atom, [0, getArity(i)).
    const PACKED_TERM* getArgs(uint32_t i) const { return arguments.data() + offsets[i]; }
    // ATOM_hasher of the atom, computed from the table.
    size_t hash(uint32_t i) const;
    // Prints the atom as its ATOM prints.
    std::ostream& print(std::ostream& out, uint32_t i) const;

private:
    static constexpr uint32_t AGGREGATE_FLAG = 1u << 31;
    uint64_t hashOf(uint64_t predicate, const PACKED_TERM* args, unsigned arity) const;
    void grow() const;
    // Enters the appended atoms [indexedCount, size()) in the index.
    void indexAppended() const;
    void checkRoom(uint64_t predicate) const;

    // per number, [0, size()): the predicate, AGGREGATE_FLAG for an
    // aggregate atom
    std::vector<uint32_t> predicates;
    // per number, [0, size()]: the first argument of an ordinary atom in
    // `arguments`; an aggregate atom has one, its place in `aggregates`
    std::vector<uint64_t> offsets{0};
    std::vector<PACKED_TERM> arguments;
    std::deque<ATOM> aggregates;
    // Open addressing over the ordinary atoms, a power of two in size: the
    // high half of an entry holds the upper bits of the hash, the low half
    // the number (~0 for an empty slot).
    // The index is brought up to date lazily (append), hence mutable.
    mutable std::vector<uint64_t> slots;
    mutable unsigned shift = 32;
    mutable uint32_t ordinaryCount = 0;  // ordinary atoms in the index
    mutable uint32_t indexedCount = 0;   // numbers below it are indexed (or aggregate)
    // Aggregate atoms, hashed and compared as ATOMs.
    struct Hash {
        using is_transparent = void;
        const GROUNDATOMSTABLE* table;
        size_t operator()(uint32_t i) const;
        size_t operator()(const ATOM& a) const { return ATOM_hasher{}(a); }
    };
    struct Equal {
        using is_transparent = void;
        const GROUNDATOMSTABLE* table;
        bool operator()(uint32_t a, uint32_t b) const { return a == b; }
        bool operator()(const ATOM& a, uint32_t b) const;
        bool operator()(uint32_t a, const ATOM& b) const { return (*this)(b, a); }
    };
    std::unordered_set<uint32_t, Hash, Equal> aggregateIndex{16, Hash{this}, Equal{this}};
};

extern GROUNDATOMSTABLE GroundAtomsTable;
// Number of ground atoms, stored by the driver after instantiation.
extern uint64_t GroundAtomCount;
// Set by the driver after instantiation; new ground atoms are then an error.
extern bool GroundAtomsFrozen;

}  // namespace quarn
