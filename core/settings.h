// Option settings read below the driver (core, input). The command line (driver/)
// writes them while the arguments are scanned; nothing changes them after.
// The driver's other settings live in driver/options.h.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace quarn {

// "-filter=" and "-pfilter=": predicate names, ordered byte-wise.
extern std::set<std::string> FilterPredicates;
extern std::set<std::string> PositiveFilterPredicates;
// "--heuristic=", "--cheuristic=", "--combineheuristic=": criterion and
// combination lists; the driver fills in defaults when they stay empty.
extern std::vector<unsigned> HeuristicCriteria;
extern std::vector<unsigned> CheckHeuristicCriteria;
extern std::vector<unsigned> HeuristicCombinations;

// The integer bound from "-N=" or "#maxint"; negative when not set.
extern int32_t MaxInt;
// "-satlike": listings show ground-atom numbers instead of atoms.
extern bool SatLike;
// The invocation name (argv[0]) and "-v": the parse-error reporter reads them.
extern std::string ProgramName;
extern int Verbose;
// More than one object exists: atoms print without their object argument.
extern bool ObjectsUsed;

}  // namespace quarn
