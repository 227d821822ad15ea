// The aggregate function classes, one per kind, with the bounds each keeps
// (L the lower, U the upper bound; "true" elements are those whose atom is
// true, "undefined" those still in the ground set):
//
//   COUNTFUNCTION  L number of true elements, U of true or undefined ones.
//   SUMFUNCTION    L sum of the true elements, U of the true or undefined
//                  ones (values are taken as they come: no correction for
//                  negative values).
//   TIMESFUNCTION  U product of the positive true or undefined elements; L 0
//                  while an undefined element of value 0 may still make the
//                  product 0, else the product of the true elements.
//   MAXFUNCTION    L maxTrue, U the greater of maxUndef and maxTrue.
//   MINFUNCTION    L the smaller of minUndef and minTrue, U minTrue.
//
// The class fields (all signed 32-bit, public because the model generator
// reads and saves them):
//   MAXFUNCTION    maxUndef (over true or undefined elements), maxTrue
//   MINFUNCTION    minUndef, minTrue: the same, for the least value
// Each holds NO_ELEMENT (-2147483648) while there is no element to take the
// extreme of: "no true element" and "no open element" are said that one way
// for both kinds. Element values are never negative, so the mark is no
// element's value; 2147483647 is one (arithmetic reaches it), which is why
// the mark sits at the other end.
//   TIMESFUNCTION  trueProduct, 1 when there is no true element;
//                  undefinedZeros, undefinedCount (below)
//   SUMFUNCTION    undefinedCount (below)
// undefinedCount is the number of ground-set elements not yet decided, set by
// finishBounds; when it drops to 0 the upper bound is made exact (equal to
// the lower bound), which also repairs an upper bound clamped at 2147483647.
// undefinedZeros counts the undecided elements of value 0 of a "#times": its
// lower bound leaves 0 only when none is left.
#pragma once

#include <climits>
#include <compare>
#include <iterator>
#include <tuple>

#include "aggregate.h"

namespace quarn {

// Shared copy/instantiate/compare/state boilerplate of the concrete classes.
// Each class lists its own fields once, in classFields(), as a tuple of
// references; the copy under a substitution copies them through it too.
template <typename DERIVED>
class AGGREGATEFUNCTION_OF : public AGGREGATEFUNCTION {
public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;

