// The aggregate function classes, one per kind. Each adds the fields its
// bounds need; all are signed 32-bit:
//   MAXFUNCTION    maxUndef (true or undefined elements), maxTrue;
//                  -2147483648 stands for "no element"
//   MINFUNCTION    minUndef (-2147483648 for none), minTrue (2147483647 for none)
//   TIMESFUNCTION  trueProduct, 1 when there is no true element
#pragma once

#include <climits>
#include <compare>

#include "aggregate.h"

namespace quarn {

// Shared clone/instantiate boilerplate of the concrete classes.
template <typename DERIVED>
class AGGREGATEFUNCTION_OF : public AGGREGATEFUNCTION {
public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    std::unique_ptr<AGGREGATEFUNCTION> newAggregateFunction() const override {
        return std::make_unique<DERIVED>(static_cast<const DERIVED&>(*this));
    }
    std::unique_ptr<AGGREGATEFUNCTION> instantiate(const TERM* substitution) const override {
        return std::make_unique<DERIVED>(static_cast<const DERIVED&>(*this), substitution);
    }
    int compareClassFields(const AGGREGATEFUNCTION& other) const override {
        const auto c = static_cast<const DERIVED&>(*this).classFields() <=> static_cast<const DERIVED&>(other).classFields();
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
};

class COUNTFUNCTION : public AGGREGATEFUNCTION_OF<COUNTFUNCTION> {
public:
    COUNTFUNCTION(std::vector<TERM> vars, CONJUNCTION conj)
        : AGGREGATEFUNCTION_OF(COUNT, std::move(vars), std::move(conj)) {}
    COUNTFUNCTION(const COUNTFUNCTION& o) = default;
    COUNTFUNCTION(const COUNTFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION_OF(o, s) {}
    int classFields() const { return 0; }
};

class SUMFUNCTION : public AGGREGATEFUNCTION_OF<SUMFUNCTION> {
public:
    SUMFUNCTION(std::vector<TERM> vars, CONJUNCTION conj)
        : AGGREGATEFUNCTION_OF(SUM, std::move(vars), std::move(conj)) {}
    SUMFUNCTION(const SUMFUNCTION& o) = default;
    SUMFUNCTION(const SUMFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION_OF(o, s) {}
    int classFields() const { return 0; }
};

class TIMESFUNCTION : public AGGREGATEFUNCTION_OF<TIMESFUNCTION> {
public:
    TIMESFUNCTION(std::vector<TERM> vars, CONJUNCTION conj)
        : AGGREGATEFUNCTION_OF(TIMES, std::move(vars), std::move(conj)) {
        lowerBound = 0;
        upperBound = 1;
    }
    TIMESFUNCTION(const TIMESFUNCTION& o) = default;
    TIMESFUNCTION(const TIMESFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION_OF(o, s), trueProduct(o.trueProduct) {}
    int classFields() const { return trueProduct; }

    int32_t trueProduct = 1;
};

class MAXFUNCTION : public AGGREGATEFUNCTION_OF<MAXFUNCTION> {
public:
    MAXFUNCTION(std::vector<TERM> vars, CONJUNCTION conj)
        : AGGREGATEFUNCTION_OF(MAX, std::move(vars), std::move(conj)) {
        lowerBound = upperBound = INT32_MIN;
    }
    MAXFUNCTION(const MAXFUNCTION& o) = default;
    MAXFUNCTION(const MAXFUNCTION& o, const TERM* s)
        : AGGREGATEFUNCTION_OF(o, s), maxUndef(o.maxUndef), maxTrue(o.maxTrue) {}
    std::pair<int32_t, int32_t> classFields() const { return {maxUndef, maxTrue}; }

    int32_t maxUndef = INT32_MIN;
    int32_t maxTrue = INT32_MIN;
};

class MINFUNCTION : public AGGREGATEFUNCTION_OF<MINFUNCTION> {
public:
    MINFUNCTION(std::vector<TERM> vars, CONJUNCTION conj)
        : AGGREGATEFUNCTION_OF(MIN, std::move(vars), std::move(conj)) {
        lowerBound = upperBound = INT32_MIN;
    }
    MINFUNCTION(const MINFUNCTION& o) = default;
    MINFUNCTION(const MINFUNCTION& o, const TERM* s)
        : AGGREGATEFUNCTION_OF(o, s), minUndef(o.minUndef), minTrue(o.minTrue) {}
    std::pair<int32_t, int32_t> classFields() const { return {minUndef, minTrue}; }

    int32_t minUndef = INT32_MIN;
    int32_t minTrue = INT32_MAX;
};

}  // namespace quarn
