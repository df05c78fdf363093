// The root controller over the game, and the resume tab.
#include "Common/VRRootController.h"

#include "Common/VRFramedNavigationController.h"
#include "Common/VRFramedNavigationProtocols.h"
#include "PageControllers/VRPageHelpers.h"

#include "ImageManagement/VRImageLoader.h"
#include "Session/VRByName.h"
#include "TabBar/VRTabBar.h"
#include "TabBar/VRTabBarController.h"
#include "TabBar/VRTabBarItem.h"
#include "VRNSNotifications.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "runloop/RunLoop.h"
#include "ui/Animation.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/Properties.h"
#include "ui/Screen.h"
#include "ui/Window.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Shows one content controller at a time in a container view over a dimming layer, and pairs its
// begin and end appearance calls with the slide. A show or hide takes a new serial number, and its
// completion reaches animationDidStop only while that number is the newest; mHiding then tells
// whether the content arrived or left. Modal screens run transitions of their own that bypass this
// path. On a large screen, notifications move the container for the keyboard, and the change is
// passed down to the framed pages. The resume tab works separately and turns a touch into a call
// on its target.
constexpr const char* kTabbedDashboardClass = "VRTabbedDashboardController";

// The index of the matching name becomes the enum value, so the name table and TransitionSubtype
// must keep the same order: a match at index 2 gives the subtype numbered 2.
TransitionSubtype subtypeNamed(const std::string& name)
{
    for (int i = 0; i < 4; ++i)
        if (name == TRANSITION_SUBTYPE_NAMES[i])
            return static_cast<TransitionSubtype>(i);
    return TransitionSubtype::FromRight;
}

using VRPageHelpers::textOf;

} // namespace

// The platform's modal selectors are bound to presentModal, dismissModal and currentModal, so
// callers that use those names get the handling inside the dashboard too.
const ClassInfo& VRRootController::staticClass()
{
    return defineClassOnce<VRRootController, ViewController>("VRRootController", [](ClassInfo& cls) {
        cls.action<&VRRootController::setContainerView>("setContainerView:");
        cls.action<&VRRootController::setBgOverlay>("setBgOverlay:");
        cls.action<&VRRootController::showController>("showController:");
        cls.action<&VRRootController::hideController>("hideController");
        cls.action<&VRRootController::cleanupSubviews>("cleanupSubviews");
        cls.addAction(Selector::named("contentController"), [](Object& self, Object*, Object*) {
            return Ref<Object>(static_cast<VRRootController&>(self).contentController());
        });
        cls.addAction(Selector::named("bgDropShadow"), [](Object& self, Object*, Object*) {
            return Ref<Object>(static_cast<VRRootController&>(self).bgDropShadow());
        });
        cls.addAction(Selector::named("containerView"), [](Object& self, Object*, Object*) {
            return Ref<Object>(static_cast<VRRootController&>(self).containerView());
        });
        cls.addAction(Selector::named("bgOverlay"), [](Object& self, Object*, Object*) {
            return Ref<Object>(static_cast<VRRootController&>(self).bgOverlay());
        });
        cls.addAction(Selector::named("setTransitionIn:"), [](Object& self, Object* subtype, Object*) {
            static_cast<VRRootController&>(self).setTransitionIn(textOf(subtype));
            return Ref<Object>();
        });
        cls.addAction(Selector::named("setTransitionOut:"), [](Object& self, Object* subtype, Object*) {
            static_cast<VRRootController&>(self).setTransitionOut(textOf(subtype));
            return Ref<Object>();
        });
        // Goes straight to animationDidStop, without the serial check that contentTransition's
        // completion makes.
        cls.addAction(Selector::named("animationDidStop:finished:"), [](Object& self, Object*, Object* finished) {
            bool bFinished = true;
            propertyValue(finished, bFinished);
            static_cast<VRRootController&>(self).animationDidStop(bFinished);
            return Ref<Object>();
        });
        cls.addAction(Selector::named("presentModalViewController:animated:"), [](Object& self, Object* modal, Object* animated) {
            bool bAnimated = false;
            propertyValue(animated, bAnimated);
            // An argument that is not a ViewController casts to null, which presentModal ignores.
            static_cast<VRRootController&>(self).presentModal(dynamic_cast<ViewController*>(modal), bAnimated);
            return Ref<Object>();
        });
        cls.addAction(Selector::named("dismissModalViewControllerAnimated:"), [](Object& self, Object* animated, Object*) {
            bool bAnimated = false;
            propertyValue(animated, bAnimated);
            static_cast<VRRootController&>(self).dismissModal(bAnimated);
            return Ref<Object>();
        });
        cls.addAction(Selector::named("modalViewController"), [](Object& self, Object*, Object*) {
            return Ref<Object>(static_cast<VRRootController&>(self).currentModal());
        });
    });
}

