// Records of the "#import", "#export" and "#exportQueryResult" directives.
//
// The parser fills ODBCImports (through addODBCImport) and ODBCExports
// (appending in input order); the database code runs them later: the imports
// once before rewriting, the exports at the first printed answer set. The
// parser never contacts a database.
//
// The password is kept only to be handed to the connection: nothing here
// prints it, and nothing else should.
#pragma once

#include <string>
#include <vector>

namespace quarn {

struct ODBC_IMPORT {
    std::string dataSource;  // data source name, as written
    std::string user;
    std::string password;
    std::string query;       // the SELECT text
    std::string predicate;   // predicate receiving the rows
    std::string types;       // type names joined by ", "; empty without a type clause
    std::string file;        // where the directive was read: file (empty: standard input)
    unsigned line = 0;       // and line

    void setVariables(const std::string& dataSource, const std::string& user, const std::string& password,
                      const std::string& query, const std::string& predicate, const std::string& types);
};

struct ODBC_EXPORT {
    std::string dataSource;
    std::string user;
    std::string password;
    std::string table;      // table written to
    std::string predicate;  // predicate whose true atoms are written; empty for "#exportQueryResult"
    std::string replace;    // replace clause, or empty

    void setVariables(const std::string& dataSource, const std::string& user, const std::string& password,
                      const std::string& table, const std::string& predicate, const std::string& replace);
};

// Imports grouped by data source: all imports of one source stand together,
// at the position of its first import, the one read last first.
extern std::vector<ODBC_IMPORT> ODBCImports;
// Exports in the order read.
extern std::vector<ODBC_EXPORT> ODBCExports;

// Records one import, inserted before the first import of the same data
// source (byte-wise equal), or appended when there is none, with the
// scanner's file and line. An import into a predicate reserved for a
// front-end's own rules is refused instead (refuseReservedImport, rule_store.h).
void addODBCImport(const std::string& dataSource, const std::string& user, const std::string& password,
                   const std::string& query, const std::string& predicate, const std::string& types);

}  // namespace quarn
