#include "odbc/export.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/atom.h"
#include "core/ground_atom.h"
#include "core/names_table.h"
#include "core/program.h"
#include "core/settings.h"
#include "input/directives.h"
#include "modelgen/ginterpret.h"
#include "odbc/connection.h"

namespace quarn {

namespace {

void report(const std::string& message) {
    std::cout.flush();
    std::cerr << message << std::endl;
}

// State of the target table.
enum TABLE_STATE { TABLE_MISSING = 0, TABLE_SAME_ARITY = 1, TABLE_OTHER_ARITY = -1 };

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Looks the table up in the catalog, whatever the letter case of its name;
// when it exists, compares its column count with the arity and keeps its
// column types. False after a reported failure (the connection is then
// closed).
bool odbcCheckTable(const std::string& table, unsigned arity, TABLE_STATE& state, std::vector<SQLSMALLINT>& types) {
    state = TABLE_MISSING;
    ODBC_STATEMENT catalog = nullptr;
    if (!odbcAllocStatement(catalog)) return false;
    SQLCHAR tableType[] = "TABLE";
    SQLRETURN rc = SQLTables(catalog, nullptr, 0, nullptr, 0, nullptr, 0, tableType, SQL_NTS);
    if (!odbcSucceeded(rc)) {
        odbcReportError("SQLTables", rc);
        odbcFreeStatement(catalog);
        odbcDisconnect();
        return false;
    }
    std::string name;
    bool isNull = false;
    for (;;) {
        rc = SQLFetch(catalog);
        if (rc == SQL_NO_DATA) break;
        if (!odbcSucceeded(rc)) {
            odbcReportError("SQLFetch", rc);
            odbcFreeStatement(catalog);
            odbcDisconnect();
            return false;
        }
        // Column 3 of the catalog result is the table name.
        if (!odbcGetText(catalog, 3, name, isNull)) {
            odbcFreeStatement(catalog);
            odbcDisconnect();
            return false;
        }
        if (!isNull && equalsIgnoringCase(name, table)) {
            state = TABLE_SAME_ARITY;
            break;
        }
    }
    odbcFreeStatement(catalog);
    if (state == TABLE_MISSING) return true;

    // The columns are described without a row: a driver may fetch the
    // whole result when the statement runs (psqlODBC does).
    ODBC_STATEMENT select = nullptr;
    short columns = 0;
    if (!odbcExecute(("SELECT * FROM " + table + " WHERE 1=0").c_str(), "Select", select)) return false;
    if (!getNumberOfColumns(select, columns)) return false;
    if (columns < 0 || unsigned(columns) != arity) {
        state = TABLE_OTHER_ARITY;
    } else {
        types.assign(arity, 0);
        for (unsigned k = 0; k < arity; ++k) {
            SQLCHAR column[1001];
            SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            rc = SQLDescribeCol(select, SQLUSMALLINT(k + 1), column, sizeof column, &nameLength, &types[k], &size,
                                &digits, &nullable);
            if (!odbcSucceeded(rc)) {
                odbcReportError("SQLDescribeCol", rc);
                odbcFreeStatement(select);
                odbcDisconnect();
                return false;
            }
        }
    }
    odbcFreeStatement(select);
    return true;
}

// The rows to write, one per atom, with its values as the texts handed to
// the database: a constant's name without the enclosing double quotes of a
// quoted string, an integer in decimal.
struct EXPORT_ROWS {
    unsigned arity = 0;
    size_t count = 0;
    std::string chars;           // the texts of all values, one after the other
    std::vector<size_t> ends;    // where each value's text ends in chars, row-major, [0, count * arity)
    std::vector<bool> integers;  // of the first row: which values are integers