VRRootController::~VRRootController()
{
    // The observers' lambdas hold this as a bare pointer, and the delayed modal call is queued
    // under it, so both must be gone before the object is.
    stopObserving();
    RunLoop::main().cancelCalls(this);
}

void VRRootController::loadView()
{
    // As the interface file lays it out: the dimming layer under the container, both over the
    // whole window.
    const Rect screen = Screen::main().bounds();
    Ref<View> root = View::make(screen);
    root->setBackgroundColour(Colour::clear());
    root->setOpaque(false);
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    mBgOverlay = View::make(screen);
    // The colour's 0.6 multiplies with the view's alpha: at alpha 1 the game is dimmed by 60
    // percent, at alpha 0.5 by 30 percent.
    mBgOverlay->setBackgroundColour(Colour{0, 0, 0, 0.6});
    mBgOverlay->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    mBgOverlay->setAlpha(0.0);
    mContainerView = View::make(screen);
    mContainerView->setBackgroundColour(Colour::clear());
    mContainerView->setOpaque(false);
    mContainerView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    root->addSubview(mBgOverlay.get());
    root->addSubview(mContainerView.get());
    setView(root.get());
}

void VRRootController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (!VudaRovod::isLargeScreen() || !mContainerView)
        return;
    mContainerView->setBackgroundColour(Colour::clear());
    const Rect b = VudaRovod::getDashboardBounds();
    Ref<ImageView> shadow = makeRef<ImageView>();
    Ref<Image> image = VRImageLoader::loadImage("VRDashboardShadow.png");
    shadow->setImage(image ? image->stretchable(kShadowCap, kShadowCap) : nullptr);
    // Adds the dashboard's left and top margins on both sides, so the dashboard sits in the middle
    // of the shadow. Bounds at (20, 30) of 600 by 700 give the frame (0, 0, 640, 760).
    shadow->setFrame({b.origin.x - b.origin.x, b.origin.y - b.origin.y, b.size.width + 2 * b.origin.x,
                      b.size.height + 2 * b.origin.y});
    shadow->setUserInteractionEnabled(false);
    // Index 0 keeps the shadow behind the content that showController adds later.
    mContainerView->insertSubview(shadow.get(), 0);
    mBgDropShadow = shadow;
}

Transition VRRootController::transition(TransitionType type, const std::string& subtype)
{
    Transition t;
    t.type = type;
    t.subtype = subtypeNamed(subtype);
    t.duration = kTransitionSeconds;
    t.curve = AnimationCurve::EaseInOut;
    return t;
}

Transition VRRootController::contentTransition(TransitionType type, const std::string& subtype)
{
    Transition t = transition(type, subtype);
    // A show or hide that a later one overtook ends unheard: the latest one's end speaks for the
    // content. (A hide during the move-in would otherwise end twice, once at the move-in's end,
    // and the second end would be taken for an arrival.)
    const unsigned serial = ++mTransitionSerial;
    Ref<VRRootController> keep(this);
    // If a show takes serial 1 and a hide begins before it ends, the hide takes 2; the show's
    // completion then finds 1 != 2 and does nothing. The captured Ref keeps this controller alive
    // until the completion is released.
    t.completion = [keep, serial](bool bFinished) {
        if (keep->mTransitionSerial == serial)
            keep->animationDidStop(bFinished);
    };
    return t;
}

