// BODY_BUILDER: the body of a statement while the parser reads it. Literals
// arrive in reading order; an equal literal (same atom, same sign) already
// read is dropped. The finished conjunction holds the positive literals, then
// the negative ones, each in reading order, as TCONJUNCTION::addUnique would
// leave it, but each literal costs constant time, so a body of any length is
// read in linear time.
//
// Written by the parser's body productions; finish() hands the conjunction
// to the statement action that consumes the body.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/rule.h"

namespace quarn {

class BODY_BUILDER {
public:
    BODY_BUILDER();
    // The set refers back to this object: it stays where it was made.
    BODY_BUILDER(const BODY_BUILDER&) = delete;
    BODY_BUILDER& operator=(const BODY_BUILDER&) = delete;

    void addUnique(LITERAL literal);
    CONJUNCTION finish();

private:
    // A literal read: its sign and its position among the literals of that
    // sign.
    struct Key {
        bool negative;
        uint32_t index;
    };
    struct KeyHash {
        const BODY_BUILDER* builder;
        size_t operator()(const Key& k) const;
    };
    struct KeyEqual {
        const BODY_BUILDER* builder;
        bool operator()(const Key& a, const Key& b) const;
    };
    const LITERAL& at(const Key& k) const { return (k.negative ? negatives : positives)[k.index]; }

    std::vector<LITERAL> positives;  // in reading order
    std::vector<LITERAL> negatives;  // in reading order
    std::unordered_set<Key, KeyHash, KeyEqual> seen;
};

}  // namespace quarn
