// Helpers of the model checker's tests: interpretations built from atom
// sets, the definition of an unfounded set as an independent oracle, random
// ground programs with head cycles, and a search that also reports the
// generator's check counters.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "core/rule.h"
#include "modelgen/ginterpret.h"
#include "modelgen_support.h"

namespace quarn {

// Every ground atom FALSE but the given ones, which are TRUE.
GINTERPRET totalInterpretation(const GMODEL& trueAtoms);

// The definition: U (one byte per atom) is unfounded with respect to I when
// every rule with a head atom in U has a false body (a positive atom false,
// or a negative atom true or must-be-true), a positive body atom in U, or a
// true or must-be-true head atom outside U.
bool isUnfoundedSet(const std::vector<GRULE>& rules, const GINTERPRET& I, const std::vector<char>& U);

// Whether some answer set M extends the partial interpretation: the true
// and must-be-true atoms of I are in M, the false ones are not.
bool someAnswerSetExtends(const std::vector<GMODEL>& answerSets, const GINTERPRET& I);

// "<prefix><number>", the name of a numbered atom.
std::string numbered(const char* prefix, size_t number);

// The atoms r0 to r15 of the random programs, made in this order.
void makeRandomAtoms();
// The atoms that head some rule of the program, ascending.
std::vector<uint32_t> headAtoms(const GROUND_PROGRAM& p);

// A random program over the atoms r0 .. r(n-1): normal and disjunctive
// rules with positive and negative bodies and constraints, and loops through
// the heads of disjunctive rules (a v b ... a :- b ... b :- a, possibly over
// a third atom or with a further body literal). With `headCycle` only
// programs whose ground graph is not head-cycle-free are returned.
GROUND_PROGRAM randomProgramWithHeadCycles(std::mt19937& rng, unsigned n, bool headCycle);
std::string programText(const GROUND_PROGRAM& p);

// One search with the given flags; the answer sets come sorted.
struct SEARCH_RESULT {
    std::vector<GMODEL> answerSets;
    std::vector<GMODEL> inOrder;  // the answer sets as found
    unsigned choicePoints = 0;
    unsigned lookaheads = 0;
    unsigned candidates = 0;
    unsigned modelChecks = 0;     // model checks of candidates
    unsigned modelsComputed = 0;  // answer sets found
    unsigned forwardChecks = 0;
    unsigned backtrackingChecks = 0;
    unsigned quickChecks = 0;
};
SEARCH_RESULT runSearch(GROUND_PROGRAM& p, int flags);

}  // namespace quarn
