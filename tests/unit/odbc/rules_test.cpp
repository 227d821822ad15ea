// The rules of the import and the export that need no database: type
// lists, integer conversions, table names, REPLACE clauses and the text
// written for a constant.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "odbc/export.h"
#include "odbc/import.h"

namespace quarn {
namespace {

// Each entry is expected to begin with a type name in any letter case, so CONSTANT still gives
// CONST, but an unknown or shortened name, or an empty entry left by a trailing comma, makes the
// whole list fail, while an empty list succeeds with no types.
TEST(ImportRules, TypeListsAreReadByTheBeginningOfEachName) {
    struct CASE {
        const char* list;
        bool ok;
        std::vector<IMPORT_TYPE> types;
    };
    const CASE cases[] = {
        {"", true, {}},
        {"Q_CONST, u_int", true, {Q_CONST, U_INT}},
        {"UT_INT,UR_INT,  CONST", true, {UT_INT, UR_INT, CONST}},
        {"CONSTANT", true, {CONST}},
        {"integer", false, {}},
        {"U_INT, ", false, {}},
        {"U_IN", false, {}},
    };
    for (const CASE& c : cases) {
        std::vector<IMPORT_TYPE> types;
        EXPECT_EQ(parseImportTypes(c.list, types), c.ok) << c.list;
        // The types are only compared on success, because these cases set no expectation for what
        // a refused list leaves behind.
        if (c.ok) {
            EXPECT_EQ(types, c.types) << c.list;
        }
    }
}

// Leading blanks and lower case are accepted, but the text must start with SELECT itself, so a
// WITH query is refused.
TEST(ImportRules, QueriesMustBeginWithSelect) {
    EXPECT_TRUE(isSelectQuery("SELECT a FROM t"));
    EXPECT_TRUE(isSelectQuery("   select a from t"));
    EXPECT_FALSE(isSelectQuery("WITH x AS (SELECT 1) SELECT * FROM x"));
    EXPECT_FALSE(isSelectQuery("SELEC"));
    EXPECT_FALSE(isSelectQuery(""));
}

TEST(ImportRules, TrailingBlanksGoButNothingBeforeThem) {
    EXPECT_EQ(withoutTrailingBlanks("ab        "), "ab");
    EXPECT_EQ(withoutTrailingBlanks("  a b "), "  a b");
    EXPECT_EQ(withoutTrailingBlanks("    "), "");
}

// Accepted values run from 0 to 2147483647, and every refused value reports 0.
TEST(ImportRules, IntegersKeepTheirValueOrAreRefused) {
    using S = IMPORTED_INTEGER::STATUS;
    struct TEXT_CASE {
        const char* text;
        S status;
        int32_t value;
    };
    // Text is read from its leading blanks, sign and digits, so "+12abc" gives 12 and text with no
    // digits gives 0 with OK, and "-0" is not negative.
    const TEXT_CASE texts[] = {
        {"42", S::OK, 42},           {"  +12abc", S::OK, 12},       {"abc", S::OK, 0},
        {"-0", S::OK, 0},            {"-7", S::NEGATIVE, 0},         {"2147483647", S::OK, 2147483647},
        {"2147483648", S::TOO_LARGE, 0}, {"99999999999999999999999", S::TOO_LARGE, 0},
    };
    for (const TEXT_CASE& c : texts) {
        const IMPORTED_INTEGER r = integerFromText(c.text);
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_EQ(r.value, c.value) << c.text;
    }
    EXPECT_EQ(integerFromInteger(-7).status, S::NEGATIVE);
    EXPECT_EQ(integerFromInteger(int64_t(1) << 32).status, S::TOO_LARGE);
    // A negative value reports NEGATIVE even at the int32 minimum, not TOO_LARGE.
    EXPECT_EQ(integerFromInteger(-(int64_t(1) << 31)).status, S::NEGATIVE);

    struct FLOAT_CASE {
        double value;
        IMPORT_TYPE type;
        S status;
        int32_t result;
    };
    // UT_INT and U_INT cut off the fraction, while UR_INT rounds halves up, so 2.5 gives 3; -0.3
    // rounds to 0 and passes under UR_INT but is NEGATIVE under UT_INT, and NaN counts as
    // TOO_LARGE.
    const FLOAT_CASE floats[] = {
        {2.7, UT_INT, S::OK, 2},     {2.7, U_INT, S::OK, 2},        {2.5, UR_INT, S::OK, 3},
        {2.49, UR_INT, S::OK, 2},    {-0.3, UR_INT, S::OK, 0},      {-0.3, UT_INT, S::NEGATIVE, 0},
        {-2.5, UR_INT, S::NEGATIVE, 0}, {3e9, U_INT, S::TOO_LARGE, 0}, {NAN, U_INT, S::TOO_LARGE, 0},
    };
    for (const FLOAT_CASE& c : floats) {
        const IMPORTED_INTEGER r = integerFromFloating(c.value, c.type);
        EXPECT_EQ(r.status, c.status) << c.value << " " << c.type;
        EXPECT_EQ(r.value, c.result) << c.value << " " << c.type;
    }
}

// A name must start with a letter or underscore and go on with letters, digits or underscores, so
// quotes, blanks, dots and hyphens are refused.
TEST(ExportRules, TableNamesMustBeIdentifiers) {
    for (const char* name : {"t", "known_t", "_t1", "People"}) EXPECT_TRUE(isTableIdentifier(name)) << name;
    for (const char* name : {"", "1t", "\"t\"", "t; DROP TABLE x", "t x", "s.t", "t-1"})
        EXPECT_FALSE(isTableIdentifier(name)) << name;
}

TEST(ExportRules, ReplaceClauses) {
    struct CASE {
        const char* clause;
        bool ok;
        const char* rest;
    };
    // Only upper-case REPLACE followed by the end or a non-name character is accepted; leading
    // blanks are skipped and the rest keeps its own leading blank.
    const CASE cases[] = {
        {"REPLACE", true, ""},
        {"  REPLACE WHERE a1 = 'x'", true, " WHERE a1 = 'x'"},
        {"REPLACEX", false, ""},
        {"replace", false, ""},
        {"DELETE", false, ""},
    };
    for (const CASE& c : cases) {
        std::string rest;
        EXPECT_EQ(splitReplaceClause(c.clause, rest), c.ok) << c.clause;
        if (c.ok) {
            EXPECT_EQ(rest, c.rest) << c.clause;
        }
    }
}

// A quote is dropped only when the text both starts and ends with one, so inner quotes stay and a
// single quote is kept whole.
TEST(ExportRules, OnlyEnclosingDoubleQuotesAreDropped) {
    EXPECT_EQ(exportConstantText("\"O'Neil\""), "O'Neil");
    EXPECT_EQ(exportConstantText("abc"), "abc");
    EXPECT_EQ(exportConstantText("say \"hi\""), "say \"hi\"");
    EXPECT_EQ(exportConstantText("\"say \"hi\"\""), "say \"hi\"");
    EXPECT_EQ(exportConstantText("\""), "\"");
    EXPECT_EQ(exportConstantText("\"\""), "");
}

}  // namespace
}  // namespace quarn
