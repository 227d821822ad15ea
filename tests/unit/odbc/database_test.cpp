// The "#import", "#export" and "#exportQueryResult" directives against real
// databases: every test runs once on a SQLite file and once on the
// PostgreSQL test server, through unixODBC and the quarn binary.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database_support.h"

namespace quarn::test {
namespace {

class Database : public ::testing::TestWithParam<DATABASE> {
protected:
    void SetUp() override {
        ws = std::make_unique<DATABASE_WORKSPACE>(GetParam());
        ASSERT_EQ(ws->problem(), "");
    }
    std::string sql(const std::string& statements) { return ws->sql(statements); }
    RUN run(const std::string& program, const std::vector<std::string>& options = {}) {
        return ws->run(program, options);
    }
    void seedPeople() {
        sql("CREATE TABLE @people(a1 VARCHAR(255), a2 INTEGER);"
            "INSERT INTO @people VALUES('O''Neil', 7), ('Smith', 42);");
    }
    std::unique_ptr<DATABASE_WORKSPACE> ws;
};

constexpr const char* ExportFailed = "Error during ODBC export.\n";

TEST_P(Database, ImportedRowsAreFactsAndDerivedAtomsAreExported) {
    seedPeople();
    const RUN r = run(
        "#import(testdb, \"<user>\", \"<password>\", \"SELECT a1, a2 FROM @people\", person, type: Q_CONST, U_INT).\n"
        "known(X) :- person(X, A).\n"
        "#export(testdb, \"<user>\", \"<password>\", known, @known_t).\n");
    EXPECT_EQ(r.out, "{person(\"O'Neil\",7), person(\"Smith\",42), known(\"O'Neil\"), known(\"Smith\")}\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sql("SELECT a1 FROM @known_t ORDER BY a1;"), "O'Neil\nSmith\n");
    // The new table has one column per argument, named a1, a2, ...
    const RUN pairs = run(
        "#import(testdb, \"<user>\", \"<password>\", \"SELECT a1, a2 FROM @people\", person).\n"
        "#export(testdb, \"<user>\", \"<password>\", person, @pairs).\n");
    EXPECT_EQ(pairs.err, "");
    EXPECT_EQ(sql("SELECT a1, a2 + 1 FROM @pairs ORDER BY a2;"), "O'Neil|8\nSmith|43\n");
}

TEST_P(Database, UnknownDataSourceEndsAnImportButNotAnExport) {
    const RUN import = run("#import(nosuchdb, \"<user>\", \"<password>\", \"SELECT 1\", p).\nq.\n");
    EXPECT_EQ(import.out, "");
    EXPECT_EQ(import.err, "ODBC error (SQLConnect, -1)\nError during ODBC connect.\n");
    EXPECT_EQ(import.status, 1);
    const RUN exported = run("#export(nosuchdb, \"<user>\", \"<password>\", q, @q).\nq(a).\n");
    EXPECT_EQ(exported.out, "{q(a)}\n");
    EXPECT_EQ(exported.err, "ODBC error (SQLConnect, -1)\nError during ODBC connect.\n");
    EXPECT_EQ(exported.status, 0);
}

// One column of one row, read under a type list: the facts printed, or the
// messages of a refused import.
struct CONVERSION {
    const char* column;  // SQL type of the column
    const char* value;   // SQL literal
    const char* types;   // type clause, or ""
    const char* out;     // the answer set printed
    const char* err;     // the messages (status 1 when not empty)
};

const char* const NegativeRefused =
    "ODBC: negative value %s in column 1 is not imported (U_INT, UT_INT and UR_INT give non-negative integers).\n"
    "Error during ODBC Import.\n";

std::string negative(const char* shown) {
    std::string text = NegativeRefused;
    return text.replace(text.find("%s"), 2, shown);
}

TEST_P(Database, ColumnsAreConvertedByTypeListOrColumnType) {
    const std::string minus7 = negative("-7"), minus25 = negative("-2.5"), minus03 = negative("-0.3");
    const CONVERSION cases[] = {
        // Defaults by column type: text Q_CONST, floating UR_INT, integer U_INT.
        {"VARCHAR(20)", "'Smith'", "", "{p(\"Smith\")}", ""},
        {"VARCHAR(20)", "'ab  '", "", "{p(\"ab\")}", ""},
        {"DOUBLE PRECISION", "2.5", "", "{p(3)}", ""},
        {"INTEGER", "7", "", "{p(7)}", ""},
        {"DATE", "'2024-01-02'", "", "{p(\"2024-01-02\")}", ""},
        // Type lists, in any letter case; only the beginning of a name counts.
        {"CHAR(10)", "'ab'", ", type: CONST", "{p(ab)}", ""},
        {"VARCHAR(20)", "'ab'", ", type: constant", "{p(ab)}", ""},
        {"INTEGER", "7", ", type: q_const", "{p(\"7\")}", ""},
        {"VARCHAR(20)", "'12abc'", ", type: U_INT", "{p(12)}", ""},
        {"VARCHAR(20)", "'  +12'", ", type: U_INT", "{p(12)}", ""},
        {"VARCHAR(20)", "'abc'", ", type: U_INT", "{p(0)}", ""},
        {"DOUBLE PRECISION", "2.7", ", type: U_INT", "{p(2)}", ""},
        {"DOUBLE PRECISION", "2.7", ", type: UT_INT", "{p(2)}", ""},
        {"DOUBLE PRECISION", "2.5", ", type: UR_INT", "{p(3)}", ""},
        {"DOUBLE PRECISION", "-0.3", ", type: UR_INT", "{p(0)}", ""},
        // NULL is the constant "null" under every type.
        {"INTEGER", "NULL", ", type: U_INT", "{p(\"null\")}", ""},
        {"VARCHAR(20)", "NULL", "", "{p(\"null\")}", ""},
        // No sign is dropped: negative values are refused, as are values
        // beyond 32 bits.
        {"INTEGER", "-7", "", "", minus7.c_str()},
        {"VARCHAR(20)", "'-7'", ", type: U_INT", "", minus7.c_str()},
        {"DOUBLE PRECISION", "-2.5", ", type: UT_INT", "", minus25.c_str()},
        {"DOUBLE PRECISION", "-0.3", ", type: U_INT", "", minus03.c_str()},
        {"BIGINT", "4294967296", "", "",
         "ODBC: value 4294967296 in column 1 is not imported (beyond the largest integer, 2147483647).\n"
         "Error during ODBC Import.\n"},
        {"VARCHAR(20)", "'2147483648'", ", type: U_INT", "",
         "ODBC: value 2147483648 in column 1 is not imported (beyond the largest integer, 2147483647).\n"
         "Error during ODBC Import.\n"},
        {"BIGINT", "2147483647", "", "{p(2147483647)}", ""},
        // Wrong type lists, and a date read as an integer.
        {"INTEGER", "7", ", type: integer", "", "ODBC error in type statement.\nError during ODBC Import.\n"},
        {"INTEGER", "7", ", type: U_INT, U_INT", "", "Error during ODBC Import.\n"},
        {"DATE", "'2024-01-02'", ", type: U_INT", "", "Error in conversion type.\nError during ODBC Import.\n"},
        {"TIME", "'10:30:00'", "", "", "Type not supported (92)\nError during ODBC Import.\n"},
    };
    // One table per case; the cases that import run together in one
    // program, each into a predicate of its own, the others one by one.
    std::string seed, program;
    const size_t count = sizeof cases / sizeof cases[0];
    for (size_t i = 0; i < count; ++i) {
        const std::string table = "@conv" + std::to_string(i);
        seed += "CREATE TABLE " + table + "(a1 " + cases[i].column + "); INSERT INTO " + table + " VALUES(" +
                cases[i].value + ");\n";
        if (!*cases[i].err)
            program += "#import(testdb, \"<user>\", \"<password>\", \"SELECT a1 FROM " + table + "\", p" +
                       std::to_string(i) + cases[i].types + ").\n";
    }
    sql(seed);
    const RUN together = run(program);
    EXPECT_EQ(together.err, "");
    EXPECT_EQ(together.status, 0);
    const std::string printed = ", " + together.out.substr(1, together.out.size() - 3) + ", ";
    for (size_t i = 0; i < count; ++i) {
        const CONVERSION& c = cases[i];
        SCOPED_TRACE(std::string(c.column) + " " + c.value + " " + c.types);
        if (!*c.err) {
            // "{p(...)}" as the fact "pi(...)" among the others.
            std::string fact = std::string(c.out).substr(1, strlen(c.out) - 2);
            fact.insert(1, std::to_string(i));
            EXPECT_NE(printed.find(", " + fact + ", "), std::string::npos) << fact << " in " << together.out;
            continue;
        }
        const RUN r = run("#import(testdb, \"<user>\", \"<password>\", \"SELECT a1 FROM @conv" + std::to_string(i) +
                          "\", p" + c.types + ").\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
    }
}

TEST_P(Database, QueriesMustBeSelectsAndLongTextIsKeptWhole) {
    seedPeople();
    const RUN lower = run("#import(testdb, \"<user>\", \"<password>\", \"   select a2 from @people\", p).\n");
    EXPECT_EQ(lower.out, "{p(7), p(42)}\n");
    const RUN with = run("#import(testdb, \"<user>\", \"<password>\", \"WITH x AS (SELECT 1) SELECT * FROM x\", p).\n");
    EXPECT_EQ(with.err, "ODBC: error in the writing of SELECT.\nError during ODBC Import.\n");
    EXPECT_EQ(with.status, 1);

    // Far longer than any read buffer.
    std::string text;
    for (int i = 0; i < 500; ++i) text += "word" + std::to_string(i) + ' ';
    text += "end";
    sql("CREATE TABLE @long(a1 VARCHAR(8000)); INSERT INTO @long VALUES('" + text + "');");
    const RUN r = run("#import(testdb, \"<user>\", \"<password>\", \"SELECT a1 FROM @long\", p).\n"
                      "#export(testdb, \"<user>\", \"<password>\", p, @long_copy).\n");
    EXPECT_EQ(r.out, "{p(\"" + text + "\")}\n");
    // The exported copy is the whole text too (SQLite keeps it whole in the
    // VARCHAR(255) column; PostgreSQL refuses it, writing nothing).
    if (GetParam() == DATABASE::SQLITE) {
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(sql("SELECT a1 FROM @long_copy;"), text + "\n");
    } else {
        EXPECT_NE(r.err.find("ODBC error (Insert, -1)\n" + std::string(ExportFailed)), std::string::npos) << r.err;
    }
}

TEST_P(Database, ImportsIntoAPredicateWithRulesAndRepeatedRows) {
    sql("CREATE TABLE @twice(a1 INTEGER); INSERT INTO @twice VALUES(1), (1), (2);");
    // Facts of a predicate without rules are a set; a predicate with rules
    // gets the rows as rules without a body.
    const RUN facts = run("#import(testdb, \"<user>\", \"<password>\", \"SELECT a1 FROM @twice\", p).\n");
    EXPECT_EQ(facts.out, "{p(1), p(2)}\n");
    const RUN rules = run("#import(testdb, \"<user>\", \"<password>\", \"SELECT a1 FROM @twice\", p).\n"
                          "p(3) :- p(2).\n");
    EXPECT_EQ(rules.out, "{p(3), p(2), p(1)}\n");
    EXPECT_EQ(rules.status, 0);
}

// The answer of an SQL statement takes no imported rows, as it takes no
// facts: read before or after the ".sql" file, the directive is refused at
// its own line as a parse error, before any database is asked.
TEST_P(Database, ImportsIntoAnSqlAnswerAreRefusedInEitherFileOrder) {
    sql("CREATE TABLE @src(a1 VARCHAR(255)); INSERT INTO @src VALUES('zzz');");
    const std::pair<std::string, std::string> query{"query.sql",
                                                    "DATALOG SCHEMA emp(ename);\nSELECT ename FROM emp;\n"};
    const auto program = [](const char* predicate) {
        return std::pair<std::string, std::string>{
            "prog.dl", std::string("emp(ann).\n#import(testdb, \"<user>\", \"<password>\", \"SELECT a1 FROM @src\", ") +
                           predicate + ").\n"};
    };
    for (const bool importFirst : {true, false}) {
        SCOPED_TRACE(importFirst ? "import read first" : "import read last");
        const auto inOrder = [&](const std::pair<std::string, std::string>& rules) {
            return importFirst ? std::vector{rules, query} : std::vector{query, rules};
        };
        const RUN refused = ws->runFiles(inOrder(program("sql2dl__intern0")), {"-FS"});
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err,
                  "prog.dl: line 2: the predicate sql2dl__intern0 is the answer of an SQL statement and takes no "
                  "imported rows.\nAborting due to parser errors.\n");
        EXPECT_EQ(refused.status, 1);
        // Into the relation the statement reads, the row is imported.
        const RUN read = ws->runFiles(inOrder(program("emp")), {"-FS"});
        EXPECT_EQ(read.out, "ann\t\t\n\"zzz\"\t\t\n");
        EXPECT_EQ(read.err, "");
        EXPECT_EQ(read.status, 0);
    }
}

// A FROM entry whose attributes the SELECT does not name only asks whether
// its relation has a row; when nothing but an import gives that relation
// its arity, the question is settled after the import has run: in either
// file order the imported rows multiply the answer, and an import without
// a row leaves it empty.
TEST_P(Database, FromEntriesOverARelationOnlyAnImportFills) {
    sql("CREATE TABLE @src(a1 INTEGER); INSERT INTO @src VALUES(1), (2); CREATE TABLE @none(a1 INTEGER);");
    const std::pair<std::string, std::string> query{"query.sql", "DATALOG SCHEMA r(a);\nSELECT a FROM r, u;\n"};
    const auto program = [](const char* table) {
        return std::pair<std::string, std::string>{
            "prog.dl", std::string("r(x). r(y).\n#import(testdb, \"<user>\", \"<password>\", \"SELECT a1 FROM @") +
                           table + "\", u).\n"};
    };
    for (const bool importFirst : {true, false}) {
        SCOPED_TRACE(importFirst ? "import read first" : "import read last");
        const auto inOrder = [&](const std::pair<std::string, std::string>& rules) {
            return importFirst ? std::vector{rules, query} : std::vector{query, rules};
        };
        const RUN rows = ws->runFiles(inOrder(program("src")), {"-FS"});
        EXPECT_EQ(rows.out, "x\t\t\ny\t\t\n");
        EXPECT_EQ(rows.err, "");
        EXPECT_EQ(rows.status, 0);
        const RUN none = ws->runFiles(inOrder(program("none")), {"-FS"});
        EXPECT_EQ(none.out, "");
        EXPECT_EQ(none.err, "");
        EXPECT_EQ(none.status, 0);
    }
}

// Rows an import brings, read through views whose column lists name a
// column twice, in either file order: the answer of a query that names
// only the other columns is the database's own answer to the same query
// over the table; a query that names the repeated column, or a WITH that
// defines one view name twice, is refused as the database refuses it.
TEST_P(Database, RepeatedNamesOverImportedRows) {
    sql("CREATE TABLE @src(a1 VARCHAR(255), a2 VARCHAR(255)); INSERT INTO @src VALUES('1', 'a'), ('2', 'b');");
    const std::pair<std::string, std::string> program{
        "prog.dl", "#import(testdb, \"<user>\", \"<password>\", \"SELECT a1, a2 FROM @src\", r).\n"};
    const std::string answered = "WITH w(c, c, d) AS (SELECT r.ra, r.rb, r.rb FROM r) SELECT x.d FROM w x";
    EXPECT_EQ(sql("WITH r(ra, rb) AS (SELECT a1, a2 FROM @src), " + answered.substr(5) + " ORDER BY 1;"), "a\nb\n");
    struct Refused {
        const char* query;
        const char* message;
    } refused[] = {
        {"WITH w(c, c) AS (SELECT r.ra, r.rb FROM r) SELECT x.c FROM w x",
         "In statement ending at line 2:\nError: Attribute 'c' is ambiguous.\n"
         "       Relation w has more than one column of that name.\n"},
        {"WITH t(tb, ta) AS (SELECT r.ra, r.rb FROM r), t(ta, tb) AS (SELECT r.ra, r.rb FROM r) SELECT x.ta FROM t x",
         "In statement ending at line 2:\nError: View t is defined more than once in one WITH.\n"},
    };
    for (const bool importFirst : {true, false}) {
        SCOPED_TRACE(importFirst ? "import read first" : "import read last");
        const auto inOrder = [&](const std::string& query) {
            const std::pair<std::string, std::string> file{"query.sql",
                                                           "DATALOG SCHEMA r(ra, rb);\n" + query + ";\n"};
            return importFirst ? std::vector{program, file} : std::vector{file, program};
        };
        const RUN rows = ws->runFiles(inOrder(answered), {"-FS"});
        EXPECT_EQ(rows.out, "\"a\"\t\t\n\"b\"\t\t\n");
        EXPECT_EQ(rows.err, "");
        EXPECT_EQ(rows.status, 0);
        for (const Refused& r : refused) {
            const RUN run = ws->runFiles(inOrder(r.query), {"-FS"});
            EXPECT_EQ(run.out, "") << r.query;
            EXPECT_EQ(run.err, r.message) << r.query;
            EXPECT_EQ(run.status, 1) << r.query;
        }
    }
    // The database refuses the same queries over the table, except that
    // SQLite reads the first of two columns of one name.
    for (const Refused& r : refused) {
        const std::string query = std::string("WITH r(ra, rb) AS (SELECT a1, a2 FROM @src), ") + (r.query + 5) + ";";
        if (GetParam() == DATABASE::POSTGRES || r.query[5] == 't') EXPECT_NE(ws->refusedSql(query), "") << query;
        else EXPECT_EQ(sql(query), "1\n2\n") << query;
    }
}

// Rows an import brings, read through FROM entries whose column lists
// rename the columns by position, in either file order: the answers are
// PostgreSQL's own answers to the same queries over the table, and a list
// that makes a reference ambiguous or names more columns than the relation
// has is refused as PostgreSQL refuses it. (SQLite has no column lists in
// FROM.)
TEST_P(Database, ColumnListsOverImportedRows) {
    sql("CREATE TABLE @src(a1 VARCHAR(255), a2 VARCHAR(255)); INSERT INTO @src VALUES('1', 'a'), ('2', 'b');");
    const std::string imports = "#import(testdb, \"<user>\", \"<password>\", \"SELECT a1, a2 FROM @src\", r).\n"
                                "#import(testdb, \"<user>\", \"<password>\", \"SELECT a1, a2 FROM @src\", u).\n";
    struct Answered {
        const char* query;
        const char* rows;    // the front-end's
        const char* tuples;  // the database's
    } answered[] = {
        {"SELECT x.rb FROM r x(rb, ra) WHERE x.ra = 'b'", "\"2\"\t\t\n", "2\n"},
        {"SELECT rb FROM r x(rb)", nullptr, nullptr},
        {"SELECT x.k, ra FROM r x(k), r y WHERE x.rb = y.rb", "\"1\"\t\t\"1\"\t\t\n\"2\"\t\t\"2\"\t\t\n",
         "1|1\n2|2\n"},
        // u declares no columns: the list names its first one.
        {"SELECT x.k FROM u x(k)", "\"1\"\t\t\n\"2\"\t\t\n", "1\n2\n"},
        {"SELECT x.ra FROM r x(ra, rb, rc)", nullptr, nullptr},
        {"SELECT x.k FROM u x(k, l, m)", nullptr, nullptr},
    };
    const std::map<std::string, std::string> refusals = {
        {"SELECT rb FROM r x(rb)",
         "In statement ending at line 2:\nError: Attribute 'rb' is ambiguous.\n"
         "       Correlation x has more than one column of that name.\n"},
        {"SELECT x.ra FROM r x(ra, rb, rc)",
         "In statement ending at line 2:\nError: The column list of correlation x names 3 columns, but relation r "
         "has 2.\n"},
        {"SELECT x.k FROM u x(k, l, m)",
         "In statement ending at line 2:\nError: The column list of correlation x names 3 columns, but relation u "
         "has 2.\n"},
    };
    for (const bool importFirst : {true, false}) {
        SCOPED_TRACE(importFirst ? "import read first" : "import read last");
        for (const Answered& a : answered) {
            const std::pair<std::string, std::string> program{"prog.dl", imports},
                file{"query.sql", "DATALOG SCHEMA r(ra, rb);\n" + std::string(a.query) + ";\n"};
            const RUN run = ws->runFiles(importFirst ? std::vector{program, file} : std::vector{file, program}, {"-FS"});
            EXPECT_EQ(run.out, a.rows ? a.rows : "") << a.query;
            EXPECT_EQ(run.err, a.rows ? "" : refusals.at(a.query)) << a.query;
            EXPECT_EQ(run.status, a.rows ? 0 : 1) << a.query;
        }
    }
    if (GetParam() != DATABASE::POSTGRES) return;
    for (const Answered& a : answered) {
        const std::string query =
            "WITH r(ra, rb) AS (SELECT a1, a2 FROM @src), u AS (SELECT a1, a2 FROM @src) " + std::string(a.query);
        if (a.rows) EXPECT_EQ(sql(query + " ORDER BY 1;"), a.tuples) << query;
        else EXPECT_NE(ws->refusedSql(query + ";"), "") << query;
    }
}

TEST_P(Database, ReplaceClauseDeletesFirst) {
    struct CASE {
        const char* replace;
        const char* rows;  // the table afterwards
        const char* err;
    };
    const CASE cases[] = {
        {"", "new\nx\ny\n", ""},
        {", \"REPLACE\"", "new\n", ""},
        {", \"  REPLACE WHERE a1 = 'x'\"", "new\ny\n", ""},
        {", \"REPLACE WHERE a1 = 'nothing'\"", "new\nx\ny\n", ""},
        {", \"REPLACEX\"", "x\ny\n", "ODBC: error in the writing of REPLACE.\nError during ODBC export.\n"},
        {", \"replace\"", "x\ny\n", "ODBC: error in the writing of REPLACE.\nError during ODBC export.\n"},
        {", \"REPLACE WHERE nosuchcolumn = 1\"", "x\ny\n",
         "ODBC error (Delete, -1)\nError during ODBC deletion.\nError during ODBC export.\n"},
    };
    // Every case on a table of its own, all in one run; the messages come
    // in the order of the directives.
    std::string seed, program = "k(new).\n", err, check, rows;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const std::string table = "@kept" + std::to_string(i);
        seed += "CREATE TABLE " + table + "(a1 VARCHAR(255)); INSERT INTO " + table + " VALUES('x'), ('y');\n";
        program += "#export(testdb, \"<user>\", \"<password>\", k, " + table + cases[i].replace + ").\n";
        err += cases[i].err;
        check += "SELECT '" + table + "'; SELECT a1 FROM " + table + " ORDER BY a1;\n";
        rows += ws->expand(table) + "\n" + cases[i].rows;
    }
    sql(seed);
    const RUN r = run(program);
    EXPECT_EQ(r.out, "{k(new)}\n");
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sql(check), rows);
}

// With no atom to write, a REPLACE deletion stands only where the export
// ran to its end: the program has the predicate and the table has a column
// per argument, so the table holds the empty result (the directive still
// reports that it wrote nothing). A predicate the program does not have,
// #exportQueryResult (which names none) and a table of another column
// count are exports that never ran: the table keeps its rows.
TEST_P(Database, ReplaceDeletesOnlyForAnExportThatRan) {
    struct CASE {
        const char* predicate;  // "" for #exportQueryResult
        const char* columns;    // of the table, seeded with 7 and 8 in a1; "" for no table
        const char* replace;
        const char* rows;  // a1 of the table afterwards; null: there is no table
        std::string err;   // "%t" for the table's name
    };
    const std::string otherArity =
        "\nWARNING: table %t exists but with different arity.\n" + std::string(ExportFailed);
    const std::string deleteFailed =
        "ODBC error (Delete, -1)\nError during ODBC deletion.\n" + std::string(ExportFailed);
    const CASE cases[] = {
        // r has no atoms: the empty result.
        {"r", "a1 INTEGER", ", \"REPLACE\"", "", ExportFailed},
        {"r", "a1 INTEGER", ", \"REPLACE WHERE a1 = 8\"", "7\n", ExportFailed},
        // Exports that never ran.
        {"dd", "a1 INTEGER", ", \"REPLACE\"", "7\n8\n", ExportFailed},
        {"", "a1 INTEGER", ", \"REPLACE\"", "7\n8\n", ExportFailed},
        {"", "a1 INTEGER", ", \"REPLACE WHERE a1 = 8\"", "7\n8\n", ExportFailed},
        {"r", "a1 INTEGER, a2 INTEGER", ", \"REPLACE\"", "7\n8\n", ExportFailed},
        {"r", "a1 INTEGER, a2 INTEGER", ", \"REPLACE WHERE a1 = 8\"", "7\n8\n", ExportFailed},
        {"d", "a1 INTEGER, a2 INTEGER", ", \"REPLACE\"", "7\n8\n", otherArity},
        // No table: the deletion fails, and nothing to write makes none.
        {"r", "", ", \"REPLACE\"", nullptr, deleteFailed},
        {"r", "", "", nullptr, ExportFailed},
    };
    // Every case on a table of its own, all in one run; the messages come
    // in the order of the directives.
    std::string seed, program = "d(1). d(2). r(X) :- d(X), X > 5.\n", err, check, rows, made;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const CASE& c = cases[i];
        const std::string table = "@empty" + std::to_string(i);
        if (*c.columns) {
            const bool two = std::strstr(c.columns, "a2") != nullptr;
            seed += "CREATE TABLE " + table + "(" + c.columns + "); INSERT INTO " + table +
                    (two ? " VALUES(7, 1), (8, 2);\n" : " VALUES(7), (8);\n");
        }
        program += *c.predicate ? "#export(testdb, \"<user>\", \"<password>\", " + std::string(c.predicate) + ", "
                                : std::string("#exportQueryResult(testdb, \"<user>\", \"<password>\", ");
        program += table + c.replace + ").\n";
        std::string message = c.err;
        if (const size_t at = message.find("%t"); at != std::string::npos)
            message.replace(at, 2, ws->expand(table));
        err += message;
        if (c.rows) {
            check += "SELECT '" + table + "'; SELECT a1 FROM " + table + " ORDER BY a1;\n";
            rows += ws->expand(table) + "\n" + c.rows;
        } else {
            made += "CREATE TABLE " + table + "(a1 INTEGER);\n";
        }
    }
    sql(seed);
    const RUN r = run(program);
    EXPECT_EQ(r.out, "{d(1), d(2)}\n");
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sql(check), rows);
    // Fails when the export made a table.
    sql(made);
}

