// Aggregate functions: their bounds through instantiation and search, the
// integer test, copies, and the two interning tables.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/aggregate_functions.h"
#include "core/atom.h"
#include "core/ground_atom.h"

using namespace quarn;

namespace {

using TYPE = AGGREGATEFUNCTION::TYPE;

constexpr int32_t NONE_LOW = INT32_MIN;
constexpr int32_t NONE_HIGH = INT32_MAX;

// An element atom of its own for every call, so equal values stay distinct.
GATOM elementAtom() {
    static int serial = 0;
    return GATOM(ATOM("agg_elem", {TERM::integer(serial++)}, PREDICATE_NAMES::IDB));
}

// A function as the parser leaves it: one variable, one auxiliary atom.
std::unique_ptr<AGGREGATEFUNCTION> makeFunction(unsigned type, const char* aux = "aux#agg_t1") {
    CONJUNCTION conj;
    conj.add(LITERAL(ATOM(aux, {TERM::variable(0), TERM::variable(1)}, PREDICATE_NAMES::IDB), false));
    return makeAggregateFunction(type, {TERM::variable(0)}, std::move(conj));
}

struct Element {
    int32_t value;
    GATOM atom;
};

// Runs the grounder's protocol: trues counted, undefined ones put into the
// ground set, then finishBounds. Returns the undefined elements with their atoms.
std::vector<Element> instantiate(AGGREGATEFUNCTION& f, const std::vector<int32_t>& trues,
                                 const std::vector<int32_t>& undefined) {
    f.initBounds();
    f.ownGroundSet().clear();
    std::vector<Element> elements;
    for (int32_t v : trues) {
        f.updateBounds(TERM::integer(v), true);
        f.updateBounds(TERM::integer(v));
    }
    for (int32_t v : undefined) {
        const GATOM g = elementAtom();
        f.ownGroundSet().insert({TERM::integer(v), g});
        f.updateBounds(TERM::integer(v));
        elements.push_back({v, g});
    }
    f.finishBounds();
    return elements;
}

struct Change {
    int32_t value;
    bool becameTrue;
    int32_t lower, upper;  // bounds expected afterwards
};

struct BoundsCase {
    const char* name;
    TYPE type;
    std::vector<int32_t> trues, undefined;
    int32_t lower, upper;  // after instantiation
    bool undefinedOnEmpty;
    std::vector<Change> changes;  // during the search, in order
};

}  // namespace

