// Aggregate literals in the parse: L <= #count{X,Y : p(X,Z), q(Z,Y)} < U.
//
// The grammar makes the two guards (makeGuard, upper guard first) and the
// aggregate atom (makeAggregateAtom); every rule, constraint and weak
// constraint body then passes through processAggregates before it is checked
// and stored, which leaves each aggregate ranging over exactly one positive
// literal (aggregate_aux.h). Safety, equality elimination and the grounder
// rely on that. Errors are counted parse errors; parsing goes on.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "core/aggregate.h"
#include "core/atom.h"
#include "core/rule.h"
#include "core/term.h"
#include "input/aggregate_aux.h"

namespace quarn {

// One checked guard: a variable or an integer (the constant
// "#invalid_guard#" after an error), and whether the comparison includes it.
struct AggregateGuard {
    TERM term;
    bool inclusive = true;
};

// Checks a guard and makes an integer guard inclusive: a strict lower guard
// v becomes v + 1, a strict upper guard v - 1. Errors (counted):
//   "A guard should be a number or a variable"
//   "Lower guard should be greater-or-equal than 0"
//   "Lower guard should be less than MAXINT"      (strict lower 2147483647)
//   "Upper guard should be greater-or-equal than 0"
//   "Upper guard should be greater than 0"        (strict upper 0)
AggregateGuard makeGuard(TERM term, bool inclusive, bool isLower);

// The aggregate atom of the guards and the aggregate, of kind AGGREGATE,
// with the function of the aggregate's class; an assignment when both
// guards are the same variable with the same comparison. "#any" and "#avg"
// ("Unsupported aggregate predicate <name>") and an aggregate literal inside
// the braces ("Aggregate atoms can not be nested") are counted errors; the
// result is then a plain atom of the function's name without arguments.
ATOM makeAggregateAtom(AggregateGuard lower, AggregateGuard upper, std::unique_ptr<AGGREGATEPRED> aggregate);

// Prepares the aggregate literals of a body (in place) and stores their
// auxiliary rules. Does nothing without aggregate literals. Leaves
// StatementVariableCount and StatementVariables as it found them. In a query
// (`query` true) the variables of each aggregate are its own: several
// aggregates may aggregate over a variable of the same name, and one may
// name a variable that another aggregates over, as queries have always
// allowed; a rule body reports both.
void processAggregates(CONJUNCTION& body, bool query = false);

// The aggregated terms of the literal are variables that occur in its
// conjunction, in no non-aggregate literal of the body and in no guard of
// the body's aggregates. In a query (`query` true) an aggregated variable
// that the literals outside the aggregates bind may also stand in them and
// in guards: the aggregate then ranges over that value only, a test of it.
bool checkAggregatedTerms(const LITERAL& aggregateLiteral, const CONJUNCTION& body, bool query = false);

// The aggregate's conjunction in literal order with the body literals that
// bind what its negated literals and built-ins need, or an empty conjunction
// with `ok` clear ("Aggregate conjunction is not safe", counted).
AggregateConjunction checkAggregateConjunctionSafety(const CONJUNCTION& body, const CONJUNCTION& conjunction,
                                                     size_t position, AggregateRecords& records);

// The input terms of the literal (variables, and function or list terms
// holding variables) that no binding literal of the conjunction binds:
// binding literals are the positive ones that are neither aggregates nor
// built-ins needing bound arguments. In argument order, each once.
std::vector<TERM> collectUnboundTerms(const LITERAL& literal, const CONJUNCTION& conjunction);
std::vector<TERM> collectUnboundTerms(const LITERAL& literal, const AggregateConjunction& conjunction);

// Finds in the body what binds the term for the aggregate at `position`:
// an ordinary positive literal (imported into its global conjunction), an
// assignment aggregate (recorded as a dependency) or a built-in that
// computes it (imported after the binders of its inputs). False when
// nothing does.
bool bindTermFromBody(TERM term, const CONJUNCTION& body, size_t position, AggregateRecords& records);

}  // namespace quarn
