// Small stand-ins for the dashboard shell's screens that the facade drives by name: the root
// controller, the tabbed dashboard ("TabbedDashboard") with a navigation stack per tab, and a few
// pages. Each writes what it is asked into one log, as "Name selector argument" lines.
// Registered by registerDashboardStandIns() (once per process).
//
// No stand-in takes a real class's name: the registry keeps the first record of a name, so a
// stand-in under a real name would decide by start-up order whether a test meets the page it
// names. Each has a name of its own with "StandIn" in it; the screens the loader opens carry the
// stand-in prefix (kStandInPrefix, "VRStandInRootController") and are found through the loader's
// override class prefix, which a test sets (with an override suffix no interface file has) so
// that "Root" loads the root controller's stand-in. Every other name falls through to the real
// class. The tabbed dashboard's stand-in derives from the real dashboard,
// keeping everything but its tabs' screens.
#pragma once

#include "DescribeValue.h"

#include "TabbedDashboard/VRTabbedDashboardController.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace vrtest {

// Every call the stand-ins heard, in order.
std::vector<std::string>& dashboardCalls();
// The calls that start with the prefix.
std::vector<std::string> dashboardCallsStartingWith(const std::string& prefix);

void registerDashboardStandIns();
// The stand-ins' class records, each registered under its own name.
const std::vector<const platform::ClassInfo*>& dashboardStandInClasses();

inline constexpr const char* kStandInPrefix = "VRStandIn";
inline constexpr const char* kStandInSuffix = "StandIn";
inline constexpr const char* kRootStandInClass = "VRStandInRootController";

// The root controller: shows and hides its content (the content's view in its own view), keeps
// its transitions, and cleans its subviews up. Its animations end when the test says so
// (VudaRovod::animationDidStop).
class RootStandIn final : public platform::ui::ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    void showController(platform::Object* controller);
    void hideController();
    platform::Ref<platform::Object> contentController();
    void setTransitionIn(platform::Object* subtype);
    void setTransitionOut(platform::Object* subtype);
    void cleanupSubviews();
    platform::Ref<platform::Object> bgDropShadow();

    platform::Ref<platform::ui::ViewController> m_pContent;
    platform::Ref<platform::ui::View> m_pDropShadow = platform::ui::View::make({0, 0, 10, 10});
    std::string m_sTransitionIn;
    std::string m_sTransitionOut;
};

// A tab's navigation stack: its first page is a plain screen titled with the tab's name.
class TabStackStandIn final : public platform::ui::NavigationController {
    PLATFORM_OBJECT_CLASS()
public:
    void changeGameContext(platform::Object* info);
    void refreshProfile();
};

// The tabbed dashboard: the real one whose three tabs are each a TabStackStandIn titled with the
// tab's screen name.
class TabbedDashboardStandIn : public VRTabbedDashboardController {
    PLATFORM_OBJECT_CLASS()
public:
    TabbedDashboardStandIn() = default;
    std::optional<platform::Ref<platform::ui::ViewController>> loadViewController(VRTabBar&, const std::string& name,
                                                                                  VRTabBarItem&) override;
    // The selected tab's loader name, or "".
    std::string selectedTab() const;
    // The titles of the selected tab's pages, bottom first.
    std::vector<std::string> selectedPages() const;
};

// The same dashboard for a test that loads the shell's own root controller: the override class
// prefix kRealRootPrefix names this dashboard and no root controller.
inline constexpr const char* kRealRootPrefix = "VRRealRootStandIn";
class RealRootTabbedDashboardStandIn final : public TabbedDashboardStandIn {
    PLATFORM_OBJECT_CLASS()
};

// A page that writes down the setters it is sent (with their argument).
class RecordingPage : public platform::ui::ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    void record(const char* selector, platform::Object* argument);
};

// A page of its own class under the name, titled as given.
template <size_t N>
struct ClassName {
    constexpr ClassName(const char (&text)[N]) { std::copy_n(text, N, value); }
    char value[N];
};

template <ClassName Name, ClassName Title = "">
class StandInPage final : public RecordingPage {
public:
    StandInPage() { setTitle(Title.value); }
    static const platform::ClassInfo& staticClass()
    {
        return platform::defineClassOnce<StandInPage, RecordingPage>(Name.value);
    }
    const platform::ClassInfo& classInfo() const override { return staticClass(); }
};

} // namespace vrtest
