// What differs between the predicate graph (DEPGRAPH<ATOM>) and the ground
// graph (DEPGRAPH<GATOM>): how an atom maps to its node, the head-in-body
// test, aggregates, and printing. Private to depgraph*.cpp; the algorithms
// there are written once over these traits.
#pragma once

#include <ostream>

#include "core/aggregate.h"
#include "core/settings.h"
#include "depgraph.h"

namespace quarn {

template <typename A>
struct DEPGRAPH_TRAITS;

template <>
struct DEPGRAPH_TRAITS<ATOM> {
    // The atom that stands for `a` in the graph: an aggregate literal is
    // represented by the first literal of its conjunction.
    static const ATOM& registered(const ATOM& a) {
        if (a.getKind() == PREDICATE_NAMES::AGGREGATE && a.isAggregate()) {
            const CONJUNCTION& inner = a.getAggregate().getFunction().getConjunction();
            if (!inner.empty()) return inner[0].getAtom();
        }
        return a;
    }
    static unsigned node(const ATOM& a) { return unsigned(registered(a).getPredIndex()); }
    static bool isAggregate(const ATOM& a) { return a.getKind() == PREDICATE_NAMES::AGGREGATE; }
    // Does the body atom b count as the head atom h for self-recursion?
    static bool headInBody(const ATOM& h, const ATOM& b, bool byPredicate) {
        return byPredicate ? node(h) == node(b) : compare(registered(h), registered(b)) == 0;
    }
    // A negated aggregate literal still makes its head depend on its inner
    // predicate: the aggregate reads that predicate positively.
    static constexpr bool negatedAggregateEntersLists = true;
    // Non-ground aggregates have no ground set.
    template <typename F>
    static void forEachSetElement(const ATOM&, F&&) {}
    static void print(std::ostream& out, const ATOM& a) { out << a; }
    static void printMember(std::ostream& out, const ATOM& a, bool byPredicate) {
        if (byPredicate)
            out << a.getName();
        else
            out << a;
    }
};

template <>
struct DEPGRAPH_TRAITS<GATOM> {
    static const GATOM& registered(const GATOM& a) { return a; }
    static unsigned node(const GATOM& a) { return a.getIndex(); }
    static bool isAggregate(const GATOM& a) { return a.isAggregate(); }
    static bool headInBody(const GATOM& h, const GATOM& b, bool byPredicate) { return byPredicate || h == b; }
    static constexpr bool negatedAggregateEntersLists = false;
    // Calls f(element atom) for every element of a ground aggregate's set,
    // in set order; nothing for other atoms.
    template <typename F>
    static void forEachSetElement(const GATOM& a, F&& f) {
        if (!a.isAggregate()) return;
        const AGGREGATEATOM& agg = a.getAggregate();
        if (!agg.ownsFunction() && agg.functionIndex >= AggregateFunctionsTable.size()) return;
        const AGGREGATEFUNCTION& fn = agg.getFunction();
        const AGGREGATESET* set = fn.getOwnGroundSet();
        if (!set) {
            if (fn.getGroundSetIndex() >= AggregateSetsTable.size()) return;
            set = &fn.getGroundSet();
        }
        for (const AGGREGATE_ELEMENT& e : *set) f(e.atom);
    }
    // As the ground printers do: the number under "-satlike", aggregates in full.
    static void print(std::ostream& out, const GATOM& a) {
        if (SatLike && !a.isAggregate())
            out << a.getIndex();
        else
            out << a;
    }
    static void printMember(std::ostream& out, const GATOM& a, bool) { print(out, a); }
};

}  // namespace quarn
