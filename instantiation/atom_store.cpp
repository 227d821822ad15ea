#include "instantiation/atom_store.h"

#include <algorithm>

namespace quarn {

uint64_t PREDICATE_ATOMS::hashOf(const PACKED_TERM* tuple) const {
    uint64_t h = 0x84222325CBF29CE4ULL;
    for (unsigned i = 0; i < arity; ++i) h = mix64(h ^ tuple[i]);
    return h;
}

namespace {

constexpr uint64_t EMPTY_SLOT = NO_ATOM;

inline uint32_t slotId(uint64_t slot) { return uint32_t(slot); }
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

struct SORT_KEY {
    uint64_t first, second;  // order keys of the first two arguments
    uint32_t id;
};

}  // namespace

// The bucket of a tag: its top bits. Growing then needs only the tags.
uint32_t PREDICATE_ATOMS::find(const PACKED_TERM* tuple) const {
    if (slots.empty()) return NO_ATOM;
    const uint32_t tag = uint32_t(hashOf(tuple) >> 32);
    const size_t mask = slots.size() - 1;
    for (size_t s = tag >> shift;; s = (s + 1) & mask) {
        const uint64_t slot = slots[s];
        if (slot == EMPTY_SLOT) return NO_ATOM;
        if (slotTag(slot) == tag && sameTuple(tuple, args(slotId(slot)), arity)) return slotId(slot);
    }
}

void PREDICATE_ATOMS::grow() {
    std::vector<uint64_t> bigger(slots.empty() ? 16 : slots.size() * 2, EMPTY_SLOT);
    shift = slots.empty() ? 28 : shift - 1;
    const size_t mask = bigger.size() - 1;
    for (const uint64_t slot : slots) {
        if (slot == EMPTY_SLOT) continue;
        size_t s = slotTag(slot) >> shift;
        while (bigger[s] != EMPTY_SLOT) s = (s + 1) & mask;
        bigger[s] = slot;
    }
    slots.swap(bigger);
}

uint32_t PREDICATE_ATOMS::insert(const PACKED_TERM* tuple) {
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
    arguments.insert(arguments.end(), tuple, tuple + arity);
    states.push_back(0);
    gatoms.push_back(NO_ATOM);
    slots[s] = (uint64_t(tag) << 32) | id;
    return id;
}

void PREDICATE_ATOMS::ensureSorted(int part) {
    PART_LIST& list = parts[part];
    if (list.sorted()) return;
    // Sorting keys of the first two arguments, laid out together, instead
    // of ids whose arguments would be fetched at every comparison.
    std::vector<SORT_KEY> keys(list.ids.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const uint32_t id = list.ids[i];
        const PACKED_TERM* a = args(id);
        keys[i] = {arity > 0 ? orderKey(a[0]) : 0, arity > 1 ? orderKey(a[1]) : 0, id};
    }
    auto less = [this](const SORT_KEY& x, const SORT_KEY& y) {
        if (x.first != y.first) return x.first < y.first;
        if (x.second != y.second) return x.second < y.second;
        return arity > 2 && compareTuples(args(x.id) + 2, args(y.id) + 2, arity - 2) < 0;
    };
    // A list is mostly a few sorted runs (the sorted prefix, then one run
    // per merged Delta): runs are merged pairwise, pass by pass, between two
    // buffers. Many short runs mean unordered data, which a plain sort
    // handles better.
    std::vector<size_t> runs{0};
    for (size_t i = list.sortedPrefix > 0 ? list.sortedPrefix : 1; i < keys.size(); ++i)
        if (less(keys[i], keys[i - 1])) runs.push_back(i);
    if (runs.size() * 16 > keys.size()) {
        const auto middle = keys.begin() + list.sortedPrefix;
        std::sort(middle, keys.end(), less);
        std::inplace_merge(keys.begin(), middle, keys.end(), less);
    } else if (runs.size() > 1) {
        runs.push_back(keys.size());
        std::vector<SORT_KEY> other(keys.size());
        while (runs.size() > 2) {
            std::vector<size_t> merged{0};
            size_t r = 0;
            for (; r + 2 < runs.size(); r += 2) {
                std::merge(keys.begin() + runs[r], keys.begin() + runs[r + 1], keys.begin() + runs[r + 1],
                           keys.begin() + runs[r + 2], other.begin() + runs[r], less);
                merged.push_back(runs[r + 2]);
            }
            if (r + 1 < runs.size()) {  // an odd run left: copied as it is
                std::copy(keys.begin() + runs[r], keys.begin() + runs[r + 1], other.begin() + runs[r]);
                merged.push_back(runs[r + 1]);
            }
            keys.swap(other);
            runs.swap(merged);
        }
    }
    for (size_t i = 0; i < keys.size(); ++i) list.ids[i] = keys[i].id;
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
