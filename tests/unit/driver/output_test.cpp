// The answer-set printers: printModel (order, filters, hidden atoms, the
// model part), the cost line, the answers of a non-ground query, and the
// brave and cautious callbacks when no search ran.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/cost.h"
#include "core/ground_atom.h"
#include "core/program.h"
#include "core/settings.h"
#include "driver/output.h"
#include "driver/query.h"
#include "input/parse_state.h"
#include "input/reader.h"
#include "modelgen/ginterpret.h"
#include "parse_helpers.h"
#include "program_reset.h"

using namespace quarn;

namespace {

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        test_support::resetProgram();
        Interpretation.positive.clear();
        Interpretation.undefined.clear();
        FilterPredicates.clear();
        PositiveFilterPredicates.clear();
        FactsInOutput = true;
        ObjectsUsed = false;
        PrintWitness = false;
        Silent = false;
        FRONTEND = FRONTEND_PLAIN;
        QueryGround = true;
        GroundQueryAsRule = false;
        QueryVerdictPrinted = false;
        QueryAnswers.reset();
        ExportPending = false;  // no "#export" directive in these programs
        GroundAtomCount = GroundAtomsTable.size();
    }

    static void read(const std::string& text) { test_support::readRuleFile(text, "o.dl"); }

    // An atom of a predicate already read, with constant arguments.
    static ATOM atom(const std::string& name, const std::vector<std::string>& args = {}) {
        std::vector<TERM> terms;
        for (const std::string& a : args) terms.push_back(TERM::constant(a.c_str()));
        const auto [p, found] = PredicatesTable.find(name);
        EXPECT_TRUE(found) << name;
        return ATOM(p, terms);
    }

    static std::string model(const VATOMSET& trueAtoms, const GINTERPRET* m = nullptr) {
        std::ostringstream out;
        printModel(out, trueAtoms, m);
        return out.str();
    }
};

TEST_F(OutputTest, PrintModelListsFactsThenTrueAtomsThenModelAtoms) {
    // Predicates print in the order their names were first seen, atoms of
    // one predicate in the order of terms (constants by first appearance).
    read("r(b). r(a). q(z). p(c) :- r(c). s :- p(c).");
    VATOMSET trueAtoms;
    trueAtoms.add(atom("p", {"c"}));
    EXPECT_EQ(model(trueAtoms), "{r(b), r(a), q(z), p(c)}");

    // Atoms true in the model follow in ground-atom number order; hidden
    // predicates never show.
    GroundAtomsFrozen = false;
    const GATOM s(atom("s"));
    // An auxiliary predicate of the system: hidden by its name.
    const GATOM hidden(ATOM("aux#1", PREDICATE_NAMES::IDB));
    GroundAtomCount = GroundAtomsTable.size();
    GINTERPRET m(size_t(GroundAtomCount), 0);
    m.setValueSilently(s.getIndex(), TruthValue::TRUE_BY_CHOICE);
    m.setValueSilently(hidden.getIndex(), TruthValue::TRUE);
    EXPECT_EQ(model(trueAtoms, &m), "{r(b), r(a), q(z), p(c), s}");
    // Must-be-true is not true yet.
    m.setValueSilently(s.getIndex(), TruthValue::MUST_BE_TRUE);
    EXPECT_EQ(model(trueAtoms, &m), "{r(b), r(a), q(z), p(c)}");

    FactsInOutput = false;
    EXPECT_EQ(model(trueAtoms), "{p(c)}");
    EXPECT_EQ(model(VATOMSET()), "{}");
}

TEST_F(OutputTest, PrintModelAppliesTheOutputFilters) {
    read("p(a). -p(b). q(a). -q(b). r(a).");
    struct Case {
        std::vector<std::string> filter;
        std::vector<std::string> positiveFilter;
        const char* expected;
    };
    const Case cases[] = {
        {{}, {}, "{p(a), -p(b), q(a), -q(b), r(a)}"},
        // "-filter=" admits a predicate with its strong negation.
        {{"p"}, {}, "{p(a), -p(b)}"},
        // "-pfilter=" admits the positive predicate only.
        {{}, {"q"}, "{q(a)}"},
        {{"r"}, {"p"}, "{p(a), r(a)}"},
        {{"none"}, {}, "{}"},
    };
    for (const Case& c : cases) {
        FilterPredicates = {c.filter.begin(), c.filter.end()};
        PositiveFilterPredicates = {c.positiveFilter.begin(), c.positiveFilter.end()};
        EXPECT_EQ(model(VATOMSET()), c.expected);
    }
}

