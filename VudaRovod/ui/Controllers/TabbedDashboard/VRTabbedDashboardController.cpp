// The tabbed dashboard.
#include "TabbedDashboard/VRTabbedDashboardController.h"

#include "Announcement/VRAnnouncementService.h"
#include "Common/VRRootController.h"
#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "CustomViews/VRBadgeView.h"
#include "ImageManagement/VRImageLoader.h"
#include "Kernel/Settings/VRSettings.h"
#include "NSCategories/VRDeviceVersion.h"
#include "Session/VRByName.h"
#include "TabbedDashboard/VRTabbedDashboardPageController.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "runloop/RunLoop.h"

#include <cstdio>

using namespace platform;
using namespace platform::ui;

namespace {

// A null argument or an object that is not a view controller becomes null, which the mode
// operations then ignore.
ViewController* dashboardArgument(Object* argument)
{
    return dynamic_cast<ViewController*>(argument);
}

// The class operation of the class the loader finds for "TabbedDashboard" (a replacement
// dashboard class may change it), else this class's.
void sendToDashboardClass(const char* selector, ViewController* dashboard)
{
    const ClassInfo* cls = VRControllerLoader::getControllerClass(VRTabbedDashboardController::kLoaderName);
    // The fallback also covers a class that the loader finds but that lacks this operation, so the
    // mode switch still reaches the handlers registered below.
    if (cls == nullptr || !cls->respondsToClassAction(Selector::named(selector)))
        cls = &VRTabbedDashboardController::staticClass();
    cls->performClassAction(Selector::named(selector), dashboard);
}

} // namespace

// Registers the operations that other code calls by selector. A mode switch passes through here
// twice: "setOfflineMode:" runs the static setOfflineMode, which sends "_setOfflineMode:" to the
// loader's class, and that handler calls the instance method. A replacement class can therefore
// override the underscored step alone.
const ClassInfo& VRTabbedDashboardController::staticClass()
{
    return defineClassOnce<VRTabbedDashboardController, VRTabBarController>(
        "VRTabbedDashboardController", [](ClassInfo& cls) {
            cls.addClassAction(Selector::named("setOfflineMode:"), [](const ClassInfo&, Object* dashboard, Object*) {
                setOfflineMode(dashboardArgument(dashboard));
                return Ref<Object>();
            });
            cls.addClassAction(Selector::named("setOnlineMode:"), [](const ClassInfo&, Object* dashboard, Object*) {
                setOnlineMode(dashboardArgument(dashboard));
                return Ref<Object>();
            });
            cls.addClassAction(Selector::named("_setOfflineMode:"), [](const ClassInfo&, Object* dashboard, Object*) {
                // A dashboard of an unrelated class, or null, is left untouched.
                if (auto* tabbed = dynamic_cast<VRTabbedDashboardController*>(dashboard))
                    tabbed->_setOfflineMode();
                return Ref<Object>();
            });
            cls.addClassAction(Selector::named("_setOnlineMode:"), [](const ClassInfo&, Object* dashboard, Object*) {
                if (auto* tabbed = dynamic_cast<VRTabbedDashboardController*>(dashboard))
                    tabbed->_setOnlineMode();
                return Ref<Object>();
            });
            cls.addAction(Selector::named("defaultTab"), [](Object&, Object*, Object*) {
                return Ref<Object>(String::make(defaultTab()));
            });
            cls.addAction(Selector::named("offlineTab"), [](Object&, Object*, Object*) {
                return Ref<Object>(String::make(offlineTab()));
            });
            cls.addAction(Selector::named("_presentModalContentController"), [](Object& self, Object*, Object*) {
                static_cast<VRTabbedDashboardController&>(self)._presentModalContentController();
                return Ref<Object>();
            });
            cls.addAction(Selector::named("newTickerMessage:"), [](Object& self, Object* message, Object*) {
                // An argument that is not a string is dropped, so the ticker keeps its current
                // text.
                if (const auto* text = dynamic_cast<const String*>(message))
                    static_cast<VRTabbedDashboardController&>(self).newTickerMessage(text->value());
                return Ref<Object>();
            });
        });
}

