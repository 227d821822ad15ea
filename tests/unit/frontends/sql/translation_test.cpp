// The translation of SQL statements into rules: one rule per SELECT, head
// names, Bindings and unification, body atoms in correlation order, views,
// set operations, comparisons and quoted texts; and every error with its
// status and first message lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/program.h"
#include "frontends/sql/sql_reader.h"
#include "frontends/sql/statement_tree.h"
#include "frontends/sql/translation.h"
#include "input/parse_state.h"
#include "sql_test_support.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

using TranslationTest = SqlTest;

const char* const Schema = "DATALOG SCHEMA r(a, b, c), s(d, e), t(f);\n";

TEST_F(TranslationTest, EverySelectBecomesOneRule) {
    struct Case {
        const char* sql;
        const char* rules;
    } cases[] = {
        // Unification: a and b become one variable; c gets a fresh one.
        {"SELECT a FROM r WHERE a = b;", "sql2dl__intern0(_1) :- r(_1,_1,_2)."},
        {"SELECT a, a FROM r;", "sql2dl__intern0(_0,_0) :- r(_0,_1,_2)."},
        {"SELECT a FROM r WHERE a = b AND b = c;", "sql2dl__intern0(_2) :- r(_2,_2,_2)."},
        // A correlation whose attributes are never named adds its atom too.
        {"SELECT x.a FROM r x, s y;", "sql2dl__intern0(_0) :- r(_0,_1,_2), s(_3,_4)."},
        // Body atoms in byte-wise order of the correlations ("Z" < "b").
        {"SELECT b.a, Z.d FROM r b, s Z;", "sql2dl__intern0(_0,_1) :- s(_1,_2), r(_0,_3,_4)."},
        // A column list renames the columns by position.
        {"SELECT x.p FROM r AS x (p, q, u) WHERE x.q = p;", "sql2dl__intern0(_0) :- r(_0,_0,_2)."},
        // Query statements are numbered, schema declarations are not.
        {"SELECT f FROM t; DATALOG SCHEMA u(g); SELECT g FROM u;",
         "sql2dl__intern0(_0) :- t(_0). sql2dl__intern1(_0) :- u(_0)."},
        {"select distinct f from t;", "sql2dl__intern0(_0) :- t(_0)."},
        {"SELECT a FROM r UNION SELECT d FROM s UNION ALL SELECT f FROM t;",
         "sql2dl__intern0(_0) :- r(_0,_1,_2). sql2dl__intern0(_0) :- s(_0,_1). sql2dl__intern0(_0) :- t(_0)."},
        {"WITH v(g) AS (SELECT a FROM r) SELECT g FROM v;",
         "view0:v(_0) :- r(_0,_1,_2). sql2dl__intern0(_0) :- view0:v(_0)."},
        {"WITH RECURSIVE v(g, h) AS (SELECT a, b FROM r UNION SELECT x.g, y.h FROM v x, v y WHERE x.h = y.g) "
         "SELECT h FROM v WHERE g = h;",
         "view0:v(_0,_1) :- r(_0,_1,_2). view0:v(_0,_1) :- view0:v(_0,_3), view0:v(_3,_1). "
         "sql2dl__intern0(_0) :- view0:v(_0,_0)."},
    };
    for (const Case& c : cases) {
        SetUp();
        const SqlParsed p = parseSql(std::string(Schema) + c.sql);
        EXPECT_EQ(p.result, 0) << c.sql << "\n" << p.err;
        EXPECT_EQ(p.err, "") << c.sql;
        EXPECT_EQ(sqlRulesText(), c.rules) << c.sql;
        EXPECT_EQ(sqlQueryPredicate, "sql2dl__intern0");
    }
}

// The right operand of EXCEPT and INTERSECT defines an auxiliary predicate;
// the left operand's rules test it. Operators chain from the left, and
// INTERSECT binds more tightly than UNION and EXCEPT.
TEST_F(TranslationTest, ExceptAndIntersectTestAnAuxiliaryPredicate) {
    struct Case {
        const char* sql;
        const char* rules;
    } cases[] = {
        {"SELECT a FROM r EXCEPT SELECT d FROM s;",
         "sql2dl__intern0(_0) :- r(_0,_1,_2), not aux0(_0). aux0(_0) :- s(_0,_1)."},
        {"SELECT a FROM r INTERSECT SELECT d FROM s;",
         "sql2dl__intern0(_0) :- r(_0,_1,_2), aux0(_0). aux0(_0) :- s(_0,_1)."},
        {"SELECT a FROM r UNION SELECT d FROM s EXCEPT SELECT f FROM t;",
         "sql2dl__intern0(_0) :- r(_0,_1,_2), not aux0(_0). sql2dl__intern0(_0) :- s(_0,_1), not aux0(_0). "
         "aux0(_0) :- t(_0)."},
        {"SELECT a FROM r EXCEPT SELECT d FROM s UNION SELECT f FROM t;",
         "sql2dl__intern0(_0) :- r(_0,_1,_2), not aux0(_0). aux0(_0) :- s(_0,_1). sql2dl__intern0(_0) :- t(_0)."},
        {"SELECT a FROM r UNION SELECT d FROM s INTERSECT SELECT f FROM t;",
         "sql2dl__intern0(_0) :- r(_0,_1,_2). sql2dl__intern0(_0) :- s(_0,_1), aux0(_0). aux0(_0) :- t(_0)."},
        {"SELECT a FROM r EXCEPT (SELECT d FROM s EXCEPT SELECT f FROM t);",
         "sql2dl__intern0(_0) :- r(_0,_1,_2), not aux0(_0). aux0(_0) :- s(_0,_1), not aux1(_0). aux1(_0) :- t(_0)."},
        {"WITH v(g) AS (SELECT a FROM r EXCEPT SELECT d FROM s) SELECT g FROM v;",
         "view0:v(_0) :- r(_0,_1,_2), not aux0(_0). aux0(_0) :- s(_0,_1). sql2dl__intern0(_0) :- view0:v(_0)."},
    };
    for (const Case& c : cases) {
        SetUp();
        const SqlParsed p = parseSql(std::string(Schema) + c.sql);
        EXPECT_EQ(p.result, 0) << c.sql << "\n" << p.err;
        EXPECT_EQ(sqlRulesText(), c.rules) << c.sql;
    }
}

