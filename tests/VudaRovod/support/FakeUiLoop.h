// A main run loop and toolkit clock on a fake clock for view tests: installed while the object
// lives, moved on in 10 ms steps with the animations brought up to date at each step.
#pragma once

#include "clock/Clock.h"
#include "runloop/RunLoop.h"
#include "ui/Animation.h"
#include "ui/UiClock.h"

namespace vrtest {

class FakeUiLoop {
public:
    FakeUiLoop()
    {
        platform::ui::setUiClock(&m_clock);
        m_pPrevious = platform::RunLoop::installMain(&m_loop);
    }
    ~FakeUiLoop()
    {
        platform::RunLoop::installMain(m_pPrevious);
        platform::ui::setUiClock(nullptr);
    }
    FakeUiLoop(const FakeUiLoop&) = delete;
    FakeUiLoop& operator=(const FakeUiLoop&) = delete;

    void run(double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 100); ++i) {
            m_clock.advanceMicros(10'000);
            m_loop.pump();
            platform::ui::Animator::shared().update();
        }
    }
    // One frame of the game: a thirtieth of a second, then what came due and the animations.
    void frame()
    {
        m_clock.advanceMicros(1'000'000 / 30);
        m_loop.pump();
        platform::ui::Animator::shared().update();
    }
    platform::FakeClock& clock() { return m_clock; }
    platform::RunLoop& loop() { return m_loop; }

private:
    platform::FakeClock m_clock{1'000'000};
    platform::RunLoop m_loop{m_clock};
    platform::RunLoop* m_pPrevious = nullptr;
};

} // namespace vrtest
