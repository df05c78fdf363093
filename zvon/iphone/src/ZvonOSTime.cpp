// Monotonic engine clocks counted from their first use, on an injectable clock.
#include "ZvonOS.h"

#include "clock/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>

namespace {
std::mutex gClockMutex;
const platform::Clock* gClock = nullptr;  // borrowed; null: the machine's clock
int64_t gBaseMicros = 0;
// A separate flag, because 0 is a possible clock reading and could not mark an unset base.
bool gBaseSet = false;

// Microseconds since the first reading.
uint64_t elapsedMicros()
{
    std::lock_guard<std::mutex> lock(gClockMutex);
    const platform::Clock& clock = gClock ? *gClock : platform::SystemClock::instance();
    int64_t now = clock.monotonicMicros();
    if (!gBaseSet) {
        gBaseMicros = now;
        gBaseSet = true;
    }
    // With a base of 5,000,000, a reading of 5,002,500 gives 2500. A reading below the base gives
    // 0 instead of wrapping to a huge unsigned value.
    return now > gBaseMicros ? static_cast<uint64_t>(now - gBaseMicros) : 0;
}
} // namespace

void ZVON_OS_Time_SetClock(const platform::Clock* clock)
{
    std::lock_guard<std::mutex> lock(gClockMutex);
    gClock = clock;
    // The old base belongs to the previous clock, so the next reading sets a new one and time
    // restarts at 0.
    gBaseSet = false;
}

ZVON_RESULT ZVON_OS_Time_GetMs(uint64_t* ms)
{
    if (!ms) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *ms = elapsedMicros() / 1000;
    return ZVON_OK;
}

// Writes microseconds.
ZVON_RESULT ZVON_OS_Time_GetNs(uint64_t* us)
{
    if (!us) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *us = elapsedMicros();
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Time_Sleep(unsigned int ms)
{
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000L};
    // An interrupted nanosleep stores the remaining time in left, so the loop sleeps only the
    // rest.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return ZVON_OK;
}
