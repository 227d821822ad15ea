// Aggregate propagation: moving the bounds of the ground aggregate functions
// as their element atoms are decided, deciding aggregate atoms whose guards
// the bounds settle, and what must-be-true and false aggregate atoms force
// on their elements.
//
// Every ground aggregate function (an entry of AggregateFunctionsTable)
// keeps two bounds, the least and the greatest value it can still take; the
// elements of its ground set that are undefined are the ones still open
// (elements true after instantiation are counted in the bounds only). A
// must-be-true element counts as true. When an element atom is decided, the
// whole state of each function holding it (bounds and class fields) is
// recorded on the int undo stack, the function updated, and every aggregate
// atom over it compared with its guards: certainly false, certainly true, or
// still open; a must-be-true or false atom then forces what its guards
// leave no choice about.
//
// Bounds may lag behind the interpretation: an element whose new value is
// still queued is not counted yet. Every inference below stays sound with a
// lower bound that is too low and an upper bound that is too high; it only
// draws fewer conclusions. Element values of "#sum" and "#times" are taken
// to be non-negative (the rule language has no negative integers).
//
// "#min" and "#max" have no value without a true element; an aggregate atom
// over them is then false. Hence such an atom is certainly true only once an
// element is true, and certainly false once no element is left at all.
#include <algorithm>
#include <climits>

#include "core/aggregate_functions.h"
#include "model_generator.h"

