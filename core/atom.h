// ATOM: an atom as written or derived, ground or not: a predicate index into
// PredicatesTable with its argument terms, or, for an aggregate predicate
// ("#count", ...), an owned AGGREGATEATOM instead of arguments. Atoms own
// their contents; copies are deep.
//
// Atom order (compare): predicate index (order of first interning), then
// fewer arguments first, then arguments by the order of terms; aggregate
// atoms by their guards, flags, functions and ground sets.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string_view>
#include <vector>

#include "predicates.h"
#include "term.h"

namespace quarn {

class AGGREGATEATOM;

class ATOM {
public:
    ATOM();
    // Interns the predicate with arity args.size() and the given kind. A known
    // predicate with another arity prints
    //   "<name>, first used with arity <a>, now seen with arity <n>."
    // and ends the process with status 1; equal arities with two different
    // set kinds is the internal error "ATOM constructor". Both checks are
    // skipped for the QUERY kind.
    ATOM(std::string_view name, std::vector<TERM> args, PREDICATE_NAMES::TYPE kind);
    // The same interning and checks for a predicate of `arity` arguments,
    // without making an atom: its index (the parser's fact path).
    static uint64_t internPredicate(std::string_view name, unsigned arity, PREDICATE_NAMES::TYPE kind);
    ATOM(std::string_view name, PREDICATE_NAMES::TYPE kind) : ATOM(name, std::vector<TERM>{}, kind) {}
    // An aggregate atom of the aggregate predicate `name`; takes ownership.
    ATOM(std::string_view name, std::unique_ptr<AGGREGATEATOM> aggregate);
    // Atom of an already interned predicate; no checks.
    ATOM(uint64_t predicate, std::vector<TERM> args);
    // Copy under a substitution: bound variables are replaced by their
    // values, compound terms by their instances; aggregate guards become
    // inclusive integers (a strict lower guard 2147483647 stays strict) and
    // the function is copied under the substitution.
    ATOM(const ATOM& atom, const TERM* substitution);

    ATOM(const ATOM& other);
    ATOM(ATOM&& other) noexcept;
    ATOM& operator=(const ATOM& other);
    ATOM& operator=(ATOM&& other) noexcept;
    ~ATOM();

    uint64_t getPredIndex() const { return predicate; }
    const NAMES_ITEM& getName() const { return PredicatesTable.getName(predicate); }
    PREDICATE_NAMES::TYPE getKind() const { return PredicatesTable.getKind(predicate); }
    bool isAggregate() const { return aggregate != nullptr; }
    bool isBuiltin() const { return getKind() == PREDICATE_NAMES::BUILTIN; }
    const std::vector<TERM>& getParams() const { return params; }
    std::vector<TERM>& getParamsForUpdate() { return params; }
    const AGGREGATEATOM& getAggregate() const { return *aggregate; }
    AGGREGATEATOM& getAggregate() { return *aggregate; }
    // True when no argument holds a variable, at any depth.
    bool isGround() const;

    // Replaces the arguments by a copy (aggregate payload left alone).
    void setParams(const std::vector<TERM>& args) { params = args; }
    // Replaces the payload by a deep copy of the aggregate record, or none.
    void setAggregate(const AGGREGATEATOM* a);

    // True when the atom must not appear in printed answer sets: hidden
    // predicate, or not admitted by "-filter=" / "-pfilter=".
    bool isCensored() const;
    // True when the complementary name ("-p" for p, p for "-p") is a predicate.
    bool occursComplementary() const;
    // Prints the atom, leaving out the first argument (the object) when the
    // complementary predicate exists.
    std::ostream& printWithoutObjectID(std::ostream& out) const;
    // When `name` is a known predicate, sets `result` to an atom of it with
    // the given arguments and answers true; never creates a predicate.
    static bool getAtomByPredName(std::string_view name, const std::vector<TERM>& args, ATOM& result);

private:
    uint64_t predicate = 0;
    std::vector<TERM> params;                 // arguments; empty for an aggregate
    std::unique_ptr<AGGREGATEATOM> aggregate;  // set only for aggregate predicates
};

// ATOM::isCensored and ATOM::occursComplementary for the atoms of a
// predicate: both depend on the predicate alone.
bool isCensoredPredicate(uint64_t predicate);
bool occursComplementary(uint64_t predicate);

// Whether the atoms are p(args) and -p(args), in either order: strong
// negations of each other. Never true for an aggregate atom.
bool strongComplements(const ATOM& x, const ATOM& y);

// Three-way comparison: negative when a orders before b, 0 when equal.
int compare(const ATOM& a, const ATOM& b);
inline bool operator==(const ATOM& a, const ATOM& b) { return compare(a, b) == 0; }
struct ATOM_less {
    bool operator()(const ATOM& a, const ATOM& b) const { return compare(a, b) < 0; }
};
// h := 5h + c over the predicate name's bytes (signed), then, except for
// aggregates, h := 5h + v per argument (~index for integers, index + 2^63-1
// for compound terms, index for constants, 0 otherwise); wrapping 64-bit.
// The value one argument adds to an atom's hash; shared by ATOM_hasher and
// the flat ground-atom table so that both hash an atom alike.
inline uint64_t termHashValue(const TERM& t) {
    switch (t.getType()) {
    case TERM::INTEGER:
        return ~uint64_t(t.getIndex());
    case TERM::COMPLEX:
        return t.getIndex() + 9223372036854775807ULL;
    case TERM::CONSTANT:
        return t.getIndex();
    default:
        return 0;
    }
}

struct ATOM_hasher {
    size_t operator()(const ATOM& a) const;
};

std::ostream& operator<<(std::ostream& out, const ATOM& a);

}  // namespace quarn
