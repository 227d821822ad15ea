// The exact subset-minimality test of a diagnosis under "-FDmin" and
// "-FRmin", made on each answer set before it is printed.
//
// Basic idea: the encoding (minimality.h) tests single removals only: every
// selected hypothesis j must make its copy (the selection without j) fail.
// That decides minimality when being a diagnosis is upward closed below a
// diagnosis; with constraints that a larger selection can satisfy again
// (":- ab(c1), not ab(c2).") a selection may pass every single removal
// while a smaller one is a diagnosis. For those problems the output asks
// isSubsetMinimalSelection, which tries every proper subset of the
// selection on the ground program: with the selection fixed, the theories
// that reach the encoding are stratified, so each subset has one candidate
// model, computed by the alternating fixpoint, and is a diagnosis when that
// model violates no constraint. The cost is 2^k evaluations for k selected
// hypotheses, paid only where single removals do not decide.
//
// Written by the minimality encoding (decideSubsetCheck) during the
// rewriting; read by the output callback (output.cpp) after instantiation.
#pragma once

#include <cstdint>
#include <vector>

#include "core/atomset.h"
#include "core/rule.h"
#include "frontends/diagnosis/problem.h"

namespace quarn {

// Records whether single removals decide minimality for the problem: true
// for abductive problems whose constraints are positive, and for Reiter's
// problems whose constraints (the theory's, those of negative observations
// and of strong negation) hold no positive "ab" literal; then no subset
// test is made.
void decideSubsetCheck(const std::vector<CONSTRAINT>& constraints, size_t theoryConstraints,
                       const std::vector<LITERAL>& observations);

// True when the answer sets must pass isSubsetMinimalSelection.
bool subsetCheckNeeded();

// Whether no proper subset of the selected hypothesis numbers (each from 1,
// ascending) is a diagnosis of the ground program. `trueAtoms`, the atoms
// true after instantiation, may be null.
bool isSubsetMinimalSelection(const std::vector<uint32_t>& selected, const VATOMSET* trueAtoms);

// Forgets the decision and the ground theory, which stand for the ground
// atoms of one run (resetDiagnosisState, reader.h).
void resetSubsetCheck();

}  // namespace quarn
