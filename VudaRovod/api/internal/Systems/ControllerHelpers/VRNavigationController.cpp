// The dashboard's navigation controller.
#include "ControllerHelpers/VRNavigationController.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRViewController.h"
#include "ControllerHelpers/VRViewHelper.h"
#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "CustomViews/VRBadgeView.h"
#include "CustomViews/VRColors.h"
#include "ImageManagement/VRImageLoader.h"
#include "NSCategories/VRDeviceVersion.h"
#include "TabBar/VRTabBar.h"
#include "TabBar/VRTabBarController.h"
#include "ui/Animation.h"
#include "ui/StatusBar.h"
#include "objects/ClassRegistry.h"
#include "runloop/RunLoop.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

// Registers the controller's actions by name, dresses the navigation bar and the page background,
// and runs the loading overlay, the tab bar slide and the depth order of the bar's views.
// viewDidLoad makes the controller its own delegate, so its page changes come back to it:
// willShowViewController schedules _orderViewDepths on the run loop, and didShowViewController
// slides the tab bar when the new page needs a different state from the last. The overlay is held
// in mLoadingController from showLoadingIndicator to hideLoadingIndicator, and both take a
// separate route while this controller is the active intro navigation.
const ClassInfo& VRNavigationController::staticClass()
{
    return defineClassOnce<VRNavigationController, NavigationController>("VRNavigationController", [](ClassInfo& cls) {
        cls.action<&VRNavigationController::showLoadingIndicator>("showLoadingIndicator");
        cls.action<&VRNavigationController::hideLoadingIndicator>("hideLoadingIndicator");
        // For code that reaches the class by name: a new one holding a screen, and the close
        // button a modal page gets.
        cls.addClassAction(Selector::named("modalNavigationWithRootController:"), [](const ClassInfo&, Object* page, Object*) {
            // A null argument or one that is not a view controller gives the caller an empty
            // reference instead of a navigation.
            auto* root = dynamic_cast<ViewController*>(page);
            return root != nullptr ? Ref<Object>(navigationWithRootController(*root)) : Ref<Object>();
        });
        // What the facade's first-launch frames ask of their navigation: one around a screen,
        // its bar hidden and its patterned background taken away.
        cls.addClassAction(Selector::named("navigationWithRootController:"), [](const ClassInfo&, Object* page, Object*) {
            auto* root = dynamic_cast<ViewController*>(page);
            return root != nullptr ? Ref<Object>(navigationWithRootController(*root)) : Ref<Object>();
        });
        cls.addAction(Selector::named("setNavigationBarHidden:"), [](Object& self, Object* hidden, Object*) {
            // The flag arrives boxed as a Number; null or an object of another type counts as
            // false, which shows the bar.
            const auto* flag = dynamic_cast<const platform::Number*>(hidden);
            static_cast<VRNavigationController&>(self).setNavigationBarHidden(flag != nullptr && flag->boolValue(), false);
            return Ref<Object>();
        });
        cls.action<&VRNavigationController::hideBackground>("hideBackground");
        cls.addClassAction(Selector::named("addCancelButtonToViewController:"), [](const ClassInfo&, Object* page, Object*) {
            if (auto* screen = dynamic_cast<ViewController*>(page))
                addCloseButtonToViewController(*screen, screen, Selector::named("cancel"));
            return Ref<Object>();
        });
    });
}

VRNavigationController::VRNavigationController() = default;

VRNavigationController::~VRNavigationController()
{
    // The delayed _orderViewDepths calls capture this and are scheduled under it as their owner,
    // so they must be cancelled before the object goes or they would run on freed memory.
    RunLoop::current().cancelCalls(this);
    // The overlay may sit in a parent set through setLoadingViewParent, which need not go away
    // with this controller, so it is hidden explicitly.
    if (mLoadingController)
        mLoadingController->hide();
}

void VRNavigationController::viewDidLoad()
{
    NavigationController::viewDidLoad();
    setDelegate(this);
    navigationBar().setBarStyle(BarStyle::Black);
    navigationBar().setTintColour(VRColors::navBarColor());
    // A parent set before the view loads is kept; only an unset one falls back to this
    // controller's own view.
    if (!mLoadingViewParent)
        mLoadingViewParent.reset(view());
    // Both backgrounds are installed by this one call, so without the bar picture the patterned
    // background is not put in either.
    if (Ref<Image> bar = VRImageLoader::loadImage("VRNavBar.png"))
        addBackgroundAndOverlayImage(bar->stretchable(5, 0));
}

// May be called again with another picture: the former bar picture and pattern leave their
// superviews before the new ones replace them, so they do not pile up.
void VRNavigationController::addBackgroundAndOverlayImage(const Ref<Image>& image)
{
    NavigationBar& bar = navigationBar();
    auto background = View::make<ImageView>({0, 0, bar.bounds().size.width, bar.bounds().size.height});
    background->setImage(image);
    background->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The picture covers the whole bar and must not take touches meant for the bar's buttons.
    background->setUserInteractionEnabled(false);
    if (mNavBarBackgroundView)
        mNavBarBackgroundView->removeFromSuperview();
    mNavBarBackgroundView = background;
    bar.insertSubview(background.get(), 0);

    if (mBackgroundView)
        mBackgroundView->removeFromSuperview();
    mBackgroundView = VRPatternedGradientView::defaultView(view()->frame());
    view()->insertSubview(mBackgroundView.get(), 0);
}