    // The text of value i, row-major.
    std::string_view text(size_t i) const {
        const size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(chars).substr(begin, ends[i] - begin);
    }
};

// Adds the atom as a row. False, after the message, for an atom with a term
// that is neither a constant nor an integer: a table column holds only
// these.
bool addRow(const ATOM& atom, EXPORT_ROWS& rows) {
    const std::vector<TERM>& args = atom.getParams();
    for (const TERM& t : args)
        if (!t.isConst() && !t.isInt()) {
            std::cout.flush();
            std::cerr << "ODBC: " << atom << " cannot be exported: only constants and integers can be written."
                      << std::endl;
            return false;
        }
    if (rows.count == 0) {
        rows.arity = unsigned(args.size());
        for (const TERM& t : args) rows.integers.push_back(t.isInt());
    }
    for (const TERM& t : args) {
        if (t.isInt()) {
            char digits[16];
            const char* end = std::to_chars(digits, digits + sizeof digits, t.getInt()).ptr;
            rows.chars.append(digits, size_t(end - digits));
        } else {
            rows.chars += constantText(t.getName());
        }
        rows.ends.push_back(rows.chars.size());
    }
    ++rows.count;
    return true;
}

// The rows of the atoms of predicate p: the true ground atoms of the answer
// set, then (with facts in the output) its facts, then the atoms true after
// instantiation; an atom that two sources give is written twice. False
// after the message for an atom that cannot be written.
bool collectRows(const std::string& p, const VATOMSET* trueAtoms, const GINTERPRET* model, EXPORT_ROWS& rows) {
    const auto [pred, known] = PredicatesTable.find(p);
    if (!known) return true;
    if (model) {
        const uint64_t count = std::min<uint64_t>(GroundAtomCount, model->size());
        for (uint64_t i = 0; i < count; ++i)
            if (isTrueValue((*model)[i]) && GroundAtomsTable.getPredIndex(uint32_t(i)) == pred &&
                !addRow(GroundAtomsTable.get(uint32_t(i)), rows))
                return false;
    }
    if (FactsInOutput && pred < EDB.size())
        for (const ATOM& a : EDB[pred])
            if (!addRow(a, rows)) return false;
    if (trueAtoms && pred < trueAtoms->size())
        for (const ATOM& a : (*trueAtoms)[pred])
            if (!addRow(a, rows)) return false;
    return true;
}

// Rows go to the database as executions of prepared INSERTs. Where the
// database takes a VALUES list of several rows, one statement names the
// values of many rows ("INSERT INTO t VALUES( ?, ?), ( ?, ?), ..."), so the
// server runs one INSERT for all of them; where the driver takes arrays of
// parameters, one execution runs the statement on many parameter sets, so
// the driver sends them together. A batch is the rows of one execution.
//
// The PostgreSQL driver sends the sets of an array in chunks of its own
// (the data source's BatchSize, 100 by default), each set a statement of
// its own on the server: statements of many rows save most of the
// server's work per row.
constexpr size_t RowsPerStatement = 100;         // rows named by one statement, at most
constexpr size_t ParametersPerStatement = 999;   // markers of one statement, at most (SQLite's oldest limit)
constexpr size_t SetsPerExecution = 1000;        // parameter sets of one execution, at most
constexpr size_t RowsPerExecution = 10000;       // rows of one execution, at most, when sets hold many
constexpr size_t BatchBytes = size_t(16) << 20;  // parameter buffers of one batch, about (one wider row still goes)

// A prepared INSERT naming the values of `rows` rows. The driver writes
// `status` and `processed` during an execution on an array of sets: the
// object stays in place while the statement lives.
struct INSERT_STATEMENT {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    size_t rows = 0;                   // rows named, 0 while none is prepared
    size_t most = 1;                   // parameter sets one execution may take: 1 without arrays
    size_t sets = 1;                   // the parameter set size in force
    std::vector<SQLUSMALLINT> status;  // one per set, [0, most), written by the driver
    SQLULEN processed = 0;             // sets the driver processed
};

void freeInsert(INSERT_STATEMENT& statement) {
    ODBC_STATEMENT handle = statement.handle;
    odbcFreeStatement(handle);
    statement.handle = SQL_NULL_HSTMT;
    statement.rows = 0;
}

// The values of a batch's rows, bound column-wise: column k holds one slot
// of `width[k] + 1` bytes per row of the batch, in row order. Buffers grow to
// the widest batch and are reused.
struct PARAMETER_BUFFERS {
    const EXPORT_ROWS* all = nullptr;     // the rows,
    size_t first = 0;                     // and the batch's first value in them
    std::vector<std::vector<char>> data;  // per column, rows * (width + 1)
    std::vector<size_t> width;            // per column, widest text of the batch
    std::vector<SQLLEN> lengths;          // per parameter marker, one per set of the execution
};

// The statement text for `rows` rows of `arity` values each.
std::string insertText(const std::string& table, unsigned arity, size_t rows) {
    std::string row = "( ";
    for (unsigned k = 0; k < arity; ++k) row += k + 1 < arity ? "?, " : "?)";
    std::string text = "INSERT INTO " + table + " VALUES" + row;
    for (size_t r = 1; r < rows; ++r) text += ", " + row;
    return text;
}

// Prepares the INSERT for `rows` rows on a statement allocated for it (its
// previous one, if any, is freed first); with `arrays`, asks the driver for
// arrays of parameter sets (up to SetsPerExecution, and up to
// RowsPerExecution rows) with a status per set and the count of sets
// processed. A driver that does not take arrays runs one set per execution.
// False is the failing return code in `rc` (the statement is then freed).
bool prepareInsert(const std::string& table, unsigned arity, size_t rows, bool arrays, ODBC_STATEMENT handle,
                   INSERT_STATEMENT& statement, SQLRETURN& rc) {
    freeInsert(statement);
    statement.handle = static_cast<SQLHSTMT>(handle);
    std::string text = insertText(table, arity, rows);
    rc = SQLPrepare(statement.handle, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    if (!odbcSucceeded(rc)) {
        freeInsert(statement);
        return false;
    }
    statement.rows = rows;
    statement.most = statement.sets = 1;
    if (!arrays) return true;
    const size_t sets = std::max<size_t>(1, std::min(SetsPerExecution, RowsPerExecution / rows));
    statement.status.assign(sets, SQL_PARAM_SUCCESS);
    SQLHSTMT h = statement.handle;
    if (!odbcSucceeded(SQLSetStmtAttr(h, SQL_ATTR_PARAM_BIND_TYPE,
                                      reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_PARAM_BIND_BY_COLUMN)), 0)) ||
        !odbcSucceeded(SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, statement.status.data(), 0)) ||
        !odbcSucceeded(SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, &statement.processed, 0)) ||
        !odbcSucceeded(SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(sets)), 0))) {
        SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
        SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        return true;
    }
    // A driver may put a smaller size in place of the one asked for.
    SQLULEN granted = 0;
    if (!odbcSucceeded(SQLGetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, &granted, 0, nullptr)) || granted == 0)
        granted = 1;
    statement.most = statement.sets = std::min<size_t>(granted, sets);
    return true;
}

