/*
 * Builds, inspects, prints and interns compound terms. The private constructor derives the ground
 * flag from the arguments, so nested terms must already be interned before their parent is built.
 * The inspections (includesTerm, isUnbound, areListsProperlyBound, getNestingLevel) recurse
 * through ComplexTermsTable by index. bindVars builds an instance bottom-up, interning each nested
 * instance before its parent. The table keeps entries in a vector and a hash set of their indices
 * whose hash and equality read the entries back, so add must push an entry before indexing it.
 */
#include "complex_term.h"

#include <ostream>

#include "names_table.h"
#include "print_buffer.h"

namespace quarn {

namespace {

// A nested compound argument contributes its stored ground flag rather than a new walk.
bool argsGround(const std::vector<TERM>& args) {
    for (const TERM& t : args) {
        if (t.isVar()) return false;
        if (t.isComplex() && !ComplexTermsTable.get(t.getIndex()).isGround()) return false;
    }
    return true;
}

}  // namespace

COMPLEX_TERM::COMPLEX_TERM(KIND k, uint64_t f, std::vector<TERM> a)
    : kind(k), functorOrHeadTail(f), args(std::move(a)), ground(argsGround(args)) {}

COMPLEX_TERM COMPLEX_TERM::function(uint64_t functor, std::vector<TERM> args) {
    return COMPLEX_TERM(FUNCTION, functor, std::move(args));
}

COMPLEX_TERM COMPLEX_TERM::list(std::vector<TERM> elements) { return COMPLEX_TERM(LIST, 0, std::move(elements)); }

// Head-tail lists carry 1 in the functor field and plain lists carry 0, so [a|T] and the plain
// list of the same two terms intern as different entries.
COMPLEX_TERM COMPLEX_TERM::headTail(TERM head, TERM tail) { return COMPLEX_TERM(LIST, 1, {head, tail}); }

bool COMPLEX_TERM::includesTerm(TERM t) const {
    for (const TERM& a : args) {
        if (a == t) return true;
        if (a.isComplex() && ComplexTermsTable.get(a.getIndex()).includesTerm(t)) return true;
    }
    return false;
}

void COMPLEX_TERM::getComplexVars(std::set<TERM, TERM_less>& vars) const {
    foreachVar([&](const TERM& v) { vars.insert(v); });
}

// Example: f(g(a), b) gives 2, since g(a) has no compound argument and gives 1, and f adds one to
// it.
unsigned COMPLEX_TERM::getNestingLevel() const {
    unsigned deepest = 0;
    for (const TERM& a : args)
        if (a.isComplex()) {
            const unsigned l = ComplexTermsTable.get(a.getIndex()).getNestingLevel();
            if (l > deepest) deepest = l;
        }
    return deepest + 1;
}

namespace {

template <typename UNBOUND>
bool anyUnbound(const COMPLEX_TERM& t, const UNBOUND& unbound) {
    // Ground subterms are skipped without a walk; otherwise the first unbound variable at any
    // depth ends the search.
    if (t.isGround()) return false;
    for (const TERM& a : t.getArgs()) {
        if (a.isVar() && unbound(a.getIndex())) return true;
        if (a.isComplex() && anyUnbound(ComplexTermsTable.get(a.getIndex()), unbound)) return true;
    }
    return false;
}

}  // namespace

bool COMPLEX_TERM::isUnbound(const int* positions, int n) const {
    return anyUnbound(*this, [&](uint64_t v) { return positions[v] >= n; });
}

bool COMPLEX_TERM::isUnbound(const TERM* substitution) const {
    return anyUnbound(*this, [&](uint64_t v) { return substitution[v].isNull(); });
}

bool COMPLEX_TERM::isUnbound(const bool* bound) const {
    return anyUnbound(*this, [&](uint64_t v) { return !bound[v]; });
}

// An unbound tail is a null term, not a complex one, so it fails too. The recursion follows this
// term's own arguments, not the values the substitution gives them.
bool COMPLEX_TERM::areListsProperlyBound(const TERM* substitution) const {
    if (isHeadTail() && args[1].isVar()) {
        const TERM tail = substitution[args[1].getIndex()];
        // The tail must be a plain list: only then can the instance be flattened.
        if (!tail.isComplex() || !ComplexTermsTable.get(tail.getIndex()).isList() ||
            ComplexTermsTable.get(tail.getIndex()).isHeadTail())
            return false;
    }
    for (const TERM& a : args)
        if (a.isComplex() && !ComplexTermsTable.get(a.getIndex()).areListsProperlyBound(substitution)) return false;
    return true;
}

TERM COMPLEX_TERM::bindVars(const TERM* substitution) const {
    // Copy what is needed first: interning nested instances may grow the table
    // and move this entry.
    const KIND k = kind;
    const uint64_t f = functorOrHeadTail;
    std::vector<TERM> bound = args;
    for (TERM& a : bound) {
        if (a.isVar()) {
            // An unbound variable stays a variable, so the instance may be non-ground.
            if (!substitution[a.getIndex()].isNull()) a = substitution[a.getIndex()];
        } else if (a.isComplex()) {
            a = ComplexTermsTable.get(a.getIndex()).bindVars(substitution);
        }
    }
    // Example: [X|T] under X=a and T=[b,c] gives bound = [a, [b,c]]. The tail is a plain list, so
    // the plain list [a,b,c] is interned.
    if (k == LIST && f != 0) {
        const TERM tail = bound[1];
        if (tail.isComplex() && ComplexTermsTable.get(tail.getIndex()).isList()) {
            // The rest entry is read only after all nested interning is done, and its elements are
            // copied out before the next intern can move it.
            const COMPLEX_TERM& rest = ComplexTermsTable.get(tail.getIndex());
            if (!rest.isHeadTail()) {
                std::vector<TERM> elements;
                elements.reserve(rest.args.size() + 1);
                elements.push_back(bound[0]);
                elements.insert(elements.end(), rest.args.begin(), rest.args.end());
                return ComplexTermsTable.intern(list(std::move(elements)));
            }
        }
        // The tail is not a plain list: keep the head-tail form rather than
        // inventing elements; its ground flag tells whether it is an instance.
        return ComplexTermsTable.intern(headTail(bound[0], tail));
    }
    // Function terms and plain lists keep their shape. An unchanged ground term interns to its own
    // existing index.
    return ComplexTermsTable.intern(COMPLEX_TERM(k, f, std::move(bound)));
}

std::ostream& COMPLEX_TERM::printTo(std::ostream& out) const {
    TEXT_BUFFER text;
    printTo(text);
    writeThrough(out, text.view());
    return out;
}

void COMPLEX_TERM::printTo(TEXT_BUFFER& text) const {
    if (kind == FUNCTION) {
        text += FunctorsTable.getItem(functorOrHeadTail);
        text += '(';
    } else {
        const bool tailIsList = args.size() == 2 && args[1].isComplex() &&
                                ComplexTermsTable.get(args[1].getIndex()).isList() &&
                                !ComplexTermsTable.get(args[1].getIndex()).isHeadTail();
        // A non-ground head-tail list prints in bar form even when its tail is a plain list, as in
        // [X|[b]].
        if (isHeadTail() && (!ground || !tailIsList)) {
            text += '[';
            args[0].printTo(text);
            text += '|';
            args[1].printTo(text);
            text += ']';
            return;
        }
        if (isHeadTail()) {  // a ground [h|[e1,...]] prints as the flat list it denotes
            text += '[';
            args[0].printTo(text);
            for (const TERM& e : ComplexTermsTable.get(args[1].getIndex()).args) {
                text += ',';
                e.printTo(text);
            }
            text += ']';
            return;
        }
        text += '[';
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ',';
        args[i].printTo(text);
    }
    text += kind == FUNCTION ? ')' : ']';
}

// Returns -1, 0 or 1, comparing arguments with the compare of TERM. The ground flag is ignored, as
// in operator== and Hash.
int compare(const COMPLEX_TERM& a, const COMPLEX_TERM& b) {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    if (a.functorOrHeadTail != b.functorOrHeadTail) return a.functorOrHeadTail < b.functorOrHeadTail ? -1 : 1;
    if (a.args.size() != b.args.size()) return a.args.size() < b.args.size() ? -1 : 1;
    for (size_t i = 0; i < a.args.size(); ++i)
        if (int c = compare(a.args[i], b.args[i])) return c;
    return 0;
}

// Mixes only the fields operator== compares, so equal keys hash alike.
size_t COMPLEXTERMSTABLE::Hash::operator()(const COMPLEX_TERM& t) const {
    uint64_t h = uint64_t(t.getKind()) * 0x9e3779b97f4a7c15ULL + t.getFunctor();
    for (const TERM& a : t.getArgs()) h = (h ^ TERM_hasher{}(a)) * 0x100000001b3ULL;
    return size_t(h);
}

// The lookup goes by key through the transparent hash and equality. On a miss the entry is pushed
// first, because hashing the new index reads entries[i]. A duplicate returns the existing index
// with false.
std::pair<uint64_t, bool> COMPLEXTERMSTABLE::add(const COMPLEX_TERM& key) {
    auto it = index.find(key);
    if (it != index.end()) return {*it, false};
    entries.push_back(key);
    index.insert(entries.size() - 1);
    return {entries.size() - 1, true};
}

std::pair<uint64_t, bool> COMPLEXTERMSTABLE::add(COMPLEX_TERM&& key) {
    auto it = index.find(key);
    if (it != index.end()) return {*it, false};
    entries.push_back(std::move(key));
    index.insert(entries.size() - 1);
    return {entries.size() - 1, true};
}

}  // namespace quarn
