// The "#export" and "#exportQueryResult" directives: the atoms of one
// predicate in the first printed answer set are written into a database
// table, one row per atom and one column per argument. The table is created
// when it does not exist; a REPLACE clause first deletes rows from it.
//
// The answer-set printer calls odbcExportAll once per run, right after the
// first answer set it prints (ODBCExports, input/directives.h). Each
// directive runs in one transaction on a connection of its own: it is
// written whole or, after any failure, not at all. A predicate of the
// program without atoms is the empty result: when the table has a column
// per argument, the deletion of its REPLACE clause is committed, though the
// directive still reports that it exported nothing. A predicate the program
// does not have, and #exportQueryResult, which names none, write nothing
// and leave the table as it was. Values are handed to the database as bound
// parameters of prepared INSERTs, never pasted into the SQL text; a value
// for a binary, date, time, timestamp or interval column goes as text, to
// be read as the database reads that text in an INSERT.
// PostgreSQL takes a whole batch of rows as arrays, one parameter per
// column (or one of the table's row type), where the driver passes the text
// of every column on as bound. Otherwise an INSERT names many rows where
// the database takes a VALUES list of rows (PostgreSQL, SQLite), one row
// elsewhere, and runs on arrays of parameter sets, many per round trip, or
// set by set where the driver takes no arrays. Failures are reported and
// the next directive runs; they never end the run.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

class VATOMSET;
class GINTERPRET;
class TERM;

// Runs every export in the order read, over the atoms true after
// instantiation and the answer set's interpretation (null when no search
// ran).
void odbcExportAll(const VATOMSET* trueAtoms, const GINTERPRET* model);

// ---- Rules of the export ---------------------------------------------------

// A table name must be an SQL identifier: a letter or "_", then letters,
// digits and "_". It is checked before it goes into any SQL text.
bool isTableIdentifier(std::string_view name);

// A REPLACE clause is, after blanks, "REPLACE" followed by nothing or by a
// blank and a condition; `rest` gets what follows "REPLACE" (blanks
// included), to be appended to "DELETE FROM <table>". False when the clause
// is not so written.
bool splitReplaceClause(std::string_view clause, std::string& rest);

// The text written for a constant: its name, without the enclosing double
// quotes of a quoted string.
std::string exportConstantText(std::string_view name);

}  // namespace quarn
