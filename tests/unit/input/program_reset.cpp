#include "program_reset.h"

#include "core/globals.h"
#include "core/settings.h"
#include "input/reader.h"

namespace quarn::test_support {

void resetProgram() {
    // Each owner puts its own state back: the reader's parse state first,
    // then the core's tables, which give the reader's leftovers meaning.
    resetInputState();
    resetCoreGlobals();
    // The two settings that reading a program writes: "-v" is read by the
    // error reporter and "#maxint" sets the integer bound.
    Verbose = 0;
    MaxInt = -1;
}

}  // namespace quarn::test_support
