// The probe's clock: monotonic time, and ticks of one millisecond to sample on.
#pragma once

#include <time.h>

#include <cerrno>

inline timespec Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

inline double MillisecondsBetween(const timespec& from, const timespec& to) {
    return (to.tv_sec - from.tv_sec) * 1e3 + (to.tv_nsec - from.tv_nsec) * 1e-6;
}

inline timespec After(timespec when, long milliseconds) {
    when.tv_nsec += milliseconds * 1000000L;
    when.tv_sec += when.tv_nsec / 1000000000L;
    when.tv_nsec %= 1000000000L;
    return when;
}

inline void SleepUntil(const timespec& when) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
    }
}

// A tick missed while the X server was busy is skipped, not made up for with a burst of
// samples: the samples stay a millisecond apart or more.
class Ticker {
  public:
    explicit Ticker(const timespec& start) : next_(start) {}
    void Wait() {
        next_ = After(next_, 1);
        const timespec now = Now();
        if (MillisecondsBetween(next_, now) > 0) {
            next_ = now;
            return;
        }
        SleepUntil(next_);
    }

  private:
    timespec next_;
};