void VRRootController::showController(ViewController* controller)
{
    // Loads the view if need be, because the container and overlay used below are set up while it
    // loads.
    view();
    // Held here because the reset below drops the member's reference while the earlier controller
    // still has its disappear calls to hear.
    const Ref<ViewController> previous = mContentController;
    mContentController.reset(controller);
    // A show may interrupt a hide. Were the flag left set, the end of the move-in would be taken
    // for the end of a hide and the new content would be removed.
    mHiding = false;
    if (previous && previous.get() != controller && previous->isViewLoaded()) {
        // The earlier content leaves at once, hearing that it went.
        previous->beginAppearanceTransition(false, false);
        previous->view()->removeFromSuperview();
        previous->endAppearanceTransition();
    }
    if (controller == nullptr)
        return;
    // The matching endAppearanceTransition comes from animationDidStop, when the move-in ends.
    controller->beginAppearanceTransition(true, true);
    View* content = controller->view();
    content->setFrame(VudaRovod::getDashboardBounds());
    // The end of an earlier hide leaves the container hidden.
    mContainerView->setHidden(false);
    contentTransition(TransitionType::MoveIn, mTransitionIn).apply(*mContainerView, [&] { mContainerView->addSubview(content); });
    if (View* parent = mContainerView->superview())
        parent->bringSubviewToFront(mContainerView.get());
    mBgOverlay->setAlpha(0.0);
    Animator::animate(kTransitionSeconds, [this] { mBgOverlay->setAlpha(1.0); });
}

// Only starts the hide: mContentController stays set until animationDidStop clears it, so
// contentController() still returns the leaving screen while it slides.
void VRRootController::hideController()
{
    if (!mContentController)
        return;
    mHiding = true;
    mContentController->beginAppearanceTransition(false, true);
    // The content slides away in the container, which hides when it has gone.
    View* content = mContentController->isViewLoaded() ? mContentController->view() : nullptr;
    contentTransition(TransitionType::Reveal, mTransitionOut).apply(*mContainerView, [&] {
        if (content != nullptr && content->superview() == mContainerView.get())
            content->removeFromSuperview();
    });
    Animator::animate(kTransitionSeconds, [this] { mBgOverlay->setAlpha(0.0); });
}

void VRRootController::animationDidStop(bool bFinished)
{
    // The calls below run the content's and the facade's code, which could drop the last reference
    // to this controller.
    const Ref<VRRootController> keep(this);
    if (mHiding) {
        mHiding = false;
        mContainerView->setHidden(true);
        if (const Ref<ViewController> content = std::move(mContentController)) {
            // Cleared before the content hears that it has gone, so code run from that call finds
            // no content here, and a screen it shows is not overwritten afterwards.
            mContentController = nullptr;
            content->endAppearanceTransition();
            if (content->isViewLoaded()) {
                content->view()->removeFromSuperview();
                // A controller that is still held elsewhere no longer keeps its view through its
                // own reference.
                content->setView(nullptr);
            }
        }
    } else if (mContentController) {
        mContentController->endAppearanceTransition();
    }
    VudaRovod::animationDidStop(bFinished);
    // The dashboard opens its first modal page once, half a second after it arrived.
    const std::optional<std::string> url = VudaRovod::initialDashboardModalContentURL();
    if (url && VRByName::isKindOf(mContentController.get(), kTabbedDashboardClass)) {
        // Cleared before the call is queued; otherwise the end of the next transition could find
        // the URL still set and queue it again.
        VudaRovod::setInitialDashboardModalContentURL(std::nullopt);
        const Ref<ViewController> dashboard = mContentController;
        // The lambda's Ref keeps the dashboard alive until the call runs, and the last argument
        // lets the destructor cancel it.
        RunLoop::main().callAfter(kInitialModalDelayMicros, [dashboard] {
            if (dashboard->respondsTo(Selector::named("_presentModalContentController")))
                dashboard->perform("_presentModalContentController");
        }, this);
    }
}

