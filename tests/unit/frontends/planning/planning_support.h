// Test-only helpers of the planning front-end's tests: read planning text as
// a ".plan" file into the planning tables, with everything reset first.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quarn::test_support {

// Resets the program, the planning tables and the planning options; the
// language is K (or C when `languageC`).
void resetPlanning(bool languageC = false);

// Writes the text to a temporary ".plan" file and reads it; answers what the
// reader wrote on standard error.
std::string readPlanningText(const std::string& text);

class PlanningTest : public ::testing::Test {
protected:
    void SetUp() override { resetPlanning(); }
    void TearDown() override { resetPlanning(); }
};

}  // namespace quarn::test_support
