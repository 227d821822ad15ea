// Rules with long heads: an atom whose only occurrence is one rule head is
// made false without a pass of its own once that rule no longer supports
// it. That shortcut must not change anything a search reports: every
// program is searched with and without it, and the answer sets (in the
// order found) and every search statistic must be the same; the small ones
// are also checked against the brute-force enumerator.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "modelgen_support.h"

using namespace quarn;

namespace {

struct RUN {
    std::vector<GMODEL> models;  // in the order found
    std::string statistics;      // printSearchStatistics at "-stats++"
};

RUN search(GROUND_PROGRAM& p, bool skip, bool reuse, bool lookahead, int maxModels) {
    LookaheadHeuristic = lookahead;
    RUN run;
    const MODEL_CALLBACK collectModel = collectAnswerSetsInto(&run.models);
    VATOMSET edb, trueAtoms;
    const COST bound(p.levels, COST::NO_BOUND), base(p.levels);
    const std::vector<unsigned> criteria = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11}, codes(criteria.size(), 0);
    MODEL_GENERATOR g(&p.rules, &p.constraints, &p.weakConstraints, nullptr, &edb, &trueAtoms, &maxModels, &bound,
                      MODEL_GENERATOR::MODE_HCF | MODEL_GENERATOR::MODE_MODEL_CHECK | MODEL_GENERATOR::MODE_GUS,
                      collectModel, nullptr, false, &base, false, false, false, false, p.levels, 0, criteria, codes);
    g.skipInertFalse = skip;
    g.lookaheadReuseAllowed = reuse;
    g.Run();
    collectAnswerSetsInto(nullptr);
    run.statistics = searchStatistics(g);
    return run;
}

unsigned pick(std::mt19937& rng, unsigned k) { return std::uniform_int_distribution<unsigned>(0, k - 1)(rng); }

// A random program over `prefix`0 .. (n-1) made of a few long disjunctions
// (facts and rules with bodies), rules and constraints over some of the
// atoms, and now and then weak constraints: most head atoms occur nowhere
// else, the others also in bodies, constraints or a second head.
std::string randomWideProgram(std::mt19937& rng, const std::string& prefix, unsigned n, bool weak) {
    std::ostringstream text;
    auto atom = [&](unsigned i) { return prefix + std::to_string(i); };
    const unsigned heads = 1 + pick(rng, 3);
    for (unsigned h = 0; h < heads; ++h) {
        const unsigned width = 2 + pick(rng, n - 1);
        std::vector<unsigned> chosen;
        while (chosen.size() < width) {
            const unsigned x = pick(rng, n);
            if (std::find(chosen.begin(), chosen.end(), x) == chosen.end()) chosen.push_back(x);
        }
        for (size_t i = 0; i < chosen.size(); ++i) text << (i ? " v " : "") << atom(chosen[i]);
        for (unsigned b = 0, size = pick(rng, 3); b < size; ++b)
            text << (b ? ", " : " :- ") << (pick(rng, 3) == 0 ? "not " : "") << atom(pick(rng, n));
        text << ". ";
    }
    for (unsigned r = 0, rules = pick(rng, n / 2 + 1); r < rules; ++r) {
        text << atom(pick(rng, n));
        for (unsigned b = 0, size = 1 + pick(rng, 2); b < size; ++b)
            text << (b ? ", " : " :- ") << (pick(rng, 10) < 4 ? "not " : "") << atom(pick(rng, n));
        text << ". ";
    }
    for (unsigned c = 0, count = pick(rng, 3); c < count; ++c) {
        for (unsigned b = 0, size = 1 + pick(rng, 2); b < size; ++b)
            text << (b ? ", " : ":- ") << (pick(rng, 10) < 3 ? "not " : "") << atom(pick(rng, n));
        text << ". ";
    }
    if (weak)
        for (unsigned w = 0, count = 1 + pick(rng, 2); w < count; ++w)
            text << ":~ " << atom(pick(rng, n)) << ". [" << 1 + pick(rng, 3) << ":1] ";
    return text.str();
}

class WideHeadTest : public ::testing::Test {
protected:
    void TearDown() override { resetOptions(); }
};

TEST_F(WideHeadTest, ShortcutSearchesAlike) {
#ifdef __SANITIZE_ADDRESS__
    constexpr unsigned Rounds = 60;
#else
    constexpr unsigned Rounds = 400;
#endif
    std::mt19937 rng(4711);
    for (unsigned round = 0; round < Rounds && !HasFailure(); ++round) {
        const std::string prefix = std::string("w").append(std::to_string(round)).append("x");
        const unsigned n = 4 + round % 13;
        const std::string text = randomWideProgram(rng, prefix, n, round % 5 == 0);
        const bool reuse = round % 2 == 0, lookahead = round % 7 != 3;
        const int maxModels = round % 4 == 0 ? 1 : 0;
        GROUND_PROGRAM plainProgram(text), fastProgram(text);
        const RUN plain = search(plainProgram, false, reuse, lookahead, maxModels);
        const RUN fast = search(fastProgram, true, reuse, lookahead, maxModels);
        EXPECT_EQ(fast.models, plain.models) << text;
        EXPECT_EQ(fast.statistics, plain.statistics) << text;
        if (maxModels == 0 && plainProgram.weakConstraints.empty()) {
            std::vector<GMODEL> sorted = fast.models;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, bruteForceAnswerSets(fastProgram.rules, fastProgram.constraints)) << text;
        }
    }
}

// One disjunction of many atoms, some of them also in a body or a
// constraint: every lookahead on a head atom makes the others false.
TEST_F(WideHeadTest, LongDisjunctionSearchesAlike) {
    for (const unsigned width : {40u, 300u}) {
        std::ostringstream text;
        for (unsigned i = 0; i < width; ++i) text << (i ? " v " : "") << "lw" << i;
        text << ". p :- lw3. :- lw5, not p. q :- not lw" << width - 1 << ". :- q, lw0.";
        for (const int maxModels : {1, 0}) {
            GROUND_PROGRAM plainProgram(text.str()), fastProgram(text.str());
            const RUN plain = search(plainProgram, false, true, true, maxModels);
            const RUN fast = search(fastProgram, true, true, true, maxModels);
            EXPECT_EQ(fast.models, plain.models) << width;
            EXPECT_EQ(fast.statistics, plain.statistics) << width;
            if (maxModels == 0) {
                EXPECT_EQ(fast.models.size(), size_t(width - 2));
            }
        }
    }
}

}  // namespace