// Puts the values of the rows from `first` on into the buffers, at most
// `most` rows; answers how many.
size_t nextBatch(const EXPORT_ROWS& all, size_t first, size_t most, PARAMETER_BUFFERS& buffers) {
    const unsigned arity = all.arity;
    buffers.all = &all;
    buffers.first = first * arity;
    auto size = [&](size_t i) { return all.text(buffers.first + i).size(); };
    buffers.width.assign(arity, 0);
    size_t rows = 0;
    for (; rows < most && first + rows < all.count; ++rows) {
        size_t rowBytes = 0;
        for (unsigned k = 0; k < arity; ++k)
            rowBytes += std::max(buffers.width[k], size(rows * arity + k)) + 1;
        if (rows > 0 && (rows + 1) * rowBytes > BatchBytes) break;
        for (unsigned k = 0; k < arity; ++k)
            buffers.width[k] = std::max(buffers.width[k], size(rows * arity + k));
    }
    for (unsigned k = 0; k < arity; ++k) {
        const size_t slot = buffers.width[k] + 1;
        std::vector<char>& data = buffers.data[k];
        if (data.size() < rows * slot) data.resize(rows * slot);
        for (size_t r = 0; r < rows; ++r) {
            const std::string_view value = all.text(buffers.first + r * arity + k);
            std::copy(value.begin(), value.end(), data.begin() + std::ptrdiff_t(r * slot));
            data[r * slot + value.size()] = '\0';
        }
    }
    return rows;
}

// How the values of a column are bound, by the column's SQL type. A value
// is bound with the column's own type, so that the driver converts the
// text as the column needs it, but with a text type (`boundAs`) where the
// driver would read the text itself rather than hand it to the database as
// it stands. ODBC reads character data bound as binary as hexadecimal
// digits ("hello" would become other bytes), and character data bound as a
// date, time, timestamp or interval as the ODBC literal of that type, which
// a driver may read loosely (the PostgreSQL driver stores
// "2024-01-02T10:00" as midnight, "10:00 PM" as 10:00 and "2024-01-02x" as
// a date) or refuse where the database takes the text ("20240102"). Bound
// as text, the value is read by the database as the same text written in
// an INSERT would be (PostgreSQL's input routine of the column's type,
// SQLite's text).
//
// `keptAsText` marks the types whose values the PostgreSQL driver hands
// over as the text bound, for the server to read: the types it gives
// integer, numeric, floating, character, text, boolean, interval, json,
// array and uuid columns. The types rebound as text are not among them:
// the driver converts their values itself (writeRows).
struct COLUMN_BINDING {
    SQLSMALLINT column;
    SQLSMALLINT boundAs;
    bool keptAsText;
};

