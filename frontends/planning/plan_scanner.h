// The scanner of the planning language (scanner.l) as the parser and the
// reader of ".plan" files drive it. Internal to the planning front-end.
//
// planyylex returns the next token of planyyin (standard input when that is
// null), setting planyylval's text for NAME and NUMBER tokens. planyyerror
// hands a message to the shared parse-error reporter without counting it;
// the parser uses it for "syntax error", the scanner for an over-long number
// (which it counts itself).
#pragma once

#include <cstdio>

extern FILE* planyyin;
int planyylex();
int planyyparse();
void planyyerror(const char* message);

namespace quarn {

// Points the scanner at a newly opened ".plan" file, dropping whatever the
// scanner still buffered of the previous one.
void restartPlanScanner(FILE* file);
// Frees the scanner's buffers (after the last file).
void releasePlanScanner();

}  // namespace quarn