namespace {
// Registered before main: the facade names the class.
const bool s_bVRTabbedDashboardControllerRegistered = (VRTabbedDashboardController::staticClass(), true);

// "IPad" on a large screen, else "Landscape" in landscape, else "Portrait".
std::string tabPictureKind()
{
    if (VudaRovod::isLargeScreen())
        return "IPad";
    return VudaRovod::isInLandscapeMode() ? "Landscape" : "Portrait";
}

// The format must hold exactly one "%s", which takes the kind: "VRDashboardTabMyVarod%sHit.png"
// with "Portrait" gives "VRDashboardTabMyVarodPortraitHit.png". Names over 127 characters would be
// cut short by the buffer.
std::string picture(const char* format, const std::string& kind)
{
    char name[128];
    std::snprintf(name, sizeof name, format, kind.c_str());
    return name;
}

std::string unsignedText(uint64_t value)
{
    // The largest 64-bit value has 20 digits, so 32 characters always hold it with its terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    return text;
}

// The area left under the ticker: bounds of 320 by 480 give a frame at y 24 that is 320 wide and
// 456 high.
Rect tabContainerFrame()
{
    const Rect bounds = VudaRovod::getDashboardBounds();
    return {0, VRTabbedDashboardController::kTickerHeight, bounds.size.width,
            bounds.size.height - VRTabbedDashboardController::kTickerHeight};
}

} // namespace

// The order of the steps matters. The container and bar must be built before styleBar and addTabs
// use them, and the ticker must exist before a message is requested, because newTickerMessage
// drops the text without one. Building starts in this body because a virtual call made from the
// base constructor would not reach this class's createTabBar.
VRTabbedDashboardController::VRTabbedDashboardController() : VRTabBarController(tabContainerFrame())
{
    (void)s_bVRTabbedDashboardControllerRegistered;
    // The container and the 36-point bar of createTabBar.
    ensureBuilt();
    const Rect bounds = VudaRovod::getDashboardBounds();
    mHostView = View::make<View>(bounds);
    mHostView->setAutoresizesSubviews(true);

    const Rect tickerFrame{0, 0, bounds.size.width, kTickerHeight};
    const ClassInfo* tickerClass = VRControllerLoader::getViewClass("Ticker");
    // Only a true subclass of VRTickerView is created by name. VRTickerView itself, an unrelated
    // class or none at all leaves mTickerView null for the standard construction below.
    if (tickerClass != nullptr && tickerClass != &VRTickerView::staticClass() && tickerClass->isSubclassOf(VRTickerView::staticClass())) {
        mTickerView.reset(dynamic_cast<VRTickerView*>(ClassRegistry::instance().create(tickerClass->name()).get()));
        if (mTickerView) {
            // An object created by name has received no frame or delegate, so both are given here,
            // as initWithDelegate does for the standard ticker.
            mTickerView->setFrame(tickerFrame);
            mTickerView->applyInterfaceDefaults();
            mTickerView->setDelegate(this);
        }
    }
    if (!mTickerView)
        mTickerView = VRTickerView::initWithDelegate(this, tickerFrame);
    mHostView->addSubview(mTickerView.get());
    mHostView->addSubview(&containerView());

    VRTickerProxy::getNextMessage(this);
    styleBar();
    addTabs();
    // The container was added after the ticker and would otherwise lie above it.
    mHostView->bringSubviewToFront(mTickerView.get());
    if (VudaRovod::isInLandscapeMode())
        addTouchEater(bounds.size.width - kTouchEaterWidth);
    // This has to follow addTabs, since the tabs to disable are looked up by name. The base parts
    // and this class are already constructed, so the cast in "_setOfflineMode:" finds this object.
    if (!VudaRovod::isOnline())
        setOfflineMode(this);
    setDelegate(this);
    prepareModalContent();
}

VRTabbedDashboardController::~VRTabbedDashboardController()
{
    // Cancels the retry that textFinishedScrolling may have queued. Its lambda captures this and
    // would otherwise run on a destroyed dashboard.
    RunLoop::main().cancelCalls(this);
    // The delegate is cleared before the reference is dropped because the host view still holds
    // the ticker as a subview, and the ticker must not call back during teardown.
    if (mTickerView)
        mTickerView->setDelegate(nullptr);
    mTickerView = nullptr;
    // Withdraws the pending request, so that no message is delivered to this object once it is
    // gone.
    VRTickerProxy::neverMind(this);
    if (delegate() == this)
        setDelegate(nullptr);
    mHostView = nullptr;
    mModalDashboardContentController = nullptr;
}

