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

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

class INTEGERSTABLE {
public:
    std::pair<uint64_t, bool> add(int32_t value) {
        auto [it, inserted] = index.try_emplace(value, values.size());
        if (inserted) values.push_back(value);
        return {it->second, inserted};
    }
    // Value of index i, [0, size()).
    int32_t getValue(uint64_t i) const { return values[i]; }
    uint64_t size() const { return values.size(); }

private:
    std::vector<int32_t> values;
    std::unordered_map<int32_t, uint64_t> index;
};

extern NAMESTABLE<NAMES_ITEM> ConstantsTable;
extern INTEGERSTABLE IntegersTable;
extern NAMESTABLE<NAMES_ITEM> FunctorsTable;
extern std::unordered_map<NAMES_ITEM, TERM, NAMES_ITEM_hasher> NamedConstants;

}  // namespace quarn
