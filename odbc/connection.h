// The connection through which the "#import" and "#export" directives talk
// to databases: one ODBC 3 connection at a time, opened on a data source
// that the ODBC driver manager resolves from its own configuration.
//
// The import (import.cpp) and the export (export.cpp) are its only users.
// Every failure is reported here on standard error as
//   "ODBC error (<step>, <return code>)"
// and the connection is closed, so the callers print only their summaries.
// The password is handed to the driver manager and never printed.
#pragma once

#include <string>

namespace quarn {

// An ODBC statement handle, opaque outside odbc/*.cpp (the ODBC headers
// define CHAR, WORD and the like at global scope and stay out of headers).
using ODBC_STATEMENT = void*;

// Opens the connection (environment, ODBC version 3, connection handle, a
// login time-out of 5 seconds, connect); a connection still open is closed
// first. On failure every handle is freed and false is returned.
bool odbcConnect(const char* dataSource, const char* user, const char* password);
// Closes the connection and frees its handles; nothing when none is open.
// Work not committed is rolled back first, so that a failure in the middle
// of a transaction leaves the database as it was.
void odbcDisconnect();
bool odbcConnected();

// Allocates a statement on the connection. On failure the connection is
// closed.
bool odbcAllocStatement(ODBC_STATEMENT& out);
// Frees a statement handle and sets it to null; nothing for null.
void odbcFreeStatement(ODBC_STATEMENT& statement);
// Executes the SQL text directly on a new statement stored in `out`. The
// code "no data" (a DELETE that deletes nothing) counts as success. `kind`
// names the statement in the message ("Select", "Delete", "Create", ...).
// On failure the statement is freed and the connection closed.
bool odbcExecute(const char* text, const char* kind, ODBC_STATEMENT& out);
// The number of columns of the statement's result set. On failure the
// statement is freed and the connection closed.
bool getNumberOfColumns(ODBC_STATEMENT& statement, short& out);

// Reads column k (from 1) of the current row of a result set as text, in
// pieces, so that no value is cut at a buffer's end; isNull tells an SQL
// NULL. A failure is reported ("SQLGetData") and gives false.
bool odbcGetText(ODBC_STATEMENT statement, unsigned k, std::string& value, bool& isNull);

// Prints "ODBC error (<step>, <code>)" and a line end on standard error.
void odbcReportError(const char* step, int code);
// True for the ODBC success codes SQL_SUCCESS and SQL_SUCCESS_WITH_INFO.
inline bool odbcSucceeded(int code) { return code == 0 || code == 1; }

// True when the database of the connection takes an INSERT whose VALUES
// list holds several rows; known of the database systems by name, as ODBC
// has no question for it.
bool odbcTakesRowLists();
// The name of the database system of the connection as its driver gives
// it ("PostgreSQL", "SQLite", ...); empty when it cannot be asked.
std::string odbcDatabaseSystem();

// Transactions: switches autocommit off, so that what follows is one
// transaction until odbcCommit; closing the connection before that rolls it
// back. A failure is reported and closes the connection.
bool odbcBeginTransaction();
bool odbcCommit();

}  // namespace quarn
