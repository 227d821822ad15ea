// Safety checks of rules, constraints, weak constraints, queries and
// aggregate conjunctions: every variable must be bound by the body before
// instantiation needs it, by a positive ordinary atom, by the output of a
// built-in whose inputs are bound, or by an aggregate assignment. A negated
// literal, built-in or not, binds nothing, so all its arguments must be bound
// elsewhere.
//
// Pure functions: they answer true or false and print nothing; the callers
// (rule storing, the constraint, weak-constraint, query and aggregate
// actions, the planning front-end) report.
#pragma once

#include "core/rule.h"

namespace quarn {

// Does the conjunction bind the variable? One literal binding it suffices.
bool isSafeVariable(const CONJUNCTION& body, TERM variable);

// Is every literal of the body evaluable once the literals before it in some
// order have bound their variables? Independent of the written order.
bool isSafeConjunction(const CONJUNCTION& body);

// Head variables (also inside function and list terms) bound by the body,
// and the body safe. A fact is safe when its head is ground.
bool isSafeRule(const RULE& rule);

// A variable weight or level must be bound by the weak constraint's body.
bool isSafeWeightLevel(TERM weight, TERM level, const CONJUNCTION& body);

// Internal switch, on by default: the conjunction and head checks collect
// the bound variables once and count down waiting literals; off, they ask
// isSafeVariable per variable and rescan the pending literals. Both give the
// same answers; tests compare them.
extern bool SafetyByVariableIndex;

// A variable test over one conjunction, for walks over compound terms.
struct IsSafe {
    const CONJUNCTION& body;
    bool operator()(TERM variable) const { return isSafeVariable(body, variable); }
};

}  // namespace quarn