constexpr COLUMN_BINDING ColumnBindings[] = {
    {SQL_CHAR, SQL_CHAR, true},
    {SQL_VARCHAR, SQL_VARCHAR, true},
    {SQL_LONGVARCHAR, SQL_LONGVARCHAR, true},
    {SQL_SMALLINT, SQL_SMALLINT, true},
    {SQL_INTEGER, SQL_INTEGER, true},
    {SQL_BIGINT, SQL_BIGINT, true},
    {SQL_NUMERIC, SQL_NUMERIC, true},
    {SQL_REAL, SQL_REAL, true},
    {SQL_FLOAT, SQL_FLOAT, true},
    {SQL_GUID, SQL_GUID, true},
    {SQL_BINARY, SQL_CHAR, false},
    {SQL_VARBINARY, SQL_VARCHAR, false},
    {SQL_LONGVARBINARY, SQL_LONGVARCHAR, false},
    // The codes of ODBC 3 and of ODBC 2 (SQL_DATE, SQL_TIME, SQL_TIMESTAMP),
    // and the interval codes of ODBC 3 for a driver that reports them (the
    // PostgreSQL driver gives interval and time with time zone columns as
    // VARCHAR).
    {SQL_TYPE_DATE, SQL_VARCHAR, false},
    {SQL_TYPE_TIME, SQL_VARCHAR, false},
    {SQL_TYPE_TIMESTAMP, SQL_VARCHAR, false},
    {SQL_DATE, SQL_VARCHAR, false},
    {SQL_TIME, SQL_VARCHAR, false},
    {SQL_TIMESTAMP, SQL_VARCHAR, false},
    {SQL_INTERVAL_YEAR, SQL_VARCHAR, false},
    {SQL_INTERVAL_MONTH, SQL_VARCHAR, false},
    {SQL_INTERVAL_DAY, SQL_VARCHAR, false},
    {SQL_INTERVAL_HOUR, SQL_VARCHAR, false},
    {SQL_INTERVAL_MINUTE, SQL_VARCHAR, false},
    {SQL_INTERVAL_SECOND, SQL_VARCHAR, false},
    {SQL_INTERVAL_YEAR_TO_MONTH, SQL_VARCHAR, false},
    {SQL_INTERVAL_DAY_TO_HOUR, SQL_VARCHAR, false},
    {SQL_INTERVAL_DAY_TO_MINUTE, SQL_VARCHAR, false},
    {SQL_INTERVAL_DAY_TO_SECOND, SQL_VARCHAR, false},
    {SQL_INTERVAL_HOUR_TO_MINUTE, SQL_VARCHAR, false},
    {SQL_INTERVAL_HOUR_TO_SECOND, SQL_VARCHAR, false},
    {SQL_INTERVAL_MINUTE_TO_SECOND, SQL_VARCHAR, false},
};

// The binding of a column type; a type the table does not list is bound
// as itself and not kept as text.
COLUMN_BINDING bindingOf(SQLSMALLINT column) {
    for (const COLUMN_BINDING& binding : ColumnBindings)
        if (binding.column == column) return binding;
    return {column, column, false};
}

// Executes the statement on `sets` parameter sets of its rows each, taken
// in order from row `firstRow` of the buffers. False is the failing return
// code in `rc`: a failed execution, or a set the driver reports as failed
// or not run.
bool executeInsert(INSERT_STATEMENT& statement, size_t sets, size_t firstRow, unsigned arity,
                   PARAMETER_BUFFERS& buffers, const std::vector<SQLSMALLINT>& types, SQLRETURN& rc) {
    SQLHSTMT h = statement.handle;
    if (sets != statement.sets) {
        rc = SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(sets)), 0);
        if (!odbcSucceeded(rc)) return false;
        statement.sets = sets;
    }
    // Marker j * arity + k is column k of row j of each set; set i holds
    // the rows from firstRow + i * rows on. Slots of column k lie `slot`
    // bytes apart, so the sets' values of one marker lie rows * slot apart.
    const size_t rows = statement.rows;
    buffers.lengths.resize(rows * arity * sets);
    for (size_t j = 0; j < rows; ++j)
        for (unsigned k = 0; k < arity; ++k) {
            const size_t marker = j * arity + k, slot = buffers.width[k] + 1;
            SQLLEN* lengths = buffers.lengths.data() + marker * sets;
            for (size_t i = 0; i < sets; ++i)
                lengths[i] = SQLLEN(buffers.all->text(buffers.first + (firstRow + i * rows + j) * arity + k).size());
            rc = SQLBindParameter(h, SQLUSMALLINT(marker + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                  bindingOf(types[k]).boundAs, std::max<SQLULEN>(buffers.width[k], 1), 0,
                                  buffers.data[k].data() + (firstRow + j) * slot, SQLLEN(rows * slot), lengths);
            if (!odbcSucceeded(rc)) return false;
        }
    // A driver that fills in only the count leaves every status as set
    // here; one that skipped a set after a failure marks it unused.
    statement.processed = 0;
    std::fill(statement.status.begin(), statement.status.end(), SQLUSMALLINT(SQL_PARAM_SUCCESS));
    rc = SQLExecute(h);
    if (!odbcSucceeded(rc) && rc != SQL_NO_DATA) return false;
    if (statement.most > 1) {
        // Some drivers report a failed set only in its status. A plain
        // success with the count left untouched is a driver that does not
        // report the count: every set went in.
        const bool countReported = !(rc == SQL_SUCCESS && statement.processed == 0);
        bool failed = countReported && statement.processed != sets;
        for (size_t i = 0; i < sets; ++i)
            failed = failed || statement.status[i] == SQL_PARAM_ERROR || statement.status[i] == SQL_PARAM_UNUSED;
        if (failed) {
            rc = SQL_ERROR;
            return false;
        }
    }
    return true;
}

