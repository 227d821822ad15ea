// COMPLEX_TERM: a function term f(t1,...,tn) or a list, interned in the
// process-wide ComplexTermsTable and referred to by TERM::COMPLEX terms.
// Compound terms are shared values: nothing edits one in place; operations
// either inspect a term recursively or build a new one and intern it.
//
// Lists are plain ([a,b,c], arguments = elements) or head-tail ([H|T],
// arguments = exactly the head and the tail). The ground flag (no variable at
// any depth) is not part of the key.
//
// Writers of the table: parser, bindVars, list built-ins, grounder.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_set>
#include <vector>

#include "term.h"

namespace quarn {

class COMPLEX_TERM {
public:
    enum KIND : int32_t { FUNCTION = 0, LIST = 1 };

    // A function term with the functor's index in FunctorsTable.
    static COMPLEX_TERM function(uint64_t functor, std::vector<TERM> args);
    // A plain list of the given elements.
    static COMPLEX_TERM list(std::vector<TERM> elements);
    // A head-tail list [head|tail].
    static COMPLEX_TERM headTail(TERM head, TERM tail);

    int32_t getKind() const { return kind; }
    bool isFunction() const { return kind == FUNCTION; }
    bool isList() const { return kind == LIST; }
    bool isHeadTail() const { return kind == LIST && functorOrHeadTail != 0; }
    uint64_t getFunctor() const { return functorOrHeadTail; }
    const std::vector<TERM>& getArgs() const { return args; }
    bool isGround() const { return ground; }

    // True when t equals an argument at any depth (the term itself excluded).
    bool includesTerm(TERM t) const;
    // Inserts every variable at any depth into vars.
    void getComplexVars(std::set<TERM, TERM_less>& vars) const;
    // 1 + the deepest nesting among compound arguments; 1 without any.
    unsigned getNestingLevel() const;
    // Is some variable unbound? Ground terms (and ground nested terms) answer
    // false at once. Three tests of "unbound":
    //   positions[v] >= n  (binder position at or after n)
    bool isUnbound(const int* positions, int n) const;
    //   substitution[v] is NULLCONST
    bool isUnbound(const TERM* substitution) const;
    //   bound[v] is false
    bool isUnbound(const bool* bound) const;
    // False when this term or a nested one is a head-tail list whose tail is
    // a variable not bound to a list in the substitution.
    bool areListsProperlyBound(const TERM* substitution) const;
    // The interned instance under a substitution. Head-tail lists whose tail
    // is bound to a list are flattened into plain lists; a head-tail list
    // whose tail is not a list stays a head-tail list. The instance is
    // flagged ground exactly when it holds no variable.
    TERM bindVars(const TERM* substitution) const;

    // Applies f to every variable occurrence at any depth.
    template <typename F>
    void foreachVar(F&& f) const;
    // Examines the arguments left to right: a variable failing check gives
    // false; constants and integers are skipped; the first compound argument
    // decides alone by the same rule; true when nothing failed.
    template <typename F>
    bool foreachVarCheck(F&& check) const;

    std::ostream& printTo(std::ostream& out) const;
    // Appends the same text to `text`.
    void printTo(TEXT_BUFFER& text) const;

    // Key order of the table: kind, functor or head-tail flag, number of
    // arguments, then arguments by the order of terms.
    friend int compare(const COMPLEX_TERM& a, const COMPLEX_TERM& b);
    friend bool operator==(const COMPLEX_TERM& a, const COMPLEX_TERM& b) {
        return a.kind == b.kind && a.functorOrHeadTail == b.functorOrHeadTail && a.args == b.args;
    }

private:
    friend class COMPLEXTERMSTABLE;
    COMPLEX_TERM(KIND k, uint64_t f, std::vector<TERM> a);

    KIND kind;
    uint64_t functorOrHeadTail;  // functor index, or 1 for a head-tail list
    std::vector<TERM> args;
    bool ground;
};

class COMPLEXTERMSTABLE {
public:
    COMPLEXTERMSTABLE() = default;
    COMPLEXTERMSTABLE(const COMPLEXTERMSTABLE&) = delete;  // the index refers to this object
    COMPLEXTERMSTABLE& operator=(const COMPLEXTERMSTABLE&) = delete;

    // Interns a key: (index, true when new). An equal entry keeps its own
    // ground flag.
    std::pair<uint64_t, bool> add(const COMPLEX_TERM& key);
    std::pair<uint64_t, bool> add(COMPLEX_TERM&& key);
    // Interns and wraps the index in a TERM::COMPLEX term.
    TERM intern(COMPLEX_TERM&& key) { return TERM(TERM::COMPLEX, add(std::move(key)).first); }
    // Entry of index i, [0, size()). The reference is invalidated by the
    // next insertion: copy what is needed before interning again.
    const COMPLEX_TERM& get(uint64_t i) const { return entries[i]; }
    uint64_t size() const { return entries.size(); }
    // Forgets every entry: numbering starts again at 0. Only between two
    // runs in one process (resetCoreGlobals).
    void clear() {
        index.clear();
        entries.clear();
    }

private:
    struct Hash {
        using is_transparent = void;
        const COMPLEXTERMSTABLE* table;
        size_t operator()(uint64_t i) const { return (*this)(table->entries[i]); }
        size_t operator()(const COMPLEX_TERM& t) const;
    };
    struct Equal {
        using is_transparent = void;
        const COMPLEXTERMSTABLE* table;
        bool operator()(uint64_t a, uint64_t b) const { return a == b; }
        bool operator()(const COMPLEX_TERM& a, uint64_t b) const { return a == table->entries[b]; }
        bool operator()(uint64_t a, const COMPLEX_TERM& b) const { return table->entries[a] == b; }
    };

    std::vector<COMPLEX_TERM> entries;
    std::unordered_set<uint64_t, Hash, Equal> index{16, Hash{this}, Equal{this}};
};

extern COMPLEXTERMSTABLE ComplexTermsTable;

template <typename F>
void COMPLEX_TERM::foreachVar(F&& f) const {
    for (const TERM& t : args) {
        if (t.isVar())
            f(t);
        else if (t.isComplex())
            ComplexTermsTable.get(t.getIndex()).foreachVar(f);
    }
}

template <typename F>
bool COMPLEX_TERM::foreachVarCheck(F&& check) const {
    for (const TERM& t : args) {
        if (t.isVar()) {
            if (!check(t)) return false;
        } else if (t.isComplex()) {
            return ComplexTermsTable.get(t.getIndex()).foreachVarCheck(check);
        }
    }
    return true;
}

}  // namespace quarn
