// Where aggregates meet the parse.
//
// The grammar reads aggregate literals in full ("L <= #count{X : p(X)} < U")
// and hands them here with their two guards as written; rule, constraint and
// weak-constraint bodies pass through processAggregates before they are
// checked and stored.
//
// Aggregates are not supported yet: makeAggregateLiteral reports that as a
// counted parse error (so the run stops after parsing) and drops the
// aggregate; processAggregates has nothing to do while no aggregate literal
// can reach a body. Both are replaced when aggregates are supported.
#pragma once

#include <memory>

#include "core/aggregate.h"
#include "core/atom.h"
#include "core/rule.h"
#include "core/term.h"

namespace quarn {

// One guard as written: its term and whether the comparison includes it
// ("<=", "=") or not ("<"). Absent guards are the integers 0 (lower) and
// 2147483647 (upper), inclusive.
struct WrittenGuard {
    TERM term;
    bool inclusive = true;
};

// The atom of an aggregate literal; its guards are to be checked upper guard
// first, then lower guard. For now: the counted error "Aggregates
// are not supported yet", the aggregate is freed, and the result is a plain
// atom of the aggregate's name without arguments standing in for the
// literal.
ATOM makeAggregateLiteral(WrittenGuard lower, WrittenGuard upper, std::unique_ptr<AGGREGATEPRED> aggregate);

// Prepares the aggregate literals of a body before it is checked and stored.
void processAggregates(CONJUNCTION& body);

}  // namespace quarn
