// The loading overlay.
#include "CustomViews/VRLoadingController.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRViewHelper.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageLoader.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Animation.h"

#include <cmath>

using namespace platform;
using namespace platform::ui;

// Shows a loading overlay whose strip slides up from the bottom over a dimmed layer and slides
// away again. The controller loads the interface, fits the view to the dashboard and turns show
// and hide requests into the view's transitions. The view tracks its running animations with
// flags, so a hide that arrives while the strip is rising is queued and played when the rise ends.
// After sinking, the view tells the waiting delegate and removes itself from its superview.
const ClassInfo& VRLoadingView::staticClass()
{
    return defineClassOnce<VRLoadingView, View>("VRLoadingView", [](ClassInfo& cls) {
        cls.action<&VRLoadingView::setContentContainer>("setContentContainer:");
        cls.action<&VRLoadingView::setBackgroundView>("setBackgroundView:");
        cls.action<&VRLoadingView::setCenterImage>("setCenterImage:");
    });
}

void VRLoadingView::addEdges()
{
    // The edges go inside the strip, so it must be connected first. An existing left edge means
    // they were already added.
    if (!mContentContainer || mLeftView)
        return;
    for (Ref<VRPatternedGradientView>* edge : {&mLeftView, &mRightView}) {
        *edge = VRPatternedGradientView::viewWithFrame({}, std::nullopt, kEdgePattern);
        (*edge)->setOpaque(false);
        (*edge)->setAutoresizingMask(0);
        mContentContainer->addSubview(edge->get());
    }
    layoutEdges();
}

void VRLoadingView::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    layoutEdges();
}

void VRLoadingView::layoutEdges()
{
    // setFrame can run before the edges or the centre picture exist, and then there is nothing to
    // lay out.
    if (!mLeftView || !mRightView || !mCenterImage)
        return;
    Image* pattern = mLeftView->pattern();
    // Without a pattern image, a 1 by 1 tile keeps the divisions below valid.
    const Size tile = pattern != nullptr ? pattern->size() : Size{1, 1};
    const double w = std::max(1.0, tile.width);
    const Rect centre = mCenterImage->frame();
    // Rounded up to whole tiles so that the pattern ends exactly at the picture's left side. With
    // the picture at x 110 and 32-point tiles, the edge is 128 wide and starts at -18.
    const double left = std::ceil(centre.origin.x / w) * w;
    mLeftView->setFrame({centre.origin.x - left, 0, left, tile.height});
    const double rest = bounds().size.width - centre.maxX();
    // Rounded up to cover the remaining width: 124 points with 32-point tiles give 128. A picture
    // reaching past the view's width gives an edge of zero width.
    const double right = w * std::ceil(std::max(0.0, rest) / w);
    mRightView->setFrame({centre.maxX(), 0, right, tile.height});
}

Rect VRLoadingView::restingPanelFrame() const
{
    const Size view = bounds().size;
    const Size panel = mContentContainer ? mContentContainer->frame().size : Size{};
    // A strip 1000 by 100 in a view 1024 by 768 rests at x 12, y 668.
    return {view.width / 2 - panel.width / 2, view.height - panel.height, panel.width, panel.height};
}

void VRLoadingView::playAppearingTransition(bool bAnimated)
{
    if (mAppearingAnimationInProgress || !mContentContainer)
        return;
    Animator& animator = Animator::shared();
    const Rect resting = restingPanelFrame();
    if (bAnimated) {
        // Placed just below the view's bottom before the animation block opens, so this jump is
        // not itself animated.
        mContentContainer->setFrame({resting.origin.x, bounds().size.height, resting.size.width, resting.size.height});
        if (mBackgroundView)
            mBackgroundView->setAlpha(0.0);
        mAppearingAnimationInProgress = true;
        animator.beginAnimations("loadingAppear");
        animator.setAnimationDuration(kAppearSeconds);
        // The handler holds a reference, so the view stays alive until the animation reports its
        // end.
        Ref<VRLoadingView> keep(this);
        animator.setAnimationDidStopHandler([keep](const std::string&, bool, void*) { keep->appearingFinished(); });
    }
    // Shared by both paths: inside the open animation block these changes are animated, otherwise
    // they take effect at once.
    mContentContainer->setFrame(resting);
    if (mBackgroundView)
        mBackgroundView->setAlpha(kBackgroundAlpha);
    if (bAnimated)
        animator.commitAnimations();
}

void VRLoadingView::appearingFinished()
{
    // Cleared before the queued hide is replayed, or playDisappearingTransition would only queue
    // it again.
    mAppearingAnimationInProgress = false;
    if (mDisappearIsQueued) {
        // Cleared first as well, because the replayed call returns early while a hide is marked as
        // queued.
        mDisappearIsQueued = false;
        playDisappearingTransition(mDisappearDelegate);
    }
}

