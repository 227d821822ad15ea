// The subset-minimality encoding of "-FDmin" and "-FRmin".
//
// Basic idea: besides the selection of hypotheses (_sol), the program holds
// one copy of the theory per hypothesis number j, in which the selected
// hypotheses other than j hold. Copy j of a predicate p is the predicate
// "=p" with the number j as an extra last argument. _notobs(j) holds when
// copy j fails to explain the observations (abductive: an observation is not
// derived in it; both: a copied constraint of the theory is violated, or
// the copy holds an atom together with its strong negation; Reiter's also: a
// negative observation is derived, or a hypothesis holds without being
// selected).
// _isntsol is carried from 0 along _succ to j while every number up to j is
// unselected or fails its copy; the constraint ":- not _isntsol(n)." keeps
// only the selections from which no selected hypothesis can be dropped.
//
// Called by the rewriting (rewriting.cpp) after the hypothesis rules and
// the guesses are in place, on theories it has checked: no disjunction, no
// aggregate; abductive: no negation, no negative observation; Reiter's: no
// "ab" in a head or a positive body.
#pragma once

#include <vector>

#include "core/rule.h"
#include "frontends/diagnosis/problem.h"

namespace quarn {

// `theoryRules` and `theoryConstraints` are the numbers of rules and
// constraints the theory had before the rewriting added any: only those are
// copied. The variables of the added rules are numbered above every
// variable of the copied rules and constraints, so no copy shares a variable
// with the rule it copies.
void addMinimalityCheck(std::vector<RULE>& rules, size_t theoryRules, const std::vector<WEIGHTEDATOM>& hypotheses,
                        const std::vector<LITERAL>& observations, std::vector<CONSTRAINT>& constraints,
                        size_t theoryConstraints);

}  // namespace quarn
