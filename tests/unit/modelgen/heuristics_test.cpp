// The lookahead heuristic: the comparison criteria and combination codes on
// hand-made counter sets, the candidate cache on small programs whose
// lookahead results follow by hand, lookaheads that force literals or prove
// a level inconsistent, and random programs whose answer sets must not
// depend on any heuristic option (checked against the brute-force oracle).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/depgraph.h"
#include "core/settings.h"
#include "modelgen_support.h"
#include "support/run_quarn.h"

using namespace quarn;

namespace {

constexpr int GUS = MODEL_GENERATOR::MODE_GUS;
// Rounds of the random tests; fewer under the sanitizers, which are slow.
#ifdef __SANITIZE_ADDRESS__
constexpr unsigned Rounds = 600;
#else
constexpr unsigned Rounds = 3000;
#endif
const std::vector<unsigned> DEFAULT_CRITERIA = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11};

class HeuristicsTest : public ::testing::Test {
protected:
    void TearDown() override { resetOptions(); }
};

// ---- Criteria and combinations -----------------------------------------------------

// Counter sets from the fields that matter to a case, in field order.
HeuristicCounters counters(std::initializer_list<unsigned> fields) {
    HeuristicCounters c;
    unsigned* slots[] = {&c.mbtEliminated,    &c.mbt2Eliminated,         &c.mbt3Eliminated,
                         &c.mbtIntroduced,    &c.mbt2Introduced,         &c.mbt3Introduced,
                         &c.clausesSatisfied, &c.clausesSatisfiedClosed, &c.rulesClosed,
                         &c.literalsDerived,  &c.nonHcfSupportingRules,  &c.nonHcfTrueAtoms};
    unsigned i = 0;
    for (unsigned f : fields) *slots[i++] = f;
    return c;
}

HeuristicCounters withCosts(HeuristicCounters c, std::vector<uint32_t> after, std::vector<uint32_t> saved) {
    c.costAfter = COST(unsigned(after.size()));
    c.costSaved = COST(unsigned(saved.size()));
    for (size_t i = 0; i < after.size(); ++i) (*c.costAfter)[i] = after[i];
    for (size_t i = 0; i < saved.size(); ++i) (*c.costSaved)[i] = saved[i];
    return c;
}

HeuristicItem itemOf(const HeuristicCounters& own, const HeuristicCounters& complement) {
    HeuristicItem item;
    item.own = own;
    item.complementCounters = complement;
    item.hasComplement = true;
    return item;
}