Ref<VRTabBar> VRTabbedDashboardController::createTabBar()
{
    // An existing bar is reused and only has its style set again.
    Ref<VRTabBar> bar = mTabBar;
    if (!bar) {
        // Before the container exists its future size is computed instead. With a height of 456
        // the bar sits at y 420, flush with the bottom edge.
        const Size size = mContainerView ? mContainerView->bounds().size : tabContainerFrame().size;
        bar = VRTabBar::barWithFrame({0, size.height - kBarHeight, size.width, kBarHeight});
    }
    bar->setStyle(kBarStyle);
    return bar;
}

void VRTabbedDashboardController::loadView()
{
    ensureBuilt();
    // The view is the host and not the tab container, so the ticker belongs to the screen as well.
    setView(mHostView.get());
}

void VRTabbedDashboardController::viewDidLoad()
{
    VRTabBarController::viewDidLoad();
    // Asking again while the first message scrolls would hand out the next one only for the
    // ticker to drop it: a message lost on every opening.
    if (!mTickerView || !mTickerView->scrollInProgress())
        VRTickerProxy::getNextMessage(this);
    styleBar();
    addTabs();
    if (VudaRovod::isInLandscapeMode() && !VudaRovod::isLargeScreen())
        addTouchEater(view()->bounds().size.width - kTouchEaterWidth);
    if (!VudaRovod::isOnline())
        setOfflineMode(this);
}

void VRTabbedDashboardController::styleBar()
{
    VRTabBar& bar = tabBar();
    const Size badge = VRBadgeView::minimumSize();
    // The offset scales with the smallest badge: a 20 by 20 badge is moved by 4 across and -4
    // down, that is, upwards.
    bar.setBadgeOffset({0.2 * badge.width, -0.2 * badge.height});
    bar.setBackgroundColour(Colour::rgb255(233, 233, 233));
    bar.setChangeZOrderOnTap(false);
    bar.setInactiveTextColor(Colour::grey(118.0 / 255.0));
    bar.setActiveTextColor(Colour::rgb255(225, 255, 230));
    bar.setDividerImage(VRImageLoader::loadImage(kDividerImage));
    bar.setPulse(false);
}

// The tabs are added on building and again when the view loads; each is kept once.
void VRTabbedDashboardController::addTabs()
{
    // Matches on the controller name and not on the title. An item without a name compares unequal
    // to every screen.
    const auto has = [this](const char* screen) {
        for (const Ref<VRTabBarItem>& item : tabBar().items())
            if (item->viewControllerName() == std::optional<std::string>(screen))
                return true;
        return false;
    };
    // The kind is read when a tab is added. Tabs already present are skipped, so they keep the
    // pictures they were given.
    const std::string kind = tabPictureKind();
    // The adding order is relied on elsewhere: refreshBadges takes item 0 as this tab and item 1
    // as the next. This tab passes no disabled picture, in line with _setOfflineMode, which leaves
    // it enabled.
    if (!has(VudaRovodDashBoardTabNowPlaying))
        addViewController(VudaRovodDashBoardTabNowPlaying, std::string(kBeforeApprovalPage),
                          VudaRovod::applicationShortDisplayName().value_or(""), picture("VRDashboardTabNowPlaying%sHit.png", kind),
                          picture("VRDashboardTabNowPlaying%s.png", kind), "");
    if (!has(VudaRovodDashBoardTabMyVarod))
        addViewController(VudaRovodDashBoardTabMyVarod, std::nullopt, kMyVarodTitle, picture("VRDashboardTabMyVarod%sHit.png", kind),
                          picture("VRDashboardTabMyVarod%s.png", kind), picture("VRDashboardTabMyVarod%sDisabled.png", kind));
    if (!has(VudaRovodDashBoardTabGames))
        addViewController(VudaRovodDashBoardTabGames, std::nullopt, kGamesTitle, picture("VRDashboardTabDiscovery%sHit.png", kind),
                          picture("VRDashboardTabDiscovery%s.png", kind), picture("VRDashboardTabDiscovery%sDisabled.png", kind));
    refreshBadges();
}

