// The answer of the SQL front-end: the tuples of the first query statement
// (the predicate named by sqlQueryPredicate), printed by the driver in SQL
// mode when instantiation leaves no rule.
#pragma once

namespace quarn {

class VATOMSET;

// One line per tuple of the query predicate among the atoms true after
// instantiation, in the set's order. Each value is followed by a tab, and
// by a second one first when it is short: an integer, or a constant or other
// term printed in at most 7 characters. Nothing else is printed.
void printSQLResult(const VATOMSET& trueAtoms);

}  // namespace quarn
