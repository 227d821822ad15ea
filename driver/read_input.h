// Reading the input of a run: every file named on the command line, in
// order, routed to the parser its suffix selects, then standard input with
// "--". Parse errors are reported as they occur; an input that cannot be
// opened or read is reported with the reason and counted like them. The
// caller stops the run when ParseErrors is not zero afterwards.
#pragma once

#include "driver/options.h"

namespace quarn {

// Registers the default object, reads every input and leaves InternalParse
// set again. Ends the process at once (status 1) for a ".sql" or ".plan"
// file whose front-end was not selected.
void readInput(const RunSettings& run);

}  // namespace quarn
