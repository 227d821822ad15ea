// The scanner's tokens, texts, line counting and lexical errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/parse_state.h"
#include "input/scanner.h"
#include "parse_helpers.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

struct Scan {
    std::vector<int> tokens;
    std::vector<std::string> texts;  // of IDENT and NUMBER tokens
    std::string err;
};

// Captures standard error around the whole scan, so lexical messages land in err and not on the
// test's output. The loop ends at token 0, the end of input, and stopScanning runs before the
// capture is read.
Scan scan(const std::string& text) {
    Scan s;
    ::testing::internal::CaptureStderr();
    startScanningText(text);
    for (int t; (t = yylex()) != 0;) {
        s.tokens.push_back(t);
        // 258 and 259 are IDENT and NUMBER, as named below. Only their texts are taken, so texts
        // pairs up with those tokens alone.
        if (t == 258 || t == 259) s.texts.push_back(takeTokenText());
    }
    stopScanning();
    s.err = ::testing::internal::GetCapturedStderr();
    return s;
}

class ScannerTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        // The base SetUp runs first, so this setting overrides whatever the reader fixture leaves.
        InternalParse = false;  // file form of the messages, '$' refused
    }
};

constexpr int IDENT = 258, NUMBER = 259, LEXICAL_ERROR = 260, END_OF_DIRECTIVE = 261;

}  // namespace

// Each fixed text, scanned on its own, must yield exactly one token. Synonyms share a code: ":-"
// and "<-" give 274, "!=" and "<>" give 284, "not" and "non" give 315.
TEST_F(ScannerTest, EveryFixedTokenHasItsCode) {
    const std::vector<std::pair<std::string, int>> table = {
        {",", 262}, {".", 263}, {":", 264}, {";", 265}, {"!", 266}, {"+", 267}, {"*", 268}, {"/", 269},
        {"-", 270}, {"=", 271}, {"|", 272}, {"v", 273}, {":-", 274}, {"<-", 274}, {":~", 275}, {"_", 276},
        {"(", 277}, {")", 278}, {"[", 279}, {"]", 280}, {"{", 281}, {"}", 282}, {"==", 283}, {"!=", 284},
        {"<>", 284}, {"<", 285}, {">", 286}, {"<=", 287}, {">=", 288}, {"#int", 289}, {"#prec", 290},
        {"#succ", 291}, {"#mod", 292}, {"#absdiff", 293}, {"#rand", 294}, {"#any", 295}, {"#avg", 296},
        {"#count", 297}, {"#max", 298}, {"#min", 299}, {"#sum", 300}, {"#times", 301}, {"#member", 302},
        {"#last", 303}, {"#length", 304}, {"#append", 305}, {"#insnth", 306}, {"#getnth", 307},
        {"#delnth", 308}, {"#insLast", 309}, {"#reverse", 310}, {"#subList", 311}, {"#head", 312},
        {"#tail", 313}, {"#flatten", 314}, {"not", 315}, {"non", 315}, {"~", 316}, {"#maxint", 317},
        {"#const", 318}, {"?", 319}, {"#import", 320}, {"#export", 321}, {"#exportQueryResult", 322},
    };
    for (const auto& [text, code] : table) {
        const Scan s = scan(text);
        EXPECT_EQ(s.tokens, std::vector<int>{code}) << text;
    }
    EXPECT_EQ(ParseErrors, 0);
}

TEST_F(ScannerTest, LongestMatchThenFirstRule) {
    struct Case {
        std::string text;
        std::vector<int> tokens;
        std::vector<std::string> texts;
    };
    // A keyword does not swallow the letters after it. "av" is one IDENT, but "#inta" is #int
    // followed by IDENT "a", and "_X" is 276 followed by "X". Nine digits are still a NUMBER. A
    // quoted string is an IDENT with its quotes kept. "%" comments out the rest of its line, quote
    // included.
    const std::vector<Case> cases = {
        {"a v b.", {IDENT, 273, IDENT, 263}, {"a", "b"}},
        {"av b.", {IDENT, IDENT, 263}, {"av", "b"}},
        {"vx nota not_ non", {IDENT, IDENT, IDENT, 315}, {"vx", "nota", "not_"}},
        {"#inta", {289, IDENT}, {"a"}},
        {"#maxint2", {317, NUMBER}, {"2"}},
        {"#countx #times2", {297, IDENT, 301, NUMBER}, {"x", "2"}},
        {"a<-b.", {IDENT, 274, IDENT, 263}, {"a", "b"}},
        {"_X", {276, IDENT}, {"X"}},
        {"X<>Y", {IDENT, 284, IDENT}, {"X", "Y"}},
        {"000000001", {NUMBER}, {"000000001"}},
        {"123456789", {NUMBER}, {"123456789"}},
        {"\"a b\"", {IDENT}, {"\"a b\""}},
        {"p(\"x,y\")", {IDENT, 277, IDENT, 278}, {"p", "\"x,y\""}},
        {"a % not a token \"\nb", {IDENT, IDENT}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        const Scan s = scan(c.text);
        EXPECT_EQ(s.tokens, c.tokens) << c.text;
        EXPECT_EQ(s.texts, c.texts) << c.text;
        EXPECT_EQ(s.err, "") << c.text;
    }
    EXPECT_EQ(ParseErrors, 0);
}

TEST_F(ScannerTest, LexicalErrorsAreReportedCountedAndAnsweredWithLexicalError) {
    struct Case {
        std::string text;
        std::vector<int> tokens;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"1234567890", {LEXICAL_ERROR}, "t.lp: line 1: numeric constant 1234567890 is too long.\n"},
        {"#", {LEXICAL_ERROR}, "t.lp: line 1: syntax error (#).\n"},
        {"a #import", {IDENT, LEXICAL_ERROR, IDENT}, "t.lp: line 1: syntax error (#).\n"},
        {"\"abc", {LEXICAL_ERROR, IDENT}, "t.lp: line 1: syntax error (\").\n"},
        {"&", {LEXICAL_ERROR}, "t.lp: line 1: syntax error (&).\n"},
        {"a\rb", {IDENT, LEXICAL_ERROR, IDENT}, "t.lp: line 1: syntax error (\r).\n"},
        {"\f", {LEXICAL_ERROR}, "t.lp: line 1: syntax error (\f).\n"},
        {"\xc3", {LEXICAL_ERROR}, "t.lp: line 1: syntax error (\xc3).\n"},
        {"$t", {LEXICAL_ERROR}, "t.lp: line 1: identifier starts with '$'.\n"},
        {"A$x", {LEXICAL_ERROR}, "t.lp: line 1: identifier starts with '$'.\n"},
    };
    for (const Case& c : cases) {
        ParseErrors = 0;
        CurrentFileName = "t.lp";
        LineNumber = 1;
        const Scan s = scan(c.text);
        EXPECT_EQ(s.tokens, c.tokens) << c.text;
        EXPECT_EQ(s.err, c.err) << c.text;
        EXPECT_EQ(ParseErrors, 1) << c.text;
    }
}

