// Sets of atoms:
//   ATOMSET    an ordered set of atoms (the order of atoms); either a
//              tree of ATOMs or, for the sets the grounder fills, a flat
//              sorted array of the packed arguments of one predicate
//   VATOMSET   one ATOMSET per predicate index: the facts (EDB), the two
//              halves of the instantiation's interpretation, answer sets
//   INTERPRET  a true and an undefined VATOMSET; other atoms are false
//   GATOMSET   one byte per ground atom (GroundAtomCount bytes)
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "atom.h"
#include "large_table_allocator.h"
#include "packed_term.h"
#include "rule.h"

namespace quarn {

class ATOMSET {
public:
    using Set = std::set<ATOM, ATOM_less>;

    // Input iterator over the atoms in the order of atoms. Over a flat set
    // the atom is made inside the iterator: a reference to it stays valid
    // only until the iterator moves or ends, so algorithms that keep
    // references across steps (which a forward iterator would allow) must
    // not be used; keep a copy to hold on to an atom.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ATOM;
        using difference_type = std::ptrdiff_t;
        using pointer = const ATOM*;
        using reference = const ATOM&;

        const_iterator() = default;
        reference operator*() const { return flat ? flatAtom() : *it; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            if (flat)
                ++position;
            else
                ++it;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.it == b.it && a.position == b.position;
        }

    private:
        friend class ATOMSET;
        const ATOM& flatAtom() const;

        Set::const_iterator it{};        // an ordinary set: the position
        const ATOMSET* flat = nullptr;   // a flat set: the set,
        uint32_t position = 0;           // the atom's number in it,
        mutable ATOM current;            // and the atom, made on demand
        mutable uint32_t made = ~0u;     // number of the atom in `current`
    };

    // A cursor over the atoms of one predicate.
    struct FIND_RESULT {
        const NAMES_ITEM* name = nullptr;
        const_iterator current;
        const_iterator end;
        bool atEnd() const { return current == end; }
    };

    ATOMSET() = default;

    std::pair<const_iterator, bool> insert(const ATOM& a);
    std::pair<const_iterator, bool> insert(ATOM&& a);
    bool contains(const ATOM& a) const;
    // Set union.
    void add(const ATOMSET& other);
    size_t size() const { return isFlat ? flatCount : atoms.size(); }
    bool empty() const { return size() == 0; }
    const_iterator begin() const;
    const_iterator end() const;
    void clear();

    // Flat form, for the large sets made after instantiation: atoms of one
    // predicate whose arguments are stored inline, one after the other, in
    // the order of atoms. appendFlat adds an atom of `predicate` (with
    // `arity` arguments, packed) after the others; an empty set becomes
    // flat. An atom that does not go at the end of a flat set, or into a
    // set that holds atoms already in the ordinary form, turns the set
    // into the ordinary form, so the result is always the same set.
    void appendFlat(uint64_t predicate, unsigned arity, const PACKED_TERM* args);
    // Room for n more flat atoms of `arity` arguments.
    void reserveFlat(size_t n, unsigned arity);
    bool flatForm() const { return isFlat; }
    // A flat set's arguments: size() atoms of flatArityOf() arguments each,
    // one after the other in the order of atoms. Valid until the set changes.
    const PACKED_TERM* flatData() const {
        settle();
        return flatArguments.data();
    }
    unsigned flatArityOf() const { return flatArity; }
    // Puts a set of plain atoms of one predicate and arity into the flat
    // form; any other set stays as it is.
    void compact();

    // The fact path: adds a ground atom of `predicate` (`arity` packed
    // arguments) in any order, without an allocation per atom. An empty or
    // flat set of that predicate gathers such atoms flat as they come,
    // finding duplicates by hashing; they are sorted into the order of
    // atoms once, when the set is next read. Any other set takes the atom
    // as insert does. The set is the same either way.
    void addFact(uint64_t predicate, unsigned arity, const PACKED_TERM* args);

private:
    // Moves the flat atoms into the ordinary form.
    void thaw();
    // Sorts flat atoms gathered by addFact into the order of atoms; every
    // reader calls it first. Changes the representation only.
    void settle() const {
        if (unsorted) sortGathered();
    }
    void sortGathered() const;
    // The hash index over the flat atoms: the position of the atom with
    // these arguments, or appends `position` as its entry when none has them.
    uint32_t findOrIndex(const PACKED_TERM* args, uint32_t position) const;
    void rebuildIndex(size_t slotCount) const;
    const PACKED_TERM* flatArgs(uint32_t i) const { return flatArguments.data() + size_t(i) * flatArity; }

