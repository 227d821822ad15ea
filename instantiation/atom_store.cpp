#include "instantiation/atom_store.h"

#include <algorithm>

#include "core/internal_error.h"

namespace quarn {

uint64_t PREDICATE_ATOMS::hashOf(const PACKED_TERM* tuple) const {
    uint64_t h = 0x84222325CBF29CE4ULL;
    for (unsigned i = 0; i < arity; ++i) h = mix64(h ^ tuple[i]);
    return h;
}

namespace {

constexpr uint64_t EMPTY_SLOT = 0;

inline uint64_t makeSlot(uint32_t tag, uint32_t id) { return (uint64_t(tag) << 32) | (uint64_t(id) + 1); }
inline uint32_t slotId(uint64_t slot) { return uint32_t(slot) - 1; }
inline uint32_t slotTag(uint64_t slot) { return uint32_t(slot >> 32); }

inline bool sameTuple(const PACKED_TERM* a, const PACKED_TERM* b, unsigned arity) {
    for (unsigned i = 0; i < arity; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A key whose unsigned order is the order of terms: kind first, then the
// integer value or the table index.
inline uint64_t orderKey(PACKED_TERM t) {
    const uint64_t kind = t & 7;
    const uint64_t value =
        kind == TERM::INTEGER ? uint64_t(int64_t(IntegersTable.getValue(t >> 3)) + 0x80000000LL) : (t >> 3);
    return (kind << 61) | value;
}

}  // namespace

// The bucket of a tag: its top bits. Growing then needs only the tags.
uint32_t PREDICATE_ATOMS::find(const PACKED_TERM* tuple) const {
    if (indexedCount < size()) indexPending();
    if (slots.empty()) return NO_ATOM;
    const uint32_t tag = uint32_t(hashOf(tuple) >> 32);
    const size_t mask = slots.size() - 1;
    for (size_t s = tag >> shift;; s = (s + 1) & mask) {
        const uint64_t slot = slots[s];
        if (slot == EMPTY_SLOT) return NO_ATOM;
        if (slotTag(slot) == tag && sameTuple(tuple, args(slotId(slot)), arity)) return slotId(slot);
    }
}

// Doubles the table in place: its pages move into a mapping twice the size
// (no copy, only the new half is fresh memory) and the entries are placed
// again from the last slot down. An entry of slot i has its new bucket at
// twice its old one or after it, and the slots from i on hold only entries
// placed anew, so probing from there never meets an entry still waiting;
// an entry whose probe would reach below i (its bucket or a wrap) waits in
// `held` and is placed when the old entries are all gone.
void PREDICATE_ATOMS::grow() const {
    if (slots.empty()) {
        slots = TABLE_ARRAY<uint64_t>::zeroed(16);
        shift = 28;
        return;
    }
    const size_t old = slots.size();
    slots.resizeZeroed(old * 2);
    shift -= 1;
    const size_t mask = old * 2 - 1;
    std::vector<uint64_t> held;
    for (size_t i = old; i-- > 0;) {
        const uint64_t slot = slots[i];
        if (slot == EMPTY_SLOT) continue;
        slots[i] = EMPTY_SLOT;
        for (size_t s = slotTag(slot) >> shift;; s = (s + 1) & mask) {
            if (s < i) {
                held.push_back(slot);
                break;
            }
            if (slots[s] == EMPTY_SLOT) {
                slots[s] = slot;
                break;
            }
        }
    }
    for (const uint64_t slot : held) {
        size_t s = slotTag(slot) >> shift;
        while (slots[s] != EMPTY_SLOT) s = (s + 1) & mask;
        slots[s] = slot;
    }
}

void PREDICATE_ATOMS::indexPending() const {
    for (; indexedCount < size(); ++indexedCount) {
        if ((size_t(indexedCount) + 1) * 2 > slots.size()) grow();
        const uint32_t tag = uint32_t(hashOf(args(indexedCount)) >> 32);
        const size_t mask = slots.size() - 1;
        size_t s = tag >> shift;
        while (slots[s] != EMPTY_SLOT) s = (s + 1) & mask;
        slots[s] = makeSlot(tag, indexedCount);
    }
}

void PREDICATE_ATOMS::adopt(const PACKED_TERM* tuples, uint32_t count) {
    if (size() != 0) internalError("facts adopted by a store that holds atoms");
    external = tuples;
    states.assign(count, 0);
    indexedCount = 0;
}

uint32_t PREDICATE_ATOMS::insert(const PACKED_TERM* tuple) {
    if (indexedCount < size()) indexPending();
    if ((size_t(size()) + 1) * 2 > slots.size()) grow();
    const uint32_t tag = uint32_t(hashOf(tuple) >> 32);
    const size_t mask = slots.size() - 1;
    size_t s = tag >> shift;
    for (;; s = (s + 1) & mask) {
        const uint64_t slot = slots[s];
        if (slot == EMPTY_SLOT) break;
        if (slotTag(slot) == tag && sameTuple(tuple, args(slotId(slot)), arity)) return slotId(slot);
    }
    const uint32_t id = size();
    if (external) {
        // A new atom: the adopted arguments become the store's own.
        arguments = TABLE_ARRAY<PACKED_TERM>();
        arguments.append(external, size_t(id) * arity);
        external = nullptr;
    }
    arguments.append(tuple, arity);
    states.push_back(0);
    slots[s] = makeSlot(tag, id);
    indexedCount = id + 1;
    return id;
}

SORT_KEY PREDICATE_ATOMS::sortKey(uint32_t id) const {
    const PACKED_TERM* a = args(id);
    return {arity > 0 ? orderKey(a[0]) : 0, arity > 1 ? orderKey(a[1]) : 0, id};
}

bool PREDICATE_ATOMS::keyLess(const SORT_KEY& x, const SORT_KEY& y) const {
    if (x.first != y.first) return x.first < y.first;
    if (x.second != y.second) return x.second < y.second;
    return arity > 2 && compareTuples(args(x.id) + 2, args(y.id) + 2, arity - 2) < 0;
}

void PREDICATE_ATOMS::ensureSorted(int part) {
    PART_LIST& list = parts[part];
    if (list.sorted()) return;
    auto less = [this](const SORT_KEY& x, const SORT_KEY& y) { return keyLess(x, y); };
    // A list is mostly a few sorted runs (the sorted prefix, then one run
    // per merged Delta). The run boundaries are found on the ids.
    std::vector<size_t> runs{0};
    {
        const size_t start = list.sortedPrefix > 0 ? list.sortedPrefix : 1;
        SORT_KEY previous = sortKey(list.ids[start - 1]);
        for (size_t i = start; i < list.ids.size(); ++i) {
            const SORT_KEY key = sortKey(list.ids[i]);
            if (less(key, previous)) runs.push_back(i);
            previous = key;
        }
    }
    if (runs.size() == 1) {
        list.sortedPrefix = uint32_t(list.ids.size());
        return;
    }
    if (runs.size() * 16 > list.ids.size()) {
        // Many short runs mean unordered data, which a plain sort handles
        // better: sorting keys of the first two arguments, laid out
        // together, instead of ids whose arguments would be fetched at
        // every comparison.
        std::vector<SORT_KEY> keys(list.ids.size());
        for (size_t i = 0; i < keys.size(); ++i) keys[i] = sortKey(list.ids[i]);
        const auto middle = keys.begin() + list.sortedPrefix;
        std::sort(middle, keys.end(), less);
        std::inplace_merge(keys.begin(), middle, keys.end(), less);
        for (size_t i = 0; i < keys.size(); ++i) list.ids[i] = keys[i].id;
    } else if (runs.size() == 2) {
        // Two runs (the sorted prefix and what came after it, as a whole
        // part grows by sorted Deltas of increasing atoms): one merge pass.
        const size_t middle = runs[1], end = list.ids.size();
        ID_LIST merged;
        merged.reserve(end);
        size_t a = 0, b = middle;
        SORT_KEY keyA = sortKey(list.ids[a]), keyB = sortKey(list.ids[b]);
        for (;;) {
            if (less(keyB, keyA)) {
                merged.push_back(keyB.id);
                if (++b == end) {
                    merged.insert(merged.end(), list.ids.begin() + a, list.ids.begin() + middle);
                    break;
                }
                keyB = sortKey(list.ids[b]);
            } else {
                merged.push_back(keyA.id);
                if (++a == middle) {
                    merged.insert(merged.end(), list.ids.begin() + b, list.ids.end());
                    break;
                }
                keyA = sortKey(list.ids[a]);
            }
        }
        list.ids.swap(merged);
    } else {
        // A few long runs: merged all at once through a heap of their first
        // keys, so the extra memory is one id per atom and one key per run.
        runs.push_back(list.ids.size());
        struct HEAD {
            SORT_KEY key;
            size_t next, end;  // the rest of the run in list.ids
        };
        auto after = [&less](const HEAD& x, const HEAD& y) { return less(y.key, x.key); };
        std::vector<HEAD> heap;
        heap.reserve(runs.size() - 1);
        for (size_t r = 0; r + 1 < runs.size(); ++r)
            heap.push_back({sortKey(list.ids[runs[r]]), runs[r] + 1, runs[r + 1]});
        std::make_heap(heap.begin(), heap.end(), after);
        ID_LIST merged;
        merged.reserve(list.ids.size());
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), after);
            HEAD& head = heap.back();
            merged.push_back(head.key.id);
            if (head.next == head.end) {
                heap.pop_back();
                continue;
            }
            head.key = sortKey(list.ids[head.next++]);
            std::push_heap(heap.begin(), heap.end(), after);
        }
        list.ids.swap(merged);
    }
    list.sortedPrefix = uint32_t(list.ids.size());
}

void PREDICATE_ATOMS::compactUndefined() {
    PART_LIST& list = parts[PART_I_UNDEFINED];
    uint32_t kept = 0, keptSorted = 0;
    for (uint32_t i = 0; i < list.ids.size(); ++i) {
        const uint32_t id = list.ids[i];
        if (inI(id) != IS_UNDEFINED) continue;
        if (i < list.sortedPrefix) ++keptSorted;
        list.ids[kept++] = id;
    }
    list.ids.resize(kept);
    list.sortedPrefix = keptSorted;
    staleUndefined = 0;
}

}  // namespace quarn
