/*
 * Keeps at most one ODBC connection open, in file-level environment and connection handles, and
 * wraps the calls that connect, run statements, read result columns and manage transactions.
 * odbcConnect must come first; statement allocation, execution and the transaction calls all use
 * the shared connection handle. Most failures print the step and return code on standard error and
 * then close the connection, so a caller that gets false must connect again before going on.
 */
#include "odbc/connection.h"

#include <sql.h>
#include <sqlext.h>

#include <iostream>

namespace quarn {

namespace {

// The handles of the one open connection; null when none is open.
SQLHENV odbcEnvironment = SQL_NULL_HENV;
SQLHDBC odbcConnection = SQL_NULL_HDBC;

// Frees the connection before the environment it was allocated from, and resets both to null so
// that a second call, or odbcConnected, sees no connection.
void freeHandles() {
    if (odbcConnection != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, odbcConnection);
    if (odbcEnvironment != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, odbcEnvironment);
    odbcConnection = SQL_NULL_HDBC;
    odbcEnvironment = SQL_NULL_HENV;
}

}  // namespace

void odbcReportError(const char* step, int code) {
    // Flushes standard output first so that the error appears after any output already written.
    std::cout.flush();
    std::cerr << "ODBC error (" << step << ", " << code << ")" << std::endl;
}

bool odbcConnect(const char* dataSource, const char* user, const char* password) {
    // Closes any connection already open, since only one pair of handles is kept.
    odbcDisconnect();
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &odbcEnvironment);
    if (!odbcSucceeded(rc)) {
        // Reset to null so that freeHandles frees nothing and odbcConnected reports no connection.
        odbcEnvironment = SQL_NULL_HENV;
        odbcReportError("SQL_HANDLE_ENV", rc);
        return false;
    }
    // ODBC 3 behaviour must be set on the environment before a connection handle is allocated from
    // it.
    rc = SQLSetEnvAttr(odbcEnvironment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!odbcSucceeded(rc)) {
        odbcReportError("SetEnvAttr", rc);
        freeHandles();
        return false;
    }
    rc = SQLAllocHandle(SQL_HANDLE_DBC, odbcEnvironment, &odbcConnection);
    if (!odbcSucceeded(rc)) {
        odbcConnection = SQL_NULL_HDBC;
        odbcReportError("SQL_HANDLE_DBC", rc);
        freeHandles();
        return false;
    }
    // Set before SQLConnect: a login that takes more than 5 seconds fails.
    SQLSetConnectAttr(odbcConnection, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    // The driver manager takes the strings as unsigned characters; it does
    // not write to them.
    auto text = [](const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); };
    rc = SQLConnect(odbcConnection, text(dataSource), SQL_NTS, text(user), SQL_NTS, text(password), SQL_NTS);
    if (!odbcSucceeded(rc)) {
        odbcReportError("SQLConnect", rc);
        freeHandles();
        return false;
    }
    return true;
}

void odbcDisconnect() {
    if (odbcConnection != SQL_NULL_HDBC) {
        // Without a transaction open this does nothing; with one it undoes
        // the work not committed (a connection in a transaction would also
        // refuse to disconnect).
        SQLEndTran(SQL_HANDLE_DBC, odbcConnection, SQL_ROLLBACK);
        SQLDisconnect(odbcConnection);
    }
    freeHandles();
}

bool odbcConnected() { return odbcConnection != SQL_NULL_HDBC; }

bool odbcAllocStatement(ODBC_STATEMENT& out) {
    out = nullptr;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    // Without a connection no call is made, and the step fails with SQL_INVALID_HANDLE as its
    // reported code.
    const SQLRETURN rc = odbcConnected() ? SQLAllocHandle(SQL_HANDLE_STMT, odbcConnection, &statement)
                                         : SQLRETURN(SQL_INVALID_HANDLE);
    if (!odbcSucceeded(rc)) {
        odbcReportError("AllocHandle", rc);
        odbcDisconnect();
        return false;
    }
    out = statement;
    return true;
}

void odbcFreeStatement(ODBC_STATEMENT& statement) {
    if (statement) SQLFreeHandle(SQL_HANDLE_STMT, statement);
    statement = nullptr;
}

bool odbcExecute(const char* text, const char* kind, ODBC_STATEMENT& out) {
    if (!odbcAllocStatement(out)) return false;
    const SQLRETURN rc = SQLExecDirect(out, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
    // SQL_NO_DATA counts as success: an update or delete that touches no row returns it.
    if (odbcSucceeded(rc) || rc == SQL_NO_DATA) return true;
    odbcReportError(kind, rc);
    odbcFreeStatement(out);
    odbcDisconnect();
    return false;
}

bool getNumberOfColumns(ODBC_STATEMENT& statement, short& out) {
    out = 0;
    SQLSMALLINT count = 0;
    const SQLRETURN rc = SQLNumResultCols(statement, &count);
    if (!odbcSucceeded(rc)) {
        odbcReportError("getNumberOfColumns", rc);
        odbcFreeStatement(statement);
        odbcDisconnect();
        return false;
    }
    out = count;
    return true;
}

bool odbcGetText(ODBC_STATEMENT statement, unsigned k, std::string& value, bool& isNull) {
    value.clear();
    isNull = false;
    // Each call fills at most 1001 characters plus the terminating null.
    char buffer[1002];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement, SQLUSMALLINT(k), SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) return true;  // the last piece was read before
        if (!odbcSucceeded(rc)) {
            odbcReportError("SQLGetData", rc);
            return false;
        }
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            return true;
        }
        // A truncated piece fills the buffer with 1001 characters and a null. For example, a
        // 2500-character value arrives as 1001, then 1001, then a last piece with indicator 498
        // and SQL_SUCCESS, which appends 498.
        if (rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof buffer))) {
            value.append(buffer, sizeof buffer - 1);  // a full piece, without its end mark; more follows
            continue;
        }
        value.append(buffer, size_t(indicator));
        return true;
    }
}

std::string odbcDatabaseSystem() {
    if (!odbcConnected()) return "";
    char name[64] = "";
    SQLSMALLINT length = 0;
    if (!odbcSucceeded(SQLGetInfo(odbcConnection, SQL_DBMS_NAME, name, sizeof name, &length))) return "";
    return name;
}

bool odbcTakesRowLists() {
    const std::string system = odbcDatabaseSystem();
    // Compares the exact name the driver reports; any other system, or no connection (an empty
    // name), gives false.
    return system == "PostgreSQL" || system == "SQLite";
}

bool odbcBeginTransaction() {
    // With autocommit off, the statements that follow form a transaction that lasts until
    // odbcCommit, or that odbcDisconnect rolls back.
    const SQLRETURN rc =
        SQLSetConnectAttr(odbcConnection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    if (odbcSucceeded(rc)) return true;
    odbcReportError("SetConnectAttr", rc);
    odbcDisconnect();
    return false;
}

bool odbcCommit() {
    // Autocommit stays off after the commit, so later statements start a new transaction.
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, odbcConnection, SQL_COMMIT);
    if (odbcSucceeded(rc)) return true;
    odbcReportError("Commit", rc);
    odbcDisconnect();
    return false;
}

}  // namespace quarn
