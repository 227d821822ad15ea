// The incremental unfounded-set check against the whole-component one:
// random programs with positive recursion (tight and not, with disjunction,
// negation and constraints) searched under both computations and under the
// comparing one, under several choice settings. Answer sets in the order
// found and every search statistic must agree, no check may find another
// unfounded set, and the answer sets are the brute-force oracle's.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/depgraph.h"
#include "core/settings.h"
#include "modelgen_support.h"

using namespace quarn;

namespace {

constexpr int HCF = MODEL_GENERATOR::MODE_HCF;
constexpr int MC_GUS = MODEL_GENERATOR::MODE_MODEL_CHECK | MODEL_GENERATOR::MODE_GUS;

class UnfoundedTest : public ::testing::Test {
protected:
    void TearDown() override {
        resetOptions();
        UnfoundedSets = UnfoundedSetMethod::INCREMENTAL;
    }
};

// Atoms u0 to u11, made in this order.
void makeAtoms() {
    for (unsigned i = 0; i < 12; ++i) atomNamed(std::string("u").append(std::to_string(i)));
}

// A random program over u0..u(n-1): mostly positive bodies so that loops
// are common, some negative literals to make choices, disjunctive heads,
// and constraints.
GROUND_PROGRAM randomRecursiveProgram(std::mt19937& rng, unsigned n, bool& cyclic, bool& hcf) {
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    std::ostringstream text;
    const unsigned ruleCount = n + pick(2 * n);
    for (unsigned r = 0; r < ruleCount; ++r) {
        std::set<unsigned> head;
        const unsigned headSize = pick(10) < 2 ? 2 : 1;
        while (head.size() < headSize) head.insert(pick(n));
        bool first = true;
        for (unsigned h : head) text << (first ? "" : " v ") << "u" << h, first = false;
        const unsigned bodySize = pick(4);
        for (unsigned b = 0; b < bodySize; ++b)
            text << (b == 0 ? " :- " : ", ") << (pick(10) < 2 ? "not " : "") << "u" << pick(n);
        text << ". ";
    }
    for (unsigned c = pick(3); c > 0; --c) {
        const unsigned size = 1 + pick(2);
        for (unsigned b = 0; b < size; ++b)
            text << (b == 0 ? ":- " : ", ") << (pick(10) < 4 ? "not " : "") << "u" << pick(n);
        text << ". ";
    }
    GROUND_PROGRAM p(text.str());
    const DEPGRAPH<GATOM> graph(p.rules, {}, 0);
    cyclic = graph.isCyclic();
    hcf = graph.isHCF();
    return p;
}

struct RESULT {
    std::vector<GMODEL> models;  // in the order found
    std::string statistics;
    bool operator==(const RESULT&) const = default;
};

RESULT search(GROUND_PROGRAM& p, bool hcf, UnfoundedSetMethod method, int maxModels) {
    UnfoundedSets = method;
    SEARCH how;
    how.flags = MC_GUS | (hcf ? HCF : 0);
    how.maxModels = maxModels;
    RESULT result;
    how.statistics = &result.statistics;
    result.models = searchAnswerSets(p, how);
    return result;
}

std::string programText(const GROUND_PROGRAM& p) {
    std::ostringstream out;
    for (const GRULE& r : p.rules) out << r << " ";
    for (const GCONSTRAINT& c : p.constraints) out << c << " ";
    return out.str();
}

// Settings that change the search but must not change what the two
// computations find.
struct SETTING {
    const char* name;
    bool lookahead;
    bool negativePTs;
    bool complementary;
    int maxModels;
};

// A source rule is lost without a lost potential support: x's source
// "x v h :- d" stops supporting it when h becomes must-be-true (by c and the
// constraint) while d is open. Once w2 takes y's other support away, x and
// y are unfounded.
TEST_F(UnfoundedTest, SourceLostToAMustBeTrueHeadAtom) {
    const char* text =
        "c v c2. w2 v w. x v h :- d. x :- y. y :- x. y :- w. h :- q. q v q2. :- not h, c. d v d2.";
    StatisticsLevel = 2;
    for (bool lookahead : {false, true}) {
        LookaheadHeuristic = lookahead;
        GROUND_PROGRAM p(text);
        const unsigned long mismatchesBefore = UnfoundedSetMismatches;
        const RESULT plain = search(p, true, UnfoundedSetMethod::FROM_SCRATCH, 0);
        EXPECT_EQ(search(p, true, UnfoundedSetMethod::CHECKED, 0), plain);
        EXPECT_EQ(UnfoundedSetMismatches, mismatchesBefore);
        EXPECT_EQ(search(p, true, UnfoundedSetMethod::INCREMENTAL, 0), plain);
        std::vector<GMODEL> sorted = plain.models;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, bruteForceAnswerSets(p.rules, p.constraints));
    }
}

