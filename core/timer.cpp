/*
 * Accumulates wall-clock time read with gettimeofday. start subtracts the current reading and stop
 * adds it, so each pair adds the elapsed time to the running total. A failed reading prints a
 * warning and leaves the totals unchanged.
 */
#include "timer.h"

#include <sys/time.h>

#include <iomanip>
#include <iostream>

namespace quarn {

namespace {

bool readClock(int64_t& sec, int32_t& usec) {
    timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) {
        std::cerr << "Warning: gettimeofday failed, timing results will be wrong" << std::endl;
        return false;
    }
    sec = tv.tv_sec;
    usec = int32_t(tv.tv_usec);
    return true;
}

}  // namespace

// Each part is within range on both sides, so one carry or borrow is enough. Example: 0 s 200000
// µs minus a reading of 10 s 900000 µs gives -10 s and -700000 µs, which becomes -11 s and 300000
// µs.
void TIMER::accumulate(int sign, int64_t sec, int32_t usec) {
    seconds += sign * sec;
    microseconds += sign * usec;
    if (microseconds < 0) {
        microseconds += 1000000;
        seconds -= 1;
    } else if (microseconds >= 1000000) {
        microseconds -= 1000000;
        seconds += 1;
    }
}

void TIMER::start() {
    running = true;
    int64_t sec;
    int32_t usec;
    if (readClock(sec, usec)) accumulate(-1, sec, usec);
}

void TIMER::stop() {
    running = false;
    int64_t sec;
    int32_t usec;
    if (readClock(sec, usec)) accumulate(+1, sec, usec);
}

std::ostream& operator<<(std::ostream& out, const TIMER& t) {
    // A running timer holds negative seconds.
    if (t.getSeconds() < 0 || t.getMicroseconds() < 0) return out << "TIMING ERROR.";
    // The previous fill is saved so it can be restored after the padded microseconds.
    const char fill = out.fill('0');
    out << t.getSeconds() << '.' << std::setw(6) << t.getMicroseconds();
    out.fill(fill);
    return out;
}

}  // namespace quarn
