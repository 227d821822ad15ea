// The "Diagnosis:" callback: the selected hypotheses from the atoms true
// after instantiation and from the interpretation, the blank-line rule, and
// _sol atoms that name no hypothesis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ground_atom.h"
#include "core/predicates.h"
#include "diagnosis_support.h"
#include "frontends/diagnosis/output.h"
#include "frontends/diagnosis/rewriting.h"
#include "modelgen/ginterpret.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

class OutputTest : public DiagnosisTest {
protected:
    static std::string print(VATOMSET* trueAtoms, GINTERPRET* model) {
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(printDiagnosis(nullptr, trueAtoms, model));
        return ::testing::internal::GetCapturedStdout();
    }
    static ATOM sol(const char* argument) {
        return ATOM("_sol", {TERM::constant(argument)}, PREDICATE_NAMES::IDB);
    }
};

TEST_F(OutputTest, SelectedHypothesesAndBlankLines) {
    readDiagnosisText("ab(c1). ab(c2).", false);
    VATOMSET none;
    EXPECT_EQ(print(&none, nullptr), "Diagnosis:\n\n");
    EXPECT_EQ(print(nullptr, nullptr), "Diagnosis:\n\n");

    VATOMSET second;
    second.add(solAtom(2));
    // Other predicates that start like _sol are not diagnoses.
    second.add(ATOM("_sol1", {hypothesisNumber(1), hypothesisNumber(2)}, PREDICATE_NAMES::IDB));
    second.add(ATOM("_notsol", {hypothesisNumber(1)}, PREDICATE_NAMES::IDB));
    EXPECT_EQ(print(&second, nullptr), "Diagnosis: ab(c2)\n\n");
    Silent = true;
    EXPECT_EQ(print(&second, nullptr), "Diagnosis: ab(c2)\n");
}

TEST_F(OutputTest, TrueAtomsFirstThenTheInterpretationByNumber) {
    readDiagnosisText("h1. h2. h3.", false);
    VATOMSET trueAtoms;
    trueAtoms.add(solAtom(3));
    const uint32_t first = GroundAtomsTable.add(solAtom(2)).first;
    const uint32_t second = GroundAtomsTable.add(solAtom(1)).first;
    const uint32_t undecided = GroundAtomsTable.add(ATOM("_sol", {hypothesisNumber(3)}, PREDICATE_NAMES::IDB)).first;
    GroundAtomCount = GroundAtomsTable.size();
    GINTERPRET model(GroundAtomCount, 0);
    model.setValue(first, TruthValue::TRUE);
    model.setValue(second, TruthValue::TRUE);
    model.setValue(undecided, TruthValue::MUST_BE_TRUE);  // not true yet: left out
    const std::string expected = first < second ? "Diagnosis: h3 h2 h1\n\n" : "Diagnosis: h3 h1 h2\n\n";
    EXPECT_EQ(print(&trueAtoms, &model), expected);
}

// A _sol argument that is not the number of a hypothesis never reaches past
// the hypotheses: it is left out.
TEST_F(OutputTest, ArgumentsNamingNoHypothesisAreLeftOut) {
    readDiagnosisText("h1. h2.", false);
    VATOMSET atoms;
    for (const char* argument : {"0", "3", "00", "x", "-1", "2x", "18446744073709551617", "\"1\""})
        atoms.add(sol(argument));
    atoms.add(ATOM("_sol", {TERM::integer(1)}, PREDICATE_NAMES::IDB));
    EXPECT_EQ(print(&atoms, nullptr), "Diagnosis:\n\n");
    atoms.add(sol("02"));
    EXPECT_EQ(print(&atoms, nullptr), "Diagnosis: h2\n\n");
}

}  // namespace
