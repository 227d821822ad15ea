// Projection rewriting: the auxiliary names and rules of the worked
// examples, sharing of equal auxiliary predicates, the cases left alone, and
// constraints.
#include <gtest/gtest.h>

#include <string>

#include "analysis/projection.h"
#include "core/program.h"
#include "parse_helpers.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

class ProjectionTest : public ReaderTest {
protected:
    // Reads the program, rewrites its rules and constraints and answers the
    // rules (auxiliary names as made, before any renaming) and constraints.
    std::string rewrite(const std::string& text) {
        const Parsed p = parseText(text);
        EXPECT_EQ(p.errors, 0) << text << "\n" << p.err;
        projectionRewriting(IDB);
        projectionRewritingConstraints(Constraints, IDB);
        const std::string constraints = constraintsText();
        return idbText() + (constraints.empty() ? "" : " | " + constraints);
    }
};

struct Case {
    const char* program;
    const char* rewritten;  // the rules after rewriting, then " | " and the constraints
};

TEST_F(ProjectionTest, AuxiliaryNamesAndRules) {
    const Case cases[] = {
        {"a(X) :- p(X, Y), q(X).", R"(a(_0) :- "_p,2"(_0), q(_0). "_p,2"(_0) :- p(_0,_1).)"},
        {"a(X) :- p(X, Y, 3), q(X).",
         R"(a(_0) :- "_p,2,[3=int[3]]"(_0), q(_0). "_p,2,[3=int[3]]"(_0) :- p(_0,_1,3).)"},
        {"a(X) :- p(X, Y, Y), q(X).", R"(a(_0) :- "_p,2,3=2"(_0), q(_0). "_p,2,3=2"(_0) :- p(_0,_1,_1).)"},
        {"a(X) :- p(X, X, Y), q(X).",
         R"(a(_0) :- "_p,[2=1],3"(_0,_0), q(_0). "_p,[2=1],3"(_0,_0) :- p(_0,_0,_1).)"},
        {"a(X) :- p(X, Y), q(X), X > 2.",
         R"(a(_0) :- "_p,2>,1,[2=int[2]]"(_0), "_q>,1,[2=int[2]]"(_0). )"
         R"("_p,2>,1,[2=int[2]]"(_0) :- >(_0,2), p(_0,_1). "_q>,1,[2=int[2]]"(_0) :- >(_0,2), q(_0).)"},
        {"a(X) :- p(X), q(X), X > 2.",
         R"(a(_0) :- "_p>,1,[2=int[2]]"(_0), "_q>,1,[2=int[2]]"(_0). )"
         R"("_p>,1,[2=int[2]]"(_0) :- >(_0,2), p(_0). "_q>,1,[2=int[2]]"(_0) :- >(_0,2), q(_0).)"},
        {"a(X) :- p(X, 3), q(X), X > 2, X < 9.",
         R"(a(_0) :- "_p,[2=int[3]]>,1,[2=int[2]],[2=int[3]]<,1,[2=int[9]]"(_0,3), "_q>,1,[2=int[2]]<,1,[2=int[9]]"(_0). )"
         R"("_p,[2=int[3]]>,1,[2=int[2]],[2=int[3]]<,1,[2=int[9]]"(_0,3) :- >(_0,2), <(_0,9), p(_0,3). )"
         R"("_q>,1,[2=int[2]]<,1,[2=int[9]]"(_0) :- >(_0,2), <(_0,9), q(_0).)"},
        // Symbolic constants by name; a negated built-in after "_", and after
        // the literal in the auxiliary body.
        {"a(X) :- p(X, Y, c), q(X), not X > 2.",
         R"(a(_0) :- "_p,2,[3=c]_>,1,[2=int[2]]"(_0), "_q_>,1,[2=int[2]]"(_0). )"
         R"("_p,2,[3=c]_>,1,[2=int[2]]"(_0) :- p(_0,_1,c), not >(_0,2). )"
         R"("_q_>,1,[2=int[2]]"(_0) :- q(_0), not >(_0,2).)"},
        // Two projectable variables in one literal: rewritten once; no
        // argument is left.
        {"a :- p(X, Y), q.", R"(a :- "_p,1,2", q. "_p,1,2" :- p(_0,_1).)"},
        // A built-in whose variables occur in both rewritten literals goes
        // into both; one with a variable outside a literal stays out of it.
        {"a(X) :- p(X, Y), r(X, W), X > 1.",
         R"(a(_0) :- "_p,2>,1,[2=int[1]]"(_0), "_r,2>,1,[2=int[1]]"(_0). )"
         R"("_p,2>,1,[2=int[1]]"(_0) :- >(_0,1), p(_0,_1). "_r,2>,1,[2=int[1]]"(_0) :- >(_0,1), r(_0,_2).)"},
        {"a(X, Z) :- p(X, Y), r(Z, W), X < Z.",
         R"(a(_0,_1) :- "_p,2"(_0), "_r,2"(_1), <(_0,_1). "_p,2"(_0) :- p(_0,_2). "_r,2"(_1) :- r(_1,_3).)"},
        // A variable shared with built-ins is not projected, but the
        // built-ins over one literal are pushed down into it.
        {"a(X) :- p(X, Y), q(X), Y > 1, Y < 5, X < Y.",
         R"(a(_0) :- "_p>,2,[2=int[1]]<,2,[2=int[5]]<,1,2"(_0,_1), q(_0). )"
         R"("_p>,2,[2=int[1]]<,2,[2=int[5]]<,1,2"(_0,_1) :- >(_1,1), <(_1,5), <(_0,_1), p(_0,_1).)"},
    };
    for (const Case& c : cases) {
        resetProgram();
        EXPECT_EQ(rewrite(c.program), c.rewritten) << c.program;
    }
}

