// Subsumption checking: a rule R1 subsumes a rule R2 when some substitution
// of R1's variables turns every head atom of R1 into a head atom of R2 and
// every body literal of R1 into a body literal of R2 of the same sign; R2 is
// then redundant beside R1.
//
// Callers: the driver under "-OS" (subsumptionCheck over all rules, after
// projection rewriting) and the Magic Sets rewriting (subsumptionCheck over
// its rules, isSubsumedByAny before it adds a generated rule). The passes
// edit the given rule vector in place; nothing else is kept between calls.
//
// Basic idea of the test (`subsumes`): a greedy matcher without
// backtracking. At each step it counts, for every head atom and body literal
// of R1 still unmatched, the literals of R2 it could match under the
// substitution built so far, takes the one with the fewest candidates (ties:
// the one with more unbound variables; between head and body the body) and
// binds it to its last candidate for good. It is sound (a rule reported as
// subsumed really is) and may miss a subsumption. R2's variables behave like
// constants. The commutative built-ins "==", "!=", "+" and "*" also match
// with their first two arguments exchanged. Compound terms of R1 are matched
// structurally, binding the variables inside them; aggregate literals never
// match.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "core/rule.h"

namespace quarn {

// Pairs (variable of R1, term of R2 it stands for), appended only: a
// variable is bound when it is the first term of some pair.
using SUBSTITUTION = std::vector<std::pair<TERM, TERM>>;

// Whether r1 subsumes r2 by the greedy test. Neither rule is changed.
bool subsumes(const RULE& r1, const RULE& r2);

// Removes from `rules` every rule, from position `first` on, that another
// rule from that position on subsumes. A rule subsumed by a later one is
// replaced by the last rule of the vector (which is examined next at that
// position); a later rule subsumed by the one being examined is erased and
// the rules behind it close up. Of two identical rules the earlier goes.
// Rules before `first` are neither tested nor used. Returns true.
bool subsumptionCheck(std::vector<RULE>& rules, size_t first = 0);

// True when some rule of `rules` subsumes `rule` (the walk stops there).
// Rules of the vector that `rule` subsumes are erased as they are met (the
// rules behind close up), also when the answer is true after them. `rule`
// itself is neither changed nor inserted; it must not be an element of
// `rules`.
bool isSubsumedByAny(const RULE& rule, std::vector<RULE>& rules);

// The steps of the matcher, open for tests.

// Whether literal l of R1 matches literal m of R2 under the substitution:
// same predicate, same sign, no aggregate, every argument of l matching
// (constants and integers by equality, variables consistently with the
// substitution and with their repetitions in l, compound terms by
// structure). The substitution is left as it was.
bool matchLiteral(const LITERAL& l, const LITERAL& m, SUBSTITUTION& substitution);

// The number of ways (0, 1 or 2) l matches m: as written, and for a
// commutative built-in also with m's first two arguments exchanged, tested
// under the bindings of the first way when that one matched. The
// substitution is extended by the first way that matches.
unsigned matchAndBind(const LITERAL& l, const LITERAL& m, SUBSTITUTION& substitution);

// Whether a has more distinct unbound variables among its top-level
// arguments than b (false when a has no arguments, true when only b has
// none): the tie-break of the matcher.
bool compareFreeVariables(const ATOM& a, const ATOM& b, const SUBSTITUTION& substitution);

}  // namespace quarn
