// Statements, error recovery, the parse stack and the reader's entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/object.h"
#include "core/predicates.h"
#include "core/settings.h"
#include "input/directives.h"
#include "input/objects.h"
#include "input/rule_store.h"
#include "parse_helpers.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

}  // namespace

TEST_F(ReaderTest, StatementsLandWhereTheyBelong) {
    const Parsed p = parseText(
        "a v b. c :- a, not b. d | e. f ; g.\n"
        "h :- . :- a, b. a, not b ?\n"
        "k :- c, c, not d, not d.\n");
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(idbText(), "a v b. c :- a, not b. d v e. f v g. k :- c, not d.");
    EXPECT_EQ(edbText(), "h.");
    EXPECT_EQ(constraintsText(), ":- a, b.");
    EXPECT_EQ(queryText(), "a, not b");
    EXPECT_TRUE(ConstraintsGround);
}

TEST_F(ReaderTest, BodiesPutPositiveLiteralsFirst) {
    parseText("a :- not b, c, not d, e.");
    EXPECT_EQ(idbText(), "a :- c, e, not b, not d.");
}

TEST_F(ReaderTest, StrictRulesGoToTheDefaultObject) {
    const Parsed p = parseText("o { p(1). q :- p(1)! s(2)! }");
    EXPECT_EQ(p.err, "");
    EXPECT_TRUE(StrictRulesUsed);
    EXPECT_EQ(idbText(), "q :- p(1).");
    EXPECT_EQ(edbText(), "s(2).") << "a strict fact too";
    EXPECT_EQ(Objects[1].facts->count(), 1u);
    ASSERT_EQ(Objects.size(), 2u);
    EXPECT_EQ(Objects[1].rules->size(), 0u);
    EXPECT_EQ(CurrentObject, 0u);
}

// Term lists share one term stack: nested terms, heads of several atoms,
// bodies and aggregates take their terms off it in turn, and facts are
// stored from it. Each case is read on its own.
TEST_F(ReaderTest, AtomsAndTermsNestedInStatements) {
    struct Case {
        const char* text;
        const char* edb;
        const char* idb;
        int errors;
    };
    const Case cases[] = {
        {"p(f(1,g(2)),[a,[b]],3). p(f(1,g(2)),[a,[b]],3). p(0,[],c).", "p(0,[],c). p(f(1,g(2)),[a,[b]],3).", "", 0},
        {"a(1,f(2)) v b(g(3),[4,5]). c(h(6)).", "c(h(6)).", "a(1,f(2)) v b(g(3),[4,5]).", 0},
        {"h(f(X)) :- k(X,g(X,[1])), not m(f(X)). k(1,g(1,[1])).", "k(1,g(1,[1])).",
         "h(f(_0)) :- k(_0,g(_0,[1])), not m(f(_0)).", 0},
        {"-p(1). ~p(f(2)). -a. a. p(3) :- .", "-p(1). -p(f(2)). -a. a. p(3).", "", 0},
        {"n(1) :- 1 < #count{X,Y : m(X,f(Y)), q(Y)}, r(2). m(1,f(1)).", "m(1,f(1)).",
         "aux#_0_1~1_0&F~2_1|2(_0,_1) :- m(_0,f(_1)), q(_1). "
         "n(1) :- 2 <= #count{_0,_1 : aux#_0_1~1_0&F~2_1|2(_0,_1)} <= 2147483647, r(2).",
         0},
        // A statement dropped in the middle of a term list leaves the next
        // statements whole (one error, three discarded tokens).
        {"p(1,f(2,)). q(g(3)). q(4) v r(5,h(6)).", "", "q(g(3)). q(4) v r(5,h(6)).", 4},
        {"p(1,[2|X]). q(f(_)).", "", "", 2},
    };
    for (const Case& c : cases) {
        resetProgram();
        const Parsed p = parseText(c.text);
        EXPECT_EQ(edbText(), c.edb) << c.text;
        // An auxiliary predicate's name holds the functor's index ("&F~").
        EXPECT_EQ(std::regex_replace(idbText(), std::regex("&[0-9]+~"), "&F~"), c.idb) << c.text;
        EXPECT_EQ(p.errors, c.errors) << c.text << "\n" << p.err;
    }
}

