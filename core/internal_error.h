// The two ways the core ends the process itself, and the one step in which
// every end of the process ends: quitProcess.
#pragma once

namespace quarn {

// An invariant broke. Prints on standard error an empty line,
// "An internal error occurred (<place>).", and a line asking the user to
// report the problem; ends the process with status 99.
[[noreturn]] void internalError(const char* place);

// Ends the process at once with the given status after flushing the
// standard streams; for the few fatal user errors the core detects itself
// (an arity clash, a non-integer aggregated value). Every other end of a
// run (the driver's exit routine, the front-ends' fatal errors) ends here
// too.
[[noreturn]] void quitProcess(int status);

// What quitProcess does last, after the flush: by default std::exit. A
// program that runs whole command lines one after another inside its own
// process installs an end that takes control back to itself instead, and
// never returns to the run it ends (null: std::exit again). Nothing of the
// system itself installs one.
using PROCESS_END = void (*)(int status);
void setProcessEnd(PROCESS_END end);

}  // namespace quarn
