// OrderedBody: construction, the "-OGo2" reordering, Delta variants.
//
// Construction, in steps: (1) set-up; (2) per literal its semi-naive role,
// the occurrences of its variables and the body's built-in and aggregate
// flags; (3) the positive literals placed by candidate count, isolated atoms
// postponed to the end of the positive part; (4) the negative literals in
// written order; (5) the aggregate variable sets, the reordering under
// "-OGo2", and the first binding position of every variable.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <functional>
#include <iostream>

#include "core/complex_term.h"
#include "core/settings.h"
#include "instantiation/ordered_body.h"
#include "instantiation/predicate_stats.h"

namespace quarn {

unsigned ReorderHeapFrom = 32;
unsigned CountOrderHeapFrom = 32;

namespace {

template <typename F>
void forEachVariable(const TERM& t, F&& f) {
    if (t.isVar())
        f(t);
    else if (t.isComplex())
        ComplexTermsTable.get(t.getIndex()).foreachVar(f);
}

}  // namespace

OrderedBody::OrderedBody(CONJUNCTION& b, const BODY_CONTEXT& ctx, bool nonRec, unsigned iteration)
    : body(b), context(ctx), nonRecursive(nonRec), ordering(BodyOrderingLevel), semiNaive(SemiNaiveEvaluation) {
    // Step 1: set-up.
    size = unsigned(body.size());
    positiveCount = unsigned(body.getFirstNegative());
    literals.resize(size);
    order.assign(size, 0);
    recursive.assign(size, 0);
    role.assign(size, 0);
    position.assign(size, 0);
    occurrences.assign(context.variableCount, 0);
    aggregateVariables.assign(size, {});
    for (unsigned i = 0; i < size; ++i) {
        BODY_LITERAL& L = literals[i];
        L.literal = &body[i];
        L.atom = &body[i].getAtom();
        L.predicate = L.atom->getPredIndex();
        L.kind = L.atom->getKind();
        L.negative = body[i].isNegative();
        L.isAggregate = L.atom->isAggregate();
        L.isBuiltin = !L.isAggregate && L.kind == PREDICATE_NAMES::BUILTIN;
        if (L.isBuiltin) {
            L.builtin = BuiltinRegistry.find(L.predicate);
            L.builtinId = L.builtin ? L.builtin->getId() : -1;
        }
        if (L.isAggregate) {
            L.aggregate = &L.atom->getAggregate();
            const CONJUNCTION& inner = L.aggregate->getFunction().getConjunction();
            if (!inner.empty()) {
                L.inner = &inner[0].getAtom();
                L.innerPredicate = L.inner->getPredIndex();
            }
        }
        L.argBase = argSlots;
        L.argCount = uint32_t(L.isAggregate ? (L.inner ? L.inner->getParams().size() : 0) : L.atom->getParams().size());
        argSlots += L.argCount;
    }
    auto count = [this](const TERM& v) {
        if (v.getIndex() < occurrences.size()) ++occurrences[v.getIndex()];
    };

    // Step 2: roles, occurrences, flags.
    for (unsigned i = 0; i < size; ++i) {
        const BODY_LITERAL& L = literals[i];
        if (L.isBuiltin) builtinFlag = 1;
        // An aggregate reads I alone (its predicate belongs to an earlier
        // component), so it takes no part in the Delta variants.
        const bool isRecursive = !nonRecursive && !L.negative && !L.isAggregate && L.kind != PREDICATE_NAMES::EDB &&
                                 L.kind != PREDICATE_NAMES::BUILTIN && !IsSolved(L.predicate);
        if (isRecursive) {
            recursive[i] = 1;
            lastRecursive = int32_t(i);
            if (semiNaive && deltaIndex == -1) {
                deltaIndex = int32_t(i);
                role[i] = iteration != 0 ? 1 : 2;
            } else {
                role[i] = 2;
            }
        }
        if (L.isAggregate) {
            aggregateFlag = 1;
            const AGGREGATEATOM& a = *L.aggregate;
            if (a.lowerGuard.isVar()) count(a.lowerGuard);
            if (a.upperGuard.isVar() && !(a.upperGuard == a.lowerGuard)) count(a.upperGuard);
            if (L.inner)
                for (const TERM& t : L.inner->getParams()) forEachVariable(t, count);
        } else if (!L.atom->getParams().empty()) {
            if (!L.negative && L.kind != PREDICATE_NAMES::EDB && !L.isBuiltin && !IsSolved(L.predicate))
                context.statistics->markStale(L.predicate);
            for (const TERM& t : L.atom->getParams()) forEachVariable(t, count);
        }
    }
    for (unsigned v = 0; v < occurrences.size(); ++v)
        if (occurrences[v] != 0) maxVariable = int32_t(v);

    // Step 3: the positive literals.
    if (ordering > 0 && positiveCount >= CountOrderHeapFrom) {
        if (!PlacePositiveByHeap()) return;  // the body must not be joined
    } else {
        for (unsigned i = 0; i < positiveCount; ++i)
            if (!PlacePositiveByInsertion(i)) return;  // the body must not be joined
    }

    // Step 4: the negative literals in written order.
    for (unsigned i = positiveCount; i < size; ++i) order[i] = i;
    for (unsigned k = 0; k < size; ++k) position[order[k]] = k;

    // Step 5.
    ComputeAggregateVariables();
    if (ordering == 2 && !unsatisfiable) Reorder();
    ComputeBinders();
}

// Places the positive literal of written index i among the literals placed
// before it, which stand sorted by candidate counts at the front: after
// them, then towards the front past every literal with a larger count that
// is not a built-in; an isolated atom goes to the end of the positive part.
// False when the body has no instance at all (the literal has no
// candidates and reads I).
bool OrderedBody::PlacePositiveByInsertion(unsigned i) {
    const BODY_LITERAL& L = literals[i];
    const unsigned p = i - postponed;
    const unsigned o = CandidateCount(i, role[i]);
    bool placed = false;
    if (!L.isBuiltin && !L.isAggregate && o == 0) {
        unsatisfiable = true;
        if (role[i] != 1 || int32_t(i) == lastRecursive) {
            final = true;
            return false;
        }
        if (ordering > 0) {
            if (IsIsolated(i, 2)) {
                order[positiveCount - 1 - postponed] = i;
                ++postponed;
            } else {
                for (unsigned k = p; k > 0; --k) order[k] = order[k - 1];
                order[0] = i;
            }
        } else {
            order[p] = i;
        }
        placed = true;
    }
    if (!placed) {
        if (ordering == 0) {
            order[p] = i;
        } else if (IsIsolated(i, 2)) {
            order[positiveCount - 1 - postponed] = i;
            ++postponed;
        } else {
            unsigned q = p;
            order[q] = i;
            while (q > 0) {
                const unsigned before = order[q - 1];
                if (literals[before].isBuiltin || CandidateCount(before, role[before]) <= o) break;
                std::swap(order[q - 1], order[q]);
                --q;
            }
        }
    }
    if (int32_t(i) == deltaIndex) deltaEstimate = o;
    return true;
}

// The same placement for all positive literals at once, in O(n log n).
// The insertion keeps the literals after the last placed built-in sorted by
// (count, written index), and nothing moves past a built-in: a built-in of
// count c leaves before it the waiting literals of count at most c, in that
// order, and those with larger counts after it. So the literals after the
// last built-in wait in a heap of (count, index), built-ins take the ones
// their count lets pass out of it, and the literals without candidates that
// go first (latest first) are put in front at the end.
bool OrderedBody::PlacePositiveByHeap() {
    std::vector<uint64_t> waiting;  // (count << 32 | written index), a min-heap
    std::vector<uint32_t> first;    // literals without candidates put first, in written order
    unsigned settled = 0;           // order[0, settled): after the first literals, placed for good
    const auto later = std::greater<uint64_t>();
    auto settle = [&](uint64_t count) {
        while (!waiting.empty() && (waiting.front() >> 32) <= count) {
            std::pop_heap(waiting.begin(), waiting.end(), later);
            order[settled++] = uint32_t(waiting.back());
            waiting.pop_back();
        }
    };
    // order[0, i - postponed) as the insertion leaves it after i literals.
    auto finish = [&]() {
        settle(UINT64_MAX);
        const size_t n = first.size();
        if (n == 0) return;
        std::move_backward(order.begin(), order.begin() + settled, order.begin() + settled + n);
        for (size_t k = 0; k < n; ++k) order[k] = first[n - 1 - k];
    };
    for (unsigned i = 0; i < positiveCount; ++i) {
        const BODY_LITERAL& L = literals[i];
        const unsigned o = CandidateCount(i, role[i]);
        if (!L.isBuiltin && !L.isAggregate && o == 0) {
            unsatisfiable = true;
            if (role[i] != 1 || int32_t(i) == lastRecursive) {
                final = true;
                finish();
                return false;
            }
            if (IsIsolated(i, 2)) {
                order[positiveCount - 1 - postponed] = i;
                ++postponed;
            } else {
                first.push_back(i);
            }
        } else if (IsIsolated(i, 2)) {
            order[positiveCount - 1 - postponed] = i;
            ++postponed;
        } else if (L.isBuiltin) {
            settle(o);
            order[settled++] = i;
        } else {
            waiting.push_back(uint64_t(o) << 32 | i);
            std::push_heap(waiting.begin(), waiting.end(), later);
        }
        if (int32_t(i) == deltaIndex) deltaEstimate = o;
    }
    finish();
    return true;
}

unsigned OrderedBody::CandidateCount(unsigned i, DeltaRole r) const {
    const BODY_LITERAL& L = literals[i];
    if (L.isAggregate) return UINT_MAX;
    if (L.kind == PREDICATE_NAMES::BUILTIN) return 1;
    const unsigned known = context.knownCounts[L.predicate];
    if (L.kind == PREDICATE_NAMES::EDB) return known;
    const unsigned delta = context.deltaCounts ? context.deltaCounts[L.predicate] : 0;
    switch (r) {
    case 0: return known;
    case 1: return delta;
    default: return known + delta;
    }
}

bool OrderedBody::IsIsolated(unsigned i, unsigned val) const {
    const BODY_LITERAL& L = literals[i];
    if (L.isBuiltin || L.isAggregate) return false;
    const std::vector<TERM>& args = L.atom->getParams();
    if (args.empty()) return false;
    auto fewer = [&](const TERM& v) { return v.getIndex() >= occurrences.size() || occurrences[v.getIndex()] < val; };
    for (const TERM& t : args) {
        if (t.isVar()) {
            if (!fewer(t)) return false;
        } else if (t.isComplex()) {
            return ComplexTermsTable.get(t.getIndex()).foreachVarCheck(fewer);
        } else {
            return false;
        }
    }
    return true;
}

void OrderedBody::ComputeAggregateVariables() {
    for (unsigned i = 0; i < size; ++i) {
        std::vector<int32_t>& set = aggregateVariables[i];
        set.clear();
        const BODY_LITERAL& L = literals[i];
        if (!L.isAggregate) continue;
        auto add = [&set](const TERM& v) {
            const int32_t n = int32_t(v.getIndex());
            if (std::find(set.begin(), set.end(), n) == set.end()) set.push_back(n);
        };
        const AGGREGATEATOM& a = *L.aggregate;
        if (a.lowerGuard.isVar()) add(a.lowerGuard);
        if (a.upperGuard.isVar() && !a.isAssignment) add(a.upperGuard);
        if (!L.inner) continue;
        // An aggregated variable is the aggregate's own, unless another
        // literal of the body holds it (a query may bind it outside): the
        // aggregate then ranges over its value, which it reads.
        const std::vector<TERM>& own = a.getFunction().getVariables();
        for (const TERM& t : L.inner->getParams())
            forEachVariable(t, [&](const TERM& v) {
                if (std::find(own.begin(), own.end(), v) == own.end() || OccursOutsideAggregates(v)) add(v);
            });
    }
}

bool OrderedBody::OccursOutsideAggregates(const TERM& v) const {
    for (unsigned i = 0; i < size; ++i) {
        const BODY_LITERAL& L = literals[i];
        if (L.isAggregate) continue;
        for (const TERM& t : L.atom->getParams()) {
            bool found = false;
            forEachVariable(t, [&](const TERM& w) { found |= w == v; });
            if (found) return true;
        }
    }
    return false;
}

void OrderedBody::ComputeBinders() {
    binder.assign(size_t(maxVariable) + 1, -1);
    auto mark = [this](const TERM& v, unsigned pos) {
        if (v.getIndex() < binder.size() && binder[v.getIndex()] == -1) binder[v.getIndex()] = int32_t(pos);
    };
    for (unsigned pos = 0; pos < size; ++pos) {
        const BODY_LITERAL& L = literals[order[pos]];
        if (L.isAggregate) {
            if (L.aggregate->isAssignment && L.aggregate->lowerGuard.isVar()) mark(L.aggregate->lowerGuard, pos);
            continue;
        }
        for (const TERM& t : L.atom->getParams()) forEachVariable(t, [&](const TERM& v) { mark(v, pos); });
    }
}

// ---- Reorder -----------------------------------------------------------------

bool OrderedBody::withDeltaFor(uint64_t predicate, PREDICATE_NAMES::TYPE kind) const {
    return kind != PREDICATE_NAMES::EDB && kind != PREDICATE_NAMES::BUILTIN && !IsSolved(predicate);
}

double OrderedBody::Statistic(unsigned i, unsigned argument) const {
    const BODY_LITERAL& L = literals[i];
    return context.statistics->get(*L.atom, argument, withDeltaFor(L.predicate, L.kind));
}

void OrderedBody::InitVariableStatistics() {
    const size_t n = occurrences.size();
    domain.assign(n, 0.0);
    selectivity.assign(n, 0.0);
    bound.assign(n, 0);
    uses.assign(n, 0);
    for (unsigned pos = 0; pos < size; ++pos) {
        const unsigned i = order[pos];
        const BODY_LITERAL& L = literals[i];
        if (L.isAggregate) continue;
        const std::vector<TERM>& args = L.atom->getParams();
        for (unsigned j = 0; j < args.size(); ++j) {
            if (!args[j].isVar() || args[j].getIndex() >= n) continue;
            const uint64_t v = args[j].getIndex();
            ++uses[v];
            if (!L.negative && !L.isBuiltin) domain[v] = std::max(domain[v], Statistic(i, j));
        }
    }
    selectivity = domain;
}

bool OrderedBody::ArgBound(const TERM& t) const {
    if (t.isVar()) return t.getIndex() < bound.size() && bound[t.getIndex()];
    if (!t.isComplex()) return true;
    const COMPLEX_TERM& c = ComplexTermsTable.get(t.getIndex());
    if (c.isGround()) return true;
    bool all = true;
    c.foreachVar([&](const TERM& v) {
        if (v.getIndex() >= bound.size() || !bound[v.getIndex()]) all = false;
    });
    return all;
}

unsigned OrderedBody::CountBoundArgs(unsigned i) const {
    unsigned n = 0;
    for (const TERM& t : literals[i].atom->getParams())
        if (ArgBound(t)) ++n;
    return n;
}

bool OrderedBody::NeededArgsBound(unsigned i, int k) const {
    if (k == 0) return true;
    const std::vector<TERM>& args = literals[i].atom->getParams();
    if (args.empty()) return false;
    const int n = int(args.size());
    const int needed = k > 0 ? std::min(k, n) : std::max(0, n + k);
    for (int j = 0; j < needed; ++j)
        if (!ArgBound(args[j])) return false;
    return true;
}

bool OrderedBody::AssignmentEvaluable(unsigned i) const {
    const BODY_LITERAL& L = literals[i];
    if (!L.inner) return false;
    const std::vector<int32_t>& set = aggregateVariables[i];
    for (const TERM& t : L.inner->getParams()) {
        if (!t.isVar()) continue;
        if (std::find(set.begin(), set.end(), int32_t(t.getIndex())) == set.end()) continue;
        if (!ArgBound(t)) return false;
    }
    return IsSolved(L.innerPredicate) && HasNoUndefined(L.innerPredicate);
}

bool OrderedBody::AggregateEvaluable(unsigned i) const {
    unsigned unboundCount = 0;
    for (int32_t v : aggregateVariables[i])
        if (size_t(v) >= bound.size() || !bound[v]) ++unboundCount;
    if (unboundCount == 0) return true;
    if (unboundCount == 1 && literals[i].aggregate->isAssignment) return AssignmentEvaluable(i);
    return false;
}

int OrderedBody::LiteralClass(unsigned i) const {
    const BODY_LITERAL& L = literals[i];
    if (IsIsolated(i, 2)) return 6;
    if (L.isAggregate) return AggregateEvaluable(i) ? 4 : 10;
    const bool allBound = CountBoundArgs(i) == L.atom->getParams().size();
    if (L.negative) return allBound ? 2 : 9;
    if (L.isBuiltin) {
        const int need = L.builtin ? L.builtin->getNeedToBeBound() : 0;
        if (L.builtinId == BUILTIN_RAND) return (allBound || NeededArgsBound(i, need)) ? 7 : 8;
        if (L.builtinId == BUILTIN_INT) return allBound ? 0 : 5;
        return (allBound || NeededArgsBound(i, need)) ? 0 : 8;
    }
    return allBound ? 1 : 3;
}

double OrderedBody::EstimateCost(unsigned i, unsigned f) const {
    double e = double(f);
    const std::vector<TERM>& args = literals[i].atom->getParams();
    for (unsigned j = 0; j < args.size(); ++j) {
        if (!args[j].isVar() || args[j].getIndex() >= domain.size()) continue;
        const uint64_t v = args[j].getIndex();
        const double d2 = domain[v] * domain[v];
        if (uses[v] > 1) e = e * selectivity[v] / d2;
        if (bound[v]) e = e * Statistic(i, j) / d2;
    }
    return e;
}

bool OrderedBody::IsBetter(unsigned best, unsigned candidate, int c, int d) const {
    if (c != 3 || d != 3) return c <= d;
    const unsigned f = CandidateCount(best, role[best]);
    const unsigned g = CandidateCount(candidate, role[candidate]);
    const double eb = EstimateCost(best, f);
    const double ec = EstimateCost(candidate, g);
    if (eb < ec) return true;
    if (eb == ec) {
        if (f < g) return true;
        if (f == g) {
            const unsigned ub = unsigned(literals[best].atom->getParams().size()) - CountBoundArgs(best);
            const unsigned uc = unsigned(literals[candidate].atom->getParams().size()) - CountBoundArgs(candidate);
            if (ub >= uc) return true;
        }
    }
    return false;
}

// The selectivity of each variable argument of a placed positive literal
// and the bound flags of all its variables; with `track`, every variable
// whose flag or selectivity changed is noted for the key heap.
void OrderedBody::UpdateVariableSelectivity(unsigned i, bool track, unsigned step) {
    const BODY_LITERAL& L = literals[i];
    const std::vector<TERM>& args = L.atom->getParams();
    for (unsigned j = 0; j < args.size(); ++j) {
        if (!args[j].isVar() || args[j].getIndex() >= domain.size()) continue;
        const uint64_t v = args[j].getIndex();
        const double x = L.isBuiltin ? 1.0 : Statistic(i, j);
        const double before = selectivity[v];
        selectivity[v] = x * selectivity[v] / domain[v];
        if (track && std::bit_cast<uint64_t>(before) != std::bit_cast<uint64_t>(selectivity[v]))
            NoteChanged(uint32_t(v), step);
    }
}

void OrderedBody::BindVariables(unsigned i, bool track, unsigned step) {
    for (const TERM& t : literals[i].atom->getParams())
        forEachVariable(t, [&](const TERM& v) {
            if (v.getIndex() >= bound.size()) return;
            if (track && !bound[v.getIndex()]) NoteChanged(uint32_t(v.getIndex()), step);
            bound[v.getIndex()] = 1;
        });
}

void OrderedBody::NoteChanged(uint32_t v, unsigned step) {
    if (changeStamp[v] == step) return;
    changeStamp[v] = step;
    changed.push_back(v);
}

// The literal i has just been put at its position: what it binds.
void OrderedBody::Place(unsigned i, bool track, unsigned step) {
    const BODY_LITERAL& L = literals[i];
    if (L.isAggregate) {
        if (L.inner) context.statistics->ensure(*L.inner, false);
        if (!L.negative && L.aggregate->isAssignment && L.aggregate->lowerGuard.isVar() &&
            L.aggregate->lowerGuard.getIndex() < bound.size()) {
            const uint32_t g = uint32_t(L.aggregate->lowerGuard.getIndex());
            if (track && !bound[g]) NoteChanged(g, step);
            bound[g] = 1;
        }
    } else if (!L.negative && !L.atom->getParams().empty()) {
        UpdateVariableSelectivity(i, track, step);
        BindVariables(i, track, step);
    }
}

// The best remaining literal for position a by comparing every remaining
// literal with the best so far: its position and class.
void OrderedBody::ScanBest(unsigned a, unsigned& best, int& c) const {
    best = a;
    c = LiteralClass(order[a]);
    for (unsigned i = a + 1; i < size; ++i) {
        const int d = LiteralClass(order[i]);
        if (!IsBetter(order[best], order[i], c, d)) {
            best = i;
            c = d;
        }
    }
}

// Greedy: at each position the best remaining literal by class (bound
// built-ins first, then fully bound atoms and negations, atoms, evaluable
// aggregates, ranges, isolated atoms, ...), atoms of the same class by the
// estimated number of matches; the variables of a placed literal count as
// bound for the literals after it.
void OrderedBody::Reorder() {
    if (builtinFlag == 0 && aggregateFlag == 0 && size - postponed <= 1) return;
    InitVariableStatistics();
    const bool keys = size >= ReorderHeapFrom;
    if (keys) InitKeys();
    for (unsigned a = 0; a < size; ++a) {
        unsigned best;
        int c;
        // Costs that are not a number make the comparison of class-3 atoms
        // depend on the order in which they are met: then the scan decides.
        if (keys && (nanKeys == 0 || keyClass[heap[0]] != 3)) {
            best = at[heap[0]];
            c = keyClass[heap[0]];
        } else {
            ScanBest(a, best, c);
        }
        if (c == 10) {
            const BODY_LITERAL& L = literals[order[best]];
            if (L.inner && IsSolved(L.innerPredicate) && HasNoUndefined(L.innerPredicate)) {
                std::cout.flush();
                std::cerr << "Cyclic assignment dependency for _" << L.aggregate->lowerGuard.getIndex() << " in "
                          << (L.negative ? "not " : "") << *L.atom << std::endl;
                aggregateFlag = 2;
            }
            break;
        }
        if (c == 8) {
            std::cout.flush();
            std::cerr << "Cyclic dependency among aggregates and builtins " << std::endl;
            builtinFlag = 2;
            break;
        }
        std::swap(order[best], order[a]);
        const unsigned i = order[a];
        if (keys) {
            HeapRemove(i);
            if (best != a) {  // the literal that was at a now stands at best: a later position
                const uint32_t moved = order[best];
                at[moved] = best;
                HeapDown(heapSlot[moved]);
            }
        }
        Place(i, keys, a + 1);
        if (keys) UpdateKeys(a + 1);
    }
    for (unsigned k = 0; k < size; ++k) position[order[k]] = k;
    if (!unsatisfiable && InstantiationTrace) Print(std::cerr);
}

// ---- The key heap of Reorder ------------------------------------------------------
//
// Basic idea. The scan takes, among the remaining literals, the first in the
// order whose key is smallest: the key is the class, for class 3 followed by
// the estimated cost, the candidate count and the unbound arguments (more
// first). The heap holds the remaining literals ordered by that key and then
// by position, so its top is the scan's choice. A key reads the bound flags
// of the literal's variables (and, for class 3, their selectivities); the
// readers of each variable are listed once, and after a placement only the
// readers of the variables it changed get their keys again. Placing swaps
// the literal at the position with the chosen one, so one remaining literal
// moves to a later position and sinks in the heap.

void OrderedBody::InitKeys() {
    const size_t n = bound.size();
    keyClass.assign(size, 0);
    keyCost.assign(size, 0.0);
    keyCount.assign(size, 0);
    keyUnbound.assign(size, 0);
    at.assign(size, 0);
    keyStamp.assign(size, 0);
    changeStamp.assign(n, 0);
    changed.clear();
    nanKeys = 0;
    for (unsigned pos = 0; pos < size; ++pos) at[order[pos]] = pos;

    // The readers of each variable: the variables of an ordinary literal's
    // arguments, also inside function terms, and an aggregate's variable set.
    auto forEachRead = [this, n](unsigned i, auto&& f) {
        const BODY_LITERAL& L = literals[i];
        if (L.isAggregate) {
            for (int32_t v : aggregateVariables[i])
                if (v >= 0 && size_t(v) < n) f(uint32_t(v));
            return;
        }
        for (const TERM& t : L.atom->getParams())
            forEachVariable(t, [&](const TERM& v) {
                if (v.getIndex() < n) f(uint32_t(v.getIndex()));
            });
    };
    readerStart.assign(n + 1, 0);
    for (unsigned i = 0; i < size; ++i) forEachRead(i, [this](uint32_t v) { ++readerStart[v + 1]; });
    for (size_t v = 0; v < n; ++v) readerStart[v + 1] += readerStart[v];
    readers.resize(readerStart[n]);
    std::vector<uint32_t> next(readerStart.begin(), readerStart.end() - 1);
    for (unsigned i = 0; i < size; ++i) forEachRead(i, [&](uint32_t v) { readers[next[v]++] = i; });

    heap.resize(size);
    heapSlot.resize(size);
    for (unsigned i = 0; i < size; ++i) {
        ComputeKey(i);
        if (keyClass[i] == 3 && std::isnan(keyCost[i])) ++nanKeys;
        heap[i] = i;
        heapSlot[i] = i;
    }
    for (uint32_t slot = size / 2; slot-- > 0;) HeapDown(slot);
}

void OrderedBody::ComputeKey(unsigned i) {
    const int c = LiteralClass(i);
    keyClass[i] = uint8_t(c);
    if (c != 3) return;
    const unsigned f = CandidateCount(i, role[i]);
    keyCount[i] = f;
    keyCost[i] = EstimateCost(i, f);
    keyUnbound[i] = unsigned(literals[i].atom->getParams().size()) - CountBoundArgs(i);
}

// Literal i comes before literal k. Costs that are not a number go last
// among equal classes so that the heap stays ordered; they are never used
// to choose (see Reorder).
bool OrderedBody::KeyBefore(uint32_t i, uint32_t k) const {
    if (keyClass[i] != keyClass[k]) return keyClass[i] < keyClass[k];
    if (keyClass[i] == 3) {
        const double ci = keyCost[i], ck = keyCost[k];
        const bool ni = std::isnan(ci), nk = std::isnan(ck);
        if (ni != nk) return nk;
        if (!ni && ci != ck) return ci < ck;
        if (keyCount[i] != keyCount[k]) return keyCount[i] < keyCount[k];
        if (keyUnbound[i] != keyUnbound[k]) return keyUnbound[i] > keyUnbound[k];
    }
    return at[i] < at[k];
}

void OrderedBody::HeapUp(uint32_t slot) {
    const uint32_t i = heap[slot];
    while (slot > 0) {
        const uint32_t parent = (slot - 1) / 2;
        if (!KeyBefore(i, heap[parent])) break;
        heap[slot] = heap[parent];
        heapSlot[heap[slot]] = slot;
        slot = parent;
    }
    heap[slot] = i;
    heapSlot[i] = slot;
}

void OrderedBody::HeapDown(uint32_t slot) {
    const uint32_t i = heap[slot];
    const uint32_t count = uint32_t(heap.size());
    for (;;) {
        uint32_t child = 2 * slot + 1;
        if (child >= count) break;
        if (child + 1 < count && KeyBefore(heap[child + 1], heap[child])) ++child;
        if (!KeyBefore(heap[child], i)) break;
        heap[slot] = heap[child];
        heapSlot[heap[slot]] = slot;
        slot = child;
    }
    heap[slot] = i;
    heapSlot[i] = slot;
}

void OrderedBody::HeapRemove(uint32_t i) {
    const uint32_t slot = heapSlot[i];
    if (keyClass[i] == 3 && std::isnan(keyCost[i])) --nanKeys;
    heapSlot[i] = NOT_IN_HEAP;
    const uint32_t last = heap.back();
    heap.pop_back();
    if (last == i) return;
    heap[slot] = last;
    heapSlot[last] = slot;
    HeapUp(slot);
    HeapDown(heapSlot[last]);
}

// The keys of the remaining readers of the variables the last placement
// changed, computed again.
void OrderedBody::UpdateKeys(unsigned step) {
    for (uint32_t v : changed)
        for (uint32_t r = readerStart[v]; r < readerStart[v + 1]; ++r) {
            const uint32_t k = readers[r];
            if (heapSlot[k] == NOT_IN_HEAP || keyStamp[k] == step) continue;
            keyStamp[k] = step;
            if (keyClass[k] == 3 && std::isnan(keyCost[k])) --nanKeys;
            ComputeKey(k);
            if (keyClass[k] == 3 && std::isnan(keyCost[k])) ++nanKeys;
            HeapUp(heapSlot[k]);
            HeapDown(heapSlot[k]);
        }
    changed.clear();
}

void OrderedBody::Print(std::ostream& out) const {
    out << "               Ordered Body:\n";
    out << "               ";
    for (unsigned k = 0; k < size; ++k) {
        if (k) out << ", ";
        out << *literals[order[k]].literal;
    }
    out << "\n";
}

// ---- Delta variants -----------------------------------------------------------

void OrderedBody::moveTo(unsigned from, unsigned to) {
    const uint32_t moved = order[from];
    if (from > to) {
        for (unsigned k = from; k > to; --k) order[k] = order[k - 1];
    } else {
        for (unsigned k = from; k < to; ++k) order[k] = order[k + 1];
    }
    order[to] = moved;
    for (unsigned k = 0; k < size; ++k) position[order[k]] = k;
}

// The Delta role moves from the current Delta literal (which now reads I)
// to the next recursive literal; both are moved to where their new
// candidate counts belong, and the body is reordered again.
void OrderedBody::NextDeltaVariant() {
    unsatisfiable = false;
    const unsigned old = unsigned(deltaIndex);
    role[old] = 0;
    const unsigned a = CandidateCount(old, 0);
    if (a == 0) {
        unsatisfiable = true;
        final = true;
        return;
    }
    const int sortedEnd = int(positiveCount) - int(postponed);  // positions [0, sortedEnd) are sorted by counts
    auto moveForward = [this](unsigned q, unsigned count) {
        while (q > 0) {
            const unsigned before = order[q - 1];
            if (literals[before].isBuiltin || CandidateCount(before, role[before]) <= count) break;
            std::swap(order[q - 1], order[q]);
            --q;
        }
    };
    if (ordering > 0 && int(position[old]) < sortedEnd) {
        unsigned q = position[old];
        if (a < deltaEstimate) {
            moveForward(q, a);
        } else if (a > deltaEstimate) {
            while (int(q) < sortedEnd - 1) {
                const unsigned after = order[q + 1];
                if (literals[after].isAggregate || CandidateCount(after, role[after]) >= a) break;
                std::swap(order[q], order[q + 1]);
                ++q;
            }
        }
        for (unsigned k = 0; k < size; ++k) position[order[k]] = k;
    }
    unsigned next = old + 1;
    while (next < size && !recursive[next]) ++next;
    if (next >= size) {  // no later recursive literal: nothing can follow
        unsatisfiable = true;
        final = true;
        return;
    }
    deltaIndex = int32_t(next);
    role[next] = 1;
    const unsigned f = CandidateCount(next, 1);
    if (f != 0) {
        if (ordering > 0 && int(position[next]) < sortedEnd) {
            moveForward(position[next], f);
            for (unsigned k = 0; k < size; ++k) position[order[k]] = k;
        }
    } else {
        unsatisfiable = true;
        if (int32_t(next) != lastRecursive && ordering > 0) moveTo(position[next], 0);
    }
    deltaEstimate = f;
    current = 0;
    if (ordering == 2 && !unsatisfiable) Reorder();
    ComputeAggregateVariables();
    ComputeBinders();
}

}  // namespace quarn
