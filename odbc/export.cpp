#include "odbc/export.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <iostream>
#include <string>
#include <vector>

#include "core/atom.h"
#include "core/ground_atom.h"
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

    ODBC_STATEMENT select = nullptr;
    short columns = 0;
    if (!odbcExecute(("SELECT * FROM " + table).c_str(), "Select", select)) return false;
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

// The atoms of predicate p to write: the true ground atoms of the answer
// set, then (with facts in the output) its facts, then the atoms true after
// instantiation; an atom that two sources give is written twice. The atoms
// are copies held in `held`: a flat set makes its atoms only while it is
// walked, the ground-atom table makes a copy on each call.
std::vector<const ATOM*> collectAtoms(const std::string& p, const VATOMSET* trueAtoms, const GINTERPRET* model,
                                      std::deque<ATOM>& held) {
    std::vector<const ATOM*> atoms;
    const auto [pred, known] = PredicatesTable.find(p);
    if (!known) return atoms;
    if (model) {
        const uint64_t count = std::min<uint64_t>(GroundAtomCount, model->size());
        for (uint64_t i = 0; i < count; ++i)
            if (isTrueValue((*model)[i])) {
                if (GroundAtomsTable.getPredIndex(uint32_t(i)) == pred)
                    atoms.push_back(&held.emplace_back(GroundAtomsTable.get(uint32_t(i))));
            }
    }
    if (FactsInOutput && pred < EDB.size())
        for (const ATOM& a : EDB[pred]) atoms.push_back(&held.emplace_back(a));
    if (trueAtoms && pred < trueAtoms->size())
        for (const ATOM& a : (*trueAtoms)[pred]) atoms.push_back(&held.emplace_back(a));
    return atoms;
}

// The rows of one execution of the INSERT: at most this many, and at most
// about this many bytes of parameter buffers (a single wider row still goes
// alone).
constexpr size_t BatchRows = 1000;
constexpr size_t BatchBytes = size_t(16) << 20;

// Parameter arrays for the prepared INSERT, bound column-wise: for column k
// the texts of the batch's rows, each in a slot of `width[k] + 1` bytes, and
// their lengths. Buffers grow to the widest batch and are reused.
struct PARAMETER_ARRAYS {
    std::vector<std::string> texts;            // row-major, [0, rows * arity)
    std::vector<std::vector<char>> data;       // per column, rows * (width + 1)
    std::vector<std::vector<SQLLEN>> lengths;  // per column, one per row
    std::vector<size_t> width;                 // per column, widest text of the batch
    std::vector<SQLUSMALLINT> status;          // one per row, written by the driver
    SQLULEN processed = 0;                     // rows the driver processed
};

// Asks the driver for arrays of up to BatchRows parameter sets with a status
// per set and the count of sets processed. Answers the rows one execution
// may take: BatchRows, or 1 when the driver does not take arrays (then every
// row is executed on its own, as a driver without arrays needs).
size_t prepareParameterArrays(SQLHSTMT statement, PARAMETER_ARRAYS& arrays) {
    arrays.status.assign(BatchRows, SQL_PARAM_SUCCESS);
    if (!odbcSucceeded(SQLSetStmtAttr(statement, SQL_ATTR_PARAM_BIND_TYPE,
                                      reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_PARAM_BIND_BY_COLUMN)), 0)) ||
        !odbcSucceeded(SQLSetStmtAttr(statement, SQL_ATTR_PARAM_STATUS_PTR, arrays.status.data(), 0)) ||
        !odbcSucceeded(SQLSetStmtAttr(statement, SQL_ATTR_PARAMS_PROCESSED_PTR, &arrays.processed, 0)) ||
        !odbcSucceeded(SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE,
                                      reinterpret_cast<SQLPOINTER>(SQLULEN(BatchRows)), 0))) {
        SQLSetStmtAttr(statement, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(statement, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
        SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        return 1;
    }
    // A driver may put a smaller size in place of the one asked for.
    SQLULEN granted = 0;
    if (!odbcSucceeded(SQLGetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, &granted, 0, nullptr)) || granted == 0)
        granted = 1;
    return std::min<size_t>(granted, BatchRows);
}

// How many of the atoms from `first` on go into the next execution, with
// the width of each column's slots set for them.
size_t nextBatch(const std::vector<const ATOM*>& atoms, size_t first, unsigned arity, size_t most,
                 PARAMETER_ARRAYS& arrays) {
    arrays.texts.resize(most * arity);
    arrays.width.assign(arity, 0);
    size_t rows = 0;
    for (; rows < most && first + rows < atoms.size(); ++rows) {
        const std::vector<TERM>& args = atoms[first + rows]->getParams();
        size_t rowBytes = 0;
        for (unsigned k = 0; k < arity; ++k) {
            std::string& text = arrays.texts[rows * arity + k];
            text = args[k].isInt() ? std::to_string(args[k].getInt()) : exportConstantText(args[k].getName());
            rowBytes += std::max(arrays.width[k], text.size()) + 1;
        }
        if (rows > 0 && (rows + 1) * rowBytes > BatchBytes) break;
        for (unsigned k = 0; k < arity; ++k)
            arrays.width[k] = std::max(arrays.width[k], arrays.texts[rows * arity + k].size());
    }
    return rows;
}

