// The common end of a run. The pipeline, basic rewriting, the model
// generator, the front-ends and the database directives end the run here;
// only the end of the option scan, "--depgraph", the missing-front-end errors,
// the internal-error routine and exhausted memory end the process without it
// (the first two still through endProcess, which checks standard output).
#pragma once

namespace quarn {

// Exit statuses of the system.
enum ExitStatus : int {
    EXIT_OK = 0,
    EXIT_USER_ERROR = 1,
    EXIT_SCANNER_FAILURE = 2,
    EXIT_OUT_OF_MEMORY = 2,  // like the scanners' fatal memory failure
    EXIT_INTERNAL_ERROR = 99,
    EXIT_USAGE = 255,  // unrecognised option or no input
};

// Prints the pending verdict of a query (when the run succeeded), waits for
// a line on standard input under "-wait", and ends the process through
// endProcess.
[[noreturn]] void exitProgram(int status);

// Flushes standard output and ends the process with `status`. When some of
// what was printed could not be written (a full device, a closed stream),
// says so on standard error, and a run that would have succeeded fails
// with EXIT_USER_ERROR. exitProgram ends here, and so do the driver's ends
// that skip it but print on standard output (the end of the option scan,
// "--depgraph").
// The process then ends through quitProcess (core/internal_error.h).
[[noreturn]] void endProcess(int status);

// From the call on, an allocation that fails anywhere in the process ends it
// with "Fatal error: out of memory." on standard error and
// EXIT_OUT_OF_MEMORY, instead of an uncaught exception and a core dump.
// Called first thing in main.
void installOutOfMemoryHandler();

}  // namespace quarn
