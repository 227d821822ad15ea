// Object inheritance rewriting: the rewritten program of small object
// programs, and the answer sets of the whole system for a table of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/inheritance.h"
#include "core/object.h"
#include "core/program.h"
#include "parse_helpers.h"
#include "support/run_quarn.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

class InheritanceTest : public ReaderTest {
protected:
    // Reads the program, rewrites the objects and answers the facts, the
    // rules, the constraints and any weak constraints, separated by " | ".
    std::string rewrite(const std::string& text) {
        const Parsed p = parseText(text);
        EXPECT_EQ(p.errors, 0) << text << "\n" << p.err;
        ::testing::internal::CaptureStderr();
        rewriteInheritance(Objects);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "") << text;
        const std::string weak = weakConstraintsText();
        return edbText() + " | " + idbText() + " | " + constraintsText() + (weak.empty() ? "" : " | " + weak);
    }
};

struct Case {
    const char* program;
    const char* rewritten;
};

TEST_F(InheritanceTest, RewrittenPrograms) {
    const Case cases[] = {
        // One precedence fact per ancestor; predicates without complement
        // keep their arity.
        {"a { x. } b : a { y. } c : b { z. }", "x. y. z. __prec(b,a). __prec(c,a). __prec(c,b). |  | "},
        // Every positive literal of a complementary predicate may hold in
        // any object: fresh variables above the body's. A negative one holds
        // in no object: one "__proj" rule, made once.
        {"p(a). -p(b). q(a). h(X) :- q(X), not p(X). g(X) :- p(X), -p(X), not p(X). o {}",
         "p(#defaultobject,a). -p(#defaultobject,b). q(a). | "
         "h(_0) :- q(_0), not __projp(_0). g(_0) :- p(_1,_0), -p(_2,_0), not __projp(_0). "
         "__projp(_0) :- p(_1,_0). | "},
        // A rule whose head a descendant contradicts gets the override test;
        // the rule saying when it is blocked comes first.
        {"q(a). r(a). o1 { p(X) :- q(X). } o2 : o1 { -p(X) :- r(X). }",
         "q(a). r(a). __prec(o2,o1). | "
         "__ovrp(o1,_0) :- -p(_1,_0), __prec(_1,o1). "
         "__ovr0(o1,_0) :- __ovrp(o1,_0). p(o1,_0) :- q(_0), not __ovr0(o1,_0). "
         "-p(o2,_0) :- r(_0). | "},
        // A disjunctive rule gets it only when every head atom is overridden.
        {"o1 { p(a) v s(a). p(b) v -s(b). } o2 : o1 { -p(a). -p(b). s(b). }",
         "-p(o2,a). -p(o2,b). __prec(o2,o1). | "
         "__ovrp(o1,_0) :- -p(_1,_0), __prec(_1,o1). __ovrp(o1,_0) :- -p(_1,_0), __prec(_1,o1). "
         "__ovr-s(o1,_0) :- s(_1,_0), __prec(_1,o1). p(o1,a) v s(o1,a). "
         "__ovr1(o1,b,b) :- __ovrp(o1,b), __ovr-s(o1,b). p(o1,b) v -s(o1,b) :- not __ovr1(o1,b,b). "
         "s(o2,b). | "},
        // A fact that a descendant contradicts is rewritten like a rule.
        {"o1 { p(a). p(b). } o2 : o1 { -p(a). }",
         "-p(o2,a). __prec(o2,o1). | "
         "__ovrp(o1,_0) :- -p(_1,_0), __prec(_1,o1). "
         "__ovr2(o1,a) :- __ovrp(o1,a). p(o1,a) :- not __ovr2(o1,a). p(o1,b). | "},
        // Inside aggregates and in weak constraints a literal holds when it
        // holds in some object.
        {"p(a). -p(b). o {} c(N) :- #count{X : p(X)} = N. :~ p(X), not -p(X). [1:1]",
         "p(#defaultobject,a). -p(#defaultobject,b). | "
         "c(_0) :- _0 <= #count{_1 : __projp(_1)} <= _0. __projp(_0) :- p(_1,_0). "
         "__proj-p(_0) :- -p(_1,_0). |  | :~ __projp(_0), not __proj-p(_0). [1000:1]"},
        // Constraints get fresh object variables: any two objects disagree.
        {"p(a). -p(b). o {} :- p(X), -p(X).", "p(#defaultobject,a). -p(#defaultobject,b). |  | :- p(_1,_0), -p(_2,_0)."},
    };
    for (const Case& c : cases) {
        resetProgram();
        EXPECT_EQ(rewrite(c.program), c.rewritten) << c.program;
    }
}

// The ancestors as the rewriting once listed them: through the parents
// along every path, the same ancestor as often as it is reached.
void precedenceAlongEveryPath(const std::string& object, const std::vector<unsigned>* parents,
                              std::set<std::string>& facts) {
    if (!parents) return;
    for (unsigned q : *parents) {
        facts.insert("__prec(" + object + "," + Objects[q].objectTerm.getName() + ").");
        precedenceAlongEveryPath(object, Objects[q].parents.get(), facts);
    }
}