// Comparisons other than "=" become comparison built-ins over the operands'
// final Bindings ("<>" between two attributes the rule language's, the
// others the SQL front-end's own); a quoted text is a constant. An
// attribute made equal to a text keeps a variable of its own in the body
// atom, compared with the text by its characters.
TEST_F(TranslationTest, ComparisonsAndQuotedTexts) {
    struct Case {
        const char* sql;
        const char* rules;
    } cases[] = {
        {"SELECT a FROM r WHERE a < b;", "sql2dl__intern0(_0) :- r(_0,_1,_2), #sql<(_0,_1)."},
        {"SELECT a FROM r WHERE a <> b AND a >= c AND b = c;",
         "sql2dl__intern0(_0) :- r(_0,_2,_2), !=(_0,_2), #sql>=(_0,_2)."},
        {"SELECT a FROM r WHERE b > 'x' AND c <= a;",
         "sql2dl__intern0(_0) :- r(_0,_1,_2), #sql>(_1,x), #sql<=(_2,_0)."},
        {"SELECT a FROM r WHERE b = 'sales';", "sql2dl__intern0(_0) :- r(_0,_2,_3), #sql=(_2,sales)."},
        {"SELECT a FROM r WHERE 'New York' = b;", "sql2dl__intern0(_0) :- r(_0,_2,_3), #sql=(_2,\"New York\")."},
        {"SELECT a FROM r WHERE a = 'x1' AND b = a;",
         "sql2dl__intern0(_2) :- r(_2,_3,_4), #sql=(_2,x1), #sql=(_3,x1)."},
        {"SELECT a FROM r WHERE a <> 'x' AND b <> a;", "sql2dl__intern0(_0) :- r(_0,_1,_2), #sql<>(_0,x), !=(_1,_0)."},
        {"SELECT a FROM r WHERE 'Sales' = 'Sales';", "sql2dl__intern0(_0) :- r(_0,_1,_2)."},
    };
    for (const Case& c : cases) {
        SetUp();
        const SqlParsed p = parseSql(std::string(Schema) + c.sql);
        EXPECT_EQ(p.result, 0) << c.sql << "\n" << p.err;
        EXPECT_EQ(sqlRulesText(), c.rules) << c.sql;
    }
}

TEST_F(TranslationTest, EveryFileStartsAfresh) {
    parseSql("DATALOG SCHEMA t(f); SELECT f FROM t; SELECT f FROM t;");
    parseSql("DATALOG SCHEMA u(g); SELECT g FROM u;", "other.sql");
    EXPECT_EQ(sqlRulesText(),
              "sql2dl__intern0(_0) :- t(_0). sql2dl__intern1(_0) :- t(_0). sql2dl__intern0(_0) :- u(_0).");
    // Schemas do not carry over either.
    EXPECT_EXIT(parseSqlUncaptured("SELECT f FROM t;"), ::testing::ExitedWithCode(1),
                "^" + literally("Error: reference to undefined attribute 'f'\n"));
}

TEST_F(TranslationTest, SelectAllWarnsAndSchemaOnlyFilesAddNothing) {
    SqlParsed p = parseSql("DATALOG SCHEMA t(f); SELECT ALL f FROM t;");
    EXPECT_EQ(p.err, "Warning: ALL: Datalog doesn't support duplicates");
    SetUp();
    p = parseSql("DATALOG SCHEMA t(f), u(g, h);\ndatalogschema w(i);");
    EXPECT_EQ(p.result, 0);
    EXPECT_TRUE(IDB.empty());
}

// A syntax error ends the parse of the file and is counted, so the run
// stops after reading; the rules made before it stay.
TEST_F(TranslationTest, SyntaxErrorsEndTheParseAndAreCounted) {
    struct Case {
        const char* sql;
        const char* err;
        size_t rules;
    } cases[] = {
        // A SELECT ends when the token after it is read: it may be translated
        // before the error is found.
        {"SELECT f FROM t", "q.sql: line 1: syntax error.\n", 1},
        {"SELECT f FROM t;\nSELECT f FROM t WHERE (f = f);", "q.sql: line 2: syntax error.\n", 1},
        {"SELECT f FROM t WHERE f;", "q.sql: line 1: syntax error.\n", 0},
        {"SELECT f FROM t WHERE f = f = f;", "q.sql: line 1: syntax error.\n", 1},
        {"SELECT f FROM t WHERE f IN f;", "q.sql: line 1: syntax error.\n", 0},
        {"SELECT f = f FROM t;", "q.sql: line 1: syntax error.\n", 0},
        {"SELECT 'x' FROM t;", "q.sql: line 1: syntax error.\n", 0},
        // The text 'x' must not vanish and leave "f = g" behind.
        {"DATALOG SCHEMA u(g); SELECT f FROM t, u WHERE f = 'x g;", "q.sql: line 1: Unterminated string.\n", 0},
        {"SELECT f FROM t WHERE f != f;", "q.sql: line 1: unexpected character '!'.\n", 0},
        // A file with a refused byte is not parsed: the byte is its first
        // error, also before a view after it that a statement before it
        // takes, and before any error of those statements.
        {"WITH v1(x) AS (SELECT k.y FROM v2 k)\n\xff, v2(y) AS (SELECT f FROM t) SELECT x FROM v1;",
         "q.sql: line 2: unexpected character '\\xff'.\n", 0},
        {"SELECT f FROM t;\nSELECT z FROM t;\n!", "q.sql: line 3: unexpected character '!'.\n", 0},
        {"SELECT f FROM t WHERE (f = f);\n'", "q.sql: line 2: Unterminated string.\n", 0},
    };
    for (const Case& c : cases) {
        SetUp();
        const SqlParsed p = parseSql(std::string("DATALOG SCHEMA t(f);\n") + c.sql);
        EXPECT_EQ(p.result, 1) << c.sql;
        EXPECT_EQ(p.errors, 1) << c.sql;
        EXPECT_EQ(p.out, "") << c.sql;
        // The schema line comes first.
        std::string err = c.err;
        err.replace(err.find("line ") + 5, 1, std::to_string(std::stoi(err.substr(err.find("line ") + 5)) + 1));
        EXPECT_EQ(p.err, err) << c.sql;
        EXPECT_EQ(IDB.size(), c.rules) << c.sql;
    }
    SetUp();
    const SqlParsed empty = parseSql("");
    EXPECT_EQ(empty.result, 1);
    EXPECT_EQ(empty.err, "q.sql: line 1: syntax error.\n");
}

// A view may take away what does not depend on it, itself included.
TEST_F(TranslationTest, RecursiveViewsMayTakeAwayWhatDoesNotDependOnThem) {
    const SqlParsed p = parseSql(std::string(Schema) +
                                 "WITH RECURSIVE v(g) AS\n"
                                 "  (SELECT a FROM r UNION SELECT g FROM v EXCEPT SELECT d FROM s)\n"
                                 "SELECT g FROM v;");
    EXPECT_EQ(p.result, 0) << p.err;
    EXPECT_EQ(sqlRulesText(),
              "view0:v(_0) :- r(_0,_1,_2), not aux0(_0). view0:v(_0) :- view0:v(_0), not aux0(_0). "
              "aux0(_0) :- s(_0,_1). sql2dl__intern0(_0) :- view0:v(_0).");
}

