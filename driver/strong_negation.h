// The constraints of strong negation: "-p" and p may not hold on the same
// arguments. The pipeline adds them once, after the input is read and the
// front-ends have translated their problems, before the query is prepared.
#pragma once

namespace quarn {

// For every strongly negated predicate "-p" (in increasing predicate index)
// whose positive counterpart p exists, appends to Constraints the constraint
// ":- p(_0,...), -p(_0,...)." (query mark set) when both have facts or rules.
// A "-p" with arguments clears ConstraintsGround, so such a program never
// takes the propositional instantiator. A p with another arity is reported
// on standard error; false when any was reported (the caller ends the run
// with status 1 after all predicates were looked at).
bool addStrongNegationConstraints();

}  // namespace quarn
