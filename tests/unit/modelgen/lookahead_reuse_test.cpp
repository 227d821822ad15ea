// Reuse of lookahead outcomes must not change anything a search reports:
// every program is searched with reuse and the refill's shortcuts allowed
// and with every lookahead recomputed and every ranking compared in full,
// and the answer sets (in the order found) and every search
// statistic must be the same. The programs are random small ones (normal,
// disjunctive, with positive loops, where reuse stays off, and tight ones,
// where it is on) and larger instances of the families reuse is meant for:
// graph colouring, queens and random satisfiability.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "modelgen/lookahead_cache.h"
#include "modelgen_support.h"

using namespace quarn;

namespace {

struct RUN {
    std::vector<GMODEL> models;  // in the order found
    std::string statistics;      // printSearchStatistics at "-stats++"
    unsigned reused = 0;         // lookahead outcomes reused
    unsigned blocks = 0;         // blocks of candidates counted at once
    unsigned checked = 0;        // stored outcomes compared with fresh lookaheads
    unsigned mismatches = 0;     // ... that differed
};

// The heuristic options of one setup.
struct SETUP {
    const char* name;
    bool complement = true;
    bool negativePTs = true;
    unsigned capacity = 5;
    std::vector<unsigned> criteria = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11};
    unsigned code = 0;
    int flags = MODEL_GENERATOR::MODE_HCF | MODEL_GENERATOR::MODE_MODEL_CHECK | MODEL_GENERATOR::MODE_GUS;
    unsigned trial = 2000;  // MODEL_GENERATOR::reuseTrial
};

// With reuse, the refill counts blocks of `blockSize` atoms at once where
// it can, and with `check` every refill compares the stored outcomes with
// fresh lookaheads.
RUN search(GROUND_PROGRAM& p, const SETUP& s, bool reuse, int maxModels, unsigned blockSize = 64,
           bool check = false) {
    LookaheadHeuristic = true;
    ComplementaryPossiblyTrue = s.complement;
    NegativePossiblyTrue = s.negativePTs;
    PossiblyTrueCacheSize = s.capacity;
    const std::vector<unsigned> codes(s.criteria.size(), s.code);
    RUN run;
    const MODEL_CALLBACK collectModel = collectAnswerSetsInto(&run.models);
    VATOMSET edb, trueAtoms;
    const COST bound(p.levels, COST::NO_BOUND), base(p.levels);
    MODEL_GENERATOR g(&p.rules, &p.constraints, &p.weakConstraints, nullptr, &edb, &trueAtoms, &maxModels, &bound,
                      s.flags, collectModel, nullptr, false, &base, false, false, false, false, p.levels, 0,
                      s.criteria, codes);
    g.lookaheadReuseAllowed = reuse;
    g.refillShortcuts = reuse;
    g.refillBlocks = reuse;
    g.refillBlockSize = blockSize;
    g.reuseTrial = s.trial;
    g.lookaheadReuseChecked = check;
    g.Run();
    collectAnswerSetsInto(nullptr);
    run.statistics = searchStatistics(g);
    run.reused = g.reusedLookaheads;
    run.blocks = g.countedBlocks;
    run.checked = g.checkedOutcomes;
    run.mismatches = g.outcomeMismatches;
    return run;
}

const SETUP SETUPS[] = {
    {"defaults"},
    {"--nocomplpt", false},
    {"--pospts", true, false},
    {"--ptcache=1", true, true, 1},
    {"--ptcache=40 --heuristic=21,1014 --combinecomplpt=7", true, true, 40, {21, 1014}, 7},
    {"--heuristic=1,3,5,6,13 --combinecomplpt=5", true, true, 5, {1, 3, 5, 6, 13}, 5},
    // Criteria compared by key, reversed ones, every combination code, and
    // keyless criteria within and ahead of the list.
    {"--heuristic=14,29,1000,16,37,6 --combinecomplpt=2", true, true, 5, {14, 29, 1000, 16, 37, 6}, 2},
    {"--heuristic=1037,21,33,34,30,31,13", false, true, 3, {1037, 21, 33, 34, 30, 31, 13}, 0},
    {"--heuristic=9,1010,11,15,1,12 --combinecomplpt=8", true, true, 4, {9, 1010, 11, 15, 1, 12}, 8},
    {"--heuristic=3,0,2 --combinecomplpt=6", true, true, 5, {3, 0, 2}, 6},
    {"--heuristic=1004,7,8,1021 --combinecomplpt=1", true, true, 2, {1004, 7, 8, 1021}, 1},
    {"--heuristic=16,1002 --combinecomplpt=3", true, false, 6, {16, 1002}, 3},
    {"--heuristic=14,1029 --combinecomplpt=4", true, true, 5, {14, 1029}, 4},
    {"-OM- --noGUS", true, true, 5, {0, 2, 4, 15, 37, 7, 8, 9, 10, 11}, 0, MODEL_GENERATOR::MODE_HCF},
    // Reuse judged after a few lookaheads, so that it stops within searches.
    {"short trial", true, true, 5, {0, 2, 4, 15, 37, 7, 8, 9, 10, 11}, 0,
     MODEL_GENERATOR::MODE_HCF | MODEL_GENERATOR::MODE_MODEL_CHECK | MODEL_GENERATOR::MODE_GUS, 8},
};

