// The satisfiability solver of the model checker: decides whether a check
// program (check_program.h) has a model and, if so, returns one.
//
// Called by the inner checks of the model checker only, one call at a time.
// Each call builds its clauses from the check program, searches, writes the
// model and releases what it built; the solver's working arrays persist
// between calls and grow with the largest clause set seen (they never limit
// the size of a check program).
//
// Basic idea. The check program is read as propositional clauses over the
// masked ground atoms: a rule gives its head atoms as positive literals and
// its body atoms as negative literals, a constraint its body atoms as
// negative literals (the negation flags of the body play no part). The
// search is Davis-Putnam-Logemann-Loveland: unit propagation; at every branch
// point pure literals are assigned, and the branching variable is chosen by a
// failed-literal lookahead (a variable one of whose values propagates to a
// conflict takes the other value at once), scored by how many clauses each
// value shortens, with a second lookahead level for the most promising
// probes; the winner has the largest weight pos + neg + pos x neg x 1024 + 1.
// Backtracking is chronological, by stack heights: a decision records the
// heights of the stacks of satisfied and of shortened clauses, and undoing
// it restores the clauses above them. Lookahead assignments never satisfy a
// clause, so undoing a probe only restores clause lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/rule.h"

namespace quarn {

// Whether the clauses of `rules` and `constraints` are satisfiable. The
// variables are the atoms whose byte in `mask` is 1 (`atomCount` bytes);
// every atom of the check program must be one of them (another atom is the
// internal error "model check"). When satisfiable and
// `model` is not null, all `atomCount` bytes of `model` are written: 1 for an
// atom whose variable is true, 0 for every other atom (a variable the search
// left unassigned counts as false; every clause is satisfied either way).
// When unsatisfiable, `model` is not touched. A clause without literals
// makes the clauses unsatisfiable; a literal repeated in a clause counts
// once; a clause holding a literal and its complement is always satisfied.
bool satSolve(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints, const char* mask,
              char* model, size_t atomCount);

// A check program already read as clauses: the literals of clause i are
// literals[ends[i-1] .. ends[i]) (from 0 for the first), each the atom
// number times two, plus one for a negative literal. The literals of a rule
// come in the order satSolve reads them (head atoms, then body atoms), the
// rules before the constraints, so that both forms give the same search.
struct CHECK_CLAUSES {
    std::vector<uint32_t> literals;
    std::vector<uint32_t> ends;

    void clear() {
        literals.clear();
        ends.clear();
    }
    void addLiteral(uint32_t atom, bool negative) { literals.push_back(2 * atom + (negative ? 1u : 0u)); }
    void endClause() { ends.push_back(uint32_t(literals.size())); }
    size_t clauseCount() const { return ends.size(); }
};

// As satSolve, for the clauses as given: the same variables, clauses and
// search, so the same verdict and model as satSolve on the rules and
// constraints the clauses were read from.
bool satSolveClauses(const CHECK_CLAUSES& clauses, const char* mask, char* model, size_t atomCount);

// Frees the solver's working arrays, as at start-up (resetModelCheckState).
void resetSatSolver();

}  // namespace quarn
