// The last steps of the translation of a planning problem: the limits on the
// number of actions executed at one step, the plan length with the step
// facts ($time, $actiontime, $nexttime) and the goal, which must hold at the
// last step. Finally "$abs" and "$goal" enter the ground-atom table so that
// the security check finds them after instantiation.
#pragma once

#include <string>

namespace quarn {

// Each step answers false when the translation cannot go on: the reason has
// been printed on standard error and the run ends with status 1.

// Chooses between constrainNumberOfActions and processNoConc by the
// "-planminactions=" and "-planmaxactions=" values (or "noConcurrency");
// refuses a minimum above the maximum.
bool addActionLimits();
// The texts of the two forms, parsed by addActionLimits.
std::string numberOfActionsText(unsigned minActions, unsigned maxActions);
std::string noConcurrencyText(uint64_t action);

// The longest plan a run accepts. Every step adds its own copy of the
// domain's ground rules, and the search goes once through every step, so far
// beyond any plan length met in practice a run would only exhaust time or
// memory; a longer plan length is refused.
inline constexpr int MaxPlanLength = 10000;

// Fixes the plan length (PlanLength holds it afterwards) and adds the step
// facts to the EDB. Refuses a plan length above MaxPlanLength.
bool addTimeFacts();
// Adds the rule "$goal :- g1(n), ..., gk(n)." and the constraint
// ":- not $goal."; refuses a missing goal, a goal literal that is not a
// fluent, and an unsafe goal.
bool translateGoal();

}  // namespace quarn
