// The answers of SQL queries against the same queries written as rules, over
// one fact base: both are read into one program and instantiated together,
// and the tuples of the first query must equal those of the oracle
// predicate "o" (and the answer written down here).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "core/settings.h"
#include "sql_test_support.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

using DifferentialTest = SqlTest;

// Shared fact base. dora's department hr has no dept fact, legal has no employee, the edges b, c,
// d form a cycle for the recursive query, and "New York" is a quoted constant with a blank.
const char* const Facts =
    "emp(ann, sales). emp(bob, it). emp(carl, sales). emp(dora, hr). emp(ed, it).\n"
    "dept(sales, 1). dept(it, 2). dept(legal, 3).\n"
    "mgr(ann, sales). mgr(bob, it). mgr(zoe, legal).\n"
    "edge(a, b). edge(b, c). edge(c, d). edge(d, b).\n"
    "city(\"New York\", ny). city(paris, fr).\n";

// Names the attributes of each relation by position; it is prefixed to every query so the SQL can
// refer to ename, edept and the others.
const char* const Schema =
    "DATALOG SCHEMA emp(ename, edept), dept(dname, floor), mgr(mname, mdept), edge(src, dst),\n"
    "  city(cname, country);\n";

// sql is the query under test, rules define the oracle o, and expected holds the printed answer
// tuples.
struct Case {
    const char* sql;
    const char* rules;  // defining o
    Tuples expected;
};

TEST_F(DifferentialTest, QueriesAnswerLikeTheirRules) {
    // First case traced: the join keeps employees whose department has a dept fact, so dora (hr)
    // drops out, leaving ann, bob, carl and ed. The UNION/EXCEPT chain reads left to right:
    // {sales, it, hr, legal} minus {sales, it, legal} leaves {hr}.
    const Case cases[] = {
        {"SELECT ename FROM emp, dept WHERE edept = dname;", "o(N) :- emp(N, D), dept(D, F).",
         {"(ann)", "(bob)", "(carl)", "(ed)"}},
        {"SELECT x.ename, y.ename FROM emp x, emp y WHERE x.edept = y.edept AND x.ename < y.ename;",
         "o(X, Y) :- emp(X, D), emp(Y, D), X < Y.", {"(ann,carl)", "(bob,ed)"}},
        {"SELECT ename, mname FROM emp, mgr WHERE edept = mdept AND ename <> mname;",
         "o(X, Y) :- emp(X, D), mgr(Y, D), X != Y.", {"(carl,ann)", "(ed,bob)"}},
        {"SELECT ename FROM emp WHERE edept >= 'it' AND edept <= 'sales';",
         "o(N) :- emp(N, D), D >= it, D <= sales.", {"(ann)", "(bob)", "(carl)", "(ed)"}},
        {"SELECT ename FROM emp WHERE edept > 'it';", "o(N) :- emp(N, D), D > it.", {"(ann)", "(carl)"}},
        {"SELECT ename FROM emp WHERE edept = 'it';", "o(N) :- emp(N, it).", {"(bob)", "(ed)"}},
        {"SELECT country FROM city WHERE cname = 'New York';", "o(C) :- city(\"New York\", C).", {"(ny)"}},
        {"SELECT ename FROM emp EXCEPT SELECT mname FROM mgr;", "o(N) :- emp(N, D), not m(N). m(N) :- mgr(N, D).",
         {"(carl)", "(dora)", "(ed)"}},
        {"SELECT ename FROM emp INTERSECT SELECT mname FROM mgr;", "o(N) :- emp(N, D), mgr(N, E).",
         {"(ann)", "(bob)"}},
        {"SELECT edept FROM emp UNION SELECT dname FROM dept EXCEPT SELECT mdept FROM mgr;",
         "u(D) :- emp(N, D). u(D) :- dept(D, F). o(D) :- u(D), not m(D). m(D) :- mgr(N, D).", {"(hr)"}},
        {"SELECT ename FROM emp EXCEPT (SELECT mname FROM mgr EXCEPT SELECT ename FROM emp WHERE edept = 'it');",
         "i(N) :- emp(N, it). m(N) :- mgr(N, D), not i(N). o(N) :- emp(N, D), not m(N).",
         {"(bob)", "(carl)", "(dora)", "(ed)"}},
        {"SELECT ename FROM emp INTERSECT SELECT mname FROM mgr UNION SELECT mname FROM mgr WHERE mdept = 'legal';",
         "o(N) :- emp(N, D), mgr(N, E). o(N) :- mgr(N, legal).", {"(ann)", "(bob)", "(zoe)"}},
        {"WITH RECURSIVE path(s, d) AS (SELECT src, dst FROM edge UNION\n"
         "  SELECT p.s, e.dst FROM path p, edge e WHERE p.d = e.src)\n"
         "SELECT d FROM path WHERE s = 'a';",
         "p(X, Y) :- edge(X, Y). p(X, Z) :- p(X, Y), edge(Y, Z). o(Y) :- p(a, Y).", {"(b)", "(c)", "(d)"}},
        // The view emp hides the relation emp and its facts.
        {"WITH emp(n) AS (SELECT mname FROM mgr) SELECT n FROM emp;", "o(N) :- mgr(N, D).",
         {"(ann)", "(bob)", "(zoe)"}},
        {"WITH big(n) AS (SELECT ename FROM emp, dept WHERE edept = dname EXCEPT SELECT mname FROM mgr)\n"
         "SELECT n FROM big INTERSECT SELECT ename FROM emp WHERE edept = 'sales';",
         "m(N) :- mgr(N, E). b(N) :- emp(N, D), dept(D, F), not m(N). o(N) :- b(N), emp(N, sales).", {"(carl)"}},
    };
    for (const Case& c : cases) {
        // Resets the shared state for each case, since answer reads facts, rules and query into
        // one program.
        SetUp();
        const Answer a = answer(std::string(Facts) + c.rules, std::string(Schema) + c.sql);
        // Checking both the oracle and the written answer keeps a fault shared by both
        // translations from passing unnoticed.
        EXPECT_EQ(a.sql, a.oracle) << c.sql;
        EXPECT_EQ(a.sql, c.expected) << c.sql;
    }
}

