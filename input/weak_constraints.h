// Weak constraints as read: the weight and level part "[weight:level]" and
// the check that stores a finished weak constraint in WConstraints.
//
// Weights are fixed-point numbers with three decimals, held as integer terms
// of the weight times 1000 (so at most 2147483.647), or variables; levels are
// integer terms from 1 to COST::MAX_LEVEL, or variables. All weak constraints of a run use one bracket
// form, fixed by the first one read (WeightFormat), across input files and
// into rule text parsed for a front-end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/rule.h"
#include "core/term.h"

namespace quarn {

// The bracket form of the weak constraints read so far: 0 none yet, 1 no
// bracket part, 2 "[:level]", 3 "[weight:]", 4 "[weight:level]".
extern int WeightFormat;

// Weight and level of one weak constraint, in this order.
using WeightLevel = std::pair<TERM, TERM>;

// True when the form is the run's form (the first form read fixes it);
// otherwise reported as a counted error.
bool checkWeightFormat(int code);

// The weight-and-level value of one bracket form: null when the form differs
// from the run's form or the weight could not be held; an absent weight is
// 1 (1000) and an absent level 1.
std::unique_ptr<WeightLevel> makeWeightLevel(int code, std::optional<TERM> weight, std::optional<TERM> level);

// "n" and "n.digits" as thousandths; more than three decimals are cut after
// a (not counted) report.
int64_t decimalValue(int integerPart);
int64_t decimalValue(int integerPart, const std::string& digits);

// The weight term of a decimal: an integer term, or the null term after a
// counted error when the value does not fit the integer range.
TERM weightTerm(int64_t thousandths);

// Checks a finished weak constraint and appends it to WConstraints; ends the
// statement's variable scope. The body has had its aggregates processed;
// equality built-ins are eliminated here. A null weight-and-level (an error
// was reported) stores nothing.
void checkWeakConstraint(CONJUNCTION& body, const WeightLevel* weightLevel);

}  // namespace quarn
