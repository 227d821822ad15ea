// Stages of the run that are not part of this build yet, each behind one
// named function so that the pipeline reads as the run takes it. A stage
// that would change the answer sets refuses: it prints
//   "Error: <stage> is not available in this build."
// on standard error and ends the run through exitProgram with status 1, so
// that no run reports success for work it did not do. A pure optimisation,
// which leaves the answer sets as they are, does nothing instead.
#pragma once

namespace quarn {

// The "#import" directives: called only when there are some. Refuses.
void odbcImportAll();

// The "#export" directives run at the first printed answer set; since they
// cannot run in this build, a program with any is refused before rewriting
// (refuseDatabaseExports), and odbcExportAll has nothing left to do.
void refuseDatabaseExports();
void odbcExportAll();

// The Magic Sets rewriting proper, once applyMagicSets has found the
// program fit for it: an optimisation for queries that keeps the answers;
// leaves the program as it is for now (also under "--print-magic").
void rewriteWithMagicSets();

}  // namespace quarn
