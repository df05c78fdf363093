// The first-launch screens against the stand-in service: a client started through the facade
// (OfflineTestSupport.h), a dashboard that shows what the facade presents in a window of the
// test's own and writes each call down, the web view's twin, and waits that also move the
// toolkit's animations on.
#pragma once

#include "OfflineTestSupport.h"

#include "VudaRovod.h"

#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <string>
#include <vector>

namespace vrtest {

class FlowScreens final : public VRFacadeScreens {
public:
    bool isShowingFullScreen() const override { return static_cast<bool>(m_pShown); }
    platform::Object* getRootController() const override { return nullptr; }
    platform::Object* getActiveNavigationController() const override;
    platform::Object* getTopApplicationWindow(bool) const override { return m_pWindow.get(); }
    void presentRootControllerWithModal(platform::Object* controller) override;
    void presentModalOverlay(platform::Object* controller, bool bOpaque) override;
    void pushOnActiveNavigationController(platform::Object* controller) override;
    void dismissRootController() override;
    void dismissRootControllerOrItsModal() override;
    bool areErrorScreensAllowed() const override { return m_bErrorScreens; }
    void allowErrorScreens(bool allow) override;

    // What the facade presented last (null once dismissed), and the calls in order:
    // "present CLASS", "overlay CLASS", "push CLASS", "dismiss", "errors YES|NO".
    platform::Ref<platform::ui::ViewController> m_pShown;
    std::vector<std::string> m_calls;
    platform::Ref<platform::ui::Window> m_pWindow = platform::makeRef<platform::ui::Window>();
    bool m_bErrorScreens = false;

private:
    void show(platform::Object* controller, const char* how);
};

class FirstLaunchTest : public OfflineTest {
public:
    // The navigation of the active intro frame, and its top screen (null when none).
    static platform::ui::NavigationController* introNavigation();
    static platform::ui::ViewController* topScreen();

protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the loop (and the animations) until the condition holds, or 30 seconds.
    void settle(const std::function<bool()>& condition);
    template <class T>
    static T* top() { return dynamic_cast<T*>(topScreen()); }
    // Started never asked, the player approves as the approval screens do: the bootstrap screen
    // runs in an intro frame, with the device's players scripted (ids and names).
    void approveWithDeviceUsers(const std::vector<std::pair<std::string, std::string>>& users, bool bNewUser);
    // The requests the service saw at the path.
    size_t sent(const std::string& path) { return requestsTo(path).size(); }

    FlowScreens m_flow;
};

} // namespace vrtest
