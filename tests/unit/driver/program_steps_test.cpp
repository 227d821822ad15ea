// The driver's own steps on the program before instantiation: the
// strong-negation constraints, the renaming of hidden predicates and the
// Magic Sets decision.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/settings.h"
#include "driver/magic_sets.h"
#include "driver/query.h"
#include "driver/rename_hidden.h"
#include "driver/strong_negation.h"
#include "input/parse_state.h"
#include "input/reader.h"
#include "input/rule_store.h"
#include "parse_helpers.h"
#include "program_reset.h"

using namespace quarn;

namespace {

// The program tables and the settings below are globals that every test here changes, so the
// fixture restores them both before and after each test.
class ProgramStepsTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Puts back plain reasoning, ground queries, no query as rule and Magic Sets not asked for;
    // tests that loop over cases call it again per case so that one program's predicates and
    // constraints never carry into the next.
    static void reset() {
        test_support::resetProgram();
        FRONTEND = FRONTEND_PLAIN;
        QueryGround = true;
        GroundQueryAsRule = false;
        MagicSetsExplicit = false;
    }

    static void read(const std::string& text) { test_support::readRuleFile(text, "s.dl"); }

    // Prints each constraint through its stream operator, so that expectations compare text such
    // as ":- p(_0), -p(_0)." with variables numbered from _0.
    static std::vector<std::string> constraintLines() {
        std::vector<std::string> out;
        for (const CONSTRAINT& c : Constraints) {
            std::ostringstream s;
            s << c;
            out.push_back(s.str());
        }
        return out;
    }
};

using Lines = std::vector<std::string>;

