// GATOM: a ground atom as a 32-bit number in the process-wide
// GroundAtomsTable, given 0, 1, 2 ... in order of first creation. After
// instantiation the driver stores GroundAtomCount and freezes the table; a
// new ground atom after that is the internal error "freeze violation".
//
// Writers: the instantiators and the front-ends that build ground atoms.
// Readers: everyone after instantiation (per-atom arrays indexed by number).
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <unordered_set>

#include "atom.h"

namespace quarn {

class GATOM {
public:
    GATOM() = default;
    // Number of the ground atom, entering a deep copy of it when new.
    explicit GATOM(const ATOM& atom);
    static GATOM fromIndex(uint32_t i) {
        GATOM g;
        g.index = i;
        return g;
    }
    uint32_t getIndex() const { return index; }
    // The ATOM behind the number.
    const ATOM& getTheRealOne() const;
    bool isAggregate() const { return getTheRealOne().isAggregate(); }

    friend bool operator==(GATOM a, GATOM b) { return a.index == b.index; }
    friend bool operator<(GATOM a, GATOM b) { return a.index < b.index; }

private:
    uint32_t index = 0;
};

inline int compare(GATOM a, GATOM b) { return a.getIndex() < b.getIndex() ? -1 : (a.getIndex() > b.getIndex() ? 1 : 0); }
std::ostream& operator<<(std::ostream& out, GATOM a);

class GROUNDATOMSTABLE {
public:
    GROUNDATOMSTABLE() = default;
    GROUNDATOMSTABLE(const GROUNDATOMSTABLE&) = delete;  // the index refers to this object
    GROUNDATOMSTABLE& operator=(const GROUNDATOMSTABLE&) = delete;

    // (number, true when new); does not test the freeze.
    std::pair<uint32_t, bool> add(const ATOM& atom);
    // (number, found); never adds.
    std::pair<uint32_t, bool> find(const ATOM& atom) const;
    const ATOM& get(uint32_t i) const { return atoms[i]; }
    uint64_t size() const { return atoms.size(); }

private:
    struct Hash {
        using is_transparent = void;
        const GROUNDATOMSTABLE* table;
        size_t operator()(uint32_t i) const { return ATOM_hasher{}(table->atoms[i]); }
        size_t operator()(const ATOM& a) const { return ATOM_hasher{}(a); }
    };
    struct Equal {
        using is_transparent = void;
        const GROUNDATOMSTABLE* table;
        bool operator()(uint32_t a, uint32_t b) const { return a == b; }
        bool operator()(const ATOM& a, uint32_t b) const { return a == table->atoms[b]; }
        bool operator()(uint32_t a, const ATOM& b) const { return table->atoms[a] == b; }
    };

    std::deque<ATOM> atoms;  // number -> atom
    std::unordered_set<uint32_t, Hash, Equal> index{16, Hash{this}, Equal{this}};
};

extern GROUNDATOMSTABLE GroundAtomsTable;
// Number of ground atoms, stored by the driver after instantiation.
extern uint64_t GroundAtomCount;
// Set by the driver after instantiation; new ground atoms are then an error.
extern bool GroundAtomsFrozen;

}  // namespace quarn
