// The grounder on long bodies and large recursive components: the jumps of
// the join over long chains of built-ins, and the iterations of a component
// whose rules mostly have nothing new to read.
#include <random>
#include <string>

#include "core/program.h"
#include "core/settings.h"
#include "grounding_support.h"
#include "instantiation/grounding.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

// p(X0, Xn) :- q(X0), s(Xk, Y), Xn = Xn-1 + 1, ..., X1 = X0 + 1, the
// built-ins written last first. After each instance the join goes back
// over every built-in to the latest choice point that binds a variable of
// the ground rule: s(Xk, Y) while it has candidates, then q(X0).
std::string chainProgram(int length, int k) {
    std::string text = "#maxint = " + std::to_string(length + 10) + ".\n";
    text += "q(1). q(2) v r(2). q(3).\n";
    text += "s(" + std::to_string(k + 1) + ",a). s(" + std::to_string(k + 1) + ",b) v t. s(" +
            std::to_string(k + 2) + ",c).\n";
    text += "p(X0,Y,X" + std::to_string(length) + ") :- q(X0), s(X" + std::to_string(k) + ",Y)";
    for (int i = length - 1; i >= 0; --i)
        text += ", X" + std::to_string(i + 1) + " = X" + std::to_string(i) + " + 1";
    return text + ".\n";
}

TEST_F(GroundingTest, LongChainsOfBuiltinsJumpBackToTheirChoicePoints) {
    // Lengths around the word sizes of the join's position sets, and one
    // past a whole group of words.
    struct Case {
        int length, k;
    };
    const Case cases[] = {{3, 1}, {63, 40}, {64, 63}, {65, 64}, {130, 2}, {4100, 4097}, {4200, 100}};
    for (const Case& c : cases) {
        const Grounded g = ground(chainProgram(c.length, c.k));
        ASSERT_TRUE(g.result) << c.length << g.err;
        const std::string n1 = std::to_string(c.length + 1), n2 = std::to_string(c.length + 2);
        const std::string s1 = "s(" + std::to_string(c.k + 1), s2 = "s(" + std::to_string(c.k + 2);
        // X0 = 1 meets s(k+1, a) and s(k+1, b); X0 = 2 meets s(k+2, c);
        // X0 = 3 meets nothing.
        EXPECT_EQ(trueAtoms(), words("q(1) q(3) " + s1 + ",a) " + s2 + ",c) p(1,a," + n1 + ")")) << c.length;
        EXPECT_EQ(groundRules(), (std::vector<std::string>{s1 + ",b) v t.", "q(2) v r(2).",
                                                           "p(1,b," + n1 + ") :- " + s1 + ",b).",
                                                           "p(2,c," + n2 + ") :- q(2)."}))
            << c.length;
        resetAll();
    }
}

TEST_F(GroundingTest, AFailureJumpsOverLongRunsOfUnrelatedBuiltins) {
    // In written order: t(B) fails for X0 = 1; its binder B = X0 + 1 is no
    // choice point, so the join goes on to the binder of X0, q(X0), across
    // every assignment Ai = 1 in between, and finds X0 = 2.
    for (int length : {1, 70, 5000}) {
        std::string text = "q(1). q(2). q(3). t(3).\np(X0) :- q(X0)";
        for (int i = 0; i < length; ++i) text += ", A" + std::to_string(i) + " = 1";
        text += ", B = X0 + 1, t(B).\n";
        BodyOrderingLevel = 0;
        const Grounded g = ground(text);
        BodyOrderingLevel = 2;
        ASSERT_TRUE(g.result) << length << g.err;
        EXPECT_EQ(trueAtoms(), words("p(2)")) << length;
        resetAll();
    }
}