// Conditions are as deep as they are long; neither their translation nor
// freeing them after a syntax error may run out of stack.
TEST_F(TranslationTest, LongConditionsNeedNoDeepRecursion) {
    std::string condition = "f = f";
    for (int i = 0; i < 100000; ++i) condition += " AND f = f";
    SqlParsed p = parseSql("DATALOG SCHEMA t(f); SELECT f FROM t WHERE " + condition + ";");
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(sqlRulesText(), "sql2dl__intern0(_0) :- t(_0).");
    SetUp();
    p = parseSql("DATALOG SCHEMA t(f); SELECT f FROM t WHERE " + condition + " AND;");
    EXPECT_EQ(p.result, 1);
    EXPECT_TRUE(IDB.empty());
}

// ---- Errors: each ends the process at once with its status ----

struct ErrorCase {
    const char* sql;
    int status;
    const char* message;  // the leading lines of standard error
};

void expectError(const ErrorCase& c) {
    const std::string sql = std::string(Schema) + c.sql;
    EXPECT_EXIT(parseSqlUncaptured(sql), ::testing::ExitedWithCode(c.status), "^" + literally(c.message)) << c.sql;
}

TEST_F(TranslationTest, ErrorsEndTheRunWithTheirStatus) {
    const ErrorCase cases[] = {
        {"SELECT z FROM r;", 1, "Error: reference to undefined attribute 'z'\n"},
        {"SELECT a FROM r x, r y;", 1,
         "In statement ending at line 2:\nError: Attribute 'a' is ambiguous.\n"
         "       There are several Correlation names for a matching relation\n"
         "       You'll have to qualify the attribute.\n       Relation:\n         r\n"
         "       Correlations:\n         x\n         y\n"},
        {"SELECT r.z FROM r;", 1, "In statement ending at line 2:\nError: Relation r has no attribute 'z'.\n"},
        {"SELECT f FROM t WHERE x.g = f;", 9,
         "At line 2:\nError: Correlation x doesn't exist in the current context.\n"},
        {"SELECT a FROM s;", 2, "At line 2:\nError: Attribute 'a' doesn't occur in any active relation\n"},
        {"SELECT f FROM t WHERE f = 'x' AND f = 'y';", 3,
         "In statement ending at line 2:\nError: One condition will always be false.\n"
         "         The query will always be empty.\nError: Cannot handle this yet.\n"},
        {"SELECT a + b FROM r;", 4, "In statement ending at line 2:\nError: Complex select lists not supported yet.\n"},
        {"SELECT -a FROM r;", 4, "In statement ending at line 2:\nError: Complex select lists not supported yet.\n"},
        {"SELECT a FROM r WHERE a = b OR a = c;", 4,
         "In statement ending at line 2:\nError: Operators other than = and AND are not supported yet.\n"},
        {"SELECT 1 FROM r;", 4,
         "In statement ending at line 2:\nError: Numbers in select lists and conditions are not supported yet.\n"},
        {"SELECT a FROM r WHERE a = 1;", 4,
         "In statement ending at line 2:\nError: Numbers in select lists and conditions are not supported yet.\n"},
        {"SELECT a FROM r WHERE -2.5e3 < a;", 4,
         "In statement ending at line 2:\nError: Numbers in select lists and conditions are not supported yet.\n"},
        {"SELECT a FROM r EXCEPT ALL SELECT d FROM s;", 4, "At line 2:\nError: EXCEPT ALL not supported yet.\n"},
        {"WITH v(g) AS (SELECT a FROM r) UNLESS (EXISTS SELECT d FROM s) SELECT g FROM v;", 4,
         "At line 2:\nError: UNLESS not supported yet.\n"},
        {"WITH v(g) AS (SELECT a FROM r) SUCH THAT (EXISTS SELECT d FROM s) SELECT g FROM v;", 4,
         "At line 2:\nError: SUCH THAT not supported yet.\n"},
        {"SELECT f FROM (SELECT f FROM t) x;", 4, "At line 2:\nError: Subqueries in FROM not supported yet.\n"},
        {"SELECT f FROM TABLE (SELECT f FROM t);", 4, "At line 2:\nError: Subqueries in FROM not supported yet.\n"},
        {"WITH RECURSIVE v(g) AS (SELECT a FROM r EXCEPT SELECT x.g FROM v x, r WHERE x.g = b) SELECT g FROM v;", 4,
         "At line 2:\nError: EXCEPT over the view being defined not supported yet.\n"},
        // Through a chain of views defined after the EXCEPT.
        {"DATALOG SCHEMA v2(y); WITH v1(x) AS (SELECT f FROM t EXCEPT SELECT y FROM v2),\n"
         "v2(y) AS (SELECT x FROM v1) SELECT x FROM v1;",
         4, "At line 2:\nError: EXCEPT over the view being defined not supported yet.\n"},
        {"DATALOG SCHEMA v3(z); WITH v1(x) AS (SELECT f FROM t EXCEPT SELECT z FROM v3), v2(y) AS\n"
         "(SELECT x FROM v1), v3(z) AS (SELECT y FROM v2 UNION SELECT d FROM s) SELECT x FROM v1;",
         4, "At line 2:\nError: EXCEPT over the view being defined not supported yet.\n"},
        {"SELECT f FROM t UNION TABLE t;", 4, "At line 2:\nError: TABLE not supported yet.\n"},
        {"VALUES a;", 4, "At line 2:\nError: VALUES not supported yet.\n"},
        {"SELECT a FROM r, r;", 8,
         "At Selectlist on line 2:\nError: Correlation r already exists.\n"
         "       You probably have the same relation twice in your selectlist,\n"
         "       without defining aliases\n"},
        {"SELECT a FROM r x, s x;", 8, "At Selectlist on line 2:\nError: Correlation x already exists.\n"},
        {"SELECT a FROM s, r s;", 8,
         "At Selectlist on line 2:\nError: Correlation s already exists.\n"
         "       You've used this correlation as an unaliased relation before.\n"},
        {"SELECT a FROM s r, r;", 8,
         "At Selectlist on line 2:\nError: Correlation r already exists.\n"
         "       You've used this unaliased relation as a correlation before.\n"},
        {"SELECT * FROM r;", 9, "At line 2:\nError: Correlation * doesn't exist in the current context.\n"},
        {"SELECT x.a FROM r;", 9, "At line 2:\nError: Correlation x doesn't exist in the current context.\n"},
    };
    for (const ErrorCase& c : cases) expectError(c);
}

