// The segmented high-score header.
#include "PageControllers/HighScore/VRHighScoreHeaderController.h"

#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

#include <map>

using namespace platform;
using namespace platform::ui;

// Builds a segmented strip as wide as the dashboard and turns a tapped segment into a filter
// message for the high-score page. loadView makes an empty transparent root, viewDidLoad puts the
// bar and its segments into it, and didSelectTabNamed looks the segment's title up in a table of
// selectors. The title is the only link between the two, so a renamed segment must change in both
// places.
const ClassInfo& VRHighScoreHeaderController::staticClass()
{
    return defineClassOnce<VRHighScoreHeaderController, ViewController>(
        "VRHighScoreHeaderController", [](ClassInfo& cls) {
            cls.action<&VRHighScoreHeaderController::setTabBar>("setTabBar:");
            cls.action<&VRHighScoreHeaderController::setHighScoreController>("setHighScoreController:");
        });
}

// The bar is reference-counted and may outlive this controller, so its pointer back is cleared
// here.
VRHighScoreHeaderController::~VRHighScoreHeaderController()
{
    if (mTabBar)
        mTabBar->setDelegate(nullptr);
}

void VRHighScoreHeaderController::loadView()
{
    const Rect bounds = VudaRovod::getDashboardBounds();
    Ref<View> root = View::make<View>({0, 0, bounds.size.width, VRSegmentedView::segmentedViewHeight()});
    root->setAutoresizingMask(FlexibleWidth);
    root->setBackgroundColour(Colour::clear());
    root->setOpaque(false);
    setView(root.get());
}

void VRHighScoreHeaderController::viewDidLoad()
{
    ViewController::viewDidLoad();
    const Rect bounds = VudaRovod::getDashboardBounds();
    const double height = VRSegmentedView::segmentedViewHeight();
    view()->setFrame({0, 0, bounds.size.width, height});
    // A bar already supplied through setTabBar: keeps its own frame and parent; only a bar made
    // here is sized and added to the view.
    if (!mTabBar) {
        mTabBar = VRSegmentedView::viewWithFrame({0, 0, bounds.size.width, height});
        mTabBar->setAutoresizingMask(FlexibleWidth);
        view()->addSubview(mTabBar.get());
    }
    mTabBar->setDelegate(this);
    const std::vector<const char*> segments =
        VudaRovod::isOnline() ? std::vector<const char*>{"Global", "Friends", "Near Me", "Local"} : std::vector<const char*>{"Local"};
    VRTabBarItem* last = nullptr;
    for (const char* name : segments)
        last = mTabBar->addSegmentNamed(name, nullptr, nullptr, nullptr);
    // Online this picks "Local", the fourth segment; offline it is the only one.
    if (last != nullptr)
        mTabBar->showTab(last, false, false);
}

void VRHighScoreHeaderController::didSelectTabNamed(VRTabBar&, const std::string& name)
{
    static const std::map<std::string, const char*> kFilters = {{"Global", "showGlobalLeaderboard"},
                                                                 {"Friends", "showFriendsLeaderboard"},
                                                                 {"Near Me", "showLocationLeaderboard"},
                                                                 {"Local", "showLocalLeaderboard"}};
    const auto filter = kFilters.find(name);
    // The page is held as a plain Object, so it is asked whether it has the selector first. An
    // unlisted title, or no page, makes the tap do nothing.
    if (filter != kFilters.end() && mHighScoreController != nullptr && mHighScoreController->respondsTo(Selector::named(filter->second)))
        mHighScoreController->perform(filter->second);
}

namespace {
const bool s_bVRHighScoreHeaderControllerRegistered = (VRHighScoreHeaderController::staticClass(), true);
} // namespace
