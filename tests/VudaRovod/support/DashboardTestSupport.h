// A facade instance with the dashboard and no server: user defaults, keychain and data folder of
// its own, a fake reachability watcher, a provider that holds a token, the local user 42 logged
// in and online, the toolkit's window over the game, the shell's stand-ins (DashboardStandIns.h),
// a recording assertion handler and a game delegate that writes its dashboard calls down. The
// main loop and the toolkit's clock are a fake clock's.
#pragma once

#include "DashboardStandIns.h"
#include "FakeUiLoop.h"

#include "Provider/VRProvider.h"
#include "VRDelegatesContainer.h"
#include "VudaRovod.h"

#include "defaults/UserDefaults.h"
#include "device/DeviceInfo.h"
#include "keychain/MemoryKeychain.h"
#include "reachability/FakeReachability.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vrtest {

// The game's session delegate: "dashboardWillAppear" and the others, "userLoggedIn ID".
class DashboardGameDelegate final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    void tell(const char* what) { m_calls.emplace_back(what); }
    std::vector<std::string> m_calls;
};

class DashboardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Launches the dashboard on a tab with pages by loader name (or leaderboard ids).
    void launch(const std::string& tab = "", const std::vector<std::string>& pages = {});
    // The root controller's show or hide animation ends.
    static void endAnimation();
    // The root controller (a stand-in), the tabbed dashboard it shows (or null).
    static RootStandIn* root();
    static TabbedDashboardStandIn* tabbed();
    // The API host goes away or comes back.
    void setReachable(bool reachable);
    // An active, visible leaderboard of that id in the offline store (opened on first use).
    void addOfflineLeaderboard(const std::string& id);
    // The game's flags as the bootstrap leaves them.
    static void setGameHas(bool achievements, bool leaderboards);

    FakeUiLoop m_loop;
    std::filesystem::path m_dir;
    platform::DeviceInfo m_savedDevice;
    platform::UserDefaults m_defaults;
    platform::UserDefaults* m_pPreviousDefaults = nullptr;
    platform::MemoryKeychain m_keychain;
    platform::FakeReachability* m_pReachability = nullptr;  // owned by the watcher
    platform::Ref<VRProvider> m_pProvider;
    platform::Ref<DashboardGameDelegate> m_pGame = platform::makeRef<DashboardGameDelegate>();
    platform::Ref<VRDelegatesContainer> m_pDelegates;
    platform::Ref<platform::ui::Window> m_pWindow = platform::makeRef<platform::ui::Window>();
    std::vector<std::string> m_assertions;  // programming errors reported
    bool m_bOfflineStore = false;
};

} // namespace vrtest