TEST_F(ReaderTest, ObjectsWithParents) {
    const Parsed p = parseText("o1 { p(1). } o2 : o1 { -p(1). } o3 : o9 { }");
    EXPECT_EQ(p.err, "Internal parser invocation: Undefined object identifier.\n");
    EXPECT_EQ(ParseErrors, 1);
    ASSERT_EQ(Objects.size(), 4u);
    EXPECT_EQ(Objects[1].parents, nullptr);
    ASSERT_NE(Objects[2].parents, nullptr);
    EXPECT_EQ(*Objects[2].parents, std::vector<unsigned>{1});
    ASSERT_NE(Objects[3].parents, nullptr);
    EXPECT_TRUE(Objects[3].parents->empty());
    EXPECT_EQ(edbText(), "") << "facts inside declarations belong to their objects";
    EXPECT_EQ(CurrentObject, 0u);
}

TEST_F(ReaderTest, ConstraintsAndQueriesAreCheckedForSafety) {
    const Parsed p = parseText(":- not a(X).\n:- q(X), not a(X).\nnot p(Y) ?");
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.err,
              "Internal parser invocation: Constraint is not safe.\n"
              "Internal parser invocation: Query is not safe.\n");
    EXPECT_EQ(ParseErrors, 2);
    EXPECT_EQ(constraintsText(), ":- q(_0), not a(_0).");
    EXPECT_FALSE(ConstraintsGround);
    EXPECT_EQ(queryText(), "not p(_0)") << "an unsafe query is kept all the same";
}

TEST_F(ReaderTest, ALaterQueryReplacesTheEarlierOne) {
    const Parsed p = parseText("a ? b, not c ? d ?");
    EXPECT_EQ(p.out, "Query b, not c replaces a.\nQuery d replaces b, not c.\n");
    EXPECT_EQ(queryText(), "d");
    EXPECT_EQ(p.err, "");
}

TEST_F(ReaderTest, VIsANameWhereANameIsExpected) {
    const Parsed p = parseText("v(1). a v b :- v(2). p(v) :- v(v).");
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(idbText(), "a v b :- v(2). p(v) :- v(v).");
    EXPECT_EQ(edbText(), "v(1).");
}

// One report per bad statement; the error production and every token
// discarded while recovering are counted; later statements are read.
TEST_F(ReaderTest, SyntaxErrorRecoveryCounts) {
    struct Case {
        std::string text;
        int reports;
        int counted;
        std::string facts;
    };
    const std::vector<Case> cases = {
        {"a :- b c. d.", 1, 1, "c. d."},
        {"x :- y ) ) ) . e.", 1, 5, "e."},
        {"a :- b", 1, 1, ""},
        {"p(1) & q.", 1, 3, "q."},                    // lexical error, the report, the discarded token
        {"a :- . b c. d. e. f g. h.", 2, 2, "a. c. d. e. g. h."},
        {"a b c. d.", 1, 2, "c. d."},                 // c errs again before three tokens are shifted: no report
        {". . .", 1, 4, ""},
    };
    for (const Case& c : cases) {
        resetProgram();
        const Parsed p = parseFile(c.text);
        int reports = 0;
        for (size_t at = 0; (at = p.err.find(": syntax error.\n", at)) != std::string::npos; ++at) ++reports;
        EXPECT_EQ(reports, c.reports) << c.text << "\n" << p.err;
        EXPECT_EQ(p.errors, c.counted) << c.text;
        EXPECT_EQ(edbText(), c.facts) << c.text;
        EXPECT_EQ(p.result, 0) << c.text;
    }
}

TEST_F(ReaderTest, AnUnfinishedStatementIsReportedAtTheLineReachedAndDropped) {
    const Parsed p = parseFile("a.\nb :- c,\n\n");
    EXPECT_EQ(p.err, "t.lp: line 4: syntax error.\n");
    EXPECT_EQ(p.errors, 1);
    EXPECT_EQ(edbText(), "a.");
    EXPECT_EQ(idbText(), "");
}

TEST_F(ReaderTest, ReporterForms) {
    parseText("a :- .");  // fine
    EXPECT_EQ(parseText("a :- b c.").err, "Internal parser invocation: syntax error.\n");
    EXPECT_EQ(parseFile("a.\nb c.", "a.txt").err, "a.txt: line 2: syntax error.\n");
    EXPECT_EQ(parseFile("a.\nb c.", "").err, "line 2: syntax error.\n");
    Verbose = 1;
    ProgramName = "prog";
    EXPECT_EQ(parseFile("a.\n\nb c.", "a.txt").err, "prog (a.txt: line 3): syntax error.\n");
    EXPECT_EQ(parseFile("b c.", "").err, "prog (line 1): syntax error.\n");
}

