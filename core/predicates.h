// PREDICATE_NAMES: the process-wide predicate table. Interns every predicate
// name once and keeps, per predicate index, its kind, its arity (fixed at
// first interning) and whether its atoms are hidden from printed output.
//
// PredicatesTable is the program's instance (globals.cpp); every maker of
// atoms writes it through ATOM's constructor or add(); kinds are also raised
// by rule storing (setKind). The planning front-end keeps private instances.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "names_table.h"

namespace quarn {

class PREDICATE_NAMES {
public:
    enum TYPE : int32_t { UNKNOWN = 0, EDB = 1, IDB = 2, BUILTIN = 3, AGGREGATE = 4, QUERY = 5 };

    // (index, found); never adds.
    std::pair<uint64_t, bool> find(std::string_view name) const { return names.find(name); }
    // Interns a name with an arity and a kind: (index, ok). A known name is
    // ok when the arity agrees and the kind is UNKNOWN, equal, or replaces a
    // stored UNKNOWN; otherwise nothing changes. Never prints.
    std::pair<uint64_t, bool> add(std::string_view name, unsigned arity, TYPE kind);

    // Interns a name without checks: (index, true when new). A new name gets
    // the given arity and kind and its hidden bit; a known one is unchanged.
    std::pair<uint64_t, bool> intern(std::string_view name, unsigned arity, TYPE kind);

    const NAMES_ITEM& getName(uint64_t i) const { return names.getItem(i); }
    TYPE getKind(uint64_t i) const { return kinds[i]; }
    void setKind(uint64_t i, TYPE kind) { kinds[i] = kind; }
    unsigned getArity(uint64_t i) const { return arities[i]; }
    // Changes a recorded arity: only the object rewriting does, when it adds
    // the object argument to the atoms of a predicate.
    void setArity(uint64_t i, unsigned arity) { arities[i] = arity; }
    bool isHidden(uint64_t i) const { return hidden[i]; }
    uint64_t size() const { return names.size(); }
    // Predicate i prints under `name` from now on; the old name still finds
    // it. `name` must not be a predicate name yet. Kind, arity and the
    // hidden flag stay.
    void rename(uint64_t i, std::string_view name) { names.rename(i, name); }

    // The hidden-name rule, applied once at first interning: a non-built-in
    // name beginning with "\"_", "aux#", "#", "__" or "magic#".
    static bool hiddenName(std::string_view name, TYPE kind);

private:
    NAMESTABLE<NAMES_ITEM> names;
    std::vector<TYPE> kinds;         // [0, size())
    std::vector<unsigned> arities;   // [0, size())
    std::vector<bool> hidden;        // [0, size())
};

extern PREDICATE_NAMES PredicatesTable;

// The predicate of kind QUERY: the head of the rule that query preparation
// (driver/query.h) makes of a query; the reasoning callbacks read its atoms
// as the answers, Magic Sets start from its rule.
inline constexpr std::string_view QueryPredicateName = "#query";

}  // namespace quarn
