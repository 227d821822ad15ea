// Where the driver hands work to the front-ends. The planning and
// SQL front-ends are not part of this build yet: their readers refuse the
// file, and their steps after reading refuse the run, each with a clear
// message and status 1, rather than skip input or work silently.
#pragma once

#include <string>

namespace quarn {

class VATOMSET;

// ".sql" files under "-FS".
void readSQLFile(const std::string& path);
// ".plan" files under a planning mode.
void readPlanningFile(const std::string& path);

// The planning modes, right after reading (the hook run after parsing):
// turns the planning problem into rule text and parses it.
void translatePlanningProblem();
// SQL mode when no rule is left after instantiation: prints the tuples of
// the first query from the atoms true after instantiation.
void printSQLResult(const VATOMSET& trueAtoms);

}  // namespace quarn
