// LITERAL_MARKS: which ground literals the body being built already holds,
// so that each literal is added once in constant time however long the body
// is (a scan of the body per literal made long bodies quadratic). One bit per
// sign per ground atom number; reset() clears just the bits set since the
// last reset, so one object serves body after body without new allocation.
//
// Owned by the grounder (one for the whole run) and by the propositional
// path (one per program).
#pragma once

#include <cstdint>
#include <vector>

#include "core/ground_atom.h"

namespace quarn {

class LITERAL_MARKS {
public:
    // True when the literal was not marked yet; it is marked now.
    bool mark(GATOM atom, bool negative) {
        const uint32_t i = atom.getIndex();
        if (i >= bits.size()) bits.resize(size_t(i) + 1 + bits.size() / 2, 0);
        const uint8_t bit = negative ? 2 : 1;
        if (bits[i] & bit) return false;
        if (bits[i] == 0) touched.push_back(i);
        bits[i] |= bit;
        return true;
    }
    void reset() {
        for (uint32_t i : touched) bits[i] = 0;
        touched.clear();
    }

private:
    std::vector<uint8_t> bits;      // per ground atom number: 1 positive, 2 negative marked
    std::vector<uint32_t> touched;  // atom numbers with a bit set
};

}  // namespace quarn
