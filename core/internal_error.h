// The two ways the core ends the process itself.
#pragma once

namespace quarn {

// An invariant broke. Prints on standard error an empty line,
// "An internal error occurred (<place>).", and a line asking the user to
// report the problem; ends the process with status 99.
[[noreturn]] void internalError(const char* place);

// Ends the process at once with the given status after flushing the
// standard streams; for the few fatal user errors the core detects itself
// (an arity clash, a non-integer aggregated value).
[[noreturn]] void quitProcess(int status);

}  // namespace quarn
