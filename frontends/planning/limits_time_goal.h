// The last steps of the translation of a planning problem: the limits on the
// number of actions executed at one step, the plan length with the step
// facts ($time, $actiontime, $nexttime) and the goal, which must hold at the
// last step. Finally "$abs" and "$goal" enter the ground-atom table so that
// the security check finds them after instantiation.
#pragma once

#include <string>

namespace quarn {

// Chooses between constrainNumberOfActions and processNoConc by the
// "-planminactions=" and "-planmaxactions=" values (or "noConcurrency").
void addActionLimits();
// The texts of the two forms, parsed by addActionLimits.
std::string numberOfActionsText(unsigned minActions, unsigned maxActions);
std::string noConcurrencyText(uint64_t action);

// Fixes the plan length (PlanLength holds it afterwards) and adds the step
// facts to the EDB.
void addTimeFacts();
// Adds the rule "$goal :- g1(n), ..., gk(n)." and the constraint
// ":- not $goal."; ends the run without a goal, with a goal literal that is
// not a fluent, or with an unsafe goal.
void translateGoal();

}  // namespace quarn
