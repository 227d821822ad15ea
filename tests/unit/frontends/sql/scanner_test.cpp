// The SQL scanner: keywords in their two cases, the schema keyword's
// spellings, comparison codes, numbers, quoted texts, comments, line
// counting, and the bytes it refuses (reported, never echoed).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontends/sql/sql_scanner.h"
#include "input/parse_state.h"
#include "sql_parser.hpp"
#include "sql_test_support.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

// A token as text: a name for the kinds, the value where there is one.
std::string shown(int token) {
    switch (token) {
    case SQL_IDENTIFIER: {
        std::string s = "id:" + *sqlyylval.text;
        delete sqlyylval.text;
        return s;
    }
    case SQL_STRING: {
        std::string s = "str:" + *sqlyylval.text;
        delete sqlyylval.text;
        return s;
    }
    case SQL_COMPARISON: return "cmp" + std::to_string(sqlyylval.number);
    case SQL_EXACT_NUMBER: return "exact";
    case SQL_APPROXIMATE_NUMBER: return "approx";
    case SQL_SELECT: return "SELECT";
    case SQL_FROM: return "FROM";
    case SQL_WHERE: return "WHERE";
    case SQL_EXCEPT: return "EXCEPT";
    case SQL_DATALOG_SCHEMA: return "SCHEMA";
    case SQL_SQLYYerror: return "ERROR";
    default:
        if (token > 0 && token < 128) return std::string(1, char(token));
        return "token" + std::to_string(token);
    }
}

struct Scan {
    std::string tokens;  // shown tokens, one blank between
    std::string out;
    std::string err;
    unsigned lines = 0;  // LineNumber at the end
};

// With `copy`, a scan that copies what it reads.
Scan scan(const std::string& text, std::string* copy = nullptr) {
    InternalParse = false;
    CurrentFileName = "q.sql";
    LineNumber = 1;
    std::istringstream stream(text);
    Scan s;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    startSqlScanning(stream, copy);
    for (int t; (t = sqlNextToken()) != 0;) {
        if (!s.tokens.empty()) s.tokens += ' ';
        s.tokens += shown(t);
    }
    stopSqlScanning();
    s.err = ::testing::internal::GetCapturedStderr();
    s.out = ::testing::internal::GetCapturedStdout();
    s.lines = LineNumber;
    return s;
}

using ScannerTest = SqlTest;

TEST_F(ScannerTest, TokensByLongestMatchAndRuleOrder) {
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"SELECT select Select sElect selected from_ FROM",
         "SELECT SELECT id:Select id:sElect id:selected id:from_ FROM"},
        {"EXCEPT except Except", "EXCEPT EXCEPT id:Except"},
        {"DATALOG SCHEMA; datalog-schema; DATALOGSCHEMA; datalog schema", "SCHEMA ; SCHEMA ; SCHEMA ; SCHEMA"},
        {"DATALOG  SCHEMA", "id:DATALOG id:SCHEMA"},
        {"DATALOG\nSCHEMA", "id:DATALOG id:SCHEMA"},
        {"DATALOG-schema", "id:DATALOG - id:schema"},
        {"= <> < > <= >=", "cmp0 cmp1 cmp2 cmp3 cmp4 cmp5"},
        {"=> <>=", "cmp0 cmp3 cmp1 cmp0"},
        {"1. .5 12 1e5 1.5E-3 .5e3", "exact exact exact approx approx approx"},
        {"1e 12abc", "exact id:e exact id:abc"},
        {"r.a (x,y);*+-/:", "id:r . id:a ( id:x , id:y ) ; * + - / :"},
        {"a--b\nc", "id:a id:c"},
        {"a -- the last line has no line end", "id:a"},
        {"a = 'it''s' 'New York'", "id:a cmp0 str:it str:s str:New York"},
    };
    for (const Case& c : cases) {
        const Scan s = scan(c.text);
        EXPECT_EQ(s.tokens, c.tokens) << c.text;
        EXPECT_EQ(s.err, "") << c.text;
        EXPECT_EQ(s.out, "") << c.text;
    }
}

// Nothing of the input reaches standard output: a byte that starts no token
// and an unterminated quoted text are reported with file and line and
// answered with the error token.
TEST_F(ScannerTest, RefusedBytesAreReportedNotEchoed) {
    struct Case {
        const char* text;
        const char* tokens;
        const char* err;
    } cases[] = {
        {"a != b", "id:a ERROR cmp0 id:b", "q.sql: line 1: unexpected character '!'.\n"},
        {"\n_x", "ERROR id:x", "q.sql: line 2: unexpected character '_'.\n"},
        {"a\x01 b", "id:a ERROR id:b", "q.sql: line 1: unexpected character '\\x01'.\n"},
        {"\xc3\xa9", "ERROR ERROR",
         "q.sql: line 1: unexpected character '\\xc3'.\nq.sql: line 1: unexpected character '\\xa9'.\n"},
        {"a = 'abc\nb", "id:a cmp0 ERROR id:b", "q.sql: line 1: Unterminated string.\n"},
        {"a = 'abc", "id:a cmp0 ERROR", "q.sql: line 1: Unterminated string.\n"},
    };
    for (const Case& c : cases) {
        const Scan s = scan(c.text);
        EXPECT_EQ(s.tokens, c.tokens) << c.text;
        EXPECT_EQ(s.err, c.err) << c.text;
        EXPECT_EQ(s.out, "") << c.text;
        // The reader's look ahead: the same tokens and reports, every byte
        // copied for the parse.
        std::string copy;
        const Scan copying = scan(c.text, &copy);
        EXPECT_EQ(copying.tokens, c.tokens) << c.text;
        EXPECT_EQ(copying.err, c.err) << c.text;
        EXPECT_EQ(copying.out, "") << c.text;
        EXPECT_EQ(copy, c.text);
    }
}

// A token of megabytes on one line (an identifier, a quoted text, a
// comment) and an unterminated quoted text before megabytes of its line scan
// as short ones do: the same tokens, lines and messages.
TEST_F(ScannerTest, LongTokensScanAsShortOnes) {
    const std::string x(4 << 20, 'x');
    Scan s = scan("SELECT " + x + "\n'" + x + "' -- " + x + "\nFROM");
    EXPECT_TRUE(s.tokens == "SELECT id:" + x + " str:" + x + " FROM");
    EXPECT_EQ(s.err, "");
    EXPECT_EQ(s.lines, 3u);
    // Copied whole across the scanner's reads.
    const std::string y(100000, 'y');
    const std::string text = "SELECT " + y + " FROM " + y + ";";
    std::string copy;
    scan(text, &copy);
    EXPECT_TRUE(copy == text);

    s = scan("a = '" + x + "\nb\n'" + x);
    EXPECT_EQ(s.tokens, "id:a cmp0 ERROR id:b ERROR");
    EXPECT_EQ(s.err, "q.sql: line 1: Unterminated string.\nq.sql: line 3: Unterminated string.\n");
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(s.lines, 3u);
}

TEST_F(ScannerTest, CountsEveryNewline) {
    EXPECT_EQ(scan("a\n\n-- comment\n'x'\nb\n").lines, 6u);
    EXPECT_EQ(scan("a\r\nb").lines, 2u);
}

}  // namespace
