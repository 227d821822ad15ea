// The diagnosis rewriting: the program it builds per task, the
// subset-minimality encoding's shape and variables, and every refusal.
#include <string>
#include <vector>

#include "core/program.h"
#include "diagnosis_support.h"
#include "frontends/diagnosis/rewriting.h"
#include "parse_helpers.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

// Fixture whose rewrite helper runs the whole pipeline (theory, hypotheses file, observations
// file, then the rewriting), so each test only states its inputs and checks the IDB, constraints
// and weak constraints left behind.
class RewritingTest : public DiagnosisTest {
protected:
    // Reads the problem and rewrites it; the refusal message, if any, in err.
    static bool rewrite(int frontend, int subMode, const std::string& theory, const std::string& hypotheses,
                        const std::string& observations, std::string* err = nullptr) {
        // Frontend and sub-mode are set before the files are read, because the reader takes
        // hypothesis weights under sub-mode 3.
        FRONTEND = frontend;
        diagnosisSubMode = subMode;
        readTheory(theory);
        // A reading error only fails the expectation and does not stop the helper, so refusal
        // cases still reach rewriteDiagnosisProblem; the streamed text names the input that
        // failed.
        EXPECT_EQ(readDiagnosisText(hypotheses, false).errors, 0) << hypotheses;
        EXPECT_EQ(readDiagnosisText(observations, true).errors, 0) << observations;
        ::testing::internal::CaptureStderr();
        const bool ok = rewriteDiagnosisProblem(IDB, Constraints, WConstraints, diagHypotheses, diagObservations);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        if (err) *err = printed;
        return ok;
    }
};

// Short names for the two frontends; sub-mode 0 is the plain task, 1 subset-minimal, 2 single
// error, 3 minimal cost, as the refusal messages below show.
constexpr int Abductive = FRONTEND_DIAGNOSIS_ABDUCTIVE;
constexpr int Reiter = FRONTEND_DIAGNOSIS_REITER;

TEST_F(RewritingTest, AbductiveProgramPerTask) {
    // Sub-mode 0: hypothesis i gets a rule from _sol(i) and a guess "_sol(i) v _notsol(i)"; the
    // positive observation o becomes ":- not o." and "not p" becomes ":- p.".
    ASSERT_TRUE(rewrite(Abductive, 0, "o :- h1. o :- h2.", "h1. h2.", "o. not p."));
    EXPECT_EQ(idbText(),
              "o :- h1. o :- h2. h1 :- _sol(1). h2 :- _sol(2). _sol(1) v _notsol(1). _sol(2) v _notsol(2).");
    EXPECT_EQ(constraintsText(), ":- not o. :- p.");
    EXPECT_EQ(weakConstraintsText(), "");

    reset();
    // Single error puts one disjunction over all _sol atoms in place of the per-hypothesis
    // guesses.
    ASSERT_TRUE(rewrite(Abductive, 2, "o :- h1. o :- h2.", "h1. h2.", "o."));
    EXPECT_EQ(idbText(), "o :- h1. o :- h2. h1 :- _sol(1). h2 :- _sol(2). _sol(1) v _sol(2).");

    reset();
    // Minimal cost adds a weak constraint per hypothesis; here weight 3 gives [3000:1] and weight
    // 5 gives [5000:1].
    ASSERT_TRUE(rewrite(Abductive, 3, "o :- h1. o :- h2.", "h1. [3]\nh2. [5]", "o."));
    EXPECT_EQ(weakConstraintsText(), ":~ h1. [3000:1] :~ h2. [5000:1]");
}

TEST_F(RewritingTest, ReiterProgram) {
    // In Reiter's task the observation "seen" becomes a fact and "not light" the constraint ":-
    // light."; ab(c1) also gets ":- ab(c1), not _sol(1)", so ab(c1) cannot hold unless it is
    // chosen.
    ASSERT_TRUE(rewrite(Reiter, 0, "ok(c1) :- not ab(c1).\nlight :- ok(c1).", "ab(c1).", "not light. seen."));
    EXPECT_EQ(idbText(),
              "ok(c1) :- not ab(c1). light :- ok(c1). seen. ab(c1) :- _sol(1). _sol(1) v _notsol(1).");
    EXPECT_EQ(constraintsText(), ":- light. :- ab(c1), not _sol(1).");
}

