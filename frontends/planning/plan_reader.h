// Reading ".plan" files: the driver's entry into the planning front-end for
// each planning file of the command line. The declarations, statements and
// goal land in the tables of records.h; problems are reported with file and
// line and counted in ParseErrors, and the driver ends the run after all
// input when the count is not zero.
#pragma once

#include <string>

namespace quarn {

// Parses one ".plan" file to its end (CurrentFileName and LineNumber are set
// by the driver). A file that cannot be opened is reported as
// "can't open input", not counted.
void readPlanningFile(const std::string& path);

}  // namespace quarn