// Writes the collected atoms with one prepared INSERT whose values are
// bound parameters, executed once per batch of rows (once per row when the
// driver takes no arrays). False after a reported failure; a batch with a
// failed row is a failure like a failed execution, and as the caller then
// closes the connection without a commit, nothing of the export stays.
bool insertAtoms(const std::string& table, const std::vector<const ATOM*>& atoms, unsigned arity,
                 const std::vector<SQLSMALLINT>& types) {
    std::string text = "INSERT INTO " + table + " VALUES( ";
    for (unsigned k = 0; k < arity; ++k) text += k + 1 < arity ? "?, " : "?)";
    ODBC_STATEMENT statement = nullptr;
    if (!odbcAllocStatement(statement)) return false;
    auto fail = [&statement](SQLRETURN rc) {
        odbcReportError("Insert", rc);
        odbcFreeStatement(statement);
        odbcDisconnect();
        return false;
    };
    SQLRETURN rc = SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    if (!odbcSucceeded(rc)) return fail(rc);

    PARAMETER_ARRAYS arrays;
    arrays.data.resize(arity);
    arrays.lengths.resize(arity);
    const size_t most = prepareParameterArrays(statement, arrays);
    size_t boundRows = 0;  // the parameter set size in force
    for (size_t first = 0; first < atoms.size();) {
        const size_t rows = nextBatch(atoms, first, arity, most, arrays);
        if (rows != boundRows && most > 1) {
            rc = SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(rows)), 0);
            if (!odbcSucceeded(rc)) return fail(rc);
            boundRows = rows;
        }
        for (unsigned k = 0; k < arity; ++k) {
            const size_t slot = arrays.width[k] + 1;
            std::vector<char>& data = arrays.data[k];
            if (data.size() < rows * slot) data.resize(rows * slot);
            arrays.lengths[k].resize(std::max(arrays.lengths[k].size(), rows));
            for (size_t r = 0; r < rows; ++r) {
                const std::string& value = arrays.texts[r * arity + k];
                std::copy(value.begin(), value.end(), data.begin() + std::ptrdiff_t(r * slot));
                data[r * slot + value.size()] = '\0';
                arrays.lengths[k][r] = SQLLEN(value.size());
            }
            // The driver converts the text to the column's type.
            rc = SQLBindParameter(statement, SQLUSMALLINT(k + 1), SQL_PARAM_INPUT, SQL_C_CHAR, types[k],
                                  std::max<SQLULEN>(arrays.width[k], 1), 0, data.data(), SQLLEN(slot),
                                  arrays.lengths[k].data());
            if (!odbcSucceeded(rc)) return fail(rc);
        }
        // A driver that fills in only the count leaves every status as set
        // here; one that skipped a row after a failure marks it unused.
        arrays.processed = 0;
        std::fill(arrays.status.begin(), arrays.status.end(), SQLUSMALLINT(SQL_PARAM_SUCCESS));
        rc = SQLExecute(statement);
        if (!odbcSucceeded(rc) && rc != SQL_NO_DATA) return fail(rc);
        if (most > 1) {
            // Some drivers report a failed row only in its status. A plain
            // success with the count left untouched is a driver that does
            // not report the count: every row went in.
            const bool countReported = !(rc == SQL_SUCCESS && arrays.processed == 0);
            if (countReported && arrays.processed != rows) return fail(SQL_ERROR);
            for (size_t r = 0; r < rows; ++r)
                if (arrays.status[r] == SQL_PARAM_ERROR || arrays.status[r] == SQL_PARAM_UNUSED)
                    return fail(SQL_ERROR);
        }
        first += rows;
    }
    odbcFreeStatement(statement);
    return true;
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
    std::deque<ATOM> held;
    const std::vector<const ATOM*> atoms = collectAtoms(p, trueAtoms, model, held);
    if (atoms.empty()) return EXPORT_NOTHING;
    // A table column holds a constant or an integer; other terms have no
    // column to go to.
    for (const ATOM* atom : atoms)
        for (const TERM& t : atom->getParams())
            if (!t.isConst() && !t.isInt()) {
                std::cout.flush();
                std::cerr << "ODBC: " << *atom << " cannot be exported: only constants and integers can be written."
                          << std::endl;
                return EXPORT_FAILED;
            }
    const unsigned arity = unsigned(atoms.front()->getParams().size());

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
        const std::vector<TERM>& first = atoms.front()->getParams();
        for (unsigned k = 0; k < arity; ++k) {
            create += 'a';
            create += std::to_string(k + 1);
            if (first[k].isInt()) {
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
    return insertAtoms(table, atoms, arity, types) ? EXPORT_WRITTEN : EXPORT_FAILED;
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
        // the table holds the empty result: a REPLACE deletion stands.
        const EXPORT_RESULT result = odbcExportPredicate(e.predicate, trueAtoms, model, e.table);
        if (result == EXPORT_NOTHING && deleted) odbcCommit();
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

std::string exportConstantText(std::string_view name) {
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return std::string(name);
}

void odbcExportAll(const VATOMSET* trueAtoms, const GINTERPRET* model) {
    for (const ODBC_EXPORT& e : ODBCExports) odbcExport(e, trueAtoms, model);
}

}  // namespace quarn
