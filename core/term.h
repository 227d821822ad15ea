// TERM: the value every argument, guard, weight, level and variable binding
// is made of. A kind plus a payload; names, integers and compound terms are
// interned in the process-wide tables (names_table.h, complex_term.h) and the
// term carries only their index, so terms copy and compare as plain values.
//
// A substitution is an array of TERM indexed by variable number; an entry of
// kind NULLCONST marks a variable that is not bound.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace quarn {

class TEXT_BUFFER;

class TERM {
public:
    enum TYPE : int32_t { VARIABLE = 0, CONSTANT = 1, INTEGER = 2, NULLCONST = 3, COMPLEX = 4 };

    constexpr TERM() : kind(NULLCONST), payload(0) {}
    constexpr TERM(TYPE k, uint64_t p) : kind(k), payload(k == NULLCONST ? 0 : p) {}

    static TERM variable(uint64_t number) { return TERM(VARIABLE, number); }
    // Interns the integer value in IntegersTable.
    static TERM integer(int32_t value);
    // Interns the name in ConstantsTable (a quoted string keeps its quotes).
    static TERM constant(const char* name);
    static constexpr TERM null() { return TERM(); }

    TYPE getType() const { return kind; }
    uint64_t getIndex() const { return payload; }
    bool isVar() const { return kind == VARIABLE; }
    bool isNull() const { return kind == NULLCONST; }
    bool isInt() const { return kind == INTEGER; }
    bool isConst() const { return kind == CONSTANT; }
    bool isComplex() const { return kind == COMPLEX; }

    // The integer value of an INTEGER term (read through IntegersTable).
    int32_t getInt() const;
    // The text of a CONSTANT term.
    const char* getName() const;

    // Raises `highest` to the largest variable number in the term (at any
    // depth for compound terms); true when the term holds a variable.
    bool getMaxVar(unsigned& highest) const;

    std::ostream& printTo(std::ostream& out) const;
    // Appends the same text to `text`.
    void printTo(TEXT_BUFFER& text) const;

    friend bool operator==(const TERM& a, const TERM& b) { return a.kind == b.kind && a.payload == b.payload; }

private:
    TYPE kind;
    uint64_t payload;
};

// Three-way order of terms: kind first; then variables by number, integers by
// value, constants and compound terms by index (order of first interning).
int compare(const TERM& a, const TERM& b);

struct TERM_less {
    bool operator()(const TERM& a, const TERM& b) const { return compare(a, b) < 0; }
};

struct TERM_hasher {
    size_t operator()(const TERM& t) const { return size_t(t.getIndex()) * 8u + size_t(t.getType()); }
};

std::ostream& operator<<(std::ostream& out, const TERM& t);

// Prefix printed before a variable's number: '_' normally, 'X' while the
// Magic Sets rewriting is printed.
extern char VariablePrefix;

}  // namespace quarn
