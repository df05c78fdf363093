// The intro frame.
#include "FirstLaunch/VRIntroNavigationController.h"

#include "FirstLaunch/VRFirstLaunchFlow.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRNavigationController.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/Animation.h"

using namespace platform;
using namespace platform::ui;
using VRFirstLaunchFlow::truthOf;

namespace {
// Wraps a navigation controller in a view that also carries the frame picture and, at times, a
// loading overlay. The factory stores the navigation controller, loads the view and then publishes
// the frame through this pointer, which the destructor clears. Size changes go through applyFrame,
// which works from the screen facts and the full-screen flag. The overlay sits between the
// navigation's view and the picture.
VRIntroNavigationController* s_pActive = nullptr;  // not retained
} // namespace

const ClassInfo& VRIntroNavigationController::staticClass()
{
    return defineClassOnce<VRIntroNavigationController, VRViewController>(
        "VRIntroNavigationController", [](ClassInfo& cls) {
            cls.addClassAction(Selector::named("navigationWithRootController:"), [](const ClassInfo&, Object* navigation, Object*) {
                auto* inner = dynamic_cast<NavigationController*>(navigation);
                // Called by name, an argument that is no NavigationController gives null, whereas
                // initWithNavigationController itself accepts null and builds a frame with nothing
                // inside.
                return inner != nullptr ? Ref<Object>(initWithNavigationController(inner)) : Ref<Object>();
            });
            cls.addClassAction(Selector::named("activeIntroNavigationController"), [](const ClassInfo&, Object*, Object*) {
                return Ref<Object>(activeIntroNavigationController());
            });
            cls.addAction(Selector::named("navController"), [](Object& self, Object*, Object*) {
                return Ref<Object>(static_cast<VRIntroNavigationController&>(self).navController());
            });
            cls.addAction(Selector::named("fullscreenFrame"), [](Object& self, Object*, Object*) {
                return Ref<Object>(Number::fromBool(static_cast<VRIntroNavigationController&>(self).fullscreenFrame()));
            });
            cls.addAction(Selector::named("setFullscreenFrame:"), [](Object& self, Object* flag, Object*) {
                static_cast<VRIntroNavigationController&>(self).setFullscreenFrame(truthOf(flag), true);
                return Ref<Object>();
            });
            cls.addAction(Selector::named("setFullscreenFrame:animated:"), [](Object& self, Object* flag, Object* animated) {
                static_cast<VRIntroNavigationController&>(self).setFullscreenFrame(truthOf(flag), truthOf(animated));
                return Ref<Object>();
            });
            cls.addAction(Selector::named("displayLoadingView:"), [](Object& self, Object* view, Object*) {
                static_cast<VRIntroNavigationController&>(self).displayLoadingView(dynamic_cast<View*>(view));
                return Ref<Object>();
            });
            cls.action<&VRIntroNavigationController::removeLoadingView>("removeLoadingView");
        });
}

VRIntroNavigationController::~VRIntroNavigationController()
{
    // Only this frame's own reference: a newer frame stays the active one.
    if (s_pActive == this)
        s_pActive = nullptr;
}

Ref<VRIntroNavigationController> VRIntroNavigationController::initWithNavigationController(NavigationController* navigation)
{
    Ref<VRIntroNavigationController> frame = makeRef<VRIntroNavigationController>();
    // Has to come before view() below, since viewDidLoad puts the navigation's view in place only
    // if the member is already set.
    frame->mNavController.reset(navigation);
    if (navigation != nullptr)
        navigation->setParentViewController(frame.get());
    // Asking for the view forces it to load now. The frame becomes active only after that, so
    // during loading the pointer still names the previous frame, if there was one.
    frame->view();
    s_pActive = frame.get();
    return frame;
}

VRIntroNavigationController* VRIntroNavigationController::activeIntroNavigationController()
{
    return s_pActive;
}

double VRIntroNavigationController::bottomPadding() const
{
    if (mFullscreenFrame)
        return 0;
    const VRDashboardScreen::Facts facts = VRDashboardScreen::facts();
    if (facts.bLargeScreen)
        return 55;
    return facts.bLandscape ? 40 : 50;
}