// The stack grows from 200 entries up to 10000; beyond that the parse ends,
// and the rest of the input must not be silently dropped: it is counted.
TEST_F(ReaderTest, ParseStackGrowsToItsLimitAndExhaustionIsCounted) {
    const int deep = 3000;  // well past the first 200 entries
    Parsed p = parseText("p(" + repeat("f(", deep) + "a" + repeat(")", deep) + ").");
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(EDB.count(), 1u);

    resetProgram();
    p = parseFile("a.\np(" + repeat("f(", 6000) + "a" + repeat(")", 6000) + ").\nb.\n");
    EXPECT_EQ(p.result, 2);
    EXPECT_EQ(p.err, "t.lp: line 2: memory exhausted.\n");
    EXPECT_EQ(p.errors, 1);
    EXPECT_EQ(edbText(), "a.") << "what was stored before stays, the rest is not read";

    // The next input starts with a fresh stack.
    p = parseFile("c.\n");
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(edbText(), "a. c.");
}

TEST_F(ReaderTest, ParseProgramTextReportsNewErrorsAndEmptiesTheStream) {
    std::stringstream text;
    text << "p($t, T$1) :- q(T$1).";
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(parseProgramText(text));
    EXPECT_EQ(text.str(), "");
    text << "r :- .";
    EXPECT_TRUE(parseProgramText(text)) << "the emptied stream can be filled again";
    text << "s :- t u.";
    EXPECT_FALSE(parseProgramText(text));
    text << "w.";
    EXPECT_TRUE(parseProgramText(text)) << "only errors of this text count";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Internal parser invocation: syntax error.\n");
    EXPECT_EQ(idbText(), "p($t,_0) :- q(_0).");
    EXPECT_EQ(edbText(), "r. u. w.");
}

TEST_F(ReaderTest, UnfinishedStatementsDoNotContinueIntoTheNextInput) {
    std::stringstream first("a :- b,"), second("c.");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(parseProgramText(first));
    EXPECT_TRUE(parseProgramText(second));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(idbText(), "");
    EXPECT_EQ(edbText(), "c.");
}

TEST_F(ReaderTest, NulBytesInRuleTextAreCharactersNotTheEnd) {
    const Parsed p = parseText(std::string("a.\0b.", 5));
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.errors, 3);  // the byte, the report, the discarded error token
    EXPECT_EQ(edbText(), "a. b.");
}

TEST_F(ReaderTest, ReadsFilesAndSaysWhenOneCannotBeOpened) {
    const std::string path = ::testing::TempDir() + "reader_test_rules.lp";
    {
        std::ofstream file(path, std::ios::binary);
        file << "a.\r\nb :- a.\r\nc d.\r\n";
    }
    InternalParse = false;
    CurrentFileName = "rules.lp";
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(parseRuleFile(path));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "rules.lp: line 3: syntax error.\n");
    EXPECT_EQ(idbText(), "b :- a.");
    EXPECT_EQ(edbText(), "a. d.");
    std::remove(path.c_str());

    EXPECT_FALSE(parseRuleFile("/nonexistent/rules.lp"));
    EXPECT_EQ(ParseErrors, 1);
}

TEST_F(ReaderTest, DirectivesAreRecorded) {
    const Parsed p = parseText(
        "#import(dsn, \"u\", \"pw\", \"SELECT * FROM t\", pred, type: INT , CONST,X).\n"
        "#export(dsn, \"u\", \"pw\", pred, tab).\n"
        "  #exportQueryResult(dsn2, \"u\", \"pw\", tab, \"DELETE\").\n"
        "#import(other, \"u\", \"pw\", \"SELECT\", q).\n"
        "a.\n");
    EXPECT_EQ(p.err, "");
    ASSERT_EQ(ODBCImports.size(), 2u);
    EXPECT_EQ(ODBCImports[0].dataSource, "dsn");
    EXPECT_EQ(ODBCImports[0].user, "u");
    EXPECT_EQ(ODBCImports[0].password, "pw");
    EXPECT_EQ(ODBCImports[0].query, "SELECT * FROM t");
    EXPECT_EQ(ODBCImports[0].predicate, "pred");
    EXPECT_EQ(ODBCImports[0].types, "INT, CONST, X");
    EXPECT_EQ(ODBCImports[1].types, "");
    ASSERT_EQ(ODBCExports.size(), 2u);
    EXPECT_EQ(ODBCExports[0].table, "tab");
    EXPECT_EQ(ODBCExports[0].predicate, "pred");
    EXPECT_EQ(ODBCExports[0].replace, "");
    EXPECT_EQ(ODBCExports[1].dataSource, "dsn2");
    EXPECT_EQ(ODBCExports[1].table, "tab");
    EXPECT_EQ(ODBCExports[1].predicate, "");
    EXPECT_EQ(ODBCExports[1].replace, "DELETE");
    EXPECT_EQ(edbText(), "a.");
}

