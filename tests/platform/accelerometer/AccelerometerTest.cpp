// The shared accelerometer: installing and restoring, delivery to the one delegate, the update
// interval's floor, and SDL's readings in m/s^2 as the handheld's g.
#include "accelerometer/Accelerometer.h"
#include "accelerometer/SdlAccelerometer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::Acceleration;
using platform::Accelerometer;

// Keeps the readings in the order they arrive and the address of the last sender. The pointer is
// only compared, so nothing here owns the accelerometer.
struct Recorder : platform::AccelerometerDelegate {
    std::vector<Acceleration> m_Readings;
    Accelerometer* m_pFrom = nullptr;
    void accelerometerDidAccelerate(Accelerometer& accelerometer, const Acceleration& acceleration) override
    {
        m_pFrom = &accelerometer;
        m_Readings.push_back(acceleration);
    }
};

TEST(Accelerometer, TheSharedOneIsSensorlessUntilOneIsInstalledAndComesBackAfter)
{
    // Held as a reference from before the first install, because its address is what both later
    // checks compare with.
    Accelerometer& none = Accelerometer::shared();
    EXPECT_FALSE(none.isAvailable());
    platform::ScriptedAccelerometer twin;
    {
        platform::ScopedAccelerometer scope(twin);
        EXPECT_EQ(&Accelerometer::shared(), &twin);
        EXPECT_TRUE(Accelerometer::shared().isAvailable());
    }
    EXPECT_EQ(&Accelerometer::shared(), &none);
    // One that goes away while installed leaves the sensorless one, not a dangling one.
    {
        // Destroyed at the closing brace while still installed. Nothing calls install again, so
        // the return to the sensorless one rests on the destruction alone.
        auto doomed = std::make_unique<platform::ScriptedAccelerometer>();
        Accelerometer::install(doomed.get());
    }
    EXPECT_EQ(&Accelerometer::shared(), &none);
}

TEST(Accelerometer, ReadingsReachTheCurrentDelegateOnly)
{
    platform::ScriptedAccelerometer twin;
    Recorder first;
    Recorder second;
    // A dropped reading is not kept for later either: if it were handed to the next delegate,
    // first would hold two readings instead of one.
    twin.simulate(1, 2, 3);  // nobody listens: dropped
    twin.setDelegate(&first);
    twin.simulate(-1.2, 0.5, 0.25, 4.5);
    twin.setDelegate(&second);
    twin.simulate(0, 0, -1);
    // After this the twin holds no pointer to the recorders, which are destroyed before it, and
    // the 9, 9, 9 must show up in neither.
    twin.setDelegate(nullptr);
    twin.simulate(9, 9, 9);
    ASSERT_EQ(first.m_Readings.size(), 1u);
    EXPECT_EQ(first.m_pFrom, &twin);
    EXPECT_DOUBLE_EQ(first.m_Readings[0].m_fX, -1.2);
    EXPECT_DOUBLE_EQ(first.m_Readings[0].m_fY, 0.5);
    EXPECT_DOUBLE_EQ(first.m_Readings[0].m_fZ, 0.25);
    EXPECT_DOUBLE_EQ(first.m_Readings[0].m_fTimestamp, 4.5);
    ASSERT_EQ(second.m_Readings.size(), 1u);
    EXPECT_DOUBLE_EQ(second.m_Readings[0].m_fZ, -1.0);
}

TEST(Accelerometer, TheUpdateIntervalHasAFloorOfTenMilliseconds)
{
    platform::ScriptedAccelerometer twin;
    EXPECT_DOUBLE_EQ(twin.updateInterval(), 0.1);
    twin.setUpdateInterval(0.5);
    EXPECT_DOUBLE_EQ(twin.updateInterval(), 0.5);
    // Too short an interval is raised to the floor, not ignored: ignoring 0.0 would leave the 0.5
    // set above.
    for (double fTooShort : {0.0, -1.0, 0.001}) {
        twin.setUpdateInterval(fTooShort);
        EXPECT_DOUBLE_EQ(twin.updateInterval(), 0.01) << fTooShort;
    }
}

TEST(SdlAccelerometer, SdlsReadingsBecomeTheHandheldsG)
{
    // Lying face up SDL reads +9.80665 on z, the handheld -1 g; standing upright, +9.8 on y is -1 g.
    struct Case {
        float values[3];
        double x, y, z;
    };
    // Each axis is divided by 9.80665 and negated. In the last case -19.6133 becomes 2.0 and
    // 4.903325 becomes -0.5.
    const Case cases[] = {
        {{0.0f, 0.0f, 9.80665f}, 0.0, 0.0, -1.0},
        {{0.0f, 9.80665f, 0.0f}, 0.0, -1.0, 0.0},
        {{-19.6133f, 4.903325f, 0.0f}, 2.0, -0.5, 0.0},
    };
    for (const Case& c : cases) {
        const Acceleration a = platform::SdlAccelerometer::fromSdl(c.values, 1.5);
        // The inputs are single-precision floats, so the quotients are compared with a tolerance,
        // while the timestamp must pass through exactly.
        EXPECT_NEAR(a.m_fX, c.x, 1e-6);
        EXPECT_NEAR(a.m_fY, c.y, 1e-6);
        EXPECT_NEAR(a.m_fZ, c.z, 1e-6);
        EXPECT_DOUBLE_EQ(a.m_fTimestamp, 1.5);
    }
}

TEST(SdlAccelerometer, WithoutASensorPollingDeliversNothing)
{
    platform::SdlAccelerometer sensor;
    // With a real sensor the readings would depend on the machine, so the test has nothing fixed
    // to expect.
    if (sensor.isAvailable())
        GTEST_SKIP() << "this machine has an accelerometer";
    Recorder recorder;
    sensor.setDelegate(&recorder);
    sensor.poll(0.0);
    sensor.poll(1.0);
    EXPECT_TRUE(recorder.m_Readings.empty());
}

} // namespace
