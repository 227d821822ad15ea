/*
 * Reads the rows of each "#import" SELECT over ODBC and turns each row into one fact of the
 * directive's predicate. odbcImportAll walks the recorded imports and opens a connection only when
 * the data source or credentials change. It hands each import to odbcImport, which runs the query,
 * uses describeColumns to fix how each column is read, then fetches rows and builds one term per
 * column with convertColumn. Numbers pass through the public integerFrom* rules, which refuse
 * negative or too-large values rather than change them. A failing step reports, frees the
 * statement and disconnects, and the first failure stops every import.
 */
#include "odbc/import.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>

#include "core/atom.h"
#include "core/program.h"
#include "input/directives.h"
#include "input/rule_store.h"
#include "odbc/connection.h"

namespace quarn {

namespace {

// Held as int64_t so that comparing it with 64-bit column values, and the LargestInteger + 1 in
// integerFromText, cannot overflow; the value is 2147483647.
constexpr int64_t LargestInteger = std::numeric_limits<int32_t>::max();

// Flushing standard output first puts the error after any text already printed there.
void report(const char* message) {
    std::cout.flush();
    std::cerr << message << std::endl;
}

// A prefix test, not equality: true when text begins with word. Only text is upper-cased, so word
// must already be upper case; e.g. "select *" matches "SELECT", and "SEL" is too short to match.
bool equalsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

// Only the space character is stripped; tabs and newlines stay.
std::string_view withoutLeadingSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

// How a column's values are read.
enum class COLUMN_GROUP { TEXT, FLOATING, INTEGER };

// The group of an SQL type; false for a type that cannot be imported. The
// wide character types are text too: drivers with Unicode support report
// character columns so.
bool columnGroup(SQLSMALLINT type, COLUMN_GROUP& group) {
    // Date, timestamp and binary columns are grouped with the character types, so by default they
    // become quoted constants.
    switch (type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
        case SQL_BINARY:
            group = COLUMN_GROUP::TEXT;
            return true;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            group = COLUMN_GROUP::FLOATING;
            return true;
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_BIGINT:
        case SQL_TINYINT:
        case -15:
        case -16:
        case -17:
        case -18:
            group = COLUMN_GROUP::INTEGER;
            return true;
        default:
            return false;
    }
}

// Text columns whose value an integer type may read as a decimal number.
bool isCharacterType(SQLSMALLINT type) {
    return type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR || type == SQL_WCHAR ||
           type == SQL_WVARCHAR || type == SQL_WLONGVARCHAR;
}

// One column of the result: its SQL type, how it is read, how it becomes a
// term.
struct IMPORT_COLUMN {
    SQLSMALLINT sqlType = 0;
    COLUMN_GROUP group = COLUMN_GROUP::TEXT;
    IMPORT_TYPE type = IMPORT_DEFAULT;
    // True when the value is fetched with odbcGetText and converted from its text; false when it
    // is fetched natively as a double or a 64-bit integer.
    bool readAsText = true;
};

// Fetches one column with SQLGetData into value, which is zeroed first, with sizeof value as the
// buffer length; isNull is set only on success, from the SQL_NULL_DATA indicator.
template <class T>
bool readNumber(SQLHSTMT statement, SQLUSMALLINT k, SQLSMALLINT cType, T& value, bool& isNull) {
    SQLLEN indicator = 0;
    value = 0;
    const SQLRETURN rc = SQLGetData(statement, k, cType, &value, sizeof value, &indicator);
    if (!odbcSucceeded(rc)) {
        odbcReportError("SQLGetData", rc);
        return false;
    }
    isNull = indicator == SQL_NULL_DATA;
    return true;
}

// Reports a refused integer; false.
bool refuseInteger(const IMPORTED_INTEGER& converted, const std::string& shown, unsigned column) {
    std::cout.flush();
    // `shown` is the value as fetched, so the message quotes the source text or number, not a
    // converted one.
    if (converted.status == IMPORTED_INTEGER::NEGATIVE)
        std::cerr << "ODBC: negative value " << shown << " in column " << column
                  << " is not imported (U_INT, UT_INT and UR_INT give non-negative integers)." << std::endl;
    else
        std::cerr << "ODBC: value " << shown << " in column " << column
                  << " is not imported (beyond the largest integer, " << LargestInteger << ")." << std::endl;
    return false;
}

bool addInteger(std::vector<TERM>& row, const IMPORTED_INTEGER& converted, const std::string& shown,
                unsigned column) {
    if (converted.status != IMPORTED_INTEGER::OK) return refuseInteger(converted, shown, column);
    row.push_back(TERM::integer(converted.value));
    return true;
}

// Trailing blanks are trimmed before quoting; e.g. the value "ab  " becomes the constant "ab" in
// double quotes.
void addQuotedConstant(std::vector<TERM>& row, std::string_view text) {
    std::string name;
    name.reserve(text.size() + 2);
    name += '"';
    name += withoutTrailingBlanks(text);
    name += '"';
    row.push_back(TERM::constant(name.c_str()));
}

// The row as a fact of the predicate: into EDB while the predicate has no
// rules, otherwise into IDB as a rule without a body. The atom's
// constructor checks the arity.
void odbcAddImportedFact(const std::string& predicate, const std::vector<TERM>& row) {
    ATOM atom(predicate, row, PREDICATE_NAMES::UNKNOWN);
    if (takesFacts(atom.getPredIndex()))
        EDB.addFact(atom);
    else
        IDB.emplace_back(DISJUNCTION{std::move(atom)});
}

// Describes the columns and decides how each is read. False after a
// reported failure.
bool describeColumns(SQLHSTMT statement, std::vector<IMPORT_COLUMN>& columns) {
    for (size_t i = 0; i < columns.size(); ++i) {
        IMPORT_COLUMN& c = columns[i];
        SQLCHAR name[1001];
        SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        const SQLRETURN rc = SQLDescribeCol(statement, SQLUSMALLINT(i + 1), name, sizeof name, &nameLength,
                                            &c.sqlType, &size, &digits, &nullable);
        if (!odbcSucceeded(rc)) {
            odbcReportError("SQLDescribeCol", rc);
            return false;
        }
        if (!columnGroup(c.sqlType, c.group)) {
            std::cout.flush();
            std::cerr << "Type not supported (" << c.sqlType << ")" << std::endl;
            return false;
        }
        // integerType is decided before the defaulting below, so IMPORT_DEFAULT on a numeric
        // column is fetched natively; e.g. a DOUBLE column with UT_INT is read as a double and
        // floored, while with CONST it is read as text.
        const bool integerType = c.type == U_INT || c.type == UT_INT || c.type == UR_INT || c.type == IMPORT_DEFAULT;
        switch (c.group) {
            case COLUMN_GROUP::TEXT:
                // A text column is always read as text; if an integer type was given,
                // convertColumn parses it only when the column holds characters.
                if (c.type == IMPORT_DEFAULT) c.type = Q_CONST;
                c.readAsText = true;
                break;
            case COLUMN_GROUP::FLOATING:
                if (c.type == IMPORT_DEFAULT) c.type = UR_INT;
                c.readAsText = !integerType;
                break;
            case COLUMN_GROUP::INTEGER:
                if (c.type == IMPORT_DEFAULT) c.type = U_INT;
                c.readAsText = !integerType;
                break;
        }
    }
    return true;
}

// Converts column k (from 1) of the current row and appends its term.
// False after a reported failure.
bool convertColumn(SQLHSTMT statement, unsigned k, const IMPORT_COLUMN& c, std::string& text,
                   std::vector<TERM>& row) {
    bool isNull = false;
    // There are three fetch paths: text when readAsText is set, double for floating columns and
    // 64-bit integer otherwise. The numeric paths return once their integer is added, unless the
    // value was NULL.
    if (c.readAsText) {
        if (!odbcGetText(statement, k, text, isNull)) return false;
    } else if (c.group == COLUMN_GROUP::FLOATING) {
        double value = 0;
        if (!readNumber(statement, SQLUSMALLINT(k), SQL_C_DOUBLE, value, isNull)) return false;
        if (!isNull) {
            std::ostringstream shown;
            shown << value;
            return addInteger(row, integerFromFloating(value, c.type), shown.str(), k);
        }
    } else {
        int64_t value = 0;
        if (!readNumber(statement, SQLUSMALLINT(k), SQL_C_SBIGINT, value, isNull)) return false;
        if (!isNull) return addInteger(row, integerFromInteger(value), std::to_string(value), k);
    }
    if (isNull) {
        // A NULL in any column, whatever the type, becomes the quoted string constant null, so an
        // integer column can still yield a constant.
        row.push_back(TERM::constant("\"null\""));
        return true;
    }
    switch (c.type) {
        case CONST:
            row.push_back(TERM::constant(std::string(withoutTrailingBlanks(text)).c_str()));
            return true;
        case Q_CONST:
            addQuotedConstant(row, text);
            return true;
        default:
            // An integer type over a text column.
            if (!isCharacterType(c.sqlType)) {
                report("Error in conversion type.");
                return false;
            }
            return addInteger(row, integerFromText(text), text, k);
    }
}

// Runs one import on the open connection. False after a reported failure;
// the connection is then closed.
bool odbcImport(const ODBC_IMPORT& import) {
    // The query must start with SELECT; otherwise nothing runs and the connection is closed.
    if (!isSelectQuery(import.query)) {
        report("ODBC: error in the writing of SELECT.");
        odbcDisconnect();
        return false;
    }
    ODBC_STATEMENT statement = nullptr;
    short columnCount = 0;
    // These two return without the fail lambda; odbcImportAll disconnects after any false result.
    if (!odbcExecute(import.query.c_str(), "Select", statement)) return false;
    if (!getNumberOfColumns(statement, columnCount)) return false;
    // Frees the statement and closes the connection; every later failure returns through it.
    auto fail = [&statement]() {
        odbcFreeStatement(statement);
        odbcDisconnect();
        return false;
    };

    std::vector<IMPORT_TYPE> types;
    if (!parseImportTypes(import.types, types)) {
        report("ODBC error in type statement.");
        return fail();
    }
    // A negative column count is taken as zero columns.
    std::vector<IMPORT_COLUMN> columns(size_t(std::max<short>(columnCount, 0)));
    // A type list must give exactly one type per result column; a mismatch fails with no message
    // of its own beyond the caller's "Error during ODBC Import.".
    if (!types.empty()) {
        if (types.size() != columns.size()) return fail();
        for (size_t i = 0; i < types.size(); ++i) columns[i].type = types[i];
    }
    if (!describeColumns(statement, columns)) return fail();

    std::vector<TERM> row;
    // row and text are reused for every row, keeping their storage between fetches.
    row.reserve(columns.size());
    std::string text;
    for (;;) {
        const SQLRETURN rc = SQLFetch(statement);
        if (rc == SQL_NO_DATA) break;
        if (!odbcSucceeded(rc)) {
            odbcReportError("SQLFetch", rc);
            return fail();
        }
        row.clear();
        for (size_t i = 0; i < columns.size(); ++i)
            if (!convertColumn(statement, unsigned(i + 1), columns[i], text, row)) return fail();
        // A row is empty only when the result has no columns; then no fact is added.
        if (!row.empty()) odbcAddImportedFact(import.predicate, row);
    }
    odbcFreeStatement(statement);
    return true;
}

}  // namespace

// Each piece must begin with a type name, and anything after the name is ignored, e.g. "q_const x"
// gives Q_CONST. A trailing comma leaves an empty piece, which is refused. On failure, types keeps
// the entries parsed before the bad piece.
bool parseImportTypes(std::string_view list, std::vector<IMPORT_TYPE>& types) {
    types.clear();
    if (list.empty()) return true;
    // Longer names first where one begins like another.
    static constexpr std::pair<std::string_view, IMPORT_TYPE> names[] = {
        {"UT_INT", UT_INT}, {"CONST", CONST}, {"Q_CONST", Q_CONST}, {"UR_INT", UR_INT}, {"U_INT", U_INT}};
    for (;;) {
        // When no comma is left, substr with npos takes the rest of the list as the last piece.
        const size_t comma = list.find(',');
        const std::string_view piece = withoutLeadingSpaces(list.substr(0, comma));
        bool known = false;
        for (const auto& [name, type] : names)
            if (equalsIgnoringCase(piece, name)) {
                types.push_back(type);
                known = true;
                break;
            }
        if (!known) return false;
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

bool isSelectQuery(std::string_view query) { return equalsIgnoringCase(withoutLeadingSpaces(query), "SELECT"); }

std::string_view withoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Examples: "  -0" gives OK 0, because a zero magnitude is not negative; "-5" gives NEGATIVE;
// "3000000000" gives TOO_LARGE; "" and "abc" give OK 0.
IMPORTED_INTEGER integerFromText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t magnitude = 0;
    bool tooLarge = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > LargestInteger) {
            tooLarge = true;
            magnitude = LargestInteger + 1;  // keeps the product in range
        }
    }
    // The sign is checked before the size, so "-99999999999" reports NEGATIVE, not TOO_LARGE.
    if (negative && magnitude != 0) return {IMPORTED_INTEGER::NEGATIVE, 0};
    if (tooLarge) return {IMPORTED_INTEGER::TOO_LARGE, 0};
    return {IMPORTED_INTEGER::OK, int32_t(magnitude)};
}