// Blocks counted at once, and stored outcomes checked against fresh
// lookaheads, by the searches with reuse so far.
unsigned countedBlocks = 0;
unsigned checkedOutcomes = 0;

// Searches p under every setup with and without reuse; returns the
// outcomes reused. The block size varies with the setup, down to single
// atoms, so that small programs have many blocks. Every third search with
// reuse (counting on from program to program) checks its stored outcomes,
// which costs a lookahead per stored outcome and refill.
unsigned expectSameSearch(const std::string& text, int maxModels = 0) {
    static const unsigned BlockSizes[] = {4, 1, 16, 64, 8, 2};
    unsigned reused = 0;
    for (size_t i = 0; i < std::size(SETUPS); ++i) {
        const SETUP& s = SETUPS[i];
        GROUND_PROGRAM plainProgram(text), reuseProgram(text);
        const RUN plain = search(plainProgram, s, false, maxModels);
        static unsigned searches = 0;
        const bool check = searches++ % 3 == 0;
        const RUN fast = search(reuseProgram, s, true, maxModels, BlockSizes[i % std::size(BlockSizes)], check);
        countedBlocks += fast.blocks;
        checkedOutcomes += fast.checked;
        EXPECT_EQ(plain.reused, 0u);
        // Every stored outcome still in use is what its lookahead computes
        // now, whether or not the difference would change a ranking.
        EXPECT_EQ(fast.mismatches, 0u) << text << " (" << s.name << ")";
        EXPECT_EQ(fast.models, plain.models) << text << " (" << s.name << ")";
        EXPECT_EQ(fast.statistics, plain.statistics) << text << " (" << s.name << ")";
        if (::testing::Test::HasFailure()) return reused;
        reused += fast.reused;
    }
    return reused;
}

unsigned pick(std::mt19937& rng, unsigned k) { return std::uniform_int_distribution<unsigned>(0, k - 1)(rng); }

// A random program over the atoms `prefix`0 .. (n-1). Tight ones guess the
// first half (disjunctions or pairs of negated rules) and derive each later
// atom from earlier ones only; the others draw any rule, so that positive
// loops and head cycles occur.
std::string randomProgram(std::mt19937& rng, const std::string& prefix, unsigned n, bool tight) {
    std::ostringstream text;
    auto atom = [&](unsigned i) { return prefix + std::to_string(i); };
    const unsigned guessed = tight ? std::max(2u, n / 2) : n;
    if (tight) {
        for (unsigned i = 0; i + 1 < guessed; i += 2) {
            if (pick(rng, 2))
                text << atom(i) << " v " << atom(i + 1) << ". ";
            else
                text << atom(i) << " :- not " << atom(i + 1) << ". " << atom(i + 1) << " :- not " << atom(i) << ". ";
        }
        for (unsigned i = guessed; i < n; ++i)
            for (unsigned r = 1 + pick(rng, 2); r-- > 0;) {
                text << atom(i);
                if (pick(rng, 3) == 0) text << " v " << atom(pick(rng, i));
                for (unsigned b = 0, size = 1 + pick(rng, 3); b < size; ++b)
                    text << (b ? ", " : " :- ") << (pick(rng, 3) == 0 ? "not " : "") << atom(pick(rng, i));
                text << ". ";
            }
    } else {
        for (unsigned r = 0, rules = 1 + pick(rng, 2 * n); r < rules; ++r) {
            text << atom(pick(rng, n));
            if (pick(rng, 4) == 0) text << " v " << atom(pick(rng, n));
            for (unsigned b = 0, size = pick(rng, 4); b < size; ++b)
                text << (b ? ", " : " :- ") << (pick(rng, 10) < 4 ? "not " : "") << atom(pick(rng, n));
            text << ". ";
        }
    }
    for (unsigned c = 0, count = pick(rng, 2 + n / 3); c < count; ++c) {
        for (unsigned b = 0, size = 1 + pick(rng, 3); b < size; ++b)
            text << (b ? ", " : ":- ") << (pick(rng, 10) < 3 ? "not " : "") << atom(pick(rng, n));
        text << ". ";
    }
    return text.str();
}

