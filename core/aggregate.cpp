#include "aggregate.h"

#include <algorithm>
#include <iostream>

#include "aggregate_functions.h"
#include "internal_error.h"

namespace quarn {

const char* AGGREGATEFUNCTION::typeName(unsigned type) {
    static const char* const names[] = {"#any", "#avg", "#count", "#max", "#min", "#sum", "#times"};
    return type <= TIMES ? names[type] : nullptr;
}

// ---- AGGREGATEPRED ---------------------------------------------------------

AGGREGATEPRED::AGGREGATEPRED(const AGGREGATEPRED& o)
    : type(o.type), variables(o.variables), conjunction(o.conjunction),
      groundSet(o.groundSet ? std::make_unique<AGGREGATESET>(*o.groundSet) : nullptr) {}

AGGREGATEPRED& AGGREGATEPRED::operator=(const AGGREGATEPRED& o) {
    if (this != &o) {
        type = o.type;
        variables = o.variables;
        conjunction = o.conjunction;
        groundSet = o.groundSet ? std::make_unique<AGGREGATESET>(*o.groundSet) : nullptr;
    }
    return *this;
}

// ---- AGGREGATEFUNCTION: construction, copies, ground set -------------------

AGGREGATEFUNCTION::AGGREGATEFUNCTION(TYPE t, std::vector<TERM> vars, CONJUNCTION conj)
    : variables(std::move(vars)), conjunction(std::move(conj)), groundSet(std::make_unique<AGGREGATESET>()),
      type(t) {}

AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEPRED& p)
    : variables(p.variables), conjunction(p.conjunction),
      groundSet(std::make_unique<AGGREGATESET>(p.groundSet ? *p.groundSet : AGGREGATESET{})), type(TYPE(p.type)) {}

AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION& o)
    : lowerBound(o.lowerBound), upperBound(o.upperBound), variables(o.variables), conjunction(o.conjunction),
      groundSetIndex(o.groundSetIndex), groundSet(o.groundSet ? std::make_unique<AGGREGATESET>(*o.groundSet) : nullptr),
      type(o.type), lowerPastRange(o.lowerPastRange), upperPastRange(o.upperPastRange) {}

AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION& o, const TERM* substitution)
    : lowerBound(o.lowerBound), upperBound(o.upperBound), variables(o.variables), groundSetIndex(o.groundSetIndex),
      groundSet(o.groundSet ? std::make_unique<AGGREGATESET>(*o.groundSet) : nullptr), type(o.type),
      lowerPastRange(o.lowerPastRange), upperPastRange(o.upperPastRange) {
    if (!o.conjunction.empty()) conjunction.add(LITERAL(ATOM(o.conjunction[0].getAtom(), substitution), false));
}

AGGREGATEFUNCTION::~AGGREGATEFUNCTION() = default;

std::unique_ptr<AGGREGATEFUNCTION> AGGREGATEFUNCTION::newAggregateFunction() const { return nullptr; }

std::unique_ptr<AGGREGATEFUNCTION> AGGREGATEFUNCTION::instantiate(const TERM*) const { return nullptr; }

int AGGREGATEFUNCTION::compareClassFields(const AGGREGATEFUNCTION&) const { return 0; }

void AGGREGATEFUNCTION::failNotInteger() const {
    const char* name = typeName(type);
    std::cout.flush();
    std::cerr << "Error: free variables inside the " << (name ? name : "") << " aggregate must only be "
              << "instantiated with integer values." << std::endl;
    quitProcess(1);
}

AGGREGATESET& AGGREGATEFUNCTION::ownGroundSet() {
    if (!groundSet) groundSet = std::make_unique<AGGREGATESET>();
    return *groundSet;
}

std::unique_ptr<AGGREGATEFUNCTION> makeAggregateFunction(unsigned type, std::vector<TERM> variables,
                                                          CONJUNCTION conjunction) {
    switch (type) {
    case AGGREGATEFUNCTION::COUNT:
        return std::make_unique<COUNTFUNCTION>(std::move(variables), std::move(conjunction));
    case AGGREGATEFUNCTION::MAX:
        return std::make_unique<MAXFUNCTION>(std::move(variables), std::move(conjunction));
    case AGGREGATEFUNCTION::MIN:
        return std::make_unique<MINFUNCTION>(std::move(variables), std::move(conjunction));
    case AGGREGATEFUNCTION::SUM:
        return std::make_unique<SUMFUNCTION>(std::move(variables), std::move(conjunction));
    case AGGREGATEFUNCTION::TIMES:
        return std::make_unique<TIMESFUNCTION>(std::move(variables), std::move(conjunction));
    default:
        return nullptr;
    }
}

