// Basic rewriting: the first rewriting of the non-ground program, run once by
// the driver after query preparation, object rewriting and the imports.
// It edits IDB and Constraints in place (WConstraints are only read):
//   - around predicates without any definition (kind UNKNOWN): a rule or
//     constraint with such a positive literal is deleted ("-ORdr"), such a
//     negative literal is dropped ("-ORb");
//   - a head atom that also occurs negated in the body is dropped; a rule
//     left without head becomes a constraint over its body (not under "-wf")
//     with the rule's planning origin (PLAN_STATEMENT_ORIGIN).
// Deletions move the last element of the vector into the gap.
// In every run, also with "-ORb-", it reports whether the remaining program
// uses built-ins, aggregates and default negation.
#pragma once

#include <vector>

#include "core/rule.h"

namespace quarn {

// What the driver passes from its options.
struct BasicRewritingOptions {
    bool basic = true;              // "-ORb"
    bool deleteFalseBodies = true;  // "-ORdr", effective only with "-ORb"
    bool wellFounded = false;       // "-wf": heads are left alone
};

// Rewrites rules and constraints as described above and sets the three
// flags (false on entry, raised as uses are found). Returns false when,
// under "-ORb", a constraint has lost every literal: it is violated in every
// interpretation, so the program has no answer set and the caller ends the
// run with status 0. The vectors are then partly rewritten and the flags
// may be incomplete; nothing else may run on them.
bool basicRewriting(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                    const std::vector<WEAKCONSTRAINT>& wconstraints, bool& builtins, bool& aggregates,
                    bool& negation, const BasicRewritingOptions& options);

// True when every head atom of the rule equals the atom of one of its
// negative body literals: the rules that basic rewriting (under "-ORb", not
// "-wf") turns into a constraint over their body.
bool everyHeadAtomNegatedInBody(const RULE& rule);

// Whether the atom equals the atom of a negative literal of the body: a head
// atom that basic rewriting (under "-ORb", not "-wf") drops from its rule.
// Also over a ground rule (GATOM, GCONJUNCTION), where the secure check of
// the planning front-end drops such head atoms as basic rewriting would.
template <class A, class C>
bool negatedInBody(const A& atom, const C& body) {
    for (auto it = body.neg_begin(); it != body.neg_end(); ++it)
        if (it->getAtom() == atom) return true;
    return false;
}

}  // namespace quarn
