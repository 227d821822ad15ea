/*
 * Reports every aggregate literal as a counted error and returns a bare atom named after its
 * function; body processing is a no-op.
 */
#include "input/aggregate_seam.h"

#include "input/parse_state.h"

namespace quarn {

ATOM makeAggregateLiteral(WrittenGuard, WrittenGuard, std::unique_ptr<AGGREGATEPRED> aggregate) {
    countedError("Aggregates are not supported yet");
    // A null type name falls back to "#aggregate"; the aggregate is freed on return, so only its
    // name survives.
    const char* name = AGGREGATEFUNCTION::typeName(aggregate->type);
    return ATOM(name ? name : "#aggregate", PREDICATE_NAMES::UNKNOWN);
}

void processAggregates(CONJUNCTION&) {}

}  // namespace quarn
