// The hub pages' tests: a session of user 42 ("Aster") against the stand-in service, online and
// bootstrapped, the dashboard showing full screen with a framed navigation in a window as its
// active navigation, the toolkit's clock a fake one (animations end when the test settles), and
// the service's world scripted per test (users, friends, games, achievements).
#pragma once

#include "ApiTestSupport.h"

#include "Common/VRFramedNavigationController.h"
#include "USer/VRUser.h"

#include "clock/Clock.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <functional>
#include <string>
#include <vector>

class VRTableControllerHelper;

namespace vrtest {

// The value of a request's parameter, "-" when it has none.
std::string paramOf(const ServiceFixture::Request& request, const std::string& name);

// The facade's screens with the test's navigation as the active one.
class HubScreens final : public RecordingScreens {
public:
    platform::Object* getActiveNavigationController() const override { return m_pNavigation; }
    platform::Object* m_pNavigation = nullptr;  // borrowed
};

class HubTest : public PipelineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The service's world: the given JSON object's members after the standard players (42 Aster,
    // 101 Ann, 102 Bo, 103 Cid, 104 Dag) unless it names "users" itself.
    void world(const std::string& members);
    // Loads the page by name and shows it as the root of the framed navigation in the window.
    platform::ui::ViewController* show(const std::string& name);
    // Pushes a page loaded by name in the context of the user.
    platform::ui::ViewController* pushInContextOf(const std::string& name, VRUser* user);
    // The animations end and the window lays out.
    void settle();
    // Waits (pumping the main loop, settling) until done holds.
    void runUntil(const std::function<bool()>& done);
    // Waits until the page, after more than before requests to the path, shows rows or its empty page.
    void waitForLoad(VRTableControllerHelper& page, const std::string& path, size_t before);
    // Waits until the service has received count requests to the path.
    void waitForRequests(const std::string& path, size_t count = 1);
    // The request lines "METHOD /path" received so far, from index on.
    std::vector<std::string> requestLines(size_t from = 0);

    VRFramedNavigationController& navigation() { return *m_pNav; }
    platform::ui::ViewController* top() const;
    bool isLoading() const;
    static platform::Ref<VRUser> user(const std::string& id, const std::string& name, bool followedByLocal = false,
                                      bool followsLocal = false);

    platform::FakeClock m_clock{10'000'000};
    platform::Ref<platform::ui::Window> m_pWindow = platform::makeRef<platform::ui::Window>();
    platform::Ref<VRFramedNavigationController> m_pNav;
    HubScreens m_hubScreens;
    platform::Ref<VRUser> m_pLocal;
};

// A player as a list would give him.
platform::Ref<VRUser> makeUser(const std::string& id, const std::string& name, bool followedByLocal = false,
                               bool followsLocal = false);
// Label texts of a view tree, depth first.
std::vector<std::string> labelTexts(const platform::ui::View& view);
// Titles of the buttons of a view tree, depth first.
std::vector<std::string> buttonTitles(const platform::ui::View& view);
// The label or control with the tag under the view, or null.
platform::ui::View* tagged(const platform::ui::View& view, int tag);

} // namespace vrtest