// A text compares with a quoted text of the query by its characters under
// every comparison: ab and "ab" are both 'ab'. An integer is no text, and
// texts come before integers. Two attributes compared by order have no
// tie-break either.
TEST_F(DifferentialTest, TextsCompareByTheirCharactersOnly) {
    // ab and "ab" are two spellings of the same characters. 5 is an integer, so a <> 'ab' keeps
    // it, and 'ab' <= a keeps it too because texts come before integers.
    const char* const facts = "r(ab). r(\"ab\"). r(aa). r(\"ab c\"). r(b). r(5).";
    const struct {
        const char* sql;
        Tuples expected;
    } cases[] = {
        {"SELECT a FROM r WHERE a = 'ab';", {"(ab)", "(\"ab\")"}},
        {"SELECT a FROM r WHERE 'ab' = a;", {"(ab)", "(\"ab\")"}},
        {"SELECT a FROM r WHERE a <> 'ab';", {"(aa)", "(\"ab c\")", "(b)", "(5)"}},
        {"SELECT a FROM r WHERE a < 'ab';", {"(aa)"}},
        {"SELECT a FROM r WHERE a <= 'ab';", {"(aa)", "(ab)", "(\"ab\")"}},
        {"SELECT a FROM r WHERE a > 'ab';", {"(\"ab c\")", "(b)", "(5)"}},
        {"SELECT a FROM r WHERE 'ab' <= a;", {"(ab)", "(\"ab\")", "(\"ab c\")", "(b)", "(5)"}},
        {"SELECT x.a, y.a FROM r x, r y WHERE x.a < y.a AND y.a <= 'ab';", {"(aa,ab)", "(aa,\"ab\")"}},
        {"SELECT x.a, y.a FROM r x, r y WHERE x.a <= y.a AND x.a >= y.a AND x.a = 'ab';",
         {"(ab,ab)", "(ab,\"ab\")", "(\"ab\",ab)", "(\"ab\",\"ab\")"}},
    };
    for (const auto& c : cases) {
        SetUp();
        // Only the single attribute a is declared; the expected tuples print each constant in its
        // own spelling.
        EXPECT_EQ(answer(facts, std::string("DATALOG SCHEMA r(a);\n") + c.sql).sql, c.expected) << c.sql;
    }
}

