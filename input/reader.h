// Reading rule-language input into the process-wide program: one rule file,
// standard input, or rule text built by a front-end. Each call scans and
// parses one whole input; the statements land in IDB, EDB, Constraints,
// WConstraints, Query, Objects, NamedConstants and the directive lists.
//
// The caller sets CurrentFileName, LineNumber and InternalParse
// (parse_state.h) before each input, as the parse-error messages show them.
// Errors are reported as they occur and counted in ParseErrors; the caller
// stops the run after parsing when that count is not zero.
#pragma once

#include <istream>
#include <sstream>
#include <string>

namespace quarn {

// Parses the stream to its end. Returns 0; 2 when the parse stack was
// exhausted, 1 when the stream gave too many errors (both reported and
// counted, the rest of the stream left unread).
int parseRuleStream(std::istream& input);

// Opens the file and parses it; false when it cannot be opened (nothing is
// reported or counted: the caller says "can't open input").
bool parseRuleFile(const std::string& path);

// Parses standard input to its end.
int parseStandardInput();

// Parses the rule text held in the stream, then empties the stream so that
// it can be filled again. True when no new parse error was counted.
bool parseProgramText(std::stringstream& text);

// Puts the input module's process-wide state back to its start-up state:
// the parse state (parse_state.h), the directive records, the object and
// weak-constraint state of the parse, the statements noted as too long or
// with reserved heads, and the scanner and the parser of an input whose
// parse a fatal error ended. For a process that runs one whole command line
// after another (the driver's resetProcessState, before the core's reset).
void resetInputState();

}  // namespace quarn
