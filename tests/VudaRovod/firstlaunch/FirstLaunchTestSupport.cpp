// The first-launch tests' dashboard and waits.
#include "FirstLaunchTestSupport.h"

#include "FirstLaunch/VRIntroNavigationController.h"
#include "FirstLaunch/VRLinkSocialNetworksController.h"

#include "device/DeviceIdentifier.h"
#include "device/DeviceInfo.h"
#include "objects/ClassRegistry.h"
#include "runloop/RunLoop.h"
#include "ui/Animation.h"
#include "ui/web/FakeWebView.h"

#include <chrono>

namespace vrtest {

using platform::Object;
using platform::Ref;
using platform::ui::NavigationController;
using platform::ui::ViewController;

// Null while no intro frame is active, just as introNavigation() returns it.
platform::Object* FlowScreens::getActiveNavigationController() const
{
    return FirstLaunchTest::introNavigation();
}

// The call is recorded before the type is looked at, so a null or a controller that is no screen
// still leaves an entry, such as "present nil".
void FlowScreens::show(Object* controller, const char* how)
{
    m_calls.push_back(std::string(how) + " " + (controller != nullptr ? controller->classInfo().name() : "nil"));
    auto* screen = dynamic_cast<ViewController*>(controller);
    // With nothing to show, the screen already in the window stays where it is.
    if (screen == nullptr)
        return;
    // The old screen leaves the window while it is still held, since the reset below may release
    // its last reference. This keeps one screen at a time in the window.
    if (m_pShown)
        m_pShown->removeFromWindow();
    m_pShown.reset(screen);
    screen->showInWindow(*m_pWindow);
}

void FlowScreens::presentRootControllerWithModal(Object* controller)
{
    show(controller, "present");
}

// The flag is ignored, and an overlay replaces the shown screen as a presented one does. The
// recorded word is the one difference.
void FlowScreens::presentModalOverlay(Object* controller, bool)
{
    show(controller, "overlay");
}

// m_pShown stays untouched, as the pushed screen goes onto the intro's own navigation stack.
// Without an active intro the call is recorded and nothing else happens.
void FlowScreens::pushOnActiveNavigationController(Object* controller)
{
    m_calls.push_back("push " + (controller != nullptr ? controller->classInfo().name() : std::string("nil")));
    if (NavigationController* navigation = FirstLaunchTest::introNavigation())
        if (auto* screen = dynamic_cast<ViewController*>(controller))
            navigation->pushViewController(screen, true);
}

void FlowScreens::dismissRootController()
{
    m_calls.emplace_back("dismiss");
    if (m_pShown)
        m_pShown->removeFromWindow();
    m_pShown = nullptr;
}

// Recorded as "dismiss" too, so a test cannot tell the two kinds of dismissal apart from m_calls.
void FlowScreens::dismissRootControllerOrItsModal()
{
    dismissRootController();
}

void FlowScreens::allowErrorScreens(bool allow)
{
    m_bErrorScreens = allow;
    m_calls.push_back(std::string("errors ") + (allow ? "YES" : "NO"));
}

void FirstLaunchTest::SetUp()
{
    OfflineTest::SetUp();
    // The interface files come from the build's bundle, after the test's own folder.
    platform::DeviceInfo info = platform::DeviceInfo::current();
    // The directories are appended to those the base SetUp left in place, so the list grows and
    // the test's own entries keep their position at the front.
    for (const std::string& directory : m_savedDevice.m_bundleDirectories)
        info.m_bundleDirectories.push_back(directory);
    platform::DeviceInfo::install(info);
    platform::ui::FakeWebView::installFactory();
    VudaRovod::installScreens(&m_flow);
    // What a run remembers process-wide starts afresh.
    VudaRovod::invalidateBootstrap();
    VRLinkSocialNetworksController::invalidateSessionSeenLinkSocialNetworksScreen();
}

void FirstLaunchTest::TearDown()
{
    // The shown screen leaves the window and is released before the base takes down what it runs
    // on.
    if (m_flow.m_pShown)
        m_flow.m_pShown->removeFromWindow();
    m_flow.m_pShown = nullptr;
    OfflineTest::TearDown();
    // m_flow is a member of the fixture, so the client must drop its pointer before the fixture is
    // destroyed. Done after the base TearDown, it lets calls made during that step still reach the
    // recorder.
    VudaRovod::installScreens(nullptr);
    platform::ui::FakeWebView::uninstallFactory();
    platform::ui::FakeWebView::made().clear();
}

// Running out of the 30 seconds is no failure in itself: the function just returns, so the caller
// has to check the condition again afterwards.
void FirstLaunchTest::settle(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto step = [] {
        platform::RunLoop::main().runFor(10'000);
        // Animations move on when the animator is updated, so each step drives it along with the
        // run loop; without this, transitions would not finish.
        platform::ui::Animator::shared().update();
    };
    while (!condition() && std::chrono::steady_clock::now() < until)
        step();
    // The transitions under way come to their end.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    while (std::chrono::steady_clock::now() < settled)
        step();
}

NavigationController* FirstLaunchTest::introNavigation()
{
    VRIntroNavigationController* frame = VRIntroNavigationController::activeIntroNavigationController();
    return frame != nullptr ? frame->navController() : nullptr;
}

ViewController* FirstLaunchTest::topScreen()
{
    NavigationController* navigation = introNavigation();
    return navigation != nullptr ? navigation->topViewController() : nullptr;
}

void FirstLaunchTest::approveWithDeviceUsers(const std::vector<std::pair<std::string, std::string>>& users, bool bNewUser)
{
    std::vector<ServiceFixture::Elements> listed;
    // For example, the pair 42 and Aster becomes an element with id 42 and name Aster. An empty
    // list scripts a device without known users.
    for (const auto& [id, name] : users)
        listed.push_back({{"id", id}, {"name", name}});
    ServiceFixture::Bootstrap bootstrap = plainBootstrap();
    // The flag has to be in the scripted bootstrap before start(), which is when the client is
    // launched against it.
    bootstrap.m_fields.emplace_back("logged_in_user_is_new_user", bNewUser ? "1" : "0");
    scriptBootstrap(bootstrap);
    start();
    m_server.deviceUsers(platform::DeviceIdentifier::current(), listed);
    // The approval's web page (its loading stands still in the web view's twin) answers yes.
    ViewController* approval = topScreen();
    ASSERT_NE(approval, nullptr);
    ASSERT_EQ(approval->classInfo().name(), "VRWebApprovalController");
    // Calls the approval's action by name, as its web page would. The two checks above make sure
    // that the top screen exists and is the approval.
    approval->perform("_webActionApprove");
}

} // namespace vrtest
