// The reader of hypotheses and observations files: tokens, statements,
// weights, what is reported and what is counted, the fresh scanner per file
// and the predicates it makes intensional.
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/predicates.h"
#include "core/program.h"
#include "diagnosis_support.h"
#include "input/term_actions.h"
#include "parse_helpers.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

std::string hypothesesText() {
    std::ostringstream out;
    for (size_t i = 0; i < diagHypotheses.size(); ++i)
        out << (i ? " " : "") << diagHypotheses[i].atom << ":" << diagHypotheses[i].weight;
    return out.str();
}

std::string observationsText() {
    std::ostringstream out;
    for (size_t i = 0; i < diagObservations.size(); ++i)
        out << (i ? " " : "") << (diagObservations[i].isNegative() ? "not " : "") << diagObservations[i].getAtom();
    return out.str();
}

class ReaderTest : public DiagnosisTest {};

struct ReaderCase {
    const char* name;
    bool observations;
    int subMode;
    const char* text;
    const char* hypotheses;    // "atom:weight ..."
    const char* observed;      // "[not ]atom ..."
    bool counted;              // ParseErrors is not zero afterwards
    int result;                // diagyyparse's result
    const char* err;           // standard error, exactly
};

TEST_F(ReaderTest, StatementsTokensAndErrors) {
    const ReaderCase cases[] = {
        {"negation dropped on a hypothesis", false, 0, "not a.", "a:0", "", false, 0, ""},
        {"negated observation", true, 0, "not a.", "", "not a", false, 0, ""},
        {"negation in any case", true, 0, "NoT a. NON b. non c.", "", "not a not b not c", false, 0, ""},
        {"a longer word is a name", true, 0, "nota. nonb. notx(1).", "", "nota nonb notx(1)", false, 0, ""},
        {"digits joined by an underscore", true, 0, "p(12_34).", "", "p(12_34)", false, 0, ""},
        {"names are constants, quotes kept", true, 0, "p(X, \"a b\", 7).", "", "p(X,\"a b\",7)", false, 0, ""},
        {"weighted hypothesis under -FDmincost", false, 3, "h(1,x). [3]\ng. [0]", "h(1,x):3 g:0", "", false, 0,
         ""},
        {"weight on an observation dropped", true, 0, "a. [3]\nb.", "", "b", false, 0,
         "t.obs: line 1: Weights are not allowed in observations.\n"},
        {"ten digits counted, then a syntax error", true, 0, "a.\np(1234567890).", "", "a", true, 1,
         "t.obs: line 2: numeric constant 1234567890 is too long.\nt.obs: line 2: syntax error.\n"},
        {"syntax error ends the file and is counted", true, 0, "a.\nb c.\nd.", "", "a", true, 1,
         "t.obs: line 2: syntax error.\n"},
        {"stray character reported and skipped", true, 0, "p(12_).", "", "p(12)", false, 0,
         "t.obs: line 1: syntax error (_).\n"},
        {"a quoted name's newlines count", true, 0, "p(\"a\nb\").\nq(.", "", "p(\"a\nb\")", true, 1,
         "t.obs: line 3: syntax error.\n"},
        {"hypothesis weight too large to hold", false, 3, "h. [2147484]\ng. [2147483]", "g:2147483", "", true, 0,
         "t.hyp: line 1: weight 2147484 is too large (at most 2147483).\n"},
        {"strong negation as in the rule language", true, 0, "-fever. ~cold(x). not -a.", "",
         "-fever -cold(x) not -a", false, 0, ""},
        {"strongly negated hypothesis", false, 0, "-h. ~g(1).", "-h:0 -g(1):0", "", false, 0, ""},
        // A hypothesis written again is the one read first; -h is another atom.
        {"hypothesis written again", false, 0, "a. h(1,x). not a. -a. h(1, x). a.", "a:0 h(1,x):0 -a:0", "", false,
         0, ""},
        {"hypothesis written again with its weight", false, 3, "h. [3]\ng. [1]\nh. [003]", "h:3 g:1", "", false, 0,
         ""},
        {"hypothesis written again with another weight", false, 3, "h(1). [3]\ng. [1]\nh(1). [5]\nh(1). [3]",
         "h(1):3 g:1", "", true, 0, "t.hyp: line 3: weight 5 of hypothesis h(1) differs from its first weight 3.\n"},
        {"observations written again all stay", true, 0, "o. o. not o.", "", "o o not o", false, 0, ""},
        {"a minus before a term is a syntax error", true, 0, "a.\np(-1).", "", "a", true, 1,
         "t.obs: line 2: syntax error.\n"},
        {"empty file", true, 0, "", "", "", false, 0, ""},
        {"comments only", false, 0, "% nothing\n   % here\n", "", "", false, 0, ""},
    };
    for (const ReaderCase& c : cases) {
        reset();
        diagnosisSubMode = c.subMode;
        const Read r = readDiagnosisText(c.text, c.observations);
        EXPECT_EQ(hypothesesText(), c.hypotheses) << c.name;
        EXPECT_EQ(observationsText(), c.observed) << c.name;
        EXPECT_EQ(r.errors != 0, c.counted) << c.name;
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

// Input that is no hypotheses file at all ends after a bounded report: after
// 100 reported problems "too many errors" is reported and counted, and the
// rest is not read, be it endless (/dev/zero) or problems of the parser's
// actions.
TEST_F(ReaderTest, AnInputIsGivenUpAfterAHundredProblems) {
    struct ZEROS : std::streambuf {
        char zeros[4096] = {};
        int_type underflow() override {
            setg(zeros, zeros, zeros + sizeof zeros);
            return 0;
        }
    } zeros;
    std::istream endless(&zeros);
    CurrentFileName = "zero.hyp";
    LineNumber = 1;
    InternalParse = false;
    diagyyin = &endless;
    diagParsingObservations = false;
    ::testing::internal::CaptureStderr();
    const int result = diagyyparse();
    const std::string err = ::testing::internal::GetCapturedStderr();
    diagyyin = nullptr;
    InternalParse = true;
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += "zero.hyp: line 1: syntax error (\\0).\n";
    EXPECT_EQ(err, expected + "zero.hyp: line 1: too many errors.\n");
    EXPECT_EQ(result, 1);
    EXPECT_NE(ParseErrors, 0);

    reset();
    std::string weighted;
    for (int i = 0; i < 150; ++i) weighted += "a. [1]\n";
    const Read r = readDiagnosisText(weighted + "b.\n", true);
    expected.clear();
    for (int line = 1; line <= 100; ++line)
        expected += "t.obs: line " + std::to_string(line) + ": Weights are not allowed in observations.\n";
    EXPECT_EQ(r.err, expected + "t.obs: line 100: too many errors.\n");
    EXPECT_EQ(r.result, 1);
    EXPECT_NE(r.errors, 0);
    EXPECT_EQ(observationsText(), "");

    // Fewer problems are reported, and the file is read to its end.
    reset();
    const Read some = readDiagnosisText(std::string(99, '#') + "\nb.\n", true);
    EXPECT_EQ(some.result, 0);
    EXPECT_EQ(some.errors, 0);
    EXPECT_EQ(observationsText(), "b");
}

TEST_F(ReaderTest, NumbersAreIntegersAndRaiseTheLargestInteger) {
    readDiagnosisText("p(7). p(123456789).", true);
    ASSERT_EQ(diagObservations.size(), 2u);
    const TERM t = diagObservations[1].getAtom().getParams()[0];
    ASSERT_TRUE(t.isInt());
    EXPECT_EQ(t.getInt(), 123456789);
    EXPECT_EQ(MaxIntegerInInput, 123456789);
}

// A token of megabytes on one line (a name, a comment) and a stray double
// quote before megabytes of text are read as short input is: the same
// statements, lines and messages.
TEST_F(ReaderTest, LongTokensAndAStrayQuoteBeforeMuchText) {
    const std::string name(4 << 20, 'x');
    const Read longName = readDiagnosisText("a.\np(" + name + ").\n%" + name + "\nb.", true);
    EXPECT_EQ(longName.err, "");
    EXPECT_EQ(longName.result, 0);
    EXPECT_TRUE(observationsText() == "a p(" + name + ") b");
    EXPECT_EQ(LineNumber, 4u);

    reset();
    std::string text = "a.\n\"\n";
    for (int i = 0; i < 700000; ++i) text += "o(" + std::to_string(i % 10) + ").\n";
    const Read quote = readDiagnosisText(text, true);
    EXPECT_EQ(quote.err, "t.obs: line 2: syntax error (\").\n");
    EXPECT_EQ(quote.result, 0);
    EXPECT_EQ(quote.errors, 0);
    ASSERT_EQ(diagObservations.size(), 700001u);
    EXPECT_EQ(observationsText().substr(0, 20), "a o(0) o(1) o(2) o(3");
    EXPECT_EQ(LineNumber, 700003u);
}

// Text that one file leaves unread after a syntax error is never scanned as
// the start of the next file.
TEST_F(ReaderTest, EachFileStartsWithAFreshScanner) {
    const Read first = readDiagnosisText("a. b c. d(\n", true, "first.obs");
    EXPECT_EQ(first.result, 1);
    const Read second = readDiagnosisText("e.", true, "second.obs");
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(observationsText(), "a e");
}

// A hypothesis is one hypothesis over all hypotheses files, whichever file
// writes it again; a different weight is reported where it is written.
TEST_F(ReaderTest, AHypothesisWrittenInTwoFilesIsOne) {
    readDiagnosisText("ab(c1). ab(c2).", false, "first.hyp");
    const Read second = readDiagnosisText("ab(c2).\nab(c3).\nab(c1).", false, "second.hyp");
    EXPECT_EQ(second.errors, 0);
    EXPECT_EQ(hypothesesText(), "ab(c1):0 ab(c2):0 ab(c3):0");

    reset();
    diagnosisSubMode = 3;
    readDiagnosisText("h. [2]", false, "first.hyp");
    const Read weighted = readDiagnosisText("g. [1]\nh.\n[4]", false, "second.hyp");
    EXPECT_NE(weighted.errors, 0);
    EXPECT_EQ(weighted.err, "second.hyp: line 3: weight 4 of hypothesis h differs from its first weight 2.\n");
    EXPECT_EQ(hypothesesText(), "h:2 g:1");
}

TEST_F(ReaderTest, PredicatesBecomeIntensionalAndTheirFactsRules) {
    readTheory("p(a). p(b). q(a).");
    readDiagnosisText("p(c).", false);
    const auto [p, known] = PredicatesTable.find("p");
    ASSERT_TRUE(known);
    EXPECT_EQ(PredicatesTable.getKind(p), PREDICATE_NAMES::IDB);
    EXPECT_EQ(idbText(), "p(a). p(b).");
    EXPECT_EQ(edbText(), "q(a).");
    // A fact read later goes to the rules as well.
    readTheory("p(d).");
    EXPECT_EQ(idbText(), "p(a). p(b). p(d).");
    EXPECT_EQ(hypothesesText(), "p(c):0");
}

}  // namespace
