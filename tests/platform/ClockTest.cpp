#include "clock/Clock.h"

#include <gtest/gtest.h>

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
}