// The answer set as printed atom by atom through the atoms' own printing,
// which printModel must match byte for byte.
std::string atomByAtom(const VATOMSET& trueAtoms, const GINTERPRET* m) {
    std::ostringstream out;
    out << '{';
    bool printed = false;
    auto show = [&](const ATOM& a) {
        if (a.isCensored()) return;
        if (printed) out << ", ";
        if (ObjectsUsed)
            a.printWithoutObjectID(out);
        else
            out << a;
        printed = true;
    };
    auto showAll = [&](const VATOMSET& atoms) {
        for (size_t p = 0; p < atoms.size(); ++p)
            for (const ATOM& a : atoms[p]) show(a);
    };
    if (FactsInOutput) showAll(EDB);
    showAll(trueAtoms);
    if (m)
        for (uint32_t i = 0; i < GroundAtomCount; ++i)
            if (isTrueValue((*m)[i])) show(GroundAtomsTable.get(i));
    out << '}';
    return out.str();
}

TEST_F(OutputTest, LargeAnswerSetsPrintAsTheirAtomsDo) {
    // Several blocks of output: integers of both signs, quoted strings with
    // backslashes and a line end, function terms, lists, strong negation, an argument-free
    // atom, facts (flat sets), given atoms and atoms of the model.
    std::string program = "go. -p(x, 0, \"two\nlines\").\n";
    for (int i = 0; i < 4000; ++i) {
        const std::string n = std::to_string(i * 7919);
        program += "p(o" + std::to_string(i % 50) + ", " + n + ", \"s\\\\" + n + "\\n\"). ";
        program += "q(f(" + n + ", [a, " + n + ", [b]]), g(h), [" + n + "|[c]]).\n";
    }
    program += "t(X) :- p(o1, X, Y).\n";
    read(program);
    VATOMSET trueAtoms;
    for (int i = 0; i < 3000; ++i)
        trueAtoms.add(ATOM(PredicatesTable.find("t").first, {TERM::integer(i - 1500)}));
    GroundAtomsFrozen = false;
    std::vector<GATOM> ground;
    for (int i = 0; i < 2000; ++i)
        ground.emplace_back(ATOM(PredicatesTable.find("t").first, {TERM::integer(5000 - 3 * i)}));
    GroundAtomCount = GroundAtomsTable.size();
    GINTERPRET m(size_t(GroundAtomCount), 0);
    for (size_t i = 0; i < ground.size(); i += 3) m.setValueSilently(ground[i].getIndex(), TruthValue::TRUE);

    struct Case {
        std::vector<std::string> filter;
        bool objects;
    } cases[] = {{{}, false}, {{}, true}, {{"p"}, false}, {{"p", "t"}, true}, {{"q"}, true}};
    for (const Case& c : cases) {
        FilterPredicates = {c.filter.begin(), c.filter.end()};
        ObjectsUsed = c.objects;
        const std::string expected = atomByAtom(trueAtoms, &m);
        EXPECT_EQ(model(trueAtoms, &m), expected) << c.filter.size() << " filtered, objects " << c.objects;
        if (c.filter.empty()) {
            EXPECT_GT(expected.size(), size_t(1) << 18);
        }
    }
}

