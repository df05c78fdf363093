// The machine's clocks.
#include "Clock.h"

#include <ctime>

namespace platform {

namespace {
int64_t readClock(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}
} // namespace

int64_t Clock::threadMicros() const { return readClock(CLOCK_THREAD_CPUTIME_ID); }

int64_t SystemClock::monotonicMicros() const { return readClock(CLOCK_MONOTONIC); }
int64_t SystemClock::wallMicros() const { return readClock(CLOCK_REALTIME); }

SystemClock& SystemClock::instance()
{
    // Never destroyed: a thread still running as the process exits (a name's lookup left behind,
    // an open's loader thread) may read it after the statics have gone.
    static auto* s_pClock = new SystemClock();
    return *s_pClock;
}

int64_t ThreadTimeClock::monotonicMicros() const { return readClock(CLOCK_THREAD_CPUTIME_ID); }
int64_t ThreadTimeClock::wallMicros() const { return readClock(CLOCK_REALTIME); }

ThreadTimeClock& ThreadTimeClock::instance()
{
    static auto* s_pClock = new ThreadTimeClock();  // never destroyed, as the system clock
    return *s_pClock;
}

} // namespace platform
