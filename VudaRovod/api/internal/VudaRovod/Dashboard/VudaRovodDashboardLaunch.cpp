// Opening the dashboard: the launch's branches (approval, offline leaderboards, the login flow,
// the no-account alert), the tabbed dashboard at its tab with the pages pushed on it, and the
// tabs reloaded after going online.
#include "Dashboard/VudaRovodDashboard.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRTableControllerHelper.h"
#include "Leaderboard/VRLeaderboardService.h"
#include "Provider/VRProvider.h"
#include "Session/VRByName.h"
#include "TabBar/VRTabBarController.h"

#include "Common/VRDelegate.h"
#include "Kernel/Network/Reachability/VRReachability.h"

#include "objects/Values.h"
#include "ui/AlertView.h"

using platform::Object;
using platform::Ref;
using platform::ui::NavigationController;
using platform::ui::ViewController;

namespace {

namespace S = VRDashboardScreens;
using Controllers = std::vector<Ref<Object>>;

// The local user is a real one: the invalid user's id is "0".
bool hasLocalUserId()
{
    // An empty id counts as no user too, the same as "0", so both fail the login check in
    // launchDashboard.
    const std::string id = VudaRovod::lastLoggedInUserId();
    return !id.empty() && id != "0";
}

void showNoAccountAlert()
{
    // Kept until the next one: the window holds it while it shows.
    static Ref<platform::ui::AlertView> s_pAlert;
    s_pAlert = platform::ui::AlertView::make(VudaRovodDashboard::kNoAccountTitle, VudaRovodDashboard::kNoAccountMessage,
                                             nullptr, "OK", {});
    // The cast of a null or unrelated window gives null; the alert is then made and held but not
    // shown.
    if (auto* window = dynamic_cast<platform::ui::Window*>(VudaRovod::findTopApplicationWindow()))
        s_pAlert->show(*window);
}

void showTab(Object& tabbed, const std::string& tab)
{
    // The known tab bar class is called directly. An object of another class gets the same request
    // through its selector, with the tab name wrapped as a String object.
    if (auto* tabs = dynamic_cast<VRTabBarController*>(&tabbed))
        tabs->showTabViewControllerNamed(tab);
    else
        tabbed.perform("showTabViewControllerNamed:", platform::String::make(tab).get());
}

NavigationController* selectedNavigation(Object& tabbed)
{
    return dynamic_cast<NavigationController*>(VudaRovodDashboard::selectedTabController(&tabbed));
}

std::string tabAnswer(Object& tabbed, const char* selector)
{
    // An empty answer falls back to the game's own tab, so the callers don't need a check of their
    // own.
    const std::string tab = S::textAnswer(&tabbed, selector);
    return tab.empty() ? VudaRovodDashBoardTabNowPlaying : tab;
}

// A page of the list: a screen given, a screen by its loader name, or (after the leaderboard
// list) the high-score page of a leaderboard by its id.
Ref<ViewController> pageFor(Object* element, bool bAfterLeaderboardList)
{
    // The cast doubles as the type test. A null element fails it as well, and the second cast then
    // gives an empty Ref, which pushPages skips.
    const auto* name = dynamic_cast<const platform::String*>(element);
    if (name == nullptr)
        return Ref<ViewController>(dynamic_cast<ViewController*>(element));
    if (!bAfterLeaderboardList)
        return S::load(name->value());
    // Here the text is a leaderboard id, not a loader name. An id with no leaderboard gives no
    // page.
    Ref<VRLeaderboard> leaderboard = VRLeaderboardService::getLeaderboard(name->value());
    if (!leaderboard)
        return nullptr;
    Ref<ViewController> page = S::load(VudaRovodControllerHighScores);
    if (page) {
        // The title is more than display text: pushPages reads it back to choose which check the
        // page must pass.
        page->setTitle(VudaRovodControllerHighScores);
        page->perform("setLeaderboard:", leaderboard.get());
    }
    return page;
}

// Pushes the pages in order while each may be shown: on the game's tab, the achievements and
// leaderboard pages need the game to have them, any other page needs the session online.
void pushPages(const Controllers& list, const std::string& tab, NavigationController* navigation)
{
    if (navigation == nullptr)
        return;
    // A page that can't be made is skipped and the walk goes on, but a page that isn't allowed
    // ends the walk, so nothing meant to lie on top of it is pushed. With three pages of which the
    // second is refused, only the first is pushed.
    bool bKeepGoing = true;
    bool bAfterLeaderboardList = false;
    for (const Ref<Object>& element : list) {
        if (!bKeepGoing)
            break;
        Ref<ViewController> page = pageFor(element.get(), bAfterLeaderboardList);
        if (!page)
            continue;
        if (tab == VudaRovodDashBoardTabNowPlaying) {
            // The game's profile is handed to the navigation controller and to the page before the
            // push, so the page has it by the time it goes on the stack.
            const Ref<VRGameProfilePageInfo> info = VudaRovod::localGameProfileInfo();
            if (navigation->respondsTo(platform::Selector::named("changeGameContext:")))
                navigation->perform("changeGameContext:", info.get());
            VRByName::classAction("VRGameProfileController", "setPushControllerData:withGameProfileInfo:", page.get(), info.get());
            // The title decides the check. Leaderboard pages pass offline when the service has
            // leaderboards, while a page with another title needs the session online.
            const std::string& title = page->title();
            if (title == "Achievements")
                bKeepGoing = VudaRovod::appHasAchievements();
            else if (title == "Leaderboards" || title == "HighScore")
                bKeepGoing = VudaRovod::appHasLeaderboards() || VRLeaderboardService::hasLeaderboards();
            else
                bKeepGoing = VudaRovod::isOnline();
        } else {
            bKeepGoing = VudaRovod::isOnline();
        }
        if (bKeepGoing) {
            navigation->pushViewController(page.get(), true);
            // Set anew after each push, so it speaks of the last page pushed. In a list of the
            // leaderboard list followed by a text, that text is looked up as a leaderboard id;
            // after another kind of page it would be a loader name. A skipped element leaves the
            // flag as it was.
            bAfterLeaderboardList = VRByName::isKindOf(page.get(), "VRLeaderboardController");
        }
    }
}

} // namespace

