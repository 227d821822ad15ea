#include "aggregate.h"

#include "aggregate_functions.h"

namespace quarn {

const char* AGGREGATEFUNCTION::typeName(unsigned type) {
    static const char* const names[] = {"#any", "#avg", "#count", "#max", "#min", "#sum", "#times"};
    return type <= TIMES ? names[type] : nullptr;
}

AGGREGATEFUNCTION::AGGREGATEFUNCTION(TYPE t, std::vector<TERM> vars, CONJUNCTION conj)
    : variables(std::move(vars)), conjunction(std::move(conj)), groundSet(std::make_unique<AGGREGATESET>()),
      type(t) {}

AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION& o)
    : lowerBound(o.lowerBound), upperBound(o.upperBound), variables(o.variables), conjunction(o.conjunction),
      groundSetIndex(o.groundSetIndex), groundSet(o.groundSet ? std::make_unique<AGGREGATESET>(*o.groundSet) : nullptr),
      type(o.type) {}

AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION& o, const TERM* substitution)
    : lowerBound(o.lowerBound), upperBound(o.upperBound), variables(o.variables), groundSetIndex(o.groundSetIndex),
      groundSet(o.groundSet ? std::make_unique<AGGREGATESET>(*o.groundSet) : nullptr), type(o.type) {
    if (!o.conjunction.empty()) conjunction.add(LITERAL(ATOM(o.conjunction[0].getAtom(), substitution), false));
}

AGGREGATEFUNCTION::~AGGREGATEFUNCTION() = default;

const AGGREGATESET& AGGREGATEFUNCTION::getGroundSet() const {
    return groundSet ? *groundSet : AggregateSetsTable.get(groundSetIndex);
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

namespace {

template <typename T>
int cmp3(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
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
        if (int c = compare(ca[0].getAtom(), cb[0].getAtom())) return c;
    }
    const bool hasA = a.getOwnGroundSet() || a.getGroundSetIndex() < AggregateSetsTable.size();
    const bool hasB = b.getOwnGroundSet() || b.getGroundSetIndex() < AggregateSetsTable.size();
    if (hasA != hasB) return hasA ? 1 : -1;
    if (hasA) {
        const AGGREGATESET& sa = a.getGroundSet();
        const AGGREGATESET& sb = b.getGroundSet();
        if (int c = cmp3(sa.size(), sb.size())) return c;
        for (auto ia = sa.begin(), ib = sb.begin(); ia != sa.end(); ++ia, ++ib) {
            if (int c = compare(ia->first, ib->first)) return c;
            if (int c = cmp3(ia->second.getIndex(), ib->second.getIndex())) return c;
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

std::pair<uint32_t, bool> AGGREGATESETSTABLE::add(AGGREGATESET set) {
    size_t h = 0;
    for (const auto& e : set) h += ATOM_hasher{}(e.second.getTheRealOne());
    auto range = index.equal_range(h);
    for (auto it = range.first; it != range.second; ++it) {
        const AGGREGATESET& s = sets[it->second];
        if (s.size() == set.size() && std::equal(s.begin(), s.end(), set.begin())) return {it->second, false};
    }
    sets.push_back(std::move(set));
    const uint32_t i = uint32_t(sets.size() - 1);
    index.emplace(h, i);
    return {i, true};
}

std::pair<uint32_t, bool> AGGREGATEFUNCTIONSTABLE::add(const AGGREGATEFUNCTION& f) {
    const uint64_t key = (uint64_t(f.getGroundSetIndex()) << 8) | uint64_t(f.getType());
    auto [it, inserted] = index.try_emplace(key, uint32_t(functions.size()));
    if (inserted) functions.push_back(f.newAggregateFunction());
    return {it->second, inserted};
}

}  // namespace quarn

