#include "analysis/subsumption.h"

#include <cstdint>

#include "core/builtins.h"
#include "core/complex_term.h"
#include "core/predicates.h"

namespace quarn {

namespace {

// The id of a built-in predicate, -1 for any other.
int builtinId(const ATOM& a) {
    if (a.isAggregate() || a.getKind() != PREDICATE_NAMES::BUILTIN) return -1;
    if (const BUILTIN_TYPE* b = BuiltinRegistry.find(a.getPredIndex())) return b->getId();
    return builtinIdByName(a.getName());
}

// The built-ins whose first two arguments may be exchanged.
bool isCommutative(int id) {
    return id == BUILTIN_EQUALITY || id == BUILTIN_INEQUALITY || id == BUILTIN_ADD || id == BUILTIN_MULT;
}

// The term a variable of R1 is bound to, or null.
const TERM* boundTo(const SUBSTITUTION& substitution, TERM variable) {
    for (const auto& [v, t] : substitution)
        if (v == variable) return &t;
    return nullptr;
}

// Matches a term of R1 against a term of R2, appending the bindings it needs.
// The caller rolls the substitution back when the match fails.
bool matchTerm(TERM t, TERM u, SUBSTITUTION& substitution) {
    if (t.isVar()) {
        if (const TERM* bound = boundTo(substitution, t)) return *bound == u;
        substitution.emplace_back(t, u);
        return true;
    }
    if (!t.isComplex()) return t == u;
    // A compound term is taken apart: equal indices alone would equate the
    // variables of two different rules that share a number.
    if (!u.isComplex()) return false;
    const COMPLEX_TERM& ct = ComplexTermsTable.get(t.getIndex());
    const COMPLEX_TERM& cu = ComplexTermsTable.get(u.getIndex());
    if (ct.getKind() != cu.getKind() || ct.getFunctor() != cu.getFunctor() ||
        ct.getArgs().size() != cu.getArgs().size())
        return false;
    for (size_t i = 0; i < ct.getArgs().size(); ++i)
        if (!matchTerm(ct.getArgs()[i], cu.getArgs()[i], substitution)) return false;
    return true;
}

// One side of a match: an atom and its sign (a head atom is positive).
struct SIDE {
    const ATOM& atom;
    bool negative;
};
SIDE sideOf(const LITERAL& l) { return {l.getAtom(), l.isNegative()}; }
SIDE sideOf(const ATOM& a) { return {a, false}; }

// Whether l matches m (with m's first two arguments exchanged when
// `exchanged`); on success the bindings stay appended when `keep` is set,
// otherwise the substitution is left as it was.
bool matchSides(SIDE l, SIDE m, bool exchanged, SUBSTITUTION& substitution, bool keep) {
    const ATOM& a = l.atom;
    const ATOM& b = m.atom;
    if (a.isAggregate() || b.isAggregate() || a.getKind() == PREDICATE_NAMES::AGGREGATE ||
        b.getKind() == PREDICATE_NAMES::AGGREGATE)
        return false;
    if (a.getPredIndex() != b.getPredIndex() || l.negative != m.negative) return false;
    const std::vector<TERM>& largs = a.getParams();
    const std::vector<TERM>& margs = b.getParams();
    if (largs.size() != margs.size() || (exchanged && margs.size() < 2)) return false;
    const size_t mark = substitution.size();
    for (size_t i = 0; i < largs.size(); ++i) {
        const size_t j = exchanged && i < 2 ? 1 - i : i;
        if (!matchTerm(largs[i], margs[j], substitution)) {
            substitution.resize(mark);
            return false;
        }
    }
    if (!keep) substitution.resize(mark);
    return true;
}

unsigned matchAndBindSides(SIDE l, SIDE m, SUBSTITUTION& substitution) {
    unsigned n = 0;
    if (matchSides(l, m, false, substitution, true)) n = 1;
    const int id = builtinId(l.atom);
    if (isCommutative(id) && builtinId(m.atom) == id && matchSides(l, m, true, substitution, n == 0)) ++n;
    return n;
}

// The number of ways l matches the elements of M; `candidate` is set to
// the last element with a match (M.size() when there is none). The
// substitution is left as it was.
template <typename E>
unsigned countCandidates(const E& l, const std::vector<const E*>& elements, size_t& candidate,
                         SUBSTITUTION& substitution) {
    unsigned sum = 0;
    candidate = elements.size();
    const size_t mark = substitution.size();
    for (size_t i = 0; i < elements.size(); ++i) {
        const unsigned n = matchAndBindSides(sideOf(l), sideOf(*elements[i]), substitution);
        substitution.resize(mark);
        if (n != 0) candidate = i;
        sum += n;
    }
    return sum;
}

const ATOM& atomOf(const LITERAL& l) { return l.getAtom(); }
const ATOM& atomOf(const ATOM& a) { return a; }

// Chooses the element of L with the fewest candidates in M (ties: more
// unbound variables). Returns that count, 0 as soon as some element of L has
// none.
template <typename E>
unsigned calculateMinCandidates(const std::vector<const E*>& L, const std::vector<const E*>& M, size_t& chosen,
                                size_t& candidate, SUBSTITUTION& substitution) {
    size_t c = 0;
    unsigned best = countCandidates(*L[0], M, c, substitution);
    if (best == 0) return 0;
    chosen = 0;
    candidate = c;
    for (size_t i = 1; i < L.size(); ++i) {
        const unsigned n = countCandidates(*L[i], M, c, substitution);
        if (n == 0) return 0;
        if (n < best || (n == best && compareFreeVariables(atomOf(*L[i]), atomOf(*L[chosen]), substitution))) {
            chosen = i;
            candidate = c;
            best = n;
        }
    }
    return best;
}

}  // namespace

bool matchLiteral(const LITERAL& l, const LITERAL& m, SUBSTITUTION& substitution) {
    return matchSides(sideOf(l), sideOf(m), false, substitution, false);
}

unsigned matchAndBind(const LITERAL& l, const LITERAL& m, SUBSTITUTION& substitution) {
    return matchAndBindSides(sideOf(l), sideOf(m), substitution);
}

bool compareFreeVariables(const ATOM& a, const ATOM& b, const SUBSTITUTION& substitution) {
    if (a.getParams().empty()) return false;
    if (b.getParams().empty()) return true;
    auto unbound = [&](const ATOM& x) {
        unsigned count = 0;
        const std::vector<TERM>& args = x.getParams();
        for (size_t i = 0; i < args.size(); ++i) {
            if (!args[i].isVar() || boundTo(substitution, args[i])) continue;
            bool seen = false;
            for (size_t j = 0; j < i && !seen; ++j) seen = args[j] == args[i];
            if (!seen) ++count;
        }
        return count;
    };
    return unbound(a) > unbound(b);
}

namespace {

// A quick necessary condition, without allocation: every head atom of R1
// has a head atom of R2 with its predicate, and every body literal of R1 a
// body literal of R2 with its predicate and sign (none for an aggregate).
// The greedy test fails at its first step otherwise, so the answer is the
// same; it saves the pass over the many pairs of unrelated rules.
bool mayMatch(const RULE& r1, const RULE& r2) {
    if (const DISJUNCTION* h1 = r1.getHead()) {
        const DISJUNCTION* h2 = r2.getHead();
        for (const ATOM& a : *h1) {
            bool found = false;
            if (h2)
                for (const ATOM& b : *h2)
                    if (a.getPredIndex() == b.getPredIndex()) {
                        found = true;
                        break;
                    }
            if (!found) return false;
        }
    }
    if (const CONJUNCTION* b1 = r1.getBody()) {
        const CONJUNCTION* b2 = r2.getBody();
        for (const LITERAL& l : *b1) {
            if (l.getAtom().isAggregate()) return false;
            bool found = false;
            if (b2)
                for (const LITERAL& m : *b2)
                    if (l.getAtom().getPredIndex() == m.getAtom().getPredIndex() &&
                        l.isNegative() == m.isNegative()) {
                        found = true;
                        break;
                    }
            if (!found) return false;
        }
    }
    return true;
}

}  // namespace

bool subsumes(const RULE& r1, const RULE& r2) {
    if (!mayMatch(r1, r2)) return false;
    // What is left of R1, and R2's head and body, as pointers in order.
    std::vector<const ATOM*> head;
    std::vector<const LITERAL*> body;
    std::vector<const ATOM*> head2;
    std::vector<const LITERAL*> body2;
    if (r1.getHead())
        for (const ATOM& a : *r1.getHead()) head.push_back(&a);
    if (r1.getBody())
        for (const LITERAL& l : *r1.getBody()) body.push_back(&l);
    if (r2.getHead())
        for (const ATOM& a : *r2.getHead()) head2.push_back(&a);
    if (r2.getBody())
        for (const LITERAL& l : *r2.getBody()) body2.push_back(&l);

    SUBSTITUTION substitution;
    while (true) {
        if (head.empty() && body.empty()) return true;
        unsigned h = 0, b = 0;
        size_t hChosen = 0, hCandidate = 0, bChosen = 0, bCandidate = 0;
        if (!head.empty()) {
            if (head2.empty()) return false;
            h = calculateMinCandidates(head, head2, hChosen, hCandidate, substitution);
            if (h == 0) return false;
        }
        if (!body.empty()) {
            if (body2.empty()) return false;
            b = calculateMinCandidates(body, body2, bChosen, bCandidate, substitution);
            if (b == 0) return false;
        }
        if (h != 0 && (b == 0 || h < b || (h == b && compareFreeVariables(*head[hChosen], atomOf(*body[bChosen]),
                                                                            substitution)))) {
            matchAndBindSides(sideOf(*head[hChosen]), sideOf(*head2[hCandidate]), substitution);
            head.erase(head.begin() + long(hChosen));
        } else {
            matchAndBind(*body[bChosen], *body2[bCandidate], substitution);
            body.erase(body.begin() + long(bChosen));
        }
    }
}

namespace {

// The predicates of a rule folded into two 64-bit masks, head predicates
// and body predicates with their signs; a rule with an aggregate in its
// body subsumes nothing. R1 can only subsume R2 when R1's masks are
// contained in R2's: the pass over all pairs tests that first.
struct SIGNATURE {
    uint64_t head = 0;
    uint64_t body = 0;
    bool aggregate = false;
};

SIGNATURE signatureOf(const RULE& r) {
    SIGNATURE s;
    if (const DISJUNCTION* h = r.getHead())
        for (const ATOM& a : *h) s.head |= uint64_t(1) << (a.getPredIndex() % 64);
    if (const CONJUNCTION* b = r.getBody())
        for (const LITERAL& l : *b) {
            if (l.getAtom().isAggregate())
                s.aggregate = true;
            else
                s.body |= uint64_t(1) << ((2 * l.getAtom().getPredIndex() + (l.isNegative() ? 1 : 0)) % 64);
        }
    return s;
}

bool mayCover(const SIGNATURE& a, const SIGNATURE& b) {
    return !a.aggregate && (a.head & ~b.head) == 0 && (a.body & ~b.body) == 0;
}

}  // namespace

bool subsumptionCheck(std::vector<RULE>& rules, size_t first) {
    if (first >= rules.size()) return true;
    // One signature per rule from `first` on, kept in step with the rules.
    std::vector<SIGNATURE> sig;
    sig.reserve(rules.size() - first);
    for (size_t i = first; i < rules.size(); ++i) sig.push_back(signatureOf(rules[i]));
    auto at = [&](size_t i) -> SIGNATURE& { return sig[i - first]; };

    for (size_t p = first; p < rules.size(); ++p) {
        size_t q = p + 1;
        while (q < rules.size()) {
            if (mayCover(at(q), at(p)) && subsumes(rules[q], rules[p])) {
                // The rule at p goes; the last rule takes its place and is
                // examined from the beginning.
                rules[p] = std::move(rules.back());
                rules.pop_back();
                at(p) = sig.back();
                sig.pop_back();
                q = p + 1;
            } else if (mayCover(at(p), at(q)) && subsumes(rules[p], rules[q])) {
                rules.erase(rules.begin() + long(q));
                sig.erase(sig.begin() + long(q - first));
            } else {
                ++q;
            }
        }
    }
    return true;
}

bool isSubsumedByAny(const RULE& rule, std::vector<RULE>& rules) {
    size_t q = 0;
    while (q < rules.size()) {
        if (subsumes(rules[q], rule)) return true;
        if (subsumes(rule, rules[q]))
            rules.erase(rules.begin() + long(q));
        else
            ++q;
    }
    return false;
}

}  // namespace quarn
