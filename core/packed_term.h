// PACKED_TERM: a ground term packed into 8 bytes, payload << 3 | kind, for
// flat argument arrays (the grounder's atom stores, the flat atom sets).
// Two ground terms are equal exactly when their packed values are
// (integers are interned by value), so packed tuples compare and hash as
// plain numbers; the order functions give the order of terms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "names_table.h"
#include "term.h"

namespace quarn {

using PACKED_TERM = uint64_t;
inline PACKED_TERM pack(const TERM& t) { return (t.getIndex() << 3) | uint64_t(t.getType()); }
inline TERM unpack(PACKED_TERM p) { return TERM(TERM::TYPE(p & 7), p >> 3); }

// The packed arguments of one atom, for a lookup or an insertion into a
// flat table: held inline up to PACKED_ARGS::INLINE arguments (no
// allocation for the atoms of any usual arity), on the heap beyond.
// Not copyable: it points into itself.
class PACKED_ARGS {
public:
    static constexpr size_t INLINE = 16;
    PACKED_ARGS(const TERM* terms, size_t n) : args(inlineArgs), count(unsigned(n)) {
        if (n > INLINE) {
            heapArgs.resize(n);
            args = heapArgs.data();
        }
        for (size_t i = 0; i < n; ++i) args[i] = pack(terms[i]);
    }
    explicit PACKED_ARGS(const std::vector<TERM>& terms) : PACKED_ARGS(terms.data(), terms.size()) {}
    PACKED_ARGS(const PACKED_ARGS&) = delete;
    PACKED_ARGS& operator=(const PACKED_ARGS&) = delete;

    const PACKED_TERM* data() const { return args; }
    unsigned size() const { return count; }

private:
    PACKED_TERM inlineArgs[INLINE];
    std::vector<PACKED_TERM> heapArgs;
    PACKED_TERM* args;
    unsigned count;
};

// Three-way order of two packed terms as compare(TERM, TERM) gives it.
inline int compareTerms(PACKED_TERM a, PACKED_TERM b) {
    if (a == b) return 0;
    const uint64_t ka = a & 7, kb = b & 7;
    if (ka != kb) return ka < kb ? -1 : 1;
    if (ka == TERM::INTEGER) {
        const int32_t x = IntegersTable.getValue(a >> 3), y = IntegersTable.getValue(b >> 3);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a < b ? -1 : 1;
}

// One number per packed term, ordered as compareTerms orders the terms:
// the kind in the top bits, below it the integer's value (biased to
// unsigned) or the table index. Equal numbers are equal terms.
inline uint64_t termOrderKey(PACKED_TERM p) {
    const uint64_t kind = p & 7;
    const uint64_t rest =
        kind == TERM::INTEGER ? uint64_t(uint32_t(IntegersTable.getValue(p >> 3)) ^ 0x80000000u) : p >> 3;
    return kind << 61 | rest;
}

// Three-way order of two argument tuples of the same length, as the order
// of atoms of one predicate.
inline int compareTuples(const PACKED_TERM* a, const PACKED_TERM* b, unsigned arity) {
    for (unsigned i = 0; i < arity; ++i)
        if (int c = compareTerms(a[i], b[i])) return c;
    return 0;
}

}  // namespace quarn
