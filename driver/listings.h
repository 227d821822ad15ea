// Listings of the program on standard output, asked for with the
// "--print-..." options: the parsed and rewritten program before
// instantiation, the ground program after it, the residual program of
// "-instantiate" and the rewritten program of "--print-magic".
#pragma once

#include <iosfwd>

namespace quarn {

// "--print-edb", "--print-idb", "--print-constraints", "--print-wconstraints",
// in this order, each only when asked for ("{" facts each followed by a
// blank "}"; rules, constraints and weak constraints one per line).
void printProgramListings(std::ostream& out, unsigned listingFlags);

// "--print-gidb", "--print-gconstraints", "--print-gwconstraints",
// "--print-interpret", in this order, each only when asked for. The
// interpretation prints as "< {" true atoms "} , {" undefined atoms "} >",
// each atom followed by a blank.
void printGroundListings(std::ostream& out, unsigned listingFlags);

// The residual program of "-instantiate": the facts ("% EDB facts:", when
// facts are in the output), the atoms true in every answer set, the ground
// rules, constraints and weak constraints under their comment lines, and
// under "-satlike" the table of ground-atom numbers.
void printResidualProgram(std::ostream& out);

// The program after Magic Sets for "--print-magic": rules, then constraints
// and weak constraints when there are some, each block ending in a blank
// line; variables print with the prefix "X" meanwhile.
void printMagicProgram(std::ostream& out);

}  // namespace quarn
