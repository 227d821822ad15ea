// Evaluation of the integer built-ins "#int", "#prec", "#succ", "#mod",
// "#absdiff", "#rand" and the arithmetic operators "+", "*", "-", "/".
//
// Every argument must resolve to an integer; compound terms are taken as
// written and so fail. The last argument is the output: unbound, the call
// computes and binds it (a computing call); bound, the relation is tested
// (a testing call).
//
// The functional operators work out one value from their inputs, or none,
// and both kinds of call go through that one value: a computing call binds
// it, a testing call compares it with the output. So an atom has the same
// truth whichever of its arguments instantiation happens to bind first, and
// the order it picks for a body never changes what the body means.
// Arithmetic is done in 64 bits, so no operation on two 32-bit values can
// overflow. There is no value when it falls outside the 32-bit range, when
// the divisor is zero, when "-" or "#prec" would go below 0, and, while an
// integer bound is set, when "+", "*" or "#succ" would pass it (these three
// can produce values above their inputs, and the bound is what ends
// recursion through them).
#include <cstdint>
#include <cstdlib>

#include "builtin_eval.h"
#include "builtins.h"
#include "settings.h"

namespace quarn {

namespace {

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

// A value that may exceed the inputs it was made from stays within the
// integer bound, when one is set.
bool withinBound(int64_t value) { return MaxInt < 0 || value <= MaxInt; }

// The common shape of the functional integer built-ins, with N inputs and
// the output last: `value` works out the result from the inputs (false when
// there is none); a computing call binds it, a testing call compares it.
template <size_t N, typename VALUE>
bool evaluateFunction(const ATOM& atom, TERM* substitution, VALUE value) {
    int64_t v[N + 1];
    bool computing;
    if (!readIntegers(atom, substitution, N + 1, v, computing)) return false;
    int64_t result;
    if (!value(v, result)) return false;
    return computing ? bindInteger(atom, substitution, result) : result == v[N];
}

}  // namespace

bool ADD_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateFunction<2>(atom, substitution, [](const int64_t* v, int64_t& sum) {
        sum = v[0] + v[1];
        return withinBound(sum);
    });
}

bool MULT_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateFunction<2>(atom, substitution, [](const int64_t* v, int64_t& product) {
        product = v[0] * v[1];  // exact: both factors fit in 32 bits
        return withinBound(product);
    });
}

bool SUBT_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateFunction<2>(atom, substitution, [](const int64_t* v, int64_t& difference) {
        difference = v[0] - v[1];
        return difference >= 0;
    });
}

bool DIV_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateFunction<2>(atom, substitution, [](const int64_t* v, int64_t& quotient) {
        if (v[1] == 0) return false;
        quotient = v[0] / v[1];  // truncated toward zero
        return true;
    });
}

bool MOD_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateFunction<2>(atom, substitution, [](const int64_t* v, int64_t& remainder) {
        if (v[1] == 0) return false;
        remainder = v[0] % v[1];  // sign of the dividend
        return true;
    });
}

bool ABSDIFF_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateFunction<2>(atom, substitution, [](const int64_t* v, int64_t& difference) {
        difference = v[0] >= v[1] ? v[0] - v[1] : v[1] - v[0];
        return true;
    });
}

bool SUCC_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateFunction<1>(atom, substitution, [](const int64_t* v, int64_t& next) {
        next = v[0] + 1;
        return withinBound(next);
    });
}

bool PREC_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    return evaluateFunction<1>(atom, substitution, [](const int64_t* v, int64_t& previous) {
        previous = v[0] - 1;
        return previous >= 0;
    });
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
