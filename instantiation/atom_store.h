// PREDICATE_ATOMS: the ground atoms of one predicate as the grounder keeps
// them while it runs. Written by the grounder (facts at construction,
// derived atoms, merges between iterations); read by the join, the index
// builder and the statistics. The process-wide Interpretation is filled from
// these stores when the components are done.
//
// Basic idea. Every atom of the predicate that the grounder meets gets a
// dense id (0, 1, 2 ...) in order of first meeting; its arguments live in
// one flat array, a hash table maps an argument tuple to its id, and one
// state byte per id tells where the atom stands in the three
// interpretations of a semi-naive iteration:
//
//   I      the atoms merged so far, true or undefined   (parts 1, 2)
//   Delta  the atoms derived by the previous iteration  (parts 3, 4)
//   new    the atoms derived by the current iteration   (not readable)
//
// The parts that the join reads are id lists (PART_LIST). They change only
// between iterations, so a running scan never sees them move. A scan of a
// whole part visits the atoms in the order of atoms (ATOM compare), which
// is the order the system defines for it; lists are sorted on demand.
// Undefined atoms that became true stay in the undefined list as stale
// entries, skipped by readers (an atom never leaves the true part).
#pragma once

#include <cstdint>
#include <vector>

#include "core/large_table_allocator.h"
#include "core/names_table.h"
#include "core/packed_term.h"
#include "core/term.h"
#include "instantiation/table_array.h"

namespace quarn {

inline constexpr uint32_t NO_ATOM = ~0u;

// The part of the interpretation an operation works on.
enum PART_OF_INTERPRET : int32_t {
    PART_FACTS = 0,            // the facts of an extensional predicate
    PART_I_TRUE = 1,           // positive part of I
    PART_I_UNDEFINED = 2,      // undefined part of I
    PART_DELTA_TRUE = 3,       // positive part of Delta
    PART_DELTA_UNDEFINED = 4,  // undefined part of Delta
};

// Truth of an atom in one interpretation (I, Delta, new).
enum ATOM_TRUTH : uint8_t { NOT_IN = 0, IS_TRUE = 1, IS_UNDEFINED = 2 };

class PREDICATE_ATOMS;

// The vector of the stores' tables, which grow with the atoms derived: a
// table of a megabyte or more takes its memory in huge pages (fewer page
// faults while it fills, fewer TLB misses when it is probed at random).
template <typename T>
using TABLE_VECTOR = std::vector<T, LARGE_TABLE_ALLOCATOR<T>>;
using ID_LIST = TABLE_VECTOR<uint32_t>;

// An atom with order keys of its first two arguments, for sorting: keys
// whose unsigned order is the order of terms.
struct SORT_KEY {
    uint64_t first, second;
    uint32_t id;
};

// The ids of one part, [0, ids.size()); ids[0, sortedPrefix) are in the
// order of atoms, the rest in order of arrival.
struct PART_LIST {
    ID_LIST ids;
    uint32_t sortedPrefix = 0;

    void clear() {
        ids.clear();
        sortedPrefix = 0;
    }
    bool sorted() const { return sortedPrefix == ids.size(); }
};

class PREDICATE_ATOMS {
public:
    PREDICATE_ATOMS() = default;
    explicit PREDICATE_ATOMS(unsigned arity) : arity(arity) {}

    unsigned getArity() const { return arity; }
    // Number of ids handed out.
    uint32_t size() const { return uint32_t(states.size()); }
    // The arguments of atom `id`, [0, arity). Invalidated by insert.
    const PACKED_TERM* args(uint32_t id) const {
        return (external ? external : arguments.data()) + size_t(id) * arity;
    }

    // The id of the tuple (arity packed terms), NO_ATOM when unknown.
    uint32_t find(const PACKED_TERM* tuple) const;
    // The id of the tuple, entering it (in no interpretation) when new.
    uint32_t insert(const PACKED_TERM* tuple);
    // Takes `count` distinct tuples stored one after the other at `tuples`
    // as the atoms 0 .. count - 1 of an empty store, without copying them:
    // the array must stay unchanged while the store reads it (the facts of
    // a predicate in their flat set). The first insert of a new tuple makes
    // the store copy them. The hash index takes them in at the first find
    // or insert, so a store that is only scanned never builds one.
    void adopt(const PACKED_TERM* tuples, uint32_t count);

