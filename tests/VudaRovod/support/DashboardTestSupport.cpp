// The dashboard tests' facade.
#include "DashboardTestSupport.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "Leaderboard/VRLeaderboard.h"
#include "Leaderboard/VRLeaderboardService.h"
#include "Services/Offline/VROfflineService.h"
#include "USer/VRUser.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "TabbedDashboard/VRTickerProxy.h"
#include "Kernel/Network/Reachability/VRReachability.h"
#include "Kernel/Settings/VRSettings.h"

#include "objects/ClassDefinition.h"
#include "ui/Assertion.h"
#include "ui/Screen.h"
#include "ui/UiHost.h"

#include <unistd.h>

namespace vrtest {

// Surrounds each dashboard test with a facade that runs on the fixture's own defaults, keychain,
// folder, reachability and window. SetUp() first replaces the process-wide services, then creates
// the shared instance and gives it a provider, a user and the delegates. TearDown() lets pending
// work finish, destroys the instance and only then puts the services back, because the globals
// point into fixture members that are about to go. In between, the helpers launch the dashboard,
// end animations and change reachability or game data, while the game delegate and the assertion
// handler collect what they are told.
const platform::ClassInfo& DashboardGameDelegate::staticClass()
{
    return platform::defineClassOnce<DashboardGameDelegate, Object>(
        "VRDashboardTestGame", [](platform::ClassInfo& cls) {
            for (const char* hook : {"dashboardWillAppear", "dashboardDidAppear", "dashboardWillDisappear", "dashboardDidDisappear"})
                cls.addAction(platform::Selector::named(hook), [hook](platform::Object& self, platform::Object*, platform::Object*) {
                    // The unchecked cast relies on this action being registered only in
                    // DashboardGameDelegate's own record.
                    static_cast<DashboardGameDelegate&>(self).tell(hook);
                    return platform::Ref<platform::Object>();
                });
            cls.addAction(platform::Selector::named("userLoggedIn:"), [](platform::Object& self, platform::Object* id, platform::Object*) {
                // An id of "42" is written as "userLoggedIn 42", and null as "userLoggedIn nil".
                static_cast<DashboardGameDelegate&>(self).m_calls.push_back("userLoggedIn " + printedValue(id));
                return platform::Ref<platform::Object>();
            });
        });
}

namespace {
// Holds the handler that was installed before the test, from SetUp() until TearDown() puts it
// back.
platform::ui::AssertionHandler::Handler s_previousHandler;
} // namespace

void DashboardTest::SetUp()
{
    registerDashboardStandIns();
    // The log belongs to the process, so without this a test would also see the calls of the one
    // before.
    dashboardCalls().clear();
    // The ticker's list is known (and empty), so no dashboard fetches it: there is no server.
    VRTickerProxy::instance().reset();
    VRTickerProxy::instance()._tickerMessagesRecieved(nullptr);
    // "Root" loads the root controller's stand-in; every other name falls through to its class.
    VRControllerLoader::setOverrideClassNamePrefix(std::string(kStandInPrefix));
    VRControllerLoader::setOverrideAssetFileSuffix(std::string(kStandInSuffix));
    m_pPreviousDefaults = platform::UserDefaults::install(&m_defaults);
    m_defaults.setString(VudaRovod::kUserOptionApproval, "YES");
    // The handler captures this fixture, so it must be replaced before the fixture is destroyed;
    // TearDown() does so.
    s_previousHandler = platform::ui::AssertionHandler::install(
        [this](const char*, int, const std::string& message) { m_assertions.push_back(message); });

    // The process id and test name keep test processes that run side by side out of each other's
    // folders.
    m_dir = std::filesystem::temp_directory_path() /
            ("vr-dashboard-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id and test name may have left behind.
    std::filesystem::remove_all(m_dir);
    m_savedDevice = platform::DeviceInfo::current();
    // Changes a copy; m_savedDevice stays as it was for TearDown() to reinstall.
    platform::DeviceInfo info = m_savedDevice;
    info.setDataDirectory(m_dir.string());
    platform::DeviceInfo::makeDirectories(info.m_sDocumentsDirectory);
    platform::DeviceInfo::install(info);
    platform::Keychain::install(&m_keychain);

    VRSettings::Initialize();
    // There is no server: a page that asks the service is refused at once, on this machine.
    VRSettings::Instance()->serverUrl = std::string("http://127.0.0.1:9/");
    // Installed before VRReachability::Initialize(), so that the watcher made there is the fake.
    platform::Reachability::installFactory([this](const std::string&) {
        auto fake = std::make_unique<platform::FakeReachability>(platform::kReachabilityReachable);
        // Ownership leaves with the return, so this raw pointer is what setReachable() steers by.
        // If the factory runs again, it points to the newest fake.
        m_pReachability = fake.get();
        return fake;
    });
    VRReachability::Initialize();

    VudaRovod::createSharedInstance();
    m_pProvider = platform::makeRef<VRProvider>("ck", "cs", m_keychain);
    m_pProvider->setAccessToken("tk", "ts");
    VudaRovod::setProvider(m_pProvider.get());
    platform::Ref<VRUser> user = platform::makeRef<VRUser>();
    // addOfflineLeaderboard() stores its boards for this same id, so the two must change together.
    user->setResourceId("42");
    user->setName(std::string("Aster"));
    VudaRovod::setLocalUser(user.get());
    VudaRovod::setSuccessfullyBootstrapped(true);
    // One container goes both into the instance's field and through the static setter, so both
    // name the same delegates.
    m_pDelegates = VRDelegatesContainer::containerWithVudaRovodDelegate(m_pGame.get());
    VudaRovod::sharedInstance()->mDelegatesContainer = m_pDelegates;
    VudaRovod::setDelegatesContainer(m_pDelegates.get());
    platform::ui::UiHost::shared().setWindow(m_pWindow.get());
}

void DashboardTest::TearDown()
{
    // A hundred steps of 10 ms, run while the facade and window still exist, so that late
    // callbacks meet live objects.
    m_loop.run(1.0);  // animations and delayed pushes end
    // Null if the test has already destroyed the instance itself.
    if (VudaRovod::sharedInstance() != nullptr) {
        VudaRovod::sharedInstance()->mVRRootController = nullptr;
        VudaRovod::sharedInstance()->mQueuedRootModal = nullptr;
        if (m_bOfflineStore)
            VROfflineService::shutdownService();
        VudaRovod::destroySharedInstance();
    }
    // The window belongs to the fixture, so the host lets go of it before the fixture does.
    platform::ui::UiHost::shared().setWindow(nullptr);
    platform::ui::Screen::main().resetSize();
    VRControllerLoader::setOverrideClassNamePrefix(std::nullopt);
    VRControllerLoader::setOverrideAssetFileSuffix(std::nullopt);
    m_pProvider = nullptr;
    // The watcher owns the fake, so m_pReachability must not be used from here on.
    VRReachability::Shutdown();
    platform::Reachability::installFactory(nullptr);
    VRSettings::Shutdown();
    platform::Keychain::install(nullptr);
    platform::DeviceInfo::install(m_savedDevice);
    platform::UserDefaults::install(m_pPreviousDefaults);
    platform::ui::AssertionHandler::install(s_previousHandler);
    // Comes last, after the services that could still use the folder have been shut down or
    // replaced.
    std::filesystem::remove_all(m_dir);
}

void DashboardTest::launch(const std::string& tab, const std::vector<std::string>& pages)
{
    std::vector<platform::Ref<platform::Object>> list;
    for (const std::string& page : pages)
        list.push_back(platform::String::make(page));
    // No pages are passed as null, not as an empty list. The list is local, so the pointer is good
    // only for the length of this call.
    VudaRovod::launchDashboardWithDelegate(nullptr, tab, pages.empty() ? nullptr : &list);
}

void DashboardTest::endAnimation()
{
    // As the root controller tells the facade, by name.
    VudaRovod::staticClass().performClassAction(platform::Selector::named("animationDidStop:finished:"), nullptr,
                                                platform::Number::fromBool(true).get());
}

RootStandIn* DashboardTest::root()
{
    return dynamic_cast<RootStandIn*>(VudaRovod::getRootController());
}

TabbedDashboardStandIn* DashboardTest::tabbed()
{
    RootStandIn* shown = root();
    return shown != nullptr ? dynamic_cast<TabbedDashboardStandIn*>(shown->m_pContent.get()) : nullptr;
}

void DashboardTest::setReachable(bool reachable)
{
    m_pReachability->setFlags(reachable ? static_cast<uint32_t>(platform::kReachabilityReachable) : 0u);
    // Five steps of 10 ms, so that work queued by the change has run before the test goes on.
    m_loop.run(0.05);
}

void DashboardTest::addOfflineLeaderboard(const std::string& id)
{
    // The service starts with the first board only, and the flag tells TearDown() to shut it down.
    if (!m_bOfflineStore) {
        VROfflineService::initializeService();
        m_bOfflineStore = true;
    }
    platform::Ref<VRLeaderboard_Sync> board = platform::makeRef<VRLeaderboard_Sync>();
    board->setResourceId(id);
    board->m_sName = "Board " + id;
    board->m_bActive = true;
    board->m_bVisible = true;
    // The span from 0.0.0 to 9999.99.99 is wide enough that ordinary game versions fall inside it.
    board->m_sStartVersion = "0.0.0";
    board->m_sEndVersion = "9999.99.99";
    VRLeaderboardService::synchLeaderboardsList({board}, {}, std::string("42"), false);
}

void DashboardTest::setGameHas(bool achievements, bool leaderboards)
{
    // Starts from the default info, so what is not set here keeps its default value.
    platform::Ref<VRGameProfilePageInfo> info = VRGameProfilePageInfo::defaultInfo();
    info->setResourceId("7");
    info->m_bHasAchievements = achievements;
    info->m_bHasLeaderboards = leaderboards;
    VudaRovod::setLocalGameProfileInfo(info.get());
}

} // namespace vrtest