// Three-colouring of a random graph: one disjunction per node, one
// constraint per edge and colour.
std::string colouring(std::mt19937& rng, unsigned nodes, unsigned edges) {
    std::ostringstream text;
    for (unsigned v = 0; v < nodes; ++v) text << "cr" << v << " v cg" << v << " v cb" << v << ". ";
    for (unsigned e = 0; e < edges; ++e) {
        const unsigned a = pick(rng, nodes), b = pick(rng, nodes);
        if (a == b) continue;
        for (const char* c : {"cr", "cg", "cb"}) text << ":- " << c << a << ", " << c << b << ". ";
    }
    return text.str();
}

// Three-colouring of a ring of nodes with a few hubs, each joined to every
// other node of the ring with probability 1/2: most lookaheads read the
// hubs' atoms, so their outcome registrations pile up, are cleaned up and
// recycled many times within one search.
std::string hubColouring(std::mt19937& rng, unsigned nodes, unsigned hubs) {
    std::ostringstream text;
    for (unsigned v = 0; v < nodes; ++v) text << "cr" << v << " v cg" << v << " v cb" << v << ". ";
    auto edge = [&](unsigned a, unsigned b) {
        for (const char* c : {"cr", "cg", "cb"}) text << ":- " << c << a << ", " << c << b << ". ";
    };
    for (unsigned v = hubs; v < nodes; ++v) edge(v, v + 1 < nodes ? v + 1 : hubs);
    for (unsigned h = 0; h < hubs; ++h)
        for (unsigned v = hubs; v < nodes; ++v)
            if (pick(rng, 2)) edge(h, v);
    return text.str();
}

// Independent groups of two binary disjunctions, each group decided by one
// choice: every candidate has its partner (the other atom of its
// disjunction) and all rank alike, so that whole blocks of partners are
// counted at once.
std::string pairGroups(unsigned n) {
    std::ostringstream text;
    for (unsigned i = 0; i < n; ++i)
        text << "p" << i << " v q" << i << ". x" << i << " v y" << i << ". :- p" << i << ", x" << i << ". :- q" << i
             << ", y" << i << ". ";
    return text.str();
}

// Pairs of atoms of which one holds, with implications between pairs as
// constraints with a negative literal (":- x3, not y5.") and conflicts:
// lookaheads that make an atom true by choice satisfy the implications
// ending in it, which the search later satisfies from the other side.
std::string implications(std::mt19937& rng, unsigned n) {
    std::ostringstream text;
    for (unsigned i = 0; i < n; ++i) text << "x" << i << " v y" << i << ". ";
    for (unsigned k = 0; k < 2 * n; ++k) {
        const unsigned a = pick(rng, n), b = pick(rng, n);
        if (a == b) continue;
        if (pick(rng, 3) == 0)
            text << ":- x" << a << ", x" << b << ". ";
        else
            text << ":- " << (pick(rng, 2) ? "x" : "y") << a << ", not " << (pick(rng, 2) ? "x" : "y") << b << ". ";
    }
    return text.str();
}

// n queens: a guess per square by a pair of negated rules, one queen per
// row required, and no two attacking each other.
std::string queens(unsigned n) {
    std::ostringstream text;
    auto q = [](unsigned r, unsigned c) {
        return std::string("q").append(std::to_string(r)).append("_").append(std::to_string(c));
    };
    for (unsigned r = 0; r < n; ++r) {
        for (unsigned c = 0; c < n; ++c)
            text << q(r, c) << " :- not n" << q(r, c) << ". n" << q(r, c) << " :- not " << q(r, c) << ". row" << r
                 << " :- " << q(r, c) << ". ";
        text << ":- not row" << r << ". ";
    }
    for (unsigned r = 0; r < n; ++r)
        for (unsigned c = 0; c < n; ++c)
            for (unsigned r2 = r; r2 < n; ++r2)
                for (unsigned c2 = 0; c2 < n; ++c2) {
                    if (r2 == r && c2 <= c) continue;
                    const bool attack = r2 == r || c2 == c || r2 - r == (c2 > c ? c2 - c : c - c2);
                    if (attack) text << ":- " << q(r, c) << ", " << q(r2, c2) << ". ";
                }
    return text.str();
}

class LookaheadReuseTest : public ::testing::Test {
protected:
    void TearDown() override { resetOptions(); }
};

