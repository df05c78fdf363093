// The screen that owns a tab bar and the container its tabs' screens live in (the dashboard is
// its subclass). It forwards to the bar, tells its delegate what the bar tells it, gives each
// loaded screen its tab, and lets the screens of the hidden tabs go on every memory warning.
#pragma once

#include "TabBar/VRTabBar.h"
#include "TabBar/VRTabBarDelegate.h"
#include "ui/ViewController.h"

#include <optional>
#include <string>
#include <vector>

// The view holding a tab bar and its tabs' screens.
class VRTabBarContainer : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    // Following its superview's size and resizing what it holds.
    static platform::Ref<VRTabBarContainer> containerWithFrame(const platform::ui::Rect& frame);
};

class VRTabBarController : public platform::ui::ViewController, public VRTabBarDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kTabBarHeight = 49.0;  // points
    static double tabBarHeight() { return kTabBarHeight; }

    // Over the dashboard's bounds.
    VRTabBarController();
    explicit VRTabBarController(const platform::ui::Rect& frame);
    ~VRTabBarController() override;

    // Made on first use, with the container, from createTabBar.
    VRTabBar& tabBar();
    VRTabBarContainer& containerView();
    // A new bar along the container's bottom, tabBarHeight high; subclasses make their own.
    virtual platform::Ref<VRTabBar> createTabBar();
    VRTabBarControllerDelegate* delegate() const { return mDelegate; }
    // Borrowed; clear it before the delegate goes.
    void setDelegate(VRTabBarControllerDelegate* delegate) { mDelegate = delegate; }

    // Adding a tab, with the pictures' bundle names (empty for none) and a badge text.
    VRTabBarItem* addViewController(const std::string& viewControllerName, std::optional<std::string> disabledControllerName,
                                    const std::string& name, const std::string& activeImage, const std::string& inactiveImage,
                                    const std::string& disabledImage, std::optional<std::string> badgeValue = std::nullopt);
    VRTabBarItem* addViewController(const std::string& viewControllerName, const std::string& name,
                                    const std::string& activeImage, const std::string& inactiveImage,
                                    const std::string& disabledImage);

    // The bar's showing, then the delegate hears of the selected screen.
    void showTabAtIndex(int index, bool bShowAtRoot = false);
    void showTabNamed(const std::string& name, bool bShowAtRoot = false);
    void showTabViewControllerNamed(const std::string& viewControllerName, bool bShowAtRoot = false);

    // To the bar.
    void unloadTabBarItemNamed(const std::string& viewControllerName) { tabBar().unloadTabBarItemNamed(viewControllerName); }
    void forceUnloadAllTabs() { tabBar().forceUnloadAllTabs(); }
    void unloadAllInactiveTabs() { tabBar().unloadAllInactiveTabs(); }
    void disableTabViewControllerNamed(const std::string& name) { tabBar().disableTabViewControllerNamed(name); }
    void disableTabNamed(const std::string& name) { tabBar().disableTabNamed(name); }
    void disableTabAtIndex(int index) { tabBar().disableTabAtIndex(index); }
    void enableAllTabs() { tabBar().enableAllTabs(); }
    const std::vector<platform::Ref<VRTabBarItem>>& tabBarItems() { return tabBar().items(); }

    void loadView() override;
    void viewDidLoad() override;
    std::vector<platform::ui::ViewController*> shownChildren() const override;

    // As the bar's delegate.
    void didLoadViewController(VRTabBar& bar, platform::ui::ViewController& screen, VRTabBarItem& item) override;
    void didSelectViewController(VRTabBar& bar, platform::ui::ViewController* screen) override;
    void willUnloadViewController(VRTabBar& bar, platform::ui::ViewController& screen, VRTabBarItem& item) override;

protected:
    // The container, and the bar from createTabBar in it.
    void ensureBuilt();
    platform::Ref<VRTabBar> mTabBar;
    platform::Ref<VRTabBarContainer> mContainerView;

private:
    void commonInit();

    platform::ui::Rect mFrame;                          // the container's
    VRTabBarControllerDelegate* mDelegate = nullptr;    // borrowed
};
