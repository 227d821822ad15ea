// Sets of atoms:
//   ATOMSET    an ordered set of atoms (the order of atoms)
//   VATOMSET   one ATOMSET per predicate index: the facts (EDB), the two
//              halves of the instantiation's interpretation, answer sets
//   INTERPRET  a true and an undefined VATOMSET; other atoms are false
//   GATOMSET   one byte per ground atom (GroundAtomCount bytes)
#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <utility>
#include <vector>

#include "atom.h"
#include "rule.h"

namespace quarn {

class ATOMSET {
public:
    using Set = std::set<ATOM, ATOM_less>;
    using const_iterator = Set::const_iterator;

    // A cursor over the atoms of one predicate.
    struct FIND_RESULT {
        const NAMES_ITEM* name = nullptr;
        const_iterator current;
        const_iterator end;
        bool atEnd() const { return current == end; }
    };

    std::pair<const_iterator, bool> insert(const ATOM& a) { return atoms.insert(a); }
    std::pair<const_iterator, bool> insert(ATOM&& a) { return atoms.insert(std::move(a)); }
    bool contains(const ATOM& a) const { return atoms.count(a) != 0; }
    // Set union.
    void add(const ATOMSET& other) { atoms.insert(other.atoms.begin(), other.atoms.end()); }
    size_t size() const { return atoms.size(); }
    bool empty() const { return atoms.empty(); }
    const_iterator begin() const { return atoms.begin(); }
    const_iterator end() const { return atoms.end(); }
    void clear() { atoms.clear(); }

private:
    Set atoms;
};

class VATOMSET {
public:
    // Grows to the number of predicates, then inserts a copy of the atom
    // into its predicate's set: (position, inserted).
    std::pair<ATOMSET::const_iterator, bool> add(const ATOM& a);
    bool contains(const ATOM& a) const;
    // Cursor over the atoms of a's predicate (a's arguments are not used).
    ATOMSET::FIND_RESULT find(const ATOM& a) const;
    // Prints the uncensored atoms, ", " before each when something was
    // printed before (printedBefore, then its own output); answers whether
    // anything has been printed in total. No braces, no end of line.
    bool printCensored(std::ostream& out, bool printedBefore) const;

    // Per-predicate access; size() may be below the number of predicates.
    size_t size() const { return sets.size(); }
    const ATOMSET& operator[](size_t pred) const { return sets[pred]; }
    ATOMSET& operator[](size_t pred) { return sets[pred]; }
    // Total number of atoms.
    size_t count() const;
    bool empty() const { return count() == 0; }
    void clear() { sets.clear(); }

private:
    std::vector<ATOMSET> sets;
};

class INTERPRET {
public:
    // Positive literal: its atom is true. Negative: neither true nor undefined.
    bool isTrue(const LITERAL& l) const;

    VATOMSET positive;
    VATOMSET undefined;
};

class GATOMSET {
public:
    // An empty set over GroundAtomCount atoms.
    GATOMSET();
    void add(GATOM a) { bytes[a.getIndex()] = 1; }
    void remove(GATOM a) { bytes[a.getIndex()] = 0; }
    bool contains(GATOM a) const { return bytes[a.getIndex()] != 0; }
    size_t size() const { return bytes.size(); }
    // Lexicographic over the bytes, each taken as a signed 8-bit value.
    friend bool operator<(const GATOMSET& a, const GATOMSET& b);
    friend bool operator==(const GATOMSET& a, const GATOMSET& b) { return a.bytes == b.bytes; }

private:
    std::vector<signed char> bytes;
};

}  // namespace quarn
