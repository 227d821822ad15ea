// Test-only: puts the process-wide program and parse state back to their
// start-up values, so that each test (or fuzz input) reads into an empty
// program with fresh interning tables.
#pragma once

namespace quarn::test_support {

void resetProgram();

}  // namespace quarn::test_support
