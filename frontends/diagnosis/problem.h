// The diagnosis problem as read: the hypotheses and the observations, in
// reading order over all ".hyp" and ".obs" files.
//
// Written by the reader (reader.h) while the input is read; never cleared
// during the run. Read by the rewriting (rewriting.h) after all input and by
// the output (output.h) while answer sets are printed: hypothesis number i
// (from 1) is element i - 1 of diagHypotheses, and the rewritten program
// names it by the constant "i" in the atom _sol(i).
#pragma once

#include <optional>
#include <vector>

#include "core/atom.h"
#include "core/rule.h"

namespace quarn {

// A hypothesis: its atom and its weight (0 unless read with a weight).
struct WEIGHTEDATOM {
    ATOM atom;
    int weight = 0;
};

extern std::vector<WEIGHTEDATOM> diagHypotheses;
// Each an atom with its default-negation flag.
extern std::vector<LITERAL> diagObservations;
// Set by the reader's caller before each file: false for ".hyp", true for
// ".obs".
extern bool diagParsingObservations;

// A hypothesis written again (in the same file or another one) is the same
// hypothesis: the reader looks it up before adding it, so every atom is at
// most once in diagHypotheses. The weight of the hypothesis of that atom, or
// nothing when it is no hypothesis yet; in about constant time (a hash index
// over diagHypotheses).
std::optional<int> hypothesisWeight(const ATOM& atom);
// Appends a hypothesis whose atom hypothesisWeight does not know.
void addHypothesis(ATOM atom, int weight);

// Makes the predicate of an atom read from a hypotheses or observations file
// intensional. When it had another kind before (facts only, say), its facts
// in EDB become facts of the program (rules without body, appended to IDB in
// the set's order) and its set in EDB is emptied.
void markPredicateIDB(const ATOM* atom);

// Empties the problem (resetDiagnosisState, reader.h).
void resetDiagnosisProblem();

}  // namespace quarn
