// The printing of the query's tuples: the tab rule, and nothing but the
// tuples of the query predicate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/atom.h"
#include "core/atomset.h"
#include "input/term_actions.h"
#include "core/term.h"
#include "frontends/sql/result.h"
#include "frontends/sql/translation.h"
#include "sql_test_support.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

// Fixture whose query predicate is sql2dl__intern0. It is set after SqlTest::SetUp has reset the
// program and the translation, so every test prints the tuples of that predicate.
class ResultTest : public SqlTest {
protected:
    void SetUp() override {
        SqlTest::SetUp();
        sqlQueryPredicate = "sql2dl__intern0";
    }

    // Returns what printSQLResult writes to standard output for the atoms, captured through
    // googletest.
    static std::string printed(const VATOMSET& atoms) {
        ::testing::internal::CaptureStdout();
        printSQLResult(atoms);
        return ::testing::internal::GetCapturedStdout();
    }
};

ATOM atom(const char* predicate, std::vector<TERM> args) {
    return ATOM(predicate, std::move(args), PREDICATE_NAMES::IDB);
}

// Worked widths: abcdefg (7 characters) and "abcde" with its quotes (7) are followed by two tabs.
// abcdefgh and "abcdef" (8) and 123456789 (9) are followed by one. Quotes count toward the width.
TEST_F(ResultTest, ShortValuesGetTwoTabsLongOnesOne) {
    VATOMSET atoms;
    atoms.add(atom("sql2dl__intern0", {TERM::constant("abcdefg"), TERM::constant("abcdefgh"),
                                       TERM::integer(123456789), TERM::integer(-5)}));
    atoms.add(atom("sql2dl__intern0", {TERM::constant("\"abcde\""), TERM::constant("\"abcdef\""),
                                       TERM::constant("a"), TERM::integer(0)}));
    EXPECT_EQ(printed(atoms),
              "abcdefg\t\tabcdefgh\t123456789\t\t-5\t\t\n"
              "\"abcde\"\t\t\"abcdef\"\ta\t\t0\t\t\n");
}

// Atoms of every other predicate print nothing, even sql2dl__intern1 and sql2dl__aux0, which share
// the query predicate's prefix. Output appears only once an atom of the query predicate is added.
TEST_F(ResultTest, OnlyTheQueryPredicateIsPrinted) {
    VATOMSET atoms;
    atoms.add(atom("r", {TERM::constant("x")}));
    atoms.add(atom("sql2dl__intern1", {TERM::constant("y")}));
    atoms.add(atom("sql2dl__aux0", {TERM::constant("z")}));
    EXPECT_EQ(printed(atoms), "");
    atoms.add(atom("sql2dl__intern0", {TERM::constant("w")}));
    EXPECT_EQ(printed(atoms), "w\t\t\n");
}

// A function term is measured by its printed form: f(a) has 4 characters and gets two tabs, while
// f(abcdef) has 9 and gets one.
TEST_F(ResultTest, CompoundValuesAreMeasuredAsPrinted) {
    VATOMSET atoms;
    const TERM shortTerm = makeFunctionTerm("f", {TERM::constant("a")});
    const TERM longTerm = makeFunctionTerm("f", {TERM::constant("abcdef")});
    atoms.add(atom("sql2dl__intern0", {shortTerm, longTerm}));
    EXPECT_EQ(printed(atoms), "f(a)\t\tf(abcdef)\t\n");
}

}  // namespace
