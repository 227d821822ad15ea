// The unfounded-set check program and the inner checks that solve it.
//
// When the support reduction (model_check.h) leaves candidates in a part of
// the program that is not head-cycle-free, the checker asks whether some of
// them form an unfounded set. It builds a ground check program over the
// candidate atoms themselves, in which an atom stands for "the atom belongs
// to the unfounded set", and hands it to the satisfiability solver
// (sat_solver.h): a model is an unfounded set and the interpretation fails;
// an unsatisfiable check program lets it pass.
//
// Basic idea. A ground rule h1 v ... v hk :- b1, ..., bm, not c1, ... whose
// body is not false and whose true head atoms are all candidates supports
// the set unless all its true head atoms are in it and none of its candidate
// positive body atoms is. Its reversed form says exactly that:
//     b_i v ... v b_j :- h_p, ..., h_q.      (candidate body atoms b)
// or, with no candidate in the positive body, the constraint
//     :- h_p, ..., h_q.
// A first rule, the disjunction of the candidates made true by a choice (or
// still must-be-true), asks for a set holding at least one of them: every
// other true atom was derived in order from rules that support it, so any
// unfounded set holds a chosen one. The unreversed form (the reduct
// h_p v ... v h_q :- b_i, ..., b_j) serves the check by the reduct graph.
//
// Written and read within one check: the check program and its vectors live
// for one inner check. The outputs of a failed check (the unfounded set and
// its flag) belong to the CheckModel call in progress.
#pragma once

#include <vector>

#include "core/rule.h"
#include "core/timer.h"
#include "modelgen/ginterpret.h"

namespace quarn {

template <typename A>
class DEPGRAPH;

// What an inner check does with the candidates the support reduction left.
enum class InnerCheckMethod {
    REDUCTION_ONLY,  // nothing: only a head-cycle-free program may reach it
    SAT_SOLVER,      // search an unfounded set with the solver
};

// The rule being translated by BuildCheckRule, and where it goes.
struct CheckBuilder {
    CheckBuilder(std::vector<GRULE>& rules, std::vector<GCONSTRAINT>& constraints)
        : checkRules(rules), checkConstraints(constraints) {}

    void addHead(GATOM a) {
        head.push_back(a);
        noHead = false;
    }
    void addBody(GATOM a) {
        body.add(GLITERAL(a, false));
        noBody = false;
    }

    GDISJUNCTION head;    // head atoms collected so far
    bool noHead = true;   // no head atom collected yet
    GCONJUNCTION body;    // body literals collected so far
    bool noBody = true;   // no body literal collected yet
    std::vector<GRULE>& checkRules;
    std::vector<GCONSTRAINT>& checkConstraints;
};

// Translates one ground rule for the candidate set (one byte per atom of
// I): reversed = 1 gives the unfounded-set form, 0 the reduct. Nothing is
// appended for a rule whose body is false, whose positive body holds one of
// its head atoms, whose head is empty, holds no true or must-be-true atom,
// or holds such an atom outside the set. True when something was appended.
bool BuildCheckRule(const GRULE& rule, const GINTERPRET& I, const char* set, CheckBuilder& builder, int reversed);

// The check program of the given rules: the first check rule (no body; as
// head every atom of the set that is chosen or must-be-true, ascending; when
// there is none, every atom of the set), then the reversed form of every
// rule. Returns the number of rules that appended something (the first check
// rule not counted). `chosen` may be null (nothing chosen).
unsigned BuildCheckProgram(const std::vector<GRULE*>& rules, const GINTERPRET& I, const char* chosen,
                           const char* set, std::vector<GRULE>& checkRules,
                           std::vector<GCONSTRAINT>& checkConstraints);
unsigned BuildCheckProgram(const std::vector<GRULE>& rules, const GINTERPRET& I, const char* chosen,
                           const char* set, std::vector<GRULE>& checkRules,
                           std::vector<GCONSTRAINT>& checkConstraints);

// Whether no unfounded set hides among the `count` atoms of the set, over
// the listed rules (a component's subprogram). A failure by the solver
// writes the unfounded set and sets the found flag of the call in progress.
// Any method but SAT_SOLVER (with atoms to check) is the internal error
// "model check".
bool RunInnerCheck(const std::vector<GRULE*>& rules, const GINTERPRET& I, const char* chosen, const char* set,
                   unsigned count, InnerCheckMethod method);

// The check over the whole ground program: the candidate set of I, reduced
// by support first when `reduce` is 1 (nothing left passes; anything left in
// a head-cycle-free graph fails), then searched with the solver. True when
// the check passes.
bool RunInnerCheckProgram(const DEPGRAPH<GATOM>& graph, const std::vector<GRULE>& rules, const GINTERPRET& I,
                          const char* chosen, int reduce, InnerCheckMethod method);

// ---- Shared by the checker's files ---------------------------------------------------

// Whether the checks keep their working storage between calls: the support
// reduction in one sweep, the check program read straight into the
// solver's clauses. Off, every check builds its rule objects afresh and
// reduces by repeated passes, the plain form the tests compare against;
// the verdicts, unfounded sets and statistics are the same. On by default;
// only tests switch it.
extern bool ReuseCheckState;

// The parts of resetModelCheckState (model_check.h) that belong to
// support_reduction.cpp, check_program.cpp and the solver (sat_solver.h).
void resetSupportReductionState();
void resetCheckProgramState();

// The outputs of the CheckModel call in progress (null outside a call, or
// when the caller gave none): the unfounded set, one byte per atom, and its
// found flag.
extern char** unfoundedAtomsOutput;
extern char* unfoundedSetFoundOutput;

// Seconds since construction, read from the time of day.
class CHECK_CLOCK {
public:
    CHECK_CLOCK() { timer.start(); }
    double elapsed() {
        timer.stop();
        return double(timer.getSeconds()) + double(timer.getMicroseconds()) / 1e6;
    }

private:
    TIMER timer;
};

}  // namespace quarn