void VRTabbedDashboardController::addTouchEater(double x)
{
    // The constructor and viewDidLoad may both ask for it; the first view stays and later
    // positions are ignored.
    if (mTouchEater)
        return;
    // It spans y 19 to 29, so it covers the last 5 points of the ticker and the first 5 of the tab
    // area. With bounds 480 wide it starts at x 440 and reaches the right edge.
    mTouchEater = View::make<View>({x, kTouchEaterY, kTouchEaterWidth, kTouchEaterHeight});
    mTouchEater->setBackgroundColour(Colour::clear());
    // The view is invisible, yet it has to accept interaction to keep touches from the views
    // beneath it.
    mTouchEater->setUserInteractionEnabled(true);
    mHostView->addSubview(mTouchEater.get());
}

// The first modal page: a web navigation stack over the address resolved against the API server.
void VRTabbedDashboardController::prepareModalContent()
{
    if (VudaRovod::isLargeScreen())
        return;
    const std::optional<std::string> url = VudaRovod::initialDashboardModalContentURL();
    if (!url || url->empty())
        return;
    const VRSettings* settings = VRSettings::Instance();
    const std::string server = settings != nullptr && settings->serverUrl ? *settings->serverUrl : std::string();
    // An address containing "://" is taken as it stands. Otherwise the server is put in front, and
    // one slash is dropped when both sides have one: a server ending in "/" with "/news" gets
    // "news" appended. Without settings the server is empty and the address stays as given.
    mModalContentAddress = url->find("://") != std::string::npos ? *url
                           : !server.empty() && !url->empty() && url->front() == '/' && server.back() == '/'
                               ? server + url->substr(1)
                               : server + *url;
    // Found by name: a replacement class registered under it is used instead. Empty title, the
    // address, inside the content frame; closing at its first page closes it.
    const ClassInfo* webNav = ClassRegistry::instance().find(kWebNavControllerClass);
    // The resolved address is already stored, so modalContentAddress can be filled while no
    // controller was made.
    if (webNav == nullptr || !webNav->respondsToClassAction(Selector::named(kWebNavMaker)))
        return;
    Ref<Dictionary> parts = Dictionary::make();
    parts->setString("title", "");
    parts->setString("url", mModalContentAddress);
    parts->set("useContentFrame", Number::fromBool(true));
    Ref<Object> made = webNav->performClassAction(Selector::named(kWebNavMaker), parts.get());
    mModalDashboardContentController.reset(dynamic_cast<ViewController*>(made.get()));
    // The selector is checked first because a replacement class need not offer it.
    if (mModalDashboardContentController && mModalDashboardContentController->respondsTo(Selector::named("setDismissOnPopToRoot:")))
        mModalDashboardContentController->perform("setDismissOnPopToRoot:", Number::fromBool(true).get());
}

void VRTabbedDashboardController::_presentModalContentController()
{
    if (is2PointOhSystemVersion() || !mModalDashboardContentController)
        return;
    // Nothing is shown when the root is not a VRRootController, and the prepared controller is
    // kept in that case.
    if (auto* root = dynamic_cast<VRRootController*>(VudaRovod::getRootController()))
        root->presentModal(mModalDashboardContentController.get(), true);
}

void VRTabbedDashboardController::setOfflineMode(ViewController* dashboard)
{
    sendToDashboardClass("_setOfflineMode:", dashboard);
}

void VRTabbedDashboardController::setOnlineMode(ViewController* dashboard)
{
    sendToDashboardClass("_setOnlineMode:", dashboard);
    // Asked after the tabs are switched. Any recipient qualifies, not just this class, and a null
    // dashboard casts to null and asks nothing.
    if (auto* recipient = dynamic_cast<VRTickerProxyRecipient*>(dashboard))
        VRTickerProxy::getNextMessage(recipient);
}

void VRTabbedDashboardController::_setOfflineMode()
{
    // The game's tab is left out on purpose: it is the one offlineTab names.
    disableTabViewControllerNamed(VudaRovodDashBoardTabGames);
    disableTabViewControllerNamed(VudaRovodDashBoardTabMyVarod);
}