TEST_F(ScannerTest, DollarIdentifiersOnlyInInternalParses) {
    InternalParse = true;
    // With internal parses, '$' may begin or sit inside a name. A trailing '$', as in "Ab$",
    // splits into "Ab" and "$".
    const Scan s = scan("$t A$x Ab$ T$1");
    EXPECT_EQ(s.tokens, (std::vector<int>{IDENT, IDENT, IDENT, IDENT, IDENT}));
    EXPECT_EQ(s.texts, (std::vector<std::string>{"$t", "A$x", "Ab", "$", "T$1"}));
    EXPECT_EQ(ParseErrors, 0);
}

TEST_F(ScannerTest, LineNumberCountsNewlinesOnceAlsoInsideStrings) {
    const std::vector<std::pair<std::string, unsigned>> cases = {
        {"a\nb\n", 3},
        {"a\r\nb\r\n", 3},
        {"% comment\r\n% another\n", 3},
        {"p(\"two\nlines\").\n", 3},
        {"\"\n\n\"", 3},
    };
    // LineNumber starts at 1 and rises once per newline. "a\nb\n" gives 3, a "\r\n" pair counts
    // once, and newlines inside strings and comments count too.
    for (const auto& [text, line] : cases) {
        LineNumber = 1;
        scan(text);
        EXPECT_EQ(LineNumber, line) << text;
    }
}

TEST_F(ScannerTest, DirectivesOnlyAtTheStartOfALineAndUpToItsEnd) {
    struct Case {
        std::string text;
        std::vector<int> tokens;
    };
    // A directive keyword is taken only after nothing but blanks on its line. The newline that
    // ends that line becomes END_OF_DIRECTIVE, so "#exportQueryResult" with no newline yields 322
    // alone. A comment does not hide that newline, and the following blank line adds nothing.
    const std::vector<Case> cases = {
        {"#import(a).\nb\n", {320, 277, IDENT, 278, 263, END_OF_DIRECTIVE, IDENT}},
        {"  \t#export\r\nb", {321, END_OF_DIRECTIVE, IDENT}},
        {"#exportQueryResult", {322}},
        {"#imports", {320, IDENT}},
        {"a.\n#import\n", {IDENT, 263, 320, END_OF_DIRECTIVE}},
        {"a. #import", {IDENT, 263, LEXICAL_ERROR, IDENT}},
        {"#import % comment\n\n", {320, END_OF_DIRECTIVE}},
    };
    for (const Case& c : cases) {
        const Scan s = scan(c.text);
        EXPECT_EQ(s.tokens, c.tokens) << c.text;
    }
}

// An unfinished directive line at the end of one input must not turn the
// first newline of the next input into the end of a directive.
TEST_F(ScannerTest, DirectiveLineDoesNotCarryOverIntoTheNextInput) {
    // This scan stops inside a directive line. The next scan must treat its newlines as plain
    // whitespace.
    scan("#import(dsn");
    EXPECT_EQ(scan("a\nb\n").tokens, (std::vector<int>{IDENT, IDENT}));

    // Without a closing newline the directive never ends, so it is a syntax error. The second file
    // must then add no error to the count.
    const Parsed first = parseFile("#export(dsn, \"u\", \"p\", pred, tab).", "one.lp");
    EXPECT_EQ(first.err, "one.lp: line 1: syntax error.\n");
    const int errors = ParseErrors;
    const Parsed second = parseFile("a.\nb.\n", "two.lp");
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(ParseErrors, errors);
    EXPECT_EQ(edbText(), "a. b.");
}

TEST_F(ScannerTest, VeryLongIdentifiersStringsAndNumbersAreWhole) {
    const std::string name(200000, 'x');
    const std::string quoted = "\"" + std::string(300000, 'y') + "\"";
    const std::string digits(100000, '7');
    const Scan s = scan(name + " " + quoted + " " + digits);
    // The 100000-digit number is too long, so it gives LEXICAL_ERROR with the full digits in the
    // message. The message has no file-name prefix.
    EXPECT_EQ(s.tokens, (std::vector<int>{IDENT, IDENT, LEXICAL_ERROR}));
    ASSERT_EQ(s.texts.size(), 2u);
    EXPECT_EQ(s.texts[0], name);
    EXPECT_EQ(s.texts[1], quoted);
    EXPECT_EQ(s.err, "line 1: numeric constant " + digits + " is too long.\n");
}
