// A whole run of the command line, as main makes it, and the reset that lets
// another run follow in the same process.
//
// The system runs one command line per process: every process-wide object
// starts in its start-up state and every run ends the process (exit.h).
// resetProcessState is for a program that runs command lines one after
// another inside its own process (the tests' in-process runner installs a
// process end of its own, core/internal_error.h, and calls it before each
// run); the system itself never calls it.
#pragma once

namespace quarn {

// Reads the command line (argv[0] the program's name) and runs it: the
// option scan, the banner, the checks of conflicting options, then the
// pipeline. Never returns: every run ends through the exit routine.
[[noreturn]] void runCommandLine(int argc, char** argv);

// Puts every module's process-wide state back to its start-up state, each
// through its owner's reset, in a fixed order: the driver's own values, the
// front-ends and the database connection, the model checker, the
// inheritance rewriting, the reader, then the core, whose tables give the
// others' terms, atoms and numbers their meaning, and last the settings.
void resetProcessState();

}  // namespace quarn
