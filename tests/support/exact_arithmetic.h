// The relation of the functional integer built-ins worked out independently
// of their evaluation, for the tests that check it: the exact result of an
// operator in 64 bits, and whether that result is the built-in's value under
// an integer bound. A built-in atom holds exactly when its output equals that
// value, whichever of its arguments were bound when it was evaluated.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quarn::test_support {

// The exact result of "+", "*", "-", "/", "#mod", "#absdiff", "#succ" or
// "#prec" on its inputs (two, or one for "#succ" and "#prec"); none for a
// zero divisor.
inline std::optional<int64_t> exactResult(std::string_view name, const std::vector<int64_t>& in) {
    if (name == "+") return in[0] + in[1];
    if (name == "*") return in[0] * in[1];
    if (name == "#succ") return in[0] + 1;
    if (name == "-") return in[0] - in[1];
    if (name == "#prec") return in[0] - 1;
    if (name == "#absdiff") return in[0] > in[1] ? in[0] - in[1] : in[1] - in[0];
    if (in[1] == 0) return std::nullopt;
    return name == "/" ? in[0] / in[1] : in[0] % in[1];
}

// Whether that result is the built-in's value under the integer bound
// `maxInt` (-1: none): inside the 32-bit range, not below 0 for "-" and
// "#prec", not past the bound for the operators that can exceed their
// inputs ("+", "*", "#succ").
inline bool isArithmeticValue(std::string_view name, int64_t v, int64_t maxInt) {
    if ((name == "-" || name == "#prec") && v < 0) return false;
    if ((name == "+" || name == "*" || name == "#succ") && maxInt >= 0 && v > maxInt) return false;
    return v >= INT32_MIN && v <= INT32_MAX;
}

// The built-in's value, or none.
inline std::optional<int64_t> arithmeticValue(std::string_view name, const std::vector<int64_t>& in,
                                              int64_t maxInt) {
    const std::optional<int64_t> result = exactResult(name, in);
    if (result && isArithmeticValue(name, *result, maxInt)) return result;
    return std::nullopt;
}

}  // namespace quarn::test_support
