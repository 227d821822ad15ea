/*
 * Runs the SQL front-end's reader inside tests with the parse globals set as for a user file,
 * capturing its output, and grounds facts, oracle rules and SQL together to collect the tuples of
 * two predicates. answer either hands the rule text to groundWith or parses it inside the callback
 * after the SQL, then calls finishSQLInput, so both reading orders end the input the same way.
 * Death-test children set a flag that the leak sanitizer's hook reads when the process ends.
 */
#include "sql_test_support.h"

#include <map>
#include <sstream>

#include "core/atomset.h"
#include "core/predicates.h"
#include "core/program.h"
#include "frontends/sql/sql_reader.h"
#include "frontends/sql/translation.h"
#include "grounding_support.h"
#include "input/parse_state.h"
#include "parse_helpers.h"

namespace {
// Set by enterDeathTestChild and never cleared, so the rest of that process skips the leak check.
bool InDeathTestChild = false;
}  // namespace

// Consulted by the leak sanitizer when the process ends.
extern "C" int __lsan_is_turned_off() { return InDeathTestChild ? 1 : 0; }

namespace quarn::test_support {

namespace {

void prepareFile(const std::string& name) {
    InternalParse = false;
    CurrentFileName = name;
    LineNumber = 1;
}

// An unknown predicate, or one with no slot in Interpretation.positive, yields an empty set.
// Otherwise an atom o(x,1) becomes "(x,1)", and equal texts collapse into one entry of the set.
Tuples tuplesOf(const std::string& predicate) {
    Tuples result;
    const auto [index, known] = PredicatesTable.find(predicate);
    if (!known || index >= Interpretation.positive.size()) return result;
    for (const ATOM& a : Interpretation.positive[index]) {
        std::ostringstream text;
        text << "(";
        for (size_t i = 0; i < a.getParams().size(); ++i) text << (i ? "," : "") << a.getParams()[i];
        text << ")";
        result.insert(text.str());
    }
    return result;
}

}  // namespace

SqlParsed parseSql(const std::string& text, const std::string& name) {
    prepareFile(name);
    std::istringstream stream(text);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    SqlParsed p;
    p.result = parseSQLStream(stream);
    p.err = ::testing::internal::GetCapturedStderr();
    p.out = ::testing::internal::GetCapturedStdout();
    p.errors = ParseErrors;
    InternalParse = true;
    return p;
}

void enterDeathTestChild() { InDeathTestChild = true; }

// The flag is set before parsing, since a refused statement may end the process inside
// parseSQLStream.
void parseSqlUncaptured(const std::string& text) {
    enterDeathTestChild();
    prepareFile("q.sql");
    std::istringstream stream(text);
    parseSQLStream(stream);
}

namespace {

// Renames every "<prefix><n>" of the text "<short><k>", k counting from 0
// in order of first appearance.
std::string numberedFromZero(const std::string& text, const std::string& prefix, const std::string& shortName) {
    std::map<std::string, std::string> renamed;
    std::string result;
    size_t from = 0;
    // Example: "sql2dl__aux7 sql2dl__aux3 sql2dl__aux7" with prefix sql2dl__aux and short name aux
    // gives "aux0 aux1 aux0". The key includes the digits, and a new key's number is the map's
    // size minus one after its insertion.
    for (size_t at; (at = text.find(prefix, from)) != std::string::npos;) {
        size_t end = at + prefix.size();
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        result.append(text, from, at - from);
        auto [entry, added] = renamed.emplace(text.substr(at, end - at), "");
        if (added) entry->second = shortName + std::to_string(renamed.size() - 1);
        result += entry->second;
        from = end;
    }
    result.append(text, from, std::string::npos);
    return result;
}

}  // namespace

std::string sqlRulesText() {
    return numberedFromZero(
        numberedFromZero(numberedFromZero(idbText(), "sql2dl__aux", "aux"), "sql2dl__view", "view"),
        "sql2dl__rows", "rows");
}

Answer answer(const std::string& ruleText, const std::string& sqlText, const std::string& oraclePredicate,
              FileOrder order) {
    SqlParsed parsed;
    int ruleErrors = 0;
    // groundWith reads its text right after emptying the program: with the
    // SQL text first, that text is empty and the rule text follows the SQL.
    const bool sqlFirst = order == FileOrder::SQL_FIRST;
    const Grounded g = groundWith(sqlFirst ? std::string() : ruleText, [&](std::vector<RULE>&) {
        parsed = parseSql(sqlText);
        if (sqlFirst) {
            std::stringstream stream(ruleText);
            ::testing::internal::CaptureStderr();
            parseProgramText(stream);
            const std::string err = ::testing::internal::GetCapturedStderr();
            // ParseErrors is read right after the rule text, before finishSQLInput, and is added
            // to the grounding's count in the check below.
            ruleErrors = ParseErrors;
            EXPECT_EQ(err, "") << ruleText;
        }
        finishSQLInput();
    });
    EXPECT_EQ(g.parseErrors + ruleErrors, 0) << ruleText;
    EXPECT_EQ(parsed.result, 0) << sqlText << "\n" << parsed.err;
    EXPECT_TRUE(g.result) << sqlText << "\n" << g.err;
    EXPECT_TRUE(GroundIDB.empty()) << sqlText;
    return {tuplesOf(sqlQueryPredicate), tuplesOf(oraclePredicate)};
}

// Each of the characters \^$.|?*+()[]{} gets a backslash before it, so a.b( becomes a\.b\(. All
// other characters pass unchanged.
std::string literally(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) result += '\\';
        result += c;
    }
    return result;
}

// Both ends reset the program and the translation, so no test sees what another left behind.
void SqlTest::SetUp() {
    resetAll();
    resetSqlTranslation();
}
void SqlTest::TearDown() {
    resetAll();
    resetSqlTranslation();
}

}  // namespace quarn::test_support
