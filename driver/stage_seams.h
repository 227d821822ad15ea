// Stages of the run that are not part of this build yet, each behind one
// named function so that the pipeline reads as the run takes it. A stage
// that would change the answer sets refuses: it prints
//   "Error: <stage> is not available in this build."
// on standard error and ends the run through exitProgram with status 1, so
// that no run reports success for work it did not do. A pure optimisation,
// which leaves the answer sets as they are, does nothing instead.
#pragma once

namespace quarn {}  // namespace quarn