    Set atoms;  // the ordinary form; empty while flat
    bool isFlat = false;
    uint64_t flatPredicate = 0;
    unsigned flatArity = 0;
    uint32_t flatCount = 0;
    // [0, flatCount * flatArity); mutable: settle() reorders the atoms
    mutable std::vector<PACKED_TERM, LARGE_TABLE_ALLOCATOR<PACKED_TERM>> flatArguments;
    // While unsorted, flat atoms gathered by addFact are in the order they
    // came, and factSlots (a power of two long, at most half full) holds for
    // each atom the upper half of its hash beside its position (the lower
    // half), or NO_SLOT; both are reset when sorted.
    static constexpr uint32_t NO_ATOM = UINT32_MAX;
    static constexpr uint64_t NO_SLOT = UINT64_MAX;
    mutable bool unsorted = false;
    mutable std::vector<uint64_t, LARGE_TABLE_ALLOCATOR<uint64_t>> factSlots;
};

class VATOMSET {
public:
    // Dense: a slot per predicate up to the highest one added, for the sets
    // over the whole program (facts, interpretations, answer sets). Sparse:
    // room only for the predicates given atoms, for the many small sets of
    // one kind (the facts of each object, a few predicates among those of
    // every object). Both behave alike; only their memory differs.
    enum LAYOUT { DENSE, SPARSE };
    VATOMSET() = default;
    explicit VATOMSET(LAYOUT layout) : sparse(layout == SPARSE) {}

    // Inserts a copy of the atom into its predicate's set: (position,
    // inserted). A dense set first grows to the number of predicates.
    std::pair<ATOMSET::const_iterator, bool> add(const ATOM& a);
    bool contains(const ATOM& a) const;
    // Cursor over the atoms of a's predicate (a's arguments are not used).
    ATOMSET::FIND_RESULT find(const ATOM& a) const;
    // Prints the uncensored atoms, ", " before each when something was
    // printed before (printedBefore, then its own output); answers whether
    // anything has been printed in total. No braces, no end of line.
    bool printCensored(std::ostream& out, bool printedBefore) const;

    // Per-predicate access. size() is 1 + the highest predicate that may
    // have atoms here, and may be below the number of predicates; a
    // predicate below it may have no set of its own (an empty one is seen).
    size_t size() const { return sparse ? sparseEnd : sets.size(); }
    const ATOMSET& operator[](size_t pred) const;
    // A sparse set makes room for the predicate (as `of`).
    ATOMSET& operator[](size_t pred) { return sparse ? of(pred) : sets[pred]; }
    // The set of a predicate, made when missing (a dense set grows to the
    // number of predicates first).
    ATOMSET& of(uint64_t pred);
    // The set of a predicate when it has one, else null; never makes one.
    const ATOMSET* lookup(uint64_t pred) const;
    ATOMSET* lookup(uint64_t pred) { return const_cast<ATOMSET*>(std::as_const(*this).lookup(pred)); }
    // The first predicate from `pred` on that may have atoms, size() when
    // none: for (p = s.next(0); p < s.size(); p = s.next(p + 1)) visits a
    // sparse set's predicates only.
    size_t next(size_t pred) const;
    // Total number of atoms.
    size_t count() const;
    // Puts every set that can take it into the flat form (ATOMSET::compact).
    void compact();
    // The fact path (ATOMSET::addFact) for a plain atom; an aggregate atom
    // is added as by add.
    void addFact(const ATOM& a);
    // The same for a plain atom given as its predicate and packed arguments.
    void addFact(uint64_t predicate, unsigned arity, const PACKED_TERM* args);
    bool empty() const { return count() == 0; }
    void clear() {
        sets.clear();
        sparseSets.clear();
        sparseEnd = 0;
    }

private:
    bool sparse = false;
    std::vector<ATOMSET> sets;                // dense: by predicate
    std::map<uint64_t, ATOMSET> sparseSets;   // sparse: the predicates given a set
    size_t sparseEnd = 0;                     // sparse: 1 + the highest of them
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
