// The common end of a run. The pipeline, basic rewriting, the model
// generator, the front-ends and the database directives end the run here;
// only the end of the option scan, "--depgraph", the missing-front-end errors
// and the internal-error routine end the process without it.
#pragma once

namespace quarn {

// Exit statuses of the system.
enum ExitStatus : int {
    EXIT_OK = 0,
    EXIT_USER_ERROR = 1,
    EXIT_SCANNER_FAILURE = 2,
    EXIT_INTERNAL_ERROR = 99,
    EXIT_USAGE = 255,  // unrecognised option or no input
};

// Prints the pending verdict of a query (when the run succeeded), waits for
// a line on standard input under "-wait", flushes the output and ends the
// process with `status`.
[[noreturn]] void exitProgram(int status);

}  // namespace quarn
