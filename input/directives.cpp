/*
 * Defines the two directive lists and the setters that fill a record. addODBCImport refuses an
 * import into a reserved predicate. Otherwise it stamps the record with the scanner's current file
 * and line and inserts it before the first import of the same data source. Nothing here appends to
 * ODBCExports.
 */
#include "input/directives.h"

#include <algorithm>

#include "core/predicates.h"
#include "input/parse_state.h"
#include "input/rule_store.h"

namespace quarn {

std::vector<ODBC_IMPORT> ODBCImports;
std::vector<ODBC_EXPORT> ODBCExports;

void ODBC_IMPORT::setVariables(const std::string& dataSource_, const std::string& user_,
                               const std::string& password_, const std::string& query_,
                               const std::string& predicate_, const std::string& types_) {
    dataSource = dataSource_;
    user = user_;
    password = password_;
    query = query_;
    predicate = predicate_;
    types = types_;
}

void ODBC_EXPORT::setVariables(const std::string& dataSource_, const std::string& user_,
                               const std::string& password_, const std::string& table_,
                               const std::string& predicate_, const std::string& replace_) {
    dataSource = dataSource_;
    user = user_;
    password = password_;
    table = table_;
    predicate = predicate_;
    replace = replace_;
}

void addODBCImport(const std::string& dataSource, const std::string& user, const std::string& password,
                   const std::string& query, const std::string& predicate, const std::string& types) {
    // A predicate not yet in the table is not checked here. reserveHeadPredicate later erases such
    // imports by name, reporting each at the file and line stored below.
    const auto [index, known] = PredicatesTable.find(predicate);
    if (known && refuseReservedImport(index)) return;
    ODBC_IMPORT import;
    import.setVariables(dataSource, user, password, query, predicate, types);
    import.file = CurrentFileName;
    import.line = LineNumber;
    // The import code opens one connection per run of equal data sources, so
    // the imports of one source are kept together.
    const auto sameSource = std::find_if(ODBCImports.begin(), ODBCImports.end(),
                                         [&](const ODBC_IMPORT& i) { return i.dataSource == dataSource; });
    // For the list A1, B1, a new import A2 gives A2, A1, B1. A new source C finds no match, so
    // find_if returns end and C is appended.
    ODBCImports.insert(sameSource, std::move(import));
}

}  // namespace quarn