// Only detaches the view: mBackgroundView keeps its reference, so backgroundView() still returns
// it afterwards.
void VRNavigationController::hideBackground()
{
    if (mBackgroundView)
        mBackgroundView->removeFromSuperview();
}

double VRNavigationController::_getNavigationBarOffset()
{
    return isNavigationBarHidden() ? 0.0 : navigationBar().frame().size.height;
}

double VRNavigationController::_getStatusBarOffset(View& pageView) const
{
    if (!is3PointOhSystemVersion())
        return 0.0;
    // The status bar stand-in lies across the top of the window in either orientation, so its
    // height is the landscape frame's width as well.
    Window* window = pageView.window();
    // A page view that is not in a window yet has no status bar to ask, and counts as having no
    // offset.
    if (window == nullptr || window->statusBar().isStatusBarHidden())
        return 0.0;
    return window->statusBar().frame().size.height;
}

// Walks up from the page's view to the tab bar container and shifts the frames of the container's
// direct subviews. Nothing changes when the page is outside such a container or the container has
// no tab bar. The moves are relative, so two calls in the same direction would add up;
// didShowViewController guards against that by calling only when the state changes.
void VRNavigationController::slideTabBarInController(ViewController& page, bool bDown, bool bAnimated)
{
    View* pageView = page.view();
    View* container = VRViewHelper::findSuperviewByClass(pageView, VRTabBarContainer::staticClass());
    if (container == nullptr)
        return;
    VRTabBar* tabBar = nullptr;
    for (const Ref<View>& sub : container->subviews())
        if (auto* bar = dynamic_cast<VRTabBar*>(sub.get()))
            tabBar = bar;
    if (tabBar == nullptr)
        return;
    // Two distances are kept apart: the bar travels by move, which is longer on a large screen,
    // while the views beside it grow or shrink by the bar's height alone.
    const double height = tabBar->frame().size.height;
    double move = height;
    if (VRDashboardScreen::isLargeScreen())
        move += kLargeScreenTabBarSlide + VRBadgeView::minimumSize().height;
    Animator& animator = Animator::shared();
    if (bAnimated) {
        animator.beginAnimations(kTabBarSlideAnimation);
        animator.setAnimationDuration(kTabBarSlideSeconds);
    }
    double remembered = 0.0;
    const std::vector<Ref<View>> subviews = container->subviews();
    for (const Ref<View>& sub : subviews) {
        Rect f = sub->frame();
        if (dynamic_cast<VRTabBar*>(sub.get()) != nullptr) {
            f.origin.y += bDown ? move : -move;
        } else {
            f.size.height += bDown ? height : -height;
            // Ends as the new height of the last subview that is not the tab bar, and the page
            // height below is worked out from it.
            remembered = f.size.height;
        }
        sub->setFrame(f);
    }
    // For example, with a 49 point tab bar sliding down, a 431 point sibling grows to 480; less a
    // 44 point navigation bar and a 20 point status bar, the page gets 416. This is set before the
    // commit so that the page resizes within the same animation.
    const Rect pageFrame = pageView->frame();
    pageView->setFrame({pageFrame.origin,
                        {pageFrame.size.width, remembered - _getNavigationBarOffset() - _getStatusBarOffset(*pageView)}});
    if (bAnimated)
        animator.commitAnimations();
}

bool VRNavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return orientation == VRDashboardScreen::dashboardOrientation();
}

void VRNavigationController::showLoadingIndicator()
{
    // The test is against this controller's own view; an overlay found under any other superview
    // is hidden and replaced by a new one.
    if (mLoadingController && mLoadingController->isViewLoaded() && mLoadingController->view()->superview() == view())
        return;
    if (mLoadingController)
        mLoadingController->hide();
    mLoadingController = VRLoadingController::loadingControllerWithText("");
    if (!mLoadingController)
        return;
    View* overlay = mLoadingController->view();
    NavigationController* intro = VRDashboardScreen::activeIntroNavigationController();
    if (intro == this) {
        // The intro frame shows the overlay itself.
        const ClassInfo* introClass = ClassRegistry::instance().find("VRIntroNavigationController");
        // The intro class is looked up by name in the registry; the overlay is handed over only if
        // the class is registered and returns a frame.
        if (introClass != nullptr) {
            Ref<Object> frame = introClass->performClassAction(Selector::named("activeIntroNavigationController"));
            if (frame)
                frame->perform("displayLoadingView:", overlay);
        }
    } else {
        View* parent = mLoadingViewParent ? mLoadingViewParent.get() : view();
        // The size comes from this controller's view even when the overlay goes into another
        // parent.
        overlay->setFrame(view()->bounds());
        View* barView = &navigationBar();
        // Inserting below the bar works only among siblings. When the bar is not a direct child of
        // the parent, the overlay is simply added to it.
        if (barView->superview() == parent)
            parent->insertSubviewBelow(overlay, barView);
        else
            parent->addSubview(overlay);
    }
    mLoadingController->showLoadingScreen();
}

