// Reading hypotheses (".hyp") and observations (".obs") files into
// diagHypotheses and diagObservations (problem.h).
//
// The driver calls readDiagnosisFile once per such file, in every reasoning
// mode, after setting CurrentFileName and LineNumber (input/parse_state.h).
// Problems are reported through yyerror with file and line. Counted in
// ParseErrors, so that the run stops after reading: a syntax error (the rest
// of that file is not read), an exhausted parse stack, a number of ten or
// more digits, a hypothesis weight too large to hold, a hypothesis written
// again with another weight (the first writing stays), and "too many
// errors": after 100 reported problems the rest of the file is not read.
// A hypothesis written again (with no weight or its first one) is the same
// hypothesis and is not added again. Reported only: a stray character
// (skipped) and a weight on an observation (the observation is dropped). A
// weight where "-FDmincost" is not selected, or its absence where it is,
// ends the process with status 1. A strongly negated atom (-p, ~p) is read
// as the rule language reads it.
#pragma once

#include <istream>
#include <string>

namespace quarn {

// The input of the next diagyyparse.
extern std::istream* diagyyin;

// Parses the whole of diagyyin as hypotheses (diagParsingObservations
// false) or observations (true), with a fresh scanner. Returns 0, 1 after a
// syntax error, 2 when the parse stack was exhausted; a non-zero result is
// counted in ParseErrors.
int diagyyparse();

// Opens the file, sets diagyyin and diagParsingObservations and parses it.
// A file that cannot be opened is reported as "can't open input" (line 0)
// and not counted, as the driver reports a missing file.
void readDiagnosisFile(const std::string& path, bool observations);

// Puts the front-end's process-wide state back to its start-up state: the
// problem read, the scanner of a file whose parse a fatal error ended, and
// the subset test's theory. For a process that runs one whole command line
// after another (the driver's resetProcessState).
void resetDiagnosisState();

}  // namespace quarn