TEST_F(UnfoundedTest, IncrementalCheckMatchesTheWholeComponentCheck) {
    const SETTING settings[] = {
        {"lookahead", true, true, false, 0},
        {"lookahead --pospts --complpt", true, false, true, 0},
        {"-OH- -n=2", false, true, false, 2},
    };
    StatisticsLevel = 2;
    std::mt19937 rng(20261214);
    makeAtoms();
    unsigned nonTight = 0, notHcf = 0, withAnswerSets = 0;
    const unsigned long mismatchesBefore = UnfoundedSetMismatches;
    for (int round = 0; round < 1200; ++round) {
        bool cyclic = false, hcf = true;
        GROUND_PROGRAM p = randomRecursiveProgram(rng, 4 + unsigned(round % 7), cyclic, hcf);
        nonTight += cyclic;
        notHcf += !hcf;
        const std::string text = programText(p);
        const std::vector<GMODEL> expected = bruteForceAnswerSets(p.rules, p.constraints);
        withAnswerSets += !expected.empty();
        for (const SETTING& s : settings) {
            LookaheadHeuristic = s.lookahead;
            NegativePossiblyTrue = s.negativePTs;
            ComplementaryPossiblyTrue = s.complementary;
            const RESULT plain = search(p, hcf, UnfoundedSetMethod::FROM_SCRATCH, s.maxModels);
            const RESULT incremental = search(p, hcf, UnfoundedSetMethod::INCREMENTAL, s.maxModels);
            const RESULT checked = search(p, hcf, UnfoundedSetMethod::CHECKED, s.maxModels);
            ASSERT_EQ(incremental, plain) << text << " (" << s.name << ")";
            ASSERT_EQ(checked, plain) << text << " (" << s.name << ")";
            ASSERT_EQ(UnfoundedSetMismatches, mismatchesBefore) << text << " (" << s.name << ")";
            if (s.maxModels == 0) {
                std::vector<GMODEL> sorted = plain.models;
                std::sort(sorted.begin(), sorted.end());
                ASSERT_EQ(sorted, expected) << text << " (" << s.name << ")";
            }
        }
    }
    // The programs are mostly not tight, some have head cycles, and many
    // have answer sets.
    EXPECT_GT(nonTight, 600u);
    EXPECT_GT(notHcf, 20u);
    EXPECT_GT(withAnswerSets, 300u);
}

// Hamiltonian cycles through small random graphs (a ring through every
// node and some further edges), written out ground: one big component of
// reachability atoms whose supports the search takes away and gives back
// deep in the search. All answer sets under every choice setting, so that
// the check runs after long backtracking too.
std::string hamiltonText(std::mt19937& rng, unsigned n) {
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    std::vector<unsigned> ring(n);
    for (unsigned i = 0; i < n; ++i) ring[i] = i;
    std::shuffle(ring.begin() + 1, ring.end(), rng);
    std::set<std::pair<unsigned, unsigned>> edges;
    for (unsigned i = 0; i < n; ++i) edges.insert({ring[i], ring[(i + 1) % n]});
    for (unsigned k = 0; k < n; ++k) {
        const unsigned a = pick(n), b = pick(n);
        if (a != b) edges.insert({a, b});
    }
    auto in = [](unsigned a, unsigned b) { return "in" + std::to_string(a) + "_" + std::to_string(b); };
    std::ostringstream text;
    text << "h0 :- r0. r0. ";
    for (const auto& [a, b] : edges) {
        text << in(a, b) << " v out" << a << "_" << b << ". ";
        text << "h" << b << " :- " << in(a, b) << ". ";
        text << "r" << b << " :- r" << a << ", " << in(a, b) << ". ";
        for (const auto& [c, d] : edges) {
            if (c == a && d > b) text << ":- " << in(a, b) << ", " << in(c, d) << ". ";
            if (d == b && c > a) text << ":- " << in(a, b) << ", " << in(c, d) << ". ";
        }
    }
    for (unsigned x = 0; x < n; ++x) text << ":- not h" << x << ". :- not r" << x << ". ";
    return text.str();
}

TEST_F(UnfoundedTest, HamiltonianCyclesAgreeUnderEveryComputation) {
    const SETTING settings[] = {
        {"lookahead", true, true, false, 0},
        {"lookahead --pospts --complpt", true, false, true, 0},
        {"-OH-", false, true, false, 0},
    };
    StatisticsLevel = 2;
    std::mt19937 rng(1214);
    const unsigned long mismatchesBefore = UnfoundedSetMismatches;
    for (unsigned n : {5u, 6u, 7u, 8u, 9u, 10u}) {
        const std::string text = hamiltonText(rng, n);
        GROUND_PROGRAM p(text);
        for (const SETTING& s : settings) {
            LookaheadHeuristic = s.lookahead;
            NegativePossiblyTrue = s.negativePTs;
            ComplementaryPossiblyTrue = s.complementary;
            const RESULT plain = search(p, true, UnfoundedSetMethod::FROM_SCRATCH, s.maxModels);
            ASSERT_FALSE(plain.models.empty()) << text;
            ASSERT_EQ(search(p, true, UnfoundedSetMethod::INCREMENTAL, s.maxModels), plain) << text << " (" << s.name << ")";
            ASSERT_EQ(search(p, true, UnfoundedSetMethod::CHECKED, s.maxModels), plain) << text << " (" << s.name << ")";
            ASSERT_EQ(UnfoundedSetMismatches, mismatchesBefore) << text << " (" << s.name << ")";
        }
    }
}

}  // namespace