TEST(AggregateBounds, InstantiationThenSearch) {
    const BoundsCase cases[] = {
        {"count", TYPE::COUNT, {1}, {2, 3}, 1, 3, false, {{2, false, 1, 2}, {3, true, 2, 2}}},
        {"count empty", TYPE::COUNT, {}, {}, 0, 0, false, {}},
        {"sum", TYPE::SUM, {5}, {3}, 5, 8, false, {{3, false, 5, 5}}},
        {"sum mixed", TYPE::SUM, {}, {2, 4, 7}, 0, 13, false, {{4, true, 4, 13}, {7, false, 4, 6}, {2, true, 6, 6}}},
        {"sum empty", TYPE::SUM, {}, {}, 0, 0, false, {}},
        // Past 2^31-1 the bounds clamp; the clamped upper bound is not lowered
        // by single elements but becomes exact with the last one.
        {"sum over the range",
         TYPE::SUM,
         {999999999},
         {999999999, 999999999, 5},
         999999999,
         NONE_HIGH,
         false,
         {{999999999, false, 999999999, NONE_HIGH}, {5, true, 1000000004, NONE_HIGH},
          {999999999, false, 1000000004, 1000000004}}},
        {"sum of trues over the range", TYPE::SUM, {2000000000, 2000000000}, {}, NONE_HIGH, NONE_HIGH, false, {}},
        {"times with undefined 0, 0 false", TYPE::TIMES, {3}, {0}, 0, 3, false, {{0, false, 3, 3}}},
        {"times with undefined 0, 0 true", TYPE::TIMES, {3}, {0}, 0, 3, false, {{0, true, 0, 0}}},
        {"times with a true 0", TYPE::TIMES, {0, 5}, {2}, 0, 0, false, {{2, true, 0, 0}}},
        {"times empty", TYPE::TIMES, {}, {}, 1, 1, false, {}},
        {"times", TYPE::TIMES, {}, {2, 3, 4}, 1, 24, false, {{3, false, 1, 8}, {2, true, 2, 8}, {4, true, 8, 8}}},
        // Two undefined zeros: the lower bound stays 0 until both are decided.
        {"times two zeros, both false",
         TYPE::TIMES,
         {2},
         {0, 0, 5},
         0,
         10,
         false,
         {{0, false, 0, 10}, {5, true, 0, 10}, {0, false, 10, 10}}},
        {"times two zeros, one true", TYPE::TIMES, {2}, {0, 0, 5}, 0, 10, false, {{0, false, 0, 10}, {0, true, 0, 0}}},
        {"times over the range",
         TYPE::TIMES,
         {},
         {100000, 100000, 100000},
         1,
         NONE_HIGH,
         false,
         {{100000, false, 1, NONE_HIGH}, {100000, true, 100000, NONE_HIGH}, {100000, false, 100000, 100000}}},
        // Only positive values were multiplied in, so only they divide out.
        {"times negative element false", TYPE::TIMES, {}, {-2, 3}, 1, 3, false, {{-2, false, 1, 3}}},
        {"max", TYPE::MAX, {2}, {9}, 2, 9, false, {{9, true, 9, 9}}},
        {"max all undefined", TYPE::MAX, {}, {4, 7}, NONE_LOW, 7, false, {{4, true, 4, 7}}},
        {"max only true", TYPE::MAX, {4}, {}, 4, 4, false, {}},
        {"max empty", TYPE::MAX, {}, {}, NONE_LOW, NONE_LOW, true, {}},
        {"min only true", TYPE::MIN, {4}, {}, 4, 4, false, {}},
        {"min all undefined", TYPE::MIN, {}, {4, 7}, 4, NONE_HIGH, false, {{7, true, 4, 7}, {4, true, 4, 4}}},
        {"min", TYPE::MIN, {5}, {3}, 3, 5, false, {}},
        {"min empty", TYPE::MIN, {}, {}, NONE_LOW, NONE_LOW, true, {}},
    };
    for (const BoundsCase& k : cases) {
        SCOPED_TRACE(k.name);
        auto f = makeFunction(k.type);
        ASSERT_NE(f, nullptr);
        instantiate(*f, k.trues, k.undefined);
        EXPECT_EQ(f->lowerBound, k.lower);
        EXPECT_EQ(f->upperBound, k.upper);
        EXPECT_EQ(f->isUndefinedOnEmptySet(), k.undefinedOnEmpty);
        for (size_t i = 0; i < k.changes.size(); ++i) {
            const Change& c = k.changes[i];
            f->updateBounds(TERM::integer(c.value), c.becameTrue);
            EXPECT_EQ(f->lowerBound, c.lower) << "after change " << i;
            EXPECT_EQ(f->upperBound, c.upper) << "after change " << i;
        }
    }
}

