// The planning hook run once after instantiation (before the model
// generator is built, never under "-instantiate"): it sorts the ground atoms
// into actions, their complements, fluents and cost atoms for the plan
// printer and the security check, marks the ground constraints that
// constrain a state after the initial one (by the law they instantiate),
// adds the ground constraint against "$abs" (with no literal when "$abs"
// already holds after instantiation: then no execution succeeds and there is
// no plan), and, when the ground program (without the rules that stand for
// constraints, standsForConstraint) is not stratified and plans are to be
// checked for security, tests per plan step whether the domain is
// mux-stratified: every choice of rules of one step that leaves out
// mutually exclusive rules must be stratified.
// A failed test only warns; the security check runs as usual.
//
// Basic idea of the test. Two rules of a step exclude each other when their
// bodies contradict on a fluent of the step before (p and -p, or p and not
// p). The selections of the step's rules that never take two excluding rules
// are enumerated by trying every rule with partners once left out and once
// taken (its later partners then excluded); each complete selection gets a
// ground dependency graph. Rules that share no atom and exclude no rule of
// each other's lie in independent parts of the step, whose selections
// combine freely and whose graphs are disjoint; each part is enumerated on
// its own, so that n independent pairs cost 2n selections, not 2^n. The
// enumeration of a part is capped: when the cap is hit, the test stops with
// a warning of its own instead of running without end.
#pragma once

#include <vector>

#include "core/rule.h"

namespace quarn {

void prepareSecureCheck();

// Whether every selection of the rules of step k that takes no two
// mutually exclusive rules is stratified. Examines at most MuxSelectionCap
// selections of each independent part; when more remain in a part and no
// part is found unstratified, `capped` is set and the answer is true.
bool checkMuxStratified(unsigned k, bool& capped);

// The number of complete selections the test may examine in one part.
inline constexpr unsigned MuxSelectionCap = 4096;

// Whether no component of the ground dependency graph of the rules (without
// constraints, negative and head-head edges included) holds a negative edge.
bool isStratified(const std::vector<GRULE>& rules);

// The time of a fluent or action atom: the integer value of its last
// argument. False when the atom has no argument or the last one is not a
// non-negative integer.
bool atomTime(GATOM atom, int& time);

}  // namespace quarn
