// The dashboard the game opens: a tab bar controller with three tabs (the game's own page,
// Ve Vodud and Games) under a 24-point news ticker, badges counting unread items, and an offline
// mode in which only the game's tab works. The facade makes it by the loader name
// "TabbedDashboard" and switches its modes through the class operations. Main thread only.
#pragma once

#include "TabBar/VRTabBarController.h"
#include "TabbedDashboard/VRTickerProxy.h"
#include "TabbedDashboard/VRTickerView.h"
#include "VudaRovod.h"

#include <optional>
#include <string>

// The tab names (VudaRovodDashBoardTab...) are the facade's.
inline constexpr const char* globalChatRoomTabName = "Zozar Ivavo";

class VRTabbedDashboardController : public VRTabBarController,
                                    public VRTabBarControllerDelegate,
                                    public VRTickerProxyRecipient,
                                    public VRTickerViewDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kTickerHeight = 24.0;   // points, above the tab container
    static constexpr double kBarHeight = 36.0;      // points, not the base class's 49
    static constexpr int kBarStyle = 2;             // picture-only tabs
    static constexpr double kTouchEaterWidth = 40.0;
    static constexpr double kTouchEaterY = 19.0;
    static constexpr double kTouchEaterHeight = 10.0;
    static constexpr int64_t kModalRetryMicros = 5'000'000;  // the ticker waits for a modal screen
    static constexpr const char* kLoaderName = "TabbedDashboard";
    static constexpr const char* kBeforeApprovalPage = "EnableVudaRovodInDashboard";
    static constexpr const char* kMyVarodTitle = "Ve Vodud";
    static constexpr const char* kGamesTitle = "Games";
    static constexpr const char* kDividerImage = "VRTabBarDivider.png";
    static constexpr const char* kWebNavControllerClass = "VRWebNavController";
    // Its class operation, given one dictionary: "title", "url" and "useContentFrame".
    static constexpr const char* kWebNavMaker = "controllerWithTitle:url:useContentFrame:";

    // Over the facade's dashboard bounds: the ticker, the tabs below it.
    VRTabbedDashboardController();
    ~VRTabbedDashboardController() override;

    static std::string defaultTab() { return VudaRovodDashBoardTabNowPlaying; }
    static std::string offlineTab() { return VudaRovodDashBoardTabNowPlaying; }
    // Through the class the loader finds for "TabbedDashboard", so a replacement class may change
    // them; going online also asks the ticker for the next message.
    static void setOfflineMode(platform::ui::ViewController* dashboard);
    static void setOnlineMode(platform::ui::ViewController* dashboard);
    // The two online tabs disabled / every tab enabled, the game's tab rebuilt and the badges set.
    void _setOfflineMode();
    void _setOnlineMode();
    // The badges of the first two tabs from the current counts ("%u", hidden at 0).
    void refreshBadges();
    static std::string nowPlayingBadge();
    static std::string myVarodBadge();

    platform::Ref<VRTabBar> createTabBar() override;
    void loadView() override;
    void viewDidLoad() override;

    // The bar's loader: a framed stack with the page of that name at its root.
    std::optional<platform::Ref<platform::ui::ViewController>> loadViewController(VRTabBar& bar, const std::string& name,
                                                                                  VRTabBarItem& item) override;
    void tabBarControllerDidLoadViewController(VRTabBarController& controller, platform::ui::ViewController& screen,
                                               VRTabBarItem& item) override;
    void tabBarControllerDidSelectViewController(VRTabBarController& controller, platform::ui::ViewController* screen) override;

    void newTickerMessage(const std::string& message) override;
    // The next message, or a retry in 5 s while a modal screen is up over the dashboard.
    void textFinishedScrolling() override;
    // Closes the dashboard.
    void onXPressed() override;
    // Sent by the root controller after the dashboard appeared.
    void _presentModalContentController();

    platform::ui::View* hostView() const { return mHostView.get(); }
    VRTickerView* tickerView() const { return mTickerView.get(); }
    platform::ui::View* touchEater() const { return mTouchEater.get(); }
    platform::ui::ViewController* modalDashboardContentController() const { return mModalDashboardContentController.get(); }
    // The initial modal page's address resolved against the API server (empty when none).
    const std::string& modalContentAddress() const { return mModalContentAddress; }

private:
    void addTabs();
    void styleBar();
    void addTouchEater(double x);
    void prepareModalContent();

    platform::Ref<platform::ui::View> mHostView;       // the whole area: ticker on top, tabs below
    platform::Ref<VRTickerView> mTickerView;
    platform::Ref<platform::ui::View> mTouchEater;     // landscape only: takes touches by the close button
    platform::Ref<platform::ui::ViewController> mModalDashboardContentController;
    std::string mModalContentAddress;
};