// The copies and the added rules take variable numbers above every
// variable of the theory; literals of fact-only predicates are shared.
TEST_F(RewritingTest, MinimalityEncodingShape) {
    // X, Y and Z of the theory are _0 to _2, so the encoding starts at _3; e has only facts, so
    // e(_0) is shared, while o and h get "=" copies whose extra argument _4 is bound by _hyp.
    ASSERT_TRUE(rewrite(Abductive, 1, "e(a).\no(X) :- h(X, Y, Z), e(X).", "h(a,b,c).", "o(a)."));
    const std::vector<std::string> expected = {
        "o(_0) :- h(_0,_1,_2), e(_0).",
        "h(a,b,c) :- _sol(1).",
        "_sol(1) v _notsol(1).",
        "=o(_0,_4) :- =h(_0,_1,_2,_4), e(_0), _hyp(_4).",
        "_sol1(_5,_4) :- _sol(_5), _hyp(_4), not _eq(_5,_4).",
        "_eq(_6,_6) :- _hyp(_6).",
        "_fact(0).",
        "_isntsol(_3) :- _fact(_3).",
        "_isntsol(_4) :- _isntsol(_5), _succ(_5,_4), _notobs(_4).",
        "_isntsol(_4) :- _isntsol(_5), _succ(_5,_4), not _sol(_4).",
        "_notobs(_4) :- _hyp(_4), not =o(a,_4).",
        "_hyp(1).",
        "_succ(0,1).",
        "=h(a,b,c,_4) :- _sol1(1,_4).",
    };
    ASSERT_EQ(IDB.size(), expected.size());
    // Comparing rule by rule fixes the order of the appended rules as well as their text.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ruleText(IDB[i]), expected[i]) << i;
    EXPECT_EQ(constraintsText(), ":- not o(a). :- not _isntsol(1).");
}

TEST_F(RewritingTest, ReiterMinimalityCopiesConstraintsAndObservations) {
    // Only the _notobs rules and the copy of the observation "seen" are picked out of the IDB
    // below.
    ASSERT_TRUE(rewrite(Reiter, 1, "ok :- not ab(c).\n:- ok, bad.", "ab(c).", "seen. not ok."));
    std::vector<std::string> notobs;
    for (const RULE& r : IDB)
        if ((*r.getHead())[0].getName() == "_notobs" || (*r.getHead())[0].getName() == "=seen")
            notobs.push_back(ruleText(r));
    // Each is a reason that copy _1 fails: the negative observation ok holds, the theory's
    // constraint ":- ok, bad" is violated, or ab(c) is true in the copy without being in _sol1.
    const std::vector<std::string> expected = {
        "=seen(_1) :- _hyp(_1).",
        "_notobs(_1) :- _hyp(_1), =ok(_1).",
        "_notobs(_1) :- =ok(_1), =bad(_1), _hyp(_1).",
        "_notobs(_1) :- =ab(c,_1), _hyp(_1), not _sol1(1,_1).",
    };
    EXPECT_EQ(notobs, expected);
}

// One refusal: the inputs of rewrite and the exact message expected on standard error, without its
// final newline.
struct Refusal {
    const char* name;
    int frontend;
    int subMode;
    const char* theory;
    const char* hypotheses;
    const char* observations;
    const char* message;
};

