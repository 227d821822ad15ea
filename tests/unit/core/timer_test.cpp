// Timer accumulation and printing; the internal-error routine.
#include <gtest/gtest.h>

#include <sstream>

#include "core/internal_error.h"
#include "core/timer.h"

using namespace quarn;

namespace {

// Renders a timer through operator<<.
std::string str(const TIMER& t) {
    std::ostringstream out;
    out << t;
    return out.str();
}

}  // namespace

TEST(Timer, PrintsAndAccumulates) {
    TIMER t;
    EXPECT_EQ(str(t), "0.000000");
    // accumulate takes a sign, seconds and microseconds. 1.5 + 0.7 = 2.2 needs a carry, and 2.2 -
    // 0.3 = 1.9 a borrow.
    t.accumulate(+1, 1, 500000);
    EXPECT_EQ(str(t), "1.500000");
    t.accumulate(+1, 0, 700000);
    EXPECT_EQ(str(t), "2.200000") << "microseconds carry into seconds";
    t.accumulate(-1, 0, 300000);
    EXPECT_EQ(str(t), "1.900000") << "and borrow from them";
}

TEST(Timer, RunningTimerIsATimingError) {
    TIMER t;
    t.start();
    EXPECT_EQ(str(t), "TIMING ERROR.");
    t.stop();
    EXPECT_NE(str(t), "TIMING ERROR.");
    // Started and stopped at once, the timer holds less than a second.
    EXPECT_EQ(t.getSeconds(), 0);
}

TEST(Timer, RestoresTheStreamFill) {
    TIMER t;
    std::ostringstream out;
    // Printing the timer must not leave a changed fill on the stream, so the later width of 4
    // still pads 7 with spaces.
    out << t << ' ';
    out.width(4);
    out << 7;
    EXPECT_EQ(out.str(), "0.000000    7");
}

TEST(InternalErrorDeathTest, MessageAndStatus) {
    // internalError exits with status 99 after a message naming the given context, followed by one
    // more line.
    EXPECT_EXIT(internalError("model check"), testing::ExitedWithCode(99),
                "^\nAn internal error occurred \\(model check\\)\\.\n[^\n]+\n$");
}
