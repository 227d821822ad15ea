/*
 * Sets up a per-test ODBC workspace and runs both SQL clients and the quarn binary inside it. The
 * constructor either writes odbcinst.ini and odbc.ini into a temporary directory or stores in
 * problemText why it cannot; a SQLite data source uses a file in the workspace, while a PostgreSQL
 * one takes its connection details from the server's state file. expand replaces "@name" with the
 * test's table prefix and fills in the credentials. runSql writes the expanded statements to
 * statements.sql and runs sqlite3 or psql, sending output to sql.out and errors to sql.err; sql
 * and refusedSql read those files afterwards. runFiles writes the input files, points unixODBC at
 * the workspace and checks both outputs for the password.
 */
#include "database_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace quarn::test {

namespace {

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The next search starts after the inserted text, so text brought in by a replacement is never
    // searched again: replacing "a" with "aa" in "a" gives "aa" and stops.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Runs a shell command; answers its exit status (-1 when it did not exit).
int shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    // std::system answers -1 when it cannot start a shell, and WIFEXITED is false when the command
    // was ended by a signal; both cases give -1.
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// KEY=VALUE lines of the server's state file.
std::map<std::string, std::string> readState(const std::string& path) {
    std::map<std::string, std::string> values;
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        // The line is split at its first '=', so "PG_PASSWORD=a=b" gives "a=b". Lines without '='
        // are skipped, and a repeated key keeps its last value.
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// "t_<test name>_" in small letters, up to the first "/" of a
// parameterised name.
std::string tablePrefix() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? info->name() : "test";
    // A parameterised name such as "Works/SQLite" gives "t_works_", so both parameters of one test
    // share the prefix; they use different databases.
    name = name.substr(0, name.find('/'));
    std::string prefix = "t_";
    for (const char c : name) prefix += char(std::tolower(static_cast<unsigned char>(c)));
    return prefix + "_";
}

}  // namespace

const char* databaseName(DATABASE database) { return database == DATABASE::SQLITE ? "SQLite" : "PostgreSQL"; }

void PrintTo(DATABASE database, std::ostream* out) { *out << databaseName(database); }

DATABASE_WORKSPACE::DATABASE_WORKSPACE(DATABASE database_)
    : database(database_), dir(directory.path()), prefix(tablePrefix()) {
    const std::string driverFile = database == DATABASE::SQLITE ? QU_SQLITE_ODBC_DRIVER : QU_POSTGRES_ODBC_DRIVER;
    const char* package = database == DATABASE::SQLITE ? "libsqliteodbc" : "odbc-postgresql";
    // An empty or unfound driver path leaves problemText set before any file is written, so
    // expand, runSql and runFiles must not be used then.
    if (driverFile.empty() || driverFile.find("NOTFOUND") != std::string::npos ||
        !std::filesystem::exists(driverFile)) {
        problemText = std::string("the ODBC driver of the Debian package ") + package + " is not installed";
        return;
    }
    const std::string driverName = database == DATABASE::SQLITE ? "SQLite3" : "PostgreSQL Unicode";
    directory.write("odbcinst.ini", "[" + driverName + "]\nDriver=" + driverFile + "\n");
    if (database == DATABASE::SQLITE) {
        user = "quarn";
        pass = "sqlite-secret-7Hq2";
        directory.write("odbc.ini", "[testdb]\nDriver=SQLite3\nDatabase=" + dir + "/test.db\n");
        return;
    }
    std::map<std::string, std::string> state = readState(QU_POSTGRES_STATE);
    // operator[] answers an empty string for a missing key, so an unreadable or empty state file
    // also lands here.
    if (state["PG_SOCKET"].empty()) {
        problemText = std::string("the PostgreSQL test server is not running (no ") + QU_POSTGRES_STATE +
                      "); run the tests through ctest, which starts it";
        return;
    }
    clientDir = state["PG_BIN"];
    socketDir = state["PG_SOCKET"];
    port = state["PG_PORT"];
    user = state["PG_USER"];
    pass = state["PG_PASSWORD"];
    dbName = state["PG_DATABASE"];
    // Servername carries the socket directory, so the driver connects over the server's Unix
    // socket.
    directory.write("odbc.ini", "[testdb]\nDriver=PostgreSQL Unicode\nServername=" + socketDir + "\nPort=" + port +
                                     "\nDatabase=" + dbName + "\n");
}