TEST(AggregateBounds, ValuesPastTheRange) {
    // The bounds clamp at the ends of the range; the values the grounder
    // compares tell 2147483647 itself from a sum or product beyond it, of
    // the true elements (lowerValue) and of the true or undefined ones
    // (upperValue). A true 0 makes a product 0 again, an undefined 0 keeps
    // its lower bound 0; initBounds forgets it.
    constexpr int64_t PAST = AGGREGATEFUNCTION::PAST_THE_RANGE;
    struct Case {
        const char* name;
        TYPE type;
        std::vector<int32_t> trues, undefined;
        int32_t lower;
        int64_t lowerValue, upperValue;
    } cases[] = {
        {"sum in range", TYPE::SUM, {999999999, 999999998}, {}, 1999999997, 1999999997, 1999999997},
        {"sum of exactly 2147483647", TYPE::SUM, {2147483646, 1}, {}, NONE_HIGH, NONE_HIGH, NONE_HIGH},
        {"sum past 2147483647", TYPE::SUM, {2147483647, 1}, {}, NONE_HIGH, PAST, PAST},
        {"sum past and further", TYPE::SUM, {999999999, 999999998, 999999997, 5}, {}, NONE_HIGH, PAST, PAST},
        {"sum below the range clamps", TYPE::SUM, {INT32_MIN, -1}, {}, NONE_LOW, NONE_LOW, NONE_LOW},
        {"sum of all elements exactly 2147483647", TYPE::SUM, {2147483640}, {7, 0}, 2147483640, 2147483640,
         NONE_HIGH},
        {"sum of all elements past", TYPE::SUM, {999999999}, {999999998, 999999997}, 999999999, 999999999, PAST},
        {"times in range", TYPE::TIMES, {46340, 46340}, {}, 2147395600, 2147395600, 2147395600},
        {"times of exactly 2147483647", TYPE::TIMES, {2147483647, 1}, {}, NONE_HIGH, NONE_HIGH, NONE_HIGH},
        {"times past 2147483647", TYPE::TIMES, {999999999, 999999998, 1}, {}, NONE_HIGH, PAST, PAST},
        {"times past, then a true 0", TYPE::TIMES, {999999999, 999999998, 0}, {}, 0, 0, 0},
        {"times with 0 first", TYPE::TIMES, {0, 999999999, 999999998}, {}, 0, 0, 0},
        {"times of all elements past", TYPE::TIMES, {46341}, {46341, 1}, 46341, 46341, PAST},
        {"times past with an undefined 0", TYPE::TIMES, {999999999, 999999998}, {0}, 0, 0, PAST},
        {"count", TYPE::COUNT, {2147483647, 2147483647}, {}, 2, 2, 2},
        {"max", TYPE::MAX, {2147483647, 2147483647}, {}, NONE_HIGH, NONE_HIGH, NONE_HIGH},
        {"min", TYPE::MIN, {2147483647, 2147483647}, {}, NONE_HIGH, NONE_HIGH, NONE_HIGH},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto f = makeFunction(k.type);
        instantiate(*f, k.trues, k.undefined);
        EXPECT_EQ(f->lowerBound, k.lower);
        EXPECT_EQ(f->lowerValue(), k.lowerValue);
        EXPECT_EQ(f->upperValue(), k.upperValue);
        // Copies keep them: the grounder reads the function it matched.
        EXPECT_EQ(f->newAggregateFunction()->lowerValue(), k.lowerValue);
        EXPECT_EQ(f->newAggregateFunction()->upperValue(), k.upperValue);
        const TERM substitution[2] = {TERM::integer(1), TERM::integer(2)};
        EXPECT_EQ(f->instantiate(substitution)->lowerValue(), k.lowerValue);
        EXPECT_EQ(f->instantiate(substitution)->upperValue(), k.upperValue);
        f->initBounds();
        EXPECT_EQ(f->lowerValue(), f->lowerBound);
        EXPECT_EQ(f->upperValue(), f->upperBound);
    }
    // The same values met one by one during the search.
    auto sum = makeFunction(TYPE::SUM);
    instantiate(*sum, {2000000000}, {2000000000});
    EXPECT_EQ(sum->lowerValue(), 2000000000);
    sum->updateBounds(TERM::integer(2000000000), true);
    EXPECT_EQ(sum->lowerValue(), PAST);
}

TEST(AggregateBounds, FreshFunctionIsInitialised) {
    // A parsed function needs no initBounds before its first instantiation:
    // an empty "#max" already counts as having no value.
    for (unsigned type = TYPE::COUNT; type <= TYPE::TIMES; ++type) {
        SCOPED_TRACE(AGGREGATEFUNCTION::typeName(type));
        auto fresh = makeFunction(type);
        auto reset = makeFunction(type);
        reset->lowerBound = reset->upperBound = 77;
        reset->initBounds();
        EXPECT_EQ(fresh->getState(), reset->getState());
        fresh->finishBounds();
        EXPECT_EQ(fresh->isUndefinedOnEmptySet(), type == TYPE::MAX || type == TYPE::MIN);
    }
}

