// Projection rewriting: the auxiliary names and rules of the worked
// examples, sharing of equal auxiliary predicates, the cases left alone, and
// constraints; the built-ins found through the variable index against the
// plain check of every literal against every built-in, on random programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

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
        {"a(X) :- p(X, Y), q(X).", R"(a(_0) :- "_p",2"(_0), q(_0). "_p",2"(_0) :- p(_0,_1).)"},
        {"a(X) :- p(X, Y, 3), q(X).",
         R"(a(_0) :- "_p",2,[3=int[3]]"(_0), q(_0). "_p",2,[3=int[3]]"(_0) :- p(_0,_1,3).)"},
        {"a(X) :- p(X, Y, Y), q(X).", R"(a(_0) :- "_p",2,3=2"(_0), q(_0). "_p",2,3=2"(_0) :- p(_0,_1,_1).)"},
        {"a(X) :- p(X, X, Y), q(X).",
         R"(a(_0) :- "_p",[2=1],3"(_0,_0), q(_0). "_p",[2=1],3"(_0,_0) :- p(_0,_0,_1).)"},
        {"a(X) :- p(X, Y), q(X), X > 2.",
         R"(a(_0) :- "_p",2>,1,[2=int[2]]"(_0), "_q">,1,[2=int[2]]"(_0). )"
         R"("_p",2>,1,[2=int[2]]"(_0) :- >(_0,2), p(_0,_1). "_q">,1,[2=int[2]]"(_0) :- >(_0,2), q(_0).)"},
        {"a(X) :- p(X), q(X), X > 2.",
         R"(a(_0) :- "_p">,1,[2=int[2]]"(_0), "_q">,1,[2=int[2]]"(_0). )"
         R"("_p">,1,[2=int[2]]"(_0) :- >(_0,2), p(_0). "_q">,1,[2=int[2]]"(_0) :- >(_0,2), q(_0).)"},
        {"a(X) :- p(X, 3), q(X), X > 2, X < 9.",
         R"(a(_0) :- "_p",[2=int[3]]>,1,[2=int[2]],[2=int[3]]<,1,[2=int[9]]"(_0,3), "_q">,1,[2=int[2]]<,1,[2=int[9]]"(_0). )"
         R"("_p",[2=int[3]]>,1,[2=int[2]],[2=int[3]]<,1,[2=int[9]]"(_0,3) :- >(_0,2), <(_0,9), p(_0,3). )"
         R"("_q">,1,[2=int[2]]<,1,[2=int[9]]"(_0) :- >(_0,2), <(_0,9), q(_0).)"},
        // Symbolic constants by name; a negated built-in after "_", and after
        // the literal in the auxiliary body.
        {"a(X) :- p(X, Y, c), q(X), not X > 2.",
         R"(a(_0) :- "_p",2,[3=c]_>,1,[2=int[2]]"(_0), "_q"_>,1,[2=int[2]]"(_0). )"
         R"("_p",2,[3=c]_>,1,[2=int[2]]"(_0) :- p(_0,_1,c), not >(_0,2). )"
         R"("_q"_>,1,[2=int[2]]"(_0) :- q(_0), not >(_0,2).)"},
        // Two projectable variables in one literal: rewritten once; no
        // argument is left.
        {"a :- p(X, Y), q.", R"(a :- "_p",1,2", q. "_p",1,2" :- p(_0,_1).)"},
        // A built-in whose variables occur in both rewritten literals goes
        // into both; one with a variable outside a literal stays out of it.
        {"a(X) :- p(X, Y), r(X, W), X > 1.",
         R"(a(_0) :- "_p",2>,1,[2=int[1]]"(_0), "_r",2>,1,[2=int[1]]"(_0). )"
         R"("_p",2>,1,[2=int[1]]"(_0) :- >(_0,1), p(_0,_1). "_r",2>,1,[2=int[1]]"(_0) :- >(_0,1), r(_0,_2).)"},
        {"a(X, Z) :- p(X, Y), r(Z, W), X < Z.",
         R"(a(_0,_1) :- "_p",2"(_0), "_r",2"(_1), <(_0,_1). "_p",2"(_0) :- p(_0,_2). "_r",2"(_1) :- r(_1,_3).)"},
        // A variable shared with built-ins is not projected, but the
        // built-ins over one literal are pushed down into it.
        {"a(X) :- p(X, Y), q(X), Y > 1, Y < 5, X < Y.",
         R"(a(_0) :- "_p">,2,[2=int[1]]<,2,[2=int[5]]<,1,2"(_0,_1), q(_0). )"
         R"("_p">,2,[2=int[1]]<,2,[2=int[5]]<,1,2"(_0,_1) :- >(_1,1), <(_1,5), <(_0,_1), p(_0,_1).)"},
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
              R"(a(_0) :- "_p",2"(_0), q(_0). b(_0) :- "_p",2"(_0), r(_0). "_p",2"(_0) :- p(_0,_1).)");
}

