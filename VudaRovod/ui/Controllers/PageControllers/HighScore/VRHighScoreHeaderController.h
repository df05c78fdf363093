// A segmented header for the high-score page, the alternative to its tabbed header: "Global",
// "Friends", "Near Me" and "Local" online, only "Local" offline, the last one shown at first; a
// tapped segment sends the page the matching filter.
#pragma once

#include "TabBar/VRSegmentedView.h"
#include "TabBar/VRTabBarDelegate.h"

#include "ui/ViewController.h"

class VRHighScoreHeaderController : public platform::ui::ViewController, public VRTabBarDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    VRHighScoreHeaderController() = default;
    ~VRHighScoreHeaderController() override;

    VRSegmentedView* tabBar() const { return mTabBar.get(); }
    void setTabBar(VRSegmentedView* bar) { mTabBar.reset(bar); }
    // Borrowed: the page outlives its header.
    platform::Object* highScoreController() const { return mHighScoreController; }
    void setHighScoreController(platform::Object* page) { mHighScoreController = page; }

    void loadView() override;
    void viewDidLoad() override;
    void didSelectTabNamed(VRTabBar& bar, const std::string& name) override;

private:
    platform::Ref<VRSegmentedView> mTabBar;
    platform::Object* mHighScoreController = nullptr;  // borrowed
};