TEST(AggregateBounds, ExtremesAreReadAndSetWithoutTouchingTheBounds) {
    auto max = makeFunction(TYPE::MAX);
    instantiate(*max, {2}, {9, 5});
    EXPECT_EQ(max->getMaxUndef(), 9);
    EXPECT_EQ(max->getMaxTrue(), 2);
    // The element 9 becomes false: the extreme over the remaining elements is
    // recomputed from outside, then the update rebuilds the bounds from it.
    max->setMaxUndef(5);
    EXPECT_EQ(max->upperBound, 9);
    max->updateBounds(TERM::integer(9), false);
    EXPECT_EQ(max->lowerBound, 2);
    EXPECT_EQ(max->upperBound, 5);

    auto min = makeFunction(TYPE::MIN);
    instantiate(*min, {}, {3, 8});
    EXPECT_EQ(min->getMinUndef(), 3);
    EXPECT_EQ(min->getMinTrue(), AGGREGATEFUNCTION::NO_ELEMENT);
    min->setMinUndef(8);
    min->setMinTrue(6);
    EXPECT_EQ(min->lowerBound, 3);
    min->updateBounds(TERM::integer(3), false);
    EXPECT_EQ(min->lowerBound, 6);
    EXPECT_EQ(min->upperBound, 6);

    // Other kinds have no extremes.
    auto count = makeFunction(TYPE::COUNT);
    instantiate(*count, {1}, {2});
    const AGGREGATESTATE before = count->getState();
    count->setMaxUndef(5);
    count->setMaxTrue(5);
    count->setMinUndef(5);
    count->setMinTrue(5);
    EXPECT_EQ(count->getState(), before);
    EXPECT_EQ(count->getMaxUndef() | count->getMaxTrue() | count->getMinUndef() | count->getMinTrue(), 0);
}

TEST(AggregateBounds, StateRestoresEverythingAnUpdateChanged) {
    // The model generator saves the state before an update and restores it on
    // backtracking; the same update afterwards must give the same bounds.
    struct Case {
        TYPE type;
        std::vector<int32_t> trues, undefined;
        int32_t value;
        bool becameTrue;
    } cases[] = {
        {TYPE::COUNT, {1}, {2}, 2, true},   {TYPE::SUM, {}, {4}, 4, true},     {TYPE::SUM, {}, {4}, 4, false},
        {TYPE::TIMES, {3}, {0}, 0, true},   {TYPE::TIMES, {3}, {0}, 0, false}, {TYPE::TIMES, {}, {2, 5}, 5, false},
        {TYPE::MAX, {1}, {9}, 9, true},     {TYPE::MIN, {}, {3, 4}, 3, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(AGGREGATEFUNCTION::typeName(k.type)) + (k.becameTrue ? " true" : " false"));
        auto f = makeFunction(k.type);
        instantiate(*f, k.trues, k.undefined);
        const AGGREGATESTATE saved = f->getState();
        f->updateBounds(TERM::integer(k.value), k.becameTrue);
        const AGGREGATESTATE after = f->getState();
        EXPECT_NE(after, saved);
        f->setState(saved);
        EXPECT_EQ(f->getState(), saved);
        f->updateBounds(TERM::integer(k.value), k.becameTrue);
        EXPECT_EQ(f->getState(), after);
    }
}

