// The in-process runner behind Runner::InProcess (run_quarn.h): the whole
// command line run inside the test process, with the child's arguments,
// standard input, outputs and status.
#pragma once

#include "support/run_quarn.h"

namespace quarn::test {

// Every process-wide table is in its start-up state when the run starts and
// again when it has ended: terms, atoms and ground programs that the test
// made itself before a run mean nothing after it. Refuses (a test failure)
// what only a process of its own can do: a resource limit, a closed or
// redirected standard output.
RunResult runInProcess(const RunRequest& request);

}  // namespace quarn::test