// Inside the dashboard the modal view covers the content's view and fills its bounds. It uses
// transition, not contentTransition, so its end closes only the modal's own appearance pair and
// leaves the serial and animationDidStop alone.
void VRRootController::presentModal(ViewController* controller, bool bAnimated)
{
    if (controller == nullptr)
        return;  // nothing was made: nothing to present
    if (!VudaRovod::isLargeScreen() || !mContentController) {
        presentModalViewController(controller, bAnimated);
        return;
    }
    mNonFullscreenModalController.reset(controller);
    View* host = mContentController->view();
    View* modal = controller->view();
    modal->setFrame(host->bounds());
    controller->beginAppearanceTransition(true, bAnimated);
    if (bAnimated) {
        Transition t = transition(TransitionType::MoveIn, TRANSITION_SUBTYPE_NAMES[static_cast<int>(TransitionSubtype::FromTop)]);
        Ref<ViewController> shown(controller);
        t.completion = [shown](bool) { shown->endAppearanceTransition(); };
        t.apply(*host, [&] { host->addSubview(modal); });
    } else {
        host->addSubview(modal);
        controller->endAppearanceTransition();
    }
}

void VRRootController::dismissModal(bool bAnimated)
{
    if (!mNonFullscreenModalController) {
        dismissModalViewControllerAnimated(bAnimated);
        return;
    }
    // Taken out of the member first, so currentModal stops reporting it as soon as it starts to
    // leave; the completion's copy keeps it alive until the slide ends.
    const Ref<ViewController> modal = std::move(mNonFullscreenModalController);
    mNonFullscreenModalController = nullptr;
    modal->beginAppearanceTransition(false, bAnimated);
    View* modalView = modal->view();
    View* host = modalView->superview();
    // Without a superview there is nothing to run the transition on, so the appearance pair is
    // closed at once.
    if (bAnimated && host != nullptr) {
        Transition t = transition(TransitionType::Reveal, TRANSITION_SUBTYPE_NAMES[static_cast<int>(TransitionSubtype::FromBottom)]);
        t.completion = [modal](bool) { modal->endAppearanceTransition(); };
        t.apply(*host, [&] { modalView->removeFromSuperview(); });
    } else {
        modalView->removeFromSuperview();
        modal->endAppearanceTransition();
    }
}

ViewController* VRRootController::currentModal() const
{
    return mNonFullscreenModalController ? mNonFullscreenModalController.get() : modalViewController();
}

bool VRRootController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return static_cast<int>(orientation) == VudaRovod::getDashboardOrientation();
}

void VRRootController::cleanupSubviews()
{
    // Calling view() here would load the view just to empty it.
    if (!isViewLoaded())
        return;
    while (!view()->subviews().empty())
        view()->subviews().back()->removeFromSuperview();
}

// ----- the keyboard on a large screen

void VRRootController::viewWillAppear(bool bAnimated)
{
    ViewController::viewWillAppear(bAnimated);
    // mObserving prevents a second set of observers if the view appears again without having
    // disappeared.
    if (!VudaRovod::isLargeScreen() || mObserving)
        return;
    mObserving = true;
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    centre.addObserver(this, KEYBOARD_WILL_SHOW_NOTIFICATION, nullptr, [this](const Notification&) { keyboardWillShow(); });
    centre.addObserver(this, KEYBOARD_WILL_HIDE_NOTIFICATION, nullptr, [this](const Notification&) { keyboardWillHide(); });
    centre.addObserver(this, VRNSNotificationDashboardOrientationChanged, nullptr,
                       [this](const Notification& notification) { orientationChanged(notification); });
}

void VRRootController::viewWillDisappear(bool bAnimated)
{
    ViewController::viewWillDisappear(bAnimated);
    stopObserving();
}

