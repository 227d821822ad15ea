// Where the driver hands work to the front-ends. The diagnosis, planning and
// SQL front-ends are not part of this build yet: their readers refuse the
// file, and their steps after reading refuse the run, each with a clear
// message and status 1, rather than skip input or work silently.
#pragma once

#include <string>

namespace quarn {

class VATOMSET;

// ".hyp" (observations false) and ".obs" (observations true) files.
void readDiagnosisFile(const std::string& path, bool observations);
// ".sql" files under "-FS".
void readSQLFile(const std::string& path);

// The diagnosis modes, right after reading: turns the hypotheses and
// observations into rules, constraints and weak constraints.
void rewriteDiagnosisProblem();
// SQL mode when no rule is left after instantiation: prints the tuples of
// the first query from the atoms true after instantiation.
void printSQLResult(const VATOMSET& trueAtoms);

}  // namespace quarn