TEST_F(ProjectionTest, LeftAlone) {
    const char* cases[] = {
        // A single ordinary positive literal besides built-ins.
        "a(X) :- p(X, Y), X > 1.",
        // The variable is shared with the head, a negative literal or an
        // aggregate.
        "a(X, Y) :- p(X, Y), q(X).",
        "a(X) :- p(X, Y), q(X), not r(Y).",
        "a(X) :- p(X, Y), q(X), #count{Z : r(Y, Z)} > 1.",
        // A compound term anywhere stops the rewriting of the rule.
        "a(f(X)) :- p(X, Y), q(X).",
        "a(X) :- p(X, Y), q(X), r([X]).",
        "a(X) :- p(X, Y), q(X), not r(f(X)).",
    };
    for (const char* program : cases) {
        resetProgram();
        const Parsed p = parseText(program);
        ASSERT_EQ(p.errors, 0) << program << "\n" << p.err;
        const std::string before = idbText();
        projectionRewriting(IDB);
        EXPECT_EQ(idbText(), before) << program;
    }
}

TEST_F(ProjectionTest, EqualPatternsShareOneAuxiliaryRule) {
    EXPECT_EQ(rewrite("a(X) :- p(X, Y), q(X). b(Z) :- p(Z, W), r(Z)."),
              R"(a(_0) :- "_p,2"(_0), q(_0). b(_0) :- "_p,2"(_0), r(_0). "_p,2"(_0) :- p(_0,_1).)");
}

TEST_F(ProjectionTest, ConstraintsAuxiliaryRulesFollowTheRules) {
    // The constraint's auxiliary rule comes after the one of the rule pass
    // and is not rewritten itself.
    EXPECT_EQ(rewrite("a(X) :- p(X, Y), q(X). :- r(X, Y), q(X), X > 1."),
              R"(a(_0) :- "_p,2"(_0), q(_0). "_p,2"(_0) :- p(_0,_1). )"
              R"("_r,2>,1,[2=int[1]]"(_0) :- >(_0,1), r(_0,_1). "_q>,1,[2=int[1]]"(_0) :- >(_0,1), q(_0).)"
              R"( | :- "_r,2>,1,[2=int[1]]"(_0), "_q>,1,[2=int[1]]"(_0).)");
}

}  // namespace