std::unique_ptr<AGGREGATEFUNCTION> makeAggregateFunction(const AGGREGATEPRED& p) {
    switch (p.type) {
    case AGGREGATEFUNCTION::COUNT:
        return std::make_unique<COUNTFUNCTION>(p);
    case AGGREGATEFUNCTION::MAX:
        return std::make_unique<MAXFUNCTION>(p);
    case AGGREGATEFUNCTION::MIN:
        return std::make_unique<MINFUNCTION>(p);
    case AGGREGATEFUNCTION::SUM:
        return std::make_unique<SUMFUNCTION>(p);
    case AGGREGATEFUNCTION::TIMES:
        return std::make_unique<TIMESFUNCTION>(p);
    default:
        return nullptr;
    }
}

// ---- Bounds ----------------------------------------------------------------
//
// Sums and products are formed in 64 bits and clamped into the 32-bit range.
// A lower bound clamped at the bottom or an upper bound clamped at the top no
// longer knows its exact value, so it is never moved back towards the middle
// by one element: it stays where it is, which keeps it a bound (the value of
// a clamped lower bound only says "at most this", of an upper one "at least
// this"). The exact value comes back when the last undecided element of the
// ground set is decided (undefinedCount reaching 0).

namespace {

bool inRange(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

int32_t clamp32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int32_t(v));
}

// A lower bound moved by d.
int32_t moveLower(int32_t bound, int64_t d) { return bound == INT32_MIN ? bound : clamp32(int64_t(bound) + d); }
// An upper bound moved by d.
int32_t moveUpper(int32_t bound, int64_t d) { return bound == INT32_MAX ? bound : clamp32(int64_t(bound) + d); }

// A product clamped into the range; `pastRange` is set when it leaves the
// range (and then stays set).
int32_t times32(int32_t a, int32_t b, bool& pastRange) {
    const int64_t product = int64_t(a) * int64_t(b);
    if (!inRange(product)) pastRange = true;
    return clamp32(product);
}

// One undecided element of the ground set was decided; true when it was the last.
bool decideOne(int32_t& undefinedCount) { return undefinedCount > 0 && --undefinedCount == 0; }

}  // namespace

// COUNTFUNCTION: one element adds 1; the counts cannot leave the 32-bit range
// (a ground set of 2^31 elements would not fit in memory).

void COUNTFUNCTION::initBounds() { lowerBound = upperBound = 0; }

void COUNTFUNCTION::updateBounds(const TERM&) { ++upperBound; }

void COUNTFUNCTION::updateBounds(const TERM&, bool becameTrue) {
    if (becameTrue)
        ++lowerBound;
    else
        --upperBound;
}

// SUMFUNCTION

void SUMFUNCTION::initBounds() {
    lowerBound = upperBound = 0;
    undefinedCount = 0;
    lowerPastRange = upperPastRange = false;
}

void SUMFUNCTION::updateBounds(const TERM& element) {
    verifyIsInt(element);
    if (!inRange(int64_t(upperBound) + element.getInt())) upperPastRange = true;
    upperBound = moveUpper(upperBound, element.getInt());
}

void SUMFUNCTION::updateBounds(const TERM& element, bool becameTrue) {
    verifyIsInt(element);
    if (becameTrue) {
        if (!inRange(int64_t(lowerBound) + element.getInt())) lowerPastRange = true;
        lowerBound = moveLower(lowerBound, element.getInt());
    } else {
        upperBound = moveUpper(upperBound, -int64_t(element.getInt()));
    }
    if (decideOne(undefinedCount)) upperBound = lowerBound;
}

void SUMFUNCTION::finishBounds() { undefinedCount = int32_t(getGroundSet().size()); }

// TIMESFUNCTION: while undefinedZeros > 0 the lower bound is 0 and
// trueProduct gathers the product of the true elements; when the last
// undefined 0 is decided false the lower bound takes that product and from
// then on is multiplied directly. A true 0 makes the product 0 for good: all
// three values 0, after which nothing changes.

void TIMESFUNCTION::initBounds() {
    trueProduct = 1;
    upperBound = 1;
    lowerBound = 0;
    undefinedZeros = 0;
    undefinedCount = 0;
    lowerPastRange = upperPastRange = false;
}

void TIMESFUNCTION::updateBounds(const TERM& element) {
    verifyIsInt(element);
    const int32_t v = element.getInt();
    if (v > 0) upperBound = times32(upperBound, v, upperPastRange);
}

