/*
 * Implements the two helpers of the planning tests. resetPlanning clears the program, the plan
 * origins of ground constraints and the planning globals, then sets the front-end and the plan
 * options. readPlanningText writes the text to a temporary "t.plan" file, reads it with standard
 * error captured, and returns what was captured.
 */
#include "planning_support.h"

#include "core/program.h"
#include "core/settings.h"
#include "frontends/planning/plan_reader.h"
#include "frontends/planning/records.h"
#include "input/parse_state.h"
#include "program_reset.h"
#include "support/temporary_directory.h"

namespace quarn::test_support {

void resetPlanning(bool languageC) {
    resetProgram();
    GroundConstraintPlanOrigins.clear();
    resetPlanningGlobals();
    FRONTEND = languageC ? FRONTEND_PLANNING_C : FRONTEND_PLANNING_K;
    planningFlags = languageC ? 0 : 2;
    PlanLength = -1;
    PlanMinActions = 0;
    PlanMaxActions = 0;
}

std::string readPlanningText(const std::string& text) {
    const test::TemporaryDirectory files;
    const std::string path = files.write("t.plan", text);
    // Messages name CurrentFileName rather than the temporary path, so the expected texts can
    // begin with "t.plan: line N:".
    CurrentFileName = "t.plan";
    LineNumber = 1;
    InternalParse = false;
    ::testing::internal::CaptureStderr();
    readPlanningFile(path);
    std::string err = ::testing::internal::GetCapturedStderr();
    InternalParse = true;
    return err;
}

}  // namespace quarn::test_support