void VRLoadingView::playDisappearingTransition(const VRDelegate& delegate)
{
    // The first request wins: the delegate of a later one is neither stored nor told.
    if (mDisappearingAnimationInProgress || mDisappearIsQueued)
        return;
    // Stored before the queue check, so that a waiting hide still has its delegate when
    // appearingFinished replays it.
    mDisappearDelegate = delegate;
    if (mAppearingAnimationInProgress) {
        mDisappearIsQueued = true;
        return;
    }
    mDisappearingAnimationInProgress = true;
    const Rect resting = restingPanelFrame();
    // Sets the starting state outside the animation block, so the strip sinks from its resting
    // place.
    if (mContentContainer)
        mContentContainer->setFrame(resting);
    if (mBackgroundView)
        mBackgroundView->setAlpha(kBackgroundAlpha);
    Animator& animator = Animator::shared();
    animator.beginAnimations("loadingDisappear");
    animator.setAnimationDuration(kDisappearSeconds);
    Ref<VRLoadingView> keep(this);
    animator.setAnimationDidStopHandler([keep](const std::string&, bool, void*) { keep->disappearingFinished(); });
    if (mContentContainer)
        mContentContainer->setFrame({resting.origin.x, bounds().size.height, resting.size.width, resting.size.height});
    if (mBackgroundView)
        mBackgroundView->setAlpha(0.0);
    animator.commitAnimations();
}

void VRLoadingView::disappearingFinished()
{
    mDisappearingAnimationInProgress = false;
    // Copied and cleared before the call, so that a delegate stored during the callback is not
    // wiped afterwards.
    const VRDelegate told = mDisappearDelegate;
    mDisappearDelegate = VRDelegate();
    told.invoke(nullptr);
    removeFromSuperview();
}

const ClassInfo& VRLoadingController::staticClass()
{
    return defineClassOnce<VRLoadingController, ViewController>("VRLoadingController", [](ClassInfo& cls) {
        cls.action<&VRLoadingController::hide>("hide");
        // Wrapped in a lambda because showLoadingScreen is overloaded. Invoked by this name, it
        // always animates.
        cls.addAction(Selector::named("showLoadingScreen"), [](Object& self, Object*, Object*) -> Ref<Object> {
            static_cast<VRLoadingController&>(self).showLoadingScreen(true);
            return nullptr;
        });
    });
}

namespace {
// Registered before main so interface files can name the classes.
const bool s_bVRLoadingControllerRegistered = (VRLoadingController::staticClass(), VRLoadingView::staticClass(), true);
}

Ref<VRLoadingController> VRLoadingController::loadingControllerWithText(const std::string& text)
{
    (void)s_bVRLoadingControllerRegistered;
    Ref<ViewController> loaded = VRControllerLoader::load("Loading", nullptr);
    Ref<VRLoadingController> controller(dynamic_cast<VRLoadingController*>(loaded.get()));
    // Covers both a failed load and a loaded controller of another class.
    if (!controller)
        return nullptr;
    controller->setLoadingText(text);
    controller->viewWillAppear(true);
    return controller;
}

VRLoadingView* VRLoadingController::loadingView() const
{
    return dynamic_cast<VRLoadingView*>(const_cast<VRLoadingController*>(this)->view());
}

void VRLoadingController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (VRLoadingView* overlay = loadingView())
        overlay->addEdges();
    // Set after the edges are added, so the overlay's setFrame lays them out for the dashboard's
    // width.
    view()->setFrame(VRDashboardScreen::dashboardBounds());
}

ActivityIndicator* VRLoadingController::spinner()
{
    return dynamic_cast<ActivityIndicator*>(VRViewHelper::findViewByTag(view(), kSpinnerTag));
}

void VRLoadingController::showLoadingScreen(bool bAnimated)
{
    m_bShowing = true;
    View* v = view();
    v->setHidden(false);
    if (VRLoadingView* overlay = loadingView())
        overlay->playAppearingTransition(bAnimated);
    // The spinner is looked up by tag, and an interface without one simply shows none.
    if (ActivityIndicator* s = spinner())
        s->startAnimating();
}

void VRLoadingController::hide()
{
    // Changes at once, so isShowing is already false while the strip is still sinking.
    m_bShowing = false;
    // Asking for the view could load it, which is pointless when there is nothing to hide.
    if (!isViewLoaded())
        return;
    // The overlay leaves its superview when its animation ends, while any other kind of view is
    // removed immediately.
    if (VRLoadingView* overlay = loadingView())
        overlay->playDisappearingTransition(VRDelegate());
    else
        view()->removeFromSuperview();
}