TEST_P(Database, AFailedExportLeavesTheTableAsItWas) {
    // The third row breaks the table's check: the deletion of REPLACE and
    // the rows written before it are undone.
    sql("CREATE TABLE @guarded(a1 VARCHAR(255), a2 INTEGER CHECK (a2 < 100));"
        "INSERT INTO @guarded VALUES('keep', 1);");
    const std::string program = "k(a, 1). k(b, 2). k(c, 500). k(d, 3).\n"
                                "#export(testdb, \"<user>\", \"<password>\", k, @guarded, \"REPLACE\").\n";
    const RUN r = run(program);
    EXPECT_EQ(r.err, "ODBC error (Insert, -1)\nError during ODBC export.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sql("SELECT a1, a2 FROM @guarded;"), "keep|1\n");
    // A table created by the failed export is gone too, and a later export
    // in the same run still runs.
    const RUN created = run("k(a, 1). k(b, 2).\n"
                            "#export(testdb, \"<user>\", \"<password>\", k, @guarded, \"REPLACE\").\n"
                            "#export(testdb, \"<user>\", \"<password>\", k, @made).\n");
    EXPECT_EQ(created.err, "");
    EXPECT_EQ(sql("SELECT a1, a2 FROM @guarded ORDER BY a2;"), "a|1\nb|2\n");
    EXPECT_EQ(sql("SELECT a1, a2 FROM @made ORDER BY a2;"), "a|1\nb|2\n");
}

// Rows are written in batches of many rows per execution, each statement
// naming many rows where the database takes that: every row of several
// batches arrives once with its own values, also the rows left over after
// the last whole statement, and a row that fails in a later batch undoes
// the batches before it as well.
TEST_P(Database, ExportsInBatchesKeepEveryRowAndTheTransaction) {
    constexpr int Rows = 25037;  // more than two batches, the last one partial and not of whole statements
    std::string program;
    for (int i = 1; i <= Rows; ++i) program += "k(n" + std::to_string(i) + ", " + std::to_string(i) + "). ";
    const RUN written = run(program + "\n#export(testdb, \"<user>\", \"<password>\", k, @many).\n");
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(sql("SELECT count(*), sum(a2), count(DISTINCT a2) FROM @many;"),
              std::to_string(Rows) + "|" + std::to_string(int64_t(Rows) * (Rows + 1) / 2) + "|" +
                  std::to_string(Rows) + "\n");
    EXPECT_EQ(sql("SELECT count(*) FROM @many WHERE a1 = 'n' || a2;"), std::to_string(Rows) + "\n");

    // One row breaks the table's check; the rows are written in the order
    // of the facts, so it fails in a later batch: in the middle, or among
    // the rows left over at the end.
    for (const int broken : {1200, 12000, Rows - 3}) {
        SCOPED_TRACE(broken);
        sql("DROP TABLE IF EXISTS @checked; CREATE TABLE @checked(a1 VARCHAR(255), a2 INTEGER CHECK (a2 <> " +
            std::to_string(broken) + ")); INSERT INTO @checked VALUES('keep', 1);");
        const RUN failed =
            run(program + "\n#export(testdb, \"<user>\", \"<password>\", k, @checked, \"REPLACE\").\n");
        EXPECT_EQ(failed.err, "ODBC error (Insert, -1)\n" + std::string(ExportFailed));
        EXPECT_EQ(failed.status, 0);
        EXPECT_EQ(sql("SELECT a1, a2 FROM @checked;"), "keep|1\n");
    }
}

TEST_P(Database, ValuesNeverBecomeSql) {
    seedPeople();
    sql("CREATE TABLE @nums(a1 INTEGER); INSERT INTO @nums VALUES(1);");
    // Pasted into the statement text, this constant would add a second row
    // holding the number of people.
    run("n(\"1), ((SELECT count(*) FROM @people))\").\n"
        "#export(testdb, \"<user>\", \"<password>\", n, @nums).\n");
    EXPECT_EQ(sql("SELECT count(*) FROM @nums WHERE a1 = 2;"), "0\n");
    EXPECT_LE(std::stoi(sql("SELECT count(*) FROM @nums;")), 2);
    // Text that closes a quote and adds a statement is stored as it is.
    const RUN r = run("t(\"x'); DROP TABLE @people; --\").\n"
                      "#export(testdb, \"<user>\", \"<password>\", t, @texts).\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(sql("SELECT a1 FROM @texts;"), "x'); DROP TABLE " + ws->expand("@people") + "; --\n");
    EXPECT_EQ(sql("SELECT count(*) FROM @people;"), "2\n");
    // A table name must be an identifier; nothing is run with another one.
    const RUN badName = run("t(a).\n#export(testdb, \"<user>\", \"<password>\", t, \"@people; DROP\").\n");
    EXPECT_EQ(badName.err, "ODBC: the table name \"" + ws->expand("@people") +
                               "; DROP\" is not an identifier.\nError during ODBC export.\n");
    EXPECT_EQ(sql("SELECT count(*) FROM @people;"), "2\n");
}

TEST_P(Database, DoubleQuotesAreDroppedOnlyWhenTheyEnclose) {
    sql("CREATE TABLE @quotes(a1 VARCHAR(255)); INSERT INTO @quotes VALUES('say \"hi\"');");
    const RUN r = run("#import(testdb, \"<user>\", \"<password>\", \"SELECT a1 FROM @quotes\", c, type: CONST).\n"
                      "#import(testdb, \"<user>\", \"<password>\", \"SELECT a1 FROM @quotes\", q, type: Q_CONST).\n"
                      "#export(testdb, \"<user>\", \"<password>\", c, @from_const).\n"
                      "#export(testdb, \"<user>\", \"<password>\", q, @from_quoted).\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(sql("SELECT a1 FROM @from_const;"), "say \"hi\"\n");
    EXPECT_EQ(sql("SELECT a1 FROM @from_quoted;"), "say \"hi\"\n");
}

TEST_P(Database, ExistingTablesAreFoundByNameInAnyLetterCase) {
    sql("CREATE TABLE @mixed(a1 VARCHAR(255), a2 INTEGER); CREATE TABLE @mixedx(a1 INTEGER);"
        "CREATE TABLE @wide(a1 INTEGER, a2 INTEGER, a3 INTEGER);");
    // Found in another letter case: no CREATE TABLE, which would fail.
    const RUN found = run("m(a, 1).\n#export(testdb, \"<user>\", \"<password>\", m, @MIXED).\n");
    EXPECT_EQ(found.err, "");
    EXPECT_EQ(sql("SELECT a1, a2 FROM @mixed;"), "a|1\n");
    // A table whose name only begins with the name is another table.
    const RUN prefix = run("m(a).\n#export(testdb, \"<user>\", \"<password>\", m, @mixe).\n");
    EXPECT_EQ(prefix.err, "");
    EXPECT_EQ(sql("SELECT a1 FROM @mixe;"), "a\n");
    const RUN other = run("m(a, 1).\n#export(testdb, \"<user>\", \"<password>\", m, @wide).\n");
    EXPECT_EQ(other.err, "\nWARNING: table " + ws->expand("@wide") + " exists but with different arity.\n" +
                             ExportFailed);
    EXPECT_EQ(sql("SELECT count(*) FROM @wide;"), "0\n");
}

TEST_P(Database, OnlyTheFirstPrintedAnswerSetIsExported) {
    const RUN r = run("p(1) v p(2).\n#export(testdb, \"<user>\", \"<password>\", p, @first).\n", {"-n=0"});
    ASSERT_EQ(r.status, 0);
    const std::string firstLine = r.out.substr(0, r.out.find('\n'));
    ASSERT_TRUE(firstLine == "{p(1)}" || firstLine == "{p(2)}") << r.out;
    EXPECT_NE(r.out.find("}\n{"), std::string::npos) << "two answer sets expected: " << r.out;
    EXPECT_EQ(sql("SELECT a1 FROM @first;"), firstLine.substr(3, 1) + "\n");
    // No answer set, no export.
    const RUN none = run("a.\n:- a.\n#export(testdb, \"<user>\", \"<password>\", a, @never).\n");
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");
    sql("CREATE TABLE @never(a1 INTEGER);");  // fails when the export made it
}

TEST_P(Database, FactsAreExportedOnlyWithFactsInTheOutput) {
    const std::string program = "k(a). k(b). d(X) :- k(X).\n"
                                "#export(testdb, \"<user>\", \"<password>\", k, @facts).\n"
                                "#export(testdb, \"<user>\", \"<password>\", d, @derived).\n"
                                "#exportQueryResult(testdb, \"<user>\", \"<password>\", @queried, \"REPLACE\").\n";
    sql("CREATE TABLE @queried(a1 VARCHAR(255)); INSERT INTO @queried VALUES('stale');");
    const RUN withFacts = run(program);
    EXPECT_EQ(withFacts.err, ExportFailed);  // the query result names no predicate
    EXPECT_EQ(sql("SELECT a1 FROM @facts ORDER BY a1;"), "a\nb\n");
    EXPECT_EQ(sql("SELECT a1 FROM @derived ORDER BY a1;"), "a\nb\n");
    // ... and so writes nothing: its table keeps its rows.
    EXPECT_EQ(sql("SELECT a1 FROM @queried;"), "stale\n");
    sql("DROP TABLE @facts; DROP TABLE @derived;");
    const RUN noFacts = run(program, {"-nofacts"});
    EXPECT_EQ(noFacts.out, "{d(a), d(b)}\n");
    EXPECT_EQ(noFacts.err, std::string(ExportFailed) + ExportFailed);
    EXPECT_EQ(sql("SELECT a1 FROM @derived ORDER BY a1;"), "a\nb\n");
    EXPECT_EQ(sql("SELECT a1 FROM @queried;"), "stale\n");
    // Nothing of k was written: the table was not made.
    sql("CREATE TABLE @facts(a1 INTEGER);");
}

TEST_P(Database, TermsOtherThanConstantsAndIntegersAreRefused) {
    const RUN r = run("f(g(a)). f(b).\n#export(testdb, \"<user>\", \"<password>\", f, @terms).\n");
    EXPECT_EQ(r.err, "ODBC: f(g(a)) cannot be exported: only constants and integers can be written.\n" +
                         std::string(ExportFailed));
    EXPECT_EQ(r.status, 0);
}

// A value written into a binary column is the text of the constant or
// integer, stored as the database stores that text written in an INSERT
// (PostgreSQL reads it as bytea text, SQLite keeps it as text), not read as
// hexadecimal digits: "hello" is not the two bytes 8e fc. Each binary
// column type that a driver reports is tried (SQLite's BLOB, VARBINARY and
// LONGVARBINARY columns are BINARY, VARBINARY and LONGVARBINARY to ODBC,
// PostgreSQL's bytea is LONGVARBINARY), each table beside one filled by
// plain INSERTs of the same texts; the integer column is written as ever,
// and the REPLACE deletion comes first.
TEST_P(Database, BinaryColumnsStoreTheTextAsAnInsertDoes) {
    const bool sqlite = GetParam() == DATABASE::SQLITE;
    const std::vector<std::string> types =
        sqlite ? std::vector<std::string>{"BLOB", "VARBINARY(20)", "LONGVARBINARY"} : std::vector<std::string>{"BYTEA"};
    struct VALUE {
        const char* program;  // as written in the program
        const char* literal;  // the same text as an SQL literal
    };
    const VALUE values[] = {
        {"\"hello\"", "'hello'"}, {"hello", "'hello'"}, {"\"ab\"", "'ab'"},     {"\"41\"", "'41'"},
        {"7", "'7'"},             {"\"\"", "''"},       {"\"ab  \"", "'ab  '"}, {"\"O'Neil\"", "'O''Neil'"},
        {"\"\\x41\"", "'\\x41'"}, {"\"\xc3\xbcn\xc3\xaf\"", "'\xc3\xbcn\xc3\xaf'"},
    };
    // How the column is read back: its bytes, and on SQLite its storage class.
    const std::string shown = sqlite ? "typeof(a1), hex(a1)" : "a1";
    std::string seed, program;
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i)
        program += "p(" + std::string(values[i].program) + ", " + std::to_string(i + 1) + ").\n";
    for (size_t k = 0; k < types.size(); ++k) {
        const std::string table = "@bin" + std::to_string(k), inserted = "@ins" + std::to_string(k);
        seed += "CREATE TABLE " + table + "(a1 " + types[k] + ", a2 INTEGER); INSERT INTO " + table +
                " VALUES('old', 0);\nCREATE TABLE " + inserted + "(a1 " + types[k] + ", a2 INTEGER);\n";
        for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i)
            seed += "INSERT INTO " + inserted + " VALUES(" + values[i].literal + ", " + std::to_string(i + 1) + ");\n";
        program += "#export(testdb, \"<user>\", \"<password>\", p, " + table + ", \"REPLACE\").\n";
    }
    sql(seed);
    const RUN r = run(program);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    auto read = [&](const std::string& table) {
        return sql("SELECT a2, " + shown + " FROM " + table + " ORDER BY a2;");
    };
    for (size_t k = 0; k < types.size(); ++k) {
        SCOPED_TRACE(types[k]);
        EXPECT_EQ(read("@bin" + std::to_string(k)), read("@ins" + std::to_string(k)));
    }
    if (sqlite) return;
    EXPECT_EQ(sql("SELECT a1 FROM @bin0 WHERE a2 = 1;"), "\\x68656c6c6f\n");
    // A text that the column does not take (a backslash in bytea text
    // begins an escape) is refused, as its INSERT would be: the export
    // fails and the table keeps its rows.
    sql("CREATE TABLE @refused(a1 BYTEA, a2 INTEGER); INSERT INTO @refused VALUES('old', 0);");
    const RUN refused = run("q(\"ab\", 1). q(\"a\\b\", 2). q(\"cd\", 3).\n"
                            "#export(testdb, \"<user>\", \"<password>\", q, @refused, \"REPLACE\").\n");
    EXPECT_EQ(refused.err, "ODBC error (Insert, -1)\n" + std::string(ExportFailed));
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(sql("SELECT a2, a1 FROM @refused;"), "0|\\x6f6c64\n");
}

