// TIMER: an accumulating wall-clock stopwatch. Each start/stop pair adds the
// elapsed time; while running, the fields hold the accumulated time minus
// the start time (so a running timer prints "TIMING ERROR.").
//
// Timers: the ten process-wide timers of the stages, started and stopped by
// the driver and the instantiator; printed by the statistics:
//   0 parsing, 1 basic rewriting, 2 projection rewriting, 3 subsumption,
//   4 instantiation, 5 dependency graph, 6 post-processing, 7 constraints,
//   8 the instantiator's per-clause timer, 9 the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>

namespace quarn {

class TIMER {
public:
    void start();
    void stop();
    void reset() { seconds = 0, microseconds = 0, running = false; }
    bool isRunning() const { return running; }
    int64_t getSeconds() const { return seconds; }
    int32_t getMicroseconds() const { return microseconds; }

    // Adds (sign +1) or subtracts (sign -1) a clock reading and normalises the
    // microseconds into [0, 999999].
    void accumulate(int sign, int64_t sec, int32_t usec);

private:
    int64_t seconds = 0;
    int32_t microseconds = 0;
    bool running = false;
};

// Seconds, ".", microseconds in six digits; "TIMING ERROR." when either part
// is negative. The stream's fill character is left as it was.
std::ostream& operator<<(std::ostream& out, const TIMER& t);

enum TimerIndex : unsigned {
    TIMER_PARSING = 0,
    TIMER_REWRITING_BASIC = 1,
    TIMER_REWRITING_PROJECTION = 2,
    TIMER_SUBSUMPTION = 3,
    TIMER_INSTANTIATION = 4,
    TIMER_DEPGRAPH = 5,
    TIMER_POSTPROCESSING = 6,
    TIMER_CONSTRAINTS = 7,
    TIMER_CLAUSE = 8,
    TIMER_TOTAL = 9,
};

extern std::array<TIMER, 10> Timers;

}  // namespace quarn
