// The dashboard shell's stand-ins.
#include "DashboardStandIns.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using platform::Object;
using platform::Ref;
using platform::ui::ViewController;

namespace vrtest {

std::vector<std::string>& dashboardCalls()
{
    // Built on first use and handed out by reference, so log() appends to the same vector that a
    // test clears.
    static std::vector<std::string> s_calls;
    return s_calls;
}

std::vector<std::string> dashboardCallsStartingWith(const std::string& prefix)
{
    std::vector<std::string> matching;
    // A prefix match, so "Root hide" finds "Root hideController", and an empty prefix returns the
    // whole log. The result is a copy that later calls don't change.
    for (const std::string& call : dashboardCalls())
        if (call.compare(0, prefix.size(), prefix) == 0)
            matching.push_back(call);
    return matching;
}

namespace {

void log(const std::string& who, const char* selector, const Object* argument = nullptr, bool bWithArgument = true)
{
    // bWithArgument tells a selector without an argument from one that was sent null: "Root
    // hideController" against "Root showController: nil".
    dashboardCalls().push_back(who + " " + selector + (bWithArgument ? " " + printedValue(argument) : std::string()));
}

} // namespace

const platform::ClassInfo& RootStandIn::staticClass()
{
    return platform::defineClassOnce<RootStandIn, ViewController>(kRootStandInClass, [](platform::ClassInfo& cls) {
        cls.action<&RootStandIn::showController>("showController:");
        cls.action<&RootStandIn::hideController>("hideController");
        cls.action<&RootStandIn::contentController>("contentController");
        // The two transition setters write no log line. They keep the printed value of the last
        // call in their fields, where null reads "nil".
        cls.action<&RootStandIn::setTransitionIn>("setTransitionIn:");
        cls.action<&RootStandIn::setTransitionOut>("setTransitionOut:");
        cls.action<&RootStandIn::cleanupSubviews>("cleanupSubviews");
        cls.action<&RootStandIn::bgDropShadow>("bgDropShadow");
    });
}

void RootStandIn::showController(Object* controller)
{
    // Logged before the cast, so an object that is no view controller still leaves its line.
    log("Root", "showController:", controller);
    // Null or an object of another class empties the content, and nothing is added to the view
    // then.
    m_pContent.reset(dynamic_cast<ViewController*>(controller));
    if (m_pContent)
        view()->addSubview(m_pContent->view());
}

void RootStandIn::hideController()
{
    // The content stays in m_pContent, so a test can still reach the dashboard after a hide.
    log("Root", "hideController", nullptr, false);
}

Ref<Object> RootStandIn::contentController()
{
    return m_pContent;
}

void RootStandIn::setTransitionIn(Object* subtype)
{
    m_sTransitionIn = printedValue(subtype);
}

void RootStandIn::setTransitionOut(Object* subtype)
{
    m_sTransitionOut = printedValue(subtype);
}

void RootStandIn::cleanupSubviews()
{
    log("Root", "cleanupSubviews", nullptr, false);
    // The list is asked for again on each pass because removing a view shrinks it; an iterator
    // held across the removal would not be reliable. m_pContent keeps its reference throughout.
    while (!view()->subviews().empty())
        view()->subviews().back()->removeFromSuperview();
}

Ref<Object> RootStandIn::bgDropShadow()
{
    return m_pDropShadow;
}

const platform::ClassInfo& TabStackStandIn::staticClass()
{
    return platform::defineClassOnce<TabStackStandIn, platform::ui::NavigationController>(
        "VRTabStackStandIn", [](platform::ClassInfo& cls) {
            cls.action<&TabStackStandIn::changeGameContext>("changeGameContext:");
            cls.action<&TabStackStandIn::refreshProfile>("refreshProfile");
        });
}

void TabStackStandIn::changeGameContext(Object* info)
{
    log("TabStack", "changeGameContext:", info);
}

void TabStackStandIn::refreshProfile()
{
    // The front of the list is the bottom page, the one loadViewController() pushed with the tab's
    // name as title. An empty stack gives null.
    const ViewController* root = viewControllers().empty() ? nullptr : viewControllers().front().get();
    log("TabStack", "refreshProfile", nullptr, false);
    // Extends the line that log() has just pushed, so nothing may log in between. A bottom page
    // titled "Friends" gives "TabStack refreshProfile Friends"; an empty stack adds nothing.
    dashboardCalls().back() += root != nullptr ? " " + root->title() : std::string();
}

const platform::ClassInfo& TabbedDashboardStandIn::staticClass()
{
    return platform::defineClassOnce<TabbedDashboardStandIn, VRTabbedDashboardController>(
        "VRStandInTabbedDashboardController", [](platform::ClassInfo& cls) {
            // Written down instead of presenting.
            cls.addAction(platform::Selector::named("_presentModalContentController"), [](Object&, Object*, Object*) {
                log("TabbedDashboard", "_presentModalContentController", nullptr, false);
                return Ref<Object>();
            });
        });
}

const platform::ClassInfo& RealRootTabbedDashboardStandIn::staticClass()
{
    // Adds no actions of its own; the record names TabbedDashboardStandIn as its base. The class
    // name is kRealRootPrefix followed by "TabbedDashboardController".
    return platform::defineClassOnce<RealRootTabbedDashboardStandIn, TabbedDashboardStandIn>(
        "VRRealRootStandInTabbedDashboardController");
}

// Doesn't call the base class, so the name is not looked up: whatever it is, the tab gets a new
// stack with one plain page. The name survives as that page's title, which selectedPages() and
// refreshProfile() report.
std::optional<Ref<ViewController>> TabbedDashboardStandIn::loadViewController(VRTabBar&, const std::string& name, VRTabBarItem&)
{
    Ref<TabStackStandIn> stack = platform::makeRef<TabStackStandIn>();
    Ref<ViewController> first = platform::makeRef<ViewController>();
    first->setTitle(name);
    stack->pushViewController(first.get(), false);
    return Ref<ViewController>(stack);
}

std::string TabbedDashboardStandIn::selectedTab() const
{
    VRTabBarItem* item = const_cast<TabbedDashboardStandIn*>(this)->tabBar().selectedTab();
    // No selected tab and a tab without a controller name both come out as "".
    return item != nullptr ? item->viewControllerName().value_or("") : std::string();
}

std::vector<std::string> TabbedDashboardStandIn::selectedPages() const
{
    std::vector<std::string> titles;
    // Null when no controller is selected or when it is not a navigation stack; the list of titles
    // is then empty.
    auto* stack = dynamic_cast<platform::ui::NavigationController*>(const_cast<TabbedDashboardStandIn*>(this)->tabBar().selectedViewController());
    if (stack != nullptr)
        for (const Ref<ViewController>& page : stack->viewControllers())
            titles.push_back(page->title().empty() ? page->classInfo().name() : page->title());
    return titles;
}

const platform::ClassInfo& RecordingPage::staticClass()
{
    return platform::defineClassOnce<RecordingPage, ViewController>(
        "VRRecordingPageStandIn", [](platform::ClassInfo& cls) {
            for (const char* selector :
                 {"setLeaderboard:", "setRequestRequiringCredential:", "setSocialNotification:", "setNextController:",
                  "addSocialNetworkIcon:", "setIncludeGlobalRooms:", "setIncludeDeveloperRooms:", "setIncludeApplicationRooms:",
                  "show", "setApplicationId:", "setClientApplicationId:", "setListType:"}) {
                // Copies the pointer, not the text. That holds because the selectors are string
                // literals, which live as long as the program. The handlers share record(), so
                // "show" is logged with an argument too, "nil" when it gets none.
                cls.addAction(platform::Selector::named(selector), [selector](Object& self, Object* argument, Object*) {
                    if (auto* page = dynamic_cast<RecordingPage*>(&self))
                        page->record(selector, argument);
                    return Ref<Object>();
                });
            }
        });
}

void RecordingPage::record(const char* selector, Object* argument)
{
    // classInfo() is virtual, so a StandInPage logs under its own class name rather than
    // RecordingPage's.
    std::string name = classInfo().name();
    // The order of the cuts matters, since "StandIn" is only looked for at the front once "VR" is
    // gone. "VRStandInForumTopicListController" becomes "StandInForumTopicListController", then
    // "ForumTopicListController", then "ForumTopicList". "VRRecordingPageStandIn" keeps its ending
    // and logs as "RecordingPageStandIn".
    if (name.rfind("VR", 0) == 0)
        name = name.substr(2);
    // A stand-in for a screen the shell has is found by the stand-in prefix and logs as that screen.
    if (name.rfind("StandIn", 0) == 0)
        name = name.substr(7);
    // The size check leaves a name that is nothing but "Controller" whole, so the log line doesn't
    // start with an empty name.
    if (name.size() > 10 && name.compare(name.size() - 10, 10, "Controller") == 0)
        name.resize(name.size() - 10);
    log(name, selector, argument);
}

const std::vector<const platform::ClassInfo*>& dashboardStandInClasses()
{
    static const std::vector<const platform::ClassInfo*> s_classes = {
        &RootStandIn::staticClass(),
        &TabbedDashboardStandIn::staticClass(),
        &RealRootTabbedDashboardStandIn::staticClass(),
        &TabStackStandIn::staticClass(),
        &RecordingPage::staticClass(),
        &StandInPage<"VRStandInForumTopicListController", "Forums">::staticClass(),
        &StandInPage<"VRStandInUseNewOrOldAccountController", "Switch User">::staticClass(),
        &StandInPage<"VRStandInTwitterExtendedCredentialController">::staticClass(),
        &StandInPage<"VRStandInFacebookExtendedCredentialController">::staticClass(),
        &StandInPage<"VRStandInSocialNotificationController">::staticClass(),
        &StandInPage<"VRStandInUserVarodApprovalController", "Approval">::staticClass(),
    };
    return s_classes;
}

void registerDashboardStandIns()
{
    // Called for the effect of building the list. Later calls find it built, so each test's
    // SetUp() may call this.
    static_cast<void>(dashboardStandInClasses());
}

} // namespace vrtest
