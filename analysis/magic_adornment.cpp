// Magic Sets: shifting of disjunctive heads and the adornment of rules with
// the greedy sideways information passing.
#include "analysis/magic_sets.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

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
    return builtin && builtin->getId() >= BUILTIN_INEQUALITY && builtin->getId() <= BUILTIN_GREATER_OR_EQ;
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

// What the choice of the next literal reads of a literal under a bound set.
struct TRAITS {
    bool propositional = false;
    PREDICATE_NAMES::TYPE kind = PREDICATE_NAMES::UNKNOWN;
    bool bound = false;     // some argument is not a variable or is bound
    bool allBound = false;  // every variable argument is bound
    unsigned boundCount = 0;
};

TRAITS traitsOf(const ATOM& a, const BOUND_SET& bound) {
    TRAITS t;
    t.propositional = isPropositional(a);
    t.kind = a.getKind();
    t.bound = MagicSets::hasBoundTerms(a, bound);
    t.allBound = allVariablesBound(a, bound);
    t.boundCount = boundArguments(a, bound);
    return t;
}

// Whether the later selectable literal K is preferred to the current best B.
bool prefer(const TRAITS& B, const TRAITS& K) {
    const PREDICATE_NAMES::TYPE kindB = B.kind, kindK = K.kind;
    const bool propB = B.propositional, propK = K.propositional;
    if (propB && kindB == PREDICATE_NAMES::UNKNOWN) return false;
    if (propB && kindB == PREDICATE_NAMES::EDB) return false;
    if (propK && kindK == PREDICATE_NAMES::EDB) return true;
    if (propB && isIntensional(kindB)) return true;
    if (propK && isIntensional(kindK)) return false;
    const bool boundB = B.bound, boundK = K.bound;
    const bool extensionalB = kindB == PREDICATE_NAMES::EDB || kindB == PREDICATE_NAMES::BUILTIN;
    if (boundB && !boundK) return false;
    if (boundB && boundK) {
        if (extensionalB) return false;
        if (isIntensional(kindK)) {
            if (B.allBound) return false;
            if (K.allBound) return true;
            return K.boundCount > B.boundCount;
        }
        return true;
    }
    if (!boundB && boundK) return true;
    return !(extensionalB || isIntensional(kindK));
}

// ---- The order in which the adornment takes the body literals ----
//
// The choice scans the literals not yet taken in body order: the first
// selectable one is the best so far, and each later selectable one the
// best prefers becomes the best. What prefer reads of the later literal is
// one of a few classes (below), and only the class "bound, intensional,
// some variable unbound" adds a number, the count of bound arguments, that
// is compared with the best's. So instead of scanning, the next literal the
// best gives way to is found in a tree over the body positions that keeps,
// per subtree, the classes present and the largest count of that class:
// the first position after the best whose class the best gives way to.

// Classes: 0-3 propositional (extensional, unknown, intensional, other);
// 4 + 8*bound + 4*intensional + 2*extensional + all-bound for the others.
constexpr unsigned CLASS_COUNT = 20;
constexpr unsigned COUNTED_CLASS = 4 + 8 + 4;  // bound, intensional, not all bound

unsigned classOf(const TRAITS& t) {
    const bool intensional = isIntensional(t.kind);
    if (t.propositional)
        return t.kind == PREDICATE_NAMES::EDB ? 0 : t.kind == PREDICATE_NAMES::UNKNOWN ? 1 : intensional ? 2 : 3;
    const bool extensional = t.kind == PREDICATE_NAMES::EDB || t.kind == PREDICATE_NAMES::BUILTIN;
    return 4 + (t.bound ? 8 : 0) + (intensional ? 4 : 0) + (extensional ? 2 : 0) + (t.allBound ? 1 : 0);
}

// A later literal of the class, as prefer reads it (the count set apart).
TRAITS representative(unsigned c, unsigned boundCount) {
    TRAITS t;
    t.boundCount = boundCount;
    if (c < 4) {
        static const PREDICATE_NAMES::TYPE kinds[] = {PREDICATE_NAMES::EDB, PREDICATE_NAMES::UNKNOWN,
                                                      PREDICATE_NAMES::IDB, PREDICATE_NAMES::BUILTIN};
        t.propositional = true;
        t.kind = kinds[c];
        t.allBound = true;
        t.boundCount = 0;
        return t;
    }
    const unsigned bits = c - 4;
    t.bound = (bits & 8) != 0;
    t.kind = (bits & 4) ? PREDICATE_NAMES::IDB : (bits & 2) ? PREDICATE_NAMES::EDB : PREDICATE_NAMES::UNKNOWN;
    t.allBound = (bits & 1) != 0;
    return t;
}

constexpr uint32_t NONE = UINT32_MAX;