    std::unique_ptr<AGGREGATEFUNCTION> newAggregateFunction() const override {
        return std::make_unique<DERIVED>(self());
    }
    std::unique_ptr<AGGREGATEFUNCTION> instantiate(const TERM* substitution) const override {
        return std::make_unique<DERIVED>(self(), substitution);
    }
    int compareClassFields(const AGGREGATEFUNCTION& other) const override {
        const auto c = self().classFields() <=> static_cast<const DERIVED&>(other).classFields();
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

protected:
    void saveClassFields(int32_t* out) const override {
        static_assert(std::tuple_size_v<decltype(self().classFields())> <= std::size(AGGREGATESTATE{}.fields));
        std::apply([out](const auto&... f) { [[maybe_unused]] int i = 0; ((out[i++] = f), ...); },
                   self().classFields());
    }
    void restoreClassFields(const int32_t* in) override {
        std::apply([in](auto&... f) { [[maybe_unused]] int i = 0; ((f = in[i++]), ...); },
                   static_cast<DERIVED&>(*this).classFields());
    }

private:
    const DERIVED& self() const { return static_cast<const DERIVED&>(*this); }
};

class COUNTFUNCTION : public AGGREGATEFUNCTION_OF<COUNTFUNCTION> {
public:
    COUNTFUNCTION(std::vector<TERM> vars, CONJUNCTION conj)
        : AGGREGATEFUNCTION_OF(COUNT, std::move(vars), std::move(conj)) { COUNTFUNCTION::initBounds(); }
    explicit COUNTFUNCTION(const AGGREGATEPRED& p) : AGGREGATEFUNCTION_OF(p) { COUNTFUNCTION::initBounds(); }
    COUNTFUNCTION(const COUNTFUNCTION& o) = default;
    COUNTFUNCTION(const COUNTFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION_OF(o, s) {
        classFields() = o.classFields();
    }

    void initBounds() override;
    void updateBounds(const TERM& element) override;
    void updateBounds(const TERM& element, bool becameTrue) override;

    std::tuple<> classFields() const { return {}; }
};

class SUMFUNCTION : public AGGREGATEFUNCTION_OF<SUMFUNCTION> {
public:
    SUMFUNCTION(std::vector<TERM> vars, CONJUNCTION conj)
        : AGGREGATEFUNCTION_OF(SUM, std::move(vars), std::move(conj)) { SUMFUNCTION::initBounds(); }
    explicit SUMFUNCTION(const AGGREGATEPRED& p) : AGGREGATEFUNCTION_OF(p) { SUMFUNCTION::initBounds(); }
    SUMFUNCTION(const SUMFUNCTION& o) = default;
    SUMFUNCTION(const SUMFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION_OF(o, s) {
        classFields() = o.classFields();
    }

    void initBounds() override;
    void updateBounds(const TERM& element) override;
    void updateBounds(const TERM& element, bool becameTrue) override;
    void finishBounds() override;

    std::tuple<int32_t&> classFields() { return std::tie(undefinedCount); }
    std::tuple<const int32_t&> classFields() const { return std::tie(undefinedCount); }

    int32_t undefinedCount = 0;
};

class TIMESFUNCTION : public AGGREGATEFUNCTION_OF<TIMESFUNCTION> {
public:
    TIMESFUNCTION(std::vector<TERM> vars, CONJUNCTION conj)
        : AGGREGATEFUNCTION_OF(TIMES, std::move(vars), std::move(conj)) { TIMESFUNCTION::initBounds(); }
    explicit TIMESFUNCTION(const AGGREGATEPRED& p) : AGGREGATEFUNCTION_OF(p) { TIMESFUNCTION::initBounds(); }
    TIMESFUNCTION(const TIMESFUNCTION& o) = default;
    TIMESFUNCTION(const TIMESFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION_OF(o, s) {
        classFields() = o.classFields();
    }

    void initBounds() override;
    void updateBounds(const TERM& element) override;
    void updateBounds(const TERM& element, bool becameTrue) override;
    void finishBounds() override;

    std::tuple<int32_t&, int32_t&, int32_t&> classFields() {
        return std::tie(trueProduct, undefinedZeros, undefinedCount);
    }
    std::tuple<const int32_t&, const int32_t&, const int32_t&> classFields() const {
        return std::tie(trueProduct, undefinedZeros, undefinedCount);
    }

    int32_t trueProduct = 1;
    int32_t undefinedZeros = 0;
    int32_t undefinedCount = 0;
};

class MAXFUNCTION : public AGGREGATEFUNCTION_OF<MAXFUNCTION> {
public:
    MAXFUNCTION(std::vector<TERM> vars, CONJUNCTION conj)
        : AGGREGATEFUNCTION_OF(MAX, std::move(vars), std::move(conj)) { MAXFUNCTION::initBounds(); }
    explicit MAXFUNCTION(const AGGREGATEPRED& p) : AGGREGATEFUNCTION_OF(p) { MAXFUNCTION::initBounds(); }
    MAXFUNCTION(const MAXFUNCTION& o) = default;
    MAXFUNCTION(const MAXFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION_OF(o, s) {
        classFields() = o.classFields();
    }

    void initBounds() override;
    void updateBounds(const TERM& element) override;
    void updateBounds(const TERM& element, bool becameTrue) override;
    bool isUndefinedOnEmptySet() const override;
    bool hasTrueValue() const override { return maxTrue != NO_ELEMENT; }
    int32_t getMaxUndef() const override { return maxUndef; }
    int32_t getMaxTrue() const override { return maxTrue; }
    void setMaxUndef(int32_t v) override { maxUndef = v; }
    void setMaxTrue(int32_t v) override { maxTrue = v; }

    std::tuple<int32_t&, int32_t&> classFields() { return std::tie(maxUndef, maxTrue); }
    std::tuple<const int32_t&, const int32_t&> classFields() const { return std::tie(maxUndef, maxTrue); }

    int32_t maxUndef = NO_ELEMENT;
    int32_t maxTrue = NO_ELEMENT;

private:
    // Without a true element the lower bound is the mark, and without any
    // element the upper bound too.
    void setBounds() {
        lowerBound = maxTrue;
        upperBound = maxUndef >= maxTrue ? maxUndef : maxTrue;
    }
};

class MINFUNCTION : public AGGREGATEFUNCTION_OF<MINFUNCTION> {
public:
    MINFUNCTION(std::vector<TERM> vars, CONJUNCTION conj)
        : AGGREGATEFUNCTION_OF(MIN, std::move(vars), std::move(conj)) { MINFUNCTION::initBounds(); }
    explicit MINFUNCTION(const AGGREGATEPRED& p) : AGGREGATEFUNCTION_OF(p) { MINFUNCTION::initBounds(); }
    MINFUNCTION(const MINFUNCTION& o) = default;
    MINFUNCTION(const MINFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION_OF(o, s) {
        classFields() = o.classFields();
    }

    void initBounds() override;
    void updateBounds(const TERM& element) override;
    void updateBounds(const TERM& element, bool becameTrue) override;
    bool isUndefinedOnEmptySet() const override;
    bool hasTrueValue() const override { return minTrue != NO_ELEMENT; }
    int32_t getMinUndef() const override { return minUndef; }
    int32_t getMinTrue() const override { return minTrue; }
    void setMinUndef(int32_t v) override { minUndef = v; }
    void setMinTrue(int32_t v) override { minTrue = v; }

    std::tuple<int32_t&, int32_t&> classFields() { return std::tie(minUndef, minTrue); }
    std::tuple<const int32_t&, const int32_t&> classFields() const { return std::tie(minUndef, minTrue); }

    int32_t minUndef = NO_ELEMENT;
    int32_t minTrue = NO_ELEMENT;

private:
    // Without a true element nothing caps the minimum: the upper bound is
    // 2147483647. Without an open element the lower bound is the true
    // minimum, as it is when the open minimum is not below it.
    void setBounds() {
        const int32_t leastTrue = minTrue == NO_ELEMENT ? INT32_MAX : minTrue;
        lowerBound = minUndef != NO_ELEMENT && minUndef <= leastTrue ? minUndef : leastTrue;
        upperBound = leastTrue;
    }
};

}  // namespace quarn