void VudaRovodDashboard::launchDashboard(Object* delegate, const std::string& tab, const Controllers* controllers)
{
    VudaRovod* self = VudaRovod::sharedInstance();
    if (self == nullptr)
        return;
    // Holds the shared instance until the end of the launch, whatever the calls below let go of.
    const Ref<VudaRovod> keep(self);
    // Stored before the branches, so it is replaced on each of them, even when only the alert is
    // shown.
    self->mLaunchDelegate = delegate;
    // Leaderboards in the service open the dashboard on their own: they satisfy both conditions
    // below, without approval, login or network. Without them, an approved user who isn't logged
    // in gets the login flow when the game server is reachable and the alert when it isn't.
    const bool bOfflineLeaderboards = VRLeaderboardService::hasLeaderboards();
    if (VudaRovod::hasUserApprovedVarod() || bOfflineLeaderboards) {
        const VRProvider* provider = VudaRovod::provider();
        if ((provider != nullptr && provider->isAuthenticated() && hasLocalUserId()) || bOfflineLeaderboards)
            presentRootControllerWithTabbedDashboard(tab, controllers);
        else if (VRReachability::IsGameServerReachable())
            VudaRovod::launchLoginFlowToDashboard();
        else
            showNoAccountAlert();
        return;
    }
    // The delegate carries a target and a selector only, not the tab or the pages given to this
    // launch.
    VudaRovod::presentUserVarodApprovalModal(VRDelegate(self, platform::Selector::named("_presentRootControllerWithTabbedDashboard")),
                                             VRDelegate());
    // The front controller is the root of the intro's stack. It is told to show only when it is
    // the web approval page, and the emptiness test must come before front().
    if (NavigationController* intro = VRDashboardScreen::activeIntroNavigationController()) {
        if (!intro->viewControllers().empty() && VRByName::isKindOf(intro->viewControllers().front().get(), "VRWebApprovalController"))
            intro->viewControllers().front()->perform("show");
    }
}

void VudaRovodDashboard::presentRootControllerWithTabbedDashboard(const std::string& tab, const Controllers* controllers)
{
    // Read once before anything is presented, so the choice of controller here and the branch
    // below agree.
    const bool bHubOpen = isDashboardHubOpen();
    Ref<ViewController> tabbed = bHubOpen ? Ref<ViewController>(contentController()) : S::load(S::kTabbedDashboard);
    if (!tabbed)
        return;
    // The tab asked for wins, then the initial screen if the user has approved and it isn't empty,
    // then the controller's own default. An empty tab with an initial screen "X" gives "X" for an
    // approved user and the default tab for another.
    std::string name = tab;
    if (name.empty()) {
        const std::optional<std::string> initial = VudaRovod::initialDashboardScreen();
        name = VudaRovod::hasUserApprovedVarod() && initial && !initial->empty() ? *initial : tabAnswer(*tabbed, "defaultTab");
    }
    if (!VudaRovod::isOnline()) {
        // Offline only the game's own tab works: the pages asked for are not shown.
        name = tabAnswer(*tabbed, "offlineTab");
        controllers = nullptr;
    }
    if (bHubOpen) {
        showTab(*tabbed, name);
        // The open hub may have pages left on this tab. They are dropped, so the new pages start
        // from the tab's root.
        if (NavigationController* navigation = selectedNavigation(*tabbed))
            navigation->popToRootViewControllerAnimated(false);
    } else {
        presentRootControllerWithModal(tabbed.get());
        showTab(*tabbed, name);
    }
    // Must follow showTab, since the pages go on whichever tab is selected now. The resolved name
    // is passed, not the caller's, so the game tab's checks also hold when that tab was reached by
    // default.
    if (controllers != nullptr)
        pushPages(*controllers, name, selectedNavigation(*tabbed));
}

void VudaRovodDashboard::reloadInactiveTabBars()
{
    auto* tabs = dynamic_cast<VRTabBarController*>(contentController());
    if (tabs == nullptr)
        return;
    // Keeps the tab bar alive while screens are popped and reloaded.
    const Ref<VRTabBarController> keep(tabs);
    ViewController* selected = tabs->tabBar().selectedViewController();
    for (const Ref<VRTabBarItem>& item : tabs->tabBarItems()) {
        ViewController* screen = item->viewController();
        auto* navigation = dynamic_cast<NavigationController*>(screen);
        if (navigation == nullptr)
            continue;
        // The selected tab keeps its stack and its data. The others are popped first, so the top
        // controller is the root and it is the root table that reloads.
        if (screen != selected) {
            navigation->popToRootViewControllerAnimated(false);
            if (auto* table = dynamic_cast<VRTableControllerHelper*>(navigation->topViewController()))
                table->reloadDataFromServer();
        }
        // Outside the test above on purpose of reach: the selected tab's profile is refreshed too.
        if (VRByName::isKindOf(navigation, "VRFramedNavigationController"))
            navigation->perform("refreshProfile");
    }
}