void VRNavigationController::hideLoadingIndicator()
{
    // For the intro navigation the frame is told to remove its loading view first; the
    // controller's own overlay is then hidden as in the ordinary case.
    if (VRDashboardScreen::activeIntroNavigationController() == this) {
        const ClassInfo* introClass = ClassRegistry::instance().find("VRIntroNavigationController");
        if (introClass != nullptr)
            if (Ref<Object> frame = introClass->performClassAction(Selector::named("activeIntroNavigationController")))
                frame->perform("removeLoadingView");
    }
    if (mLoadingController) {
        mLoadingController->hide();
        // Dropping the reference makes the next showLoadingIndicator build a fresh overlay.
        mLoadingController = nullptr;
    }
}

void VRNavigationController::willShowViewController(NavigationController&, ViewController&, bool)
{
    // Passing this as the last argument ties the call to the controller, which lets the destructor
    // cancel it.
    RunLoop::current().callAfter(kOrderViewDepthsDelayMicros, [this] { _orderViewDepths(); }, this);
}

void VRNavigationController::didShowViewController(NavigationController&, ViewController& page, bool bAnimated)
{
    // The page's type alone decides. Going from an ordinary page to a VRCustomBottomView turns
    // false into true and slides the bar down; going on to a second such page leaves true against
    // true, and nothing moves.
    mIsTabBarHidden = dynamic_cast<VRCustomBottomView*>(&page) != nullptr;
    if (mIsTabBarHidden != mWasTabBarHidden)
        slideTabBarInController(page, mIsTabBarHidden, bAnimated);
    mWasTabBarHidden = mIsTabBarHidden;
}

void VRNavigationController::_orderViewDepths()
{
    // Counts every run, including those that return early because no page is visible.
    ++m_nOrderViewDepths;
    // The picture is reordered only while it is still a direct subview of the bar.
    if (mNavBarBackgroundView && mNavBarBackgroundView->superview() == &navigationBar())
        navigationBar().sendSubviewToBack(mNavBarBackgroundView.get());
    ViewController* page = visibleViewController();
    if (page == nullptr)
        return;
    if (View* title = page->navigationItem().titleView())
        if (View* parent = title->superview())
            parent->bringSubviewToFront(title);
    // The right button too: a view a page put on the bar later must not cover it.
    View* right = navigationBar().rightButton();
    // A custom view on the page's right item takes precedence over the bar's own right button. It
    // is raised after the title, so it ends up on top where the two share a parent and overlap.
    if (BarButtonItem* item = page->navigationItem().rightBarButtonItem(); item != nullptr && item->customView() != nullptr)
        right = item->customView();
    if (right != nullptr)
        if (View* parent = right->superview())
            parent->bringSubviewToFront(right);
}

Ref<VRNavigationController> VRNavigationController::navigationWithRootController(ViewController& root)
{
    Ref<VRNavigationController> navigation = makeRef<VRNavigationController>();
    navigation->pushViewController(&root, false);
    return navigation;
}

void VRNavigationController::addCloseButtonToViewController(ViewController& page, Object* target, Selector action,
                                                            bool leftSide, BarButtonSystemItem systemItem)
{
    Ref<BarButtonItem> item = BarButtonItem::withSystemItem(systemItem);
    item->setTarget(target, action);
    if (leftSide)
        page.navigationItem().setLeftBarButtonItem(item);
    else
        page.navigationItem().setRightBarButtonItem(item);
}

void VRNavigationController::addCloseButtonToViewController(ViewController& page, Object* target, Selector action)
{
    addCloseButtonToViewController(page, target, action, false, BarButtonSystemItem::Cancel);
}

// The title is read once, at the call; a label already made does not follow a later change of the
// page's title.
void VRNavigationController::addTitleLabelToViewController(ViewController& page)
{
    auto label = View::make<Label>({});
    label->setFont(Font::boldSystemFont(18));
    label->setText(page.title());
    label->setTextColour(VRColors::darkGreen());
    label->setShadowColour(VRColors::brightGreen());
    label->setShadowOffset(Size{-2, 2});
    label->setLineBreakMode(LineBreakMode::MiddleTruncation);
    label->setBackgroundColour(Colour::clear());
    label->setOpaque(false);
    const Size fits = label->sizeThatFits({250, 30});
    // The label takes its fitted size up to 250 by 30 points. A title measuring 300 by 22 gets a
    // 250 by 22 label and is shortened in the middle, while one of 120 by 22 keeps its size.
    label->setFrame({0, 0, std::min(250.0, fits.width), std::min(30.0, fits.height)});
    page.navigationItem().setTitleView(label);
}

namespace {
// Registered before main: interface files and screens opened by name may name the class.
const bool s_bVRNavigationControllerRegistered = (VRNavigationController::staticClass(), true);
} // namespace
