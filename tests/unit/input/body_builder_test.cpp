// The body builder against TCONJUNCTION::addUnique, the order the parser's
// bodies have always had: random literal sequences with many repeats.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "core/rule.h"
#include "input/body_builder.h"

using namespace quarn;

namespace {

std::string text(const CONJUNCTION& c) {
    std::ostringstream out;
    for (size_t i = 0; i < c.size(); ++i) out << (i ? ", " : "") << c[i];
    return out.str() + " / " + std::to_string(c.getFirstNegative());
}

}  // namespace

TEST(BodyBuilder, SameLiteralsAndOrderAsAddUnique) {
    std::mt19937 rnd(7);
    const char* names[] = {"bb_p", "bb_q", "bb_r"};
    for (int round = 0; round < 200; ++round) {
        CONJUNCTION expected;
        BODY_BUILDER builder;
        const int length = 1 + int(rnd() % 40);
        for (int i = 0; i < length; ++i) {
            // Few distinct atoms, so repeats of either sign are common; the
            // same name with another argument is another atom.
            const TERM arg = TERM::integer(int32_t(rnd() % 3));
            const LITERAL l(ATOM(names[rnd() % 3], std::vector<TERM>{arg}, PREDICATE_NAMES::UNKNOWN), rnd() % 2 == 0);
            expected.addUnique(l);
            builder.addUnique(l);
        }
        EXPECT_EQ(text(builder.finish()), text(expected)) << "round " << round;
    }
}

TEST(BodyBuilder, LongBodyWithRepeats) {
    // p(0..n/2-1) twice over, each followed by a negated q(i mod 100): the
    // body is every p once, then every not q once, both in reading order.
    const int n = 100000;
    BODY_BUILDER builder;
    for (int i = 0; i < n; ++i) {
        builder.addUnique(LITERAL(ATOM("bb_p", {TERM::integer(i % (n / 2))}, PREDICATE_NAMES::UNKNOWN), false));
        builder.addUnique(LITERAL(ATOM("bb_q", {TERM::integer(i % 100)}, PREDICATE_NAMES::UNKNOWN), true));
    }
    const CONJUNCTION body = builder.finish();
    ASSERT_EQ(body.size(), size_t(n / 2 + 100));
    ASSERT_EQ(body.getFirstNegative(), size_t(n / 2));
    for (size_t i = 0; i < body.size(); ++i) {
        const size_t expected = i < size_t(n / 2) ? i : i - n / 2;
        ASSERT_EQ(body[i].getAtom().getParams()[0].getInt(), int(expected)) << i;
    }
}
