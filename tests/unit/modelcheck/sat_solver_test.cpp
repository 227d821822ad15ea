// The satisfiability solver alone: random 3-SAT and mixed-length clause
// sets against an exhaustive search, the small cases of its search, and
// clause sets far larger than any fixed capacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/ground_atom.h"
#include "modelcheck/sat_solver.h"
#include "modelcheck_support.h"

using namespace quarn;

namespace {

// A clause as signed variable numbers from 1: -3 is the negation of x3.
using CLAUSE = std::vector<int>;

// The atoms x1 .. xn, in this order; their numbers.
std::vector<uint32_t> variableAtoms(size_t n) {
    std::vector<uint32_t> atoms;
    for (size_t i = 1; i <= n; ++i) atoms.push_back(atomNamed(numbered("x", i)).getIndex());
    GroundAtomCount = GroundAtomsTable.size();
    return atoms;
}

// A clause as the solver reads it: positive literals as the head of a rule,
// negative ones as its body (as positive literals: the sign of a body
// literal plays no part); an all-negative clause is a constraint.
struct CHECK_PROGRAM {
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    std::vector<char> mask;
};

CHECK_PROGRAM toCheckProgram(const std::vector<CLAUSE>& clauses, const std::vector<uint32_t>& atoms) {
    CHECK_PROGRAM p;
    for (const CLAUSE& c : clauses) {
        GDISJUNCTION head;
        GCONJUNCTION body;
        for (int l : c) {
            const GATOM a = GATOM::fromIndex(atoms[size_t(std::abs(l)) - 1]);
            if (l > 0)
                head.push_back(a);
            else
                body.add(GLITERAL(a, false));
        }
        if (head.empty())
            p.constraints.emplace_back(std::move(body));
        else if (body.empty())
            p.rules.emplace_back(std::move(head));
        else
            p.rules.emplace_back(std::move(head), std::move(body));
    }
    p.mask.assign(size_t(GroundAtomCount), 0);
    for (uint32_t a : atoms) p.mask[a] = 1;
    return p;
}

// Exhaustive search over x1, x2, ... in order, cutting a branch as soon as a
// clause has all its literals assigned false. Clauses are bit masks over at
// most 63 variables.
class EXHAUSTIVE {
public:
    EXHAUSTIVE(const std::vector<CLAUSE>& clauses, size_t n) : n(n) {
        // Each clause is tested once its last variable is assigned.
        byLast.resize(n + 1);
        for (const CLAUSE& c : clauses) {
            MASKS m;
            size_t last = 0;
            for (int l : c) {
                const size_t v = size_t(std::abs(l));
                (l > 0 ? m.positive : m.negative) |= uint64_t(1) << v;
                last = std::max(last, v);
            }
            byLast[last].push_back(m);
        }
    }
    bool satisfiable() { return byLast[0].empty() && search(1, 0); }

private:
    struct MASKS {
        uint64_t positive = 0, negative = 0;
    };
    bool search(size_t v, uint64_t value) {
        if (v > n) return true;
        for (uint64_t x : {uint64_t(0), uint64_t(1)}) {
            const uint64_t assigned = value | x << v;
            bool ok = true;
            for (const MASKS& m : byLast[v])
                if (!(m.positive & assigned) && !(m.negative & ~assigned)) {
                    ok = false;
                    break;
                }
            if (ok && search(v + 1, assigned)) return true;
        }
        return false;
    }
    std::vector<std::vector<MASKS>> byLast;
    size_t n;
};

bool satisfiedBy(const std::vector<CLAUSE>& clauses, const std::vector<uint32_t>& atoms, const std::vector<char>& model) {
    for (const CLAUSE& c : clauses) {
        bool sat = false;
        for (int l : c) sat = sat || (l > 0) == (model[atoms[size_t(std::abs(l)) - 1]] == 1);
        if (!sat) return false;
    }
    return true;
}

std::string clausesText(const std::vector<CLAUSE>& clauses) {
    std::ostringstream out;
    for (const CLAUSE& c : clauses) {
        for (int l : c) out << l << " ";
        out << "0 ";
    }
    return out.str();
}

// Solves the clauses and checks the verdict with the exhaustive search and
// the model against the clauses; atoms outside the mask stay 0.
void checkAgainstExhaustiveSearch(const std::vector<CLAUSE>& clauses, size_t n, unsigned& satisfiableCount) {
    const std::vector<uint32_t> atoms = variableAtoms(n);
    CHECK_PROGRAM p = toCheckProgram(clauses, atoms);
    std::vector<char> model(p.mask.size(), 7);
    const bool sat = satSolve(p.rules, p.constraints, p.mask.data(), model.data(), model.size());
    ASSERT_EQ(sat, EXHAUSTIVE(clauses, n).satisfiable()) << clausesText(clauses);
    if (!sat) {
        ASSERT_EQ(std::count(model.begin(), model.end(), 7), std::ptrdiff_t(model.size()));
        return;
    }
    ++satisfiableCount;
    ASSERT_TRUE(satisfiedBy(clauses, atoms, model)) << clausesText(clauses);
    for (size_t a = 0; a < model.size(); ++a) {
        ASSERT_TRUE(model[a] == 0 || model[a] == 1);
        if (!p.mask[a]) {
            ASSERT_EQ(model[a], 0);
        }
    }
}

TEST(SatSolver, Random3SatUpToFortyVariables) {
    std::mt19937 rng(31337);
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    unsigned satisfiable = 0, instances = 0;
    for (int round = 0; round < 1000; ++round) {
        const size_t n = 3 + pick(38);
        // Around the threshold ratio 4.26, from clearly satisfiable to clearly not.
        const size_t m = size_t(double(n) * (3.0 + pick(25) / 10.0));
        std::vector<CLAUSE> clauses;
        for (size_t i = 0; i < m; ++i) {
            CLAUSE c;
            while (c.size() < 3) {
                const int v = int(1 + pick(unsigned(n)));
                if (std::find(c.begin(), c.end(), v) != c.end() || std::find(c.begin(), c.end(), -v) != c.end())
                    continue;
                c.push_back(pick(2) ? v : -v);
            }
            clauses.push_back(c);
        }
        checkAgainstExhaustiveSearch(clauses, n, satisfiable);
        ++instances;
    }
    EXPECT_GT(satisfiable, instances / 5);
    EXPECT_LT(satisfiable, instances * 4 / 5);
}

// Clauses of length 1 to 5 with repeated literals and tautologies: unit
// propagation, pure literals and the probes of every pass meet them.
TEST(SatSolver, RandomMixedClausesUpToThirtyVariables) {
    std::mt19937 rng(2718);
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    unsigned satisfiable = 0, instances = 0;
    for (int round = 0; round < 1500; ++round) {
        const size_t n = 2 + pick(29);
        const size_t m = 1 + pick(unsigned(4 * n));
        std::vector<CLAUSE> clauses;
        for (size_t i = 0; i < m; ++i) {
            CLAUSE c;
            const unsigned length = pick(10) == 0 ? 1 : 2 + pick(4);
            for (unsigned k = 0; k < length; ++k) {
                const int v = int(1 + pick(unsigned(n)));
                c.push_back(pick(2) ? v : -v);
            }
            clauses.push_back(c);
        }
        checkAgainstExhaustiveSearch(clauses, n, satisfiable);
        ++instances;
    }
    EXPECT_GT(satisfiable, instances / 5);
    EXPECT_LT(satisfiable, instances * 4 / 5);
}

TEST(SatSolver, SmallCases) {
    struct CASE {
        std::vector<CLAUSE> clauses;
        size_t variables;
        bool satisfiable;
        std::vector<int> trueVariables;  // checked when satisfiable (-1: none)
    };
    const CASE cases[] = {
        // a. and :- a.: the unit clauses conflict before any search.
        {{{1}, {-1}}, 1, false, {}},
        // Pure literals satisfy everything; a variable in no clause is true.
        {{{1, 2}, {1, 3}}, 4, true, {1, 2, 3, 4}},
        {{{-1, -2}, {-1, 3}}, 3, true, {2, 3}},
        // Every assignment of two variables is excluded.
        {{{1, 2}, {1, -2}, {-1, 2}, {-1, -2}}, 2, false, {}},
        // Implications propagate from a unit.
        {{{1}, {-1, 2}, {-2, 3}, {-3, 4}}, 4, true, {1, 2, 3, 4}},
    };
    for (const CASE& c : cases) {
        const std::vector<uint32_t> atoms = variableAtoms(c.variables);
        CHECK_PROGRAM p = toCheckProgram(c.clauses, atoms);
        std::vector<char> model(p.mask.size(), 0);
        ASSERT_EQ(satSolve(p.rules, p.constraints, p.mask.data(), model.data(), model.size()), c.satisfiable)
            << clausesText(c.clauses);
        if (!c.satisfiable) continue;
        std::vector<int> trueVariables;
        for (size_t v = 1; v <= c.variables; ++v)
            if (model[atoms[v - 1]]) trueVariables.push_back(int(v));
        EXPECT_EQ(trueVariables, c.trueVariables) << clausesText(c.clauses);
    }
    // A rule with neither head nor body is an empty clause: unsatisfiable.
    CHECK_PROGRAM p = toCheckProgram({{1}}, variableAtoms(1));
    p.rules.emplace_back(GDISJUNCTION{});
    EXPECT_FALSE(satSolve(p.rules, p.constraints, p.mask.data(), nullptr, p.mask.size()));
}

// Clause sets with more variables, clauses and stack entries than any fixed
// capacity would hold (150000 variables, 450000 clauses, chains of 150000
// propagations): the initial propagation, the lookahead and the branch all
// run through them.
TEST(SatSolver, LargeClauseSets) {
    const size_t chain = 150000;
    const size_t hubs = 10;
    // h1..h10, then x1..x150000 (the chain), then d, e, f per hub.
    std::vector<uint32_t> atoms;
    for (size_t k = 1; k <= hubs; ++k) atoms.push_back(atomNamed(numbered("h", k)).getIndex());
    for (size_t i = 1; i <= chain; ++i) atoms.push_back(atomNamed(numbered("x", i)).getIndex());
    for (size_t k = 1; k <= 3 * hubs; ++k) atoms.push_back(atomNamed(numbered("y", k)).getIndex());
    GroundAtomCount = GroundAtomsTable.size();
    const int H = 1, X = int(hubs) + 1, Y = int(hubs + chain) + 1;  // first variable of each group

    // Each hub implies the head of the chain; each hub has two binary clauses
    // on either side, so that the lookahead probes it.
    std::vector<CLAUSE> clauses;
    for (int k = 0; k < int(hubs); ++k) {
        clauses.push_back({-(H + k), X});
        clauses.push_back({-(H + k), Y + 3 * k});
        clauses.push_back({H + k, Y + 3 * k + 1});
        clauses.push_back({H + k, Y + 3 * k + 2});
    }
    // The chain x_i -> x_i+1, padded with clauses that all-true satisfies.
    for (int i = 0; i + 1 < int(chain); ++i) {
        clauses.push_back({-(X + i), X + i + 1});
        clauses.push_back({X + i, -(X + i + 1), X + (i + 2) % int(chain)});
        clauses.push_back({X + (i + 5) % int(chain), -(X + i), X + i + 1});
    }
    ASSERT_GT(clauses.size(), 400000u);

    CHECK_PROGRAM p = toCheckProgram(clauses, atoms);
    std::vector<char> model(p.mask.size(), 0);
    ASSERT_TRUE(satSolve(p.rules, p.constraints, p.mask.data(), model.data(), model.size()));
    EXPECT_TRUE(satisfiedBy(clauses, atoms, model));

    // A unit at the head of the chain propagates it during the initial
    // propagation; a unit forbidding its end then makes it unsatisfiable.
    clauses.push_back({X});
    p = toCheckProgram(clauses, atoms);
    ASSERT_TRUE(satSolve(p.rules, p.constraints, p.mask.data(), model.data(), model.size()));
    EXPECT_TRUE(satisfiedBy(clauses, atoms, model));
    for (int i = 0; i < int(chain); ++i) ASSERT_EQ(model[atoms[size_t(X + i) - 1]], 1);
    clauses.push_back({-(X + int(chain) - 1)});
    p = toCheckProgram(clauses, atoms);
    EXPECT_FALSE(satSolve(p.rules, p.constraints, p.mask.data(), model.data(), model.size()));

    // And a small clause set afterwards is solved as before.
    unsigned satisfiable = 0;
    checkAgainstExhaustiveSearch({{1, 2}, {-1, 2}, {1, -2}}, 2, satisfiable);
    EXPECT_EQ(satisfiable, 1u);
}

}  // namespace
