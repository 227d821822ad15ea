/*
 * Turns the bracket part of a weak constraint into weight and level terms, checks them, and
 * appends the finished constraint to WConstraints. Decimal weights pass through decimalValue into
 * thousandths, then through weightTerm into an integer term or the null term. makeWeightLevel
 * first compares the bracket form with WeightFormat, which every call of the run shares.
 * checkWeakConstraint ends a statement: it eliminates equality built-ins, tests safety and values,
 * and always ends the statement's variable scope.
 */
#include "input/weak_constraints.h"

#include <climits>
#include <string>

#include "core/cost.h"
#include "core/program.h"
#include "input/parse_state.h"
#include "input/rule_store.h"
#include "input/safety.h"

namespace quarn {

int WeightFormat = 0;

bool checkWeightFormat(int code) {
    // The first non-zero code becomes the run's form, so a later different code fails, for example
    // 4 after 1.
    if (WeightFormat == 0) WeightFormat = code;
    if (WeightFormat == code) return true;
    countedError("Weak constraint has different weight-format than others");
    return false;
}

std::unique_ptr<WeightLevel> makeWeightLevel(int code, std::optional<TERM> weight, std::optional<TERM> level) {
    if (!checkWeightFormat(code)) return nullptr;
    // A null weight came from weightTerm, which already counted the error.
    if (weight && weight->isNull()) return nullptr;  // too large, already reported
    const TERM w = weight ? *weight : TERM::integer(1000);
    const TERM l = level ? *level : TERM::integer(1);
    return std::make_unique<WeightLevel>(w, l);
}

int64_t decimalValue(int integerPart) { return int64_t(integerPart) * 1000; }

int64_t decimalValue(int integerPart, const std::string& digits) {
    std::string fraction = digits;
    if (fraction.size() > 3) {
        yyerror("Number has more precision than supported. Truncated");
        fraction.resize(3);
    }
    // Pads to three digits, so "5" becomes "500" and 2.5 gives 2000 + 500 = 2500; "12345" was
    // already cut to "123".
    fraction.resize(3, '0');
    const int64_t thousandths = (fraction[0] - '0') * 100 + (fraction[1] - '0') * 10 + (fraction[2] - '0');
    return decimalValue(integerPart) + thousandths;
}

TERM weightTerm(int64_t thousandths) {
    // 2147483647 (2147483.647) still fits, but one more does not.
    if (thousandths > INT32_MAX) {
        countedError("Weight is too large (at most 2147483.647)");
        return TERM::null();
    }
    return TERM::integer(int32_t(thousandths));
}

namespace {

void endStatementScope() {
    StatementVariableCount = 0;
    StatementVariables.clear();
}

// The first failing test of the weight and level values, reported; true
// when both are acceptable.
bool checkWeightLevelValues(TERM weight, TERM level) {
    if (!weight.isVar() && !weight.isInt()) {
        countedError("A weight should be a number or a variable");
        return false;
    }
    if (!level.isVar() && !level.isInt()) {
        countedError("A level should be a number or a variable");
        return false;
    }
    if (weight.isInt() && weight.getInt() < 0) {
        countedError("Weight must be a non-negative integer.");
        return false;
    }
    if (level.isInt() && level.getInt() < 1) {
        countedError("Level must be a positive integer.");
        return false;
    }
    if (level.isInt() && level.getInt() > COST::MAX_LEVEL) {
        countedError("Level is too large (at most " + std::to_string(COST::MAX_LEVEL) + ")");
        return false;
    }
    return true;
}

}  // namespace

void checkWeakConstraint(CONJUNCTION& body, const WeightLevel* weightLevel) {
    eliminateEqualityBuiltins(body);
    if (weightLevel) {
        const auto [weight, level] = *weightLevel;
        if (!isSafeConjunction(body) || !isSafeWeightLevel(weight, level, body)) {
            countedError("Weak constraint is not safe");
        } else {
            // Any variable in the statement marks the weak constraints as not ground.
            if (StatementVariableCount != 0) WConstraintsGround = false;
            if (checkWeightLevelValues(weight, level)) {
                noteLongStatement(nullptr, &body, LONG_PART::WEAK_CONSTRAINT);
                WConstraints.emplace_back(body, weight, level);
            }
        }
    }
    // Reached on every path, including a null weightLevel, so the next statement starts with an
    // empty scope.
    endStatementScope();
}

}  // namespace quarn
