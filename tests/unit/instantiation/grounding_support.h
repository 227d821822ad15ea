// Test-only helpers of the grounder's tests: read a program from rule text,
// run the steps the driver runs before instantiation, instantiate, and show
// the ground program and the interpretation as text.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/rule.h"

namespace quarn::test_support {

// Puts the process-wide program, the ground program and the parse state
// back to their start-up values.
void resetAll();

struct Grounded {
    int parseErrors = 0;
    bool result = false;  // Instantiate's result
    bool error = false;   // its error flag
    std::string out;      // standard output during instantiation
    std::string err;      // standard error during instantiation
};

// Parses the text (after resetAll) and instantiates it as the driver does:
// dependency graph over the rules (DG_BY_PREDICATE | DG_SPECIAL_ORDERING),
// the variable count of the program, one GROUNDING.
Grounded ground(const std::string& text, bool printFlag = false);
// Only parses the text (after resetAll), with standard error captured: the
// number of parse errors; with `expectClean`, errors fail the test.
int parseText(const std::string& text, bool expectClean = true);
// The same, with the parsed rules changed by `mutate` first (programs that
// the reader would not produce but a front-end could).
Grounded groundWith(const std::string& text, const std::function<void(std::vector<RULE>&)>& mutate);
// The same without capturing the standard streams (for death tests).
void groundUncaptured(const std::string& text);
// Parses and takes the propositional path.
Grounded groundPropositional(const std::string& text, bool printFlag = false);

// The true atoms of Interpretation that printed answer sets show (hidden
// auxiliary predicates left out), as printed, in set order.
std::vector<std::string> trueAtoms();
std::vector<std::string> undefinedAtoms();
// Ground rules, ground constraints and ground weak constraints as printed,
// in vector order.
std::vector<std::string> groundRules();
std::vector<std::string> groundConstraints();
std::vector<std::string> groundWeakConstraints();
std::vector<std::string> violatedWeakConstraints();

// "a b c" -> {"a", "b", "c"}.
std::vector<std::string> words(const std::string& text);
template <typename C>
std::multiset<std::string> asSet(const C& c) {
    return std::multiset<std::string>(c.begin(), c.end());
}

// Every test starts and ends with an empty program.
class GroundingTest : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }
};

}  // namespace quarn::test_support