void VRIntroNavigationController::viewDidLoad()
{
    VRViewController::viewDidLoad();
    View* root = view();
    root->setClipsToBounds(true);
    const Rect bounds = root->bounds();
    if (mNavController) {
        View* inner = mNavController->view();
        // The inset is taken off on both sides: bounds of 320 by 480 give an inner view at 6, 6
        // measuring 308 by 468.
        inner->setFrame({kInset, kInset, bounds.size.width - 2 * kInset, bounds.size.height - 2 * kInset});
        inner->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        // Only the dashboard's own navigation controller has a loading overlay to place; it is
        // told to use this root as the parent.
        if (auto* dashboard = dynamic_cast<VRNavigationController*>(mNavController.get()))
            dashboard->setLoadingViewParent(root);
        root->addSubview(inner);
    }
    mContentFrameView = makeRef<VRContentFrameView>();
    mContentFrameView->setFrame(bounds);
    // Added after the inner view, so the picture's border is drawn over the navigation's edges.
    root->addSubview(mContentFrameView.get());
    // Handing the stored flag back keeps the mode and lays the frame out for it, including a mode
    // chosen before the view existed.
    setFullscreenFrame(mFullscreenFrame, true);
    if (!VRDashboardScreen::facts().bLargeScreen) {
        root->setBackgroundColour(Colour::grey(0.93));
        root->setAlpha(1.0);
    }
}

void VRIntroNavigationController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    if (!VRDashboardScreen::facts().bLargeScreen && mContentFrameView)
        mContentFrameView->setFrame(view()->bounds());
    // Laid out again at each appearance, because the orientation and with it the padding may have
    // changed in the meantime.
    applyFrame();
}

void VRIntroNavigationController::viewDidAppear(bool bAnimated)
{
    VRViewController::viewDidAppear(bAnimated);
    // On a large screen the size is fixed instead of following the bounds as in viewDidLoad; with
    // the inset on both sides it fills a root of 640 by 480.
    if (VRDashboardScreen::facts().bLargeScreen && mNavController)
        mNavController->view()->setFrame({kInset, kInset, 628, 468});
}

std::vector<ViewController*> VRIntroNavigationController::shownChildren() const
{
    if (mNavController)
        return {mNavController.get()};
    return {};
}

// The flag is stored even when no view is loaded yet, and viewDidLoad picks it up later. Begin and
// commit both depend on bAnimated, so they stay paired.
void VRIntroNavigationController::setFullscreenFrame(bool bFullscreen, bool bAnimated)
{
    mFullscreenFrame = bFullscreen;
    if (!isViewLoaded())
        return;
    Animator& animator = Animator::shared();
    if (bAnimated) {
        animator.beginAnimations("VRIntroFrame");
        // A change made while an earlier one is still running carries on from the position on
        // screen instead of jumping.
        animator.setAnimationBeginsFromCurrentState(true);
    }
    applyFrame();
    if (bAnimated)
        animator.commitAnimations();
}

// Sizes the picture and the overlay together. On a small portrait screen of 320 by 480 the padding
// is 50, so both get a height of 430; full screen they get 480. On a large screen the overlay is
// 10 shorter than the picture.
void VRIntroNavigationController::applyFrame()
{
    const VRDashboardScreen::Facts facts = VRDashboardScreen::facts();
    const double height = facts.bounds.size.height - bottomPadding();
    const Rect frame{0, 0, facts.bounds.size.width, height};
    if (mContentFrameView)
        mContentFrameView->setFrame(frame);
    if (mLoadingView)
        mLoadingView->setFrame({0, 0, frame.size.width, height - (facts.bLargeScreen ? kLargeScreenLoadingTrim : 0)});
}

// Replaces the overlay shown so far. Null removes the old one and leaves none, while the view
// already shown is kept in the hierarchy and merely placed again.
void VRIntroNavigationController::displayLoadingView(View* loading)
{
    if (mLoadingView && mLoadingView.get() != loading)
        mLoadingView->removeFromSuperview();
    mLoadingView.reset(loading);
    if (!mLoadingView)
        return;
    mLoadingView->setClipsToBounds(true);
    // The picture's frame already leaves out the bottom padding, so the overlay follows it; before
    // the picture exists the whole root is used.
    Rect frame = mContentFrameView ? mContentFrameView->frame() : view()->bounds();
    if (VRDashboardScreen::facts().bLargeScreen)
        frame.size.height -= kLargeScreenLoadingTrim;
    mLoadingView->setFrame(frame);
    // Inserting below works only relative to a direct child of the root, so otherwise the overlay
    // goes on top.
    if (mContentFrameView && mContentFrameView->superview() == view())
        view()->insertSubviewBelow(mLoadingView.get(), mContentFrameView.get());
    else
        view()->addSubview(mLoadingView.get());
}

// Does nothing when no overlay is shown, so it may be called repeatedly.
void VRIntroNavigationController::removeLoadingView()
{
    if (mLoadingView)
        mLoadingView->removeFromSuperview();
    mLoadingView = nullptr;
}

namespace {
// Defines the class during static initialisation, so its class actions can be reached by name
// without an earlier direct call.
const bool s_bVRIntroNavigationControllerRegistered = (VRIntroNavigationController::staticClass(), true);
} // namespace