void VRRootController::stopObserving()
{
    if (!mObserving)
        return;
    mObserving = false;
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void VRRootController::keyboardWillShow()
{
    // A repeated show notification changes nothing; only the change from hidden to showing moves
    // the container.
    if (mKeyboardShowing)
        return;
    mKeyboardShowing = true;
    _adjustForKeyboard(VudaRovod::getDashboardOrientation());
}

void VRRootController::keyboardWillHide()
{
    if (!mKeyboardShowing)
        return;
    mKeyboardShowing = false;
    _adjustForKeyboard(VudaRovod::getDashboardOrientation());
}

// Takes the orientation from the notification, not from the facade. Only a turn between portrait
// and landscape moves anything, since both landscapes share one centre and both portraits another.
void VRRootController::orientationChanged(const Notification& notification)
{
    if (!mKeyboardShowing || notification.userInfo() == nullptr)
        return;
    const Dictionary& info = *notification.userInfo();
    int newOrientation = 0;
    int oldOrientation = 0;
    if (!propertyValue(info.get(VRNSNotificationInfoNewOrientation), newOrientation) ||
        !propertyValue(info.get(VRNSNotificationInfoOldOrientation), oldOrientation))
        return;
    if (isLandscapeNumber(newOrientation) != isLandscapeNumber(oldOrientation))
        _adjustForKeyboard(newOrientation);
}

// Only the vertical centre changes. In landscape, a container with bounds from 0 to 768 has its
// middle at 384, so it goes to 414 with the keyboard and to 373 without; portrait uses 491 either
// way. Moving the centre leaves the bounds as they were, so repeated calls do not add up.
void VRRootController::_adjustForKeyboard(int orientation)
{
    if (!mContainerView)
        return;
    Point centre = mContainerView->center();
    if (isLandscapeNumber(orientation))
        centre.y = mKeyboardShowing ? mContainerView->bounds().midY() + kLandscapeKeyboardLift : kLandscapeCentreY;
    else
        centre.y = kPortraitKeyboardCentreY;
    mContainerView->setCenter(centre);
    _adjustController(mContentController.get(), mKeyboardShowing && isLandscapeNumber(orientation));
}

// A tab bar controller passes the call on to each tab's controller, so tabs out of sight are
// adjusted too. Null or another kind of controller fails both casts and is left alone.
void VRRootController::_adjustController(ViewController* controller, bool bCompensate)
{
    if (auto* tabs = dynamic_cast<VRTabBarController*>(controller)) {
        for (const Ref<VRTabBarItem>& item : tabs->tabBar().items())
            _adjustController(item->viewController(), bCompensate);
        return;
    }
    auto* frame = dynamic_cast<VRFramedNavigationController*>(controller);
    if (frame == nullptr)
        return;
    // A top page without VRKeyboardAdjustment leaves this at 0, which turns compensation off. A
    // page that answers 80 leads to (true, 80) with the keyboard up in landscape and (false, 80)
    // once it hides.
    double height = 0.0;
    if (auto* page = dynamic_cast<VRKeyboardAdjustment*>(frame->topViewController()))
        height = page->_keyboardAdjustment();
    frame->adjustForKeyboard(bCompensate && height > 0.0, height);
}

// ----- the resume tab

const ClassInfo& VRResumeView::staticClass()
{
    return defineClassOnce<VRResumeView, View>("VRResumeView");
}

// The tab takes its size from the picture, or zero size without one. The target is not retained,
// so the caller must keep it alive while the tab can be touched.
Ref<VRResumeView> VRResumeView::initWithAction(Selector action, Object* target)
{
    Ref<VRResumeView> resume = makeRef<VRResumeView>();
    resume->mAction = action;
    resume->mTarget = target;
    Ref<Image> image = VRImageLoader::loadImage("VudaRovodResumeButtonBackground.png");
    const Size size = image ? image->size() : Size{};
    resume->setFrame({0, 0, size.width, size.height});
    resume->setAutoresizingMask(0);
    Ref<ImageView> picture = makeRef<ImageView>();
    picture->setImage(image);
    // The picture's bottom edge lies here whatever its height: one 30 high gets y 14 in portrait
    // and 9 in landscape. The orientation is read just this once, when the tab is made.
    const double bottom = VudaRovod::isInLandscapeMode() ? 39.0 : 44.0;
    picture->setFrame({5, bottom - size.height, size.width, size.height});
    resume->addSubview(picture.get());
    resume->mImageView = picture;
    return resume;
}

void VRResumeView::touchesEnded(const TouchList& touches)
{
    View::touchesEnded(touches);
    if (mTarget == nullptr || !mAction || touches.empty())
        return;
    // Tests where the first touch lifts against the tab's own bounds, so a finger that slides off
    // before lifting does nothing.
    if (bounds().contains(touches.front()->locationInView(this)))
        mTarget->perform(mAction);
}

namespace {
// Registered before main: the facade makes it from "Root".
const bool s_bVRRootControllerRegistered = (VRRootController::staticClass(), VRResumeView::staticClass(), true);
} // namespace
