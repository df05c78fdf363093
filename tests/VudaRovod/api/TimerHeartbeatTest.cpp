// The repeating timer that does not keep its target alive, on a virtual clock.
#include "VRTimerHeartbeat.h"

#include "clock/Clock.h"
#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"

#include <gtest/gtest.h>

namespace {

// Counts its ticks and, when given a counter, its own destruction, so the tests can see both how
// often the timer calls its target and whether it holds it alive. The timer finds tick by name
// through the class definition below. The fixture moves a fake clock and pumps a run loop
// installed as the main one, so no real time passes.
class Ticker final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    Ticker() = default;
    explicit Ticker(int* destroyed) : m_pDestroyed(destroyed) {}
    ~Ticker() override
    {
        if (m_pDestroyed != nullptr)
            ++*m_pDestroyed;
    }
    void tick() { ++m_nTicks; }
    int m_nTicks = 0;
    int* m_pDestroyed = nullptr;
};

const platform::ClassInfo& Ticker::staticClass()
{
    return platform::defineClassOnce<Ticker, platform::Object>("TestHeartbeatTicker", [](platform::ClassInfo& cls) {
        cls.action<&Ticker::tick>("tick");
    });
}

class VRTimerHeartbeatTest : public ::testing::Test {
protected:
    void SetUp() override { m_pPrevious = platform::RunLoop::installMain(&m_loop); }
    // Runs while m_loop still exists, so the main loop is never left pointing at a destroyed one.
    void TearDown() override { platform::RunLoop::installMain(m_pPrevious); }
    void advance(int64_t millis)
    {
        // One millisecond at a time, so that every due tick runs.
        for (int64_t i = 0; i < millis; ++i) {
            // The clock moves before the pump, so a tick due at this millisecond runs in the same
            // step.
            m_clock.advanceMillis(1);
            m_loop.pump();
        }
    }

    platform::FakeClock m_clock;
    platform::RunLoop m_loop{m_clock};
    platform::RunLoop* m_pPrevious = nullptr;
};

TEST_F(VRTimerHeartbeatTest, FiresAtItsIntervalUntilInvalidated)
{
    platform::Ref<Ticker> ticker = platform::makeRef<Ticker>();
    platform::Ref<VRTimer> timer =
        VRTimerHeartbeat::scheduledTimerWithInterval(0.25, ticker.get(), platform::Selector::named("tick"));
    EXPECT_DOUBLE_EQ(timer->timeInterval(), 0.25);
    advance(249);
    EXPECT_EQ(ticker->m_nTicks, 0);
    advance(1);
    EXPECT_EQ(ticker->m_nTicks, 1);
    // Ticks fall at 250, 500, 750 and 1000 ms, so these 750 ms bring three more.
    advance(750);
    EXPECT_EQ(ticker->m_nTicks, 4);
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    advance(1000);
    EXPECT_EQ(ticker->m_nTicks, 4);
    timer->invalidate();
}

TEST_F(VRTimerHeartbeatTest, DoesNotKeepItsTargetAlive)
{
    int destroyed = 0;
    platform::Ref<Ticker> ticker = platform::makeRef<Ticker>(&destroyed);
    platform::Ref<VRTimer> timer =
        VRTimerHeartbeat::scheduledTimerWithInterval(0.1, ticker.get(), platform::Selector::named("tick"));
    // The test's own reference is the only one: the timer points at its target without retaining
    // it.
    EXPECT_EQ(ticker->retainCount(), 1);
    advance(100);
    EXPECT_EQ(ticker->m_nTicks, 1);
    timer->invalidate();  // before the target goes, as its owner must
    ticker = nullptr;
    EXPECT_EQ(destroyed, 1);
    // Time for five more ticks, which would land on a destroyed target if the timer still ran.
    advance(500);
}

TEST_F(VRTimerHeartbeatTest, DroppingTheTimerStopsIt)
{
    platform::Ref<Ticker> ticker = platform::makeRef<Ticker>();
    platform::Ref<VRTimer> timer =
        VRTimerHeartbeat::scheduledTimerWithInterval(0.1, ticker.get(), platform::Selector::named("tick"));
    // This was the only reference, so the run loop must not keep the timer going by itself.
    timer = nullptr;
    advance(300);
    EXPECT_EQ(ticker->m_nTicks, 0);
}

} // namespace
