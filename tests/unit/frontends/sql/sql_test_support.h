// Test-only helpers of the SQL front-end's tests: parse SQL text as the
// driver parses a ".sql" file, show the rules it made with the auxiliary
// predicate names normalised, and answer a query over facts by instantiating
// the facts with the translated rules.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quarn::test_support {

struct SqlParsed {
    int result = 0;   // parseSQLStream's result
    int errors = 0;   // ParseErrors after the parse
    std::string out;  // standard output
    std::string err;  // standard error
};

// Parses SQL text as the file `name` (messages "<name>: line <n>: ...").
SqlParsed parseSql(const std::string& text, const std::string& name = "q.sql");
// The same without capturing anything, inside death tests.
void parseSqlUncaptured(const std::string& text);
// Marks the process as a death-test child: its end skips the sanitizers'
// leak check, which would only repeat the parent's at a high cost.
void enterDeathTestChild();

// IDB as text (rules in order, one blank between), with every auxiliary
// predicate "sql2dl__aux<n>" renamed "aux<k>", every view predicate
// "sql2dl__view<n>:<name>" renamed "view<k>:<name>" and every row test
// "sql2dl__rows<n>:<name>" renamed "rows<k>:<name>", k counting from 0 in
// order of first appearance.
std::string sqlRulesText();

// The tuples of a predicate after instantiation, each as "(v1,v2,...)".
using Tuples = std::set<std::string>;
struct Answer {
    Tuples sql;     // of the first query statement of the SQL text
    Tuples oracle;  // of `oraclePredicate`, defined by the rule text
};
// The order in which the rule text and the SQL text are read.
enum class FileOrder { RULES_FIRST, SQL_FIRST };
// Reads the rule text (facts and the oracle rules) and the SQL text in that
// order, ends the input as the driver does, and instantiates the whole
// program.
Answer answer(const std::string& ruleText, const std::string& sqlText, const std::string& oraclePredicate = "o",
              FileOrder order = FileOrder::RULES_FIRST);

// A regular expression that matches the text literally (for death tests).
std::string literally(const std::string& text);

// Every test starts and ends with an empty program and fresh parse state.
class SqlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace quarn::test_support