TEST_F(TranslationTest, AmbiguityBetweenRelationsListsTheCandidates) {
    expectError({"DATALOG SCHEMA u(a); SELECT a FROM r, u x, u y;", 2,
                 "In statement ending at line 2:\nError: Attribute 'a' is ambiguous.\n"
                 "       You'd better qualifiy it.\n       Candidate relations/correlations are:\n"
                 "       Relation:\n         r\n       Correlation(s):\n         r\n"
                 "       Relation:\n         u\n       Correlation(s):\n         x\n         y\n"});
    expectError({"DATALOG SCHEMA u(a); SELECT a FROM r x, r y, u;", 1,
                 "In statement ending at line 2:\nError: Attribute 'a' is ambiguous.\n"
                 "       There are several Correlation names for a matching relation\n"
                 "       You'll have to qualify the attribute.\n       Relation:\n         r\n"
                 "       Correlations:\n         x\n         y\n"
                 "       There are even other relations having the same attribute:\n"
                 "       Relation:\n         r\n       Correlation(s):\n         x\n"
                 "       Relation:\n         u\n       Correlation(s):\n         u\n"});
}

// A column list may name a column twice, but a reference by that name
// could mean either column: it is refused wherever the list stands (a
// schema, a view's column list, a view defined after the reference), and
// never read as one column that joins both. A FROM entry whose attributes
// the SELECT does not name still reads such a relation, and so does a
// reference to another column of it. A name defined by two views of one
// WITH is refused whatever their arities; a WITH inside it may define the
// name again.
TEST_F(TranslationTest, RepeatedNamesAreRefusedWhereTheyAreAmbiguous) {
    struct Case {
        const char* sql;
        const char* rules;
    } accepted[] = {
        {"DATALOG SCHEMA u(g, g, h); SELECT x.h FROM u x;", "sql2dl__intern0(_0) :- u(_1,_2,_0)."},
        {"WITH w(g, g) AS (SELECT d, e FROM s) SELECT f FROM t, w;",
         "view0:w(_0,_1) :- s(_0,_1). sql2dl__intern0(_0) :- t(_0), view0:w(_1,_2)."},
        {"WITH w(g, g, h) AS (SELECT a, b, c FROM r) SELECT h FROM w;",
         "view0:w(_0,_1,_2) :- r(_0,_1,_2). sql2dl__intern0(_0) :- view0:w(_1,_2,_0)."},
        {"WITH w(g) AS (SELECT f FROM t) WITH w(g) AS (SELECT d FROM s) SELECT g FROM w;",
         "view0:w(_0) :- t(_0). view1:w(_0) :- s(_0,_1). sql2dl__intern0(_0) :- view1:w(_0)."},
    };
    for (const Case& c : accepted) {
        SetUp();
        const SqlParsed p = parseSql(std::string(Schema) + c.sql);
        EXPECT_EQ(p.result, 0) << c.sql << "\n" << p.err;
        EXPECT_EQ(p.err, "") << c.sql;
        EXPECT_EQ(sqlRulesText(), c.rules) << c.sql;
    }
    const ErrorCase refused[] = {
        {"DATALOG SCHEMA u(g, g); SELECT x.g FROM u x;", 1,
         "In statement ending at line 2:\nError: Attribute 'g' is ambiguous.\n"
         "       Relation u has more than one column of that name.\n"},
        {"DATALOG SCHEMA u(g, h, g); SELECT h FROM u WHERE g = 'x';", 1,
         "In statement ending at line 2:\nError: Attribute 'g' is ambiguous.\n"
         "       Relation u has more than one column of that name.\n"},
        {"WITH w(g, g) AS (SELECT d, e FROM s) SELECT x.g FROM w x;", 1,
         "In statement ending at line 2:\nError: Attribute 'g' is ambiguous.\n"
         "       Relation w has more than one column of that name.\n"},
        {"WITH w(g, g) AS (SELECT d, e FROM s) SELECT f FROM t, w WHERE f < g;", 1,
         "In statement ending at line 2:\nError: Attribute 'g' is ambiguous.\n"
         "       Relation w has more than one column of that name.\n"},
        // Within the view's own (recursive) query.
        {"WITH RECURSIVE w(g, g) AS (SELECT d, e FROM s UNION SELECT x.g, x.g FROM w x) SELECT f FROM t;", 1,
         "In statement ending at line 2:\nError: Attribute 'g' is ambiguous.\n"
         "       Relation w has more than one column of that name.\n"},
        // Taken by its name before the view that names it twice is defined:
        // refused at the reference.
        {"DATALOG SCHEMA u(g, h); WITH v(x) AS (SELECT y.g FROM u y),\nu(g, g) AS (SELECT d, e FROM s) "
         "SELECT x FROM v;",
         1,
         "In statement ending at line 2:\nError: Attribute 'g' is ambiguous.\n"
         "       Relation u has more than one column of that name.\n"},
        {"WITH v(g, h) AS (SELECT d, e FROM s), v(h, g) AS (SELECT d, e FROM s) SELECT g FROM v;", 1,
         "In statement ending at line 2:\nError: View v is defined more than once in one WITH.\n"},
        {"WITH v(g) AS (SELECT f FROM t),\nv(g, h) AS (SELECT d, e FROM s) SELECT g FROM v;", 1,
         "In statement ending at line 3:\nError: View v is defined more than once in one WITH.\n"},
        {"WITH v AS (SELECT f FROM t), w(g) AS (SELECT f FROM t), v AS (SELECT f FROM t) SELECT g FROM w;", 1,
         "In statement ending at line 2:\nError: View v is defined more than once in one WITH.\n"},
    };
    for (const ErrorCase& c : refused) expectError(c);
}

