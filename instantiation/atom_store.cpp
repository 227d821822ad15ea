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

}  // namespace

uint32_t PREDICATE_ATOMS::find(const PACKED_TERM* tuple) const {
    if (slots.empty()) return NO_ATOM;
    const uint64_t h = hashOf(tuple);
    const uint32_t tag = uint32_t(h >> 32);
    const size_t mask = slots.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
        const uint64_t slot = slots[s];
        if (slot == EMPTY_SLOT) return NO_ATOM;
        if (slotTag(slot) == tag && std::equal(tuple, tuple + arity, args(slotId(slot)))) return slotId(slot);
    }
}

void PREDICATE_ATOMS::grow() {
    std::vector<uint64_t> bigger(slots.empty() ? 16 : slots.size() * 2, EMPTY_SLOT);
    const size_t mask = bigger.size() - 1;
    for (const uint64_t slot : slots) {
        if (slot == EMPTY_SLOT) continue;
        const uint64_t h = hashOf(args(slotId(slot)));
        size_t s = h & mask;
        while (bigger[s] != EMPTY_SLOT) s = (s + 1) & mask;
        bigger[s] = slot;
    }
    slots.swap(bigger);
}

uint32_t PREDICATE_ATOMS::insert(const PACKED_TERM* tuple) {
    if ((size_t(size()) + 1) * 2 > slots.size()) grow();
    const uint64_t h = hashOf(tuple);
    const uint32_t tag = uint32_t(h >> 32);
    const size_t mask = slots.size() - 1;
    size_t s = h & mask;
    for (;; s = (s + 1) & mask) {
        const uint64_t slot = slots[s];
        if (slot == EMPTY_SLOT) break;
        if (slotTag(slot) == tag && std::equal(tuple, tuple + arity, args(slotId(slot)))) return slotId(slot);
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
    auto less = [this](uint32_t a, uint32_t b) { return compareTuples(args(a), args(b), arity) < 0; };
    const auto middle = list.ids.begin() + list.sortedPrefix;
    std::sort(middle, list.ids.end(), less);
    std::inplace_merge(list.ids.begin(), middle, list.ids.end(), less);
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
