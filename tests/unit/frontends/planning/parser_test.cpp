// The planning scanner and parser: every counted message, and the records
// that declarations, macro statements and goals leave behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "core/settings.h"
#include "frontends/planning/records.h"
#include "input/parse_state.h"
#include "planning_support.h"
#include "support/run_quarn.h"
#include "support/temporary_directory.h"

namespace quarn {
namespace {

using test_support::PlanningTest;
using test_support::readPlanningText;
using test_support::resetPlanning;

// Prints every statement on its own line in parse order, marking those of the "initially" section,
// so that a test compares all statements with one string.
std::string statements() {
    std::ostringstream out;
    for (const KRULE& s : planStatements) out << s << (s.initially ? " [initially]" : "") << '\n';
    return out.str();
}

using PlanParserTest = PlanningTest;

// Each input reports exactly the expected lines and counts parse errors.
TEST_F(PlanParserTest, CountedMessages) {
    // languageC picks K or C for resetPlanning; maxInt goes to MaxInt, where -1 is used for no
    // bound (the #maxint case expects "no upper integer bound"); expected is the whole standard
    // error of the read.
    struct Case {
        bool languageC;
        int maxInt;
        const char* input;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {false, -1, "fluents: f(a).", "t.plan: line 1: Only variables allowed in action/fluent declaration.\n"},
        {false, -1, "fluents: f(X) costs 3.", "t.plan: line 1: Costs not allowed for fluents.\n"},
        {false, -1, "actions: a. a.", "t.plan: line 1: Action/Fluent name already in use.\n"},
        {false, -1, "fluents: f. always: caused g if f.", "t.plan: line 1: Only fluents can be caused.\n"},
        {false, -1, "fluents: f. initially: caused f after f.",
         "t.plan: line 1: No dynamic rules allowed in initial section.\n"},
        {false, -1, "always: caused false.", "t.plan: line 1: Empty rules not allowed.\n"},
        {false, -1, "actions: a. always: nonexecutable a after a.",
         "t.plan: line 1: No after part allowed in nonexecutable statements.\n"},
        {false, -1, "actions: a. always: nonexecutable not a.",
         "t.plan: line 1: Negation as failure not allowed for A in rule: nonexecutable A if B.\n"},
        {false, -1, "fluents: f. always: nonexecutable f.",
         "t.plan: line 1: Only actions allowed for A in rule: nonexecutable A if B.\n"},
        {true, -1, "actions: a. always: executable a.", "t.plan: line 1: Executable not allowed in Frontend -FPc.\n"},
        {false, -1, "fluents: f. always: executable f.",
         "t.plan: line 1: Only actions allowed for A in rule: executable A if B.\n"},
        {false, -1, "actions: a. always: executable a after a.",
         "t.plan: line 1: No after part allowed in executable statements.\n"},
        {true, -1, "fluents: f. always: inertial f if f.",
         "t.plan: line 1: inertial ... if... after ... not allowed in Frontend -FPc.\n"},
        {false, -1, "fluents: f. always: inertial not f.",
         "t.plan: line 1: Negation as failure not allowed for A in rule: inertial A if B after C.\n"},
        {false, -1, "fluents: f. always: total -f.",
         "t.plan: line 1: True negation not allowed for A in rule: total A if B after C.\n"},
        {true, -1, "fluents: f. always: total f.", "t.plan: line 1: Total not allowed in Frontend -FPc.\n"},
        {false, -1, "actions: a. always: total a.",
         "t.plan: line 1: Only fluents allowed for A in rule: total A if B.\n"},
        {false, -1, "fluents: f. always: default not f.",
         "t.plan: line 1: Negation as failure not allowed for A in rule: default A.\n"},
        {true, -1, "always: securePlan.", "t.plan: line 1: Secure Planning not allowed in Frontend -FPc.\n"},
        {true, -1, "fluents: f. always: caused f if not f.",
         "t.plan: line 1: Negation as failure not allowed in Planning Language C.\n"},
        {true, -1, "actions: a costs 2.", "t.plan: line 1: Costs not allowed inPlanning Language C.\n"},
        {false, -1, "fluents: f. always: caused f if time > 1.", "t.plan: line 1: Keyword 'time' not allowed here.\n"},
        {false, -1, "actions: a costs foo.",
         "t.plan: line 1: Action costs or cost levels should be 'time', a number, or a variable.\n"},
        {false, -1, "fluents: f(X). always: caused f(#maxint).",
         "t.plan: line 1: #maxint used but no upper integer bound (option -N) given.\n"},
        {false, 5, "fluents: f(X). always: caused f(7).", "t.plan: line 1: number outside of given integer range.\n"},
        // Lexical errors, each followed by the parser's single uncounted report.
        {false, -1, "fluents: f.\nalways: caused f if 1234567890 > 1.",
         "t.plan: line 2: numeric constant 1234567890 is too long.\nt.plan: line 2: syntax error.\n"},
        {false, -1, "fluents: f # g.", "t.plan: line 1: syntax error (#).\nt.plan: line 1: syntax error.\n"},
        {false, -1, "fluents: f. \"g", "t.plan: line 1: syntax error (\").\nt.plan: line 1: syntax error.\n"},
        {false, -1, "fluents: f\r. g.", "t.plan: line 1: syntax error (\r).\nt.plan: line 1: syntax error.\n"},
        // A syntax error drops the rest of the file, whatever follows.
        {false, -1, "fluents: f. always: caused f if a | b. caused f(a. %\n\n", "t.plan: line 1: syntax error.\n"},
        {false, -1, "fluents: f. goal: f ? (1).", "t.plan: line 1: syntax error.\n"},
    };
    // Each case starts from a reset, so names declared by one input cannot make a later one report
    // "already in use".
    for (const Case& c : cases) {
        resetPlanning(c.languageC);
        MaxInt = c.maxInt;
        EXPECT_EQ(readPlanningText(c.input), c.expected) << c.input;
        // Every case, even the one of a single message, leaves ParseErrors above zero.
        EXPECT_GT(ParseErrors, 0) << c.input;
    }
}

// A file gives up after 100 reported errors; the silent steps of the
// recovery after its one syntax error do not count towards them.
TEST_F(PlanParserTest, TooManyErrorsEndAFile) {
    // Traced: the first '@' gives its own report and the parser's syntax error, and the next 98
    // '@' give 98 more reports, 100 in all; then "too many errors" ends the file, though 901 '@'
    // remain.
    const std::string syntax = "t.plan: line 1: syntax error.\n";
    const std::string at = "t.plan: line 1: syntax error (@).\n";
    std::string expected = at + syntax;
    for (int i = 1; i < 99; ++i) expected += at;
    expected += "t.plan: line 1: too many errors.\n";
    resetPlanning(false);
    EXPECT_EQ(readPlanningText(std::string(1000, '@')), expected);
    EXPECT_GT(ParseErrors, 0);

    // 99 reports and the rest of the file skipped: no cap.
    expected = at + syntax;
    // Here 98 '@' give 98 reports plus the syntax error, 99 in all; " a b c d" and the dots come
    // after the syntax error and are skipped without reports, so the cap of 100 is never reached.
    for (int i = 1; i < 98; ++i) expected += at;
    resetPlanning(false);
    EXPECT_EQ(readPlanningText(std::string(98, '@') + " a b c d" + std::string(1000, '.')), expected);

    // A NUL byte is an invalid character like any other.
    resetPlanning(false);
    // The length 12 keeps the NUL byte, which a plain C string would end at: "fluents: f" is 10
    // characters, NUL the 11th, '.' the 12th. The message writes the byte as "\0".
    EXPECT_EQ(readPlanningText(std::string("fluents: f\0.", 12)),
              "t.plan: line 1: syntax error (\\0).\n" + syntax);
}

// An endless ".plan" file (/dev/zero under that name) ends the run with the
// parser errors' status after a bounded report.
TEST_F(PlanParserTest, AnEndlessFileEndsTheRun) {
    // The symlink gives the endless /dev/zero a ".plan" name; killAfterSeconds bounds the run, and
    // signal 0 checks that the run ended by itself, not by that kill.
    const test::TemporaryDirectory dir;
    const std::string path = dir.path() + "/zero.plan";
    ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
    test::RunRequest request;
    request.args = {"-silent", "-FPopt", path};
    request.killAfterSeconds = 60;
    const test::RunResult r = test::runQuarn(request);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    const std::string last = path + ": line 1: too many errors.\nAborting due to parser errors.\n";
    ASSERT_GE(r.err.size(), last.size());
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last);
    // A bound of 101 lines of at most the path plus 40 characters: the capped reports and the
    // final lines, not an endless stream.
    EXPECT_LT(r.err.size(), 101u * (path.size() + 40u));
}

// Inputs that come near the error cases without being errors: names that begin with keywords or
// differ in case (time2, costs5, Time), a quoted name holding a newline, built-ins in both forms,
// a number with leading zeros, and 'time' as a cost with a where-part.
TEST_F(PlanParserTest, CleanInputsCountNothing) {
    const char* inputs[] = {
        "% a comment on the last line",
        "fluents: time2. costs5. Time. \"quoted\nname\".",
        "fluents: f(X) requires #int(X), X < 3, X = Y + 1, +(X,Y,Z), #succ(X,Y), >=(X,Y).",
        "fluents: f(X) requires g(007).",
        "actions: a costs time:2 where p(time).",
    };
    for (const char* input : inputs) {
        resetPlanning();
        EXPECT_EQ(readPlanningText(input), "") << input;
        EXPECT_EQ(ParseErrors, 0) << input;
    }
    // A quoted name keeps its newline, which the line counter does not count.
    resetPlanning();
    // The newline inside the quotes leaves LineNumber at 1, and the name is stored with its quotes
    // and newline.
    readPlanningText("fluents: \"a\nb\".");
    EXPECT_EQ(LineNumber, 1u);
    EXPECT_TRUE(fluentNames.find("\"a\nb\"").second);
}

// A token of megabytes on one line (a name, a comment) and a stray double
// quote before megabytes of text are read as short input is: the same
// records, lines and messages.
TEST_F(PlanParserTest, LongTokensAndAStrayQuoteBeforeMuchText) {
    // 4 << 20 is 4 MiB of 'x', used once in a comment and once as an action name.
    const std::string name(4 << 20, 'x');
    EXPECT_EQ(readPlanningText("fluents: f.\n%" + name + "\nactions: " + name + ".\n"), "");
    EXPECT_EQ(ParseErrors, 0);
    EXPECT_TRUE(actionNames.find(name).second);
    // The three newlines of the text take LineNumber from 1 to 4.
    EXPECT_EQ(LineNumber, 4u);

    // The quote is a lexical error: the parser reports the syntax error once
    // and skips the rest, which is still scanned to its end.
    resetPlanning();
    std::string text = "fluents: f.\n\"\nalways:\n";
    for (int i = 0; i < 400000; ++i) text += "caused f.\n";
    EXPECT_EQ(readPlanningText(text), "t.plan: line 2: syntax error (\").\nt.plan: line 2: syntax error.\n");
    EXPECT_GT(ParseErrors, 0);
    EXPECT_TRUE(planStatements.empty());
    // 3 + 400000 newlines from a start of 1 give 400004: the skipped text is still counted line by
    // line, and none of its statements is kept.
    EXPECT_EQ(LineNumber, 400004u);
}

TEST_F(PlanParserTest, DeclarationsFillTheNameTables) {
    // Five declarations, a declared twice with different arities; the second a(X,Y) neither
    // replaces a's arity nor leaves out a declaration record.
    readPlanningText("fluents: f. -g(X). actions: a(X) requires p(X). b(X,Y) costs 5. a(X,Y).");
    ASSERT_TRUE(fluentNames.find("f").second);
    // The arity is one more than the declared parameters: f has none and arity 1, a(X) has one and
    // arity 2.
    EXPECT_EQ(fluentNames.getArity(fluentNames.find("f").first), 1u);
    EXPECT_TRUE(fluentNames.find("g").second);
    EXPECT_EQ(actionNames.getArity(actionNames.find("a").first), 2u);  // the first arity stays
    EXPECT_EQ(maxActionParams, 2u);
    EXPECT_EQ(planDeclarations.size(), 5u);
    // Declaration 3 is b(X,Y); a cost without a level gets ":1", and no explicit level leaves
    // costLevelsUsed false.
    EXPECT_EQ(*planDeclarations[3].costs, "5:1");
    EXPECT_TRUE(costsUsed);
    EXPECT_FALSE(costLevelsUsed);
}

TEST_F(PlanParserTest, CostPartsKeepTheirText) {
    readPlanningText("actions: a costs time:2. b costs 5. c(X) costs C:L where p(X,C,L).");
    // The keyword 'time' in a cost becomes "T$1"; the explicit levels (2, L) set costLevelsUsed.
    EXPECT_EQ(*planDeclarations[0].costs, "T$1:2");
    EXPECT_EQ(*planDeclarations[1].costs, "5:1");
    EXPECT_EQ(*planDeclarations[2].costs, "C:L");
    EXPECT_TRUE(costsUsed);
    EXPECT_TRUE(costLevelsUsed);
}

TEST_F(PlanParserTest, MacrosExpandIntoCausationStatements) {
    readPlanningText(
        "fluents: f. g. h.\nactions: a. b.\n"
        "always: nonexecutable a, b if h. inertial f, -g. default h. forbidden f after g.\n"
        "caused f if X = Y + 1. total f if g after h.\n"
        "initially: executable a if f. caused g. f.");
    // Expected expansions in order: nonexecutable becomes a constraint over the condition and the
    // actions, inertial l becomes "caused l if not <complement> after l", default becomes "caused
    // h if not -h", forbidden becomes "caused false if ... after ...", the equation becomes the
    // built-in +(Y,1,X), and total and executable stay as written.
    EXPECT_EQ(statements(),
              "caused false after h,a,b.\n"
              "caused f if not -f after f.\n"
              "caused -g if not g after -g.\n"
              "caused h if not -h.\n"
              "caused false if f after g.\n"
              "caused f if +(Y,1,X).\n"
              "total f if g after h.\n"
              "executable a if f.\n"
              "caused g. [initially]\n"
              "caused f. [initially]\n");
}

TEST_F(PlanParserTest, LanguageCTurnsDeclarationsIntoTotalStatements) {
    // In language C a fluent declaration makes "total" in the initial section, an action
    // declaration makes "executable", and inertial has no "not -on", since default negation is
    // refused in C.
    resetPlanning(true);
    readPlanningText("fluents: on. actions: go. always: inertial on. caused on if on.");
    EXPECT_EQ(ParseErrors, 0);
    EXPECT_EQ(statements(),
              "total on. [initially]\n"
              "executable go.\n"
              "caused on if on after on.\n"
              "caused on if on.\n");
}

TEST_F(PlanParserTest, NoConcurrencyAndSecurePlanSwitches) {
    // Starting from 4, the two switches leave flags 5 and a limit of one action per step.
    planningFlags = 4;
    readPlanningText("always: noConcurrency. securePlan.");
    EXPECT_EQ(PlanMaxActions, 1u);
    EXPECT_EQ(planningFlags, 5);

    resetPlanning();
    // A limit already given (3) is kept by noConcurrency, and with flags 2 securePlan changes
    // nothing.
    PlanMaxActions = 3;
    readPlanningText("always: noConcurrency. securePlan.");
    EXPECT_EQ(PlanMaxActions, 3u);
    EXPECT_EQ(planningFlags, 2);  // optimistic planning stays optimistic
}

TEST_F(PlanParserTest, ASecondGoalReplacesTheFirstWithAWarning) {
    // A goal without a length prints "(0)" in the warning and leaves goalSteps at -1; only the
    // last goal is kept, and the warning does not count as a parse error.
    const std::string err = readPlanningText("fluents: f. g. h. goal: f, g ? (3) goal: h ?");
    EXPECT_EQ(err, "Warning: goal: h? (0) replaces goal:f,g? (3)\n");
    EXPECT_EQ(goalSteps, -1);
    EXPECT_EQ(ParseErrors, 0);

    resetPlanning();
    // With PlanLength set, both goals print the option's length 4 in the warning, the "(2)" of the
    // second goal is dropped, and goalSteps stays -1.
    PlanLength = 4;
    EXPECT_EQ(readPlanningText("fluents: f. g. goal: f ? goal: not g ? (2)"),
              "Warning: goal: not g? (4) replaces goal: f? (4)\n");
    EXPECT_EQ(goalSteps, -1);  // the option's length wins over the goal's
}

}  // namespace
}  // namespace quarn
