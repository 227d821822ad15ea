// The run after the command line: reading the input, completing and
// rewriting the program, instantiation, the listings, and the search for
// answer sets, in the order a run takes. Every run ends through exitProgram
// (or, for the few fatal cases, by ending the process at once).
#pragma once

#include "driver/options.h"

namespace quarn {

[[noreturn]] void runPipeline(RunSettings& run);

}  // namespace quarn