TEST_F(InheritanceTest, PrecedenceFactsOfRandomHierarchiesListEveryAncestor) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        resetProgram();
        // Each object inherits from a few earlier ones, in any order; some
        // objects are reached along several paths, some not at all.
        const unsigned n = 2 + unsigned(random() % 9);
        std::string text;
        for (unsigned k = 0; k < n; ++k) {
            std::vector<unsigned> parents;
            for (unsigned j = 0; j < k; ++j)
                if (random() % 3 == 0) parents.push_back(j);
            std::shuffle(parents.begin(), parents.end(), random);
            text += "o" + std::to_string(k);
            for (size_t j = 0; j < parents.size(); ++j) text += (j ? ", o" : " : o") + std::to_string(parents[j]);
            text += " { x" + std::to_string(k) + ". }\n";
        }
        const std::string rewritten = rewrite(text);
        std::set<std::string> expected;
        for (const OID& o : Objects) precedenceAlongEveryPath(o.objectTerm.getName(), o.parents.get(), expected);
        std::set<std::string> listed;
        std::istringstream words(rewritten.substr(0, rewritten.find(" | ")));
        for (std::string w; words >> w;)
            if (w.starts_with("__prec(")) EXPECT_TRUE(listed.insert(w).second) << w;
        EXPECT_EQ(listed, expected) << text;
    }
}

// A ladder of diamonds: each level's two objects inherit from both objects
// of the level above, so an object 40 levels down has 80 ancestors reached
// along 2^40 paths. The bottom object overrides a fact of the top one.
TEST_F(InheritanceTest, LadderOfDiamondsListsEachAncestorOnce) {
    std::string text = "a0 { p(1). } b0 { }\n";
    for (int k = 1; k <= 40; ++k)
        for (const char* name : {"a", "b"})
            text += name + std::to_string(k) + " : a" + std::to_string(k - 1) + ", b" + std::to_string(k - 1) +
                    " { }\n";
    text += "c : a40, b40 { -p(1). }\n";
    const std::string all = rewrite(text);
    // The facts; the override rule reads __prec too.
    const std::string rewritten = all.substr(0, all.find(" | "));
    EXPECT_NE(all.find("__prec(_1,a0)"), std::string::npos);
    size_t facts = 0, fromBottom = 0;
    for (size_t at = rewritten.find("__prec("); at != std::string::npos; at = rewritten.find("__prec(", at + 1)) {
        ++facts;
        if (rewritten.compare(at, 9, "__prec(c,") == 0) ++fromBottom;
    }
    // Level k's two objects have 2k ancestors each; c has all 82 others.
    EXPECT_EQ(facts, 2u * 40u * 41u + 82u);
    EXPECT_EQ(fromBottom, 82u);
    EXPECT_NE(rewritten.find("__prec(c,a0)."), std::string::npos);
}

// The answer sets the system prints for the program, one per line, in the
// order printed, followed by its standard error and by its exit status
// unless that is 0.
std::string answerSets(const std::string& program) {
    const quarn::test::RunResult run = quarn::test::runQuarnOn(program, "", true);
    std::string output = run.out;
    if (run.status != 0) output += "status " + std::to_string(run.status) + "\n";
    return output;
}

TEST(InheritanceAnswerSets, SmallObjectPrograms) {
    const Case cases[] = {
        {"q(a). r(a). o1 { p(X) :- q(X). } o2 : o1 { -p(X) :- r(X). }", "{q(a), r(a), -p(a)}\n"},
        {"o1 { x. } o2 : o1 { y. } o3 : o2 { z. }", "{x, y, z}\n"},
        // An overridden fact is blocked, the others stay.
        {"o1 { p(a). p(b). } o2 : o1 { -p(a). }", "{-p(a), p(b)}\n"},
        // Overriding reaches through several levels and several parents.
        {"a { p(1). } b : a {} c : a {} d : b, c { -p(1). }", "{-p(1)}\n"},
        {"a { p(1). } b { q(1). } c : b, a { -p(1). }", "{q(1), -p(1)}\n"},
        // Objects that do not inherit from each other contradict each other;
        // so do a strict rule and a descendant's conclusion.
        {"o1 { p(a). } o2 { -p(a). }", ""},
        {"o1 { p(a)! } o2 : o1 { -p(a). }", ""},
        // Overriding is by equal atoms: the head -p(X) meets neither p(a)
        // nor p(b), so p(b) and -p(b) contradict each other.
        {"c. o1 { p(a). p(b). } o2 : o1 { -p(X) :- c, s(X). s(b). }", ""},
        // Negation asks whether the atom holds in any object.
        {"-p(c). o1 { p(a). } h :- not p(a). g :- not p(b).", "{-p(c), p(a), g}\n"},
        // Aggregates and weak constraints count each tuple once, whatever
        // the objects it holds in.
        {"o1 { p(1). p(2). } o2 { p(2). p(3). } c(N) :- #count{X : p(X)} = N. -p(7).",
         "{p(1), p(2), p(2), p(3), -p(7), c(3)}\n"},
        {"o1 { p(1). p(2). } o2 : o1 { -p(1). } c :- not #count{X : p(X)} > 1.", "{-p(1), p(2), c}\n"},
        {"o1 { p(1). p(2). p(3). } o2 : o1 { -p(1). } :~ p(X), X > 1. [1:1]",
         "Best model: {-p(1), p(2), p(3)}\nCost ([Weight:Level]): <[2:1]>\n"},
        {"q(1). q(2). o1 { p(1). p(2). } o2 : o1 { -p(1). } :~ not p(X), q(X). [1:1]",
         "Best model: {q(1), q(2), -p(1), p(2)}\nCost ([Weight:Level]): <[1:1]>\n"},
        // A disjunction whose atoms are all overridden is blocked.
        {"o1 { p v q. } o2 : o1 { -p. -q. }", "{-p, -q}\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(answerSets(c.program), c.rewritten) << c.program;
}

}  // namespace
