// The model checker's entry points for the model generator: the stability
// check of an interpretation (CheckModel), the support reduction that alone
// decides for head-cycle-free programs (ReduceBySupport), the per-component
// check (CheckComponent), the quick re-test of an unfounded set on
// back-jumping (QuickPartialCheck) and the checker's statistics.
//
// Called by the model generator: for every answer-set candidate, under
// "-OPf" for partial interpretations, and on back-jumping. One check at a
// time; every set, check program and check graph is built and freed inside
// one call. Only the statistics (and the solver's working arrays) outlive it.
//
// Basic idea. The candidates are the true and must-be-true atoms (aggregate
// atoms aside). The support reduction removes, pass after pass, every
// candidate that a rule supports from outside the set: a rule whose body is
// not false, has no positive atom still in the set, and has no other true
// head atom. What is left is a set of true atoms no rule supports from
// outside; in a head-cycle-free program (or component) that set, if not
// empty, is unfounded. Elsewhere the satisfiability solver searches the
// leftover for an unfounded set (check_program.h).
//
// Check methods ("-OMm="): 0 the reduction over the whole program, then the
// solver unless the program is head-cycle-free; 1 component by component of
// the ground dependency graph; 5 by the graph of the reduct of the leftover
// candidates; 9 the solver over all candidates, without the reduction.
#pragma once

#include <vector>

#include "core/rule.h"
#include "modelcheck/check_program.h"
#include "modelgen/ginterpret.h"

namespace quarn {

template <typename A>
class DEPGRAPH;

// Longest CheckModel call, longest inner check (seconds), largest candidate
// count handed to an inner check; zero at start, and kept through a run.
extern double worstModelCheckTime;
extern double worstInnerCheckTime;
extern unsigned maxInnerCheckAtoms;

// Whether the interpretation is minimal: no non-empty set of its true atoms
// is unfounded. Arguments: the interpretation, the ground rules, the caller
// found the program head-cycle-free, the ground dependency graph of the
// rules, a pointer to the chosen flags (one byte per atom), and the two
// outputs of a failure: a pointer to the unfounded-set buffer (one byte per
// atom of I) and the found flag; either may be null. Clears the flag on
// entry; a failure found by the solver writes the set and sets the flag, a
// failure by the reduction alone writes neither. The method is
// ModelCheckMethod; any value but 0, 1, 5 and 9 is the internal error
// "model check".
bool CheckModel(GINTERPRET* I, const std::vector<GRULE>& rules, bool headCycleFree, DEPGRAPH<GATOM>* graph,
                char** chosenFlags, char** unfoundedAtoms, char* unfoundedSetFound);

// A candidate: true or must-be-true, and not an aggregate atom.
bool isCheckCandidate(const GINTERPRET& I, uint32_t atom);
// Fills `set` (resized to the atoms of I, zeroed) with the candidates of I;
// returns their number.
unsigned CollectCandidates(const GINTERPRET& I, std::vector<char>& set);

// One pass of the support reduction over the rules (the whole ground
// program, or a component's rule list): removes from the set (one byte per
// atom) every atom that a rule supports, updating the count. True when an
// atom was removed; callers repeat passes until none is.
bool ReduceBySupport(const std::vector<GRULE>& rules, const GINTERPRET& I, char* set, unsigned& count);
bool ReduceBySupport(const std::vector<GRULE*>& rules, const GINTERPRET& I, char* set, unsigned& count);

// The support reduction repeated until it removes nothing: the same set and
// count as calling ReduceBySupport until it returns false.
void ReduceToFixpoint(const std::vector<GRULE>& rules, const GINTERPRET& I, char* set, unsigned& count);
void ReduceToFixpoint(const std::vector<GRULE*>& rules, const GINTERPRET& I, char* set, unsigned& count);

// Whether component `component` of the ground graph passes: its candidates,
// reduced by support over its rules; anything left fails a head-cycle-free
// component and goes to RunInnerCheck with `method` otherwise.
bool CheckComponent(const DEPGRAPH<GATOM>& graph, const GINTERPRET& I, const char* chosen, unsigned component,
                    InnerCheckMethod method);

// Whether the set (one byte per atom) is still unfounded: no rule supports
// it. The first form scans every ground rule and, when `used` is given,
// appends each rule heading an atom of the set that did not support it; the
// second form scans only the listed rules (as collected by the first), and
// skips those with a true or must-be-true head atom outside the set.
bool QuickPartialCheck(const char* set, const GINTERPRET& I, const std::vector<GRULE>& rules,
                       std::vector<const GRULE*>* used);
bool QuickPartialCheck(const char* set, const GINTERPRET& I, const std::vector<const GRULE*>& rules);

// The three statistics above, one line each, on standard error.
void printModelCheckStatistics();

// Puts the checker's process-wide state back to its start-up state: the
// statistics, what it noted about ground atoms by their numbers, and the
// working storage kept between checks. For a process that runs one whole
// command line after another, where the next run's ground-atom numbers
// stand for other atoms (the driver's resetProcessState).
void resetModelCheckState();

}  // namespace quarn