TEST(AggregateDeathTest, NonIntegerElementEndsWithStatus1) {
    const TERM constant = TERM::constant("agg_c");
    struct Case {
        TYPE type;
        const char* name;
    } cases[] = {{TYPE::SUM, "#sum"}, {TYPE::TIMES, "#times"}, {TYPE::MAX, "#max"}, {TYPE::MIN, "#min"}};
    for (const Case& k : cases) {
        const std::string message =
            std::string("Error: free variables inside the ") + k.name +
            " aggregate must only be instantiated with integer values\\.\n";
        EXPECT_EXIT(makeFunction(k.type)->updateBounds(constant), testing::ExitedWithCode(1), message) << k.name;
        EXPECT_EXIT(makeFunction(k.type)->updateBounds(constant, true), testing::ExitedWithCode(1), message)
            << k.name;
    }
    // A "#sum" or "#times" looks at an element that became false too ...
    EXPECT_EXIT(makeFunction(TYPE::SUM)->updateBounds(constant, false), testing::ExitedWithCode(1), "#sum");
    EXPECT_EXIT(makeFunction(TYPE::TIMES)->updateBounds(constant, false), testing::ExitedWithCode(1), "#times");
}

TEST(AggregateBounds, ValuesThatAreNotLookedAtMayBeAnything) {
    // ... a "#max"/"#min" does not, and a "#count" never looks at the value.
    const TERM constant = TERM::constant("agg_c");
    auto count = makeFunction(TYPE::COUNT);
    count->updateBounds(constant, true);
    count->updateBounds(constant);
    EXPECT_EQ(count->lowerBound, 1);
    EXPECT_EQ(count->upperBound, 1);
    auto max = makeFunction(TYPE::MAX);
    max->updateBounds(constant, false);
    auto min = makeFunction(TYPE::MIN);
    min->updateBounds(constant, false);
}

TEST(AggregateCopies, KeepTypeBoundsSetAndClassFields) {
    const TERM sub[] = {TERM::null(), TERM::constant("agg_y")};
    for (unsigned type = TYPE::COUNT; type <= TYPE::TIMES; ++type) {
        SCOPED_TRACE(AGGREGATEFUNCTION::typeName(type));
        auto f = makeFunction(type, "aux#agg_copy");
        // Class fields away from their initial values: a true and two
        // undefined elements, one of which became true.
        instantiate(*f, {3}, {0, 6});
        f->updateBounds(TERM::integer(6), true);
        const AGGREGATESTATE state = f->getState();

        auto clone = f->newAggregateFunction();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->getType(), type);
        EXPECT_EQ(clone->getState(), state);
        EXPECT_EQ(compare(*clone, *f), 0);
        ASSERT_NE(clone->getOwnGroundSet(), nullptr);
        EXPECT_NE(clone->getOwnGroundSet(), f->getOwnGroundSet()) << "deep copy";
        EXPECT_EQ(*clone->getOwnGroundSet(), *f->getOwnGroundSet());

        auto inst = f->instantiate(sub);
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(inst->getType(), type);
        EXPECT_EQ(inst->getState(), state);
        EXPECT_EQ(*inst->getOwnGroundSet(), *f->getOwnGroundSet());
        ASSERT_EQ(inst->getConjunction().size(), 1u);
        std::ostringstream inner;
        inner << inst->getConjunction()[0].getAtom();
        EXPECT_EQ(inner.str(), "aux#agg_copy(_0,agg_y)");

        // The same through the atom: copy and copy under a substitution.
        const char* name = AGGREGATEFUNCTION::typeName(type);
        ATOM atom(name, std::make_unique<AGGREGATEATOM>(std::move(f), TERM::integer(0), true, TERM::integer(9),
                                                       true, false));
        EXPECT_EQ(ATOM(atom).getAggregate().getFunction().getState(), state);
        EXPECT_EQ(ATOM(atom, sub).getAggregate().getFunction().getState(), state);
    }
}

TEST(AggregateCopies, KindsWithoutClassHaveNoFunction) {
    EXPECT_EQ(makeFunction(TYPE::AVG), nullptr);
    EXPECT_EQ(makeFunction(TYPE::ANY), nullptr);
    EXPECT_EQ(makeFunction(7), nullptr);
    AGGREGATEFUNCTION avg(TYPE::AVG, {TERM::variable(0)}, CONJUNCTION{});
    EXPECT_EQ(avg.newAggregateFunction(), nullptr);
    EXPECT_EQ(avg.instantiate(nullptr), nullptr);
    EXPECT_FALSE(avg.isUndefinedOnEmptySet());
}