// Writes the rows with prepared INSERTs whose values are bound parameters,
// many rows per execution where the database and the driver allow it.
// False after a reported failure; a batch with a failed row is a failure
// like a failed execution, and as the caller then closes the connection
// without a commit, nothing of the export stays.
bool insertRows(const std::string& table, const EXPORT_ROWS& all, const std::vector<SQLSMALLINT>& types) {
    const unsigned arity = all.arity;
    // The statement for whole groups of rows, and one for the rows left
    // over at the end of a batch.
    INSERT_STATEMENT whole, rest;
    SQLRETURN rc = SQL_SUCCESS;
    auto fail = [&]() {
        odbcReportError("Insert", rc);
        freeInsert(whole);
        freeInsert(rest);
        odbcDisconnect();
        return false;
    };
    size_t rowsPerStatement = 1;
    if (arity > 0 && odbcTakesRowLists())
        rowsPerStatement = std::max<size_t>(1, std::min(RowsPerStatement, ParametersPerStatement / arity));
    rowsPerStatement = std::min(rowsPerStatement, all.count);
    // An allocation that fails is reported, and closes the connection, on
    // its own.
    ODBC_STATEMENT handle = nullptr;
    if (!odbcAllocStatement(handle)) return false;
    if (!prepareInsert(table, arity, rowsPerStatement, true, handle, whole, rc)) return fail();

    PARAMETER_BUFFERS buffers;
    buffers.data.resize(arity);
    for (size_t first = 0; first < all.count;) {
        const size_t rows = nextBatch(all, first, whole.rows * whole.most, buffers);
        const size_t sets = rows / whole.rows, left = rows % whole.rows;
        if (sets > 0 && !executeInsert(whole, sets, 0, arity, buffers, types, rc)) return fail();
        if (left > 0) {
            if (rest.rows != left) {
                if (!odbcAllocStatement(handle)) {
                    // Closing the connection freed its statements.
                    whole.handle = rest.handle = SQL_NULL_HSTMT;
                    return false;
                }
                if (!prepareInsert(table, arity, left, false, handle, rest, rc)) return fail();
            }
            if (!executeInsert(rest, 1, sets * whole.rows, arity, buffers, types, rc)) return fail();
        }
        first += rows;
    }
    freeInsert(whole);
    freeInsert(rest);
    return true;
}

// ---- Whole batches as arrays (PostgreSQL) -----------------------------------
//
// Each row of a multi-row INSERT still costs PostgreSQL a row of parsing
// and planning. It takes a batch instead as bound parameters that are
// whole arrays, unnested into the table, so that a statement of thousands
// of rows is parsed and planned once. Values stay data, escaped in the
// arrays' text form, never SQL.
//
// The faster form binds one array per column, of the column's type:
//   INSERT INTO t SELECT * FROM ROWS FROM (pg_catalog.unnest(CAST(? AS integer[])),
//                                          pg_catalog.unnest(CAST(? AS text[])))
// The server reads every value with the input routine of the column's
// type, and the INSERT then fits it to the column's length or precision,
// as for a value bound to a marker of that column. It is taken for columns
// of plain base types that are not arrays themselves.
//
// Otherwise one array of the table's row type:
//   INSERT INTO t SELECT * FROM pg_catalog.unnest(CAST(? AS t[]))
// where the server reads every value with its column's input routine and
// length or precision at once. That comes to the same only where a length
// or precision does not change how a text is read: it is taken for tables
// whose columns have none, or those of varchar(n), char(n), numeric(p,s)
// (an interval's fields do: for a column of type interval hour to minute,
// "7" read with them is 7 minutes, while a bound value is read as 7
// seconds and then cut to no time at all).
//
// The driver hands over the values of most column types as they are and
// converts others itself: a table with a column of such a type keeps the
// INSERTs above, and so does a table with a binary, date, time or
// timestamp column, whose values go there bound as text (ColumnBindings).
constexpr size_t RowsPerArray = 10000;  // rows of one array, at most