TEST_F(ProjectionTest, ConstraintsAuxiliaryRulesFollowTheRules) {
    // The constraint's auxiliary rule comes after the one of the rule pass
    // and is not rewritten itself.
    EXPECT_EQ(rewrite("a(X) :- p(X, Y), q(X). :- r(X, Y), q(X), X > 1."),
              R"(a(_0) :- "_p",2"(_0), q(_0). "_p",2"(_0) :- p(_0,_1). )"
              R"("_r",2>,1,[2=int[1]]"(_0) :- >(_0,1), r(_0,_1). "_q">,1,[2=int[1]]"(_0) :- >(_0,1), q(_0).)"
              R"( | :- "_r",2>,1,[2=int[1]]"(_0), "_q">,1,[2=int[1]]"(_0).)");
}

// One rule and the names its symbolic constants get before rewriting: rows
// read from a database may give a constant any text, "2" or "a]" included.
struct RuleWithConstants {
    const char* rule;
    std::vector<std::pair<const char*, const char*>> renamed;  // constant of the text, its new name
};

// Pairs of rules that must not share an auxiliary predicate: the names the
// first makes and those the second makes must be disjoint. The second
// literal of each rule has a predicate of its own (q or r).
TEST_F(ProjectionTest, DifferentRewritingsGetDifferentNames) {
    struct Pair {
        RuleWithConstants first, second;
    };
    const Pair pairs[] = {
        // The predicate's name must end where the built-ins begin: p with a
        // negated comparison and p_ with the same comparison, of equal or of
        // different auxiliary arities.
        {{"a(X) :- p(X), q(X), not X > 2."}, {"b(X) :- p_(X), r(X), X > 2."}},
        {{"a(X, Y) :- p(X, Y), q(Y), not X > 2."}, {"b(X) :- p_(X), r(X), X > 2."}},
        {{"a(X) :- p_(X), q(X), not X > 2."}, {"b(X) :- p__(X), r(X), X > 2."}},
        // A constant named like a repeated variable's position, like an
        // integer's pattern, or holding the text of further arguments.
        {{"a(Y) :- p(X, Y, Y), q(Y)."}, {"b(Y) :- p(X, Y, c), r(Y).", {{"c", "2"}}}},
        {{"a :- p(X, 3), q."}, {"b :- p(X, c), r.", {{"c", "int[3]"}}}},
        {{"a(Y) :- p(X, c, Y), q(Y).", {{"c", "u],[3=v"}}}, {"b :- p(X, c, d), r.", {{"c", "u"}, {"d", "v"}}}},
        {{"a(X) :- p(X), q(X), X != 1."}, {"b(X) :- p(X), r(X), X != c.", {{"c", "int[1]"}}}},
    };
    auto auxiliaryNames = [&](const RuleWithConstants& r) {
        resetProgram();
        const Parsed p = parseText(r.rule);
        EXPECT_EQ(p.errors, 0) << r.rule << "\n" << p.err;
        for (const auto& [constant, name] : r.renamed) {
            const auto [index, found] = ConstantsTable.find(constant);
            EXPECT_TRUE(found) << r.rule << ": " << constant;
            if (found) ConstantsTable.rename(index, name);
        }
        const size_t before = IDB.size();
        projectionRewriting(IDB);
        std::vector<std::string> names;
        for (size_t k = before; k < IDB.size(); ++k) names.push_back(IDB[k].getHead()->front().getName());
        EXPECT_FALSE(names.empty()) << r.rule;
        return names;
    };
    for (const Pair& pair : pairs) {
        const std::vector<std::string> first = auxiliaryNames(pair.first);
        for (const std::string& name : auxiliaryNames(pair.second))
            EXPECT_EQ(std::count(first.begin(), first.end(), name), 0)
                << name << " made by both " << pair.first.rule << " and " << pair.second.rule;
    }
}