// A constraint is expected only where both a predicate and its strong negation occur as facts or
// in heads; a side seen only in a body adds nothing, and every added constraint must carry
// queryMark.
TEST_F(ProgramStepsTest, StrongNegationConstraintsOnlyWhenBothSidesAreDefined) {
    struct Case {
        const char* program;
        Lines constraints;
        bool constraintsGround;
    };
    const Case cases[] = {
        {"p(a). -p(b).", {":- p(_0), -p(_0)."}, false},
        {"p. -p :- p.", {":- p, -p."}, true},
        // "-p" only in a body, or p only in a body: no atom of it can hold.
        {"p(a). r :- -p(a).", {}, false},
        {"-p(a). r :- p(a).", {}, false},
        // "-p" without any p: nothing to forbid, but still not ground.
        {"-p(a).", {}, false},
        // Several in predicate order; arities as declared.
        {"q(1,2). -q(2,1). -r. r.", {":- q(_0,_1), -q(_0,_1).", ":- r, -r."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        reset();
        read(c.program);
        // Set to true first so that the expectation shows whether the step clears it; "-p(a)."
        // clears it though it adds no constraint, while "p. -p :- p." keeps it.
        ConstraintsGround = true;
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(addStrongNegationConstraints());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(constraintLines(), c.constraints);
        for (const CONSTRAINT& k : Constraints) EXPECT_TRUE(k.queryMark);
        EXPECT_EQ(ConstraintsGround, c.constraintsGround);
    }
}

// Mismatched arities make the step return false with one message per pair, in predicate order, but
// it goes on past them: r and -r, of equal arity, still get their constraint.
TEST_F(ProgramStepsTest, StrongNegationWithAnotherArityIsReportedForEveryPredicate) {
    read("p(a). -p(a,b). q. -q(c). r(1). -r(2).");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(addStrongNegationConstraints());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "p and -p seen with different arities (1 and 2, respectively).\n"
              "q and -q seen with different arities (0 and 1, respectively).\n");
    // The well-formed pair still gets its constraint.
    EXPECT_EQ(constraintLines(), Lines{":- r(_0), -r(_0)."});
}

// Hidden predicates made by the system get "pred" plus a number from one counter, skipping names
// the program already uses; the query predicate, visible predicates and the program's own hidden
// ones keep their names.
TEST_F(ProgramStepsTest, HiddenPredicatesAreRenamedToTheFirstFreeNames) {
    read("pred1(a). q(X) :- pred1(X). \"_r\"(a).");
    const uint64_t own = PredicatesTable.find("\"_r\"").first;
    // Building these atoms registers their predicates, and the indices are taken before the rename
    // so that the names can be looked up after it.
    const uint64_t aux = ATOM("aux#1", {TERM::constant("a")}, PREDICATE_NAMES::IDB).getPredIndex();
    const uint64_t projected = ATOM("\"_p", PREDICATE_NAMES::IDB).getPredIndex();
    const uint64_t query = ATOM(QueryPredicateName, {TERM::variable(0)}, PREDICATE_NAMES::QUERY).getPredIndex();
    const uint64_t visible = PredicatesTable.find("q").first;

    // After this, the old name "aux#1" and the new "pred0" both find the same index, and printing
    // an atom uses the new name.
    renameHiddenPredicates();
    // One counter for the pass; "pred1" is taken, so the second gets "pred2".
    EXPECT_EQ(PredicatesTable.getName(aux), "pred0");
    EXPECT_EQ(PredicatesTable.getName(projected), "pred2");
    EXPECT_EQ(PredicatesTable.getName(query), "#query");
    EXPECT_EQ(PredicatesTable.getName(visible), "q");
    // A hidden predicate of the program keeps its name and takes no number.
    EXPECT_EQ(PredicatesTable.getName(own), "\"_r\"");
    EXPECT_TRUE(PredicatesTable.isHidden(own));
    // Still hidden, and found under both names.
    EXPECT_TRUE(PredicatesTable.isHidden(aux));
    EXPECT_EQ(PredicatesTable.find("aux#1"), std::make_pair(aux, true));
    EXPECT_EQ(PredicatesTable.find("pred0"), std::make_pair(aux, true));
    std::ostringstream printed;
    printed << ATOM(aux, {TERM::constant("a")});
    EXPECT_EQ(printed.str(), "pred0(a)");
}

// For each reason Magic Sets are skipped, the reason and "Magic Sets not applied" go to stderr
// only when MagicSetsExplicit is set; with no reason nothing is written either way.
TEST_F(ProgramStepsTest, MagicSetsReasonsAreReportedOnlyWhenAskedFor) {
    struct Case {
        int mode;
        const char* program;
        bool aggregates;
        const char* reason;  // null: Magic Sets run
    };
    const Case cases[] = {
        {FRONTEND_BRAVE, "e(1). t(X) :- e(X).", false, "No query supplied."},
        {FRONTEND_BRAVE, "e(1). t(X) :- e(X). :- t(2). t(1)?", false, "The program contains integrity constraints."},
        {FRONTEND_BRAVE, "e(1). t(X) :- e(X). :~ t(2). t(1)?", false, "The program contains weak constraints."},
        {FRONTEND_BRAVE, "e(1). t(X) :- e(X). t(1)?", true, "The program contains aggregates."},
        {FRONTEND_BRAVE, "e(1). t(1)?", false, "IDB is empty or has become empty due to optimizations."},
        {FRONTEND_PLAIN, "e(1). t(X) :- e(X). t(1)?", false, "Neither brave nor cautious reasoning was specified."},
        {FRONTEND_BRAVE, "e(1). t(X) :- e(X). t(1)?", false, nullptr},
        {FRONTEND_CAUTIOUS, "e(1). t(X) :- e(X). t(X)?", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // Each case runs with MagicSetsExplicit false and true, resetting first so that the
        // program is read into empty tables.
        for (bool explicitly : {false, true}) {
            reset();
            FRONTEND = c.mode;
            MagicSetsExplicit = explicitly;
            read(c.program);
            unsigned added = 0;
            // A query, when one was read, is prepared first, and the count it reports goes on to
            // applyMagicSets.
            if (Query) {
                ASSERT_TRUE(prepareQuery(&added));
            }
            ::testing::internal::CaptureStderr();
            applyMagicSets(c.aggregates, added);
            const std::string err = ::testing::internal::GetCapturedStderr();
            if (c.reason && explicitly)
                EXPECT_EQ(err, std::string("Warning: ") + c.reason + "\nWarning: Magic Sets not applied.\n");
            else
                EXPECT_EQ(err, "");
        }
    }
}

}  // namespace