// Runs a query of one column and collects its texts in `texts`, a NULL as
// an empty text that sets `anyNull`. False after a reported failure (the
// connection is then closed).
bool selectTexts(const std::string& query, std::vector<std::string>& texts, bool& anyNull) {
    ODBC_STATEMENT statement = nullptr;
    if (!odbcExecute(query.c_str(), "Select", statement)) return false;
    for (;;) {
        const SQLRETURN rc = SQLFetch(statement);
        if (rc == SQL_NO_DATA) break;
        std::string text;
        bool isNull = false;
        if (!odbcSucceeded(rc)) odbcReportError("SQLFetch", rc);
        if (!odbcSucceeded(rc) || !odbcGetText(statement, 1, text, isNull)) {
            odbcFreeStatement(statement);
            odbcDisconnect();
            return false;
        }
        anyNull = anyNull || isNull;
        texts.push_back(std::move(text));
    }
    odbcFreeStatement(statement);
    return true;
}

// The name of the table's row type for the statement text, written by the
// server (qualified where the bare name would find another type, as a
// table named "date" would); empty when the table has no row type with an
// array type, or has a column with a length or precision other than of
// varchar(n), char(n) or numeric(p,s). The table is found as "INSERT INTO <table>" finds it. False
// after a reported failure (the connection is then closed).
bool rowTypeName(const std::string& table, std::string& name) {
    name.clear();
    // The table name is an identifier (checked): it is safe in a literal.
    const std::string query =
        "SELECT pg_catalog.format_type(c.reltype, NULL) FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_type y ON y.oid = c.reltype "
        "WHERE c.oid = pg_catalog.to_regclass('" + table + "') AND y.typarray <> 0 AND NOT EXISTS ("
        "SELECT 1 FROM pg_catalog.pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "AND a.atttypmod >= 0 AND a.atttypid NOT IN ('pg_catalog.varchar'::pg_catalog.regtype, "
        "'pg_catalog.bpchar'::pg_catalog.regtype, 'pg_catalog.numeric'::pg_catalog.regtype))";
    std::vector<std::string> texts;
    bool anyNull = false;
    if (!selectTexts(query, texts, anyNull)) return false;
    if (!texts.empty() && !anyNull) name = texts[0];
    return true;
}

// Appends the text with every '"' and '\' escaped by a '\', as inside a
// double-quoted element of an array or field of a row.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
}

// Appends one row as an element of an array literal: the row literal
// ("v1","v2") with every field quoted (so that an empty text is an empty
// string, not NULL), itself quoted as an array element.
void appendRowElement(std::string& out, std::string& row, const EXPORT_ROWS& all, size_t first) {
    row.clear();
    row += '(';
    for (unsigned k = 0; k < all.arity; ++k) {
        if (k > 0) row += ',';
        row += '"';
        appendEscaped(row, all.text(first + k));
        row += '"';
    }
    row += ')';
    out += '"';
    appendEscaped(out, row);
    out += '"';
}