// A value written into a date, time or timestamp column is the text of the
// constant or integer, read by the database as it reads that text quoted in
// an INSERT, not by the driver on the way: the PostgreSQL driver stored
// "2024-01-02T10:00" as midnight, "2024-01-02 BC" in our era and "10:00 PM"
// as 10:00, and refused "20240102" and "Jan 2 2024". Each column type beside
// a table filled by plain INSERTs of the same texts, written from facts and
// from rows imported from a text column; the REPLACE deletion comes first.
// (SQLite's DATE, TIME, TIMESTAMP and DATETIME columns are DATE, TIME and
// TIMESTAMP to ODBC; PostgreSQL's timestamptz is TIMESTAMP.)
TEST_P(Database, DateAndTimeColumnsStoreTheTextAsAnInsertDoes) {
    const bool sqlite = GetParam() == DATABASE::SQLITE;
    // The texts, quoted as in the program, or an integer.
    const std::vector<std::string> dates = {
        "\"2024-01-02\"", "\"2024-1-2\"", "\"2024-01-02T10:00\"", "\"20240102\"", "\"Jan 2 2024\"",
        "\"2024-01-02 BC\"", "\"J2460312\"", "\"epoch\"", "\"infinity\"", "20240102"};
    std::vector<std::string> timestamps = dates;
    for (const char* text : {"\"2024-01-02 23:59:59.9999999\"", "\"2024-01-02 10:00:00.123456\"",
                             "\"2024-01-02 10:00:00+02\"", "\"2024-01-02 10:00 PM\""})
        timestamps.push_back(text);
    const std::vector<std::string> times = {"\"10:00:00\"",   "\"10:00\"",    "\"1000\"",     "\"10:00 PM\"",
                                            "\"10:00:00.5\"", "\"allballs\"", "\"24:00:00\"",
                                            "\"2024-01-02 10:00:00\""};
    struct COLUMN {
        const char* type;
        const std::vector<std::string>& values;
    };
    const std::vector<COLUMN> columns =
        sqlite ? std::vector<COLUMN>{{"DATE", dates}, {"TIME", times}, {"TIMESTAMP", timestamps},
                                     {"DATETIME", timestamps}}
               : std::vector<COLUMN>{{"DATE", dates},
                                     {"TIME", times},
                                     {"TIMESTAMP", timestamps},
                                     {"TIMESTAMP(0)", timestamps},
                                     {"TIMESTAMPTZ", timestamps}};
    // The value as an SQL literal: its text in single quotes.
    auto literal = [](const std::string& value) {
        return "'" + (value[0] == '"' ? value.substr(1, value.size() - 2) : value) + "'";
    };
    std::string seed, program;
    for (size_t k = 0; k < columns.size(); ++k) {
        const COLUMN& c = columns[k];
        const std::string n = std::to_string(k), columnsOf = "(a1 " + std::string(c.type) + ", a2 INTEGER);\n";
        seed += "CREATE TABLE @facts" + n + columnsOf + "INSERT INTO @facts" + n + " VALUES(" + literal(c.values[0]) +
                ", 0);\nCREATE TABLE @imported" + n + columnsOf + "CREATE TABLE @ins" + n + columnsOf +
                "CREATE TABLE @texts" + n + "(a1 VARCHAR(40), a2 INTEGER);\n";
        for (size_t i = 0; i < c.values.size(); ++i) {
            std::string row = "(";
            row += literal(c.values[i]) + ", " + std::to_string(i + 1) + ");\n";
            seed += "INSERT INTO @ins" + n + " VALUES" + row + "INSERT INTO @texts" + n + " VALUES" + row;
            program += "p" + n + "(" + c.values[i] + ", " + std::to_string(i + 1) + ").\n";
        }
        program += "#import(testdb, \"<user>\", \"<password>\", \"SELECT a1, a2 FROM @texts" + n + "\", i" + n +
                   ").\n#export(testdb, \"<user>\", \"<password>\", p" + n + ", @facts" + n +
                   ", \"REPLACE\").\n#export(testdb, \"<user>\", \"<password>\", i" + n + ", @imported" + n + ").\n";
    }
    sql(seed);
    const RUN r = run(program);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // How a column is read back: as the database shows it, and on SQLite
    // with its storage class.
    const std::string shown = sqlite ? "typeof(a1), a1" : "a1";
    auto read = [&](const std::string& table) {
        return sql("SELECT a2, " + shown + " FROM " + table + " ORDER BY a2;");
    };
    for (size_t k = 0; k < columns.size(); ++k) {
        SCOPED_TRACE(columns[k].type);
        const std::string n = std::to_string(k), inserted = read("@ins" + n);
        EXPECT_EQ(read("@facts" + n), inserted);
        EXPECT_EQ(read("@imported" + n), inserted);
    }
    if (sqlite) return;
    // A text the column does not take is refused, as its INSERT would be
    // (the driver stored these as 2024-01-02, 10:00:00, 00:00:00 and
    // 2024-01-02 10:00:00): the export fails, after the rows before it, and
    // the table keeps its rows, the one REPLACE deleted too.
    struct REFUSED {
        const char* type;
        const char* good;  // a text the column takes
        const char* bad;   // as written in the program
    };
    const REFUSED refused[] = {
        {"DATE", "2024-01-02", "\"2024-01-02x\""},
        {"TIME", "10:00:00", "\"10:00:00xyz\""},
        {"TIME", "10:00:00", "10"},
        {"TIMESTAMP", "2024-01-02 10:00:00", "\"2024-01-02 10:00:00zz\""},
    };
    std::string kept, err;
    program.clear();
    for (size_t k = 0; k < sizeof refused / sizeof refused[0]; ++k) {
        const REFUSED& c = refused[k];
        const std::string n = std::to_string(k), table = "@refused" + n, good = "\"" + std::string(c.good) + "\"";
        sql("CREATE TABLE " + table + "(a1 " + c.type + ", a2 INTEGER); INSERT INTO " + table + " VALUES('" +
            c.good + "', 0);");
        kept += read(table);
        program += "q" + n + "(" + good + ", 1). q" + n + "(" + c.bad + ", 2). q" + n + "(" + good + ", 3).\n" +
                   "#export(testdb, \"<user>\", \"<password>\", q" + n + ", " + table + ", \"REPLACE\").\n";
        err += "ODBC error (Insert, -1)\n" + std::string(ExportFailed);
    }
    const RUN failed = run(program);
    EXPECT_EQ(failed.err, err);
    EXPECT_EQ(failed.status, 0);
    std::string now;
    for (size_t k = 0; k < sizeof refused / sizeof refused[0]; ++k) now += read("@refused" + std::to_string(k));
    EXPECT_EQ(now, kept);
}

