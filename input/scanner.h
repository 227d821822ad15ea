// The scanner of the rule language and the parse of one input, as the
// reader (reader.cpp) drives them. Internal to input/ (the driver and the
// front-ends go through reader.h), but for the cap on the errors of one
// input, which the front-ends' readers share.
//
// One input is scanned at a time: startScanning or startScanningText makes a
// fresh scanner (normal start condition, at the beginning of a line), yyparse
// reads it to its end, stopScanning frees it. Nothing of the scanner's state
// survives from one input into the next.
#pragma once

#include <istream>
#include <string>
#include <string_view>

namespace quarn {

// Points a new scanner at a stream (a rule file or standard input).
void startScanning(std::istream& input);
// Points a new scanner at a copy of the text (rule text from a front-end).
void startScanningText(std::string_view text);
// Frees the scanner of the input just parsed.
void stopScanning();

// The next token code of the current input, 0 at its end. The text of an
// IDENT or NUMBER token (exactly as matched) is kept until the next call:
// tokenText shows it in the scanner's buffer, takeTokenText copies it.
int yylex();
std::string_view tokenText();
std::string takeTokenText();

// Parses the current input to its end: 0, or 2 when the parse stack was
// exhausted ("memory exhausted" is reported and counted in ParseErrors, and
// the rest of the input is not read), or 1 when the input gave too many
// errors ("too many errors" is reported and the rest is not read either).
int yyparse();

// Puts the parser's own state back to its start-up state: the term stack
// and the free texts that a parse ended by a fatal error leaves behind, and
// the predicate remembered from the last atom (reader.cpp's resetInputState).
void resetParserState();

// Errors after which a parser gives up the rest of an input ("too many
// errors"), so that input which is no program at all (a binary file, an
// endless stream) ends with a bounded report. The one cap of every reader:
// rule inputs here, and the hypotheses, observations and planning files of
// the front-ends, each of which counts the errors of its input its own way.
constexpr int MaxErrorsPerInput = 100;
// True when `errors`, the errors one input has given, reach the cap.
constexpr bool tooManyErrors(int errors) { return errors >= MaxErrorsPerInput; }
// True when the current input has given MaxErrorsPerInput counted errors.
bool tooManyErrorsInInput();

}  // namespace quarn
