// COST: the cost of an interpretation under weak constraints, one unsigned
// 64-bit total per weak-constraint level (the total of level L at position
// L - 1), weights multiplied by 1000. The cost bound ("-costbound=") and the
// base cost (the weak constraints violated in every answer set) have the same
// form; a level without bound holds COST::NO_BOUND.
//
// A weight is below 2^31 and there are fewer than 2^32 ground weak
// constraints, so every reachable total is below 2^63: sums never wrap, and
// NO_BOUND lies above every total.
//
// Every cost holds one total per level from 1 up to the highest level used,
// and the cost line prints each of them, so levels are limited to
// MAX_LEVEL: the input refuses a higher one, and so does instantiation
// when a variable binds it.
//
// Built by the driver (bound and base cost) and by the model generator (the
// cost of its interpretations, its branch-and-bound bound); read by the
// answer-set callbacks for the cost line. Copies are deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarn {

class COST {
public:
    static constexpr uint64_t NO_BOUND = UINT64_MAX;
    static constexpr int32_t MAX_LEVEL = 1000;

    COST() = default;
    // `levels` entries, each `value`.
    explicit COST(unsigned levels, uint64_t value = 0) : totals(levels, value) {}

    unsigned getLevels() const { return unsigned(totals.size()); }
    bool empty() const { return totals.empty(); }
    // The total of level L at position L - 1, [0, getLevels()).
    uint64_t& operator[](size_t position) { return totals[position]; }
    uint64_t operator[](size_t position) const { return totals[position]; }
    // Adds a weight to level `level` (from 1).
    void add(unsigned level, uint64_t weight) { totals[level - 1] += weight; }
    void clear() { totals.clear(); }
    const uint64_t* data() const { return totals.data(); }

    // Order of costs: the entries compare from the highest level down, as
    // unsigned numbers; the first level that differs decides. A level that
    // one of the two lacks counts as 0. Negative when a is below b.
    friend int compare(const COST& a, const COST& b) {
        size_t i = a.totals.size() > b.totals.size() ? a.totals.size() : b.totals.size();
        while (i-- > 0) {
            const uint64_t x = i < a.totals.size() ? a.totals[i] : 0;
            const uint64_t y = i < b.totals.size() ? b.totals[i] : 0;
            if (x != y) return x < y ? -1 : 1;
        }
        return 0;
    }
    friend bool operator==(const COST& a, const COST& b) { return compare(a, b) == 0; }
    friend bool operator<(const COST& a, const COST& b) { return compare(a, b) < 0; }

private:
    std::vector<uint64_t> totals;  // [0, levels)
};

}  // namespace quarn