TEST_F(RewritingTest, Refusals) {
    const Refusal cases[] = {
        {"query present", Abductive, 0, "o :- h. o?", "h.", "o.",
         "Cannot perform diagnostic reasoning in the presence of a query."},
        {"disjunctive theory, -FRmin", Reiter, 1, "y v z :- x.", "ab(c).", "y.",
         "Cannot perform Reiter subset minimal diagnostic reasoning on disjunctive theories."},
        {"disjunctive theory, -FDmin", Abductive, 1, "y v z :- h.", "h.", "y.",
         "Cannot perform minimal diagnostic reasoning for disjunctive theories -- that task is $Sigma^P_3$ hard!"},
        {"negative observation, -FDmin", Abductive, 1, "o :- h.", "h.", "not o.",
         "Minimal diagnostic reasoning not yet implemented for theories with negation or negative observations."},
        {"negation in the theory, -FDmin", Abductive, 1, "o :- h, not x.", "h.", "o.",
         "Minimal diagnostic reasoning not yet implemented for theories with negation or negative observations."},
        {"no hypotheses, -FDsingle", Abductive, 2, "o :- h.", "", "o.",
         "Cannot perform single error diagnostic reasoning without hypotheses."},
        {"no hypotheses, -FRsingle", Reiter, 2, "o :- not ab(c).", "", "o.",
         "Cannot perform single error diagnostic reasoning without hypotheses."},
        {"ab in a head, -FRmin", Reiter, 1, "ab(c) :- x.", "ab(c).", "x.",
         "\"ab\" may not be used as a head literal for Reiter subset minimal diagnostic reasoning."},
        {"ab in a positive body, -FRmin", Reiter, 1, "y :- ab(c).", "ab(c).", "y.",
         "\"ab\" may not be used in the positive body for Reiter subset minimal diagnostic reasoning."},
        {"negative body other than ab, -FR", Reiter, 0, "y :- not x.", "ab(c).", "y.",
         "Cannot perform Reiter diagnostic reasoning for theories with negative body literals different from "
         "\"ab\"."},
        {"constraint with negation other than ab, -FR", Reiter, 0, ":- not x.", "ab(c).", "x.",
         "Cannot perform Reiter diagnostic reasoning for theories with constraints with negative body literals "
         "different from \"ab\"."},
        {"hypothesis other than ab, -FR", Reiter, 0, "light :- not ab(c1).", "broken(c1).", "light.",
         "Cannot perform Reiter diagnostic reasoning for hypotheses with predicate different from \"ab\"."},
        {"aggregate, -FDmin", Abductive, 1, "o :- h(X), #count{Y : h(Y)} > 0.", "h(1).", "o.",
         "Cannot perform subset minimal diagnostic reasoning for theories with aggregates."},
        {"aggregate, -FRmin", Reiter, 1, "ok :- not ab(c), #count{Y : p(Y)} > 0.\np(1).", "ab(c).", "ok.",
         "Cannot perform subset minimal diagnostic reasoning for theories with aggregates."},
    };
    for (const Refusal& c : cases) {
        // Reset per case, so the program and hypotheses of one case do not reach the next.
        reset();
        std::string err;
        EXPECT_FALSE(rewrite(c.frontend, c.subMode, c.theory, c.hypotheses, c.observations, &err)) << c.name;
        EXPECT_EQ(err, std::string(c.message) + "\n") << c.name;
    }
}

// Reiter's checks run before anything is appended; under "-FR" the rules
// that only the subset-minimal task refuses are accepted.
TEST_F(RewritingTest, ReiterChecksComeFirstAndDependOnTheTask) {
    std::string err;
    // Sub-mode 1 refuses an ab head, and IDB and constraints still hold just the theory
    // afterwards, so nothing was appended before the refusal.
    ASSERT_FALSE(rewrite(Reiter, 1, "ab(c) :- x.", "ab(c).", "x.", &err));
    EXPECT_EQ(idbText(), "ab(c) :- x.");
    EXPECT_EQ(constraintsText(), "");
    reset();
    // Under sub-mode 0 an ab head, ab in a positive body and a disjunctive rule are all accepted
    // together.
    EXPECT_TRUE(rewrite(Reiter, 0, "ab(c) :- x.\ny :- ab(c).\ny v z :- x.", "ab(c).", "x."));
}

}  // namespace
