// The grounder on long bodies and large recursive components: the jumps of
// the join over long chains of built-ins, and the iterations of a component
// whose rules mostly have nothing new to read.
#include <string>

#include "core/program.h"
#include "core/settings.h"
#include "grounding_support.h"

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

}  // namespace