// Where the body ordering level refuses built-ins ("-OGo0", "-OGo1", "-O0"),
// an equality with a quoted text still takes both spellings of the text,
// without a built-in.
TEST_F(DifferentialTest, EqualityWithATextNeedsNoBuiltinBelowBodyOrderingLevel2) {
    // 5 and "5" differ: a = '5' matches only the quoted "5", because the integer 5 is no text.
    const char* const facts = "r(ab). r(\"ab\"). r(aa). r(\"ab c\"). r(5). r(\"5\").";
    const struct {
        const char* sql;
        Tuples expected;
    } cases[] = {
        {"SELECT a FROM r WHERE a = 'ab';", {"(ab)", "(\"ab\")"}},
        {"SELECT a FROM r WHERE 'ab c' = a;", {"(\"ab c\")"}},
        {"SELECT a FROM r WHERE a = '5';", {"(\"5\")"}},
        {"SELECT x.a, y.a FROM r x, r y WHERE x.a = 'ab' AND y.a = x.a;",
         {"(ab,ab)", "(ab,\"ab\")", "(\"ab\",ab)", "(\"ab\",\"ab\")"}},
        {"SELECT a FROM r WHERE a = 'ab' UNION SELECT a FROM r WHERE a = 'aa';", {"(ab)", "(\"ab\")", "(aa)"}},
    };
    // Sets the level back to 2 when the test leaves this scope, so later tests do not run at level
    // 0 or 1.
    struct LevelRestored {
        ~LevelRestored() { BodyOrderingLevel = 2; }
    } restored;
    for (const unsigned level : {0u, 1u}) {
        for (const auto& c : cases) {
            SetUp();
            BodyOrderingLevel = level;
            const Answer a = answer(facts, std::string("DATALOG SCHEMA r(a);\n") + c.sql);
            EXPECT_EQ(a.sql, c.expected) << c.sql << " at level " << level;
            // The rules the SQL was translated into must contain no '#', which is how this test
            // checks that no built-in was used.
            EXPECT_EQ(sqlRulesText().find('#'), std::string::npos) << sqlRulesText();
        }
    }
}