void TIMESFUNCTION::updateBounds(const TERM& element, bool becameTrue) {
    verifyIsInt(element);
    if (lowerBound == 0 && upperBound == 0 && trueProduct == 0) return;  // the product is 0
    const int32_t v = element.getInt();
    if (becameTrue) {
        if (v == 0) {
            trueProduct = lowerBound = upperBound = 0;
            lowerPastRange = upperPastRange = false;  // the product is 0, whatever it was
            return;
        }
        if (lowerBound == 0)
            trueProduct = times32(trueProduct, v, lowerPastRange);
        else
            lowerBound = times32(lowerBound, v, lowerPastRange);
    } else if (v > 0) {
        // Only positive values were multiplied into the upper bound. A
        // clamped one does not know what it held, so it is left alone.
        if (upperBound != INT32_MAX) upperBound /= v;
    } else if (v == 0) {
        if (decideOne(undefinedZeros) && lowerBound == 0) lowerBound = trueProduct;
    }
    if (decideOne(undefinedCount)) upperBound = lowerBound;
}

void TIMESFUNCTION::finishBounds() {
    undefinedZeros = 0;
    const AGGREGATESET& set = getGroundSet();
    for (const AGGREGATE_ELEMENT& e : set) {  // ordered by value: the zeros come before any positive
        if (!e.term.isInt()) break;
        const int32_t v = e.value;
        if (v > 0) break;
        if (v == 0) ++undefinedZeros;
    }
    undefinedCount = int32_t(set.size());
    if (undefinedZeros == 0) lowerBound = trueProduct;
    if (trueProduct == 0) upperBound = lowerBound = 0;
}

// MAXFUNCTION

void MAXFUNCTION::initBounds() { lowerBound = upperBound = maxUndef = maxTrue = NO_ELEMENT; }

void MAXFUNCTION::updateBounds(const TERM& element) {
    verifyIsInt(element);
    const int32_t v = element.getInt();
    if (v > maxUndef) maxUndef = v;
    setBounds();
}

void MAXFUNCTION::updateBounds(const TERM& element, bool becameTrue) {
    if (becameTrue) {
        verifyIsInt(element);
        const int32_t v = element.getInt();
        if (v > maxTrue) maxTrue = v;
    }
    setBounds();
}

bool MAXFUNCTION::isUndefinedOnEmptySet() const {
    return lowerBound == NO_ELEMENT && upperBound == NO_ELEMENT && getGroundSet().empty();
}

// MINFUNCTION

void MINFUNCTION::initBounds() { lowerBound = upperBound = minUndef = minTrue = NO_ELEMENT; }

void MINFUNCTION::updateBounds(const TERM& element) {
    verifyIsInt(element);
    const int32_t v = element.getInt();
    if (minUndef == NO_ELEMENT || v < minUndef) minUndef = v;
    setBounds();
}

void MINFUNCTION::updateBounds(const TERM& element, bool becameTrue) {
    if (becameTrue) {
        verifyIsInt(element);
        const int32_t v = element.getInt();
        if (minTrue == NO_ELEMENT || v < minTrue) minTrue = v;
    }
    setBounds();
}

bool MINFUNCTION::isUndefinedOnEmptySet() const {
    return lowerBound == NO_ELEMENT && upperBound == NO_ELEMENT && getGroundSet().empty();
}

// ---- Comparison ------------------------------------------------------------