// A view has a predicate of its own, which stands for the view's name in
// the whole statement (also before the view's definition) and nowhere else.
TEST_F(TranslationTest, ViewsHideTheRelationsOfTheirNamesWithinTheirStatement) {
    struct Case {
        const char* sql;
        const char* rules;
    } cases[] = {
        {"WITH r(g) AS (SELECT d FROM s) SELECT g FROM r; SELECT a FROM r;",
         "view0:r(_0) :- s(_0,_1). sql2dl__intern0(_0) :- view0:r(_0). sql2dl__intern1(_0) :- r(_0,_1,_2)."},
        {"DATALOG SCHEMA v2(g); WITH v1(x) AS (SELECT g FROM v2), v2(g) AS (SELECT f FROM t) SELECT x FROM v1;",
         "view0:v1(_0) :- view1:v2(_0). view1:v2(_0) :- t(_0). sql2dl__intern0(_0) :- view0:v1(_0)."},
        {"WITH v(g) AS (SELECT f FROM t) SELECT g FROM v; WITH v(g) AS (SELECT d FROM s) SELECT g FROM v;",
         "view0:v(_0) :- t(_0). sql2dl__intern0(_0) :- view0:v(_0). view1:v(_0) :- s(_0,_1). "
         "sql2dl__intern1(_0) :- view1:v(_0)."},
        // A later view that does not depend on the head may be taken away.
        {"DATALOG SCHEMA v2(y); WITH v1(x) AS (SELECT f FROM t EXCEPT SELECT y FROM v2), v2(y) AS (SELECT d FROM s) "
         "SELECT x FROM v1;",
         "view0:v1(_0) :- t(_0), not aux0(_0). aux0(_0) :- view1:v2(_0). view1:v2(_0) :- s(_0,_1). "
         "sql2dl__intern0(_0) :- view0:v1(_0)."},
    };
    for (const Case& c : cases) {
        SetUp();
        const SqlParsed p = parseSql(std::string(Schema) + c.sql);
        EXPECT_EQ(p.result, 0) << c.sql << "\n" << p.err;
        EXPECT_EQ(sqlRulesText(), c.rules) << c.sql;
    }
    // A view is seen within its own WITH only, where it hides a relation or
    // an outer view of its name.
    const Case nested[] = {
        {"WITH v(g) AS (WITH r(h) AS (SELECT f FROM t) SELECT h FROM r) SELECT g FROM v UNION SELECT a FROM r;",
         "view0:r(_0) :- t(_0). view1:v(_0) :- view0:r(_0). sql2dl__intern0(_0) :- view1:v(_0). "
         "sql2dl__intern0(_0) :- r(_0,_1,_2)."},
        {"WITH w(z) AS (SELECT f FROM t), v(g) AS (WITH w(p, q) AS (SELECT d, e FROM s) SELECT q FROM w) "
         "SELECT g FROM v UNION SELECT z FROM w;",
         "view0:w(_0) :- t(_0). view1:w(_0,_1) :- s(_0,_1). view2:v(_0) :- view1:w(_1,_0). "
         "sql2dl__intern0(_0) :- view2:v(_0). sql2dl__intern0(_0) :- view0:w(_0)."},
        // An atom inside a WITH over a name that neither it nor a WITH within
        // defines belongs to the WITH around it, whose later view takes it.
        {"DATALOG SCHEMA v2(g); WITH v1(x) AS (WITH u(y) AS (SELECT f FROM t) SELECT g FROM v2, u WHERE g = y), "
         "v2(g) AS (SELECT d FROM s) SELECT x FROM v1;",
         "view0:u(_0) :- t(_0). view1:v1(_1) :- view0:u(_1), view2:v2(_1). view2:v2(_0) :- s(_0,_1). "
         "sql2dl__intern0(_0) :- view1:v1(_0)."},
    };
    for (const Case& c : nested) {
        SetUp();
        const SqlParsed p = parseSql(std::string(Schema) + c.sql);
        EXPECT_EQ(p.result, 0) << c.sql << "\n" << p.err;
        EXPECT_EQ(sqlRulesText(), c.rules) << c.sql;
    }
    // After its statement the view's columns are unknown again.
    expectError({"WITH v(g) AS (SELECT f FROM t) SELECT g FROM v; SELECT g FROM v;", 1,
                      "Error: reference to undefined attribute 'g'\n"});
    // A view used with two arities is reported under its own name.
    expectError({"WITH v(g, h) AS (SELECT f FROM t) SELECT g FROM v;", 1,
                      "v, first used with arity 1, now seen with arity 2.\n"});
}

// Parses the SQL text after the schema and ends the input: the text is
// accepted and IDB holds the rules.
void expectRulesAtTheEnd(const char* sql, const char* rules) {
    const SqlParsed p = parseSql(std::string(Schema) + sql);
    finishSQLInput();
    EXPECT_EQ(p.result, 0) << sql << "\n" << p.err;
    EXPECT_EQ(p.err, "") << sql;
    EXPECT_EQ(sqlRulesText(), rules) << sql;
}

// An unqualified name is read by the columns of the view that hides a
// relation or an outer view, not by the attributes the hidden one
// declares (u(a) here), as long as the view hides it: in the WITH's query,
// in its views' queries also before the view's definition, and in a WITH
// nested in them; a view without a column list names no column. After the
// WITH, the hidden attributes count again.
TEST_F(TranslationTest, ViewsAnswerToTheirOwnColumnsOnly) {
    struct Case {
        const char* sql;
        const char* rules;
    } cases[] = {
        {"DATALOG SCHEMA u(a); "
         "WITH u(y) AS (SELECT b FROM r) SELECT a FROM r, u;",
         "view0:u(_0) :- r(_1,_0,_2). sql2dl__intern0(_0) :- r(_0,_1,_2), view0:u(_3)."},
        {"DATALOG SCHEMA u(a); "
         "WITH u AS (SELECT b FROM r) SELECT a FROM r, u;",
         "view0:u(_0) :- r(_1,_0,_2). sql2dl__intern0(_0) :- r(_0,_1,_2), view0:u(_3)."},
        {"DATALOG SCHEMA u(a); "
         "WITH v(g) AS (SELECT a FROM r, u), u(y) AS (SELECT f FROM t) SELECT g FROM v;",
         "view0:v(_0) :- r(_0,_1,_2), view1:u(_3). view1:u(_0) :- t(_0). sql2dl__intern0(_0) :- view0:v(_0)."},
        {"DATALOG SCHEMA u(a); "
         "WITH u(a) AS (SELECT f FROM t), v(g) AS (WITH u(y) AS (SELECT d FROM s) SELECT a FROM r, u) "
         "SELECT g FROM v;",
         "view0:u(_0) :- t(_0). view1:u(_0) :- s(_0,_1). view2:v(_0) :- r(_0,_1,_2), view1:u(_3). "
         "sql2dl__intern0(_0) :- view2:v(_0)."},
        {"DATALOG SCHEMA u(a); "
         "WITH r(p, q) AS (SELECT a, a FROM u) SELECT a FROM r k1(a), r k2;",
         "view0:r(_0,_0) :- u(_0). sql2dl__intern0(_0) :- view0:r(_0,_1), view0:r(_2,_3)."},
    };
    for (const Case& c : cases) {
        SetUp();
        expectRulesAtTheEnd(c.sql, c.rules);
    }
    const std::string ambiguous = "In statement ending at line 2:\nError: Attribute 'a' is ambiguous.\n"
                                  "       You'd better qualifiy it.\n       Candidate relations/correlations are:\n"
                                  "       Relation:\n         r\n       Correlation(s):\n         r\n"
                                  "       Relation:\n         u\n       Correlation(s):\n         u\n";
    const ErrorCase refused[] = {
        {"DATALOG SCHEMA u(a); WITH u(y) AS (SELECT b FROM r) SELECT a FROM r, u; SELECT a FROM r, u;", 2,
         ambiguous.c_str()},
        {"DATALOG SCHEMA u(a); WITH u(a) AS (SELECT b FROM r) SELECT a FROM r, u;", 2, ambiguous.c_str()},
        {"DATALOG SCHEMA u(a); WITH u(y) AS (SELECT b FROM r) SELECT a FROM u;", 2,
         "At line 2:\nError: Attribute 'a' doesn't occur in any active relation\n"},
        {"DATALOG SCHEMA u(a); WITH u(y) AS (SELECT b FROM r) SELECT x.a FROM u x;", 1,
         "In statement ending at line 2:\nError: Relation u has no attribute 'a'.\n"},
    };
    for (const ErrorCase& c : refused) expectError(c);
}

