// Built-in predicates: one stateless class per built-in under BUILTIN_TYPE,
// answering fixed questions about it and evaluating its atoms under a
// substitution. The parser registers one object per built-in predicate in
// BuiltinRegistry, keyed by predicate index; the grounder evaluates through
// the registry and empties it (destroyBuiltins) when instantiation ends.
//
// Evaluation contract: the first getNeedToBeBound() arguments are bound;
// only the last argument may be an unbound output, which a successful
// evaluation binds in the substitution (interning the value). A bound or
// non-variable output is compared with the computed value instead; the value
// and every limit on it are the same in both cases, so an atom holds or not
// whatever order the grounder evaluates the body in.
// Evaluation never prints and never ends the process: every failure is a
// false result.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "atom.h"

namespace quarn {

// The number of each built-in (getId()). The numbers are fixed: the
// analyses and the grounder test for them by these names.
enum BUILTIN_ID : int {
    BUILTIN_EQUALITY = 0,       // "=="
    BUILTIN_INEQUALITY = 1,     // "!="
    BUILTIN_LESS = 2,           // "<"
    BUILTIN_GREATER = 3,        // ">"
    BUILTIN_LESS_OR_EQ = 4,     // "<="
    BUILTIN_GREATER_OR_EQ = 5,  // ">="
    BUILTIN_INT = 6,            // "#int"
    BUILTIN_PREC = 7,           // "#prec"
    BUILTIN_SUCC = 8,           // "#succ"
    BUILTIN_MOD = 9,            // "#mod"
    BUILTIN_ABSDIFF = 10,       // "#absdiff"
    BUILTIN_RAND = 11,          // "#rand"
    BUILTIN_ADD = 12,           // "+"
    BUILTIN_MULT = 13,          // "*"
    BUILTIN_SUBT = 14,          // "-"
    BUILTIN_DIV = 15,           // "/"
    BUILTIN_LAST = 16,          // "#last"
    BUILTIN_MEMBER = 17,        // "#member"
    BUILTIN_LENGTH = 18,        // "#length"
    BUILTIN_APPEND = 19,        // "#append"
    BUILTIN_INSNTH = 20,        // "#insnth"
    BUILTIN_GETNTH = 21,        // "#getnth"
    BUILTIN_DELNTH = 22,        // "#delnth"
    BUILTIN_INSLAST = 23,       // "#insLast"
    BUILTIN_REVERSE = 24,       // "#reverse"
    BUILTIN_SUBLIST = 25,       // "#subList"
    BUILTIN_HEAD = 26,          // "#head"
    BUILTIN_TAIL = 27,          // "#tail"
    BUILTIN_FLATTEN = 28,       // "#flatten"
};

class BUILTIN_TYPE {
public:
    virtual ~BUILTIN_TYPE() = default;
    virtual int getId() const = 0;
    virtual const char* getName() const = 0;
    // Number of leading arguments that must be bound before evaluation.
    virtual int getNeedToBeBound() const = 0;
    virtual bool isArithmetic() const { return false; }
    // Can an evaluation bind the last argument?
    virtual bool canProduceOutput() const { return false; }
    // Can the output be larger than every input (recursion may not end)?
    virtual bool couldGrowUnlimited() const { return false; }
    // At most one result per binding of the inputs?
    virtual bool isFunctional() const = 0;
};

class FUNCTIONAL_BUILTIN : public BUILTIN_TYPE {
public:
    bool isFunctional() const override { return true; }
    // True when the atom holds under the substitution.
    virtual bool evaluate(const ATOM& atom, TERM* substitution) const = 0;
};

// Enumeration state of a non-functional built-in, kept in the caller's
// iteration record of the body literal; `started` false until the first call.
struct BuiltinEnumeration {
    bool started = false;
    bool done = false;
    int32_t next = 0;
};

class NON_FUNCTIONAL_BUILTIN : public BUILTIN_TYPE {
public:
    bool isFunctional() const override { return false; }
    int getNeedToBeBound() const override { return 0; }
    // Yields the next result on each call; false when there is none left.
    virtual bool evaluate(const ATOM& atom, TERM* substitution, BuiltinEnumeration& record) const = 0;
};

class ARITHMETIC_BUILTIN : public FUNCTIONAL_BUILTIN {
public:
    bool isArithmetic() const override { return true; }
    bool canProduceOutput() const override { return true; }
};

class LIST_TERM_BUILTIN : public FUNCTIONAL_BUILTIN {
public:
    bool canProduceOutput() const override { return true; }
};

// One concrete class per built-in: its number, text and number of leading
// arguments that must be bound; EXTRA adds property overrides.
#define QU_BUILTIN_CLASS(CLASS, BASE, ID, NAME, BOUND, EXTRA)                 \
    class CLASS : public BASE {                                               \
    public:                                                                   \
        int getId() const override { return ID; }                             \
        const char* getName() const override { return NAME; }                 \
        int getNeedToBeBound() const override { return BOUND; }               \
        bool evaluate(const ATOM& atom, TERM* substitution) const override;   \
        EXTRA                                                                 \
    };
#define QU_GROWS bool couldGrowUnlimited() const override { return true; }
#define QU_NO_OUTPUT bool canProduceOutput() const override { return false; }

QU_BUILTIN_CLASS(EQUALITY_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_EQUALITY, "==", 2, )
QU_BUILTIN_CLASS(INEQUALITY_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_INEQUALITY, "!=", 2, )
QU_BUILTIN_CLASS(LESS_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_LESS, "<", 2, )
QU_BUILTIN_CLASS(GREATER_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_GREATER, ">", 2, )
QU_BUILTIN_CLASS(LESS_OR_EQ_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_LESS_OR_EQ, "<=", 2, )
QU_BUILTIN_CLASS(GREATER_OR_EQ_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_GREATER_OR_EQ, ">=", 2, )
QU_BUILTIN_CLASS(PREC_BUILTIN, ARITHMETIC_BUILTIN, BUILTIN_PREC, "#prec", 1, )
QU_BUILTIN_CLASS(SUCC_BUILTIN, ARITHMETIC_BUILTIN, BUILTIN_SUCC, "#succ", 1, QU_GROWS)
QU_BUILTIN_CLASS(MOD_BUILTIN, ARITHMETIC_BUILTIN, BUILTIN_MOD, "#mod", 2, )
QU_BUILTIN_CLASS(ABSDIFF_BUILTIN, ARITHMETIC_BUILTIN, BUILTIN_ABSDIFF, "#absdiff", 2, )
QU_BUILTIN_CLASS(ADD_BUILTIN, ARITHMETIC_BUILTIN, BUILTIN_ADD, "+", 2, QU_GROWS)
QU_BUILTIN_CLASS(MULT_BUILTIN, ARITHMETIC_BUILTIN, BUILTIN_MULT, "*", 2, QU_GROWS)
QU_BUILTIN_CLASS(SUBT_BUILTIN, ARITHMETIC_BUILTIN, BUILTIN_SUBT, "-", 2, )
QU_BUILTIN_CLASS(DIV_BUILTIN, ARITHMETIC_BUILTIN, BUILTIN_DIV, "/", 2, )
QU_BUILTIN_CLASS(LAST_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_LAST, "#last", 1, )
QU_BUILTIN_CLASS(MEMBER_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_MEMBER, "#member", 2, QU_NO_OUTPUT)
QU_BUILTIN_CLASS(LENGTH_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_LENGTH, "#length", 1, )
QU_BUILTIN_CLASS(APPEND_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_APPEND, "#append", 2, QU_GROWS)
QU_BUILTIN_CLASS(INSNTH_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_INSNTH, "#insnth", 3, QU_GROWS)
QU_BUILTIN_CLASS(GETNTH_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_GETNTH, "#getnth", 2, )
QU_BUILTIN_CLASS(DELNTH_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_DELNTH, "#delnth", 2, )
QU_BUILTIN_CLASS(INSLAST_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_INSLAST, "#insLast", 2, QU_GROWS)
QU_BUILTIN_CLASS(REVERSE_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_REVERSE, "#reverse", 1, )
QU_BUILTIN_CLASS(SUBLIST_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_SUBLIST, "#subList", 2, QU_NO_OUTPUT)
QU_BUILTIN_CLASS(HEAD_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_HEAD, "#head", 1, )
QU_BUILTIN_CLASS(TAIL_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_TAIL, "#tail", 1, )
QU_BUILTIN_CLASS(FLATTEN_BUILTIN, LIST_TERM_BUILTIN, BUILTIN_FLATTEN, "#flatten", 1, )

#undef QU_BUILTIN_CLASS
#undef QU_GROWS
#undef QU_NO_OUTPUT

class INT_BUILTIN : public NON_FUNCTIONAL_BUILTIN {
public:
    int getId() const override { return BUILTIN_INT; }
    const char* getName() const override { return "#int"; }
    int getNeedToBeBound() const override { return 2; }
    bool canProduceOutput() const override { return true; }
    bool evaluate(const ATOM& atom, TERM* substitution, BuiltinEnumeration& record) const override;
};

class RAND_BUILTIN : public NON_FUNCTIONAL_BUILTIN {
public:
    int getId() const override { return BUILTIN_RAND; }
    const char* getName() const override { return "#rand"; }
    int getNeedToBeBound() const override { return 2; }
    bool canProduceOutput() const override { return true; }
    bool evaluate(const ATOM& atom, TERM* substitution, BuiltinEnumeration& record) const override;
};

// The object of built-in number id (0..28); null for any other number.
std::unique_ptr<BUILTIN_TYPE> makeBuiltin(int id);
// The number of the built-in with the given text, or -1.
int builtinIdByName(std::string_view name);
// Number of arguments of the built-in's atoms as the parser builds them.
unsigned builtinArity(int id);

class BUILTINREGISTRY {
public:
    // Registers the object under the predicate index unless one is there
    // already; then the offered object is dropped and the first one stays.
    void registerBuiltin(uint64_t predicate, std::unique_ptr<BUILTIN_TYPE> object);
    // The object of a built-in predicate; null when none is registered.
    const BUILTIN_TYPE* find(uint64_t predicate) const;
    size_t size() const { return objects.size(); }
    // Deletes every object and empties the registry.
    void destroyBuiltins() { objects.clear(); }

private:
    std::unordered_map<uint64_t, std::unique_ptr<BUILTIN_TYPE>> objects;
};

extern BUILTINREGISTRY BuiltinRegistry;

inline void destroyBuiltins() { BuiltinRegistry.destroyBuiltins(); }

}  // namespace quarn