// A FROM entry none of whose attributes the query names multiplies the
// rows by those of its relation or view, whether the facts come before or
// after the query; a relation with no facts or rules anywhere has no rows.
TEST_F(DifferentialTest, UnnamedEntriesAnswerWhateverTheFileOrder) {
    // The unnamed entry u either has facts of any arity, a rule, or nothing at all; with nothing
    // it yields no rows, so the whole join is empty.
    const struct {
        const char* facts;
        const char* sql;
        Tuples expected;
    } cases[] = {
        {"r(x). r(y). u(1). u(2).", "DATALOG SCHEMA r(a); SELECT a FROM r, u;", {"(x)", "(y)"}},
        {"r(x). r(y). u(1, 2).", "DATALOG SCHEMA r(a); SELECT a FROM r, u;", {"(x)", "(y)"}},
        {"r(x). r(y). u.", "DATALOG SCHEMA r(a); SELECT a FROM r, u;", {"(x)", "(y)"}},
        {"r(x). r(y). u(X) :- r(X).", "DATALOG SCHEMA r(a); SELECT a FROM r, u;", {"(x)", "(y)"}},
        {"r(x). r(y).", "DATALOG SCHEMA r(a); SELECT a FROM r, u;", {}},
        {"r(ab, 1). r(ac, 2).", "DATALOG SCHEMA r(a, b); WITH v AS (SELECT x.b FROM r x) SELECT y.a FROM r y, v;",
         {"(ab)", "(ac)"}},
        {"r(ab, 1). r(ac, 2).",
         "DATALOG SCHEMA r(a, b); WITH v AS (SELECT x.b FROM r x WHERE x.a = 'zz') SELECT y.a FROM r y, v;", {}},
        {"r(x). r(y).",
         "DATALOG SCHEMA r(a); WITH RECURSIVE v1(c) AS (SELECT a FROM r, v2), v2(b) AS (SELECT a FROM r) "
         "SELECT c FROM v1;",
         {"(x)", "(y)"}},
        // The view u hides the relation u and its facts.
        {"r(x). r(y). u(1).",
         "DATALOG SCHEMA r(a); WITH v1(c) AS (SELECT a FROM r, u), u AS (SELECT a FROM r WHERE a = 'zz') "
         "SELECT c FROM v1;",
         {}},
        {"r(x). r(y). v2(1, 2).",
         "DATALOG SCHEMA r(a), v2(p, q); WITH v1(c) AS (SELECT a FROM r, v2), v2(b) AS (SELECT a FROM r) "
         "SELECT c FROM v1;",
         {"(x)", "(y)"}},
        // Set operations over such entries.
        {"r(x). r(y). u(1).", "DATALOG SCHEMA r(a); SELECT a FROM r EXCEPT SELECT a FROM r, u;", {}},
        {"r(x). r(y).", "DATALOG SCHEMA r(a); SELECT a FROM r EXCEPT SELECT a FROM r, u;", {"(x)", "(y)"}},
        {"r(x). r(y). u(1).", "DATALOG SCHEMA r(a); SELECT a FROM r INTERSECT SELECT a FROM r, u;", {"(x)", "(y)"}},
    };
    for (const auto& c : cases)
        for (const FileOrder order : {FileOrder::RULES_FIRST, FileOrder::SQL_FIRST}) {
            SetUp();
            // The trailing arguments name the answer predicate and choose whether the SQL text is
            // read before or after the facts.
            EXPECT_EQ(answer(c.facts, c.sql, "o", order).sql, c.expected)
                << c.sql << (order == FileOrder::SQL_FIRST ? " read before " : " read after ") << c.facts;
        }
}

// ---- Random queries against a direct evaluation ----

// Two relations r(a, b) and s(c, d) over the constants k0..k3; a SELECT
// names up to two of the correlations x (over r), y (over r) and z (over s).
using Row = std::vector<int>;
// A correlation name, the relation it ranges over, and that relation's two attributes in schema
// order.
struct Correlation {
    const char* name;
    const char* relation;
    const char* attributes[2];
};
// x and y both range over r, so a SELECT may join r with itself.
const Correlation Correlations[] = {{"x", "r", {"a", "b"}}, {"y", "r", {"a", "b"}}, {"z", "s", {"c", "d"}}};

// An operand: correlation index and attribute position, or a constant.
struct Operand {
    // For a constant, position holds its number, so Operand{-1, 2} is 'k2'.
    int correlation = -1;  // -1: the constant k<value>
    int position = 0;
};
struct Comparison {
    // The code indexes both ComparisonText and compareValues, so the two must keep the same order.
    int code;  // 0 "=", 1 "<>", 2 "<", 3 ">", 4 "<=", 5 ">="
    Operand left, right;
};
struct RandomSelect {
    std::vector<int> from;  // correlation indices
    std::vector<Operand> items;
    std::vector<Comparison> where;
};

const char* const ComparisonText[] = {"=", "<>", "<", ">", "<=", ">="};

