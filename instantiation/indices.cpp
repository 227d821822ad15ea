// The argument indices (INDEX_TYPE) and the grounder's on-demand index
// making, GROUNDING::CreateIndex.
#include "instantiation/indices.h"

#include "core/program.h"
#include "instantiation/grounding.h"
#include "instantiation/predicate_stats.h"

namespace quarn {

// Each position starts unindexed with empty tables. The index's stamp starts at 1 and a fresh
// Delta slot's stamp at 0, so a new slot's Delta chains read as empty until insert claims them.
INDEX_TYPE::INDEX_TYPE(uint64_t predicate, unsigned arity, KIND kind)
    : predicate(predicate), kind(kind), positions(arity) {}

// Linear probing over a power-of-two table (the mask needs that). The loop ends because slotFor
// keeps the table at most half full, so an empty slot always stops the probe.
uint32_t INDEX_TYPE::findSlot(const POSITION& p, PACKED_TERM key) const {
    if (p.table.empty()) return NO_ENTRY;
    const size_t mask = p.table.size() - 1;
    for (size_t s = hashTerm(key) & mask;; s = (s + 1) & mask) {
        const uint32_t k = p.table[s];
        if (k == NO_ENTRY || p.keys[k].key == key) return k;
    }
}

// Only the table is rebuilt: key slots stay where they are, so slot numbers and the chains hanging
// from them survive a resize.
void INDEX_TYPE::rehash(POSITION& p, size_t size) {
    ID_LIST bigger(size, NO_ENTRY);
    const size_t mask = bigger.size() - 1;
    for (uint32_t k = 0; k < p.keys.size(); ++k) {
        size_t s = hashTerm(p.keys[k].key) & mask;
        while (bigger[s] != NO_ENTRY) s = (s + 1) & mask;
        bigger[s] = k;
    }
    p.table.swap(bigger);
}

uint32_t INDEX_TYPE::slotFor(POSITION& p, PACKED_TERM key) {
    // Grows before inserting so the table stays at most half full. Example: 16 slots holding 7
    // keys gives (7+1)*2 = 16, no growth; with 8 keys 18 > 16, so it doubles to 32.
    if ((p.keys.size() + 1) * 2 > p.table.size()) rehash(p, p.table.empty() ? 16 : p.table.size() * 2);
    const size_t mask = p.table.size() - 1;
    size_t s = hashTerm(key) & mask;
    for (;; s = (s + 1) & mask) {
        const uint32_t k = p.table[s];
        if (k == NO_ENTRY) break;
        if (p.keys[k].key == key) return k;
    }
    // A new key gets the next slot number; deltaKeys grows with keys only for an index on Delta,
    // keeping the two parallel.
    const uint32_t k = uint32_t(p.keys.size());
    p.table[s] = k;
    p.keys.emplace_back();
    p.keys.back().key = key;
    if (kind == ON_I_DELTANF) p.deltaKeys.emplace_back();
    return k;
}

uint32_t INDEX_TYPE::findInstancesWithKEY(PACKED_TERM key, unsigned position, int part) const {
    if (kind == ON_EDB) part = PART_FACTS;
    if (kind == ON_I && part >= PART_DELTA_TRUE) return NO_ENTRY;
    const POSITION& p = positions[position];
    const uint32_t k = findSlot(p, key);
    if (k == NO_ENTRY) return NO_ENTRY;
    const int chain = chainOf(part);
    if (chain < 2) return p.keys[k].head[chain];
    const DELTA_SLOT& delta = p.deltaKeys[k];
    // A stamp from an earlier iteration means the slot holds no Delta entries in this one.
    return delta.deltaStamp == deltaStamp ? delta.head[chain - 2] : NO_ENTRY;
}

void INDEX_TYPE::insert(unsigned position, PACKED_TERM key, uint32_t id, int part) {
    if (kind == ON_EDB) part = PART_FACTS;
    if (kind == ON_I && part >= PART_DELTA_TRUE) return;
    POSITION& p = positions[position];
    const uint32_t k = slotFor(p, key);
    const int chain = chainOf(part);
    uint32_t* head;
    uint32_t* tail;
    TABLE_VECTOR<INDEX_ENTRY>* pool;
    if (chain < 2) {
        head = &p.keys[k].head[chain];
        tail = &p.keys[k].tail[chain];
        pool = &p.entries;
    } else {
        DELTA_SLOT& delta = p.deltaKeys[k];
        // Lazy reset: Delta chains left over from an earlier iteration are wiped the first time
        // this iteration touches the slot.
        if (delta.deltaStamp != deltaStamp) {
            delta.deltaStamp = deltaStamp;
            delta.head[0] = delta.head[1] = delta.tail[0] = delta.tail[1] = NO_ENTRY;
        }
        head = &delta.head[chain - 2];
        tail = &delta.tail[chain - 2];
        pool = &p.deltaEntries;
    }
    // Entries go at the tail, so each chain keeps insertion order, which is the order of atoms
    // when filled by CreateIndex.
    const uint32_t e = uint32_t(pool->size());
    pool->push_back({id, NO_ENTRY});
    if (*tail == NO_ENTRY)
        *head = e;
    else
        (*pool)[*tail].next = e;
    *tail = e;
}

// Size of the table follows slotFor's growth rule, starting at 16 and doubling, so later inserts
// do not rehash.
void INDEX_TYPE::reserve(unsigned position, size_t keys, size_t entries, int part) {
    if (kind == ON_EDB) part = PART_FACTS;
    if (kind == ON_I && part >= PART_DELTA_TRUE) return;
    POSITION& p = positions[position];
    // The table at the size that slotFor's doublings would reach for `keys`.
    size_t size = p.table.empty() ? 16 : p.table.size();
    while ((keys + 1) * 2 > size) size *= 2;
    if (size > p.table.size()) rehash(p, size);
    if (keys > p.keys.size()) {
        p.keys.reserve(keys);
        if (kind == ON_I_DELTANF) p.deltaKeys.reserve(keys);
    }
    TABLE_VECTOR<INDEX_ENTRY>& pool = chainOf(part) < 2 ? p.entries : p.deltaEntries;
    pool.reserve(pool.size() + entries);
}

// Bumping the stamp invalidates every Delta slot without visiting it; the pool is emptied, so
// entry numbers restart at 0.
void INDEX_TYPE::clearDelta() {
    if (kind != ON_I_DELTANF) return;
    ++deltaStamp;
    for (POSITION& p : positions) {
        p.deltaEntries.clear();
        if (p.state == INDEX_I_DELTA) p.state = INDEX_I;
    }
}

// Makes sure that the index of the atom's predicate exists and that the
// position is indexed on the parts that the join will read: the facts of an
// extensional predicate; both parts of I, and with the Delta flag both parts
// of Delta, for any other. Each part is entered in the order of atoms.
void GROUNDING::CreateIndex(const ATOM& atom, unsigned position, bool withDelta) {
    const uint64_t p = atom.getPredIndex();
    // Positions beyond the store's arity, and predicates without a store, get no index.
    if (p >= atoms.size() || position >= atoms[p].getArity()) return;
    PREDICATE_ATOMS& store = atoms[p];
    const PREDICATE_NAMES::TYPE kind = atom.getKind();
    std::unique_ptr<INDEX_TYPE>& index = indices[p];
    // The number of distinct values at the position, when the statistics
    // already counted them for this atom (they are never computed here: a
    // computation would change what later orderings read).
    const size_t distinct =
        statistics && statistics->isComputed(p) ? size_t(statistics->get(atom, position, withDelta)) : 0;
    // Non-Delta parts are sorted first so entries follow the order of atoms. The inPart check
    // skips ids that are still listed but no longer belong to the part.
    auto fill = [&](int part) {
        if (part != PART_DELTA_TRUE && part != PART_DELTA_UNDEFINED) store.ensureSorted(part);
        index->reserve(position, distinct, store.parts[part].ids.size(), part);
        for (uint32_t id : store.parts[part].ids)
            if (store.inPart(id, part)) index->insert(position, store.args(id)[position], id, part);
    };
    if (kind == PREDICATE_NAMES::EDB) {
        if (!index) {
            index = std::make_unique<INDEX_TYPE>(p, store.getArity(), INDEX_TYPE::ON_EDB);
            indexed.push_back(p);
        }
        if (index->state(position) == INDEX_NONE) {
            fill(PART_FACTS);
            index->setState(position, INDEX_FACTS);
        }
        return;
    }
    // Only extensional, intensional and query predicates are indexed; other kinds return without
    // an index.
    if (kind != PREDICATE_NAMES::IDB && kind != PREDICATE_NAMES::QUERY) return;
    if (!index) {
        index = std::make_unique<INDEX_TYPE>(p, store.getArity(), withDelta ? INDEX_TYPE::ON_I_DELTANF : INDEX_TYPE::ON_I);
        indexed.push_back(p);
    }
    const INDEX_ON before = index->state(position);
    if (before == INDEX_NONE) {
        fill(PART_I_TRUE);
        fill(PART_I_UNDEFINED);
        index->setState(position, INDEX_I);
    }
    // clearDelta moves a position back to INDEX_I after each iteration, so the next call with
    // Delta refills the Delta chains.
    if (withDelta && (before == INDEX_NONE || before == INDEX_I)) {
        fill(PART_DELTA_TRUE);
        fill(PART_DELTA_UNDEFINED);
        index->setState(position, INDEX_I_DELTA);
    }
}

}  // namespace quarn