// A FROM entry none of whose attributes the SELECT names takes the arity of
// its relation or view when it is known; otherwise its literal is a row
// test, defined over the arity known at the end of the statement or of the
// input (none: the test has no rule and never holds).
TEST_F(TranslationTest, UnnamedEntriesOfUnknownArityBecomeRowTests) {
    struct Case {
        const char* sql;
        const char* rules;  // after the end of the input
    } cases[] = {
        {"SELECT f FROM t, u;", "sql2dl__intern0(_0) :- t(_0), rows0:u."},
        {"SELECT f FROM t, u; SELECT d FROM s, u;",
         "sql2dl__intern0(_0) :- t(_0), rows0:u. sql2dl__intern1(_0) :- s(_0,_1), rows1:u."},
        // A view without a column list has the arity of its first rule.
        {"WITH v AS (SELECT d, e FROM s) SELECT f FROM t, v;",
         "view0:v(_0,_1) :- s(_0,_1). sql2dl__intern0(_0) :- t(_0), view0:v(_1,_2)."},
        // A view taken before its definition has the arity of its column
        // list, or is tested once its rules are made.
        {"WITH RECURSIVE v1(x) AS (SELECT f FROM t, v2), v2(y) AS (SELECT d FROM s) SELECT x FROM v1;",
         "view0:v1(_0) :- t(_0), view1:v2(_1). view1:v2(_0) :- s(_0,_1). sql2dl__intern0(_0) :- view0:v1(_0)."},
        {"WITH v1(x) AS (SELECT f FROM t, v2), v2 AS (SELECT d, e FROM s) SELECT x FROM v1;",
         "view0:v1(_0) :- t(_0), rows0:v2. view1:v2(_0,_1) :- s(_0,_1). sql2dl__intern0(_0) :- view0:v1(_0). "
         "rows0:v2 :- view1:v2(_0,_1)."},
        // The view hides a declared relation of its name, whatever its
        // arity.
        {"DATALOG SCHEMA v2(p); WITH v1(x) AS (SELECT f FROM t, v2), v2(y) AS (SELECT d FROM s) SELECT x FROM v1;",
         "view0:v1(_0) :- t(_0), view1:v2(_1). view1:v2(_0) :- s(_0,_1). sql2dl__intern0(_0) :- view0:v1(_0)."},
        {"DATALOG SCHEMA v2(p, q); WITH v1(x) AS (SELECT f FROM t, v2), v2(y) AS (SELECT d FROM s) "
         "SELECT x FROM v1;",
         "view0:v1(_0) :- t(_0), view1:v2(_1). view1:v2(_0) :- s(_0,_1). sql2dl__intern0(_0) :- view0:v1(_0)."},
    };
    for (const Case& c : cases) {
        SetUp();
        expectRulesAtTheEnd(c.sql, c.rules);
    }
    // The rows taken away by an EXCEPT may depend on its view through a
    // row test.
    expectError({"WITH RECURSIVE v(g) AS (SELECT f FROM t EXCEPT SELECT f FROM t, w), w AS (SELECT g FROM v) "
                 "SELECT g FROM v;",
                 4, "At line 2:\nError: EXCEPT over the view being defined not supported yet.\n"});
}

