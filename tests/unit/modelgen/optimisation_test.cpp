// Weak-constraint optimisation: random head-cycle-free programs with weak
// constraints over several levels, whose answer sets and costs the
// brute-force oracle gives, searched as the driver searches them (a run,
// then the best model reported or a second run with the optimum as bound),
// under the options that change what is reported: none, "-n=1",
// "-wctrace" and "-costbound=".
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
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
constexpr int MC = MODEL_GENERATOR::MODE_MODEL_CHECK;
constexpr int GUS = MODEL_GENERATOR::MODE_GUS;

class OptimisationTest : public ::testing::Test {
protected:
    void TearDown() override { resetOptions(); }
};

// The cost of a model: the weights of the weak constraints it violates.
COST costOf(const GROUND_PROGRAM& p, const GMODEL& model) {
    COST cost(p.levels);
    auto isTrue = [&model](GATOM a) { return std::binary_search(model.begin(), model.end(), a.getIndex()); };
    for (const GWEAKCONSTRAINT& w : p.weakConstraints) {
        bool violated = true;
        for (const GLITERAL& l : w.getBody())
            if (isTrue(l.getAtom()) == l.isNegative()) violated = false;
        if (violated) cost.add(unsigned(w.getLevel().getInt()), uint32_t(w.getWeight().getInt()));
    }
    return cost;
}

// One answer set as the callback saw it.
struct REPORT {
    GMODEL model;
    COST cost;
    bool optimal = false;  // the generator's optimumFound at the report
};

struct OPTIMISE {
    int flags = HCF | MC | GUS;
    int maxModels = 0;
    bool trace = false;
    std::optional<COST> costBound;  // "-costbound="
    MODEL_CALLBACK candidateCallback = nullptr;
};

std::vector<REPORT>* Reports = nullptr;

// Records the answer set and counts it as the driver's callback does: only
// an answer set of final cost is printed and counted against the limit.
bool record(MODEL_GENERATOR* generator, VATOMSET*, GINTERPRET* model) {
    REPORT r;
    for (uint32_t a = 0; a < model->size(); ++a)
        if (model->isTrue(GATOM::fromIndex(a))) r.model.push_back(a);
    r.cost = model->getCost();
    r.optimal = generator->optimumFound;
    Reports->push_back(r);
    if (r.optimal) {
        ++generator->modelsPrinted;
        if (generator->maxModels != 0 && generator->modelsPrinted == unsigned(generator->maxModels))
            generator->searchState = MODEL_GENERATOR::SEARCH_STOP;
    }
    return true;
}

// The driver's search with weak constraints: one run; when it ended without
// proving the optimum but with a best model, that model is final: reported
// at once when one answer set is wanted, else every answer set of its cost
// is found by a second run.
std::vector<REPORT> optimise(GROUND_PROGRAM& p, const OPTIMISE& how) {
    std::vector<REPORT> reports;
    Reports = &reports;
    VATOMSET edb, trueAtoms;
    const COST bound = how.costBound ? *how.costBound : COST(p.levels, COST::NO_BOUND);
    const COST base(p.levels);
    const std::vector<unsigned> none;
    MODEL_GENERATOR generator(&p.rules, &p.constraints, &p.weakConstraints, nullptr, &edb, &trueAtoms,
                              &how.maxModels, &bound, how.flags, record, how.candidateCallback, false, &base,
                              !p.weakConstraints.empty(), !p.weakConstraints.empty(), how.trace,
                              how.costBound.has_value(), p.levels, 0, none, none);
    generator.Run();
    if (!generator.optimumFound && generator.bestModel) {
        generator.optimumFound = true;
        if (how.maxModels == 1) {
            record(&generator, &trueAtoms, generator.bestModel.get());
        } else {
            generator.referenceCost = base;
            generator.Run();
        }
    }
    Reports = nullptr;
    return reports;
}

std::string costText(const COST& c) {
    std::ostringstream text;
    text << '<';
    for (unsigned i = 0; i < c.getLevels(); ++i) text << (i ? "," : "") << c[i] / 1000;
    text << '>';
    return text.str();
}

// ---- Hand-made cases -----------------------------------------------------------

