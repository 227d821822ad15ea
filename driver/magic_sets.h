// The Magic Sets decision: whether the query-driven rewriting may run on
// the program at hand, and running it. The pipeline calls applyMagicSets
// after projection rewriting and subsumption checking, only when "-ODMS" or
// "-OODMS" is on.
#pragma once

namespace quarn {

// Runs Magic Sets unless a reason speaks against it: no query, integrity
// constraints beyond the `queryConstraints` added for the query that basic
// rewriting left in place (the strong-negation constraints count here), weak constraints, aggregates, no rule left under
// brave or cautious reasoning, or another reasoning mode. The reason is
// reported as a warning only when Magic Sets were asked for explicitly.
void applyMagicSets(bool usesAggregates, unsigned queryConstraints);

}  // namespace quarn
