// The base of the dashboard's plain screens and forms: the navigation controller's loading
// overlay and badge, an overlay with a message of its own, the dashboard's one orientation, and
// the scroll view of the screen sized to its content.
#pragma once

#include "CustomViews/VRLoadingController.h"
#include "TabBar/VRTabBarCategory.h"
#include "ui/ViewController.h"

#include <string>

class VRNavigationController;

class VRViewController : public platform::ui::ViewController, public VRTabBarOwned {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kScrollContentMargin = 10.0;  // points below the content

    VRViewController() = default;
    ~VRViewController() override;

    // The text of the screen's loading notices; "Downloading" unless a screen says otherwise.
    virtual std::string getLoadingScreenText() const { return "Downloading"; }
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) const override;
    // To the navigation controller's tab when there is one, else to this screen's own tab.
    void setBadgeValue(const std::string& value);
    // The tab holding this screen (borrowed; the tab clears it when it lets the screen go).
    VRTabBarItem* owningTabBarItem() const override { return mOwningTabBarItem; }
    void setOwningTabBarItem(VRTabBarItem* item) override { mOwningTabBarItem = item; }
    // The navigation controller's loading overlay; nothing without a navigation controller.
    void showLoadingScreen();
    void hideLoadingScreen();
    // Replaces any earlier message overlay with a new one over this screen's own view; it stays
    // until replaced or until the screen goes.
    void showLoadingScreenWithMessage(const std::string& message);
    VRLoadingController* messageLoadingScreen() const { return mLoadingScreen.get(); }

    void viewDidLoad() override;
    void viewWillDisappear(bool bAnimated) override;

    // Whether the screen runs in the first-launch intro frame (found by name; NO while that
    // class does not exist).
    bool isCurrentlyInIntroFlow() const;
    // The user the framed navigation shows pages for, or null.
    platform::Object* getPageContextUser() const;

    // The navigation controller when it is a dashboard one.
    VRNavigationController* dashboardNavigationController() const;

    // What every dashboard screen does, also for the screens built on another toolkit controller
    // (the table screens): the loading overlay of the screen's dashboard navigation controller,
    // the badge, the one orientation and the framed navigation's page context by query name
    // ("currentUser", "comparisonUser", "currentGameContext"; null outside a framed navigation).
    static void showLoadingScreenOf(const platform::ui::ViewController& screen);
    static void hideLoadingScreenOf(const platform::ui::ViewController& screen);
    static void setBadgeValueOf(platform::ui::ViewController& screen, const std::string& value);
    static bool isDashboardOrientation(platform::ui::InterfaceOrientation orientation);
    static platform::Object* pageContextOf(const platform::ui::ViewController& screen, const char* query);

protected:
    platform::Ref<VRLoadingController> mLoadingScreen;

private:
    VRTabBarItem* mOwningTabBarItem = nullptr;  // borrowed
};

// A page that brings its own bottom view hides the tab bar while it shows.
class VRCustomBottomView {
public:
    virtual ~VRCustomBottomView() = default;
    virtual platform::ui::View* getBottomView() = 0;
};