// Costs compare from the highest level down; equal optimal answer sets are
// all reported; the optimum of a run that found a better model last is
// confirmed by the second run.
TEST_F(OptimisationTest, BestModelsOfSmallPrograms) {
    struct CASE {
        const char* program;
        std::vector<std::string> best;  // sorted
        const char* cost;
    };
    const CASE cases[] = {
        {"o1 v o2. :~ o1. [2:1] :~ o2. [1:1]", {"{o2}"}, "<1>"},
        {"o1 v o2. :~ o1. [1:2] :~ o2. [5:1]", {"{o2}"}, "<5,0>"},
        {"o1 v o2. :~ o1. [1:1] :~ o2. [1:1]", {"{o1}", "{o2}"}, "<1>"},
        {"o1 v o2 v o3. :~ o1. [3:1] :~ o2. [1:1] :~ o3, o4. [1:1] :~ o3, not o4. [2:1] o4 :- o3.", {"{o2}", "{o3, o4}"}, "<1>"},
        // Each violated weak constraint adds its weight at its own level.
        {"o1 v o2. o3 v o4. :~ o1. [1:2] :~ o3. [4:1] :~ o4. [3:1] :~ o2, o4. [1:2]", {"{o2, o3}"}, "<4,0>"},
    };
    for (const CASE& c : cases) {
        GROUND_PROGRAM p(c.program);
        std::vector<std::string> best;
        for (const REPORT& r : optimise(p, {})) {
            EXPECT_TRUE(r.optimal) << c.program;
            EXPECT_EQ(costText(r.cost), c.cost) << c.program;
            best.push_back(modelText(r.model));
        }
        std::sort(best.begin(), best.end());
        EXPECT_EQ(best, c.best) << c.program;
    }
}

// While the optimum is sought a violation reaching the bound is forbidden;
// under "-costbound=" one that equals the bound is allowed.
TEST_F(OptimisationTest, TheBoundIsStrictUntilTheOptimumIsFixed) {
    GROUND_PROGRAM p("o1 v o2. :~ o1. [2:1] :~ o2. [1:1]");
    std::vector<std::string> within;
    OPTIMISE how;
    how.costBound = COST(1, 1000);
    for (const REPORT& r : optimise(p, how)) within.push_back(modelText(r.model));
    EXPECT_EQ(within, std::vector<std::string>{"{o2}"});
    how.costBound = COST(1, 2000);
    within.clear();
    for (const REPORT& r : optimise(p, how)) within.push_back(modelText(r.model));
    std::sort(within.begin(), within.end());
    EXPECT_EQ(within, (std::vector<std::string>{"{o1}", "{o2}"}));
}

// ---- Random programs against the oracle --------------------------------------------

void makeAtoms() {
    for (unsigned i = 0; i < 12; ++i) {
        std::string name = "x";
        name += std::to_string(i);
        atomNamed(name);
    }
}

// A random head-cycle-free program over x0.. with one to four weak
// constraints of weights 1 to 3 on levels 1 to `maxLevel`.
GROUND_PROGRAM randomProgram(std::mt19937& rng, unsigned n, unsigned maxLevel) {
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    for (;;) {
        std::ostringstream text;
        const unsigned ruleCount = 1 + pick(2 * n);
        for (unsigned r = 0; r < ruleCount; ++r) {
            const unsigned headSize = pick(10) < 4 ? 2 + pick(2) : 1;
            std::set<unsigned> head;
            while (head.size() < std::min(headSize, n)) head.insert(pick(n));
            bool first = true;
            for (unsigned h : head) text << (first ? "" : " v ") << "x" << h, first = false;
            const unsigned bodySize = pick(3);
            for (unsigned b = 0; b < bodySize; ++b)
                text << (b == 0 ? " :- " : ", ") << (pick(10) < 4 ? "not " : "") << "x" << pick(n);
            text << ". ";
        }
        if (pick(3) == 0) text << ":- " << (pick(2) ? "not " : "") << "x" << pick(n) << ", x" << pick(n) << ". ";
        const unsigned weakCount = 1 + pick(4);
        for (unsigned w = 0; w < weakCount; ++w) {
            const unsigned size = 1 + pick(2);
            for (unsigned b = 0; b < size; ++b)
                text << (b == 0 ? ":~ " : ", ") << (pick(10) < 3 ? "not " : "") << "x" << pick(n);
            text << ". [" << 1 + pick(3) << ":" << 1 + pick(maxLevel) << "] ";
        }
        GROUND_PROGRAM p(text.str());
        const DEPGRAPH<GATOM> graph(p.rules, {}, 0);
        if (graph.isHCF()) return p;
    }
}

std::string programText(const GROUND_PROGRAM& p) {
    std::ostringstream out;
    for (const GRULE& r : p.rules) out << r << " ";
    for (const GCONSTRAINT& c : p.constraints) out << c << " ";
    for (const GWEAKCONSTRAINT& w : p.weakConstraints) out << w << " ";
    return out.str();
}

std::set<GMODEL> modelsOf(const std::vector<REPORT>& reports, bool optimal) {
    std::set<GMODEL> models;
    for (const REPORT& r : reports)
        if (r.optimal == optimal) models.insert(r.model);
    return models;
}