// Prepares `text`, an INSERT with `count` array parameters, and executes
// it once per batch: `fill(first, literals)` writes the array literals of
// the batch that starts at row `first` and returns its number of rows.
// False after a reported failure; as the caller then closes the connection
// without a commit, nothing of the export stays.
template <typename FILL>
bool executeArrayBatches(std::string text, unsigned count, size_t rowCount, FILL fill) {
    ODBC_STATEMENT handle = nullptr;
    if (!odbcAllocStatement(handle)) return false;
    SQLHSTMT h = static_cast<SQLHSTMT>(handle);
    SQLRETURN rc = SQL_SUCCESS;
    auto fail = [&]() {
        odbcReportError("Insert", rc);
        odbcFreeStatement(handle);
        odbcDisconnect();
        return false;
    };
    rc = SQLPrepare(h, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    if (!odbcSucceeded(rc)) return fail();
    std::vector<std::string> literals(count);
    std::vector<SQLLEN> lengths(count);
    for (size_t first = 0; first < rowCount;) {
        const size_t rows = fill(first, literals);
        for (unsigned k = 0; k < count; ++k) {
            std::string& literal = literals[k];
            lengths[k] = SQLLEN(literal.size());
            rc = SQLBindParameter(h, SQLUSMALLINT(k + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR,
                                  literal.size(), 0, literal.data(), lengths[k], &lengths[k]);
            if (!odbcSucceeded(rc)) return fail();
        }
        // "No data" is an INSERT that a rule or trigger turned into nothing,
        // as for the INSERTs of single rows.
        rc = SQLExecute(h);
        if (!odbcSucceeded(rc) && rc != SQL_NO_DATA) return fail();
        first += rows;
    }
    odbcFreeStatement(handle);
    return true;
}

// Writes the rows as arrays of the table's row type, one statement
// execution per array.
bool insertRowArrays(const std::string& table, const std::string& rowType, const EXPORT_ROWS& all) {
    const unsigned arity = all.arity;
    std::string row;
    return executeArrayBatches(
        "INSERT INTO " + table + " SELECT * FROM pg_catalog.unnest(CAST(? AS " + rowType + "[]))", 1, all.count,
        [&](size_t first, std::vector<std::string>& literals) {
            std::string& literal = literals[0];
            literal.clear();
            literal += '{';
            size_t rows = 0;
            for (; rows < RowsPerArray && first + rows < all.count; ++rows) {
                if (rows > 0 && literal.size() >= BatchBytes) break;
                if (rows > 0) literal += ',';
                appendRowElement(literal, row, all, (first + rows) * arity);
            }
            literal += '}';
            return rows;
        });
}

// The names of the types of the table's columns for the statement text,
// in column order, written by the server without a length or precision
// (asked for as -1: "bpchar", as the bare "character" would be char(1));
// empty when a column is not of a
// type the column arrays take (see above) or the table is not found as
// "INSERT INTO <table>" finds it. False after a reported failure (the
// connection is then closed).
bool columnTypeNames(const std::string& table, unsigned arity, std::vector<std::string>& names) {
    names.clear();
    // The table name is an identifier (checked): it is safe in a literal.
    const std::string query =
        "SELECT CASE WHEN y.typtype = 'b' AND y.typcategory <> 'A' AND y.typarray <> 0 "
        "THEN pg_catalog.format_type(a.atttypid, -1) END "
        "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_type y ON y.oid = a.atttypid "
        "WHERE a.attrelid = pg_catalog.to_regclass('" + table + "') AND a.attnum > 0 AND NOT a.attisdropped "
        "ORDER BY a.attnum";
    bool anyNull = false;
    if (!selectTexts(query, names, anyNull)) return false;
    if (anyNull || names.size() != arity) names.clear();
    return true;
}

// Writes the rows as one array per column, one statement execution per
// batch.
bool insertColumnArrays(const std::string& table, const std::vector<std::string>& typeNames,
                        const EXPORT_ROWS& all) {
    const unsigned arity = all.arity;
    std::string text = "INSERT INTO " + table + " SELECT * FROM ROWS FROM (";
    for (unsigned k = 0; k < arity; ++k)
        text += (k > 0 ? ", pg_catalog.unnest(CAST(? AS " : "pg_catalog.unnest(CAST(? AS ") + typeNames[k] + "[]))";
    text += ")";
    return executeArrayBatches(std::move(text), arity, all.count, [&](size_t first, std::vector<std::string>& literals) {
        for (std::string& literal : literals) {
            literal.clear();
            literal += '{';
        }
        // Every element quoted, so that an empty text is an empty string,
        // not NULL.
        size_t rows = 0, bytes = 0;
        for (; rows < RowsPerArray && first + rows < all.count && (rows == 0 || bytes < BatchBytes); ++rows)
            for (unsigned k = 0; k < arity; ++k) {
                std::string& literal = literals[k];
                const size_t before = literal.size();
                if (rows > 0) literal += ',';
                literal += '"';
                appendEscaped(literal, all.text((first + rows) * arity + k));
                literal += '"';
                bytes += literal.size() - before;
            }
        for (std::string& literal : literals) literal += '}';
        return rows;
    });
}

// Writes the rows: as column arrays, or else row arrays, where the
// database is PostgreSQL and the table's columns allow it; with multi-row
// INSERTs otherwise.
bool writeRows(const std::string& table, const EXPORT_ROWS& all, const std::vector<SQLSMALLINT>& types) {
    const auto keptAsText = [](SQLSMALLINT type) { return bindingOf(type).keptAsText; };
    if (all.arity > 0 && odbcDatabaseSystem() == "PostgreSQL" && std::all_of(types.begin(), types.end(), keptAsText)) {
        std::vector<std::string> typeNames;
        if (!columnTypeNames(table, all.arity, typeNames)) return false;
        if (!typeNames.empty()) return insertColumnArrays(table, typeNames, all);
        std::string rowType;
        if (!rowTypeName(table, rowType)) return false;
        if (!rowType.empty()) return insertRowArrays(table, rowType, all);
    }
    return insertRows(table, all, types);
}

// What the export of a predicate came to.
enum EXPORT_RESULT {
    EXPORT_WRITTEN,  // every atom written
    EXPORT_NOTHING,  // no atom to write: nothing was sent, the connection is open
    EXPORT_FAILED    // a failure, reported where it has a message of its own
};

// Writes the atoms of p into the table on the open connection, creating
// the table when it does not exist.
EXPORT_RESULT odbcExportPredicate(const std::string& p, const VATOMSET* trueAtoms, const GINTERPRET* model,
                                  const std::string& table) {
    EXPORT_ROWS rows;
    if (!collectRows(p, trueAtoms, model, rows)) return EXPORT_FAILED;
    if (rows.count == 0) return EXPORT_NOTHING;
    const unsigned arity = rows.arity;

    TABLE_STATE state = TABLE_MISSING;
    std::vector<SQLSMALLINT> types;
    if (!odbcCheckTable(table, arity, state, types)) return EXPORT_FAILED;
    if (state == TABLE_OTHER_ARITY) {
        report("\nWARNING: table " + table + " exists but with different arity.");
        return EXPORT_FAILED;
    }
    if (state == TABLE_MISSING) {
        std::string create = "CREATE TABLE " + table + " (";
        types.assign(arity, 0);
        for (unsigned k = 0; k < arity; ++k) {
            create += 'a';
            create += std::to_string(k + 1);
            if (rows.integers[k]) {
                create += " INTEGER";
                types[k] = SQL_INTEGER;
            } else {
                create += " VARCHAR(255)";
                types[k] = SQL_VARCHAR;
            }
            create += k + 1 == arity ? ")" : ",";
        }
        ODBC_STATEMENT statement = nullptr;
        if (!odbcExecute(create.c_str(), "Create", statement)) return EXPORT_FAILED;
        odbcFreeStatement(statement);
    }
    return writeRows(table, rows, types) ? EXPORT_WRITTEN : EXPORT_FAILED;
}

// An export with no atom to write ran to its end only where the program
// has the predicate and the table has one column per argument: the table
// then holds the empty result. A predicate the program does not have (a
// misspelled name, or none at all as for #exportQueryResult) or a table of
// another column count is an export that never ran. Checked on the open
// connection; false after a reported failure too (the connection is then
// closed).
bool holdsEmptyResult(const std::string& p, const std::string& table) {
    const auto [pred, known] = PredicatesTable.find(p);
    if (!known) return false;
    TABLE_STATE state = TABLE_MISSING;
    std::vector<SQLSMALLINT> types;
    return odbcCheckTable(table, PredicatesTable.getArity(pred), state, types) && state == TABLE_SAME_ARITY;
}

void odbcExport(const ODBC_EXPORT& e, const VATOMSET* trueAtoms, const GINTERPRET* model) {
    if (!isTableIdentifier(e.table)) {
        report("ODBC: the table name " + e.table + " is not an identifier.");
        report("Error during ODBC export.");
        return;
    }
    if (!odbcConnect(e.dataSource.c_str(), e.user.c_str(), e.password.c_str())) {
        report("Error during ODBC connect.");
        return;
    }
    // The deletion and the inserts form one transaction: either all of
    // them take effect or, after any failure, none.
    bool ok = odbcBeginTransaction();
    bool deleted = false;
    if (ok && !e.replace.empty()) {
        std::string rest;
        if (!splitReplaceClause(e.replace, rest)) {
            report("ODBC: error in the writing of REPLACE.");
            ok = false;
        } else {
            ODBC_STATEMENT statement = nullptr;
            if (odbcExecute(("DELETE FROM " + e.table + rest).c_str(), "Delete", statement)) {
                odbcFreeStatement(statement);
                deleted = true;
            } else {
                report("Error during ODBC deletion.");
                ok = false;
            }
        }
    }
    if (ok) {
        // With no atom to write the export still ends as a failure, but
        // where it wrote the empty result the REPLACE deletion stands.
        const EXPORT_RESULT result = odbcExportPredicate(e.predicate, trueAtoms, model, e.table);
        if (result == EXPORT_NOTHING && deleted && holdsEmptyResult(e.predicate, e.table)) odbcCommit();
        ok = result == EXPORT_WRITTEN && odbcCommit();
    }
    // Closing without a commit rolls the transaction back.
    odbcDisconnect();
    if (!ok) report("Error during ODBC export.");
}

}  // namespace

bool isTableIdentifier(std::string_view name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

bool splitReplaceClause(std::string_view clause, std::string& rest) {
    while (!clause.empty() && clause.front() == ' ') clause.remove_prefix(1);
    constexpr std::string_view keyword = "REPLACE";
    if (clause.substr(0, keyword.size()) != keyword) return false;
    clause.remove_prefix(keyword.size());
    if (!clause.empty() && clause.front() != ' ') return false;
    rest.assign(clause);
    return true;
}

std::string exportConstantText(std::string_view name) { return std::string(constantText(name)); }

void odbcExportAll(const VATOMSET* trueAtoms, const GINTERPRET* model) {
    for (const ODBC_EXPORT& e : ODBCExports) odbcExport(e, trueAtoms, model);
}

}  // namespace quarn
