// Argument indices of the grounder: per predicate, for each argument
// position that a join asked for, the atoms of each part grouped by their
// argument at that position. Made on demand (GROUNDING::CreateIndex, in
// indices.cpp), kept in step with I when Delta is merged, Delta entries
// rebuilt per iteration; all deleted after the components and in Cleanup.
// Read by the candidate iteration of the join (cell, matching.cpp).
//
// Basic idea. A position owns a hash table from the argument value (a TERM)
// to a key slot; a key slot heads one chain of entries per part, in order of
// insertion. Entries of the facts and of I live in one pool, those of Delta
// in a second pool that is dropped after each iteration (a key slot's Delta
// chains are valid only when its stamp equals the current iteration's). An
// atom that moves from undefined to true keeps its undefined entry; readers
// skip it because the atom is no longer undefined in I.
#pragma once

#include <cstdint>
#include <vector>

#include "instantiation/atom_store.h"

namespace quarn {

inline constexpr uint32_t NO_ENTRY = ~0u;

// State of one argument position: 0 not indexed, 1 filled from the facts,
// 2 filled from both parts of I, 3 also from both parts of Delta.
enum INDEX_ON : uint8_t { INDEX_NONE = 0, INDEX_FACTS = 1, INDEX_I = 2, INDEX_I_DELTA = 3 };

struct INDEX_ENTRY {
    uint32_t atom;  // id in the predicate's PREDICATE_ATOMS
    uint32_t next;  // next entry of the chain, NO_ENTRY at the end
};

class INDEX_TYPE {
public:
    // Kinds of index, fixed when made: 1 on the facts of an extensional
    // predicate, 2 on I, 3 on I and Delta.
    enum KIND : int { ON_EDB = 1, ON_I = 2, ON_I_DELTANF = 3 };

    INDEX_TYPE(uint64_t predicate, unsigned arity, KIND kind);

    int getIndexType() const { return kind; }
    uint64_t getPredicate() const { return predicate; }
    INDEX_ON state(unsigned position) const { return positions[position].state; }
    void setState(unsigned position, INDEX_ON s) { positions[position].state = s; }

    // First entry of the chain of `key` in the part at the position;
    // NO_ENTRY when there is none. The facts and the positive part of I
    // share the first chain.
    uint32_t findInstancesWithKEY(PACKED_TERM key, unsigned position, int part) const;
    // Appends an entry for atom `id` with the key to the part's chain.
    void insert(unsigned position, PACKED_TERM key, uint32_t id, int part);
    // Makes room at the position for `keys` distinct keys in all and for
    // `entries` more entries of the part, so that filling a position from a
    // whole part grows no table on the way. Changes no content.
    void reserve(unsigned position, size_t keys, size_t entries, int part);
    // The entry pool of a part: Delta parts have their own.
    const INDEX_ENTRY* pool(unsigned position, int part) const {
        const POSITION& p = positions[position];
        return (part >= PART_DELTA_TRUE ? p.deltaEntries : p.entries).data();
    }
    // Empties the Delta parts of every position (the next iteration fills
    // them again) and moves states 3 back to 2.
    void clearDelta();

private:
    // The chains of the facts or I's true atoms (0) and I's undefined atoms (1).
    struct KEY_SLOT {
        PACKED_TERM key = 0;
        uint32_t head[2] = {NO_ENTRY, NO_ENTRY};
        uint32_t tail[2] = {NO_ENTRY, NO_ENTRY};
    };
    // The chains of Delta's true (0) and undefined (1) atoms, kept only by
    // an index on Delta.
    struct DELTA_SLOT {
        uint32_t head[2] = {NO_ENTRY, NO_ENTRY};
        uint32_t tail[2] = {NO_ENTRY, NO_ENTRY};
        uint32_t deltaStamp = 0;
    };
    struct POSITION {
        INDEX_ON state = INDEX_NONE;
        TABLE_VECTOR<KEY_SLOT> keys;
        TABLE_VECTOR<DELTA_SLOT> deltaKeys;  // [0, keys.size()) when the kind is ON_I_DELTANF, else empty
        ID_LIST table;  // open addressing: key slot or NO_ENTRY
        TABLE_VECTOR<INDEX_ENTRY> entries;
        TABLE_VECTOR<INDEX_ENTRY> deltaEntries;
    };

    static int chainOf(int part) { return part <= PART_I_TRUE ? 0 : part - 1; }
    // The key slot's number, NO_ENTRY when the key has none.
    uint32_t findSlot(const POSITION& p, PACKED_TERM key) const;
    uint32_t slotFor(POSITION& p, PACKED_TERM key);
    // Rebuilds the table at `size` slots (a power of two).
    void rehash(POSITION& p, size_t size);

    uint64_t predicate;
    KIND kind;
    uint32_t deltaStamp = 1;
    std::vector<POSITION> positions;  // [0, arity)
};

}  // namespace quarn