TEST(AggregateCopies, FromTheParsersRecord) {
    AGGREGATEPRED pred(TYPE::TIMES, {TERM::variable(0)}, CONJUNCTION{});
    pred.conjunction.add(LITERAL(ATOM("aux#agg_pred", {TERM::variable(0)}, PREDICATE_NAMES::IDB), false));
    pred.groundSet = std::make_unique<AGGREGATESET>();
    pred.groundSet->insert({TERM::integer(2), elementAtom()});

    auto f = makeAggregateFunction(pred);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getType(), TYPE::TIMES);
    EXPECT_EQ(f->getState(), makeFunction(TYPE::TIMES)->getState()) << "initialised as by initBounds";
    EXPECT_EQ(f->getVariables(), pred.variables);
    EXPECT_EQ(f->getConjunction().size(), 1u);
    pred.groundSet->clear();
    EXPECT_EQ(f->getGroundSet().size(), 1u) << "the record's set is copied, not shared";

    AGGREGATEPRED noSet(TYPE::MAX, {TERM::variable(0)}, CONJUNCTION{});
    auto max = makeAggregateFunction(noSet);
    ASSERT_NE(max->getOwnGroundSet(), nullptr);
    EXPECT_TRUE(max->isUndefinedOnEmptySet());
}

namespace {

// Interns the function's ground set, as the grounder does, and returns its index.
uint32_t internSet(AGGREGATEFUNCTION& f) {
    const uint32_t i = AggregateSetsTable.add(f.getGroundSet()).first;
    f.setGroundSetIndex(i);
    f.releaseGroundSet();
    return i;
}

}  // namespace

TEST(AggregateTables, SameKindOverSameSetSharesOneFunction) {
    auto countA = makeFunction(TYPE::COUNT, "aux#agg_tab");
    const std::vector<Element> elems = instantiate(*countA, {1}, {2, 3});
    // A second "#count" over the same elements, with other bounds.
    auto countB = makeFunction(TYPE::COUNT, "aux#agg_tab");
    for (const Element& e : elems) countB->ownGroundSet().insert({TERM::integer(e.value), e.atom});
    auto sum = makeFunction(TYPE::SUM, "aux#agg_tab");
    for (const Element& e : elems) sum->ownGroundSet().insert({TERM::integer(e.value), e.atom});
    auto countOther = makeFunction(TYPE::COUNT, "aux#agg_tab");
    instantiate(*countOther, {}, {2, 3});  // same values, other atoms

    const uint32_t setA = internSet(*countA);
    EXPECT_EQ(internSet(*countB), setA);
    EXPECT_EQ(internSet(*sum), setA);
    const uint32_t setOther = internSet(*countOther);
    EXPECT_NE(setOther, setA);
    EXPECT_EQ(AggregateSetsTable.get(setA).size(), 2u);

    const auto [fa, newA] = AggregateFunctionsTable.add(*countA);
    const auto [fb, newB] = AggregateFunctionsTable.add(*countB);
    const auto [fs, newS] = AggregateFunctionsTable.add(*sum);
    const auto [fo, newO] = AggregateFunctionsTable.add(*countOther);
    EXPECT_TRUE(newA);
    EXPECT_FALSE(newB);
    EXPECT_EQ(fb, fa);
    EXPECT_TRUE(newS);
    EXPECT_NE(fs, fa);
    EXPECT_TRUE(newO);
    EXPECT_NE(fo, fa);

    // The table holds its own copy, with the bounds of the first one interned,
    // read through the interned set.
    AGGREGATEFUNCTION& shared = AggregateFunctionsTable.get(fa);
    EXPECT_NE(&shared, countA.get());
    EXPECT_EQ(shared.getState(), countA->getState());
    EXPECT_EQ(&shared.getGroundSet(), &AggregateSetsTable.get(setA));
    shared.updateBounds(TERM::integer(2), false);
    EXPECT_EQ(AggregateFunctionsTable.get(fb).upperBound, countA->upperBound - 1);

    // Atoms holding the index reach the shared function.
    AGGREGATEATOM atom;
    atom.functionIndex = fa;
    EXPECT_EQ(&atom.getFunction(), &shared);
}

