// The tab bar's controller.
#include "TabBar/VRTabBarController.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ImageManagement/VRImageLoader.h"
#include "TabBar/VRTabBarCategory.h"
#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/UiHost.h"

using namespace platform;
using namespace platform::ui;

// Ties together a container view, the tab bar inside it and an outside delegate. The container and
// bar are built as a pair by ensureBuilt, which both the accessors and loadView call, so tabs can
// be added before the view is loaded. Requests to show a tab go down to the bar, and what the bar
// reports comes back through the VRTabBarDelegate overrides. A memory warning unloads the inactive
// tabs for as long as the controller lives.
const ClassInfo& VRTabBarContainer::staticClass()
{
    return defineClassOnce<VRTabBarContainer, View>("VRTabBarContainer");
}

const ClassInfo& VRTabBarController::staticClass()
{
    return defineClassOnce<VRTabBarController, ViewController>("VRTabBarController", [](ClassInfo& cls) {
        cls.action<&VRTabBarController::unloadAllInactiveTabs>("unloadAllInactiveTabs");
        cls.action<&VRTabBarController::forceUnloadAllTabs>("forceUnloadAllTabs");
    });
}

namespace {
// Registered before main: screens name the classes.
const bool s_bVRTabBarControllerRegistered = (VRTabBarController::staticClass(), VRTabBarContainer::staticClass(), true);

Ref<Image> picture(const std::string& name)
{
    return name.empty() ? nullptr : VRImageLoader::loadImage(name);
}
} // namespace

Ref<VRTabBarContainer> VRTabBarContainer::containerWithFrame(const Rect& frame)
{
    auto container = View::make<VRTabBarContainer>(frame);
    container->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    container->setAutoresizesSubviews(true);
    return container;
}

VRTabBarController::VRTabBarController() : VRTabBarController(VRDashboardScreen::dashboardBounds())
{
}

VRTabBarController::VRTabBarController(const Rect& frame) : mFrame(frame)
{
    (void)s_bVRTabBarControllerRegistered;
    commonInit();
}

void VRTabBarController::commonInit()
{
    // The handler captures this as a plain pointer, so the destructor has to remove the observer.
    // unloadAllInactiveTabs goes through tabBar(), so a warning that comes before first use builds
    // the container and the bar.
    NotificationCenter::defaultCenter().addObserver(this, MEMORY_WARNING_NOTIFICATION, nullptr,
                                                    [this](const Notification&) { unloadAllInactiveTabs(); });
}

VRTabBarController::~VRTabBarController()
{
    // Goes first, so that no warning can reach the controller while its members are being let go.
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    // The bar is counted by reference and may outlive the controller, so it must not keep this
    // pointer. A delegate someone else has set on it since is left in place.
    if (mTabBar && mTabBar->delegate() == this)
        mTabBar->setDelegate(nullptr);
    mTabBar = nullptr;
    mContainerView = nullptr;
}

Ref<VRTabBar> VRTabBarController::createTabBar()
{
    // ensureBuilt sets the container before it calls this, so the size is then the container's;
    // the frame given at construction serves when there is none. A 320 by 480 container gets a bar
    // at {0, 431, 320, 49}.
    const Size size = mContainerView ? mContainerView->bounds().size : mFrame.size;
    return VRTabBar::barWithFrame({0, size.height - kTabBarHeight, size.width, kTabBarHeight});
}

void VRTabBarController::ensureBuilt()
{
    // The container alone marks the pair as built, and it is set before createTabBar runs. An
    // override of createTabBar may therefore ask for containerView(), but not for tabBar(), since
    // mTabBar is still null at that point.
    if (mContainerView)
        return;
    mContainerView = VRTabBarContainer::containerWithFrame(mFrame);
    mTabBar = createTabBar();
    mTabBar->setDelegate(this);
    mContainerView->addSubview(mTabBar.get());
}

VRTabBar& VRTabBarController::tabBar()
{
    ensureBuilt();
    return *mTabBar;
}

VRTabBarContainer& VRTabBarController::containerView()
{
    ensureBuilt();
    return *mContainerView;
}

void VRTabBarController::loadView()
{
    ensureBuilt();
    setView(mContainerView.get());
}

void VRTabBarController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // A subclass that keeps its bar and styles it again does so here.
    (void)createTabBar();
}

std::vector<ViewController*> VRTabBarController::shownChildren() const
{
    // Reads mTabBar directly rather than through tabBar(), so that asking builds nothing; before
    // the bar exists the list is empty.
    if (ViewController* selected = mTabBar ? mTabBar->selectedViewController() : nullptr)
        return {selected};
    return {};
}

VRTabBarItem* VRTabBarController::addViewController(const std::string& viewControllerName,
                                                   std::optional<std::string> disabledControllerName, const std::string& name,
                                                   const std::string& activeImage, const std::string& inactiveImage,
                                                   const std::string& disabledImage, std::optional<std::string> badgeValue)
{
    VRTabBarItem* item = tabBar().addViewController(viewControllerName, std::move(disabledControllerName), name, picture(activeImage),
                                                    picture(inactiveImage), picture(disabledImage));
    if (badgeValue)
        tabBar().items().back()->setBadgeValue(*badgeValue);
    return item;
}

VRTabBarItem* VRTabBarController::addViewController(const std::string& viewControllerName, const std::string& name,
                                                   const std::string& activeImage, const std::string& inactiveImage,
                                                   const std::string& disabledImage)
{
    return tabBar().addViewController(viewControllerName, name, picture(activeImage), picture(inactiveImage),
                                      picture(disabledImage));
}

void VRTabBarController::showTabAtIndex(int index, bool bShowAtRoot)
{
    tabBar().showTabAtIndex(index, bShowAtRoot);
    // Told after the bar has handled the request, so the screen passed is the bar's current one,
    // which may be null. The call is made whether or not the selected tab changed.
    if (mDelegate != nullptr)
        mDelegate->tabBarControllerDidSelectViewController(*this, tabBar().selectedViewController());
}

void VRTabBarController::showTabNamed(const std::string& name, bool bShowAtRoot)
{
    tabBar().showTabNamed(name, bShowAtRoot);
    if (mDelegate != nullptr)
        mDelegate->tabBarControllerDidSelectViewController(*this, tabBar().selectedViewController());
}

void VRTabBarController::showTabViewControllerNamed(const std::string& viewControllerName, bool bShowAtRoot)
{
    tabBar().showTabViewControllerNamed(viewControllerName, bShowAtRoot);
    if (mDelegate != nullptr)
        mDelegate->tabBarControllerDidSelectViewController(*this, tabBar().selectedViewController());
}

void VRTabBarController::didLoadViewController(VRTabBar&, ViewController& screen, VRTabBarItem& item)
{
    // The screen gets its tab before the delegate hears of it, so a badge the delegate sets on the
    // screen during its call already reaches the tab.
    if (VRTabBarCategory::remembersTabBarItem(screen))
        VRTabBarCategory::setOwningTabBarItem(screen, &item);
    if (mDelegate != nullptr)
        mDelegate->tabBarControllerDidLoadViewController(*this, screen, item);
}

void VRTabBarController::didSelectViewController(VRTabBar&, ViewController* screen)
{
    if (mDelegate != nullptr)
        mDelegate->tabBarControllerDidSelectViewController(*this, screen);
}

void VRTabBarController::willUnloadViewController(VRTabBar&, ViewController& screen, VRTabBarItem& item)
{
    // The link from screen to tab is not cleared here; the item does that in dropViewController.
    if (mDelegate != nullptr)
        mDelegate->tabBarControllerWillUnloadViewController(*this, screen, item);
}