void VRTabbedDashboardController::_setOnlineMode()
{
    enableAllTabs();
    // Drops the page loaded so far, so the game's tab goes through the loader again now that the
    // connection is back.
    unloadTabBarItemNamed(VudaRovodDashBoardTabNowPlaying);
    refreshBadges();
}

std::string VRTabbedDashboardController::nowPlayingBadge()
{
    // Widening the first operand makes the addition 64-bit, so large counts do not wrap in a
    // narrower type. Three challenges and two announcements give "5".
    return unsignedText(uint64_t(VudaRovod::unviewedChallengesCount()) + VRAnnouncementService::unreadAnnouncements());
}

std::string VRTabbedDashboardController::myVarodBadge()
{
    return unsignedText(uint64_t(VudaRovod::pendingFriendsCount()) + VudaRovod::unreadInboxTotal());
}

void VRTabbedDashboardController::refreshBadges()
{
    const std::vector<Ref<VRTabBarItem>>& items = tabBar().items();
    // The counts are unsigned and may pass what "%d" shows: the badges read them whole.
    if (items.size() > 0)
        items[0]->setBadgeValue(nowPlayingBadge());
    if (items.size() > 1)
        items[1]->setBadgeValue(myVarodBadge());
}

std::optional<Ref<ViewController>> VRTabbedDashboardController::loadViewController(VRTabBar&, const std::string& name, VRTabBarItem&)
{
    return Ref<ViewController>(VRTabbedDashboardPageController::pageWithController(name));
}

void VRTabbedDashboardController::tabBarControllerDidLoadViewController(VRTabBarController&, ViewController& screen, VRTabBarItem& item)
{
    // Skips a screen that the item does not currently hold.
    if (item.viewController() != &screen)
        return;
    auto* stack = dynamic_cast<NavigationController*>(&screen);
    ViewController* visible = stack != nullptr ? stack->visibleViewController() : nullptr;
    // Past this point stack is known to be non-null, since visible can only come from it; the code
    // below relies on that.
    if (visible == nullptr)
        return;
    if (item.name() == globalChatRoomTabName) {
        for (const auto& [selector, bValue] : {std::pair{"setIncludeGlobalRooms:", true}, std::pair{"setIncludeDeveloperRooms:", false},
                                               std::pair{"setIncludeApplicationRooms:", false}})
            if (visible->respondsTo(Selector::named(selector)))
                visible->perform(selector, Number::fromBool(bValue).get());
        return;
    }
    if (VRByName::isKindOf(stack->topViewController(), "VRGameProfileController")) {
        visible->setTitle(VudaRovod::applicationShortDisplayName().value_or(""));
        if (visible->respondsTo(Selector::named("registerForBadgeNotifications")))
            visible->perform("registerForBadgeNotifications");
    }
}

void VRTabbedDashboardController::tabBarControllerDidSelectViewController(VRTabBarController&, ViewController* screen)
{
    // Tabs without a loaded navigation stack fail the cast and are skipped. A null screen marks
    // every loaded stack as hidden.
    for (const Ref<VRTabBarItem>& item : tabBar().items())
        if (auto* stack = dynamic_cast<VRNavigationController*>(item->viewController()))
            stack->setIsInHiddenTab(stack != screen);
}

void VRTabbedDashboardController::newTickerMessage(const std::string& message)
{
    if (mTickerView)
        mTickerView->setText(message);
}

// Keeps the ticker going: a message arrives through newTickerMessage, scrolls, and its end asks
// for the next one here. While a modal screen is up no message is requested, so none scrolls by
// unseen behind it.
void VRTabbedDashboardController::textFinishedScrolling()
{
    auto* root = dynamic_cast<VRRootController*>(VudaRovod::getRootController());
    if (root != nullptr && root->currentModal() != nullptr) {
        // The call is queued with this as its owner, which is the key the destructor cancels by.
        // It repeats every 5 seconds until the modal is gone.
        RunLoop::main().callAfter(kModalRetryMicros, [this] { textFinishedScrolling(); }, this);
        return;
    }
    VRTickerProxy::getNextMessage(this);
}

void VRTabbedDashboardController::onXPressed()
{
    VudaRovod::dismissDashboard();
}
