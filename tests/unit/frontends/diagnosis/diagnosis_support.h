// Test-only helpers of the diagnosis front-end's tests: an empty problem
// before each test, and reading theories, hypotheses and observations from
// text the way the driver reads files.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/settings.h"
#include "frontends/diagnosis/problem.h"
#include "frontends/diagnosis/reader.h"
#include "input/parse_state.h"
#include "input/reader.h"
#include "parse_helpers.h"
#include "program_reset.h"

namespace quarn::test_support {

struct Read {
    int result = 0;   // diagyyparse's result
    int errors = 0;   // ParseErrors afterwards
    std::string err;  // standard error
};

// One hypotheses (observations false) or observations file of that name.
inline Read readDiagnosisText(const std::string& text, bool observations, const std::string& name = "") {
    InternalParse = false;
    CurrentFileName = name.empty() ? (observations ? "t.obs" : "t.hyp") : name;
    LineNumber = 1;
    std::istringstream stream(text);
    diagyyin = &stream;
    diagParsingObservations = observations;
    ::testing::internal::CaptureStderr();
    Read r;
    r.result = diagyyparse();
    r.err = ::testing::internal::GetCapturedStderr();
    r.errors = ParseErrors;
    diagyyin = nullptr;
    InternalParse = true;
    return r;
}

// A theory file; it must read without errors.
inline void readTheory(const std::string& text) { readRuleFile(text, "t.dl"); }

class DiagnosisTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        resetDiagnosisState();
        resetProgram();
        FRONTEND = FRONTEND_DIAGNOSIS_ABDUCTIVE;
        diagnosisSubMode = 0;
        Silent = false;
    }
};

}  // namespace quarn::test_support