TEST_F(LookaheadReuseTest, RandomProgramsSearchAlike) {
#ifdef __SANITIZE_ADDRESS__
    constexpr unsigned Rounds = 25;
#else
    constexpr unsigned Rounds = 200;
#endif
    std::mt19937 rng(2020);
    unsigned reused = 0;
    checkedOutcomes = 0;
    for (unsigned round = 0; round < Rounds && !HasFailure(); ++round) {
        // Names of their own per round, so that atom numbers vary too.
        const std::string prefix = std::string("r").append(std::to_string(round)).append("x");
        const bool tight = round % 3 != 0;
        reused += expectSameSearch(randomProgram(rng, prefix, 4 + round % 12, tight), round % 4 == 0 ? 1 : 0);
    }
    EXPECT_GT(reused, 0u);
    EXPECT_GT(checkedOutcomes, 0u);
}

TEST_F(LookaheadReuseTest, FamiliesSearchAlike) {
    std::mt19937 rng(77);
    unsigned reused = 0;
    countedBlocks = 0;
    checkedOutcomes = 0;
#ifdef __SANITIZE_ADDRESS__
    const unsigned sizes[] = {12, 24};
#else
    const unsigned sizes[] = {12, 24, 40};
#endif
    for (unsigned nodes : sizes) {
        reused += expectSameSearch(colouring(rng, nodes, 2 * nodes), 1);
        reused += expectSameSearch(colouring(rng, nodes / 3, nodes / 2), 0);
    }
    reused += expectSameSearch(hubColouring(rng, 50, 2), 30);
    reused += expectSameSearch(hubColouring(rng, 24, 3), 0);
    // Dense graphs force most colours through inconsistent lookaheads.
    reused += expectSameSearch(colouring(rng, 12, 40), 0);
    reused += expectSameSearch(pairGroups(12), 1);
    for (unsigned n : {16u, 30u}) reused += expectSameSearch(implications(rng, n), 2);
    reused += expectSameSearch(queens(5), 0);
    reused += expectSameSearch(queens(7), 1);
    // Random 3-SAT near the threshold, as guesses and clause constraints.
    for (unsigned vars : {15u, 25u}) {
        std::ostringstream text;
        for (unsigned v = 0; v < vars; ++v) text << "s" << v << " :- not t" << v << ". t" << v << " :- not s" << v << ". ";
        for (unsigned c = 0; c < vars * 4; ++c) {
            for (unsigned l = 0; l < 3; ++l) {
                const unsigned v = pick(rng, vars);
                text << (l ? ", " : ":- ") << (pick(rng, 2) ? "s" : "t") << v;
            }
            text << ". ";
        }
        reused += expectSameSearch(text.str(), 0);
    }
    EXPECT_GT(reused, 0u);
    EXPECT_GT(countedBlocks, 0u);
    EXPECT_GT(checkedOutcomes, 0u);
}

// An outcome that read more atoms than the cache keeps is dropped and
// computed again when asked for; one at the limit is kept.
TEST(LookaheadCacheTest, OutcomesReadingTooManyAtomsAreNotKept) {
    const uint32_t limit = uint32_t(LOOKAHEAD_CACHE::maxReads);
    LOOKAHEAD_CACHE cache;
    cache.start(limit + 10, true);
    const HeuristicCounters outcome{};
    for (const uint32_t reads : {limit, limit + 1}) {
        cache.beginRecording();
        for (uint32_t a = 0; a < reads; ++a) cache.noteRead(a);
        cache.store(reads % 2, LOOKAHEAD_CACHE::KIND_CHOSEN, outcome);
    }
    EXPECT_NE(cache.find(limit % 2, LOOKAHEAD_CACHE::KIND_CHOSEN), nullptr);
    EXPECT_EQ(cache.find((limit + 1) % 2, LOOKAHEAD_CACHE::KIND_CHOSEN), nullptr);
    // Noting an atom twice counts it once.
    cache.beginRecording();
    for (uint32_t a = 0; a < 2 * limit; ++a) cache.noteRead(a % limit);
    cache.store(2, LOOKAHEAD_CACHE::KIND_FALSE, outcome);
    EXPECT_NE(cache.find(2, LOOKAHEAD_CACHE::KIND_FALSE), nullptr);
}