// A predicate reserved for a front-end's own rules takes no import, as it
// takes no facts: a directive read after the reservation is refused at its
// line; one read before is refused, at its own line, when the reservation
// comes. The import into another predicate stays.
TEST_F(ReaderTest, ImportsIntoAReservedPredicateAreRefusedInEitherOrder) {
    const auto readImports = [] {
        return parseFile(
            "#import(dsn, \"u\", \"p\", \"SELECT 1\", other).\n"
            "#import(dsn, \"u\", \"p\", \"SELECT a1 FROM src\", ans).\n",
            "imports.dl");
    };
    // As the SQL front-end does when it reads a statement answered by ans.
    const auto reserve = [] {
        InternalParse = false;
        CurrentFileName = "query.sql";
        LineNumber = 3;
        const uint64_t ans = PredicatesTable.add("ans", 1, PREDICATE_NAMES::IDB).first;
        ::testing::internal::CaptureStderr();
        reserveHeadPredicate(ans);
        return ::testing::internal::GetCapturedStderr();
    };
    for (const bool importFirst : {true, false}) {
        SCOPED_TRACE(importFirst ? "import read first" : "import read last");
        resetProgram();
        std::string err;
        if (importFirst) {
            err = readImports().err;
            err += reserve();
        } else {
            err = reserve();
            err += readImports().err;
        }
        EXPECT_EQ(err, "imports.dl: line 2: the predicate ans is the answer of an SQL statement and takes no imported "
                       "rows.\n");
        EXPECT_EQ(ParseErrors, 1);
        ASSERT_EQ(ODBCImports.size(), 1u);
        EXPECT_EQ(ODBCImports[0].predicate, "other");
    }
}

TEST_F(ReaderTest, DirectiveArgumentsMustBeQuoted) {
    const Parsed p = parseText(
        "#import(dsn, u, \"pw\", sel, pred, typ: INT).\n"
        "#export(dsn, \"u\", pw, pred, tab, del).\n");
    EXPECT_EQ(p.err,
              "Internal parser invocation: user string must be enclosed by double quotes.\n"
              "Internal parser invocation: select string must be enclosed by double quotes.\n"
              "Internal parser invocation: type definition must be start with keyword 'type'.\n"
              "Internal parser invocation: password string must be enclosed by double quotes.\n"
              "Internal parser invocation: delete condition must be enclosed by double quotes.\n");
    EXPECT_EQ(ParseErrors, 5);
    ASSERT_EQ(ODBCImports.size(), 1u);
    EXPECT_EQ(ODBCImports[0].user, "u");
    EXPECT_EQ(ODBCImports[0].types, "INT");
    ASSERT_EQ(ODBCExports.size(), 1u);
    EXPECT_EQ(ODBCExports[0].password, "pw");
}

TEST_F(ReaderTest, ADirectiveMustStartItsLineAndEndWithIt) {
    const Parsed p = parseFile("a. #import(dsn, \"u\", \"p\", \"s\", q).\n#import(dsn, \"u\",\n\"p\", \"s\", q).\nb.\n");
    EXPECT_GE(p.errors, 2);
    EXPECT_TRUE(ODBCImports.empty());
    // Not at the start of a line, "#" is an error and the rest an ordinary fact.
    EXPECT_EQ(edbText(), "a. import(dsn,\"u\",\"p\",\"s\",q). b.");
}

// Aggregates are read in full but not supported yet: one counted error, and
// nothing of the aggregate survives (no leak, also on error recovery).