// Every report is one of the answer sets, with its own cost, and no answer
// set is reported twice as final.
void expectSound(const std::vector<REPORT>& reports, const std::map<GMODEL, COST>& answerSets,
                 const std::string& where) {
    size_t finals = 0;
    for (const REPORT& r : reports) {
        const auto it = answerSets.find(r.model);
        ASSERT_NE(it, answerSets.end()) << where << ": not an answer set " << modelText(r.model);
        EXPECT_EQ(costText(r.cost), costText(it->second)) << where << " " << modelText(r.model);
        if (r.optimal) ++finals;
    }
    EXPECT_EQ(finals, modelsOf(reports, true).size()) << where << ": a final answer set reported twice";
}

TEST_F(OptimisationTest, RandomProgramsReportExactlyTheBestModels) {
    std::mt19937 rng(4711);
    makeAtoms();
    unsigned improved = 0, severalBest = 0, bounded = 0;
    for (int round = 0; round < 3000; ++round) {
        GROUND_PROGRAM p = randomProgram(rng, 3 + unsigned(round % 8), 1 + unsigned(round % 3));
        const std::string text = programText(p);
        std::map<GMODEL, COST> answerSets;
        for (const GMODEL& m : bruteForceAnswerSets(p.rules, p.constraints)) answerSets[m] = costOf(p, m);
        std::set<GMODEL> best;
        for (const auto& [m, c] : answerSets) {
            if (!best.empty() && compare(c, answerSets[*best.begin()]) > 0) continue;
            if (!best.empty() && compare(c, answerSets[*best.begin()]) < 0) best.clear();
            best.insert(m);
        }
        if (best.size() > 1) ++severalBest;

        // Without options: exactly the best models, all final.
        std::vector<REPORT> reports = optimise(p, {});
        expectSound(reports, answerSets, text);
        ASSERT_EQ(modelsOf(reports, true), best) << text;
        ASSERT_TRUE(modelsOf(reports, false).empty()) << text;

        // The same with "--pospts", and without unfounded-set propagation
        // (the oracle standing in for the model check).
        NegativePossiblyTrue = false;
        ASSERT_EQ(modelsOf(optimise(p, {}), true), best) << text << " --pospts";
        NegativePossiblyTrue = true;
        setOracleProgram(&p);
        OPTIMISE noGus;
        noGus.flags = HCF | MC;
        noGus.candidateCallback = oracleCandidateCheck;
        ASSERT_EQ(modelsOf(optimise(p, noGus), true), best) << text << " --noGUS";

        // "-n=1": one best model.
        OPTIMISE one;
        one.maxModels = 1;
        reports = optimise(p, one);
        expectSound(reports, answerSets, text + " -n=1");
        ASSERT_EQ(reports.size(), best.empty() ? 0u : 1u) << text << " -n=1";
        if (!best.empty()) {
            ASSERT_TRUE(reports[0].optimal && best.count(reports[0].model)) << text << " -n=1";
        }

        // "-wctrace": the improving models as found, each strictly cheaper
        // than the one before, then the best models.
        OPTIMISE trace;
        trace.trace = true;
        reports = optimise(p, trace);
        expectSound(reports, answerSets, text + " -wctrace");
        ASSERT_EQ(modelsOf(reports, true), best) << text << " -wctrace";
        std::optional<COST> previous;
        for (const REPORT& r : reports) {
            if (r.optimal) continue;
            if (previous) {
                ASSERT_LT(compare(r.cost, *previous), 0) << text << " -wctrace";
            }
            previous = r.cost;
        }
        if (previous) ++improved;

        // "-costbound=": every answer set whose cost is not above the bound,
        // here mostly the cost of some answer set, sometimes lowered or
        // unbounded at one level.
        COST bound(p.levels, COST::NO_BOUND);
        if (!answerSets.empty()) {
            auto it = answerSets.begin();
            std::advance(it, rng() % answerSets.size());
            bound = it->second;
            const unsigned at = unsigned(rng() % p.levels);
            if (rng() % 4 == 0) bound[at] = COST::NO_BOUND;
            else if (rng() % 3 == 0 && bound[at] >= 1000) bound[at] -= 1000;
        }
        OPTIMISE within;
        within.costBound = bound;
        std::set<GMODEL> expected;
        for (const auto& [m, c] : answerSets)
            if (compare(c, bound) <= 0) expected.insert(m);
        if (!expected.empty() && expected.size() < answerSets.size()) ++bounded;
        reports = optimise(p, within);
        expectSound(reports, answerSets, text + " -costbound=" + costText(bound));
        ASSERT_EQ(modelsOf(reports, true), expected) << text << " -costbound=" << costText(bound);
    }
    // The random programs meet the interesting situations.
    EXPECT_GT(improved, 100u);
    EXPECT_GT(severalBest, 100u);
    EXPECT_GT(bounded, 100u);
}

}  // namespace
