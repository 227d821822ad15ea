// Projection rewriting ("-ORp"): replaces body literals by auxiliary atoms
// over fewer variables, and pushes built-ins down into them.
//
// Run by the driver after basic rewriting and the variable count, rules
// first, then integrity constraints; weak constraints are left alone. It
// edits IDB and Constraints in place and appends the auxiliary rules to IDB;
// the driver renames the hidden auxiliary predicates right afterwards.
//
// Basic idea: a variable that occurs in exactly one ordinary positive body
// literal and nowhere else (not in the head, a built-in, a negative literal
// or an aggregate) matters only through whether some value for it exists.
// Such a literal L becomes aux(V) with V the other variables of L, defined by
// aux(V) :- B, L, where B are the built-ins of the body whose variables all
// occur in L. A literal without projectable variables that has such
// built-ins gets an auxiliary atom over all its arguments instead. The
// auxiliary name ("\"_" + escaped predicate + "\"" + argument pattern +
// built-in patterns + "\"") describes the rule one-to-one: equal rewritings
// share one auxiliary predicate and one defining rule, different ones never
// do, and no predicate of the program can bear such a name. A rule with a
// compound term in its head, in its body or in the first literal of an
// aggregate is left unchanged.
#pragma once

#include <cstddef>
#include <vector>

#include "core/rule.h"

namespace quarn {

// Rewrites the rules of IDB present when the call begins; the auxiliary
// rules it appends are not rewritten.
void projectionRewriting(std::vector<RULE>& rules);

// Rewrites every integrity constraint; the auxiliary rules go to `rules`
// (IDB), after every rule the rule pass has seen, and are not rewritten.
void projectionRewritingConstraints(std::vector<CONSTRAINT>& constraints, std::vector<RULE>& rules);

// Internal switch, on by default: find the built-ins a literal absorbs
// through an index by variable; off, every literal is checked against every
// built-in. Both give the same rewriting; tests compare them.
extern bool ProjectionAbsorptionIndex;

}  // namespace quarn
