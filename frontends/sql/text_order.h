// The comparisons of SQL conditions that take a text by its characters, as
// built-in predicates of their own that the SELECT translation puts into a
// rule's body (translation.cpp): the order comparisons ("<", ">", "<=",
// ">="), and "=" and "<>" where one side is a quoted text of the query. A
// quoted string of the rule language ("ab c") takes part without its double
// quotes, so ab < "ab c" < ac, and ab and "ab" are the same text: equal,
// and neither below the other. Every other pair of values (integers, a text
// and an integer, compound terms) is compared as the rule language's
// comparisons compare it.
//
// Each comparison has a predicate name of its own that no rule can write,
// so that its object in BuiltinRegistry is never the rule language's one.
#pragma once

#include "core/atom.h"
#include "core/term.h"

namespace quarn {

// The body atom of the SQL comparison with the scanner's code (0 "=",
// 1 "<>", 2 "<", 3 ">", 4 "<=", 5 ">=") over the two operands; registers
// its built-in.
ATOM sqlComparisonAtom(int code, TERM left, TERM right);

}  // namespace quarn
