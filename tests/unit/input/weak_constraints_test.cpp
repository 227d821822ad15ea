// Weak constraints: weights, levels and the one bracket form of a run.
#include <gtest/gtest.h>

#include <string>

#include "input/rule_store.h"
#include "input/weak_constraints.h"
#include "parse_helpers.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

// Builds the exact standard-error line the reader writes for one message: the fixed prefix, the
// message, a period and a newline. Expected err fields are compared against it whole.
std::string internal(const std::string& message) { return "Internal parser invocation: " + message + ".\n"; }

}  // namespace

// Weights are held in thousandths. "[1.5:2]" is stored as 1500, and "[2147483.647:1]" reaches
// exactly 2147483647, while one more thousandth is refused. A missing weight becomes 1000 and a
// missing level 1. Extra decimals are cut, not rounded: 2.1239 gives 2123 with a warning but no
// counted error.
TEST_F(ReaderTest, WeightsAndLevelsAsHeld) {
    struct Case {
        std::string text;
        std::string stored;
        std::string err;
        int counted;
    };
    // stored is the text of the held weak constraints and is empty when the constraint is refused.
    // counted is the expected number of parse errors. Variables are renumbered _0, _1 and positive
    // body literals come before negative ones.
    const std::vector<Case> cases = {
        {":~ a. [2:1]", ":~ a. [2000:1]", "", 0},
        {":~ a.", ":~ a. [1000:1]", "", 0},
        {":~ a. [1.5:2]", ":~ a. [1500:2]", "", 0},
        {":~ a. [1.05:2]", ":~ a. [1050:2]", "", 0},
        {":~ a. [0.125:2]", ":~ a. [125:2]", "", 0},
        {":~ a. [2.1239:1]", ":~ a. [2123:1]", internal("Number has more precision than supported. Truncated"), 0},
        {":~ a. [1.0005:2]", ":~ a. [1000:2]", internal("Number has more precision than supported. Truncated"), 0},
        {":~ a. [3:]", ":~ a. [3000:1]", "", 0},
        {":~ a. [:3]", ":~ a. [1000:3]", "", 0},
        {":~ p(X,W). [W:1]", ":~ p(_0,_1). [_1:1]", "", 0},
        {":~ p(X,L). [2:L]", ":~ p(_0,_1). [2000:_1]", "", 0},
        {":~ a. [2147483.647:1]", ":~ a. [2147483647:1]", "", 0},
        {":~ a, not b, c. [1:1]", ":~ a, c, not b. [1000:1]", "", 0},
        {":~ p(X). [W:1]", "", internal("Weak constraint is not safe"), 1},
        {":~ a. [1:0]", "", internal("Level must be a positive integer."), 1},
        {":~ a. [c:1]", "", internal("A weight should be a number or a variable"), 1},
        {":~ a. [1:c]", "", internal("A level should be a number or a variable"), 1},
        {"#const w = 5. :~ a. [w:1]", "", internal("A weight should be a number or a variable"), 1},
        // A weight whose thousandths do not fit a 32-bit integer is refused.
        {":~ a. [2147483.648:1]", "", internal("Weight is too large (at most 2147483.647)"), 1},
        {":~ a. [999999999:1]", "", internal("Weight is too large (at most 2147483.647)"), 1},
        // Every cost holds and prints one total per level up to the highest:
        // levels are capped.
        {":~ a. [1:1000]", ":~ a. [1000:1000]", "", 0},
        {":~ a. [1:1001]", "", internal("Level is too large (at most 1000)"), 1},
        {":~ a. [1:999999999]", "", internal("Level is too large (at most 1000)"), 1},
    };
    for (const Case& c : cases) {
        // Reset for every case, so no earlier constraint, weight form or variable numbering
        // reaches the next one.
        resetProgram();
        const Parsed p = parseText(c.text);
        EXPECT_EQ(weakConstraintsText(), c.stored) << c.text;
        EXPECT_EQ(p.err, c.err) << c.text;
        EXPECT_EQ(p.errors, c.counted) << c.text;
        // Even refused constraints must leave no statement variables behind.
        EXPECT_EQ(StatementVariableCount, 0u) << c.text << ": the statement's variable scope ends with it";
    }
}

TEST_F(ReaderTest, AllWeakConstraintsShareTheFirstBracketForm) {
    // The first constraint fixes the bracket form. "[:2]" differs and is refused, while "[4:]"
    // matches it and is stored after a.
    Parsed p = parseText(":~ a. [3:]\n:~ b. [:2]\n:~ c. [4:]\n");
    EXPECT_EQ(p.err, internal("Weak constraint has different weight-format than others"));
    EXPECT_EQ(weakConstraintsText(), ":~ a. [3000:1] :~ c. [4000:1]");
    EXPECT_EQ(WeightFormat, 3);

    // The form carries over into later inputs; a form error stores nothing
    // but still ends the statement's variable scope.
    p = parseText(":~ p(X). [1:2]\nq(Y) :- r(Y).\n");
    EXPECT_EQ(p.err, internal("Weak constraint has different weight-format than others"));
    EXPECT_EQ(idbText(), "q(_0) :- r(_0).");
}

// The flag is true after a variable-free weak constraint and false once one with a variable has
// been read.
TEST_F(ReaderTest, WeakConstraintsWithVariablesAreNotGround) {
    parseText(":~ a. [1:1]");
    EXPECT_TRUE(WConstraintsGround);
    parseText(":~ p(X). [1:1]");
    EXPECT_FALSE(WConstraintsGround);
}

// A decimal level fails in the grammar itself, giving a plain syntax error instead of one of the
// reader's level messages, and nothing is stored.
TEST_F(ReaderTest, AWeakConstraintLevelIsNotADecimal) {
    const Parsed p = parseText(":~ a. [1:1.5]");
    EXPECT_EQ(p.err, internal("syntax error"));
    EXPECT_EQ(weakConstraintsText(), "");
}
