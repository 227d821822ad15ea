// The loop test of the secure check: whether the rules of a check program
// that make actions outside the plan not executed (their heads complement
// an action, `actionComplementMask`) can leave an execution of the plan no
// way to happen. Called by checkPlanSecure on each check program it builds;
// reads the check program and the masks of buildMasks, keeps nothing.
//
// Basic idea. The complements of one step are decided by their rules from
// the state of the step (fluents, which never read a complement of their
// own step) and from each other. A normal program whose dependency graph
// has no cycle with an odd number of default-negated edges has a stable
// model, and so has every program made of it by fixing some of its atoms
// (which only takes edges away). So the executions of the plan, each
// decided below a step, go on through the step unless a cycle through an
// odd number of default negations remains among its complements; an even
// loop is a choice, each of whose sides the check program follows.
//
// What holds in every execution is folded in first, state by state: the
// well-founded reading of the rules the complements depend on (an atom
// true where a rule derives it from what is true, false where no rule can
// derive it), which knows a fluent that a plan action executable in every
// execution causes, and the complements that follow. Where an odd cycle
// remains, its rules are read again under every value of the atoms of the
// state that the folding left open and that they read (at most
// OpenStateCap of them, an atom and its strong negation never both true):
// the cycle counts only when some of those states leave it odd. That
// reading depends on the rules and open atoms of the cycle alone, not on
// the plan around it, so its verdict is kept for the run by the shape of
// those rules: a cycle met again, in another plan, at another step or in
// another loop of the same shape, is not read again.
#pragma once

#include <vector>

#include "core/rule.h"

namespace quarn {

// Whether the complement rules of the check program (after the folding) may
// leave an execution no way to happen: a cycle through an odd number of
// default negations among complements that some state leaves.
bool complementsLoopOddly(const std::vector<GRULE>& checkRules);

// The open atoms of the state that the loop test reads under each of their
// values; with more, an odd cycle counts as it is.
inline constexpr unsigned OpenStateCap = 10;

// Forgets the verdicts kept from earlier check programs (resetSecureCheckState).
void forgetLoopVerdicts();

}  // namespace quarn
