// Evaluation of the integer built-ins "#int", "#prec", "#succ", "#mod",
// "#absdiff", "#rand" and the arithmetic operators "+", "*", "-", "/".
//
// Every argument must resolve to an integer; compound terms are taken as
// written and so fail. The last argument is the output: unbound, the call
// computes and binds it (a computing call); bound, the relation is tested
// (a testing call). Arithmetic is done in 64 bits, so no operation on two
// 32-bit values can overflow; a computed value outside the 32-bit range, a
// zero divisor or a value past the integer bound makes the call false.
#include <cstdint>
#include <cstdlib>

#include "builtin_eval.h"
#include "builtins.h"
#include "settings.h"

namespace quarn {

namespace {

// Products above this are refused whatever the integer bound.
constexpr int64_t MaxProduct = 999999999;

// Reads the n arguments as integers into values[0..n). The last argument may
// be an unbound output variable: then `computing` is set and values[n-1] is
// 0. Any other argument that is not an integer, a malformed atom included,
// makes the read fail.
bool readIntegers(const ATOM& atom, const TERM* substitution, size_t n, int64_t* values, bool& computing) {
    const auto& params = atom.getParams();
    if (params.size() != n) return false;
    computing = false;
    for (size_t i = 0; i < n; ++i) {
        const TERM value = builtin_eval::resolveArg(params[i], substitution);
        if (value.isInt()) {
            values[i] = value.getInt();
        } else if (i + 1 == n && builtin_eval::outputUnbound(atom, substitution)) {
            values[i] = 0;
            computing = true;
        } else {
            return false;
        }
    }
    return true;
}

// Binds the unbound output variable to `value`, interned; false when the
// value does not fit in 32 bits.
bool bindInteger(const ATOM& atom, TERM* substitution, int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX) return false;
    substitution[atom.getParams().back().getIndex()] = TERM::integer(int32_t(value));
    return true;
}

bool boundSet() { return MaxInt >= 0; }

// The common shape of the three-argument operators: compute `result` from
// X and Y (false when undefined), then bind it or compare it with Z.
template <typename OP>
bool evaluateBinary(const ATOM& atom, TERM* substitution, OP op) {
    int64_t v[3];
    bool computing;
    if (!readIntegers(atom, substitution, 3, v, computing)) return false;
    int64_t result;
    if (!op(v[0], v[1], computing, result)) return false;
    return computing ? bindInteger(atom, substitution, result) : result == v[2];
}

}  // namespace

bool ADD_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateBinary(atom, substitution, [](int64_t x, int64_t y, bool computing, int64_t& sum) {
        sum = x + y;
        // The bound limits computed sums only; a testing call checks the
        // equation alone.
        return !computing || !boundSet() || sum <= MaxInt;
    });
}

bool MULT_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateBinary(atom, substitution, [](int64_t x, int64_t y, bool computing, int64_t& product) {
        product = x * y;  // exact: both factors fit in 32 bits
        if (!computing) return true;
        if (boundSet() && product > MaxInt) return false;
        return product <= MaxProduct;
    });
}

bool SUBT_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateBinary(atom, substitution, [](int64_t x, int64_t y, bool computing, int64_t& difference) {
        difference = x - y;
        return !computing || difference >= 0;
    });
}

bool DIV_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateBinary(atom, substitution, [](int64_t x, int64_t y, bool, int64_t& quotient) {
        if (y == 0) return false;
        quotient = x / y;  // truncated toward zero
        return true;
    });
}

bool MOD_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateBinary(atom, substitution, [](int64_t x, int64_t y, bool, int64_t& remainder) {
        if (y == 0) return false;
        remainder = x % y;  // sign of x
        return true;
    });
}

bool ABSDIFF_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateBinary(atom, substitution, [](int64_t x, int64_t y, bool, int64_t& difference) {
        difference = x >= y ? x - y : y - x;
        return true;
    });
}

bool SUCC_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    int64_t v[2];
    bool computing;
    if (!readIntegers(atom, substitution, 2, v, computing)) return false;
    if (!computing) return v[0] + 1 == v[1];
    if (boundSet() && v[0] >= MaxInt) return false;
    return bindInteger(atom, substitution, v[0] + 1);
}

bool PREC_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    int64_t v[2];
    bool computing;
    if (!readIntegers(atom, substitution, 2, v, computing)) return false;
    if (!computing) return v[0] == v[1] + 1;
    if (v[0] <= 0) return false;
    return bindInteger(atom, substitution, v[0] - 1);
}

// "#int"(L, U, X): with X unbound, successive calls on one record bind X to
// L, L+1, ..., U and then fail; with X bound, the first call tests
// L <= X <= U and every later call on the record fails. `done` marks an
// exhausted enumeration (so U = 2^31-1 needs no value past it) and a tested
// bound atom.
bool INT_BUILTIN::evaluate(const ATOM& atom, TERM* substitution, BuiltinEnumeration& record) const {
    int64_t v[3];
    bool computing;
    if (!readIntegers(atom, substitution, 3, v, computing)) return false;
    const int64_t low = v[0], high = v[1];
    if (low > high) return false;
    if (!computing) {
        if (record.started) return false;
        record.started = record.done = true;
        return low <= v[2] && v[2] <= high;
    }
    if (!record.started) {
        record.started = true;
        record.done = false;
        record.next = int32_t(low);
    }
    if (record.done || record.next > high) return false;
    const int32_t value = record.next;
    if (value == high)
        record.done = true;
    else
        ++record.next;
    return bindInteger(atom, substitution, value);
}

// "#rand"(L, U, X): with X unbound, binds X to L + (r mod (U-L+1)) for the
// next value r of std::rand (seeded by the grounder with std::srand); with X
// bound, tests L <= X <= U. The record is not used.
bool RAND_BUILTIN::evaluate(const ATOM& atom, TERM* substitution, BuiltinEnumeration&) const {
    int64_t v[3];
    bool computing;
    if (!readIntegers(atom, substitution, 3, v, computing)) return false;
    const int64_t low = v[0], high = v[1];
    if (low > high) return false;
    if (!computing) return low <= v[2] && v[2] <= high;
    const int64_t span = high - low + 1;  // at most 2^32
    return bindInteger(atom, substitution, low + int64_t(std::rand()) % span);
}

}  // namespace quarn