TEST(AggregateTablesDeathTest, IndexOutsideATableIsAnInternalError) {
    EXPECT_EXIT(AggregateSetsTable.get(AggregateSetsTable.size()), testing::ExitedWithCode(99),
                "An internal error occurred");
    EXPECT_EXIT(AggregateFunctionsTable.get(AggregateFunctionsTable.size()), testing::ExitedWithCode(99),
                "An internal error occurred");
    EXPECT_EXIT(
        {
            auto f = makeFunction(TYPE::TIMES);
            f->releaseGroundSet();
            f->setGroundSetIndex(AggregateSetsTable.size() + 5);
            f->finishBounds();
        },
        testing::ExitedWithCode(99), "An internal error occurred");
}

// ---- Ground sets ------------------------------------------------------------

// Element sequences with repeats, out of order and mixed kinds (integers,
// negative ones, constants), built both ways the set is filled; the order,
// the duplicates dropped and the interning must be those of an ordered set
// of (term, atom) pairs.
TEST(AggregateSet, BothWaysOfFillingGiveTheOrderedSetOfDistinctElements) {
    std::vector<GATOM> atoms;
    for (int i = 0; i < 6; ++i) atoms.push_back(elementAtom());
    const std::vector<TERM> terms = {TERM::integer(3),  TERM::integer(-2), TERM::integer(0), TERM::integer(3),
                                     TERM::constant("b"), TERM::constant("a"), TERM::integer(17)};
    struct LESS {
        bool operator()(const std::pair<TERM, uint32_t>& a, const std::pair<TERM, uint32_t>& b) const {
            if (int c = compare(a.first, b.first)) return c < 0;
            return a.second < b.second;
        }
    };
    std::mt19937 rnd(7);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Rounds 0 and 1: already in order, and in order with repeats.
        std::vector<AGGREGATE_ELEMENT> input;
        const int n = round < 2 ? 8 : int(rnd() % 12);
        for (int i = 0; i < n; ++i) {
            const TERM t = round < 2 ? TERM::integer(i / (round + 1)) : terms[rnd() % terms.size()];
            input.push_back({t, atoms[round < 2 ? 0 : rnd() % atoms.size()]});
        }
        std::set<std::pair<TERM, uint32_t>, LESS> oracle;
        AGGREGATESET inserted, appended;
        for (const AGGREGATE_ELEMENT& e : input) {
            oracle.insert({e.term, e.atom.getIndex()});
            inserted.insert(e);
            appended.append(e);
        }
        appended.finish();
        ASSERT_TRUE(appended.isFinished());
        ASSERT_EQ(inserted, appended);
        ASSERT_EQ(appended.size(), oracle.size());
        size_t i = 0;
        for (const auto& [term, atom] : oracle) {
            EXPECT_EQ(appended[i].term, term);
            EXPECT_EQ(appended[i].atom.getIndex(), atom);
            EXPECT_EQ(appended[i].value, term.isInt() ? term.getInt() : 0);
            ++i;
        }
        // The same elements in another order intern as the same set.
        AGGREGATESET reversed;
        for (size_t k = input.size(); k-- > 0;) reversed.append(input[k]);
        reversed.finish();
        const uint32_t index = AggregateSetsTable.add(appended).first;
        EXPECT_EQ(AggregateSetsTable.add(reversed), std::make_pair(index, false));
    }
}

TEST(AggregateSetDeathTest, AnUnfinishedSetIsNotInterned) {
    EXPECT_EXIT(
        {
            AGGREGATESET set;
            set.append({TERM::integer(2), elementAtom()});
            set.append({TERM::integer(1), elementAtom()});
            AggregateSetsTable.add(set);
        },
        testing::ExitedWithCode(99), "An internal error occurred");
}