// A FROM entry's column list renames its relation's columns by position
// for the SELECT: a shorter list the first ones. The entry then shows the
// new names only, to qualified and unqualified references alike, and to the
// view defined after it that its name stands for. A relation without
// declared columns shows the columns the list names: its entry's literal
// is a row test over them while the arity is unknown.
TEST_F(TranslationTest, ColumnListsRenameColumnsByPosition) {
    struct Case {
        const char* sql;
        const char* rules;  // after the end of the input
    } cases[] = {
        {"SELECT x.b FROM r x(b, a);", "sql2dl__intern0(_0) :- r(_0,_1,_2)."},
        {"SELECT b, a FROM r x(b, a);", "sql2dl__intern0(_0,_1) :- r(_0,_1,_2)."},
        {"SELECT x.p, x.c FROM r x(p);", "sql2dl__intern0(_0,_1) :- r(_0,_2,_1)."},
        {"SELECT x.e FROM s x(e, d), s y WHERE x.e = y.d;", "sql2dl__intern0(_1) :- s(_1,_2), s(_1,_3)."},
        // d is no column of x any more.
        {"SELECT d FROM s x(p), s y;", "sql2dl__intern0(_0) :- s(_1,_2), s(_0,_3)."},
        {"SELECT x.p FROM u x(p);", "sql2dl__intern0(_0) :- rows0:u(_0)."},
        {"WITH v AS (SELECT d, e FROM s) SELECT x.q FROM v x(q);",
         "view0:v(_0,_1) :- s(_0,_1). sql2dl__intern0(_0) :- view0:v(_0,_1)."},
        {"WITH v(g, h) AS (SELECT d, e FROM s) SELECT h FROM v x(h, g);",
         "view0:v(_0,_1) :- s(_0,_1). sql2dl__intern0(_0) :- view0:v(_0,_1)."},
        // Views taken before their definition: the list renames the view's
        // columns.
        {"WITH RECURSIVE v1(x) AS (SELECT y.p FROM v2 y(p)), v2(g, h) AS (SELECT d, e FROM s) SELECT x FROM v1;",
         "view0:v1(_0) :- view1:v2(_0,_1). view1:v2(_0,_1) :- s(_0,_1). sql2dl__intern0(_0) :- view0:v1(_0)."},
        {"DATALOG SCHEMA v2(p, q); WITH v1(x) AS (SELECT y.k FROM v2 y(k)), v2(g, h) AS (SELECT d, e FROM s) "
         "SELECT x FROM v1;",
         "view0:v1(_0) :- view1:v2(_0,_1). view1:v2(_0,_1) :- s(_0,_1). sql2dl__intern0(_0) :- view0:v1(_0)."},
        {"DATALOG SCHEMA v2(p, q); WITH v1(x) AS (SELECT y.q FROM v2 y(k)), v2(g, q) AS (SELECT d, e FROM s) "
         "SELECT x FROM v1;",
         "view0:v1(_0) :- view1:v2(_1,_0). view1:v2(_0,_1) :- s(_0,_1). sql2dl__intern0(_0) :- view0:v1(_0)."},
    };
    for (const Case& c : cases) {
        SetUp();
        expectRulesAtTheEnd(c.sql, c.rules);
    }
    const ErrorCase refused[] = {
        {"SELECT x.a FROM r x(p);", 1, "In statement ending at line 2:\nError: Correlation x has no attribute 'a'.\n"},
        {"SELECT a FROM r x(p);", 2, "At line 2:\nError: Attribute 'a' doesn't occur in any active relation\n"},
        {"SELECT x.b FROM r x(b);", 1,
         "In statement ending at line 2:\nError: Attribute 'b' is ambiguous.\n"
         "       Correlation x has more than one column of that name.\n"},
        {"SELECT p FROM r x(p), s y(p);", 2,
         "In statement ending at line 2:\nError: Attribute 'p' is ambiguous.\n"
         "       You'd better qualifiy it.\n       Candidate relations/correlations are:\n"
         "       Relation:\n         r\n       Correlation(s):\n         x\n"
         "       Relation:\n         s\n       Correlation(s):\n         y\n"},
        {"SELECT x.p FROM s x(p, q, z);", 1,
         "In statement ending at line 2:\nError: The column list of correlation x names 3 columns, but relation s "
         "has 2.\n"},
        // Also where the SELECT names no column of the entry.
        {"SELECT f FROM t, s x(p, q, z);", 1,
         "In statement ending at line 2:\nError: The column list of correlation x names 3 columns, but relation s "
         "has 2.\n"},
        {"WITH v AS (SELECT d FROM s) SELECT f FROM t, v x(p, q);", 1,
         "In statement ending at line 2:\nError: The column list of correlation x names 2 columns, but relation v "
         "has 1.\n"},
        // Views taken before their definition, with fewer columns than the
        // list names.
        {"WITH RECURSIVE v1(x) AS (SELECT y.p FROM v2 y(p, q)), v2(g) AS (SELECT d FROM s) SELECT x FROM v1;", 1,
         "In statement ending at line 2:\nError: The column list of correlation y names 2 columns, but relation v2 "
         "has 1.\n"},
        {"DATALOG SCHEMA v2(p, q); WITH v1(x) AS (SELECT y.k FROM v2 y(k, l)),\nv2(g) AS (SELECT d FROM s) "
         "SELECT x FROM v1;",
         1,
         "In statement ending at line 2:\nError: The column list of correlation y names 2 columns, but relation v2 "
         "has 1.\n"},
        {"DATALOG SCHEMA v2(p, q); WITH v1(x) AS (SELECT y.p FROM v2 y(k)), v2(g, h) AS (SELECT d, e FROM s) "
         "SELECT x FROM v1;",
         1, "In statement ending at line 2:\nError: Correlation y has no attribute 'p'.\n"},
        {"DATALOG SCHEMA v2(p, q); WITH v1(x) AS (SELECT y.q FROM v2 y(k)),\nv2(g, h) AS (SELECT d, e FROM s) "
         "SELECT x FROM v1;",
         1, "In statement ending at line 2:\nError: Correlation y has no attribute 'q'.\n"},
    };
    for (const ErrorCase& c : refused) expectError(c);
}

