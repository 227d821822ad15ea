// The comparison of lookahead results: the criteria that rank two counter
// sets ("--heuristic=", 0 to 37, each optionally plus 1000 to reverse it),
// the codes that merge the two polarities of a candidate into one value or
// one counter set ("--combineheuristic=", 0 to 8), and the criteria that rank
// two candidates with their codes.
//
// All arithmetic is on 32 bits and wraps; a comparison result is positive
// when its first argument is preferred. A combined counter set is read
// field by field through a view instead of being built, so that ranking
// candidates allocates nothing.
#include <iostream>

#include "core/internal_error.h"
#include "model_generator.h"

namespace quarn {

namespace {

// The twelve counters, in field order.
enum Field : unsigned {
    MBT_ELIMINATED,
    MBT2_ELIMINATED,
    MBT3_ELIMINATED,
    MBT_INTRODUCED,
    MBT2_INTRODUCED,
    MBT3_INTRODUCED,
    CLAUSES_SATISFIED,
    CLAUSES_SATISFIED_CLOSED,
    RULES_CLOSED,
    LITERALS_DERIVED,
    NON_HCF_SUPPORTING_RULES,
    NON_HCF_TRUE_ATOMS,
    FIELD_COUNT
};

constexpr unsigned HeuristicCounters::* FIELDS[FIELD_COUNT] = {
    &HeuristicCounters::mbtEliminated,          &HeuristicCounters::mbt2Eliminated,
    &HeuristicCounters::mbt3Eliminated,         &HeuristicCounters::mbtIntroduced,
    &HeuristicCounters::mbt2Introduced,         &HeuristicCounters::mbt3Introduced,
    &HeuristicCounters::clausesSatisfied,       &HeuristicCounters::clausesSatisfiedClosed,
    &HeuristicCounters::rulesClosed,            &HeuristicCounters::literalsDerived,
    &HeuristicCounters::nonHcfSupportingRules,  &HeuristicCounters::nonHcfTrueAtoms,
};

// Two's complement reading of a wrapped 32-bit value.
inline int32_t s32(uint32_t x) { return int32_t(x); }
inline uint32_t u32(int32_t x) { return uint32_t(x); }

// An invalid criterion ends the run the first time it is evaluated.
[[noreturn]] void invalidCriterion(unsigned criterion) {
    std::cout.flush();
    std::cerr << criterion << ": Invalid heuristic comparison index.\n";
    quitProcess(1);
}

// Codes 0 to 4 on two unsigned fields (code 2 without its sign cases).
inline uint32_t combineField(unsigned code, uint32_t o, uint32_t p) {
    switch (code) {
    case 0: return o + p;
    case 1: return o * p;
    case 2: return o + p + 1024u * o * p;
    case 3: return (o + 1) * (p + 1);
    case 4: return 2u * o + p;
    default: return 0;
    }
}

// A counter set as the criteria read it: either one set, or a combination
// of two (codes 0 to 4 field by field; codes 7 and 8 with `x` the more and
// `y` the less preferred; codes 5 and 6 have already chosen `x`; any other
// code gives zeros).
struct COUNTER_VIEW {
    enum Kind { ONE, FIELDWISE, WEIGHTED, ZERO };
    const HeuristicCounters* x = nullptr;
    const HeuristicCounters* y = nullptr;
    Kind kind = ONE;
    unsigned code = 0;