// A random safe program: rules and constraints whose bodies mix ordinary
// literals of arity 0-4 (variables, repeated variables, constants),
// negated literals, comparisons (over one or two variables, none, or a
// value), negated comparisons and now and then an aggregate.
std::string randomProgram(std::mt19937& rng) {
    auto pick = [&](unsigned n) { return unsigned(rng() % n); };
    const char* const preds[] = {"p", "q", "r", "s"};
    const char* const comparisons[] = {"<", ">", "<=", ">=", "!="};
    std::string text;
    const unsigned statements = 1 + pick(4);
    for (unsigned s = 0; s < statements; ++s) {
        const unsigned vars = 1 + pick(5);
        auto var = [&]() { return "X" + std::to_string(pick(vars)); };
        std::vector<std::string> body;
        std::string used;  // variables of the positive ordinary literals
        const unsigned ordinary = 1 + pick(5);
        for (unsigned i = 0; i < ordinary; ++i) {
            const unsigned arity = pick(5);
            std::string lit = preds[pick(4)] + std::to_string(arity);
            for (unsigned k = 0; k < arity; ++k) {
                lit += k ? "," : "(";
                if (pick(5) == 0) {
                    lit += pick(2) ? "c" : std::to_string(pick(3));
                } else {
                    const std::string v = var();
                    lit += v;
                    used += v + " ";
                }
            }
            if (arity) lit += ")";
            body.push_back(lit);
        }
        if (used.empty()) {
            used = "X0 ";
            body.push_back("q1(X0)");
        }
        std::vector<std::string> bound;
        for (size_t at = 0; at < used.size();) {
            const size_t end = used.find(' ', at);
            bound.push_back(used.substr(at, end - at));
            at = end + 1;
        }
        auto boundVar = [&]() { return bound[pick(unsigned(bound.size()))]; };
        const unsigned builtins = pick(6);
        for (unsigned i = 0; i < builtins; ++i) {
            const std::string op = comparisons[pick(5)];
            std::string lit;
            switch (pick(4)) {
            case 0: lit = std::to_string(pick(3)) + " " + op + " " + std::to_string(pick(3)); break;
            case 1: lit = boundVar() + " " + op + " " + std::to_string(pick(3)); break;
            default: lit = boundVar() + " " + op + " " + boundVar(); break;
            }
            if (pick(4) == 0) lit = "not " + lit;
            body.push_back(lit);
        }
        if (pick(3) == 0) body.push_back("not " + std::string(preds[pick(4)]) + "1(" + boundVar() + ")");
        if (pick(6) == 0) body.push_back("#count{Y : s1(Y), r2(Y," + boundVar() + ")} > 0");
        std::shuffle(body.begin(), body.end(), rng);
        std::string rule;
        if (pick(4) != 0) {
            rule = "h" + std::to_string(s);
            const unsigned arity = pick(3);
            for (unsigned k = 0; k < arity; ++k) rule += (k ? "," : "(") + boundVar();
            if (arity) rule += ")";
            rule += " ";
        }
        rule += ":- ";
        for (size_t i = 0; i < body.size(); ++i) rule += (i ? ", " : "") + body[i];
        text += rule + ".\n";
    }
    return text;
}

TEST_F(ProjectionTest, AbsorptionIndexAgreesWithThePlainCheck) {
    std::mt19937 rng(1214);
    unsigned rewritten = 0;
    for (int round = 0; round < 1500; ++round) {
        const std::string program = randomProgram(rng);
        std::string results[2];
        for (int index = 0; index < 2; ++index) {
            resetProgram();
            ProjectionAbsorptionIndex = index == 1;
            const Parsed p = parseText(program);
            ASSERT_EQ(p.errors, 0) << program << "\n" << p.err;
            const std::string before = idbText() + " | " + constraintsText();
            projectionRewriting(IDB);
            projectionRewritingConstraints(Constraints, IDB);
            results[index] = idbText() + " | " + constraintsText();
            if (index == 1 && results[index] != before) ++rewritten;
        }
        ProjectionAbsorptionIndex = true;
        ASSERT_EQ(results[1], results[0]) << program;
    }
    EXPECT_GT(rewritten, 300u);
}

// A built-in over two variables of many literals, a built-in over none, and
// a built-in whose variables meet in no literal.
TEST_F(ProjectionTest, AbsorptionIndexOnSharedAndVariableFreeBuiltins) {
    const std::string program =
        "a(X) :- p(X, Y), q(X, Y), r(Y, X, Z), s(X), 1 < 2, X < Y, s(Y), X != Z, not 2 > 3, Y < Z.\n"
        ":- p(X, Y), q(Y, Z), X < Z, 0 < 1.\n";
    std::string results[2];
    for (int index = 0; index < 2; ++index) {
        resetProgram();
        ProjectionAbsorptionIndex = index == 1;
        results[index] = rewrite(program);
    }
    ProjectionAbsorptionIndex = true;
    EXPECT_EQ(results[1], results[0]);
}

}  // namespace