// Every view of a WITH is known by its columns from the WITH's start, as
// WITH RECURSIVE reads them: a view defined later is read by qualified and
// unqualified references, through column lists, in ambiguity checks, from
// WITHs nested in an earlier view, and along chains of views defined later
// still. A column it lacks is refused where it is read.
TEST_F(TranslationTest, ViewsDefinedLaterAreReadByTheirColumns) {
    struct Case {
        const char* sql;
        const char* rules;  // after the end of the input
    } cases[] = {
        {"WITH a(k) AS (SELECT z.m FROM b z), b(m, n) AS (SELECT x.p, x.q FROM s x(p, q)) SELECT a.k FROM a;",
         "view0:a(_0) :- view1:b(_0,_1). view1:b(_0,_1) :- s(_0,_1). sql2dl__intern0(_0) :- view0:a(_0)."},
        {"WITH a(k) AS (SELECT n FROM b WHERE m = n), b(m, n) AS (SELECT d, e FROM s) SELECT k FROM a;",
         "view0:a(_0) :- view1:b(_0,_0). view1:b(_0,_1) :- s(_0,_1). sql2dl__intern0(_0) :- view0:a(_0)."},
        {"WITH a(k) AS (SELECT q FROM b y(p, q)), b(m, n) AS (SELECT d, e FROM s) SELECT k FROM a;",
         "view0:a(_0) :- view1:b(_1,_0). view1:b(_0,_1) :- s(_0,_1). sql2dl__intern0(_0) :- view0:a(_0)."},
        // b reads c, defined after it; both are read before their definitions.
        {"WITH a(k) AS (SELECT m FROM b), b(m) AS (SELECT g FROM c), c(g) AS (SELECT f FROM t) SELECT k FROM a;",
         "view0:a(_0) :- view1:b(_0). view1:b(_0) :- view2:c(_0). view2:c(_0) :- t(_0). "
         "sql2dl__intern0(_0) :- view0:a(_0)."},
        {"WITH a(k) AS (WITH i(j) AS (SELECT z.m FROM b z) SELECT j FROM i), b(m) AS (SELECT f FROM t) "
         "SELECT k FROM a;",
         "view0:i(_0) :- view1:b(_0). view2:a(_0) :- view0:i(_0). view1:b(_0) :- t(_0). "
         "sql2dl__intern0(_0) :- view2:a(_0)."},
        {"WITH a(k) AS (SELECT n FROM b), b(m, n) AS (SELECT d, e FROM s UNION SELECT x.m, y.e FROM b x, s y "
         "WHERE x.n = y.d) SELECT k FROM a;",
         "view0:a(_0) :- view1:b(_1,_0). view1:b(_0,_1) :- s(_0,_1). view1:b(_0,_1) :- view1:b(_0,_3), s(_3,_1). "
         "sql2dl__intern0(_0) :- view0:a(_0)."},
        {"WITH a(k) AS (SELECT f FROM t UNION SELECT m FROM b), b(m) AS (SELECT k FROM a) SELECT k FROM a;",
         "view0:a(_0) :- t(_0). view0:a(_0) :- view1:b(_0). view1:b(_0) :- view0:a(_0). "
         "sql2dl__intern0(_0) :- view0:a(_0)."},
        // The view s hides the declared s(d, e) in the whole WITH.
        {"WITH a(k) AS (SELECT z.q FROM s z), s(q) AS (SELECT f FROM t) SELECT k FROM a;",
         "view0:a(_0) :- view1:s(_0). view1:s(_0) :- t(_0). sql2dl__intern0(_0) :- view0:a(_0)."},
    };
    for (const Case& c : cases) {
        SetUp();
        expectRulesAtTheEnd(c.sql, c.rules);
    }
    const ErrorCase refused[] = {
        {"WITH a(k) AS (SELECT z.mm FROM b z),\nb(m, n) AS (SELECT d, e FROM s) SELECT k FROM a;", 1,
         "In statement ending at line 2:\nError: Relation b has no attribute 'mm'.\n"},
        {"WITH a(k) AS (SELECT y.m FROM b y(p)), b(m, n) AS (SELECT d, e FROM s) SELECT k FROM a;", 1,
         "In statement ending at line 2:\nError: Correlation y has no attribute 'm'.\n"},
        {"WITH a(k) AS (SELECT mm FROM b), b(m) AS (SELECT f FROM t) SELECT k FROM a;", 1,
         "Error: reference to undefined attribute 'mm'\n"},
        {"WITH a(k) AS (SELECT f FROM b, t), b(f) AS (SELECT d FROM s) SELECT k FROM a;", 2,
         "In statement ending at line 2:\nError: Attribute 'f' is ambiguous.\n       You'd better qualifiy it.\n"
         "       Candidate relations/correlations are:\n"
         "       Relation:\n         t\n       Correlation(s):\n         t\n"
         "       Relation:\n         b\n       Correlation(s):\n         b\n"},
        {"WITH a(k) AS (SELECT y.p FROM b y(p, q)), b(m) AS (SELECT f FROM t) SELECT k FROM a;", 1,
         "In statement ending at line 2:\nError: The column list of correlation y names 2 columns, but relation b "
         "has 1.\n"},
        // A view of a WITH nested in a later view, and the views of a
        // statement after its end, are not seen.
        {"WITH a(k) AS (SELECT j FROM i), b(m) AS (WITH i(j) AS (SELECT f FROM t) SELECT j FROM i) SELECT k FROM a;",
         1, "Error: reference to undefined attribute 'j'\n"},
        {"WITH a(k) AS (SELECT m FROM b), b(m) AS (SELECT f FROM t) SELECT k FROM a; SELECT m FROM b;", 1,
         "Error: reference to undefined attribute 'm'\n"},
    };
    for (const ErrorCase& c : refused) expectError(c);
    // A syntax error ends the parse, after the look ahead has seen the
    // whole file; a refused byte ends the look ahead, which reports it
    // once, and the file is not parsed.
    SetUp();
    SqlParsed p = parseSql(std::string(Schema) +
                           "WITH a(k) AS (SELECT z.m FROM b z), b(m) AS (SELECT f FROM t WHERE) SELECT k FROM a;");
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.err, "q.sql: line 2: syntax error.\n");
    SetUp();
    p = parseSql(std::string(Schema) + "WITH a(k) AS (SELECT z.m FROM b z), b(m) AS (SELECT f FROM t) # SELECT k FROM a;");
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.err, "q.sql: line 2: unexpected character '#'.\n");
    // A view after a refused byte is not known before it: the byte is
    // reported, not the column the view would have.
    SetUp();
    p = parseSql(std::string(Schema) +
                 "WITH a(k) AS (SELECT z.m FROM b z) # , b(m) AS (SELECT f FROM t) SELECT k FROM a;");
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.err, "q.sql: line 2: unexpected character '#'.\n");
}

// Shapes the grammar never builds reach the translation only through its
// interface: an operand that is a condition, a condition that is an
// operand, a node of no known type.
class UnknownNode : public SSC_Node {
public:
    UnknownNode() : SSC_Node(7) {}
    void process() const override {}
};

void translateShape(std::unique_ptr<SSC_Tree> condition) {
    enterDeathTestChild();
    CurrentFileName = "q.sql";
    LineNumber = 3;
    beginSqlParse();
    declareRelationSchema("t", {"f"});
    registerCorrelation("t", "t", {});
    SelectList items;
    items.push_back(std::make_unique<SSC_Tree>(std::make_unique<SSC_RelSpec>("", "f")));
    translateSelect(items, condition.get());
}

std::unique_ptr<SSC_Tree> reference() { return std::make_unique<SSC_Tree>(std::make_unique<SSC_RelSpec>("", "f")); }
std::unique_ptr<SSC_Tree> operation(int code, std::unique_ptr<SSC_Tree> l, std::unique_ptr<SSC_Tree> r) {
    return std::make_unique<SSC_Tree>(std::make_unique<SSC_Operator>(code), std::move(l), std::move(r));
}

TEST_F(TranslationTest, ShapesOutsideTheGrammarAreRefused) {
    EXPECT_EXIT(translateShape(operation(SSC_Operator::EQUAL,
                                         operation(SSC_Operator::AND, reference(), reference()), reference())),
                ::testing::ExitedWithCode(6),
                "^" + literally("In statement ending at line 3:\nError: Boolean operator encountered where scalar "
                                "was expected.\n"));
    EXPECT_EXIT(translateShape(reference()), ::testing::ExitedWithCode(7),
                "^" + literally("In statement ending at line 3:\nError: Scalar value encountered where boolean "
                                "was expected.\n"));
    EXPECT_EXIT(translateShape(operation(SSC_Operator::EQUAL,
                                         std::make_unique<SSC_Tree>(std::make_unique<UnknownNode>()), reference())),
                ::testing::ExitedWithCode(5),
                "^" + literally("In statement ending at line 3:\nInternal Error: Undefined SSC_Tree Nodetype"));
    EXPECT_EXIT(translateShape(operation(SSC_Operator::AND, operation(SSC_Operator::EQUAL, reference(), reference()),
                                         std::make_unique<SSC_Tree>())),
                ::testing::ExitedWithCode(5),
                "^" + literally("In statement ending at line 3:\nInternal Error: Undefined SSC_Tree Nodetype"));
}

}  // namespace
