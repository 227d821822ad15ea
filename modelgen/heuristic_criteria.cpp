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

// The criteria for counter sets; `criterion` is reported when invalid.
int32_t counterCriterion(unsigned criterion, const COUNTER_VIEW& a, const COUNTER_VIEW& b) {
    unsigned k = criterion;
    const bool reversed = k >= 1000;
    if (reversed) k -= 1000;
    uint32_t r = 0;
    auto diff = [&a, &b](Field f) { return a.get(f) - b.get(f); };
    switch (k) {
    case 0: r = E(a) - E(b); break;
    case 1: r = exactlyOneWithoutElimination(a, b) ? 0 : E(a) - E(b); break;
    case 2: r = E2(a) - E2(b); break;
    case 3: r = exactlyOneWithoutElimination(a, b) ? 0 : E2(a) - E2(b); break;
    case 4: r = E3(a) - E3(b); break;
    case 5: r = exactlyOneWithoutElimination(a, b) ? 0 : E3(a) - E3(b); break;
    case 6: r = diff(CLAUSES_SATISFIED); break;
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
    case 9: r = diff(MBT_ELIMINATED); break;
    case 10: r = diff(MBT2_ELIMINATED); break;
    case 11: r = diff(MBT3_ELIMINATED); break;
    case 12:
        for (unsigned sub : {0u, 2u, 4u, 15u, 7u, 8u, 9u, 10u, 11u}) {
            r = u32(counterCriterion(sub, a, b));
            if (r != 0) break;
        }
        if (r == 0) r = 1;  // never equal: a new candidate goes before an equal one
        break;
    case 13: r = uint32_t(a.get(MBT_ELIMINATED) != 0) - uint32_t(b.get(MBT_ELIMINATED) != 0); break;
    case 14: {
        const auto W = [](const COUNTER_VIEW& v) { return E(v) + 2u * E2(v) + E3(v); };
        r = W(b) - W(a);
        break;
    }
    case 15: r = diff(CLAUSES_SATISFIED_CLOSED); break;
    case 16: r = closedMinusRules(a) - closedMinusRules(b); break;
    case 21: r = diff(LITERALS_DERIVED); break;
    case 29:
    case 30:
    case 31:
    case 33:
    case 34: {
        // V = p·E − q·E2 − s·E3
        const uint32_t p = k == 33 ? 4u : (k == 34 ? 9u : 1u);
        const uint32_t q = k == 29 ? 24u : k == 30 ? 8u : k == 31 ? 3u : k == 33 ? 5u : 7u;
        const uint32_t s = k == 29 ? 4u : k == 30 ? 2u : k == 31 ? 1u : k == 33 ? 2u : 3u;
        const auto V = [p, q, s](const COUNTER_VIEW& v) { return p * E(v) - q * E2(v) - s * E3(v); };
        r = V(a) - V(b);
        break;
    }
    case 37: r = R(a) - R(b); break;
    default: invalidCriterion(criterion);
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

// The combination of an item's two polarities as a view. Codes 5 to 8 rank
// the two by the whole criteria list; on a tie own counts as the less
// preferred.
COUNTER_VIEW combinedView(const GreaterEqualHeuristic& h, unsigned code, const HeuristicItem& item) {
    const HeuristicCounters* own = &item.own;
    const HeuristicCounters* complement = item.complement();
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
    unsigned k = criterion;
    const bool reversed = k >= 1000;
    if (reversed) k -= 1000;

    // K(v): the integer combination of v on both polarities of an item.
    const auto K = [this, code](const HeuristicItem& x, auto value) {
        return u32(CombineHeuristics(code, s32(value(viewOf(x.own))), s32(value(viewOf(*x.complement())))));
    };
    const auto weighted = [&K](const HeuristicItem& x, uint32_t p, uint32_t q, uint32_t s) {
        return p * K(x, E) + q * K(x, E2) + s * K(x, E3);
    };
    uint32_t r = 0;
    switch (k) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        if (k % 2 == 1 && exactlyOneHCHasNoMBTEliminated(code, a, b)) break;
        const auto value = k < 2 ? E : (k < 4 ? E2 : E3);
        r = K(a, value) - K(b, value);
        break;
    }
    case 14: r = weighted(a, 1, 2, 1) - weighted(b, 1, 2, 1); break;
    case 16: r = K(a, closedMinusRules) - K(b, closedMinusRules); break;
    case 29: r = weighted(a, 1, 24, 4) - weighted(b, 1, 24, 4); break;
    case 30: r = weighted(a, 1, 8, 2) - weighted(b, 1, 8, 2); break;
    case 31: r = weighted(a, 1, 3, 1) - weighted(b, 1, 3, 1); break;
    case 33: r = weighted(a, 4, 5, 2) - weighted(b, 4, 5, 2); break;
    case 34: r = weighted(a, 9, 7, 3) - weighted(b, 9, 7, 3); break;
    case 37: r = K(a, R) - K(b, R); break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 21:
        r = u32(counterCriterion(k, combinedView(*this, code, a), combinedView(*this, code, b)));
        break;
    default: invalidCriterion(criterion);
    }
    return reversed ? s32(0u - r) : s32(r);
}

int GreaterEqualHeuristic::compare(const HeuristicItem& a, const HeuristicItem& b) const {
    for (size_t i = 0; i < criteria->size(); ++i) {
        const unsigned code = i < combinations->size() ? (*combinations)[i] : 0;
        if (const int r = compareByIndex((*criteria)[i], code, a, b)) return r;
    }
    return 0;
}

}  // namespace quarn
