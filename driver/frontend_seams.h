// Where the driver hands work to the front-ends. The planning
// front-end is not part of this build yet: its reader refuses the
// file, and its step after reading refuses the run, each with a clear
// message and status 1, rather than skip input or work silently.
#pragma once

#include <string>

namespace quarn {

class VATOMSET;

// ".plan" files under a planning mode.
void readPlanningFile(const std::string& path);

// The planning modes, right after reading (the hook run after parsing):
// turns the planning problem into rule text and parses it.
void translatePlanningProblem();

}  // namespace quarn
