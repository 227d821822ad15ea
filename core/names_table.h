// Interning tables for names and integers. An index is handed out 0, 1, 2 ...
// in order of first interning and never changes; nothing is ever removed.
//
// Process-wide instances (defined in globals.cpp, in start-up order):
//   ConstantsTable  symbolic and quoted-string constants (quotes kept)
//                   written by the parser, database import, front-ends
//   IntegersTable   32-bit integers; written by the parser, built-ins,
//                   aggregates, atom copies and the grounder
//   FunctorsTable   function symbols of function terms; written by the parser
//   NamedConstants  "#const" definitions; written by the parser only
// Everyone may read them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "large_table_allocator.h"
#include "term.h"

namespace quarn {

using NAMES_ITEM = std::string;

// Hash of a name: h := 5h + c over its bytes taken as signed 8-bit values.
struct NAMES_ITEM_hasher {
    size_t operator()(std::string_view s) const {
        uint64_t h = 0;
        for (char c : s) h = 5 * h + uint64_t(int64_t(static_cast<signed char>(c)));
        return size_t(h);
    }
};

template <typename ITEM>
class NAMESTABLE {
public:
    // Interns a name: (its index, true when it was new).
    std::pair<uint64_t, bool> add(std::string_view name) {
        auto it = index.find(name);
        if (it != index.end()) return {it->second, false};
        const uint64_t i = items.size();
        items.emplace_back(name);
        index.emplace(std::string_view(items.back()), i);
        return {i, true};
    }
    // (index, found); never adds.
    std::pair<uint64_t, bool> find(std::string_view name) const {
        auto it = index.find(name);
        if (it == index.end()) return {0, false};
        return {it->second, true};
    }
    // Name of index i, [0, size()).
    const ITEM& getItem(uint64_t i) const { return items[i]; }
    uint64_t size() const { return items.size(); }
    // Gives index i (< size()) a new name, which must not be interned yet:
    // getItem(i) answers it from now on, and both names find i.
    void rename(uint64_t i, std::string_view name) {
        retired.emplace_back(items[i]);
        index.erase(std::string_view(items[i]));
        index.emplace(std::string_view(retired.back()), i);
        items[i] = ITEM(name);
        index.emplace(std::string_view(items[i]), i);
    }

private:
    std::deque<ITEM> items;    // deque: elements never move, so the keys below stay valid
    std::deque<ITEM> retired;  // former names of renamed entries, still keys of `index`
    std::unordered_map<std::string_view, uint64_t, NAMES_ITEM_hasher> index;
};

// Integers in [0, direct.size()), the usual numbers and identifiers of
// data, are found by value in a direct array of indices (grown by doubling
// while it stays dense enough, up to DIRECT_LIMIT); all others through an
// open-addressing table (linear probing, at most half full, doubled when it
// would be fuller) whose slots hold the value beside its index. Either way
// a look-up reads one entry and interning allocates nothing but the growth
// of arrays.
class INTEGERSTABLE {
public:
    std::pair<uint64_t, bool> add(int32_t value) {
        const uint32_t u = uint32_t(value);
        if (u >= direct.size() && u < DIRECT_LIMIT) growDirect(u);
        if (u < direct.size()) {
            uint32_t& d = direct[u];
            if (d != NO_INDEX) return {d, false};
            d = uint32_t(values.size());
            values.push_back(value);
            return {d, true};
        }
        if (2 * (hashed + 1) > slots.size()) grow();
        const size_t mask = slots.size() - 1;
        for (size_t h = slotOf(value, mask);; h = (h + 1) & mask) {
            const uint64_t s = slots[h];
            if (s == EMPTY) {
                const uint64_t i = values.size();
                slots[h] = entry(value, i);
                values.push_back(value);
                ++hashed;
                return {i, true};
            }
            if (int32_t(uint32_t(s >> 32)) == value) return {s & 0xFFFFFFFFu, false};
        }
    }
    // Value of index i, [0, size()).
    int32_t getValue(uint64_t i) const { return values[i]; }
    uint64_t size() const { return values.size(); }

private:
    static constexpr uint32_t DIRECT_LIMIT = uint32_t(1) << 22;
    static constexpr uint32_t NO_INDEX = UINT32_MAX;
    // A slot: the value in the upper half, its index in the lower; EMPTY
    // has an index no table reaches.
    static constexpr uint64_t EMPTY = UINT64_MAX;
    static uint64_t entry(int32_t value, uint64_t i) { return uint64_t(uint32_t(value)) << 32 | i; }
    static size_t slotOf(int32_t value, size_t mask) {
        return size_t((uint64_t(uint32_t(value)) * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    }
    // Makes the direct array cover `value` when it stays at most four
    // entries per value interned (4096 at least); the values it now covers
    // get their entries, whether they were looked up there or in `slots`.
    void growDirect(uint32_t value) {
        size_t n = 256;
        while (n <= value) n *= 2;
        if (n > std::max<size_t>(4096, 4 * (values.size() + 1))) return;
        direct.assign(n, NO_INDEX);
        for (uint32_t i = 0; i < values.size(); ++i)
            if (uint32_t(values[i]) < n) direct[uint32_t(values[i])] = i;
    }
    // Re-places the entries of `slots` in a table twice as large.
    void grow() {
        std::vector<uint64_t, LARGE_TABLE_ALLOCATOR<uint64_t>> larger(slots.empty() ? 64 : 2 * slots.size(), EMPTY);
        const size_t mask = larger.size() - 1;
        for (const uint64_t s : slots) {
            if (s == EMPTY) continue;
            size_t h = slotOf(int32_t(uint32_t(s >> 32)), mask);
            while (larger[h] != EMPTY) h = (h + 1) & mask;
            larger[h] = s;
        }
        slots.swap(larger);
    }

    std::vector<int32_t, LARGE_TABLE_ALLOCATOR<int32_t>> values;   // by index, [0, size())
    std::vector<uint32_t, LARGE_TABLE_ALLOCATOR<uint32_t>> direct;  // index of each value below it, or NO_INDEX
    std::vector<uint64_t, LARGE_TABLE_ALLOCATOR<uint64_t>> slots;   // other values' entries or EMPTY; a power of two long
    uint64_t hashed = 0;                                             // number of entries in `slots`
};

extern NAMESTABLE<NAMES_ITEM> ConstantsTable;
extern INTEGERSTABLE IntegersTable;
extern NAMESTABLE<NAMES_ITEM> FunctorsTable;
extern std::unordered_map<NAMES_ITEM, TERM, NAMES_ITEM_hasher> NamedConstants;

// The characters of a constant's name in ConstantsTable: a quoted string
// without its enclosing double quotes, any other name as it is.
inline std::string_view constantText(std::string_view name) {
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return name;
}

}  // namespace quarn
