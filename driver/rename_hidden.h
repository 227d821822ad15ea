// The renaming of hidden predicates after projection rewriting: every
// hidden predicate that is not an aggregate and not "#query" gets the name
// "pred" followed by a number, the first free one of a counter that starts
// at 0 for the whole pass. It stays hidden, and its old name still finds it.
// A hidden predicate the program names itself (a quoted name beginning with
// an underscore) keeps its name, so that a query about it is answered in
// the program's words.
#pragma once

namespace quarn {

void renameHiddenPredicates();

}  // namespace quarn
