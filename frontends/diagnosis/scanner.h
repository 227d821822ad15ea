// The scanner of hypotheses and observations files, as the reader
// (reader.cpp) drives it. Internal to frontends/diagnosis/.
//
// Each file gets a scanner of its own: startDiagScanning makes it,
// diagyyparse reads it to its end (or to a syntax error), stopDiagScanning
// frees it with whatever it had buffered, so text left over after an error
// is never read as the start of the next file.
#pragma once

#include <istream>
#include <string>

namespace quarn {

void startDiagScanning(std::istream& input);
void stopDiagScanning();

// The next token code, 0 at the end of the input. The text of a name or
// number token (exactly as matched) is kept for takeDiagTokenText.
int diagyylex();
std::string takeDiagTokenText();
// Counts a problem that the parser's actions reported for the current input
// toward the cap of the errors of one input (MaxErrorsPerInput,
// input/scanner.h): at the cap the rest of it is given up ("too many
// errors"), as the rule reader does.
void noteDiagInputError();
// True once the current input was given up ("too many errors" reported):
// the parser then reports nothing more.
bool diagInputGivenUp();
// The line of the last period read: where the statement being stored ended.
// (When a statement is stored the parser may have read past its line.)
unsigned lastPeriodLine();

}  // namespace quarn