// Per subtree: the classes of the selectable literals not yet taken, and
// the largest bound-argument count among those of the counted class (-1
// when there is none). Leaves are body positions.
class CLASS_TREE {
public:
    explicit CLASS_TREE(size_t n) {
        while (leaves < n) leaves *= 2;
        masks.assign(2 * leaves, 0);
        counts.assign(2 * leaves, -1);
    }
    void set(size_t position, uint32_t mask, int32_t count) {
        size_t i = position + leaves;
        masks[i] = mask;
        counts[i] = count;
        for (i /= 2; i >= 1; i /= 2) {
            masks[i] = masks[2 * i] | masks[2 * i + 1];
            counts[i] = std::max(counts[2 * i], counts[2 * i + 1]);
        }
    }
    // The first position at or after `from` holding a class of `mask` or a
    // counted literal whose count exceeds `above`; NONE without one.
    uint32_t firstFrom(size_t from, uint32_t mask, int32_t above) const {
        if (from >= leaves) return NONE;
        size_t i = from + leaves;
        while (!matches(i, mask, above)) {
            while (i & 1) i >>= 1;  // a right child: up to the next subtree
            if (i == 0) return NONE;
            ++i;
        }
        while (i < leaves) {
            i *= 2;
            if (!matches(i, mask, above)) ++i;
        }
        return uint32_t(i - leaves);
    }
    // The last position before `to` holding a class of `mask`; NONE without.
    uint32_t lastBefore(size_t to, uint32_t mask) const {
        if (to == 0) return NONE;
        size_t i = to - 1 + leaves;
        while (!(masks[i] & mask)) {
            while (i > 1 && !(i & 1)) i >>= 1;  // a left child: up
            if (i <= 1) return NONE;
            --i;
        }
        while (i < leaves) {
            i = 2 * i + 1;
            if (!(masks[i] & mask)) --i;
        }
        return uint32_t(i - leaves);
    }

private:
    bool matches(size_t i, uint32_t mask, int32_t above) const { return (masks[i] & mask) || counts[i] > above; }

    size_t leaves = 1;
    std::vector<uint32_t> masks;
    std::vector<int32_t> counts;
};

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
    addAdornedLiteral(L, getLiteralPosition(L, generator, type), body, type, generator, bound);
}

void MagicSets::addAdornedLiteral(const LITERAL& L, uint64_t position, std::vector<LITERAL>& body,
                                  const AG_TYPE& type, const ADORNMENT_GENERATOR& generator, const BOUND_SET& bound) {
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

std::vector<uint32_t> MagicSets::bodyOrder(const CONJUNCTION& body, BOUND_SET bound, size_t& selected) {
    const size_t n = body.size();
    // Variables by dense number, and the literals holding each as an argument.
    std::vector<uint64_t> variables;
    for (const LITERAL& l : body)
        for (const TERM& t : l.getAtom().getParams())
            if (t.isVar()) variables.push_back(t.getIndex());
    std::sort(variables.begin(), variables.end());
    variables.erase(std::unique(variables.begin(), variables.end()), variables.end());
    auto dense = [&](const TERM& t) {
        return uint32_t(std::lower_bound(variables.begin(), variables.end(), t.getIndex()) - variables.begin());
    };
    std::vector<uint32_t> start(variables.size() + 1, 0);
    std::vector<std::pair<uint32_t, uint32_t>> holds;  // (variable, literal), each pair once
    {
        std::vector<uint32_t> lastHolder(variables.size(), NONE);
        for (size_t i = 0; i < n; ++i)
            for (const TERM& t : body[i].getAtom().getParams()) {
                if (!t.isVar()) continue;
                const uint32_t v = dense(t);
                if (lastHolder[v] == uint32_t(i)) continue;
                lastHolder[v] = uint32_t(i);
                holds.emplace_back(v, uint32_t(i));
            }
    }
    for (const auto& [v, i] : holds) ++start[v + 1];
    for (size_t v = 0; v < variables.size(); ++v) start[v + 1] += start[v];
    std::vector<uint32_t> holders(holds.size());
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (const auto& [v, i] : holds) holders[fill[v]++] = i;
    }

    // Each literal's traits and class under the bound set, in the tree
    // while it is selectable and not taken.
    CLASS_TREE tree(n);
    std::vector<TRAITS> traits(n);
    std::vector<uint8_t> classes(n, 0);
    std::vector<bool> taken(n, false);
    auto classify = [&](size_t i) {
        const LITERAL& l = body[i];
        traits[i] = traitsOf(l.getAtom(), bound);
        classes[i] = uint8_t(classOf(traits[i]));
        if (!selectable(l, bound)) {
            tree.set(i, 0, -1);
            return;
        }
        tree.set(i, uint32_t(1) << classes[i], classes[i] == COUNTED_CLASS ? int32_t(traits[i].boundCount) : -1);
    };
    for (size_t i = 0; i < n; ++i) classify(i);

    constexpr uint32_t ALL_CLASSES = (uint32_t(1) << CLASS_COUNT) - 1;
    constexpr int32_t NO_COUNT = INT32_MAX;
    std::vector<uint32_t> order;
    order.reserve(n);
    for (;;) {
        uint32_t best = tree.firstFrom(0, ALL_CLASSES, NO_COUNT);
        if (best == NONE) break;
        for (;;) {
            // The classes the best gives way to; for the counted class
            // possibly only above the best's own count.
            const TRAITS& B = traits[best];
            uint32_t mask = 0;
            int32_t above = NO_COUNT;
            for (unsigned c = 0; c < CLASS_COUNT; ++c) {
                if (c != COUNTED_CLASS) {
                    if (prefer(B, representative(c, 0))) mask |= uint32_t(1) << c;
                    continue;
                }
                const bool low = prefer(B, representative(c, 0));
                const bool high = prefer(B, representative(c, UINT32_MAX));
                if (low) mask |= uint32_t(1) << c;
                else if (high) above = int32_t(B.boundCount);
            }
            const uint32_t own = uint32_t(1) << classes[best];
            // A propositional intensional best, or an unbound one, gives way
            // to the same classes as every literal of its own class: a run of
            // its class is passed through to its last literal before the
            // first literal of another class it gives way to.
            if ((mask & own) && ((B.propositional && isIntensional(B.kind)) || (!B.propositional && !B.bound))) {
                const uint32_t next = tree.firstFrom(best + 1, mask & ~own, above);
                const uint32_t last = tree.lastBefore(next == NONE ? n : next, own);
                if (last != NONE && last > best) best = last;
                if (next == NONE) break;
                best = next;
                continue;
            }
            const uint32_t next = tree.firstFrom(best + 1, mask, above);
            if (next == NONE) break;
            best = next;
        }
        order.push_back(best);
        taken[best] = true;
        tree.set(best, 0, -1);
        const ATOM& chosen = body[best].getAtom();
        if (chosen.getParams().empty() || !hasBoundTerms(chosen, bound)) continue;
        for (const TERM& t : chosen.getParams()) {
            if (!t.isVar() || !bound.insert(t).second) continue;
            const uint32_t v = dense(t);
            for (uint32_t k = start[v]; k < start[v + 1]; ++k)
                if (!taken[holders[k]]) classify(holders[k]);
        }
    }
    selected = order.size();
    for (size_t i = 0; i < n; ++i)
        if (!taken[i]) order.push_back(uint32_t(i));
    return order;
}