IMPORTED_INTEGER integerFromInteger(int64_t value) {
    if (value < 0) return {IMPORTED_INTEGER::NEGATIVE, 0};
    if (value > LargestInteger) return {IMPORTED_INTEGER::TOO_LARGE, 0};
    return {IMPORTED_INTEGER::OK, int32_t(value)};
}

IMPORTED_INTEGER integerFromFloating(double value, IMPORT_TYPE type) {
    // NaN compares false with everything and would pass both range checks below, so it is refused
    // first, as TOO_LARGE; infinities fail those checks.
    if (std::isnan(value)) return {IMPORTED_INTEGER::TOO_LARGE, 0};
    // Examples: 2.5 with UR_INT gives 3, and 2.7 with U_INT gives 2; -0.4 with UR_INT rounds to 0
    // and is accepted, while with UT_INT it floors to -1 and is refused as NEGATIVE.
    const double whole = type == UR_INT ? std::floor(value + 0.5) : std::floor(value);
    if (whole < 0) return {IMPORTED_INTEGER::NEGATIVE, 0};
    if (whole > double(LargestInteger)) return {IMPORTED_INTEGER::TOO_LARGE, 0};
    return {IMPORTED_INTEGER::OK, int32_t(whole)};
}

bool odbcImportAll() {
    const ODBC_IMPORT* previous = nullptr;
    for (const ODBC_IMPORT& import : ODBCImports) {
        // A connection serves the imports that follow with the same data
        // source and the same credentials; any change opens a new one.
        const bool sameConnection = previous && odbcConnected() && previous->dataSource == import.dataSource &&
                                    previous->user == import.user && previous->password == import.password;
        if (!sameConnection &&
            !odbcConnect(import.dataSource.c_str(), import.user.c_str(), import.password.c_str())) {
            report("Error during ODBC connect.");
            // The first failure ends the loop, so later imports never run; facts added by earlier
            // imports are not removed here.
            return false;
        }
        previous = &import;
        if (!odbcImport(import)) {
            odbcDisconnect();
            report("Error during ODBC Import.");
            return false;
        }
    }
    // Reached only when every import succeeded; the last open connection is closed.
    odbcDisconnect();
    return true;
}

}  // namespace quarn