namespace {

template <typename T>
int cmp3(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Two non-empty conjunctions: by their first atoms, then literal by literal
// (count, sign, atom). The whole conjunction counts: the parser's body
// builder drops an aggregate equal to one already read, and two aggregates
// that agree only up to their first literal are not the same.
int compareConjunctions(const CONJUNCTION& a, const CONJUNCTION& b) {
    if (int c = compare(a[0].getAtom(), b[0].getAtom())) return c;
    if (int c = cmp3(a.size(), b.size())) return c;
    for (size_t i = 0; i < a.size(); ++i) {
        if (int c = cmp3(a[i].isNegative(), b[i].isNegative())) return c;
        if (i == 0) continue;
        if (int c = compare(a[i].getAtom(), b[i].getAtom())) return c;
    }
    return 0;
}

}  // namespace

int compare(const AGGREGATEFUNCTION& a, const AGGREGATEFUNCTION& b) {
    if (int c = cmp3(unsigned(a.getType()), unsigned(b.getType()))) return c;
    const CONJUNCTION& ca = a.getConjunction();
    const CONJUNCTION& cb = b.getConjunction();
    if (ca.empty() != cb.empty()) return ca.empty() ? -1 : 1;
    if (!ca.empty()) {
        const auto& va = a.getVariables();
        const auto& vb = b.getVariables();
        if (int c = cmp3(va.size(), vb.size())) return c;
        for (size_t i = 0; i < va.size(); ++i)
            if (int c = compare(va[i], vb[i])) return c;
        if (int c = compareConjunctions(ca, cb)) return c;
    }
    const bool hasA = a.getOwnGroundSet() || a.getGroundSetIndex() < AggregateSetsTable.size();
    const bool hasB = b.getOwnGroundSet() || b.getGroundSetIndex() < AggregateSetsTable.size();
    if (hasA != hasB) return hasA ? 1 : -1;
    if (hasA) {
        const AGGREGATESET& sa = a.getGroundSet();
        const AGGREGATESET& sb = b.getGroundSet();
        if (int c = cmp3(sa.size(), sb.size())) return c;
        for (size_t i = 0; i < sa.size(); ++i) {
            if (int c = compare(sa[i].term, sb[i].term)) return c;
            if (int c = cmp3(sa[i].atom.getIndex(), sb[i].atom.getIndex())) return c;
        }
    }
    if (int c = cmp3(a.lowerBound, b.lowerBound)) return c;
    if (int c = cmp3(a.upperBound, b.upperBound)) return c;
    return a.compareClassFields(b);
}

AGGREGATEATOM::AGGREGATEATOM(std::unique_ptr<AGGREGATEFUNCTION> f, TERM lower, bool lowerIncl, TERM upper,
                             bool upperIncl, bool assignment)
    : function(std::move(f)), lowerGuard(lower), lowerInclusive(lowerIncl), upperGuard(upper),
      upperInclusive(upperIncl), isAssignment(assignment) {}

AGGREGATEATOM::AGGREGATEATOM(const AGGREGATEATOM& o)
    : function(o.function ? o.function->newAggregateFunction() : nullptr), functionIndex(o.functionIndex),
      lowerGuard(o.lowerGuard), lowerInclusive(o.lowerInclusive), upperGuard(o.upperGuard),
      upperInclusive(o.upperInclusive), isAssignment(o.isAssignment) {}

const AGGREGATEFUNCTION& AGGREGATEATOM::getFunction() const {
    return function ? *function : AggregateFunctionsTable.get(functionIndex);
}

AGGREGATEFUNCTION& AGGREGATEATOM::getFunction() {
    return function ? *function : AggregateFunctionsTable.get(functionIndex);
}

int compare(const AGGREGATEATOM& a, const AGGREGATEATOM& b) {
    if (int c = int(a.lowerInclusive) - int(b.lowerInclusive)) return c;
    if (int c = compare(a.lowerGuard, b.lowerGuard)) return c;
    if (int c = int(a.upperInclusive) - int(b.upperInclusive)) return c;
    if (int c = compare(a.upperGuard, b.upperGuard)) return c;
    if (int c = int(a.isAssignment) - int(b.isAssignment)) return c;
    const AGGREGATEFUNCTION& fa = a.getFunction();
    const AGGREGATEFUNCTION& fb = b.getFunction();
    if (&fa == &fb) return 0;
    return compare(fa, fb);
}

// ---- Ground sets -----------------------------------------------------------

void AGGREGATESET::insert(const AGGREGATE_ELEMENT& e) {
    if (!ordered) internalError("aggregate set filled out of order");
    auto at = std::lower_bound(elements.begin(), elements.end(), e, AGGREGATE_ELEMENT_less{});
    if (at != elements.end() && *at == e) return;
    elements.insert(at, e);
}

void AGGREGATESET::finish() {
    if (ordered) return;
    std::sort(elements.begin(), elements.end(), AGGREGATE_ELEMENT_less{});
    elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
    ordered = true;
}

// ---- Tables ----------------------------------------------------------------

size_t AGGREGATESET_hasher::operator()(const AGGREGATESET& set) const {
    size_t h = 0;
    for (const AGGREGATE_ELEMENT& e : set) h += GroundAtomsTable.hash(e.atom.getIndex());
    return h;
}

std::pair<uint32_t, bool> AGGREGATESETSTABLE::add(AGGREGATESET set) {
    if (!set.isFinished()) internalError("aggregate set interned unfinished");
    const size_t h = AGGREGATESET_hasher{}(set);
    auto range = index.equal_range(h);
    for (auto it = range.first; it != range.second; ++it)
        if (sets[it->second] == set) return {it->second, false};
    set.shrink();
    sets.push_back(std::move(set));
    const uint32_t i = uint32_t(sets.size() - 1);
    index.emplace(h, i);
    return {i, true};
}

void AGGREGATESETSTABLE::failIndex() { internalError("aggregate set index"); }

std::pair<uint32_t, bool> AGGREGATEFUNCTIONSTABLE::add(const AGGREGATEFUNCTION& f) {
    const uint64_t key = (uint64_t(f.getGroundSetIndex()) << 8) | uint64_t(f.getType());
    auto found = index.find(key);
    if (found != index.end()) return {found->second, false};
    std::unique_ptr<AGGREGATEFUNCTION> copy = f.newAggregateFunction();
    if (!copy) internalError("aggregate function without class");
    const uint32_t i = uint32_t(functions.size());
    functions.emplace_back(std::move(copy));
    index.emplace(key, i);
    return {i, true};
}

void AGGREGATEFUNCTIONSTABLE::failIndex() { internalError("aggregate function index"); }

}  // namespace quarn

