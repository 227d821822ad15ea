// The scanner of SQL files, as the SQL reader (sql_reader.cpp) drives it.
// Internal to frontends/sql/: the driver goes through sql_reader.h.
//
// One file is scanned at a time: startSqlScanning makes a fresh scanner for
// the stream, the parser pulls tokens with sqlNextToken until 0 (end of
// input), stopSqlScanning frees it. Nothing of one file's scan carries over
// into the next. Lines are counted in the shared LineNumber. A scan given
// a copy appends every byte it reads to it: the reader's look ahead
// (view_headers.h), whose copy the parse then reads.
#pragma once

#include <istream>
#include <string>

namespace quarn {

void startSqlScanning(std::istream& input, std::string* copy = nullptr);
void stopSqlScanning();

// The next token code, 0 at the end of the input. Identifiers and quoted
// texts set sqlyylval.text to a new string that the parser owns; the
// comparison token sets sqlyylval.number to its code (0 "=", 1 "<>", 2 "<",
// 3 ">", 4 "<=", 5 ">="). A byte no token starts with and a quoted text
// without its closing quote are reported through yyerror and answered with
// the error token, which ends the parse without a second message.
int sqlNextToken();

}  // namespace quarn
