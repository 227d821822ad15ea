// The finite-domain check: before instantiation, tests whether the
// non-ground program is sure to have a finite instantiation. Run by the
// driver on the grounding graph (DEPGRAPH<ATOM> with DG_BY_PREDICATE and
// DG_SPECIAL_ORDERING); a rejected program may still be finite, so the
// report tells the user how to skip the test. Nothing survives a call.
//
// Basic idea. Two things make an instantiation infinite:
//   - nesting phase: recursion that nests function or list terms ever
//     deeper. Over each cyclic component, a table of the nesting depth each
//     head argument may reach is grown by sweeps over the recursive rules
//     until nothing changes; a depth beyond (deepest function term x sum of
//     the component's arities) means unbounded growth. Under "-maxnesting="
//     the grounder cuts deep terms, so only the growth of lists through the
//     tails of head-tail lists is measured; with "-maxlist=" as well the
//     grounder cuts long lists too and the phase is skipped.
//   - built-in phase: recursion through a growing built-in ("+", "*",
//     "#succ", "#append", "#insnth", "#insLast") without a bound ("#maxint",
//     "-maxlist="), unless its inputs come from a literal evaluated before
//     the rule's own component.
#pragma once

#include <iosfwd>
#include <map>

#include "analysis/depgraph.h"
#include "core/complex_term.h"
#include "core/rule.h"

namespace quarn {

// One occurrence of a variable inside a function or list argument.
struct ARG_AND_NEST_LEVEL {
    unsigned long p_index;    // predicate of the atom
    unsigned long arg_index;  // argument position, from 0
    unsigned nest_level;      // compound terms around the variable in that argument: 1 for a direct element
};

// The occurrences of the variables (by number) of the head or of the body of
// one rule; several occurrences of a variable stay in insertion order.
class NESTED_VARS : public std::multimap<unsigned, ARG_AND_NEST_LEVEL> {
public:
    // Records every variable at depth d inside `term` (d = 1 for its direct
    // elements) with nest level `level` + d, elements in order, nested terms
    // recursively. Returns `level` plus the term's nesting depth.
    unsigned addNestedVars(const COMPLEX_TERM& term, unsigned level, unsigned long p_index,
                           unsigned long arg_index);
};

// Debugging aid: every entry of `vars` in key order.
void printNestedVars(std::ostream& out, const std::multimap<unsigned, ARG_AND_NEST_LEVEL>& vars);

// Bounds from the command line that exempt parts of the check. The integer
// bound ("#maxint", "-N=") is read from MaxInt (core/settings.h).
struct FiniteDomainLimits {
    unsigned maxNesting = 0;  // "-maxnesting=": not 0 leaves only list growth to the nesting phase
    unsigned maxList = 0;     // "-maxlist=": not 0 exempts the list built-ins (with "-maxnesting=", the nesting phase)
};

// True when the program passes. Otherwise the report (the offending rule
// and a hint) has been written to `report`; the caller prints it.
bool checkFiniteDomain(const DEPGRAPH<ATOM>& graph, std::ostream& report, const FiniteDomainLimits& limits = {});

// The nesting phase alone: false when nesting can grow without bound;
// `component` and `rule` (place among the component's recursive rules) then
// name the rule where it was found. A nesting limit bounds the depth of
// terms but not the length of lists, so with `maxNesting` alone only lists
// that grow through the tail of a head-tail list count; with both limits
// the phase is skipped.
bool checkNestingGrowth(const DEPGRAPH<ATOM>& graph, unsigned& component, int& rule, unsigned maxNesting,
                        unsigned maxList = 0);

// True when `term` is an argument (itself, not nested) of a positive body
// literal of `rule` whose component holds none of the rule's head atoms:
// it is then bound before the rule's own component is evaluated. Built-ins
// and aggregates do not count.
bool occursInNonRecursiveLiteral(TERM term, const RULE& rule, const DEPGRAPH<ATOM>& graph);

}  // namespace quarn
