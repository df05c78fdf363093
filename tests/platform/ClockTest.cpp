#include "clock/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(SystemClock, MonotonicNeverGoesBack)
{
    auto& clock = platform::SystemClock::instance();
    int64_t last = clock.monotonicMicros();
    for (int i = 0; i < 10000; ++i) {
        const int64_t now = clock.monotonicMicros();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_GT(clock.wallMicros(), int64_t{1'600'000'000} * 1'000'000);
}

TEST(FakeClock, MovesOnlyWhenTold)
{
    platform::FakeClock clock(5'000);
    EXPECT_EQ(clock.monotonicMicros(), 5'000);
    clock.advanceMillis(33);
    EXPECT_EQ(clock.monotonicMicros(), 38'000);
    EXPECT_EQ(clock.monotonicMillis(), 38);
    const int64_t wallBefore = clock.wallMicros();
    clock.setWallMicros(0);
    EXPECT_EQ(clock.wallMicros(), 0);
    EXPECT_EQ(clock.monotonicMicros(), 38'000);
    clock.advanceMicros(7);
    EXPECT_EQ(clock.wallMicros(), 7);
    EXPECT_NE(wallBefore, 0);
    EXPECT_EQ(clock.threadMicros(), clock.monotonicMicros()) << "its threads work all the time it moves";
}

// The thread's processor time moves while it works and stands while it sleeps, as the thread
// time clock's monotonic time and as any real clock's thread time.
TEST(ThreadTimeClock, CountsTheCallingThreadsWorkOnly)
{
    auto& clock = platform::ThreadTimeClock::instance();
    auto& system = platform::SystemClock::instance();
    // The system clock's reads enclose the other's, so it sees at least the same work, less the
    // microsecond each read may lose to truncation.
    const int64_t systemStart = system.threadMicros();
    const int64_t start = clock.monotonicMicros();
    volatile uint64_t sink = 0;
    while (clock.monotonicMicros() - start < 20'000)
        sink = sink + 1;
    const int64_t worked = clock.monotonicMicros();
    const int64_t systemWorked = system.threadMicros();
    EXPECT_GE(worked - start, 20'000);
    EXPECT_GE(systemWorked - systemStart, 20'000 - 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(clock.monotonicMicros() - worked, 100'000) << "a sleeping thread spends none";
    EXPECT_LT(system.threadMicros() - systemWorked, 100'000) << "a sleeping thread spends none";
    EXPECT_GT(clock.wallMicros(), int64_t{1'600'000'000} * 1'000'000);
}