namespace quarn {

namespace {

const AGGREGATEATOM& aggregateOf(GATOM g) { return g.getAggregate(); }

int64_t valueOf(const AGGREGATE_ELEMENT& e) { return e.value; }

// "#max" or "#min" with neither a true nor an open element left: no value.
bool hasNoValueLeft(const AGGREGATEFUNCTION& f) {
    switch (f.getType()) {
    case AGGREGATEFUNCTION::MAX: return !f.hasTrueValue() && f.getMaxUndef() == AGGREGATEFUNCTION::NO_ELEMENT;
    case AGGREGATEFUNCTION::MIN: return !f.hasTrueValue() && f.getMinUndef() == AGGREGATEFUNCTION::NO_ELEMENT;
    default: return false;
    }
}

enum class VERDICT { OPEN, CERTAINLY_FALSE, CERTAINLY_TRUE };

// Records the whole mutable state of a function (both bounds and its class
// fields) on the int undo stack, so that backtracking restores it.
void recordState(STACK<int>& stack, AGGREGATEFUNCTION& f, int level) {
    stack.record(&f.lowerBound, level);
    stack.record(&f.upperBound, level);
    switch (f.getType()) {
    case AGGREGATEFUNCTION::SUM:
        stack.record(&static_cast<SUMFUNCTION&>(f).undefinedCount, level);
        break;
    case AGGREGATEFUNCTION::TIMES: {
        TIMESFUNCTION& t = static_cast<TIMESFUNCTION&>(f);
        stack.record(&t.trueProduct, level);
        stack.record(&t.undefinedZeros, level);
        stack.record(&t.undefinedCount, level);
        break;
    }
    case AGGREGATEFUNCTION::MAX: {
        MAXFUNCTION& m = static_cast<MAXFUNCTION&>(f);
        stack.record(&m.maxUndef, level);
        stack.record(&m.maxTrue, level);
        break;
    }
    case AGGREGATEFUNCTION::MIN: {
        MINFUNCTION& m = static_cast<MINFUNCTION&>(f);
        stack.record(&m.minUndef, level);
        stack.record(&m.minTrue, level);
        break;
    }
    default:
        break;
    }
}

}  // namespace

namespace {

// The range of a ground aggregate atom (a guard that is not an integer
// leaves that side open).
template <typename RANGE>
RANGE rangeOf(const AGGREGATEATOM& agg) {
    RANGE r;
    r.lo = agg.lowerGuard.isInt() ? agg.lowerGuard.getInt() : INT32_MIN;
    r.hi = agg.upperGuard.isInt() ? agg.upperGuard.getInt() : INT32_MAX;
    if (!agg.lowerInclusive) ++r.lo;
    if (!agg.upperInclusive) --r.hi;
    return r;
}

// What the bounds say about an aggregate atom with range [lo, hi].
VERDICT verdictOf(const AGGREGATEFUNCTION& f, int64_t lo, int64_t hi) {
    const int64_t lower = f.lowerBound, upper = f.upperBound;
    if (hi < lo || upper < lo || hi < lower || hasNoValueLeft(f)) return VERDICT::CERTAINLY_FALSE;
    if (lower >= lo && upper <= hi && f.hasTrueValue()) return VERDICT::CERTAINLY_TRUE;
    return VERDICT::OPEN;
}

// The function index of an aggregate atom whose function is interned; the
// size of the table (no index) for one that owns its function.
uint32_t functionIndexOf(const AGGREGATEATOM& agg) {
    return agg.ownsFunction() ? AggregateFunctionsTable.size() : agg.functionIndex;
}

}  // namespace

void MODEL_GENERATOR::RecordAggregateData(GATOM g) {
    const AGGREGATEATOM& agg = g.getAggregate();
    if (agg.ownsFunction() || agg.functionIndex >= AggregateFunctionsTable.size()) return;
    const unsigned c = agg.functionIndex;
    const AGGREGATEFUNCTION& f = agg.getFunction();
    for (const AGGREGATE_ELEMENT& e : f.getGroundSet()) {
        const uint32_t atom = e.atom.getIndex();
        if (atom >= aggregateOccurrences.size()) continue;
        auto& list = aggregateOccurrences[atom];
        const std::pair<unsigned, TERM> entry{c, e.term};
        if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
    }
    if (aggregateAtoms.size() <= c) aggregateAtoms.resize(c + 1);
    if (aggregateSetDecided.size() < aggregateAtoms.size()) aggregateSetDecided.resize(aggregateAtoms.size(), 0);
    if (aggregateBase.size() < aggregateAtoms.size()) aggregateBase.resize(aggregateAtoms.size());
    auto& uses = aggregateAtoms[c];
    for (const AGGREGATE_USE& u : uses)
        if (u.atom == g) return;
    // Listed first in this run: nothing is decided yet, so the true side
    // of the function counts the elements true since instantiation alone.
    if (uses.empty()) {
        AGGREGATE_BASE& base = aggregateBase[c];
        base.hasValue = f.hasTrueValue();
        switch (f.getType()) {
        case AGGREGATEFUNCTION::TIMES: base.value = static_cast<const TIMESFUNCTION&>(f).trueProduct; break;
        case AGGREGATEFUNCTION::MAX: base.value = f.getMaxTrue(); break;
        case AGGREGATEFUNCTION::MIN: base.value = f.getMinTrue(); break;
        default: base.value = f.lowerBound; break;
        }
    }
    uses.push_back({g, rangeOf<AGGREGATE_RANGE>(agg)});
}

bool MODEL_GENERATOR::holdsOverTrueElements(uint32_t g, const GINTERPRET& I) const {
    const AGGREGATEATOM& agg = aggregateOf(GATOM::fromIndex(g));
    const uint32_t c = functionIndexOf(agg);
    if (c >= aggregateBase.size() || c >= aggregateAtoms.size() || aggregateAtoms[c].empty()) return false;
    const AGGREGATEFUNCTION& f = agg.getFunction();
    int64_t value = aggregateBase[c].value;
    bool hasValue = aggregateBase[c].hasValue;
    for (const AGGREGATE_ELEMENT& e : f.getGroundSet()) {
        if (!I.isTrue(e.atom)) continue;
        const int64_t v = valueOf(e);
        switch (f.getType()) {
        case AGGREGATEFUNCTION::COUNT: ++value; break;
        case AGGREGATEFUNCTION::SUM: value = std::min<int64_t>(value + v, INT32_MAX); break;
        case AGGREGATEFUNCTION::TIMES: value = std::min<int64_t>(value * v, INT32_MAX); break;
        case AGGREGATEFUNCTION::MAX: value = hasValue ? std::max(value, v) : v; break;
        case AGGREGATEFUNCTION::MIN: value = hasValue ? std::min(value, v) : v; break;
        default: return false;
        }
        hasValue = true;
    }
    const AGGREGATE_RANGE r = rangeOf<AGGREGATE_RANGE>(agg);
    return hasValue && r.lo <= value && value <= r.hi;
}

bool MODEL_GENERATOR::decidedAggregateValue(uint32_t g, const GINTERPRET& I, bool& holds) const {
    const AGGREGATEATOM& agg = aggregateOf(GATOM::fromIndex(g));
    const uint32_t c = functionIndexOf(agg);
    // A function the run did not list is not known to holdsOverTrueElements.
    if (c >= aggregateBase.size() || c >= aggregateAtoms.size() || aggregateAtoms[c].empty()) return false;
    for (const AGGREGATE_ELEMENT& e : agg.getFunction().getGroundSet()) {
        const TruthValue v = I.getValue(e.atom);
        if (v == TruthValue::UNDEFINED || v == TruthValue::MUST_BE_TRUE) return false;
    }
    holds = holdsOverTrueElements(g, I);
    return true;
}

bool MODEL_GENERATOR::onlyAggregatesMustBeTrue(const GINTERPRET& I) const {
    unsigned aggregates = 0;
    for (uint32_t g : aggregateAtomList)
        if (I[g] == TruthValue::MUST_BE_TRUE) ++aggregates;
    return aggregates == I.getMustBeTrueCount();
}

bool MODEL_GENERATOR::PropagateInAggregate(GATOM const& a, GINTERPRET& I, bool becameTrue) {
    if (wellFoundedFlag) return true;
    for (const std::pair<unsigned, TERM>& occurrence : aggregateOccurrences[a.getIndex()]) {
        const unsigned c = occurrence.first;
        if (c >= aggregateAtoms.size() || aggregateAtoms[c].empty()) continue;
        AGGREGATEFUNCTION& f = AggregateFunctionsTable.get(c);
        recordState(intStack, f, level);
        RefreshExtremeBounds(f, occurrence.second, I);
        f.updateBounds(occurrence.second, becameTrue);

        for (const AGGREGATE_USE& use : aggregateAtoms[c]) {
            const uint32_t x = use.atom.getIndex();
            switch (verdictOf(f, use.range.lo, use.range.hi)) {
            case VERDICT::CERTAINLY_FALSE:
                if (isTrueOrMustBeTrueValue(I[x])) return false;
                if (I[x] == TruthValue::UNDEFINED) makeFalse(x, I);
                break;
            case VERDICT::CERTAINLY_TRUE:
                if (I[x] == TruthValue::FALSE) return false;
                if (I[x] == TruthValue::MUST_BE_TRUE)
                    makeSupported(x, I);
                else if (I[x] == TruthValue::UNDEFINED)
                    makeTrueByChoice(x, I);
                break;
            case VERDICT::OPEN:
                break;
            }
            if (I[x] == TruthValue::MUST_BE_TRUE)
                MustBeTrueAggregate(c, f, use.range, I);
            else if (I[x] == TruthValue::FALSE)
                FalseAggregate(c, f, use.range, I);
        }
    }
    return true;
}

// "#max" and "#min" keep the extreme over the open elements; when the
// element that held it is decided, it is looked for again.
void MODEL_GENERATOR::RefreshExtremeBounds(AGGREGATEFUNCTION& f, const TERM& t, GINTERPRET& I) {
    if (!t.isInt()) return;
    if (f.getType() == AGGREGATEFUNCTION::MAX) {
        if (t.getInt() == f.getMaxUndef()) RecomputeMaxBounds(f, I);
    } else if (f.getType() == AGGREGATEFUNCTION::MIN) {
        if (t.getInt() == f.getMinUndef()) RecomputeMinBounds(f, I);
    }
}

// The greatest open element becomes the open maximum (none: NO_ELEMENT);
// the greatest true one raises the true maximum. The bounds follow at the
// next update of the function.
void MODEL_GENERATOR::RecomputeMaxBounds(AGGREGATEFUNCTION& f, GINTERPRET& I) {
    f.setMaxUndef(AGGREGATEFUNCTION::NO_ELEMENT);
    bool open = false, found = false;
    const AGGREGATESET& set = f.getGroundSet();
    for (size_t i = set.size(); i-- > 0 && !(open && found);) {
        const AGGREGATE_ELEMENT& e = set[i];
        const TruthValue v = I.getValue(e.atom);
        if (!open && v == TruthValue::UNDEFINED) {
            f.setMaxUndef(e.value);
            open = true;
        } else if (!found && isTrueOrMustBeTrueValue(v)) {
            if (e.value > f.getMaxTrue()) f.setMaxTrue(e.value);
            found = true;
        }
    }
}

// The mirror of RecomputeMaxBounds: the least open element (none:
// NO_ELEMENT) and the least true one.
void MODEL_GENERATOR::RecomputeMinBounds(AGGREGATEFUNCTION& f, GINTERPRET& I) {
    f.setMinUndef(AGGREGATEFUNCTION::NO_ELEMENT);
    bool open = false, found = false;
    for (const AGGREGATE_ELEMENT& e : f.getGroundSet()) {
        if (open && found) break;
        const TruthValue v = I.getValue(e.atom);
        if (!open && v == TruthValue::UNDEFINED) {
            f.setMinUndef(e.value);
            open = true;
        } else if (!found && isTrueOrMustBeTrueValue(v)) {
            if (!f.hasTrueValue() || e.value < f.getMinTrue()) f.setMinTrue(e.value);
            found = true;
        }
    }
}

void MODEL_GENERATOR::PropagateMustBeTrueAggregate(GATOM const& g, GINTERPRET& I) {
    if (wellFoundedFlag || I.isTrue(g)) return;
    const AGGREGATEATOM& agg = aggregateOf(g);
    MustBeTrueAggregate(functionIndexOf(agg), agg.getFunction(), rangeOf<AGGREGATE_RANGE>(agg), I);
}

void MODEL_GENERATOR::PropagateFalseAggregate(GATOM const& g, GINTERPRET& I) {
    if (wellFoundedFlag) return;
    const AGGREGATEATOM& agg = aggregateOf(g);
    FalseAggregate(functionIndexOf(agg), agg.getFunction(), rangeOf<AGGREGATE_RANGE>(agg), I);
}

// A must-be-true aggregate atom: elements that would take its value out of
// range are made false, elements without which it cannot reach its range
// are made must-be-true. Every step below acts on undefined elements only,
// so a set without any is left at once; a walk that decides every
// undefined element marks the set so.
void MODEL_GENERATOR::MustBeTrueAggregate(uint32_t c, const AGGREGATEFUNCTION& f, AGGREGATE_RANGE r,
                                          GINTERPRET& I) {
    if (setDecided(c)) return;
    const AGGREGATESET& set = f.getGroundSet();
    const int64_t lower = f.lowerBound, upper = f.upperBound;
    // An upper bound clamped at the top no longer tells what is left
    // without one element.
    const bool upperClamped = f.upperBound == INT32_MAX;

    switch (f.getType()) {
    case AGGREGATEFUNCTION::COUNT:
        if (lower == r.hi) {
            for (const AGGREGATE_ELEMENT& e : set)
                if (I.isUndefined(e.atom)) makeFalse(e.atom.getIndex(), I);
            markSetDecided(c);
        } else if (upper == r.lo) {
            for (const AGGREGATE_ELEMENT& e : set)
                if (I.isUndefined(e.atom)) makeMustBeTrue(e.atom.getIndex(), I);
            markSetDecided(c);
        }
        break;
    case AGGREGATEFUNCTION::SUM: {
        size_t i = set.size();
        while (i-- > 0) {
            const AGGREGATE_ELEMENT& e = set[i];
            if (!I.isUndefined(e.atom)) continue;
            const int64_t v = valueOf(e);
            if (r.hi < lower + v)
                makeFalse(e.atom.getIndex(), I);
            else if (upperClamped || upper - v >= r.lo)
                break;
            else
                makeMustBeTrue(e.atom.getIndex(), I);
        }
        if (i == size_t(-1)) markSetDecided(c);
        break;
    }
    case AGGREGATEFUNCTION::TIMES: {
        size_t i = set.size();
        while (i-- > 0) {
            const AGGREGATE_ELEMENT& e = set[i];
            if (!I.isUndefined(e.atom)) continue;
            const int64_t v = valueOf(e);
            if (r.hi < lower * v)
                makeFalse(e.atom.getIndex(), I);
            else if (v < 1 || upperClamped || upper / v >= r.lo)
                break;
            else
                makeMustBeTrue(e.atom.getIndex(), I);
        }
        if (i == size_t(-1)) markSetDecided(c);
        break;
    }
    case AGGREGATEFUNCTION::MAX: {
        // A true element in range (possibly one true since instantiation,
        // which the set does not hold) already gives the value.
        const int64_t maxTrue = f.getMaxTrue();
        const bool trueInRange = maxTrue >= r.lo && maxTrue <= r.hi;
        // The elements in range that are not false; counted once, at the
        // first open element in range: the walk changes none of them.
        int candidates = -1;
        for (size_t i = set.size(); i-- > 0;) {
            const AGGREGATE_ELEMENT& e = set[i];
            if (!I.isUndefined(e.atom)) continue;
            const int64_t x = valueOf(e);
            if (x > r.hi) {
                makeFalse(e.atom.getIndex(), I);
                continue;
            }
            if (x < r.lo) break;  // descending: no open element in range is left
            if (trueInRange) continue;
            if (candidates < 0) {
                candidates = 0;
                for (const AGGREGATE_ELEMENT& o : set)
                    if (o.value >= r.lo && o.value <= r.hi && I.getValue(o.atom) != TruthValue::FALSE) ++candidates;
            }
            if (candidates == 1) {
                makeMustBeTrue(e.atom.getIndex(), I);
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}

// A false aggregate atom: its value must stay out of range. As above, only
// undefined elements are acted on.
void MODEL_GENERATOR::FalseAggregate(uint32_t c, const AGGREGATEFUNCTION& f, AGGREGATE_RANGE r, GINTERPRET& I) {
    if (setDecided(c)) return;
    const AGGREGATESET& set = f.getGroundSet();
    const int64_t lower = f.lowerBound, upper = f.upperBound;
    const bool upperClamped = f.upperBound == INT32_MAX;

    switch (f.getType()) {
    case AGGREGATEFUNCTION::COUNT:
        if (lower >= r.lo && upper == r.hi + 1) {
            // Only the count above the range is left: every element.
            for (const AGGREGATE_ELEMENT& e : set)
                if (I.isUndefined(e.atom)) makeMustBeTrue(e.atom.getIndex(), I);
            markSetDecided(c);
        } else if (r.hi >= upper && r.lo == lower + 1) {
            // Only the count below the range is left: no further element.
            for (const AGGREGATE_ELEMENT& e : set)
                if (I.isUndefined(e.atom)) makeFalse(e.atom.getIndex(), I);
            markSetDecided(c);
        }
        break;
    case AGGREGATEFUNCTION::MAX:
        FalseMax(f, r, I);
        break;
    case AGGREGATEFUNCTION::MIN: {
        if (verdictOf(f, r.lo, r.hi) != VERDICT::OPEN) break;
        bool someTrue = false;
        for (const AGGREGATE_ELEMENT& e : set)
            if (I.isTrue(e.atom)) {
                someTrue = true;
                break;
            }
        if (!someTrue) break;  // no value at all also keeps g false
        if (lower >= r.lo) {
            // The minimum cannot fall below the range: it must lie above it.
            for (const AGGREGATE_ELEMENT& e : set) {
                const int64_t x = valueOf(e);
                if (x > r.hi) break;
                if (x >= r.lo && I.isUndefined(e.atom)) makeFalse(e.atom.getIndex(), I);
            }
            break;
        }
        // The minimum cannot exceed the range: it must lie below it.
        if (upper > r.hi) break;
        if (f.hasTrueValue() && f.getMinTrue() < r.lo) break;  // a true element below the range (maybe not in the set)
        const AGGREGATE_ELEMENT* only = nullptr;
        unsigned open = 0;
        bool trueBelow = false;
        for (const AGGREGATE_ELEMENT& e : set) {
            if (valueOf(e) >= r.lo) break;
            if (I.isTrueOrMustBeTrue(e.atom)) trueBelow = true;
            if (I.isUndefined(e.atom)) {
                ++open;
                only = &e;
            }
        }
        if (!trueBelow && open == 1) makeMustBeTrue(only->atom.getIndex(), I);
        break;
    }
    case AGGREGATEFUNCTION::SUM: {
        size_t i = set.size();
        while (i-- > 0) {
            const AGGREGATE_ELEMENT& e = set[i];
            if (!I.isUndefined(e.atom)) continue;
            const int64_t v = valueOf(e);
            if (r.hi >= upper && lower + v >= r.lo) {
                makeFalse(e.atom.getIndex(), I);
                continue;
            }
            if (lower < r.lo || upperClamped || r.hi < upper - v) break;
            makeMustBeTrue(e.atom.getIndex(), I);
        }
        if (i == size_t(-1)) markSetDecided(c);
        break;
    }
    case AGGREGATEFUNCTION::TIMES: {
        size_t i = set.size();
        while (i-- > 0) {
            const AGGREGATE_ELEMENT& e = set[i];
            if (!I.isUndefined(e.atom)) continue;
            const int64_t v = valueOf(e);
            if (r.hi >= upper && lower * v >= r.lo) {
                makeFalse(e.atom.getIndex(), I);
                continue;
            }
            if (v < 1 || lower < r.lo || upperClamped || r.hi < upper / v) break;
            makeMustBeTrue(e.atom.getIndex(), I);
        }
        if (i == size_t(-1)) markSetDecided(c);
        break;
    }
    default:
        break;
    }
}

// A false "#max" atom: with a true element the maximum exists, so it must
// lie above or below the range.
void MODEL_GENERATOR::FalseMax(const AGGREGATEFUNCTION& f, AGGREGATE_RANGE r, GINTERPRET& I) {
    const AGGREGATESET& set = f.getGroundSet();
    const int64_t lower = f.lowerBound, upper = f.upperBound, maxTrue = f.getMaxTrue();

    bool someTrue = false;
    for (const AGGREGATE_ELEMENT& e : set)
        if (I.isTrue(e.atom)) {
            someTrue = true;
            break;
        }
    if (!someTrue) return;

    if (lower >= r.lo) {
        // The maximum cannot fall below the range: one element above it
        // must be true; when only one can, it is.
        bool trueAbove = maxTrue > r.hi;
        const AGGREGATE_ELEMENT* only = nullptr;
        unsigned open = 0;
        for (size_t i = set.size(); i-- > 0 && !trueAbove;) {
            const AGGREGATE_ELEMENT& e = set[i];
            if (valueOf(e) <= r.hi) break;
            if (I.isTrueOrMustBeTrue(e.atom)) trueAbove = true;
            if (I.isUndefined(e.atom)) {
                ++open;
                only = &e;
            }
        }
        if (!trueAbove && open == 1) {
            makeMustBeTrue(only->atom.getIndex(), I);
            return;
        }
    }

    if (upper > r.hi) return;
    // The maximum cannot exceed the range: it must lie below it.
    bool trueBelow = f.hasTrueValue() && maxTrue < r.lo;
    unsigned openBelow = 0;
    for (const AGGREGATE_ELEMENT& e : set) {
        if (valueOf(e) >= r.lo) break;
        if (I.isTrueOrMustBeTrue(e.atom)) trueBelow = true;
        if (I.isUndefined(e.atom)) ++openBelow;
    }
    for (size_t i = set.size(); i-- > 0;) {
            const AGGREGATE_ELEMENT& e = set[i];
        if (!I.isUndefined(e.atom)) continue;
        const int64_t x = valueOf(e);
        if (x >= r.lo && x <= r.hi) {
            makeFalse(e.atom.getIndex(), I);
        } else if (x < r.lo) {
            if (trueBelow || openBelow > 1) continue;
            makeMustBeTrue(e.atom.getIndex(), I);
            return;
        }
    }
}

}  // namespace quarn
