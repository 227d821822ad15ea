// Where the driver hands files to the front-ends' readers. The diagnosis,
// planning and SQL front-ends are not part of this build yet: their readers
// refuse the file with a clear message and end the run with status 1 rather
// than skip input silently.
#pragma once

#include <string>

namespace quarn {

// ".hyp" (observations false) and ".obs" (observations true) files.
void readDiagnosisFile(const std::string& path, bool observations);
// ".sql" files under "-FS".
void readSQLFile(const std::string& path);
// ".plan" files under a planning mode.
void readPlanningFile(const std::string& path);

}  // namespace quarn