// Compares the numbers of constants. Since every constant is k0..k3, the numeric order matches the
// text order of "k0".."k3", e.g. 'k1' < 'k3' as 1 < 3.
bool compareValues(int code, int l, int r) {
    switch (code) {
    case 0: return l == r;
    case 1: return l != r;
    case 2: return l < r;
    case 3: return l > r;
    case 4: return l <= r;
    default: return l >= r;
    }
}

// Random relations and SELECTs drawn from one mt19937, so a given seed always produces the same
// sequence.
class RandomQueries {
public:
    explicit RandomQueries(unsigned seed) : random(seed) {}

    // From 0 to 6 rows over k0..k3; repeated rows can occur, and an empty relation is possible.
    std::vector<Row> relation() {
        std::vector<Row> rows;
        const int count = pick(0, 6);
        for (int i = 0; i < count; ++i) rows.push_back({pick(0, 3), pick(0, 3)});
        return rows;
    }

    // Shuffling then taking the first one or two correlations keeps any correlation from being
    // named twice in a FROM list. Items and comparison sides come only from correlations in that
    // list, and roughly one comparison in three gets a constant on its right.
    RandomSelect select(int arity) {
        RandomSelect q;
        std::vector<int> all = {0, 1, 2};
        std::shuffle(all.begin(), all.end(), random);
        q.from.assign(all.begin(), all.begin() + pick(1, 2));
        for (int i = 0; i < arity; ++i) q.items.push_back(attribute(q));
        const int conditions = pick(0, 2);
        for (int i = 0; i < conditions; ++i) {
            Comparison c{pick(0, 5), attribute(q), attribute(q)};
            if (pick(0, 2) == 0) c.right = Operand{-1, pick(0, 3)};
            q.where.push_back(c);
        }
        return q;
    }

    // Both bounds are inclusive.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

private:
    Operand attribute(const RandomSelect& q) {
        // Picks one of the FROM correlations and attribute position 0 or 1.
        return Operand{q.from[size_t(pick(0, int(q.from.size()) - 1))], pick(0, 1)};
    }

    std::mt19937 random;
};

std::string operandText(const Operand& o) {
    // A constant is quoted as text, e.g. 'k2'; an attribute is written qualified, e.g. z.c.
    if (o.correlation < 0) return "'k" + std::to_string(o.position) + "'";
    const Correlation& c = Correlations[o.correlation];
    return std::string(c.name) + "." + c.attributes[o.position];
}

// Produces text such as "SELECT x.a FROM r x, s z WHERE x.b < 'k1'", with no semicolon so the
// caller can chain it.
std::string selectText(const RandomSelect& q) {
    std::string text = "SELECT ";
    for (size_t i = 0; i < q.items.size(); ++i) text += (i ? ", " : "") + operandText(q.items[i]);
    text += " FROM ";
    for (size_t i = 0; i < q.from.size(); ++i)
        text += std::string(i ? ", " : "") + Correlations[q.from[i]].relation + " " + Correlations[q.from[i]].name;
    for (size_t i = 0; i < q.where.size(); ++i)
        text += (i ? " AND " : " WHERE ") + operandText(q.where[i].left) + " " + ComparisonText[q.where[i].code] +
                " " + operandText(q.where[i].right);
    return text;
}

// Every combination of rows of the FROM list, filtered and projected.
std::set<Row> evaluate(const RandomSelect& q, const std::vector<Row>& r, const std::vector<Row>& s) {
    std::set<Row> result;
    // Indexed by correlation number rather than FROM position, so value() can read the row bound
    // to x, y or z directly.
    std::vector<const Row*> current(3, nullptr);
    const std::function<void(size_t)> join = [&](size_t k) {
        // Once every FROM entry is bound, the row combination is dropped on the first failed
        // comparison, otherwise projected; the set removes duplicate tuples.
        if (k == q.from.size()) {
            auto value = [&](const Operand& o) {
                return o.correlation < 0 ? o.position : (*current[o.correlation])[o.position];
            };
            for (const Comparison& c : q.where)
                if (!compareValues(c.code, value(c.left), value(c.right))) return;
            Row tuple;
            for (const Operand& o : q.items) tuple.push_back(value(o));
            result.insert(tuple);
            return;
        }
        const int correlation = q.from[k];
        // Chooses the rows by the first letter of the relation name; an empty relation binds
        // nothing, so the result stays empty.
        for (const Row& row : Correlations[correlation].relation[0] == 'r' ? r : s) {
            current[correlation] = &row;
            join(k + 1);
        }
    };
    join(0);
    return result;
}

