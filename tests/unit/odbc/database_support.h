// Workspaces of the database tests: a temporary directory with a private
// unixODBC configuration (odbcinst.ini, odbc.ini, found through ODBCSYSINI
// and ODBCINI) whose data source "testdb" is a fresh SQLite file or the
// test server's PostgreSQL database; programs are run through the quarn
// binary and the database is read with the database's own client.
//
// In program and SQL texts "@name" stands for a table name of the test's
// own ("t_<test>_name"), so tests sharing the PostgreSQL server never meet;
// "<user>" and "<password>" stand for the data source's credentials.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_quarn.h"
#include "support/temporary_directory.h"

namespace quarn::test {

enum class DATABASE { SQLITE, POSTGRES };
// The name of the database in test names: "SQLite" or "PostgreSQL".
const char* databaseName(DATABASE database);
// For GoogleTest's listing of parameterised tests.
void PrintTo(DATABASE database, std::ostream* out);

using RUN = RunResult;

class DATABASE_WORKSPACE {
public:
    explicit DATABASE_WORKSPACE(DATABASE database);
    DATABASE_WORKSPACE(const DATABASE_WORKSPACE&) = delete;
    DATABASE_WORKSPACE& operator=(const DATABASE_WORKSPACE&) = delete;

    // Empty when the workspace is ready; otherwise what is missing.
    const std::string& problem() const { return problemText; }
    const std::string& password() const { return pass; }

    // The text with "@name", "<user>" and "<password>" replaced.
    std::string expand(const std::string& text) const;
    // Runs SQL statements (expanded) with the database's client; answers
    // its output, one row a line, columns separated by "|". A failing
    // statement is a test failure.
    std::string sql(const std::string& statements) const;
    // Runs SQL statements that the database must refuse; answers the
    // client's error output. Statements that all succeed are a test failure.
    std::string refusedSql(const std::string& statements) const;
    // Runs quarn -silent with the options on the program text (expanded),
    // in the workspace, with the private ODBC configuration. No output of
    // any run may contain the password: a test failure otherwise.
    RUN run(const std::string& program, const std::vector<std::string>& options = {}) const;
    // The same with several input files: each (name, text) is written
    // (expanded) into the workspace and named after the options, in the
    // order given.
    RUN runFiles(const std::vector<std::pair<std::string, std::string>>& files,
                 const std::vector<std::string>& options = {}) const;

private:
    // Runs the statements with the client, output to sql.out and errors to
    // sql.err; answers the client's exit status.
    int runSql(const std::string& statements) const;

    DATABASE database;
    TemporaryDirectory directory;
    std::string dir;  // its path
    std::string prefix;
    std::string user;
    std::string pass;
    std::string problemText;
    // PostgreSQL only.
    std::string clientDir, socketDir, port, dbName;
};

}  // namespace quarn::test
