// The order comparisons of SQL conditions ("<", ">", "<=", ">="), as
// built-in predicates of their own that the SELECT translation puts into a
// rule's body (translation.cpp). They order two texts by their characters,
// as SQL does: a quoted string of the rule language ("ab c") takes part
// without its double quotes, so ab < "ab c" < ac. Every other pair of
// values (integers, a text and an integer, compound terms) is ordered as
// the rule language's comparisons order it.
//
// Each comparison has a predicate name of its own that no rule can write,
// so that its object in BuiltinRegistry is never the rule language's one.
#pragma once

#include "core/atom.h"
#include "core/term.h"

namespace quarn {

// The body atom of the SQL comparison with the scanner's code (2 "<",
// 3 ">", 4 "<=", 5 ">=") over the two operands; registers its built-in.
ATOM sqlOrderAtom(int code, TERM left, TERM right);

}  // namespace quarn