INSTANTIATE_TEST_SUITE_P(Databases, Database, ::testing::Values(DATABASE::SQLITE, DATABASE::POSTGRES),
                         [](const ::testing::TestParamInfo<DATABASE>& info) { return databaseName(info.param); });

// PostgreSQL checks user and password; SQLite ignores them.
class Postgres : public ::testing::Test {
protected:
    void SetUp() override {
        ws = std::make_unique<DATABASE_WORKSPACE>(DATABASE::POSTGRES);
        ASSERT_EQ(ws->problem(), "");
    }
    std::unique_ptr<DATABASE_WORKSPACE> ws;
};

TEST_F(Postgres, EachUserAndPasswordHasItsOwnConnection) {
    ws->sql("CREATE TABLE @people(a1 VARCHAR(255)); INSERT INTO @people VALUES('Smith');");
    // Imports of one data source run the one read last first: the right
    // password connects, and the wrong one after it must not ride on that
    // connection.
    const RUN r = ws->run("#import(testdb, \"<user>\", \"wrong-password\", \"SELECT a1 FROM @people\", q).\n"
                          "#import(testdb, \"<user>\", \"<password>\", \"SELECT a1 FROM @people\", p).\n",
                          {"-v", "-stats"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ODBC error (SQLConnect, -1)\nError during ODBC connect.\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("wrong-password"), std::string::npos);
    EXPECT_EQ(r.err.find("wrong-password"), std::string::npos);
    // The same with the credentials the other way round for an export.
    const RUN e = ws->run("p(a).\n#export(testdb, \"<user>\", \"<password>\", p, @ok).\n"
                          "#export(testdb, \"<user>\", \"wrong-password\", p, @refused).\n");
    EXPECT_EQ(e.err, "ODBC error (SQLConnect, -1)\nError during ODBC connect.\n");
    EXPECT_EQ(ws->sql("SELECT a1 FROM @ok;"), "a\n");
}

TEST_F(Postgres, PasswordsAreNotShownWhenStatementsFail) {
    ws->sql("CREATE TABLE @nums(a1 INTEGER);");
    const RUN r = ws->run("n(abc).\n"
                          "#import(testdb, \"<user>\", \"<password>\", \"SELECT nosuchcolumn FROM @nums\", p).\n"
                          "#export(testdb, \"<user>\", \"<password>\", n, @nums).\n",
                          {"-v", "-stats"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ODBC error (Select, -1)\nError during ODBC Import.\n"), std::string::npos) << r.err;
    // run() itself checks both outputs for the password.
}

// An existing table is described by a query that returns no row: the
// driver fetches the whole result of a query when it runs, so a plain
// SELECT * would read every row of the table. Here the rows of the table
// are guarded against the user who exports: reading one raises an error.
TEST_F(Postgres, TablesAreDescribedWithoutReadingRows) {
    ws->sql("CREATE TABLE @guarded(a1 INTEGER); INSERT INTO @guarded VALUES(13);"
            "CREATE FUNCTION @unread() RETURNS boolean LANGUAGE plpgsql VOLATILE AS "
            "$$ BEGIN RAISE EXCEPTION 'a row was read'; END $$;"
            "ALTER TABLE @guarded ENABLE ROW LEVEL SECURITY;"
            "CREATE POLICY @reads ON @guarded FOR SELECT USING (@unread());"
            "CREATE POLICY @writes ON @guarded FOR INSERT WITH CHECK (true);"
            "CREATE ROLE @writer LOGIN PASSWORD 'writer-secret';"
            "GRANT SELECT, INSERT ON @guarded TO @writer;");
    const RUN r = ws->run("p(3).\n#export(testdb, \"@writer\", \"writer-secret\", p, @guarded).\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The server's own user is not held back by the guard.
    EXPECT_EQ(ws->sql("SELECT a1 FROM @guarded ORDER BY a1;"), "3\n13\n");
}

// The rows of a batch go to PostgreSQL as one array per column, or one
// array of the table's row type (for a column that is an array itself),
// where the table's columns allow it; a table with a binary column keeps
// one INSERT row per parameter set. The same values written both ways
// into columns of the same type must be stored alike, and a value that a
// column does not take must fail both ways alike: the binary column of the
// second table is there only to keep its rows on the row-at-a-time path.
// (The driver reads text for date and timestamp columns itself, so that
// "2024-01-05T10:00" becomes midnight: such columns keep that path too.)
TEST_F(Postgres, BatchArraysStoreWhatRowAtATimeInsertsStore) {
    const std::string longText = std::string(50000, 'x') + "\\,{}()' \\" + std::string(50000, 'y');
    struct CASE {
        const char* type;
        std::vector<std::string> values;  // as written in the program
    };
    const std::vector<CASE> cases = {
        {"TEXT",
         {"abc", "7", "\"O'Neil\"", "\"back\\slash\\\"", "\"a,b\"", "\"{1,2}\"", "\"(a,b)\"", "\"\"", "\" \"",
          "\"  two  \"", "\"\xc3\xbcn\xc3\xaf\xe2\x82\xac \xe6\x97\xa5\"", "\"NULL\"", "\"null\"", "\"a\nb\"",
          "\"tab\there\"", "\"\\\\x41\"", "\"" + longText + "\""}},
        {"VARCHAR(8)", {"\"abc\"", "\"abcdefgh   \"", "\"\"", "\" a b \""}},
        {"CHAR(5)", {"\"ab\"", "\"abcde  \"", "\"\""}},
        {"INTEGER", {"7", "0", "\"-7\"", "\"  42  \"", "\"+5\"", "\"-2147483648\""}},
        {"BIGINT", {"\"9223372036854775807\"", "\"-5\""}},
        {"SMALLINT", {"\"-32768\"", "\" 5\""}},
        {"NUMERIC(6,2)", {"\"1.005\"", "\"-0\"", "\"1234.5\"", "\"1e2\"", "\" 12.50 \""}},
        {"REAL", {"\"1.5\"", "\"1e-3\"", "\"NaN\"", "\"-Infinity\"", "\"3.4e38\""}},
        {"DOUBLE PRECISION", {"\"0.1\"", "\"1e308\"", "\"  -1.5e3 \""}},
        {"DATE", {"\"2024-01-05\"", "\"1999-12-31\""}},
        {"TIMESTAMP", {"\"2024-01-05 10:00:00.123456\"", "\"2024-01-05T10:00\""}},
        {"UUID", {"\"A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11\"", "\"{a0eebc99-9c0b4ef8-bb6d6bb9-bd380a11}\""}},
        {"BOOLEAN", {"\"t\"", "\"yes\"", "\"0\"", "\" on \""}},
        {"INTERVAL", {"\"1 day\"", "\"7\"", "\"P1D\""}},
        {"JSON", {"\"[1, 2]\"", "\"  null \"", "\"{}\""}},
        {"INTEGER[]", {"\"{1,2}\"", "\"{}\"", "\"{NULL}\""}},
        {"TIME", {"\"10:00\"", "\"23:59:59.5\""}},
        {"NUMERIC", {"\"1.005\"", "\" 1e-20 \"", "\"NaN\""}},
        {"VARCHAR", {"\"free\"", "\" \""}},
        {"CHAR", {"\"a\"", "\"b  \""}},
        {"NAME", {"\"ab c\""}},
        {"INTERVAL HOUR TO MINUTE", {"\"7\"", "\"1 day 2:03:04\""}},
        {"INTERVAL HOUR TO MINUTE[]", {"\"{7}\""}},
        {"VARCHAR(3)[]", {"\"{abc,\\x,a   }\"", "\"{}\""}},
    };
    // Values the column refuses: each breaks an export of good rows.
    const std::vector<CASE> refused = {
        {"INTEGER", {"\"1.5\"", "\"2147483648\"", "abc", "\"\"", "\"1e3\"", "\"0x1F\""}},
        {"VARCHAR(8)", {"\"abcdefghi\""}},
        {"CHAR(5)", {"\"abcdef\""}},
        {"NUMERIC(6,2)", {"\"12345.678\""}},
        {"DATE", {"\"2024-02-30\""}},
        {"REAL", {"\"1e39\"", "\"1,5\""}},
        {"SMALLINT", {"\"32768\""}},
        {"CHAR", {"\"ab\""}},
        {"VARCHAR(3)[]", {"\"{abcd}\""}},
        {"UUID", {"xyz"}},
        {"BOOLEAN", {"\"maybe\""}},
        {"INTEGER[]", {"\"{1,\""}},
    };
    std::string setup, program;
    // Writes table pair `name` of column type `type` with the values; with
    // `seeded`, both tables start with one row that must stay alone.
    auto add = [&](const std::string& name, const char* type, const std::vector<std::string>& values, bool seeded) {
        setup += "CREATE TABLE @rows_" + name + "(a1 INTEGER, a2 " + type + ", a3 BYTEA);" + "CREATE TABLE @arrays_" +
                 name + "(a1 INTEGER, a2 " + type + ");";
        if (seeded)
            setup += "INSERT INTO @rows_" + name + " VALUES(0, NULL, NULL); INSERT INTO @arrays_" + name +
                     " VALUES(0, NULL);";
        for (size_t i = 0; i < values.size(); ++i)
            program += "v_" + name + "(" + std::to_string(i + 1) + ", " + values[i] + ").\n";
        program += "r_" + name + "(I, V, 0) :- v_" + name + "(I, V).\na_" + name + "(I, V) :- v_" + name +
                   "(I, V).\n#export(testdb, \"<user>\", \"<password>\", r_" + name + ", @rows_" + name +
                   ").\n#export(testdb, \"<user>\", \"<password>\", a_" + name + ", @arrays_" + name + ").\n";
    };
    for (size_t k = 0; k < cases.size(); ++k) add(std::to_string(k), cases[k].type, cases[k].values, false);
    std::string refusals;
    for (size_t k = 0; k < refused.size(); ++k)
        for (size_t j = 0; j < refused[k].values.size(); ++j) {
            // The refused value among good ones of the first case of its
            // type.
            std::vector<std::string> values;
            for (const CASE& c : cases)
                if (std::string(c.type) == refused[k].type && values.empty()) values = c.values;
            values.insert(values.begin() + std::ptrdiff_t(values.size() / 2), refused[k].values[j]);
            add("bad" + std::to_string(k) + "_" + std::to_string(j), refused[k].type, values, true);
            refusals += "ODBC error (Insert, -1)\n" + std::string(ExportFailed) + "ODBC error (Insert, -1)\n" +
                        ExportFailed;
        }
    // Values with double quotes inside come from an import only.
    setup += "CREATE TABLE @quoted(a1 INTEGER, a2 TEXT); INSERT INTO @quoted VALUES"
             "(1, 'say \"hi\"'), (2, 'a\\\"b'), (3, '\"(x'), (4, 'y)\"'), (5, '{\"}');";
    program += "#import(testdb, \"<user>\", \"<password>\", \"SELECT a1, a2 FROM @quoted\", v_quoted, "
               "type: U_INT, CONST).\n";
    add("quoted", "TEXT", {}, false);
    ws->sql(setup);
    const RUN r = ws->run(program);
    EXPECT_EQ(r.err, refusals);
    EXPECT_EQ(r.status, 0);
    // Every table is read back in one run of the client: the rows of each
    // query follow a line that names it.
    std::string reads;
    std::vector<std::string> labels;
    auto read = [&](const std::string& label, const std::string& query) {
        reads += "SELECT '==> " + label + "'; " + query + "\n";
        labels.push_back(label);
    };
    std::vector<std::pair<std::string, size_t>> compared;  // table pair, rows
    auto compare = [&](const std::string& name, size_t rows) {
        read("arrays_" + name, "SELECT a1, a2 FROM @arrays_" + name + " ORDER BY a1;");
        read("rows_" + name, "SELECT a1, a2 FROM @rows_" + name + " ORDER BY a1;");
        read("count_" + name, "SELECT count(*) FROM @arrays_" + name + ";");
        compared.emplace_back(name, rows);
    };
    for (size_t k = 0; k < cases.size(); ++k) compare(std::to_string(k), cases[k].values.size());
    for (size_t k = 0; k < refused.size(); ++k)
        for (size_t j = 0; j < refused[k].values.size(); ++j)
            compare("bad" + std::to_string(k) + "_" + std::to_string(j), 1);
    compare("quoted", 5);
    read("quoted_text", "SELECT a2 FROM @arrays_quoted ORDER BY a1;");
    const std::string all = ws->sql(reads);
    std::map<std::string, std::string> section;
    for (size_t i = 0, at = 0; i < labels.size(); ++i) {
        const std::string line = "==> " + labels[i] + "\n";
        ASSERT_EQ(all.compare(at, line.size(), line), 0) << "no rows of " << labels[i] << " in:\n" << all;
        at += line.size();
        const size_t end = i + 1 < labels.size() ? all.find("==> " + labels[i + 1] + "\n", at) : all.size();
        ASSERT_NE(end, std::string::npos) << "no rows of " << labels[i + 1] << " in:\n" << all;
        section[labels[i]] = all.substr(at, end - at);
        at = end;
    }
    for (const auto& [name, rows] : compared) {
        SCOPED_TRACE(name);
        EXPECT_EQ(section["arrays_" + name], section["rows_" + name]);
        EXPECT_EQ(section["count_" + name], std::to_string(rows) + "\n");
    }
    EXPECT_EQ(section["quoted_text"], "say \"hi\"\na\\\"b\n\"(x\ny)\"\n{\"}\n");
}

// The arrays are of the types of the table the INSERT writes, found as
// the INSERT finds the table: its row type also when a type of the system
// has the same name (a column that is an array itself takes the row
// arrays), and without the columns dropped from the table.
TEST_F(Postgres, BatchArraysAreOfTheTablesOwnTypes) {
    ws->sql("DROP TABLE IF EXISTS circle; CREATE TABLE circle(a1 TEXT, a2 INTEGER[]);"
            "CREATE TABLE @dropped(a1 TEXT, gone INTEGER, a2 INTEGER); ALTER TABLE @dropped DROP COLUMN gone;"
            "CREATE TABLE @dropped_rows(a1 TEXT, gone INTEGER, a2 INTEGER[]);"
            "ALTER TABLE @dropped_rows DROP COLUMN gone;");
    const RUN r = ws->run("p(a, \"{1}\"). p(\"b,c\", \"{2,3}\"). q(a, 1). q(\"b,c\", 2).\n"
                          "#export(testdb, \"<user>\", \"<password>\", p, Circle).\n"
                          "#export(testdb, \"<user>\", \"<password>\", q, @dropped).\n"
                          "#export(testdb, \"<user>\", \"<password>\", p, @dropped_rows).\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ws->sql("SELECT a1, a2 FROM circle ORDER BY a1; DROP TABLE circle;"), "a|{1}\nb,c|{2,3}\n");
    EXPECT_EQ(ws->sql("SELECT a1, a2 FROM @dropped ORDER BY a2;"), "a|1\nb,c|2\n");
    EXPECT_EQ(ws->sql("SELECT a1, a2 FROM @dropped_rows ORDER BY a1;"), "a|{1}\nb,c|{2,3}\n");
}

}  // namespace
}  // namespace quarn::test
