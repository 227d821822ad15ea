// COST: the cost of an interpretation under weak constraints, one unsigned
// 32-bit total per weak-constraint level (the total of level L at position
// L - 1), weights multiplied by 1000. The cost bound ("-costbound=") and the
// base cost (the weak constraints violated in every answer set) have the same
// form; a level without bound holds COST::NO_BOUND.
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
    static constexpr uint32_t NO_BOUND = 4294967295u;

    COST() = default;
    // `levels` entries, each `value`.
    explicit COST(unsigned levels, uint32_t value = 0) : totals(levels, value) {}

    unsigned getLevels() const { return unsigned(totals.size()); }
    bool empty() const { return totals.empty(); }
    // The total of level L at position L - 1, [0, getLevels()).
    uint32_t& operator[](size_t position) { return totals[position]; }
    uint32_t operator[](size_t position) const { return totals[position]; }
    // Adds a weight to level `level` (from 1); the sum wraps as unsigned.
    void add(unsigned level, uint32_t weight) { totals[level - 1] += weight; }
    void clear() { totals.clear(); }
    const uint32_t* data() const { return totals.data(); }

    // Order of costs: the entries compare from the highest level down, as
    // unsigned numbers; the first level that differs decides. A level that
    // one of the two lacks counts as 0. Negative when a is below b.
    friend int compare(const COST& a, const COST& b) {
        size_t i = a.totals.size() > b.totals.size() ? a.totals.size() : b.totals.size();
        while (i-- > 0) {
            const uint32_t x = i < a.totals.size() ? a.totals[i] : 0;
            const uint32_t y = i < b.totals.size() ? b.totals[i] : 0;
            if (x != y) return x < y ? -1 : 1;
        }
        return 0;
    }
    friend bool operator==(const COST& a, const COST& b) { return compare(a, b) == 0; }
    friend bool operator<(const COST& a, const COST& b) { return compare(a, b) < 0; }

private:
    std::vector<uint32_t> totals;  // [0, levels)
};

}  // namespace quarn