// A random program whose rules over p0 .. pk mostly form one recursive
// component over a chain e(0,1), e(1,2) ...: many iterations, each with new
// atoms for a few predicates only; rules with one and with several
// recursive literals, negation (also through the component), disjunction
// and constraints.
std::string randomRecursiveProgram(std::mt19937& random) {
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    auto chance = [&](int percent) { return pick(100) < percent; };
    const char* variables[] = {"X", "Y", "Z"};
    std::string text;
    const int length = 6 + pick(10);
    for (int i = 0; i < length; ++i)
        if (chance(85)) text += "e(" + std::to_string(i) + "," + std::to_string(i + 1) + "). ";
    text += "f(0). f(" + std::to_string(pick(length)) + ").\n";
    const int k = 2 + pick(5);
    std::vector<int> arity(static_cast<size_t>(k));
    for (int& a : arity) a = 1 + pick(2);
    auto atom = [&](const std::string& name, int n, std::vector<std::string>& used) {
        std::string a = name + "(";
        for (int i = 0; i < n; ++i) {
            const std::string v = variables[pick(3)];
            used.push_back(v);
            a += (i ? "," : "") + v;
        }
        return a + ")";
    };
    auto predicate = [&](int i) { return "p" + std::to_string(i); };
    text += predicate(0) + (arity[0] == 1 ? "(X) :- f(X).\n" : "(X,X) :- f(X).\n");
    const int rules = 2 + pick(3 * k);
    for (int r = 0; r < rules; ++r) {
        std::vector<std::string> used;
        std::string body;
        const int positives = 1 + pick(3);
        for (int i = 0; i < positives; ++i) {
            const int which = pick(k + 2);
            const std::string lit = which < k ? atom(predicate(which), arity[size_t(which)], used)
                                              : which == k ? atom("e", 2, used) : atom("f", 1, used);
            body += (i ? ", " : "") + lit;
        }
        std::vector<std::string> unused;
        if (chance(25)) {
            const int which = pick(k);
            std::string lit = predicate(which) + "(";
            for (int i = 0; i < arity[size_t(which)]; ++i)
                lit += std::string(i ? "," : "") + used[size_t(pick(int(used.size())))];
            body += ", not " + lit + ")";
        }
        auto head = [&](int which) {
            std::string h = predicate(which) + "(";
            for (int i = 0; i < arity[size_t(which)]; ++i)
                h += std::string(i ? "," : "") + used[size_t(pick(int(used.size())))];
            return h + ")";
        };
        std::string rule = head(pick(k));
        if (chance(15)) rule += " v " + head(pick(k));
        text += rule + " :- " + body + ".\n";
    }
    if (chance(50)) {
        const int which = pick(k);
        text += ":- " + predicate(which) + (arity[size_t(which)] == 1 ? "(X)" : "(X,X)") + ", f(X).\n";
    }
    return text;
}

TEST_F(GroundingTest, SkippingRulesWithoutDeltaChangesNothing) {
    // Every rule in every iteration against only the rules with something
    // new to read: the same ground program in the same order, under each
    // body ordering.
    std::mt19937 random(4242);
    struct Output {
        bool result;
        std::string err;
        std::vector<std::string> trueAtoms, undefinedAtoms, rules, constraints;
        bool operator==(const Output&) const = default;
    };
    auto run = [](const std::string& text, bool skip) {
        SkipRulesWithoutDelta = skip;
        const Grounded g = ground(text);
        SkipRulesWithoutDelta = true;
        Output o{g.result, g.err, trueAtoms(), undefinedAtoms(), groundRules(), groundConstraints()};
        resetAll();
        return o;
    };
    int derivedSomething = 0;
    for (int n = 0; n < 300; ++n) {
        const std::string text = randomRecursiveProgram(random);
        for (unsigned ordering : {2u, 0u}) {
            BodyOrderingLevel = ordering;
            const Output all = run(text, false);
            const Output skipping = run(text, true);
            BodyOrderingLevel = 2;
            ASSERT_TRUE(all == skipping) << "program " << n << ", -OGo" << ordering << ":\n" << text;
            if (all.trueAtoms.size() + all.rules.size() > 8) ++derivedSomething;
        }
    }
    // The programs are not all trivial.
    EXPECT_GT(derivedSomething, 100);
}

}  // namespace
