// Magic Sets: shifting of disjunctive heads and the adornment of rules with
// the greedy sideways information passing.
#include "analysis/magic_sets.h"

#include <algorithm>

#include "core/builtins.h"
#include "core/complex_term.h"

namespace quarn {

namespace {

using BOUND_SET = MagicSets::BOUND_SET;

bool isIntensional(PREDICATE_NAMES::TYPE kind) {
    return kind == PREDICATE_NAMES::IDB || kind == PREDICATE_NAMES::QUERY;
}

bool isPropositional(const ATOM& a) { return !a.isAggregate() && a.getParams().empty(); }

bool isBound(const TERM& t, const BOUND_SET& bound) { return !t.isVar() || bound.count(t); }

// "!=", "<", ">", "<=", ">=".
bool isComparison(const ATOM& a) {
    if (!a.isBuiltin()) return false;
    const BUILTIN_TYPE* builtin = BuiltinRegistry.find(a.getPredIndex());
    return builtin && builtin->getId() >= 1 && builtin->getId() <= 5;
}

bool allVariablesBound(const ATOM& a, const BOUND_SET& bound) {
    for (const TERM& t : a.getParams())
        if (t.isVar() && !bound.count(t)) return false;
    return true;
}

unsigned boundArguments(const ATOM& a, const BOUND_SET& bound) {
    unsigned n = 0;
    for (const TERM& t : a.getParams()) n += isBound(t, bound) ? 1 : 0;
    return n;
}

// Whether a literal may be taken next: propositional ones and positive
// non-built-ins always, comparisons and negative literals once every
// variable argument is bound; other built-ins never.
bool selectable(const LITERAL& l, const BOUND_SET& bound) {
    const ATOM& a = l.getAtom();
    if (isPropositional(a)) return true;
    if (!l.isNegative() && !a.isBuiltin()) return true;
    if (l.isNegative() || isComparison(a)) return allVariablesBound(a, bound);
    return false;
}

// Whether the later selectable literal K is preferred to the current best B.
bool prefer(const LITERAL& best, const LITERAL& later, const BOUND_SET& bound) {
    const ATOM& B = best.getAtom();
    const ATOM& K = later.getAtom();
    const PREDICATE_NAMES::TYPE kindB = B.getKind(), kindK = K.getKind();
    const bool propB = isPropositional(B), propK = isPropositional(K);
    if (propB && kindB == PREDICATE_NAMES::UNKNOWN) return false;
    if (propB && kindB == PREDICATE_NAMES::EDB) return false;
    if (propK && kindK == PREDICATE_NAMES::EDB) return true;
    if (propB && isIntensional(kindB)) return true;
    if (propK && isIntensional(kindK)) return false;
    const bool boundB = MagicSets::hasBoundTerms(B, bound), boundK = MagicSets::hasBoundTerms(K, bound);
    const bool extensionalB = kindB == PREDICATE_NAMES::EDB || kindB == PREDICATE_NAMES::BUILTIN;
    if (boundB && !boundK) return false;
    if (boundB && boundK) {
        if (extensionalB) return false;
        if (isIntensional(kindK)) {
            if (allVariablesBound(B, bound)) return false;
            if (allVariablesBound(K, bound)) return true;
            return boundArguments(K, bound) > boundArguments(B, bound);
        }
        return true;
    }
    if (!boundB && boundK) return true;
    return !(extensionalB || isIntensional(kindK));
}

}  // namespace

RULE MagicSets::shiftHead(const ATOM& A, const RULE& R) {
    const DISJUNCTION& head = *R.getHead();
    if (head.size() == 1) return R;
    CONJUNCTION body = R.getBody() ? *R.getBody() : CONJUNCTION();
    for (const ATOM& h : head)
        if (!(h == A)) body.add(LITERAL(h, true));
    return RULE(DISJUNCTION{A}, std::move(body));
}

uint64_t MagicSets::getLiteralPosition(const LITERAL& L, const ADORNMENT_GENERATOR& generator, AG_TYPE type) {
    if (type == all) return 0;
    const RULE& R = *generator.rule;
    const DISJUNCTION& head = *R.getHead();
    const uint64_t h = head.size();
    if (type == allButSource) {
        if (L.getAtom() == head.front()) return 1;
    } else {
        for (uint64_t j = 0; j < h; ++j)
            if (L.getAtom() == head[j]) return j + 1;
    }
    const CONJUNCTION* body = R.getBody();
    const uint64_t n = body ? body->size() : 0;
    for (uint64_t j = 0; j < n; ++j)
        if ((*body)[j] == L) return h + 1 + j;
    return h + 1 + n;
}

bool MagicSets::hasBoundTerms(const ATOM& atom, const BOUND_SET& bound) {
    for (const TERM& t : atom.getParams())
        if (isBound(t, bound)) return true;
    return false;
}

void MagicSets::adornAndAddLiteralToBody(const LITERAL& L, std::vector<LITERAL>& body, const AG_TYPE& type,
                                         const ADORNMENT_GENERATOR& generator, BOUND_SET& bound) {
    const uint64_t position = getLiteralPosition(L, generator, type);
    const ATOM& atom = L.getAtom();
    if (!isIntensional(atom.getKind())) {
        body.push_back(L);
        return;
    }
    if (atom.getParams().empty()) {
        insertPredicate(L, position, type, generator);
        body.push_back(L);
        return;
    }
    std::string adornment;
    for (const TERM& t : atom.getParams()) {
        if (t.isVar())
            adornment += bound.count(t) ? 'b' : 'f';
        else if (t.isComplex() && !ComplexTermsTable.get(t.getIndex()).isGround())
            adornment += 'f';
        else
            adornment += 'b';
    }
    LITERAL adorned(ATOM(adornedName(atom.getName(), adornment), atom.getParams(), atom.getKind()), L.isNegative());
    insertPredicate(adorned, position, type, generator);
    body.push_back(std::move(adorned));
}

MagicSets::ADORNED_RULE MagicSets::adornRule(const RULE& R, const NAMES_ITEM& N, const AG_TYPE& type,
                                             const ADORNMENT_GENERATOR& generator) {
    const ATOM& h = R.getHead()->front();
    const bool headArguments = !h.getParams().empty();
    ADORNED_RULE out;
    if (!R.getBody()) {
        if (headArguments)
            out.head.emplace_back(N, h.getParams(), h.getKind());
        else
            out.head = *R.getHead();
        return out;
    }
    out.head.push_back(headArguments ? ATOM(N, h.getParams(), h.getKind()) : h);
    out.hasBody = true;

    BOUND_SET bound;
    if (headArguments) {
        const std::string adornment = getAdornment(N);
        const std::vector<TERM>& params = h.getParams();
        for (size_t i = 0; i < params.size() && i < adornment.size(); ++i)
            if (params[i].isVar() && adornment[i] == 'b') bound.insert(params[i]);
    }

    // The literals not yet taken, in body order, as pointers into R's body:
    // taking one moves pointers, not literals.
    std::vector<const LITERAL*> remaining;
    remaining.reserve(R.getBody()->size());
    for (const LITERAL& l : *R.getBody()) remaining.push_back(&l);
    while (!remaining.empty()) {
        size_t best = 0;
        while (best < remaining.size() && !selectable(*remaining[best], bound)) ++best;
        if (best == remaining.size()) break;
        for (size_t k = best + 1; k < remaining.size(); ++k)
            if (selectable(*remaining[k], bound) && prefer(*remaining[best], *remaining[k], bound)) best = k;
        const LITERAL& chosen = *remaining[best];
        adornAndAddLiteralToBody(chosen, out.body, type, generator, bound);
        // Only a literal that is called with a binding passes bindings on.
        if (!chosen.getAtom().getParams().empty() && hasBoundTerms(chosen.getAtom(), bound))
            for (const TERM& t : chosen.getAtom().getParams())
                if (t.isVar()) bound.insert(t);
        remaining.erase(remaining.begin() + int64_t(best));
    }
    for (const LITERAL* l : remaining) adornAndAddLiteralToBody(*l, out.body, type, generator, bound);
    return out;
}

}  // namespace quarn