TEST_F(OutputTest, CostLineShowsTotalsInThousandthsPerLevel) {
    struct Case {
        std::vector<uint64_t> totals;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "Cost ([Weight:Level]): <0>\n"},
        {{3000}, "Cost ([Weight:Level]): <[3:1]>\n"},
        {{3500}, "Cost ([Weight:Level]): <[3.500:1]>\n"},
        {{3050}, "Cost ([Weight:Level]): <[3.050:1]>\n"},
        {{7}, "Cost ([Weight:Level]): <[0.007:1]>\n"},
        {{0, 0}, "Cost ([Weight:Level]): <[0:1],[0:2]>\n"},
        {{1050, 2000}, "Cost ([Weight:Level]): <[1.050:1],[2:2]>\n"},
        {{4294967295u}, "Cost ([Weight:Level]): <[4294967.295:1]>\n"},
        // Totals beyond 32 bits: ten weights of 2147483, and of 2147483.647.
        {{21474830000u, 4294967296u}, "Cost ([Weight:Level]): <[21474830:1],[4294967.296:2]>\n"},
        {{21474836470u}, "Cost ([Weight:Level]): <[21474836.470:1]>\n"},
    };
    for (const Case& c : cases) {
        COST cost(unsigned(c.totals.size()));
        for (size_t i = 0; i < c.totals.size(); ++i) cost[i] = c.totals[i];
        std::ostringstream out;
        out.fill('*');  // the remainder's zeros must not depend on the stream's fill
        printCostLine(out, cost);
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST_F(OutputTest, QueryAnswersListTrueAtomsThenModelAnswers) {
    FRONTEND = FRONTEND_BRAVE;
    read("p(a). p(b). p(c). p(X)?");
    unsigned added = 0;
    ASSERT_TRUE(prepareQuery(&added));
    // "#query(b)" true after instantiation; "#query(c)" and "#query(a)"
    // ground atoms, only "#query(a)" among the answers.
    const auto [query, found] = PredicatesTable.find(QueryPredicateName);
    ASSERT_TRUE(found);
    VATOMSET trueAtoms;
    trueAtoms.add(ATOM(query, {TERM::constant("b")}));
    GroundAtomsFrozen = false;
    const GATOM c(ATOM(query, {TERM::constant("c")}));
    const GATOM a(ATOM(query, {TERM::constant("a")}));
    const GATOM other(atom("p", {"a"}));
    GroundAtomCount = GroundAtomsTable.size();
    std::vector<unsigned char> answers(size_t(GroundAtomCount), QueryAnswerFalse);
    answers[a.getIndex()] = QueryAnswerTrue;
    answers[other.getIndex()] = QueryAnswerTrue;  // not a "#query" atom: never an answer
    std::ostringstream out;
    printQueryAnswers(out, trueAtoms, answers);
    EXPECT_EQ(out.str(), "b\na\n");
    (void)c;
}

TEST_F(OutputTest, GroundVerdictsWithoutSearch) {
    struct Case {
        int mode;
        bool witness;
        bool silent;
        const char* expected;
    };
    const Case cases[] = {
        {FRONTEND_BRAVE, false, false, "a, not b is bravely true.\n\n"},
        {FRONTEND_BRAVE, false, true, "a, not b is bravely true.\n"},
        {FRONTEND_BRAVE, true, false, "a, not b is bravely true, evidenced by {a}\n\n"},
        {FRONTEND_CAUTIOUS, false, false, "a, not b is cautiously false.\n"},
        {FRONTEND_CAUTIOUS, true, false, "a, not b is cautiously false, evidenced by {a}\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        FRONTEND = c.mode;
        PrintWitness = c.witness;
        Silent = c.silent;
        read("a. a, not b?");
        MODEL_CALLBACK callback = c.mode == FRONTEND_BRAVE ? braveCallback : cautiousCallback;
        ::testing::internal::CaptureStdout();
        VATOMSET none;
        const bool goOn = callback(nullptr, &none, nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expected);
        EXPECT_FALSE(goOn);  // one answer set decides a ground query
        EXPECT_TRUE(QueryVerdictPrinted);
    }
}

TEST_F(OutputTest, NonGroundQueryWithoutSearchStartsWithNoAnswer) {
    for (int mode : {int(FRONTEND_BRAVE), int(FRONTEND_CAUTIOUS)}) {
        SetUp();
        FRONTEND = mode;
        read("p(a). p(X)?");
        unsigned added = 0;
        ASSERT_TRUE(prepareQuery(&added));
        GroundAtomsFrozen = false;
        (void)GATOM(atom("p", {"a"}));
        GroundAtomCount = GroundAtomsTable.size();
        MODEL_CALLBACK callback = mode == FRONTEND_BRAVE ? braveCallback : cautiousCallback;
        ::testing::internal::CaptureStdout();
        VATOMSET none;
        EXPECT_TRUE(callback(nullptr, &none, nullptr));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        ASSERT_TRUE(QueryAnswers);
        EXPECT_EQ(QueryAnswers->size(), size_t(GroundAtomCount));
        for (unsigned char v : *QueryAnswers) EXPECT_EQ(v, QueryAnswerFalse);
        EXPECT_FALSE(QueryVerdictPrinted);
    }
}

}  // namespace
