// The security check of plans and the plan caches.
//
// A plan (the action atoms true in an answer-set candidate) is secure when
// every execution of it that the domain allows is possible and reaches the
// goal. The check builds a ground check program from the ground program and
// the plan, whose answer sets are exactly the failing executions, and asks a
// nested model generator whether it has one. Answers are cached per check
// method by the plan's action set; the caches only grow, up to
// "-plancache=" plans, dropping a tenth plus one of the oldest when full.
//
// Called inside the outer model generator's callbacks, which are suspended
// meanwhile. The nested search starts from the aggregate bounds as they were
// after instantiation and hands the outer search its own bounds back.
#pragma once

#include <vector>

#include "core/rule.h"
#include "modelgen/model_generator.h"

namespace quarn {

// The candidate-check callback of the planning modes: under secure planning
// only secure plans pass (the sound check, then the complete check, then the
// secure-check method decide); otherwise every candidate passes.
bool secureCheckFilter(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* interpretation);

// Whether the plan of the interpretation is secure under check method 0 or
// 1; counts the check and answers from the cache when it can.
// - The plan's actions are executed and every other action is not: a plan
//   action is tested for executability by its laws, which read the plan's
//   actions as executed; the complement -a of an action a outside the plan
//   holds where a law makes a executable; a law that forces a (its rule
//   keeps no head atom but a) is a constraint on the execution. An even
//   loop among those complements is a choice, each side of which is an
//   execution of its own. Where they depend on each other in a cycle
//   through an odd number of default negations that what holds in every
//   execution leaves in some state (complementsLoopOddly), an execution may
//   have no way to happen, which the check program cannot show: the check
//   answers false and warns once (lawNegationCycleWarned).
// - A constraint with an action literal or a fluent literal of a time after
//   0 constrains an execution after its initial state: method 0 makes it
//   fail the execution, method 1 lets it hold only while the execution has
//   not failed. So does a constraint that `onExecution` marks (by position,
//   as executionConstraints marks GroundConstraints; positions past its end
//   are unmarked), whatever literals instantiation left in it.
// - A rule that stands for a constraint (standsForConstraint) is taken as
//   the constraint over its body that basic rewriting makes of it, about an
//   execution as that constraint would be marked (its law and the time its
//   head atoms hold), and any other rule of a law loses the head atoms that
//   stand default-negated in its body, as basic rewriting drops them, so
//   that the answer does not depend on whether basic rewriting ran.
bool checkPlanSecure(const GINTERPRET& interpretation, const std::vector<GRULE>& rules,
                     const std::vector<GCONSTRAINT>& constraints, const std::vector<bool>& onExecution, int method);

// Whether the ground rule instantiates a law whose rule has every head atom
// default-negated in its body (PLAN_LAW::negatesItsHead): basic rewriting
// turns such a rule into a constraint, so where it did not run, the secure
// check and the mux-stratification test take the rule as that constraint.
bool standsForConstraint(const GRULE& rule);

// The plan of an interpretation: its true atoms marked as actions (an empty
// set without an interpretation).
GATOMSET planKey(const GINTERPRET* interpretation);

// True when the rules and constraints have no answer set.
bool checkProgramInconsistent(std::vector<GRULE>& rules, std::vector<GCONSTRAINT>& constraints);

// Fills executionConstraints from the laws that the ground constraints
// instantiate and the state times recorded with them (called once after
// instantiation, before anything is added to GroundConstraints).
void markExecutionConstraints();

// checkPlanSecure over the ground program and executionConstraints.
bool checkGroundPlanSecure(const GINTERPRET& interpretation, int method);

// Records the bounds of every ground aggregate function as instantiation left
// them; the nested searches start from these (called once after
// instantiation).
void saveInstantiatedAggregateStates();
// Forgets the saved bounds and the verdicts of the loop test kept for the
// run (resetPlanningGlobals, records.h).
void resetSecureCheckState();

}  // namespace quarn
