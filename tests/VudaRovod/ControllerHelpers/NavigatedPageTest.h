// A page of the client against the local stand-in service (ApiTestSupport.h), logged in, on a
// fake toolkit clock, shown as the root of a navigation controller of its own in a window.
#pragma once

#include "../../support/WaitUntil.h"
#include "ApiTestSupport.h"

#include "ControllerHelpers/VRNavigationController.h"
#include "clock/Clock.h"
#include "runloop/RunLoop.h"
#include "ui/Animation.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <functional>

namespace vrtest {

class NavigatedPageTest : public PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        platform::ui::setUiClock(&m_clock);
        logIn();
    }
    // Pushes the page onto a navigation controller of its own, shows that in the window, settles.
    void showOnNavigation(platform::ui::ViewController& page)
    {
        m_pNav = platform::makeRef<VRNavigationController>();
        m_pNav->pushViewController(&page, false);
        m_pNav->showInWindow(*m_pWindow);
        settle();
    }
    // Moves the toolkit clock 0.4 s on and lets the animations run.
    virtual void settle()
    {
        m_clock.advanceMillis(400);
        platform::ui::Animator::shared().update();
    }
    // Runs the main loop (the stand-in replies in real time) until the condition holds, then a
    // little more.
    void runUntil(const std::function<bool()>& done)
    {
        testing_support::waitUntil(done, [&] { platform::RunLoop::main().runFor(10'000); });
        runBriefly();
    }

    platform::FakeClock m_clock{10'000'000};
    platform::Ref<platform::ui::Window> m_pWindow = platform::makeRef<platform::ui::Window>();
    platform::Ref<VRNavigationController> m_pNav;
};

} // namespace vrtest