std::string DATABASE_WORKSPACE::expand(const std::string& text) const {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only an '@' followed by a letter or '_' is replaced, and the name after it is kept: with
        // prefix "t_works_", "@people" becomes "t_works_people". A lone '@' or one before a digit
        // stays as it is.
        if (text[i] == '@' && i + 1 < text.size() &&
            (std::isalpha(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '_'))
            out += prefix;
        else
            out += text[i];
    }
    // Credentials are filled in after the prefix step, so an '@' inside them is never expanded.
    out = replaceAll(out, "<user>", user);
    return replaceAll(out, "<password>", pass);
}

int DATABASE_WORKSPACE::runSql(const std::string& statements) const {
    directory.write("statements.sql", expand(statements) + "\n");
    std::string command;
    if (database == DATABASE::SQLITE)
        command = "sqlite3 -batch -bail " + dir + "/test.db < " + dir + "/statements.sql";
    else
        command = "PGPASSWORD=" + pass + " " + clientDir + "/psql -X -q -A -t -F '|' -v ON_ERROR_STOP=1 -h " +
                  socketDir + " -p " + port + " -U " + user + " -d " + dbName + " -f " + dir + "/statements.sql";
    return shell(command + " > " + dir + "/sql.out 2> " + dir + "/sql.err");
}

std::string DATABASE_WORKSPACE::sql(const std::string& statements) const {
    const int status = runSql(statements);
    // ADD_FAILURE does not stop the test, so the output read below is still returned.
    if (status != 0)
        ADD_FAILURE() << "SQL failed (" << status << "): " << expand(statements) << "\n" << readFile(dir + "/sql.err");
    return readFile(dir + "/sql.out");
}

std::string DATABASE_WORKSPACE::refusedSql(const std::string& statements) const {
    if (runSql(statements) == 0) ADD_FAILURE() << "SQL not refused: " << expand(statements);
    return readFile(dir + "/sql.err");
}

RUN DATABASE_WORKSPACE::run(const std::string& program, const std::vector<std::string>& options) const {
    return runFiles({{"prog.dl", program}}, options);
}

RUN DATABASE_WORKSPACE::runFiles(const std::vector<std::pair<std::string, std::string>>& files,
                                 const std::vector<std::string>& options) const {
    RunRequest request;
    request.directory = dir;
    request.args = {"-silent"};
    // Options come before the file names, in the order given.
    request.args.insert(request.args.end(), options.begin(), options.end());
    for (const auto& [name, text] : files) {
        directory.write(name, expand(text));
        request.args.push_back(name);
    }
    // Under the sanitizers, leaks inside the database drivers are not
    // quarn's (driver_leaks.supp); full stacks let the suppressions find the
    // SQLite driver's frames (they cost time, so only there).
    auto withOptions = [&request](const char* variable, const std::string& more) {
        const char* given = std::getenv(variable);
        // An existing value is kept, with the addition joined by ':': a given "detect_leaks=1"
        // becomes "detect_leaks=1:fast_unwind_on_malloc=0".
        request.environment.emplace_back(variable, (given && *given ? std::string(given) + ":" : "") + more);
    };
    if (database == DATABASE::SQLITE) withOptions("ASAN_OPTIONS", "fast_unwind_on_malloc=0");
    withOptions("LSAN_OPTIONS", std::string("suppressions=") + QU_LEAK_SUPPRESSIONS + ":print_suppressions=0");
    // ODBCSYSINI names the directory that holds odbcinst.ini, while ODBCINI names the odbc.ini
    // file itself.
    request.environment.emplace_back("ODBCSYSINI", dir);
    request.environment.emplace_back("ODBCINI", dir + "/odbc.ini");
    const RUN r = runQuarn(request);
    EXPECT_EQ(r.out.find(pass), std::string::npos) << "the password is shown on standard output";
    EXPECT_EQ(r.err.find(pass), std::string::npos) << "the password is shown on standard error";
    return r;
}

}  // namespace quarn::test