TEST(HeuristicCriteria, CounterSets) {
    const std::vector<unsigned> none;
    const GreaterEqualHeuristic h(&none, &none);
    //                         elim e2 e3 intro i2 i3 sat closed rclosed lits hcfRules hcfAtoms
    const HeuristicCounters a = counters({3, 1, 0, 1, 2, 0, 4, 2, 1, 9, 5, 1});
    const HeuristicCounters b = counters({1, 0, 2, 0, 0, 1, 6, 2, 0, 7, 3, 0});
    const HeuristicCounters zero;
    struct CASE {
        unsigned criterion;
        const HeuristicCounters& x;
        const HeuristicCounters& y;
        int expected;
    };
    const CASE cases[] = {
        {0, a, b, 1},      // E: 2 - 1
        {2, a, b, -1},     // E2: -1 - 0
        {4, a, b, -1},     // E3: 0 - 1
        {1, a, b, 1},      // both eliminated something: as 0
        {1, a, zero, 0},   // exactly one eliminated nothing
        {3, a, zero, 0},
        {5, a, zero, 0},
        {6, a, b, -2},
        {9, a, b, 2},
        {10, a, b, 1},
        {11, a, b, -2},
        {13, a, zero, 1},
        {13, a, b, 0},
        {14, a, b, 2},     // W = E + 2 E2 + E3: W(b) - W(a) = 2 - 0; the smaller sum is preferred
        {15, a, b, 0},
        {16, a, b, -1},    // (2 - 1) - (2 - 0)
        {21, a, b, 2},
        {29, a, b, 29},    // V = E - 24 E2 - 4 E3: 26 - (-3)
        {30, a, b, 11},    // V = E - 8 E2 - 2 E3: 10 - (-1)
        {31, a, b, 5},     // V = E - 3 E2 - E3: 5 - 0
        {33, a, b, 11},    // V = 4 E - 5 E2 - 2 E3: 13 - 2
        {34, a, b, 19},    // V = 9 E - 7 E2 - 3 E3: 25 - 6
        {37, a, b, -500},  // 5000 / 2 - 3000 / 1
        {1000, a, b, -1},  // reversed
        {1037, a, b, 500},
        {7, a, b, 0},      // no costs
        {8, a, b, 0},
        {12, a, b, 1},     // the first non-zero of 0, 2, 4, ...
        {12, zero, zero, 1},  // never equal
        {1012, zero, zero, -1},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(h.compareByIndex(c.criterion, c.x, c.y), c.expected) << "criterion " << c.criterion;

    // 32-bit arithmetic wraps: E(a) = 0 - 2^31 and E(b) = 1 give +2^31 - 1.
    const HeuristicCounters big = counters({0, 0, 0, 0x80000000u});
    const HeuristicCounters one = counters({1});
    EXPECT_EQ(h.compareByIndex(0, big, one), 0x7FFFFFFF);
    EXPECT_EQ(h.compareByIndex(1000, one, big), 0x7FFFFFFF);
}

// Costs: the lower cost after the lookahead and the greater saving are
// preferred; the highest level decides; without costs the criteria tie.
TEST(HeuristicCriteria, Costs) {
    const std::vector<unsigned> none;
    const GreaterEqualHeuristic h(&none, &none);
    const HeuristicCounters low = withCosts({}, {9, 1}, {0, 2});
    const HeuristicCounters high = withCosts({}, {0, 2}, {5, 1});
    EXPECT_EQ(h.compareByIndex(7, low, high), 1);
    EXPECT_EQ(h.compareByIndex(7, high, low), -1);
    EXPECT_EQ(h.compareByIndex(7, low, low), 0);
    EXPECT_EQ(h.compareByIndex(8, low, high), 1);
    EXPECT_EQ(h.compareByIndex(1008, low, high), -1);
    EXPECT_EQ(h.compareByIndex(7, low, HeuristicCounters{}), 0);
    // Criterion 12 reaches the costs after the mbt criteria and the closed clauses.
    EXPECT_EQ(h.compareByIndex(12, high, low), -1);
}

TEST(HeuristicCriteria, IntegerCombinations) {
    const std::vector<unsigned> none;
    const GreaterEqualHeuristic h(&none, &none);
    struct CASE {
        unsigned code;
        int own, complement, expected;
    };
    const CASE cases[] = {
        {0, 3, -5, -2},        {1, 3, -5, -15},      {2, 2, 3, 6149},   {2, 5, -2, 3 + 10240},
        {2, -5, 2, -3},        {3, 2, 3, 12},        {4, 2, 3, 7},      {5, 2, -3, -3},
        {6, 2, -3, 2},         {7, 2, -3, 4 - 9},    {8, 2, -3, 6 - 12}, {9, 2, 3, 0},
        {0, 0x7FFFFFFF, 1, int(0x80000000u)},  // wraps
    };
    for (const CASE& c : cases)
        EXPECT_EQ(h.CombineHeuristics(c.code, c.own, c.complement), c.expected)
            << "code " << c.code << " on " << c.own << ", " << c.complement;
}

// Items: K combines each value over both polarities before comparing; the
// criteria on counter sets see the combined sets; codes 5 and 6 take one
// polarity whole, judged by the criteria list.
TEST(HeuristicCriteria, Items) {
    const std::vector<unsigned> criteria = {21};
    const std::vector<unsigned> codes = {0};
    const GreaterEqualHeuristic h(&criteria, &codes);
    //                                  elim e2 e3 intro i2 i3 sat closed rclosed lits
    const HeuristicItem x = itemOf(counters({2, 0, 0, 0, 1, 0, 0, 0, 0, 5}), counters({0, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
    const HeuristicItem y = itemOf(counters({1, 0, 0, 0, 0, 0, 0, 0, 0, 2}), counters({1, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(h.compareByIndex(0, 0, x, y), -1);  // K(E): (2 - 1) vs 2
    EXPECT_EQ(h.compareByIndex(0, 1, x, y), -3);  // 2 * -1 vs 1 * 1
    EXPECT_EQ(h.compareByIndex(21, 0, x, y), 2);  // 6 vs 4
    EXPECT_EQ(h.compareByIndex(21, 5, x, y), -1); // x's less preferred set (1 literal) vs 2
    EXPECT_EQ(h.compareByIndex(21, 6, x, y), 3);  // x's more preferred set (5 literals) vs 2
    EXPECT_EQ(h.compareByIndex(21, 7, x, y), 3);  // 2*5 + 3*1 vs 2*2 + 3*2
    EXPECT_EQ(h.compareByIndex(1021, 0, x, y), -2);
    // 14 on items adds the weighted terms and prefers the larger sum.
    EXPECT_EQ(h.compareByIndex(14, 0, x, y), -3); // K(E) + 2K(E2) + K(E3): (1 - 2) vs 2
    // Criterion 1: the combined sets of x (code 1: 0 eliminated) and y (1)
    // differ in having eliminated nothing.
    EXPECT_TRUE(h.exactlyOneHCHasNoMBTEliminated(1, x, y));
    EXPECT_EQ(h.compareByIndex(1, 1, x, y), 0);
    EXPECT_EQ(h.compareByIndex(1, 0, x, y), -1);

    const HeuristicCounters more = h.CombineHeuristics(6, x);
    EXPECT_EQ(more.literalsDerived, 5u);
    EXPECT_EQ(more.mbtEliminated, 2u);
    const HeuristicCounters sum = h.CombineHeuristics(0, x);
    EXPECT_EQ(sum.literalsDerived, 6u);
    EXPECT_EQ(sum.mbt2Introduced, 1u);
    const HeuristicCounters doubled = x.own * 2;
    EXPECT_EQ(doubled.literalsDerived, 10u);
    EXPECT_EQ(doubled.mbtEliminated, 4u);

    // Costs combine level by level.
    const HeuristicItem c = itemOf(withCosts({}, {1, 2}, {0, 0}), withCosts({}, {3, 4}, {0, 0}));
    const HeuristicCounters costSum = h.CombineHeuristics(0, c);
    EXPECT_EQ((*costSum.costAfter)[0], 4u);
    EXPECT_EQ((*costSum.costAfter)[1], 6u);
}

// Ranking keys rank as the criteria do: on random counter sets (small
// values with many ties, values near the ends of the key range and random
// 32-bit ones, some with costs) under random criteria lists and codes, a
// comparison through keys (one key made whole in advance, the other
// extended on demand) has the sign of the full comparison, for candidates
// with both polarities and for counter sets alone.
TEST(HeuristicCriteria, KeysRankAsTheCriteria) {
    std::mt19937 rng(404);
    const auto pick = [&rng](unsigned n) { return unsigned(rng() % n); };
    const unsigned valueCriteria[] = {0, 2, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 21, 29, 30, 31, 33, 34, 37};
    const unsigned otherCriteria[] = {1, 3, 5, 12};
    const auto field = [&]() -> unsigned {
        switch (pick(5)) {
        case 0: return pick(3);
        case 1: return pick(40);
        case 2: return (1u << 30) - 2 + pick(4);  // about the top of the key range
        case 3: return 0u - (1u << 30) - 2 + pick(4);
        default: return unsigned(rng());
        }
    };
    const auto randomCounters = [&]() {
        HeuristicCounters c = counters({field(), field(), field(), field(), field(), field(), field(), field(),
                                        field(), field(), field(), field()});
        if (pick(6) == 0) c = withCosts(c, {pick(3), pick(3)}, {pick(3)});
        return c;
    };
    const auto sign = [](int r) { return (r > 0) - (r < 0); };
    unsigned decidedByKey = 0;
    for (unsigned round = 0; round < 400; ++round) {
        std::vector<unsigned> criteria, codes;
        for (unsigned n = 1 + pick(6); n-- > 0;) {
            unsigned k = pick(8) == 0 ? otherCriteria[pick(4)] : valueCriteria[pick(20)];
            if (pick(3) == 0) k += 1000;
            criteria.push_back(k);
            codes.push_back(pick(9));
        }
        const GreaterEqualHeuristic h(&criteria, &codes);
        const unsigned length = h.keyLength();
        const bool candidates = round % 3 != 0;
        // A few distinct sets, each used several times, so that ties occur.
        std::vector<HeuristicCounters> pool;
        for (unsigned n = 0; n < 5; ++n) pool.push_back(pick(2) ? randomCounters() : HeuristicCounters{});
        std::vector<HeuristicCounters> owns, complements;
        for (unsigned n = 0; n < 8; ++n) {
            owns.push_back(pool[pick(5)]);
            complements.push_back(pool[pick(5)]);
        }
        for (unsigned a = 0; a < owns.size(); ++a)
            for (unsigned b = 0; b < owns.size(); ++b) {
                const HeuristicCounters* aComplement = candidates && a % 4 != 3 ? &complements[a] : nullptr;
                const HeuristicCounters* bComplement = candidates && b % 4 != 3 ? &complements[b] : nullptr;
                const int full = sign(h.compareFrom(0, candidates, owns[a], aComplement, owns[b], bComplement));
                RANK_KEY bKey, aKey, aWhole;
                bool bEnds = false, aEnds = false, aWholeEnds = false;
                h.extendKey(length, candidates, bKey, bEnds, owns[b], bComplement);
                h.extendKey(length, candidates, aWhole, aWholeEnds, owns[a], aComplement);
                const int lazy =
                    h.compareKeyed(length, candidates, aKey, aEnds, owns[a], aComplement, bKey, owns[b], bComplement);
                const int whole = h.compareKeyed(length, candidates, aWhole, aWholeEnds, owns[a], aComplement, bKey,
                                                 owns[b], bComplement);
                ASSERT_EQ(sign(lazy), full) << "round " << round << " items " << a << ", " << b;
                ASSERT_EQ(sign(whole), full) << "round " << round << " items " << a << ", " << b;
                if (full != 0 && aWhole.valid > 0 && bKey.valid > 0 && aWhole.values[0] != bKey.values[0])
                    ++decidedByKey;
            }
    }
    // The oracle is not vacuous: keys decide many of the comparisons.
    EXPECT_GT(decidedByKey, 1000u);
}

TEST(HeuristicCriteriaDeathTest, InvalidCriterionEndsTheRun) {
    const std::vector<unsigned> none;
    const GreaterEqualHeuristic h(&none, &none);
    const HeuristicCounters a;
    const HeuristicItem x = itemOf(a, a);
    for (unsigned criterion : {17u, 22u, 32u, 38u, 1017u, 2000u}) {
        std::string message = "^";
        message += std::to_string(criterion);
        message += ": Invalid heuristic comparison index\\.";
        EXPECT_EXIT(h.compareByIndex(criterion, a, a), ::testing::ExitedWithCode(1), message);
    }
    EXPECT_EXIT(h.compareByIndex(36, 0, x, x), ::testing::ExitedWithCode(1),
                "^36: Invalid heuristic comparison index\\.");

    // Only a comparison that reaches the criterion ends the run, not a
    // ranking key made in advance: code 5 ranks the polarities by the whole
    // list, which reaches 17 when criterion 6 ties.
    const std::vector<unsigned> criteria = {6, 17}, codes = {5, 0};
    const GreaterEqualHeuristic withInvalid(&criteria, &codes);
    RANK_KEY key;
    bool keyEnds = false;
    withInvalid.extendKey(withInvalid.keyLength(), true, key, keyEnds, a, &a);
    EXPECT_EQ(key.valid, 0u);
    EXPECT_EXIT(withInvalid.compare(x, x), ::testing::ExitedWithCode(1), "^17: Invalid heuristic comparison index\\.");
}

// ---- The candidate cache -------------------------------------------------------------

// A generator set up as a run sets it up, at a chosen search level, to
// look at its first cache refill.
class CacheTest : public HeuristicsTest {
protected:
    void start(std::string_view text, std::vector<unsigned> criteria, int searchLevel = 1) {
        cache.reset();
        generator.reset();
        I.reset();
        program = std::make_unique<GROUND_PROGRAM>(text);
        this->criteria = std::move(criteria);
        codes.assign(this->criteria.size(), 0);
        generator = std::make_unique<MODEL_GENERATOR>(
            &program->rules, &program->constraints, &program->weakConstraints, nullptr, &edb, &trueAtoms, &all,
            nullptr, GUS, nullptr, nullptr, false, nullptr, false, false, false, false, 0, 0, this->criteria, codes);
        I = std::make_unique<GINTERPRET>(size_t(GroundAtomCount), 0);
        ASSERT_TRUE(generator->InitDataStructures(*I));
        ASSERT_TRUE(generator->ComputeWellFounded(*I));
        generator->level = searchLevel;
        I->setTrailOn(true);
        cache = std::make_unique<MODEL_GENERATOR::HeuristicPT>(*generator, *I);
        bool inconsistent = false;
        cache->first(inconsistent);
        ASSERT_FALSE(inconsistent);
    }
    // The cached atoms, best first, "-" before a negative literal.
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (unsigned i = 0; i < cache->size(); ++i) {
            std::ostringstream name;
            if (cache->item(i).negative) name << "-";
            name << cache->item(i).atom;
            names.push_back(name.str());
        }
        return names;
    }

    std::unique_ptr<GROUND_PROGRAM> program;
    std::vector<unsigned> criteria, codes;
    std::unique_ptr<MODEL_GENERATOR> generator;
    std::unique_ptr<GINTERPRET> I;
    std::unique_ptr<MODEL_GENERATOR::HeuristicPT> cache;
    VATOMSET edb, trueAtoms;
    const int all = 0;
};

// Candidates ka, kb, kz, kw derive 4, 3, 3 and 2 literals when made true
// (kc keeps a second support when ka is false). A candidate that is not
// better than the last item is appended; a better one goes before the first
// item it beats or equals; a full cache drops its last item, or the new one.
TEST_F(CacheTest, OrderAndCapacity) {
    const char* program = "ka v kb. kc :- ka. kd :- ka. kc :- kz. kz v kw.";
    ComplementaryPossiblyTrue = false;
    struct CASE {
        unsigned capacity;
        unsigned criterion;
        std::vector<std::string> expected;
    };
    const CASE cases[] = {
        {5, 21, {"ka", "kb", "kz", "kw"}},
        {5, 1021, {"kw", "kz", "kb", "ka"}},  // each goes before the first it equals
        {3, 1021, {"kw", "kz", "kb"}},
        {1, 21, {"ka"}},
        {1, 1021, {"kw"}},  // kz only equals kb: dropped
        {0, 21, {"ka"}},  // a cache of no items keeps one, so no choice is lost
    };
    for (const CASE& c : cases) {
        PossiblyTrueCacheSize = c.capacity;
        start(program, {c.criterion});
        EXPECT_EQ(order(), c.expected) << "--ptcache=" << c.capacity << " --heuristic=" << c.criterion;
        EXPECT_EQ(generator->lookaheads, 4u);
        EXPECT_EQ(generator->choicePoints, 1u);
    }
}

// Under complementary lookahead the other head atom of a disjunction whose
// body is true and which is its only support takes its partner's results,
// swapped, without lookaheads of its own.
TEST_F(CacheTest, ComplementaryPartner) {
    start("la v lb. lc :- la.", DEFAULT_CRITERIA);
    ASSERT_EQ(order(), (std::vector<std::string>{"la", "lb"}));
    EXPECT_EQ(generator->lookaheads, 2u);
    const HeuristicItem& a = cache->item(0);
    const HeuristicItem& b = cache->item(1);
    ASSERT_TRUE(a.complement() && b.complement());
    // la true derives la, lb false and lc; la false derives la, lc false, lb.
    EXPECT_EQ(a.own.literalsDerived, 3u);
    EXPECT_EQ(a.complementCounters.literalsDerived, 3u);
    EXPECT_EQ(b.own.clausesSatisfied, a.complementCounters.clausesSatisfied);
    EXPECT_EQ(b.complementCounters.rulesClosed, a.own.rulesClosed);
    EXPECT_NE(a.own.rulesClosed, a.complementCounters.rulesClosed);
}

// Below the first search level only candidates whose binary-clause score
// reaches the average are looked ahead: here pa alone (ra :- pa has two
// open literals), of pa, pb, sa and sb.
TEST_F(CacheTest, ThresholdBelowTheFirstLevel) {
    ComplementaryPossiblyTrue = false;
    start("pa v pb. ra :- pa. sa v sb.", {21}, 2);
    EXPECT_EQ(generator->lookaheads, 1u);
    EXPECT_EQ(order(), std::vector<std::string>{"pa"});
    start("pa v pb. ra :- pa. sa v sb.", {21}, 1);
    EXPECT_EQ(generator->lookaheads, 4u);
}

// Negative literals are candidates under "--negpts": "not ne" (ne false
// derives nf) and "not nf".
TEST_F(CacheTest, NegativeCandidates) {
    ComplementaryPossiblyTrue = false;
    start("ne :- not nf. nf :- not ne.", {21});
    EXPECT_EQ(order(), (std::vector<std::string>{"-ne", "-nf"}));
    NegativePossiblyTrue = false;
    start("ne :- not nf. nf :- not ne.", {21});
    EXPECT_EQ(order(), (std::vector<std::string>{"ne", "nf"}));
}

// ---- Lookaheads that force literals -------------------------------------------------

struct RUN {
    std::vector<GMODEL> models;  // in the order found
    std::string statistics;      // printSearchStatistics at "-stats++"
};

std::vector<GMODEL>* Found = nullptr;

bool collectModel(MODEL_GENERATOR* generator, VATOMSET*, GINTERPRET* model) {
    if (!generator->optimumFound) return true;
    GMODEL m;
    for (uint32_t a = 0; a < model->size(); ++a)
        if (model->isTrue(GATOM::fromIndex(a))) m.push_back(a);
    Found->push_back(m);
    ++generator->modelsPrinted;
    if (generator->maxModels != 0 && generator->modelsPrinted == unsigned(generator->maxModels))
        generator->searchState = MODEL_GENERATOR::SEARCH_STOP;
    return true;
}

// The heuristic options of one search, the defaults changed by name; the
// codes are filled in as the driver fills them.
struct SETUP {
    explicit SETUP(const char* name) : name(name) {}
    SETUP& plain() { return lookahead = false, *this; }
    SETUP& complementary(bool on) { return complement = on, *this; }
    SETUP& canChoose(bool on) { return choose = on, *this; }
    SETUP& positivePTs() { return negativePTs = false, *this; }
    SETUP& cache(unsigned size) { return capacity = size, *this; }
    SETUP& heuristic(std::vector<unsigned> list) { return criteria = std::move(list), *this; }
    SETUP& combine(std::vector<unsigned> list) { return codes = std::move(list), *this; }
    SETUP& combineAll(unsigned code) { return fill = code, *this; }
    SETUP& modelChecks() { return checks = true, *this; }

    const char* name;
    bool lookahead = true;
    bool complement = true;
    bool choose = true;
    bool negativePTs = true;
    unsigned capacity = 5;
    std::vector<unsigned> criteria = DEFAULT_CRITERIA;
    std::vector<unsigned> codes;
    unsigned fill = 0;
    bool checks = false;  // the model checker tests candidates before the oracle
};

// Searches under a setup; the oracle rejects unstable candidates, so the
// answer sets are exact for every program. With weak constraints the search
// runs as the driver runs it (a second run with the optimum as bound when
// the first could not prove it), and only answer sets of final cost count.
RUN search(GROUND_PROGRAM& p, const SETUP& s, int maxModels = 0) {
    LookaheadHeuristic = s.lookahead;
    ComplementaryPossiblyTrue = s.complement;
    CanChooseComplementary = s.choose;
    NegativePossiblyTrue = s.negativePTs;
    PossiblyTrueCacheSize = s.capacity;
    std::vector<unsigned> codes = s.codes;
    if (codes.empty()) codes.assign(s.criteria.size(), s.fill);
    RUN run;
    Found = &run.models;
    setOracleProgram(&p);
    VATOMSET edb, trueAtoms;
    const COST bound(p.levels, COST::NO_BOUND), base(p.levels);
    const bool weak = !p.weakConstraints.empty();
    MODEL_GENERATOR g(&p.rules, &p.constraints, &p.weakConstraints, nullptr, &edb, &trueAtoms, &maxModels, &bound,
                      GUS | (s.checks ? MODEL_GENERATOR::MODE_MODEL_CHECK : 0), collectModel, oracleCandidateCheck,
                      false, &base, weak, weak, false, false, p.levels, 0, s.criteria, codes);
    g.Run();
    if (!g.optimumFound && g.bestModel) {
        g.optimumFound = true;
        g.referenceCost = base;
        g.Run();
    }
    Found = nullptr;
    run.statistics = searchStatistics(g);
    return run;
}

// The value of one statistics line.
std::string line(const RUN& r, const std::string& label) {
    const size_t at = r.statistics.find(label);
    if (at == std::string::npos) return "(missing)";
    const size_t from = at + label.size(), to = r.statistics.find('\n', from);
    return r.statistics.substr(from, to - from);
}

// ta true makes tc and td true, which a constraint forbids: the lookahead on
// ta is inconsistent, so ta is forced false and tb true, and nothing is left
// to choose.
TEST_F(HeuristicsTest, InconsistentLookaheadForcesTheOtherLiteral) {
    GROUND_PROGRAM p("ta v tb. tc :- ta. td :- ta. :- tc, td.");
    const RUN r = search(p, SETUP("-OH"));
    EXPECT_EQ(modelTexts(r.models), std::vector<std::string>{"{tb}"});
    EXPECT_EQ(line(r, "Lookaheads performed      : "), "1");
    EXPECT_EQ(line(r, " Inconsistent lookaheads  : "), "1");
    EXPECT_EQ(line(r, " Pruning lookaheads       : "), "0");
    EXPECT_EQ(line(r, "Maximum recursion level   : "), "0");
}

// The same program through the whole system: "-stats++" reports the
// inconsistent lookahead.
TEST_F(HeuristicsTest, StatisticsOfTheSystemCountInconsistentLookaheads) {
    const test::TemporaryDirectory files;
    test::RunRequest request;
    request.args = {"-silent", "-stats++", "--"};
    request.standardInput = files.write("program.dl", "a v b. c :- a. d :- a. :- c, d.");
    request.errorsToOutput = true;
    const test::RunResult run = test::runQuarn(request);
    const std::string& output = run.out;
    ASSERT_EQ(run.status, 0) << output;
    EXPECT_NE(output.find("{b}\n"), std::string::npos) << output;
    const std::string label = "\n Inconsistent lookaheads  : ";
    const size_t at = output.find(label);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_GE(std::stoul(output.substr(at + label.size())), 1ul);
}

// Both literals of ua are inconsistent: the forced literal leads to a
// conflict, so the lookaheads prove the first level inconsistent.
TEST_F(HeuristicsTest, LookaheadsProveALevelInconsistent) {
    GROUND_PROGRAM p("ua v ub. uc v ud. :- ua, uc. :- ua, ud. :- ub, uc. :- ub, ud.");
    const RUN r = search(p, SETUP("-OH"));
    EXPECT_TRUE(r.models.empty());
    EXPECT_EQ(line(r, " Pruning lookaheads       : "), "1");
    EXPECT_EQ(line(r, "Answer set candidates     : "), "0");
}

// ---- Random programs: no heuristic option changes the answer sets -------------------

// A random program over the atoms v0 to v(n-1): rules with heads of one to
// three atoms and positive and negative bodies (loops through disjunctions
// included), constraints, and `weak` weak constraints over two levels.
GROUND_PROGRAM randomProgram(std::mt19937& rng, unsigned n, unsigned weak = 0) {
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    std::ostringstream text;
    const unsigned ruleCount = 1 + pick(2 * n);
    for (unsigned r = 0; r < ruleCount; ++r) {
        const unsigned headSize = pick(10) < 3 ? 2 + pick(2) : 1;
        std::set<unsigned> head;
        while (head.size() < std::min(headSize, n)) head.insert(pick(n));
        bool first = true;
        for (unsigned h : head) text << (first ? "" : " v ") << "v" << h, first = false;
        const unsigned bodySize = pick(4);
        for (unsigned b = 0; b < bodySize; ++b)
            text << (b == 0 ? " :- " : ", ") << (pick(10) < 4 ? "not " : "") << "v" << pick(n);
        text << ". ";
    }
    const unsigned constraintCount = pick(4);
    for (unsigned c = 0; c < constraintCount; ++c) {
        const unsigned size = 1 + pick(3);
        for (unsigned b = 0; b < size; ++b)
            text << (b == 0 ? ":- " : ", ") << (pick(10) < 4 ? "not " : "") << "v" << pick(n);
        text << ". ";
    }
    for (unsigned w = 0; w < weak; ++w) {
        const unsigned size = 1 + pick(2);
        for (unsigned b = 0; b < size; ++b)
            text << (b == 0 ? ":~ " : ", ") << (pick(10) < 3 ? "not " : "") << "v" << pick(n);
        text << ". [" << 1 + pick(4) << ":" << 1 + pick(2) << "] ";
    }
    return GROUND_PROGRAM(text.str());
}

std::string programText(const GROUND_PROGRAM& p) {
    std::ostringstream out;
    for (const GRULE& r : p.rules) out << r << " ";
    for (const GCONSTRAINT& c : p.constraints) out << c << " ";
    for (const GWEAKCONSTRAINT& w : p.weakConstraints) out << w << " ";
    return out.str();
}

TEST_F(HeuristicsTest, RandomProgramsHaveTheSameAnswerSetsUnderEveryOption) {
    const SETUP setups[] = {
        SETUP("-OH-").plain(),
        SETUP("-OH"),
        SETUP("--nocomplpt").complementary(false),
        SETUP("--cannotchoosecomplpt").canChoose(false),
        SETUP("--nocomplpt --canchoosecomplpt").complementary(false).canChoose(true),
        SETUP("--pospts").positivePTs(),
        SETUP("--ptcache=1").cache(1),
        SETUP("--ptcache=50").cache(50),
        SETUP("--heuristic=12 --combinecomplpt=2").heuristic({12}).combineAll(2),
        SETUP("--heuristic=1000,21").heuristic({1000, 21}),
        SETUP("--heuristic=14,16,29,30,31,33,34 --combineheuristic=1,3,4,5,6,7,8")
            .heuristic({14, 16, 29, 30, 31, 33, 34})
            .combine({1, 3, 4, 5, 6, 7, 8}),
        SETUP("--heuristic=1,3,5,6,13,21,37 --combinecomplpt=7").heuristic({1, 3, 5, 6, 13, 21, 37}).combineAll(7),
        SETUP("--nocomplpt --heuristic=37,1014,12 --ptcache=2").complementary(false).heuristic({37, 1014, 12}).cache(2),
        SETUP("--combinecomplpt=9 --ptcache=1").combineAll(9).cache(1),
        SETUP("-OH with model checks").modelChecks(),
        SETUP("-OH- with model checks").plain().modelChecks(),
    };
    std::mt19937 rng(5150);
    unsigned firstDiffers = 0, forced = 0, notHcf = 0;
    for (unsigned round = 0; round < Rounds; ++round) {
        GROUND_PROGRAM p = randomProgram(rng, 3 + unsigned(round % 10));
        const std::vector<GMODEL> expected = bruteForceAnswerSets(p.rules, p.constraints);
        const std::string text = programText(p);
        std::vector<GMODEL> plainOrder;
        for (const SETUP& s : setups) {
            const RUN r = search(p, s);
            std::vector<GMODEL> sorted = r.models;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, expected) << text << " (" << s.name << ")";
            if (!s.lookahead) {
                plainOrder = r.models;
            } else if (&s == &setups[1]) {
                if (r.models != plainOrder) ++firstDiffers;
                if (line(r, " Inconsistent lookaheads  : ") != "0") ++forced;
            }
        }
        // "-n=1" stops after the first answer set of the search's own order.
        if (expected.size() > 1) {
            const std::vector<GMODEL> all = search(p, SETUP("-OH")).models;
            ASSERT_EQ(search(p, SETUP("-OH -n=1"), 1).models, std::vector<GMODEL>{all.front()}) << text;
        }
        if (!DEPGRAPH<GATOM>(p.rules, {}, 0).isHCF()) ++notHcf;
    }
    // The heuristic takes its own paths, lookaheads force literals, and
    // some programs are not head-cycle-free.
    EXPECT_GT(firstDiffers, Rounds / 30);
    EXPECT_GT(forced, Rounds / 10);
    EXPECT_GT(notHcf, Rounds / 10);
}

// The cost of a model: the weights of the weak constraints it violates.
COST costOf(const GROUND_PROGRAM& p, const GMODEL& model) {
    COST cost(p.levels);
    for (const GWEAKCONSTRAINT& w : p.weakConstraints) {
        bool violated = true;
        for (const GLITERAL& l : w.getBody())
            if (std::binary_search(model.begin(), model.end(), l.getAtom().getIndex()) == l.isNegative())
                violated = false;
        if (violated) cost.add(unsigned(w.getLevel().getInt()), uint32_t(w.getWeight().getInt()));
    }
    return cost;
}

// With weak constraints the optimal answer sets do not depend on the
// heuristic either; the criteria on the costs after a lookahead and on the
// weights saved (7, 8) now take part in the choices.
TEST_F(HeuristicsTest, RandomWeakConstraintsHaveTheSameOptimumUnderEveryOption) {
    const SETUP setups[] = {
        SETUP("-OH-").plain(),
        SETUP("-OH"),
        SETUP("--heuristic=7,8,0").heuristic({7, 8, 0}),
        SETUP("--heuristic=1008,1007,21 --combinecomplpt=6").heuristic({1008, 1007, 21}).combineAll(6),
        SETUP("--nocomplpt --heuristic=8,7 --ptcache=1").complementary(false).heuristic({8, 7}).cache(1),
        SETUP("--heuristic=12,7 --combineheuristic=3,8").heuristic({12, 7}).combine({3, 8}),
    };
    std::mt19937 rng(8128);
    unsigned optimised = 0;
    for (unsigned round = 0; round < Rounds; ++round) {
        GROUND_PROGRAM p = randomProgram(rng, 3 + unsigned(round % 8), 1 + unsigned(round % 4));
        std::vector<GMODEL> expected;
        const std::vector<GMODEL> answerSets = bruteForceAnswerSets(p.rules, p.constraints);
        for (const GMODEL& m : answerSets) {
            if (!expected.empty() && costOf(p, m) < costOf(p, expected.front())) expected.clear();
            if (expected.empty() || costOf(p, m) == costOf(p, expected.front())) expected.push_back(m);
        }
        if (expected.size() < answerSets.size()) ++optimised;
        const std::string text = programText(p);
        for (const SETUP& s : setups) {
            std::vector<GMODEL> found = search(p, s).models;
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, expected) << text << " (" << s.name << ")";
        }
    }
    EXPECT_GT(optimised, Rounds / 20);
}

}  // namespace