    uint32_t combine(uint32_t a, uint32_t b) const {
        switch (kind) {
        case ONE: return a;
        case FIELDWISE: return combineField(code, a, b);
        case WEIGHTED: return code == 7 ? 2u * a + 3u * b : 3u * a + 4u * b;
        default: return 0;
        }
    }
    uint32_t get(Field f) const {
        if (kind == ONE) return x->*FIELDS[f];
        if (kind == ZERO) return 0;
        return combine(x->*FIELDS[f], y->*FIELDS[f]);
    }
    bool hasCosts(bool after) const {
        const auto has = [after](const HeuristicCounters* c) {
            return after ? c->costAfter.has_value() : c->costSaved.has_value();
        };
        if (kind == ONE) return has(x);
        return has(x) && has(y);
    }
    unsigned levels(bool after) const { return (after ? *x->costAfter : *x->costSaved).getLevels(); }
    // A cost entry as it is; a combination of two is a score, 32-bit and
    // wrapping like the counters.
    uint64_t cost(bool after, unsigned i) const {
        const COST& a = after ? *x->costAfter : *x->costSaved;
        if (kind == ONE) return a[i];
        const COST& b = after ? *y->costAfter : *y->costSaved;
        return combine(uint32_t(a[i]), i < b.getLevels() ? uint32_t(b[i]) : 0);
    }
};

// Cost order of two views' costs (after, or saved): from the highest level
// down, unsigned, the first difference deciding. 2 when either is absent.
int compareCosts(const COUNTER_VIEW& a, const COUNTER_VIEW& b, bool after) {
    if (!a.hasCosts(after) || !b.hasCosts(after)) return 2;
    const unsigned la = a.levels(after), lb = b.levels(after);
    for (unsigned i = la > lb ? la : lb; i-- > 0;) {
        const uint64_t x = i < la ? a.cost(after, i) : 0;
        const uint64_t y = i < lb ? b.cost(after, i) : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

inline uint32_t E(const COUNTER_VIEW& v) { return v.get(MBT_ELIMINATED) - v.get(MBT_INTRODUCED); }
inline uint32_t E2(const COUNTER_VIEW& v) { return v.get(MBT2_ELIMINATED) - v.get(MBT2_INTRODUCED); }
inline uint32_t E3(const COUNTER_VIEW& v) { return v.get(MBT3_ELIMINATED) - v.get(MBT3_INTRODUCED); }
inline uint32_t R(const COUNTER_VIEW& v) {
    // The divisor wraps to 0 only for a count no program reaches; it reads as 0.
    const uint32_t d = v.get(NON_HCF_TRUE_ATOMS) + 1;
    return d == 0 ? 0 : v.get(NON_HCF_SUPPORTING_RULES) * 1000u / d;
}
inline uint32_t closedMinusRules(const COUNTER_VIEW& v) {
    return v.get(CLAUSES_SATISFIED_CLOSED) - v.get(RULES_CLOSED);
}

// Criterion 1's condition: exactly one of the two has nothing eliminated.
inline bool exactlyOneWithoutElimination(const COUNTER_VIEW& a, const COUNTER_VIEW& b) {
    return (a.get(MBT_ELIMINATED) == 0) != (b.get(MBT_ELIMINATED) == 0);
}

// The criteria whose result is the wrapped difference of one value of each
// side ("value criteria"): the value of criterion k (without its reversal)
// for a view; false for the other criteria. Criteria 7 and 8 are a constant
// 0 for a view without the costs they compare, and no value otherwise.
bool counterValue(unsigned k, const COUNTER_VIEW& v, uint32_t& out) {
    switch (k) {
    case 0: out = E(v); return true;
    case 2: out = E2(v); return true;
    case 4: out = E3(v); return true;
    case 6: out = v.get(CLAUSES_SATISFIED); return true;
    case 7:
    case 8: out = 0; return !v.hasCosts(k == 7);
    case 9: out = v.get(MBT_ELIMINATED); return true;
    case 10: out = v.get(MBT2_ELIMINATED); return true;
    case 11: out = v.get(MBT3_ELIMINATED); return true;
    case 13: out = uint32_t(v.get(MBT_ELIMINATED) != 0); return true;
    case 14: out = 0u - (E(v) + 2u * E2(v) + E3(v)); return true;  // the lower weight is preferred
    case 15: out = v.get(CLAUSES_SATISFIED_CLOSED); return true;
    case 16: out = closedMinusRules(v); return true;
    case 21: out = v.get(LITERALS_DERIVED); return true;
    case 29:
    case 30:
    case 31:
    case 33:
    case 34: {
        // V = p·E − q·E2 − s·E3
        const uint32_t p = k == 33 ? 4u : (k == 34 ? 9u : 1u);
        const uint32_t q = k == 29 ? 24u : k == 30 ? 8u : k == 31 ? 3u : k == 33 ? 5u : 7u;
        const uint32_t s = k == 29 ? 4u : k == 30 ? 2u : k == 31 ? 1u : k == 33 ? 2u : 3u;
        out = p * E(v) - q * E2(v) - s * E3(v);
        return true;
    }
    case 37: out = R(v); return true;
    default: return false;
    }
}

// The criteria for counter sets; `criterion` is reported when invalid.
int32_t counterCriterion(unsigned criterion, const COUNTER_VIEW& a, const COUNTER_VIEW& b) {
    unsigned k = criterion;
    const bool reversed = k >= 1000;
    if (reversed) k -= 1000;
    uint32_t r = 0;
    switch (k) {
    case 1: r = exactlyOneWithoutElimination(a, b) ? 0 : E(a) - E(b); break;
    case 3: r = exactlyOneWithoutElimination(a, b) ? 0 : E2(a) - E2(b); break;
    case 5: r = exactlyOneWithoutElimination(a, b) ? 0 : E3(a) - E3(b); break;
    case 7: {
        const int c = compareCosts(a, b, true);
        r = (c == 2 || c == 0) ? 0 : u32(-c);  // the lower cost is preferred
        break;
    }
    case 8: {
        const int c = compareCosts(a, b, false);
        r = (c == 2 || c == 0) ? 0 : u32(c);  // the greater saving is preferred
        break;
    }
    case 12:
        for (unsigned sub : {0u, 2u, 4u, 15u, 7u, 8u, 9u, 10u, 11u}) {
            r = u32(counterCriterion(sub, a, b));
            if (r != 0) break;
        }
        if (r == 0) r = 1;  // never equal: a new candidate goes before an equal one
        break;
    default: {
        uint32_t x = 0, y = 0;
        if (!counterValue(k, a, x)) invalidCriterion(criterion);
        counterValue(k, b, y);
        r = x - y;
    }
    }
    return reversed ? s32(0u - r) : s32(r);
}

COUNTER_VIEW viewOf(const HeuristicCounters& c) { return {&c, nullptr, COUNTER_VIEW::ONE, 0}; }

}  // namespace

// ---- HeuristicCounters ----------------------------------------------------------

HeuristicCounters HeuristicCounters::operator*(int n) const {
    HeuristicCounters product(*this);
    const uint32_t m = uint32_t(n);
    for (unsigned f = 0; f < FIELD_COUNT; ++f) product.*FIELDS[f] *= m;
    for (std::optional<COST>* cost : {&product.costAfter, &product.costSaved})
        if (*cost)
            for (unsigned i = 0; i < (*cost)->getLevels(); ++i) (**cost)[i] = uint32_t(uint32_t((**cost)[i]) * m);
    return product;
}

// ---- GreaterEqualHeuristic ---------------------------------------------------------

GreaterEqualHeuristic::GreaterEqualHeuristic(const std::vector<unsigned>* criteria,
                                             const std::vector<unsigned>* combinations)
    : criteria(criteria), combinations(combinations) {}

int GreaterEqualHeuristic::compareByIndex(unsigned criterion, const HeuristicCounters& a,
                                          const HeuristicCounters& b) const {
    return counterCriterion(criterion, viewOf(a), viewOf(b));
}

int GreaterEqualHeuristic::compare(const HeuristicCounters& a, const HeuristicCounters& b) const {
    for (unsigned criterion : *criteria)
        if (const int r = compareByIndex(criterion, a, b)) return r;
    return 0;
}

int GreaterEqualHeuristic::CombineHeuristics(unsigned code, int own, int complement) const {
    const uint32_t o = u32(own), p = u32(complement);
    const uint32_t larger = own > complement ? o : p, smaller = own > complement ? p : o;
    switch (code) {
    case 0: return s32(o + p);
    case 1: return s32(o * p);
    case 2:
        if (own >= 0 && complement >= 0) return s32(o + p + 1024u * o * p);
        if (s32(o + p) >= 0) return s32(o + p - 1024u * o * p);
        return s32(o + p);
    case 3: return s32((o + 1) * (p + 1));
    case 4: return s32(2u * o + p);
    case 5: return s32(smaller);
    case 6: return s32(larger);
    case 7: return s32(2u * larger + 3u * smaller);
    case 8: return s32(3u * larger + 4u * smaller);
    default: return 0;
    }
}

namespace {

// The combination of a candidate's two polarities as a view. Codes 5 to 8
// rank the two by the whole criteria list; on a tie own counts as the less
// preferred.
COUNTER_VIEW combinedView(const GreaterEqualHeuristic& h, unsigned code, const HeuristicCounters* own,
                          const HeuristicCounters* complement) {
    if (!complement) return viewOf(*own);
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: return {own, complement, COUNTER_VIEW::FIELDWISE, code};
    case 5:
    case 6:
    case 7:
    case 8: {
        const bool ownPreferred = h.compare(*own, *complement) > 0;
        const HeuristicCounters* more = ownPreferred ? own : complement;
        const HeuristicCounters* less = ownPreferred ? complement : own;
        if (code == 5) return viewOf(*less);
        if (code == 6) return viewOf(*more);
        return {more, less, COUNTER_VIEW::WEIGHTED, code};
    }
    default: return {own, complement, COUNTER_VIEW::ZERO, code};
    }
}

COUNTER_VIEW combinedView(const GreaterEqualHeuristic& h, unsigned code, const HeuristicItem& item) {
    return combinedView(h, code, &item.own, item.complement());
}

// The value criteria of candidates with both polarities (see counterValue):
// the value of criterion k (without its reversal) with code `code`; false
// for the other criteria.
bool candidateValue(const GreaterEqualHeuristic& h, unsigned k, unsigned code, const HeuristicCounters& own,
                    const HeuristicCounters& complement, uint32_t& out) {
    // K(v): the integer combination of v on both polarities.
    const auto K = [&](auto value) {
        return u32(h.CombineHeuristics(code, s32(value(viewOf(own))), s32(value(viewOf(complement)))));
    };
    const auto weighted = [&K](uint32_t p, uint32_t q, uint32_t s) { return p * K(E) + q * K(E2) + s * K(E3); };
    switch (k) {
    case 0: out = K(E); return true;
    case 2: out = K(E2); return true;
    case 4: out = K(E3); return true;
    case 14: out = weighted(1, 2, 1); return true;
    case 16: out = K(closedMinusRules); return true;
    case 29: out = weighted(1, 24, 4); return true;
    case 30: out = weighted(1, 8, 2); return true;
    case 31: out = weighted(1, 3, 1); return true;
    case 33: out = weighted(4, 5, 2); return true;
    case 34: out = weighted(9, 7, 3); return true;
    case 37: out = K(R); return true;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 15:
    case 21: return counterValue(k, combinedView(h, code, &own, &complement), out);
    default: return false;
    }
}

// Criterion `criterion` (with its reversal) on two candidates that both
// have their complement.
int candidateCriterion(const GreaterEqualHeuristic& h, unsigned criterion, unsigned code, const HeuristicCounters& aOwn,
                       const HeuristicCounters& aComplement, const HeuristicCounters& bOwn,
                       const HeuristicCounters& bComplement) {
    unsigned k = criterion;
    const bool reversed = k >= 1000;
    if (reversed) k -= 1000;
    uint32_t r = 0;
    switch (k) {
    case 1:
    case 3:
    case 5: {
        const COUNTER_VIEW a = combinedView(h, code, &aOwn, &aComplement);
        const COUNTER_VIEW b = combinedView(h, code, &bOwn, &bComplement);
        if (exactlyOneWithoutElimination(a, b)) break;
        uint32_t x = 0, y = 0;
        candidateValue(h, k - 1, code, aOwn, aComplement, x);
        candidateValue(h, k - 1, code, bOwn, bComplement, y);
        r = x - y;
        break;
    }
    case 12:
        r = u32(counterCriterion(k, combinedView(h, code, &aOwn, &aComplement),
                                 combinedView(h, code, &bOwn, &bComplement)));
        break;
    case 7:
    case 8:
        // Costs are compared as a whole, not by a value of each side.
        r = u32(counterCriterion(k, combinedView(h, code, &aOwn, &aComplement),
                                 combinedView(h, code, &bOwn, &bComplement)));
        break;
    default: {
        uint32_t x = 0, y = 0;
        if (!candidateValue(h, k, code, aOwn, aComplement, x)) invalidCriterion(criterion);
        candidateValue(h, k, code, bOwn, bComplement, y);
        r = x - y;
    }
    }
    return reversed ? s32(0u - r) : s32(r);
}

// A key component: a value read as a signed number, reversed when the
// criterion is; out of range (no component) outside [-2^30, 2^30).
bool keyComponent(uint32_t value, bool reversed, int32_t& out) {
    const int32_t v = s32(value);
    if (v < -(int32_t(1) << 30) || v >= (int32_t(1) << 30)) return false;
    out = reversed ? -v : v;
    return true;
}

}  // namespace

HeuristicCounters GreaterEqualHeuristic::CombineHeuristics(unsigned code, const HeuristicItem& item) const {
    const COUNTER_VIEW v = combinedView(*this, code, item);
    HeuristicCounters result(item.own);
    for (unsigned f = 0; f < FIELD_COUNT; ++f) result.*FIELDS[f] = v.get(Field(f));
    for (bool after : {true, false}) {
        std::optional<COST>& cost = after ? result.costAfter : result.costSaved;
        if (!cost) continue;
        if (!v.hasCosts(after)) {
            cost.reset();
            continue;
        }
        for (unsigned i = 0; i < cost->getLevels(); ++i) (*cost)[i] = v.cost(after, i);
    }
    return result;
}

bool GreaterEqualHeuristic::exactlyOneHCHasNoMBTEliminated(unsigned code, const HeuristicItem& a,
                                                           const HeuristicItem& b) const {
    return exactlyOneWithoutElimination(combinedView(*this, code, a), combinedView(*this, code, b));
}

int GreaterEqualHeuristic::compareByIndex(unsigned criterion, unsigned code, const HeuristicItem& a,
                                          const HeuristicItem& b) const {
    // Without the other polarity there is nothing to combine.
    if (!a.complement() || !b.complement()) return compareByIndex(criterion, a.own, b.own);
    return candidateCriterion(*this, criterion, code, a.own, a.complementCounters, b.own, b.complementCounters);
}

int GreaterEqualHeuristic::compare(const HeuristicItem& a, const HeuristicItem& b) const {
    return compareFrom(0, true, a.own, a.complement(), b.own, b.complement());
}

// ---- Ranking keys ---------------------------------------------------------------

unsigned GreaterEqualHeuristic::keyLength() const {
    // An invalid criterion ends the run when a comparison first reaches it;
    // a key made in advance could reach it earlier (codes 5 to 8 rank the
    // polarities by the whole list), so such a list has no key.
    const auto valid = [](unsigned criterion) {
        const unsigned k = criterion >= 1000 ? criterion - 1000 : criterion;
        return criterion < 2000 && (k <= 16 || k == 21 || (k >= 29 && k <= 31) || k == 33 || k == 34 || k == 37);
    };
    for (unsigned criterion : *criteria)
        if (!valid(criterion)) return 0;
    unsigned n = 0;
    for (; n < criteria->size() && n < RANK_KEY::MAX_LENGTH; ++n) {
        // Criteria 1, 3, 5 and 12 are no difference of values (and no
        // preorder).
        const unsigned k = (*criteria)[n] % 1000;
        if (k == 1 || k == 3 || k == 5 || k == 12) break;
    }
    return n;
}

bool GreaterEqualHeuristic::keyValue(unsigned i, bool candidates, const HeuristicCounters& own,
                                     const HeuristicCounters* complement, int32_t& out) const {
    unsigned k = (*criteria)[i];
    const bool reversed = k >= 1000;
    if (reversed) k -= 1000;
    uint32_t v = 0;
    if (candidates) {
        if (!complement) return false;
        const unsigned code = i < combinations->size() ? (*combinations)[i] : 0;
        if (!candidateValue(*this, k, code, own, *complement, v)) return false;
    } else if (!counterValue(k, viewOf(own), v)) {
        return false;
    }
    return keyComponent(v, reversed, out);
}

int GreaterEqualHeuristic::compareKeyed(unsigned length, bool candidates, RANK_KEY& aKey, bool& aKeyEnds,
                                        const HeuristicCounters& aOwn, const HeuristicCounters* aComplement,
                                        const RANK_KEY& bKey, const HeuristicCounters& bOwn,
                                        const HeuristicCounters* bComplement) const {
    unsigned i = 0;
    for (; i < length && i < bKey.valid; ++i) {
        if (i == aKey.valid) {
            if (aKeyEnds || !keyValue(i, candidates, aOwn, aComplement, aKey.values[i])) {
                aKeyEnds = true;
                break;
            }
            ++aKey.valid;
        }
        if (aKey.values[i] != bKey.values[i]) return aKey.values[i] > bKey.values[i] ? 1 : -1;
    }
    // The criteria before i are equal on both.
    return compareFrom(i, candidates, aOwn, aComplement, bOwn, bComplement);
}

void GreaterEqualHeuristic::extendKey(unsigned length, bool candidates, RANK_KEY& key, bool& keyEnds,
                                      const HeuristicCounters& own, const HeuristicCounters* complement) const {
    while (!keyEnds && key.valid < length) {
        if (!keyValue(key.valid, candidates, own, complement, key.values[key.valid]))
            keyEnds = true;
        else
            ++key.valid;
    }
}

int GreaterEqualHeuristic::compareFrom(unsigned first, bool candidates, const HeuristicCounters& aOwn,
                                       const HeuristicCounters* aComplement, const HeuristicCounters& bOwn,
                                       const HeuristicCounters* bComplement) const {
    const bool both = candidates && aComplement && bComplement;
    for (size_t i = first; i < criteria->size(); ++i) {
        const unsigned criterion = (*criteria)[i];
        int r;
        if (both) {
            const unsigned code = i < combinations->size() ? (*combinations)[i] : 0;
            r = candidateCriterion(*this, criterion, code, aOwn, *aComplement, bOwn, *bComplement);
        } else {
            r = compareByIndex(criterion, aOwn, bOwn);
        }
        if (r) return r;
    }
    return 0;
}

}  // namespace quarn
