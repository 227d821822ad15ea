// The diagnosis rewriting: turns the theory (the program as read), the
// hypotheses and the observations into the program whose answer sets are
// the diagnoses of the selected task. Hypothesis number i (from 1) is
// selected when the atom _sol(i) is true; "i" is a constant.
//
// Called once by the driver right after reading, in the two diagnosis modes
// (FRONTEND 3 abductive, 4 Reiter's), before the strong-negation constraints
// and the query preparation. Reads FRONTEND and diagnosisSubMode (0 all, 1
// subset-minimal, 2 single error, 3 least cost).
#pragma once

#include <vector>

#include "core/rule.h"
#include "frontends/diagnosis/problem.h"

namespace quarn {

// Checks that the theory suits the task and appends the rules, constraints
// and weak constraints of the task. On a theory or problem that does not
// suit it, prints the reason and a newline on standard error and answers
// false: the caller ends the run with status 1.
bool rewriteDiagnosisProblem(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                             std::vector<WEAKCONSTRAINT>& weakConstraints,
                             const std::vector<WEIGHTEDATOM>& hypotheses, const std::vector<LITERAL>& observations);

// The constant that names hypothesis number i in the rewritten program.
TERM hypothesisNumber(size_t i);
// The atom _sol(i): hypothesis i is selected.
ATOM solAtom(size_t i);
// The hypothesis number i (1 .. hypotheses) that the first argument of a
// _sol atom names; 0 for anything else, so no argument reaches past the
// hypotheses.
size_t selectedNumber(const ATOM& sol, size_t hypotheses);

// For i = 1 .. n: h_i :- _sol(i).
void addHypothesisRules(std::vector<RULE>& rules, const std::vector<WEIGHTEDATOM>& hypotheses);
// For i = 1 .. n: :- h_i, not _sol(i).  (Reiter's diagnosis only.)
void addHypothesisConstraints(std::vector<CONSTRAINT>& constraints, const std::vector<WEIGHTEDATOM>& hypotheses);
// For i = 1 .. n: _sol(i) v _notsol(i).
void addHypothesisGuess(std::vector<RULE>& rules, const std::vector<WEIGHTEDATOM>& hypotheses);
// _sol(1) v ... v _sol(n). Without hypotheses prints "Cannot perform single
// error diagnostic reasoning without hypotheses." and answers false.
bool addSingleErrorGuess(std::vector<RULE>& rules, const std::vector<WEIGHTEDATOM>& hypotheses);

}  // namespace quarn
