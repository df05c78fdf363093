// The dashboard's navigation controller: a black bar tinted grey with the bar picture behind its
// items, the patterned background behind the pages, the loading overlay inserted just below the
// bar, the dashboard's one orientation, the page title label and close buttons, and the tab bar
// slid away while a page with a bottom view of its own shows.
#pragma once

#include "CustomViews/VRLoadingController.h"
#include "CustomViews/VRPatternedGradientView.h"
#include "TabBar/VRTabBarCategory.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"

#include <string>

class VRNavigationController : public platform::ui::NavigationController,
                               public platform::ui::NavigationControllerDelegate,
                               public VRTabBarOwned {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int64_t kOrderViewDepthsDelayMicros = 50'000;  // after a page starts to show
    static constexpr double kTabBarSlideSeconds = 0.325;
    static constexpr const char* kTabBarSlideAnimation = "tabBarSlide";
    static constexpr double kLargeScreenTabBarSlide = 376.0;  // points added to the slide on a large screen

    VRNavigationController();
    ~VRNavigationController() override;

    bool isInHiddenTab() const { return mInHiddenTab; }
    void setIsInHiddenTab(bool b) { mInHiddenTab = b; }
    bool isTabBarHidden() const { return mIsTabBarHidden; }

    // The view the loading overlay goes into (this controller's own view unless set).
    platform::ui::View* loadingViewParent() const { return mLoadingViewParent.get(); }
    void setLoadingViewParent(platform::ui::View* parent) { mLoadingViewParent.reset(parent); }
    // Shows the overlay over the pages, below the bar; a second call while it shows in this
    // controller's view makes nothing new.
    virtual void showLoadingIndicator();
    void hideLoadingIndicator();
    VRLoadingController* loadingController() const { return mLoadingController.get(); }

    // The bar picture behind the bar's items, and the patterned background behind the pages.
    void addBackgroundAndOverlayImage(const platform::Ref<platform::ui::Image>& image);
    platform::ui::ImageView* navBarBackgroundView() const { return mNavBarBackgroundView.get(); }
    VRPatternedGradientView* backgroundView() const { return mBackgroundView.get(); }
    // Takes the patterned background away.
    void hideBackground();

    // The tab bar of the container holding the page's view slides down out of sight (the views
    // beside it growing by its height) or back up; the page takes the room left below the
    // navigation and status bars.
    void slideTabBarInController(platform::ui::ViewController& page, bool bDown, bool bAnimated);

    // The tab holding this stack (borrowed; the tab clears it when it lets the stack go).
    VRTabBarItem* owningTabBarItem() const override { return mOwningTabBarItem; }
    void setOwningTabBarItem(VRTabBarItem* item) override { mOwningTabBarItem = item; }

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) const override;
    void willShowViewController(platform::ui::NavigationController&, platform::ui::ViewController&, bool bAnimated) override;
    void didShowViewController(platform::ui::NavigationController&, platform::ui::ViewController& page, bool bAnimated) override;

    // A new one with the page as its root. By name, the class action "modalNavigationWithRootController:"
    // does the same, and "addCancelButtonToViewController:" gives a page the Cancel button on the
    // right that runs the page's own "cancel".
    static platform::Ref<VRNavigationController> navigationWithRootController(platform::ui::ViewController& root);
    // A system bar button with the target and action as the page's left or right item.
    static void addCloseButtonToViewController(platform::ui::ViewController& page, platform::Object* target,
                                               platform::Selector action, bool leftSide,
                                               platform::ui::BarButtonSystemItem systemItem);
    // The same on the right with the Cancel item.
    static void addCloseButtonToViewController(platform::ui::ViewController& page, platform::Object* target,
                                               platform::Selector action);
    // The page's title as a bold green label with a bright shadow in the bar's middle.
    static void addTitleLabelToViewController(platform::ui::ViewController& page);

    // Sends the bar picture to the back of the bar and brings the page's title view to the front.
    void _orderViewDepths();
    int orderViewDepthsCount() const { return m_nOrderViewDepths; }

private:
    double _getNavigationBarOffset();
    double _getStatusBarOffset(platform::ui::View& pageView) const;

    bool mInHiddenTab = false;
    bool mIsTabBarHidden = false;
    bool mWasTabBarHidden = false;
    platform::Ref<platform::ui::ImageView> mNavBarBackgroundView;
    platform::Ref<platform::ui::View> mLoadingViewParent;
    platform::Ref<VRLoadingController> mLoadingController;
    platform::Ref<VRPatternedGradientView> mBackgroundView;
    VRTabBarItem* mOwningTabBarItem = nullptr;  // borrowed
    int m_nOrderViewDepths = 0;
};
