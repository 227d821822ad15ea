#include "planning_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/settings.h"
#include "frontends/planning/plan_reader.h"
#include "frontends/planning/records.h"
#include "input/parse_state.h"
#include "program_reset.h"

namespace quarn::test_support {

void resetPlanning(bool languageC) {
    resetProgram();
    resetPlanningGlobals();
    FRONTEND = languageC ? FRONTEND_PLANNING_C : FRONTEND_PLANNING_K;
    planningFlags = languageC ? 0 : 2;
    PlanLength = -1;
    PlanMinActions = 0;
    PlanMaxActions = 0;
}

std::string readPlanningText(const std::string& text) {
    char path[] = "/tmp/quarn_plan_testXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    {
        std::ofstream out(path);
        out << text;
    }
    CurrentFileName = "t.plan";
    LineNumber = 1;
    InternalParse = false;
    ::testing::internal::CaptureStderr();
    readPlanningFile(path);
    std::string err = ::testing::internal::GetCapturedStderr();
    InternalParse = true;
    std::remove(path);
    if (fd >= 0) close(fd);
    return err;
}

}  // namespace quarn::test_support
