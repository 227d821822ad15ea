// Listings of the program on standard output, asked for with the
// "--print-..." options: the parsed and rewritten program before
// instantiation, the ground program after it.
#pragma once

#include <iosfwd>

namespace quarn {

// "--print-edb", "--print-idb", "--print-constraints", "--print-wconstraints",
// in this order, each only when asked for ("{" facts each followed by a
// blank "}"; rules, constraints and weak constraints one per line).
void printProgramListings(std::ostream& out, unsigned listingFlags);

}  // namespace quarn