std::vector<uint64_t> MagicSets::literalPositions(const CONJUNCTION& body, const ADORNMENT_GENERATOR& generator,
                                                  AG_TYPE type) {
    std::vector<uint64_t> positions(body.size(), 0);
    if (type == all) return positions;
    const RULE& R = *generator.rule;
    const DISJUNCTION& head = *R.getHead();
    const uint64_t h = head.size();
    const CONJUNCTION* rBody = R.getBody();
    const uint64_t n = rBody ? rBody->size() : 0;
    // The head atoms and the literals of R in order, stably sorted: the
    // first of a run of equal ones is the first written.
    std::vector<uint32_t> heads(type == allButSource ? std::min<uint64_t>(h, 1) : h);
    for (size_t j = 0; j < heads.size(); ++j) heads[j] = uint32_t(j);
    std::stable_sort(heads.begin(), heads.end(),
                     [&](uint32_t a, uint32_t b) { return compare(head[a], head[b]) < 0; });
    auto literalLess = [](const LITERAL& a, const LITERAL& b) {
        const int c = compare(a.getAtom(), b.getAtom());
        return c != 0 ? c < 0 : (!a.isNegative() && b.isNegative());
    };
    std::vector<uint32_t> literals(n);
    for (size_t j = 0; j < n; ++j) literals[j] = uint32_t(j);
    std::stable_sort(literals.begin(), literals.end(),
                     [&](uint32_t a, uint32_t b) { return literalLess((*rBody)[a], (*rBody)[b]); });
    for (size_t i = 0; i < body.size(); ++i) {
        const LITERAL& L = body[i];
        const auto inHead = std::lower_bound(heads.begin(), heads.end(), L,
                                             [&](uint32_t j, const LITERAL& l) { return compare(head[j], l.getAtom()) < 0; });
        if (inHead != heads.end() && compare(head[*inHead], L.getAtom()) == 0) {
            positions[i] = *inHead + 1;
            continue;
        }
        const auto inBody = std::lower_bound(literals.begin(), literals.end(), L,
                                             [&](uint32_t j, const LITERAL& l) { return literalLess((*rBody)[j], l); });
        positions[i] = inBody != literals.end() && (*rBody)[*inBody] == L ? h + 1 + *inBody : h + 1 + n;
    }
    return positions;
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

    size_t selected = 0;
    const std::vector<uint32_t> order = bodyOrder(*R.getBody(), bound, selected);
    const std::vector<uint64_t> positions = literalPositions(*R.getBody(), generator, type);
    for (size_t k = 0; k < order.size(); ++k) {
        const LITERAL& chosen = (*R.getBody())[order[k]];
        addAdornedLiteral(chosen, positions[order[k]], out.body, type, generator, bound);
        // Only a literal that is called with a binding passes bindings on.
        if (k < selected && !chosen.getAtom().getParams().empty() && hasBoundTerms(chosen.getAtom(), bound))
            for (const TERM& t : chosen.getAtom().getParams())
                if (t.isVar()) bound.insert(t);
    }
    return out;
}

}  // namespace quarn