    ATOM_TRUTH inI(uint32_t id) const { return ATOM_TRUTH(states[id] & 3); }
    ATOM_TRUTH inDelta(uint32_t id) const { return ATOM_TRUTH((states[id] >> 2) & 3); }
    ATOM_TRUTH inNew(uint32_t id) const { return ATOM_TRUTH((states[id] >> 4) & 3); }
    void setI(uint32_t id, ATOM_TRUTH t) { states[id] = uint8_t((states[id] & ~3u) | t); }
    void setDelta(uint32_t id, ATOM_TRUTH t) { states[id] = uint8_t((states[id] & ~12u) | (t << 2)); }
    void setNew(uint32_t id, ATOM_TRUTH t) { states[id] = uint8_t((states[id] & ~48u) | (t << 4)); }

    // Ground-atom number of atom `id`, NO_ATOM while it has none. The
    // numbers are kept for the ids up to the highest one numbered.
    uint32_t gatom(uint32_t id) const { return id < gatoms.size() ? gatoms[id] : NO_ATOM; }
    void setGatom(uint32_t id, uint32_t g) {
        if (id >= gatoms.size()) gatoms.resize(size_t(id) + 1, NO_ATOM);
        gatoms[id] = g;
    }

    // Is the id a live member of the part? (Stale undefined entries are not.)
    // Only the undefined part of I holds stale entries: an atom never
    // leaves the true part, and Delta's lists are made anew each iteration.
    bool inPart(uint32_t id, int part) const { return part != PART_I_UNDEFINED || inI(id) == IS_UNDEFINED; }

    // Sorts the unsorted tail of a part into its sorted prefix.
    void ensureSorted(int part);
    // Drops the stale entries of the undefined part of I.
    void compactUndefined();

    // parts[PART_FACTS] .. parts[PART_DELTA_UNDEFINED].
    PART_LIST parts[5];
    // Atoms derived in the current iteration, in order of derivation; an
    // entry of newUndefined whose atom became true since is stale.
    std::vector<uint32_t> newTrue;
    std::vector<uint32_t> newUndefined;
    // Entries of parts[PART_I_UNDEFINED] that are stale.
    uint32_t staleUndefined = 0;

private:
    uint64_t hashOf(const PACKED_TERM* tuple) const;
    SORT_KEY sortKey(uint32_t id) const;
    bool keyLess(const SORT_KEY& x, const SORT_KEY& y) const;
    void grow() const;
    // Enters the ids [indexedCount, size()) in the hash index.
    void indexPending() const;

    unsigned arity = 0;
    TABLE_ARRAY<PACKED_TERM> arguments;  // [0, size() * arity), unless external
    const PACKED_TERM* external = nullptr;  // adopted arguments, [0, size() * arity)
    TABLE_ARRAY<uint8_t> states;   // [0, size()): bits 0-1 I, 2-3 Delta, 4-5 new
    ID_LIST gatoms;  // [0, highest numbered id]
    // Open addressing, a power of two in size: the high half of an entry
    // holds the upper bits of the tuple's hash, the low half the id plus
    // one (0 for an empty slot, so a new table is fresh zeroed memory).
    // Brought up to date lazily (adopt), hence mutable.
    mutable TABLE_ARRAY<uint64_t> slots;
    mutable unsigned shift = 32;  // 32 - log2(slots.size()): a tag's bucket is tag >> shift
    mutable uint32_t indexedCount = 0;  // ids below it are in the index
};

// 64-bit finaliser (MurmurHash3's): every input bit reaches every output bit.
inline uint64_t mix64(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 33);
}

// Hash of one term.
inline uint64_t hashTerm(PACKED_TERM t) { return mix64(t); }

}  // namespace quarn
