// The printed well-founded model ("-wf") and deterministic consequences
// ("-det"), and the generator's statistics lines, as golden strings.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "core/settings.h"
#include "modelgen_support.h"

using namespace quarn;

namespace {

constexpr int HCF = MODEL_GENERATOR::MODE_HCF;
constexpr int MC = MODEL_GENERATOR::MODE_MODEL_CHECK;
constexpr int GUS = MODEL_GENERATOR::MODE_GUS;

bool countModel(MODEL_GENERATOR* generator, VATOMSET*, GINTERPRET*) {
    ++generator->modelsPrinted;
    return true;
}

class PrintedTest : public ::testing::Test {
protected:
    void TearDown() override { resetOptions(); }

    std::unique_ptr<MODEL_GENERATOR> generator(GROUND_PROGRAM& p, int flags = HCF | MC | GUS) {
        return std::make_unique<MODEL_GENERATOR>(&p.rules, &p.constraints, &p.weakConstraints, nullptr, &edb,
                                                 &trueAtoms, &all, nullptr, flags, countModel, nullptr, false,
                                                 nullptr, false, false, false, false, 0, 0, none, none);
    }
    // What PrintWellFoundedModel writes on standard output.
    std::string printed(std::string_view program, bool wf) {
        GROUND_PROGRAM p(program);
        auto g = generator(p);
        std::ostringstream out;
        std::streambuf* old = std::cout.rdbuf(out.rdbuf());
        g->PrintWellFoundedModel(wf);
        std::cout.rdbuf(old);
        return out.str();
    }

    VATOMSET edb, trueAtoms;
    const int all = 0;
    const std::vector<unsigned> none;
};

TEST_F(PrintedTest, WellFoundedModelAndDeterministicConsequences) {
    const char* program = "fa. fb :- fa. fc :- not fb. fd :- not fe. fe :- not fd.";
    EXPECT_EQ(printed(program, true), "True: {fa, fb}\nUndefined: {fd, fe}\n");
    EXPECT_EQ(printed(program, false), "{fa, fb}\n");

    // Facts come first, then the atoms true after instantiation; "-nofacts"
    // leaves the facts out.
    edb.add(ATOM("fact1", PREDICATE_NAMES::EDB));
    trueAtoms.add(ATOM("true1", PREDICATE_NAMES::IDB));
    GroundAtomCount = GroundAtomsTable.size();
    EXPECT_EQ(printed(program, true), "True: {fact1, true1, fa, fb}\nUndefined: {fd, fe}\n");
    FactsInOutput = false;
    EXPECT_EQ(printed(program, false), "{true1, fa, fb}\n");
}

TEST_F(PrintedTest, ConstraintsInferOnlyForDeterministicConsequences) {
    // ":- not gd." makes gd must-be-true, which its only rule then supports.
    const char* program = "gd :- not ge. ge :- not gd. :- not gd.";
    EXPECT_EQ(printed(program, false), "{gd}\n");
    EXPECT_EQ(printed(program, true), "True: {}\nUndefined: {gd, ge}\n");
    // A constraint violated outright is a conflict either way: nothing printed.
    EXPECT_EQ(printed("ha. :- ha.", false), "");
    EXPECT_EQ(printed("ha. :- ha.", true), "");
    EXPECT_EQ(printed("hb :- not hb.", false), "{}\n");
    EXPECT_EQ(printed("hb :- not hb.", true), "True: {}\nUndefined: {hb}\n");
    // A positive loop without outside support is unfounded: false, not undefined.
    EXPECT_EQ(printed("hc :- hd. hd :- hc. he :- not hc.", true), "True: {he}\nUndefined: {}\n");
}

TEST_F(PrintedTest, SearchStatistics) {
    struct CASE {
        const char* program;
        int level;
        const char* expected;
    };
    const CASE cases[] = {
        {"ja. jb :- ja.", 1,
         "Maximum recursion level   : 0\nChoice Points             : 0\nAnswer sets printed       : 1\n"},
        {"ka. :- ka.", 1,
         "Maximum recursion level   : n/a (inconsistency in well-founded computation)\n"
         "Answer sets printed       : 0\n"},
        // la is looked ahead both ways; lb, its partner in the disjunction,
        // takes la's results without lookaheads of its own.
        {"la v lb.", 2,
         "Maximum recursion level   : 1\n"
         "         Reached level   1: 1 times\n"
         "=> Consistent choices     : 1\n"
         "Inconsistent choices      : 0\n"
         "Choice Points             : 1\n"
         "Lookaheads performed      : 2\n"
         " Inconsistent lookaheads  : 0\n"
         " Pruning lookaheads       : 0\n"
         "Choice Points (internal)  : 1\n"
         "Partial checks forwards   : 0\n"
         "         forwards (failed): 0\n"
         "Partial checks backtracking: 0\n"
         "      backtracking (quick): 0\n"
         "Answer set candidates     : 2\n"
         "Total model checks        : 0\n"
         "Answer sets computed      : 2\n"
         "\n"
         "Answer sets printed       : 2\n"},
    };
    for (const CASE& c : cases) {
        StatisticsLevel = c.level;
        GROUND_PROGRAM p(c.program);
        auto g = generator(p);
        g->Run();
        std::ostringstream out;
        g->printSearchStatistics(out);
        EXPECT_EQ(out.str(), c.expected) << c.program;
    }

    // After the well-founded printer no search level was entered.
    StatisticsLevel = 1;
    GROUND_PROGRAM p("ma. mb :- not ma.");
    auto g = generator(p);
    std::ostringstream ignored, out;
    std::streambuf* old = std::cout.rdbuf(ignored.rdbuf());
    g->PrintWellFoundedModel(false);
    std::cout.rdbuf(old);
    g->printSearchStatistics(out);
    EXPECT_EQ(out.str(), "Maximum recursion level   : n/a (initial partial model check failed)\n"
                         "Answer sets printed       : 0\n");
}

// The generator built only for the statistics (empty program, flag word 2)
// prints zero timings.
TEST_F(PrintedTest, TimingsOfAGeneratorThatNeverRan) {
    StatisticsLevel = 1;
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    std::vector<GWEAKCONSTRAINT> weak;
    MODEL_GENERATOR g(&rules, &constraints, &weak, nullptr, nullptr, nullptr, &all, nullptr, MC, nullptr, nullptr,
                      false, nullptr, false, false, false, false, 0, 0, none, none);
    std::ostringstream out;
    g.printTimings(out);
    EXPECT_EQ(out.str(), "Model Generator time      : 0.000000\n"
                         "Model Checker time        : 0.000000\n"
                         " Total Model Check time   : 0.000000\n"
                         " Partial Model Check time : 0.000000\n");
}

}  // namespace
