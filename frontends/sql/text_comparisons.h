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
//
// Where the body ordering level is below 2 ("-OGo0", "-OGo1", "-O0"), the
// run refuses built-ins; there an equality with a quoted text is a test of
// a predicate of its own instead, whose facts are the text's spellings
// (ab and "ab"). The text predicates live for the process, so every SQL
// file shares them; resetTextPredicates forgets them along with the program
// (tests).
#pragma once

#include <cstdint>
#include <string>

#include "core/atom.h"
#include "core/term.h"

namespace quarn {

enum class SQL_COMPARISON : uint8_t { EQUAL, NOT_EQUAL, LESS, GREATER, LESS_OR_EQUAL, GREATER_OR_EQUAL };

// The comparison of the scanner's comparison code (SSC_Operator,
// statement_tree.h).
SQL_COMPARISON sqlComparisonOf(int scannerCode);

// The body atom of the SQL comparison over the two operands; registers its
// built-in.
ATOM sqlComparisonAtom(SQL_COMPARISON op, TERM left, TERM right);

// The body atom that holds when `value` is the quoted text whose constant
// is `text` (statement_tree.h: constantOfQuotedText): the comparison
// built-in "=", or, where built-ins are refused, the text's predicate,
// whose facts are stored the first time it is asked for.
ATOM sqlTextEqualityAtom(TERM value, const std::string& text);

void resetTextPredicates();

}  // namespace quarn
