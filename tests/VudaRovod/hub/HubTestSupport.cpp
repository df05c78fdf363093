// The hub pages' tests' session.
#include "HubTestSupport.h"

#include "../../support/WaitUntil.h"

#include "ControllerHelpers/VRTableControllerHelper.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "CustomViews/VRLoadingController.h"
#include "ImageManagement/VRImageCache.h"

#include "runloop/RunLoop.h"
#include "ui/Button.h"
#include "ui/Animation.h"
#include "ui/UiClock.h"

using namespace platform;
using namespace platform::ui;

namespace vrtest {

// The first of several equal names wins. A parameter sent with an empty value gives "", so a test
// can tell it from one that was not sent.
std::string paramOf(const ServiceFixture::Request& request, const std::string& name)
{
    for (const auto& [key, value] : request.m_params)
        if (key == name)
            return value;
    return "-";
}

namespace {

// A bare object member without outer braces, because world() puts the braces round it. Cid and Dag
// have no gamer_score, which covers players without one.
const char* const kPlayers =
    "\"users\": {\"42\": {\"name\": \"Aster\", \"gamer_score\": \"120\"}, \"101\": {\"name\": \"Ann\", \"gamer_score\": \"340\"},"
    " \"102\": {\"name\": \"Bo\", \"gamer_score\": \"5\"}, \"103\": {\"name\": \"Cid\"}, \"104\": {\"name\": \"Dag\"}}";

// A view's own text comes before those of its subviews, in subview order. Hidden labels are
// collected too, since isHidden() is not asked.
void collectLabels(const View& view, std::vector<std::string>& texts)
{
    if (const auto* label = dynamic_cast<const Label*>(&view))
        texts.push_back(label->text());
    for (const Ref<View>& sub : view.subviews())
        collectLabels(*sub, texts);
}

} // namespace

void HubTest::SetUp()
{
    PipelineTest::SetUp();
    setUiClock(&m_clock);
    VRImageCache::initializeCache();  // as a running session has it
    logIn();
    VudaRovod::createSharedInstance();
    VudaRovod::setProvider(m_pProvider.get());
    // m_pLocal first keeps the new user alive during the call, then is read back, so that the
    // tests hold the very object the facade reports as its local user.
    m_pLocal = user("42", "Aster");
    VudaRovod::setLocalUser(m_pLocal.get());
    m_pLocal = VudaRovod::localUser();
    VudaRovod::setSuccessfullyBootstrapped(true);
    m_hubScreens.m_bShowingFullScreen = true;
    m_hubScreens.m_bHubOpen = true;
    m_hubScreens.m_pWindow = m_pWindow;
    VudaRovod::installScreens(&m_hubScreens);
    m_pNav = makeRef<VRFramedNavigationController>();
    // A borrowed pointer, so whoever replaces m_pNav must set it again, as the list tests do after
    // each case.
    m_hubScreens.m_pNavigation = m_pNav.get();
    world("");
}

void HubTest::TearDown()
{
    // The navigation leaves its window and the animations end while the shared instance, the image
    // cache and the fake clock still exist.
    if (m_pNav) {
        m_pNav->removeFromWindow();
        settle();
    }
    // Cleared before the Ref lets go, so that the installed screens never hand out a navigation
    // that is gone.
    m_hubScreens.m_pNavigation = nullptr;
    m_pNav = nullptr;
    // Work still queued on the loop gets its turn before the screens and the shared instance
    // change under it.
    runBriefly(20'000);
    VudaRovod::installScreens(&m_screens);
    m_pLocal = nullptr;
    VudaRovod::destroySharedInstance();
    VRImageCache::shutdownCache();
    // m_clock is a member of the fixture, so the toolkit must let go of it before the fixture is
    // destroyed.
    setUiClock(nullptr);
    PipelineTest::TearDown();
}

// The search for "users" is textual and finds it at any depth. world("") serves the players alone;
// "\"friends\": {}" gives the players, a comma, then the friends. The members must not end with a
// comma.
void HubTest::world(const std::string& members)
{
    std::string json = "{";
    if (members.find("\"users\"") == std::string::npos)
        json += std::string(kPlayers) + (members.empty() ? "" : ", ");
    json += members + "}";
    m_server.social(json);
}

// The local Ref ends with the call, so the returned pointer relies on the navigation keeping the
// page. A failed load is recorded and gives null.
ViewController* HubTest::show(const std::string& name)
{
    Ref<ViewController> page = VRControllerLoader::load(name, nullptr);
    EXPECT_TRUE(page) << name << " loads";
    if (!page)
        return nullptr;
    m_pNav->pushViewController(page.get(), false);
    m_pNav->showInWindow(*m_pWindow);
    settle();
    return page.get();
}

ViewController* HubTest::pushInContextOf(const std::string& name, VRUser* shown)
{
    Ref<ViewController> page = VRControllerLoader::load(name, nullptr);
    EXPECT_TRUE(page) << name << " loads";
    if (!page)
        return nullptr;
    // Only the first page needs the window to be shown; later ones go onto a navigation already in
    // it.
    if (m_pNav->viewControllers().empty()) {
        m_pNav->pushViewController(page.get(), false, shown);
        m_pNav->showInWindow(*m_pWindow);
    } else {
        m_pNav->pushViewController(page.get(), false, shown);
    }
    settle();
    return page.get();
}

void HubTest::settle()
{
    // Four steps of 200 ms move the fake clock by 800 ms. The loop runs after each step, so an
    // animation started by another's completion still gets the later steps.
    for (int step = 0; step < 4; ++step) {
        m_clock.advanceMillis(200);
        Animator::shared().update();
        RunLoop::main().runFor(1'000);
    }
    m_pWindow->layoutIfNeeded();
}

void HubTest::runUntil(const std::function<bool()>& done)
{
    // The fake clock stands still during the wait and moves only in settle(), so done should not
    // depend on an animation ending.
    testing_support::waitUntil(done, [&] { RunLoop::main().runFor(10'000); });
    runBriefly();
    settle();
}

void HubTest::waitForLoad(VRTableControllerHelper& page, const std::string& path, size_t before)
{
    // Take before ahead of the action that loads: the request count keeps rows left from an
    // earlier load from ending the wait.
    runUntil([&] { return requestsTo(path).size() > before && !isLoading() && (page.hasSections() || page.emptyTableController() != nullptr); });
}

void HubTest::waitForRequests(const std::string& path, size_t count)
{
    runUntil([&] { return requestsTo(path).size() >= count; });
}

std::vector<std::string> HubTest::requestLines(size_t from)
{
    std::vector<std::string> lines;
    const std::vector<ServiceFixture::Request> all = m_server.requests();
    for (size_t i = from; i < all.size(); ++i)
        lines.push_back(all[i].m_sMethod + " " + all[i].m_sPath);
    return lines;
}

ViewController* HubTest::top() const
{
    return m_pNav ? m_pNav->topViewController() : nullptr;
}

bool HubTest::isLoading() const
{
    return m_pNav && m_pNav->loadingController() != nullptr;
}

Ref<VRUser> HubTest::user(const std::string& id, const std::string& name, bool followedByLocal, bool followsLocal)
{
    return makeUser(id, name, followedByLocal, followsLocal);
}

Ref<VRUser> makeUser(const std::string& id, const std::string& name, bool followedByLocal, bool followsLocal)
{
    Ref<VRUser> made = makeRef<VRUser>();
    made->setResourceId(id);
    made->setName(name);
    made->setFollowedByLocalUser(followedByLocal);
    made->setFollowsLocalUser(followsLocal);
    return made;
}

std::vector<std::string> labelTexts(const View& view)
{
    std::vector<std::string> texts;
    collectLabels(view, texts);
    return texts;
}

std::vector<std::string> buttonTitles(const View& view)
{
    std::vector<std::string> titles;
    if (const auto* button = dynamic_cast<const Button*>(&view))
        titles.push_back(button->currentTitle());
    for (const Ref<View>& sub : view.subviews()) {
        std::vector<std::string> more = buttonTitles(*sub);
        titles.insert(titles.end(), more.begin(), more.end());
    }
    return titles;
}

// viewWithTag() is not const, hence the cast; callers can pass the const views that the other
// helpers take.
View* tagged(const View& view, int tag)
{
    return const_cast<View&>(view).viewWithTag(tag);
}

} // namespace vrtest