// Writes each row as a fact, e.g. {1, 3} under r becomes "r(k1, k3). ".
std::string factsText(const char* name, const std::vector<Row>& rows) {
    std::string text;
    for (const Row& row : rows)
        text += std::string(name) + "(k" + std::to_string(row[0]) + ", k" + std::to_string(row[1]) + "). ";
    return text;
}

// Chains of up to three SELECTs joined by UNION, EXCEPT and INTERSECT, with
// and without conditions and comparisons; the direct evaluation takes
// INTERSECT first, then the other two from the left.
TEST_F(DifferentialTest, RandomQueriesAnswerLikeTheirDirectEvaluation) {
    // A fixed seed makes every round reproducible from the printed query and facts.
    RandomQueries random(20261214);
    for (int round = 0; round < 150; ++round) {
        SetUp();
        const std::vector<Row> r = random.relation(), s = random.relation();
        // One arity is shared by all SELECTs of a chain, so the set operations always combine
        // tuples of equal width.
        const int arity = random.pick(1, 2);
        const int operands = random.pick(1, 3);
        const char* const Operators[] = {"UNION", "EXCEPT", "INTERSECT"};
        std::string sql = "DATALOG SCHEMA r(a, b), s(c, d);\n";
        // INTERSECT binds tighter: it folds into the last group, while UNION or EXCEPT starts a
        // new group and records its operator.
        std::vector<std::set<Row>> groups;  // values of the INTERSECT groups
        std::vector<int> groupOperators;    // between groups: 0 UNION, 1 EXCEPT
        for (int i = 0; i < operands; ++i) {
            const RandomSelect q = random.select(arity);
            const std::set<Row> value = evaluate(q, r, s);
            // The first SELECT has no operator in front of it.
            const int op = i == 0 ? -1 : random.pick(0, 2);
            if (op >= 0) sql += std::string(" ") + Operators[op] + " ";
            sql += selectText(q);
            if (op == 2) {
                std::set<Row> both;
                for (const Row& row : groups.back())
                    if (value.count(row)) both.insert(row);
                groups.back() = both;
            } else {
                groups.push_back(value);
                if (op >= 0) groupOperators.push_back(op);
            }
        }
        sql += ";";
        // Folds the groups from the left. Example: A UNION B INTERSECT C EXCEPT D gives groups {A,
        // B∩C, D} with operators {0, 1}, so the result is (A ∪ (B∩C)) − D.
        std::set<Row> expected = groups[0];
        for (size_t g = 1; g < groups.size(); ++g) {
            if (groupOperators[g - 1] == 0) {
                expected.insert(groups[g].begin(), groups[g].end());
            } else {
                for (const Row& row : groups[g]) expected.erase(row);
            }
        }
        Tuples expectedTuples;
        for (const Row& row : expected) {
            std::string t = "(";
            // Formats each row like the printed answers, e.g. {1, 3} as "(k1,k3)".
            for (size_t i = 0; i < row.size(); ++i) t += (i ? ",k" : "k") + std::to_string(row[i]);
            expectedTuples.insert(t + ")");
        }
        const std::string facts = factsText("r", r) + factsText("s", s);
        const Answer a = answer(facts, sql);
        EXPECT_EQ(a.sql, expectedTuples) << sql << "\nfacts: " << facts;
        // Stops after the first failing round so a single report shows the failing query and
        // facts.
        if (HasFailure()) break;
    }
}

}  // namespace