// The cache against a model of what it must answer: an outcome is found
// from its store until the search touches an atom its lookahead read, and
// then not until it is stored again; a constraint the search satisfies
// through an atom it read lowers its count of satisfied clauses by one when
// the lookahead gave the atom the value that satisfies the constraint, and
// makes it stale otherwise. Many stores read one hot atom that is touched
// rarely, so that its dependents are cleaned up many times with live,
// replaced and stale registrations mixed; the outcome found must be the
// last one stored, lowered as often as the model says.
TEST(LookaheadCacheTest, StaleOutcomesFollowTheirReads) {
    constexpr uint32_t Atoms = 24, Hot = 0;
    constexpr unsigned Satisfied = 1000;  // satisfied clauses of every outcome stored
    std::mt19937 rng(11);
    LOOKAHEAD_CACHE cache;
    cache.start(Atoms, true);
    struct MODEL {
        bool valid = false;
        std::vector<int> reads = std::vector<int>(Atoms, -1);  // the Read of each atom read, -1: not read
        unsigned stamp = 0;
        unsigned lowered = 0;
    };
    std::vector<MODEL> model(3 * Atoms);
    std::vector<uint32_t> changed;
    cache.watch(&changed);
    for (unsigned step = 1; step <= 20000 && !::testing::Test::HasFailure(); ++step) {
        const unsigned event = pick(rng, 8);
        if (event < 6) {
            const uint32_t atom = pick(rng, Atoms);
            const auto kind = LOOKAHEAD_CACHE::Kind(pick(rng, 3));
            MODEL& m = model[atom * 3 + kind];
            std::fill(m.reads.begin(), m.reads.end(), -1);
            cache.beginRecording();
            for (unsigned r = 0, n = 1 + pick(rng, 5); r < n; ++r) {
                const uint32_t x = pick(rng, 3) ? Hot : pick(rng, Atoms);
                const auto how = LOOKAHEAD_CACHE::Read(pick(rng, 3));
                cache.noteRead(x, how);
                if (m.reads[x] < 0) m.reads[x] = int(how);  // the first note counts
            }
            HeuristicCounters outcome{};
            outcome.literalsDerived = step;
            outcome.clausesSatisfied = outcome.clausesSatisfiedClosed = Satisfied;
            cache.store(atom, kind, outcome);
            m.valid = true;
            m.stamp = step;
            m.lowered = 0;
        } else {
            // The hot atom is changed once in about a hundred steps.
            const uint32_t x = pick(rng, 25) == 0 ? Hot : 1 + pick(rng, Atoms - 1);
            if (event == 6) {
                cache.touch(x);
                for (MODEL& m : model)
                    if (m.valid && m.reads[x] >= 0) m.valid = false;
            } else {
                const auto falsifying = pick(rng, 2) ? LOOKAHEAD_CACHE::READ_FALSE : LOOKAHEAD_CACHE::READ_TRUE;
                cache.satisfiedBySearch(x, falsifying);
                for (MODEL& m : model) {
                    if (!m.valid || m.reads[x] < 0) continue;
                    if (m.reads[x] == int(falsifying))
                        ++m.lowered;
                    else
                        m.valid = false;
                }
            }
        }
        for (uint32_t e = 0; e < 3 * Atoms; ++e) {
            const HeuristicCounters* found = cache.find(e / 3, LOOKAHEAD_CACHE::Kind(e % 3));
            ASSERT_EQ(found != nullptr, model[e].valid) << "entry " << e << " at step " << step;
            if (!found) continue;
            ASSERT_EQ(found->literalsDerived, model[e].stamp) << "entry " << e << " at step " << step;
            ASSERT_EQ(found->clausesSatisfied, Satisfied - model[e].lowered) << "entry " << e << " at step " << step;
            ASSERT_EQ(found->clausesSatisfiedClosed, Satisfied - model[e].lowered);
        }
        changed.clear();
    }
}

// Under a low limit, colourings with wide disjunctions: the lookaheads that
// read a whole disjunction are recomputed each time, the others are reused
// where they can be, and the search stays the same.
TEST_F(LookaheadReuseTest, OutcomesOverTheReadLimitSearchAlike) {
    const size_t saved = LOOKAHEAD_CACHE::maxReads;
    LOOKAHEAD_CACHE::maxReads = 12;
    std::mt19937 rng(5);
    unsigned reused = 0;
    for (unsigned width : {10u, 16u, 30u}) {
        const unsigned nodes = 12;
        std::ostringstream text;
        for (unsigned i = 0; i < width; ++i) text << (i ? " v w" : "w") << i;
        text << ". ";
        for (unsigned i = 0; i < width; i += 3) text << ":- w" << i << ", cr" << i % nodes << ". ";
        reused += expectSameSearch(text.str() + colouring(rng, nodes, 2 * nodes), width % 2 ? 0 : 2);
        reused += expectSameSearch(hubColouring(rng, 30, 2), 3);
    }
    LOOKAHEAD_CACHE::maxReads = saved;
    EXPECT_GT(reused, 0u);
}

}  // namespace
