// Reading SQL files (".sql", under "-FS"): each file is scanned and parsed
// on its own, and every SELECT is translated into a rule of the process-wide
// program while it is parsed (translation.h). Called by the driver per file,
// and once after the last file.
//
// The caller sets CurrentFileName and LineNumber (input/parse_state.h) first.
// Lexical and syntax errors end the parse of the file; each failed parse is
// counted in ParseErrors, so the run stops after reading. Translation errors
// end the process at once with their own status (1 to 9).
#pragma once

#include <istream>
#include <string>

namespace quarn {

// Opens the file and parses it; false when it cannot be opened (nothing is
// reported or counted: the caller says "can't open input").
bool readSQLFile(const std::string& path);

// After the last input file and the "#import" directives, before the
// program is rewritten: completes the rules that waited for the arity of a
// relation named in a FROM list (translation.h), which a later file or an
// import may have given.
void finishSQLInput();

// Parses the stream to its end: 0, 1 after a lexical or syntax error, 2 when
// the parse stack was exhausted (reported as "memory exhausted"). The views
// of its WITHs are looked up first (view_headers.h), in a scan whose copy of
// the stream the parse then reads; a byte or text the scanner refuses is
// reported by that scan, and the stream is not parsed.
int parseSQLStream(std::istream& input);

// Puts the front-end's process-wide state back to its start-up state: the
// scanner of a file whose parse a fatal error ended and the translation's
// tables (resetSqlTranslation). For a process that runs one whole command
// line after another (the driver's resetProcessState).
void resetSqlState();

}  // namespace quarn
