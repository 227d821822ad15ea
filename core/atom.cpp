/*
 * Builds, copies, instantiates, compares, hashes and prints atoms. Every name-based constructor
 * goes through internPredicate, which interns the predicate in PredicatesTable and checks that its
 * arity and kind agree with earlier uses. Copies clone the owned AGGREGATEATOM, so no two atoms
 * share one. The substitution constructor instantiates either the arguments or the aggregate's
 * guards and function. Censoring and complement tests depend only on the predicate's name and the
 * global filter sets, and the hasher adds termHashValue per argument so that it agrees with the
 * flat ground-atom table.
 */
#include "atom.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>

#include "aggregate.h"
#include "complex_term.h"
#include "internal_error.h"
#include "settings.h"

namespace quarn {

ATOM::ATOM() = default;
ATOM::~ATOM() = default;
ATOM::ATOM(ATOM&& other) noexcept = default;
ATOM& ATOM::operator=(ATOM&& other) noexcept = default;

// The arity is read from args before the move into params, because members are initialised in
// declaration order and predicate is declared before params.
ATOM::ATOM(std::string_view name, std::vector<TERM> args, PREDICATE_NAMES::TYPE kind)
    : predicate(internPredicate(name, unsigned(args.size()), kind)), params(std::move(args)) {}

// intern answers the index and whether the name was new; a new name, or the QUERY kind, is
// accepted as is. Otherwise the arity must match the stored one, and the kinds must agree. A
// request for UNKNOWN or for the stored kind keeps the entry, and a stored UNKNOWN is upgraded to
// the requested kind. For example, a predicate first seen as UNKNOWN and then as kind K becomes K,
// and later UNKNOWN requests still pass. Two different set kinds reach internalError.
uint64_t ATOM::internPredicate(std::string_view name, unsigned arity, PREDICATE_NAMES::TYPE kind) {
    auto [index, inserted] = PredicatesTable.intern(name, arity, kind);
    if (inserted || kind == PREDICATE_NAMES::QUERY) return index;
    const unsigned a = PredicatesTable.getArity(index);
    if (a != arity) {
        // Standard output is flushed first so that whatever was printed there appears before the
        // error on standard error.
        std::cout.flush();
        std::cerr << name << ", first used with arity " << a << ", now seen with arity " << arity << "." << std::endl;
        quitProcess(1);
    }
    const PREDICATE_NAMES::TYPE k = PredicatesTable.getKind(index);
    if (kind == PREDICATE_NAMES::UNKNOWN || kind == k) return index;
    if (k == PREDICATE_NAMES::UNKNOWN) {
        PredicatesTable.setKind(index, kind);
        return index;
    }
    internalError("ATOM constructor");
}

// Delegates with no arguments, so the aggregate predicate is interned with arity 0 and the
// AGGREGATE kind before the payload is attached.
ATOM::ATOM(std::string_view name, std::unique_ptr<AGGREGATEATOM> agg) : ATOM(name, PREDICATE_NAMES::AGGREGATE) {
    aggregate = std::move(agg);
}

// The index is taken as given, with no interning and no arity or kind check, so pred must already
// name an entry of PredicatesTable.
ATOM::ATOM(uint64_t pred, std::vector<TERM> args) : predicate(pred), params(std::move(args)) {}

// Deep copy: the aggregate payload is cloned, so the copy and the source never share an
// AGGREGATEATOM.
ATOM::ATOM(const ATOM& other)
    : predicate(other.predicate), params(other.params),
      aggregate(other.aggregate ? std::make_unique<AGGREGATEATOM>(*other.aggregate) : nullptr) {}

ATOM& ATOM::operator=(const ATOM& other) {
    if (this != &other) {
        predicate = other.predicate;
        params = other.params;
        aggregate = other.aggregate ? std::make_unique<AGGREGATEATOM>(*other.aggregate) : nullptr;
    }
    return *this;
}

namespace {

// A guard under a substitution, made inclusive where it can be: a strict
// lower guard g becomes g+1, a strict upper guard g-1. One at the end of the
// range (2147483647 < #sum{...}) stays strict, as no integer lies beyond it.
void substituteGuard(TERM& guard, bool& inclusive, int delta, const TERM* substitution) {
    // A guard that is a variable bound in the substitution takes its value first; only then is a
    // strict integer guard shifted by delta and made inclusive. Example: 3 < #sum{...} becomes 4
    // <= #sum{...} (delta +1), and #sum{...} < 3 becomes #sum{...} <= 2 (delta -1).
    if (guard.isVar() && !substitution[guard.getIndex()].isNull()) guard = substitution[guard.getIndex()];
    if (inclusive || !guard.isInt()) return;
    // Computed in 64 bits so that INT32_MAX + 1 or INT32_MIN - 1 cannot overflow; such a result is
    // out of range, and the guard stays strict.
    const int64_t v = int64_t(guard.getInt()) + delta;
    if (v < INT32_MIN || v > INT32_MAX) return;
    guard = TERM::integer(int32_t(v));
    inclusive = true;
}

}  // namespace

// For an aggregate atom only the payload is instantiated and params stay empty. Because guards are
// bound before being made inclusive, a strict variable guard bound to an integer also becomes an
// inclusive integer.
ATOM::ATOM(const ATOM& atom, const TERM* substitution) : predicate(atom.predicate) {
    if (atom.aggregate) {
        const AGGREGATEATOM& a = *atom.aggregate;
        auto copy = std::make_unique<AGGREGATEATOM>();
        copy->functionIndex = a.functionIndex;
        copy->lowerGuard = a.lowerGuard;
        copy->lowerInclusive = a.lowerInclusive;
        substituteGuard(copy->lowerGuard, copy->lowerInclusive, +1, substitution);
        copy->upperGuard = a.upperGuard;
        copy->upperInclusive = a.upperInclusive;
        substituteGuard(copy->upperGuard, copy->upperInclusive, -1, substitution);
        copy->isAssignment = a.isAssignment;
        if (a.function) copy->function = a.function->instantiate(substitution);
        aggregate = std::move(copy);
        return;
    }
    // Each argument is handled in turn. A bound variable takes its value, and a compound term is
    // rebuilt with its variables bound through the complex-terms table. Anything else, unbound
    // variables included, is copied unchanged.
    params.reserve(atom.params.size());
    for (const TERM& t : atom.params) {
        if (t.isVar() && !substitution[t.getIndex()].isNull())
            params.push_back(substitution[t.getIndex()]);
        else if (t.isComplex())
            params.push_back(ComplexTermsTable.get(t.getIndex()).bindVars(substitution));
        else
            params.push_back(t);
    }
}

// Variables are found at the top level directly and inside compound terms through the
// complex-terms table's own ground test.
bool ATOM::isGround() const {
    for (const TERM& t : params) {
        if (t.isVar()) return false;
        if (t.isComplex() && !ComplexTermsTable.get(t.getIndex()).isGround()) return false;
    }
    return true;
}

// Null clears the payload; otherwise the record is copied, so the caller keeps ownership of a.
void ATOM::setAggregate(const AGGREGATEATOM* a) { aggregate = a ? std::make_unique<AGGREGATEATOM>(*a) : nullptr; }

bool ATOM::isCensored() const { return isCensoredPredicate(predicate); }

bool ATOM::occursComplementary() const { return quarn::occursComplementary(predicate); }

// Hidden predicates are always censored; with neither filter set given, nothing else is. Otherwise
// the name, with a leading '-' removed, shows when listed in FilterPredicates. An unlisted
// strongly negated name is censored, and an unlisted positive one shows only when it is in
// PositiveFilterPredicates. Example: with FilterPredicates = {p}, both p and -p show, -q is
// censored, and q shows only if listed in PositiveFilterPredicates.
bool isCensoredPredicate(uint64_t predicate) {
    if (PredicatesTable.isHidden(predicate)) return true;
    if (FilterPredicates.empty() && PositiveFilterPredicates.empty()) return false;
    const std::string& name = PredicatesTable.getName(predicate);
    const bool negative = !name.empty() && name[0] == '-';
    if (FilterPredicates.count(negative ? name.substr(1) : name)) return false;
    if (negative) return true;
    return PositiveFilterPredicates.count(name) == 0;
}

bool occursComplementary(uint64_t predicate) {
    const std::string& name = PredicatesTable.getName(predicate);
    // For -p this looks up p, and for p it looks up -p; find never interns, so only names already
    // seen count.
    if (!name.empty() && name[0] == '-') return PredicatesTable.find(std::string_view(name).substr(1)).second;
    return PredicatesTable.find("-" + name).second;
}

bool strongComplements(const ATOM& x, const ATOM& y) {
    if (x.isAggregate() || y.isAggregate()) return false;
    const std::string& nx = x.getName();
    const std::string& ny = y.getName();
    // The length test runs first, so the '-' check reads a character that exists. For example, -p
    // and p match, while -pq and p differ in length by two and do not.
    const bool names = (nx.size() == ny.size() + 1 && nx[0] == '-' && nx.compare(1, std::string::npos, ny) == 0) ||
                       (ny.size() == nx.size() + 1 && ny[0] == '-' && ny.compare(1, std::string::npos, nx) == 0);
    return names && x.getParams().size() == y.getParams().size() && x.getParams() == y.getParams();
}

namespace {

// An empty range prints nothing, not even parentheses, so an atom without arguments prints as just
// its name.
void printArgs(std::ostream& out, std::vector<TERM>::const_iterator from, std::vector<TERM>::const_iterator to) {
    if (from == to) return;
    out << '(';
    for (auto it = from; it != to; ++it) {
        if (it != from) out << ',';
        it->printTo(out);
    }
    out << ')';
}

}  // namespace

// When the complementary predicate exists the first argument is skipped; if that was the only
// argument, nothing follows the name. Example: p(o1,a) prints as p(a).
std::ostream& ATOM::printWithoutObjectID(std::ostream& out) const {
    out << getName();
    if (params.empty()) return out;
    printArgs(out, params.begin() + (occursComplementary() ? 1 : 0), params.end());
    return out;
}

// find only looks the name up, so an unknown name answers false and leaves result untouched; args
// are not checked against the predicate's arity.
bool ATOM::getAtomByPredName(std::string_view name, const std::vector<TERM>& args, ATOM& result) {
    auto [index, found] = PredicatesTable.find(name);
    if (!found) return false;
    result = ATOM(index, args);
    return true;
}

// Different predicates order by index. For the same predicate a plain atom precedes an aggregate
// one, and two aggregates compare by their payloads. Plain atoms compare by arity, then argument
// by argument in the term order, with the first differing argument deciding.
int compare(const ATOM& a, const ATOM& b) {
    if (a.getPredIndex() != b.getPredIndex()) return a.getPredIndex() < b.getPredIndex() ? -1 : 1;
    if (a.isAggregate() || b.isAggregate()) {
        if (a.isAggregate() != b.isAggregate()) return a.isAggregate() ? 1 : -1;
        return compare(a.getAggregate(), b.getAggregate());
    }
    const auto& pa = a.getParams();
    const auto& pb = b.getParams();
    if (pa.size() != pb.size()) return pa.size() < pb.size() ? -1 : 1;
    for (size_t i = 0; i < pa.size(); ++i)
        if (int c = compare(pa[i], pb[i])) return c;
    return 0;
}

size_t ATOM_hasher::operator()(const ATOM& a) const {
    uint64_t h = 0;
    // Each name byte is sign-extended before being added, so bytes above 127 add a wrapped
    // negative value. Example: the name "ab" gives h = 97, then 5 * 97 + 98 = 583. An aggregate
    // atom's hash stops after the name.
    for (char c : a.getName()) h = 5 * h + uint64_t(int64_t(static_cast<signed char>(c)));
    if (a.isAggregate()) return size_t(h);
    for (const TERM& t : a.getParams()) {
        h = 5 * h + termHashValue(t);
    }
    return size_t(h);
}

// A plain atom prints as name(args). An aggregate prints its lower guard, operator, function name,
// set, operator and upper guard, in that order. A guard that is neither a variable nor an integer
// is left out, while its operator still prints.
std::ostream& operator<<(std::ostream& out, const ATOM& a) {
    if (!a.isAggregate()) {
        out << a.getName();
        printArgs(out, a.getParams().begin(), a.getParams().end());
        return out;
    }
    const AGGREGATEATOM& agg = a.getAggregate();
    const AGGREGATEFUNCTION& f = agg.getFunction();
    if (agg.lowerGuard.isVar() || agg.lowerGuard.isInt()) out << agg.lowerGuard;
    out << (agg.lowerInclusive ? " <= " : " < ");
    const char* name = AGGREGATEFUNCTION::typeName(f.getType());
    out << (name ? name : "");
    // The function's own ground set is preferred; the shared one is used only when its index lies
    // inside AggregateSetsTable. A nonempty set prints its elements as <term:atom>. An empty or
    // absent set falls back to the variables and the conjunction, for example {X : p(X), not
    // q(X)}.
    const AGGREGATESET* set = f.getOwnGroundSet();
    if (!set && f.getGroundSetIndex() < AggregateSetsTable.size()) set = &f.getGroundSet();
    if (set && !set->empty()) {
        out << '{';
        bool first = true;
        for (const AGGREGATE_ELEMENT& e : *set) {
            if (!first) out << ',';
            first = false;
            out << '<' << e.term << ':' << e.atom << '>';
        }
        out << '}';
    } else {
        out << '{';
        const auto& vars = f.getVariables();
        for (size_t i = 0; i < vars.size(); ++i) {
            if (i) out << ',';
            out << vars[i];
        }
        out << " : ";
        // One positive literal once the parser has prepared the aggregate;
        // the query as written may hold several.
        const auto& conjunction = f.getConjunction();
        for (size_t i = 0; i < conjunction.size(); ++i)
            out << (i ? ", " : "") << (conjunction[i].isNegative() ? "not " : "") << conjunction[i].getAtom();
        out << '}';
    }
    out << (agg.upperInclusive ? " <= " : " < ");
    if (agg.upperGuard.isVar() || agg.upperGuard.isInt()) out << agg.upperGuard;
    return out;
}

}  // namespace quarn
