#include "odbc/export.h"

#include <sql.h>
#include <sqlext.h>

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

// Writes the collected atoms with one prepared INSERT whose values are
// bound parameters, one execution per atom. False after a reported failure.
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

    std::vector<std::string> values(arity);
    std::vector<SQLLEN> lengths(arity);
    for (const ATOM* atom : atoms) {
        const std::vector<TERM>& args = atom->getParams();
        for (unsigned k = 0; k < arity; ++k) {
            const TERM t = args[k];
            values[k] = t.isInt() ? std::to_string(t.getInt()) : exportConstantText(t.getName());
            lengths[k] = SQLLEN(values[k].size());
            // The driver converts the text to the column's type.
            rc = SQLBindParameter(statement, SQLUSMALLINT(k + 1), SQL_PARAM_INPUT, SQL_C_CHAR, types[k],
                                  std::max<SQLULEN>(values[k].size(), 1), 0, values[k].data(), lengths[k],
                                  &lengths[k]);
            if (!odbcSucceeded(rc)) return fail(rc);
        }
        rc = SQLExecute(statement);
        if (!odbcSucceeded(rc) && rc != SQL_NO_DATA) return fail(rc);
    }
    odbcFreeStatement(statement);
    return true;
}

// Writes the atoms of p into the table on the open connection, creating
// the table when it does not exist. False after a failure (reported where
// it has a message of its own).
bool odbcExportPredicate(const std::string& p, const VATOMSET* trueAtoms, const GINTERPRET* model,
                         const std::string& table) {
    std::deque<ATOM> held;
    const std::vector<const ATOM*> atoms = collectAtoms(p, trueAtoms, model, held);
    if (atoms.empty()) return false;
    // A table column holds a constant or an integer; other terms have no
    // column to go to.
    for (const ATOM* atom : atoms)
        for (const TERM& t : atom->getParams())
            if (!t.isConst() && !t.isInt()) {
                std::cout.flush();
                std::cerr << "ODBC: " << *atom << " cannot be exported: only constants and integers can be written."
                          << std::endl;
                return false;
            }
    const unsigned arity = unsigned(atoms.front()->getParams().size());

    TABLE_STATE state = TABLE_MISSING;
    std::vector<SQLSMALLINT> types;
    if (!odbcCheckTable(table, arity, state, types)) return false;
    if (state == TABLE_OTHER_ARITY) {
        report("\nWARNING: table " + table + " exists but with different arity.");
        return false;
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
        if (!odbcExecute(create.c_str(), "Create", statement)) return false;
        odbcFreeStatement(statement);
    }
    return insertAtoms(table, atoms, arity, types);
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
    if (ok && !e.replace.empty()) {
        std::string rest;
        if (!splitReplaceClause(e.replace, rest)) {
            report("ODBC: error in the writing of REPLACE.");
            ok = false;
        } else {
            ODBC_STATEMENT statement = nullptr;
            if (odbcExecute(("DELETE FROM " + e.table + rest).c_str(), "Delete", statement)) {
                odbcFreeStatement(statement);
            } else {
                report("Error during ODBC deletion.");
                ok = false;
            }
        }
    }
    ok = ok && odbcExportPredicate(e.predicate, trueAtoms, model, e.table) && odbcCommit();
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
