// State shared by every scanner and parser of the system and by the driver,
// and the single parse-error reporter.
//
//   ParseErrors      counted parse errors; scanners, parse actions and the
//                    front-end parsers add to it; the driver stops after
//                    parsing when it is not zero
//   InternalParse    the text comes from a front-end ('$'-identifiers
//                    allowed, internal message form); set by the driver
//   CurrentFileName  the input being read; empty for standard input
//   LineNumber       the line being scanned; set to 1 by the driver per input
#pragma once

#include <string>

namespace quarn {

extern int ParseErrors;
extern bool InternalParse;
extern std::string CurrentFileName;
extern unsigned LineNumber;

// Writes one line to standard error and counts nothing (callers count):
//   internal parse:  "Internal parser invocation: <message>."
//   otherwise:       "[<file>: ]line <n>: <message>."
//   with -v:         "<program> ([<file>: ]line <n>): <message>."
void yyerror(const char* message);
inline void yyerror(const std::string& message) { yyerror(message.c_str()); }

// The same line for a statement read earlier, at `line` of `file` (empty:
// standard input), whatever is being scanned now; never the internal form.
void errorAt(const std::string& file, unsigned line, const std::string& message);

// yyerror and one more counted parse error.
void countedError(const char* message);
inline void countedError(const std::string& message) { countedError(message.c_str()); }

}  // namespace quarn
