// The start-up state of the core's process-wide objects: the interning
// tables, the predicate table, the built-in registry, the ground-atom table
// and its freeze, the program and the ground program, the fact base, the
// interpretation and the timers (globals.cpp). The process starts with them
// so; resetCoreGlobals puts them back, for a process that runs one whole
// command line after another (the driver's resetProcessState calls it after
// every module that holds indices into these tables). The option settings
// have their own reset (settings.h).
#pragma once

namespace quarn {

// Empties every object of globals.cpp and gives every scalar of it its
// initial value. Whatever still holds a term, an atom, a
// predicate or a ground-atom number of the run before must be gone first.
void resetCoreGlobals();

}  // namespace quarn
