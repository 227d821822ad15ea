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
// ".plan" files under a planning mode.
void readPlanningFile(const std::string& path);

// The diagnosis modes, right after reading: turns the hypotheses and
// observations into rules, constraints and weak constraints.
void rewriteDiagnosisProblem();
// The planning modes, right after reading (the hook run after parsing):
// turns the planning problem into rule text and parses it.
void translatePlanningProblem();

}  // namespace quarn
