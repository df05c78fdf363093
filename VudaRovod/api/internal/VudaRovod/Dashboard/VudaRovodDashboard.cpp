// The dashboard's root controller over the game: its queries, creation, presenting, overlays,
// closing and the delegate hooks around them.
#include "Dashboard/VudaRovodDashboard.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageCache.h"
#include "NSCategories/VRUICategories.h"
#include "Session/VRByName.h"
#include "TabBar/VRTabBarController.h"

#include "Common/VRLog.h"

#include "defaults/UserDefaults.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/Animation.h"
#include "ui/Assertion.h"
#include "ui/StatusBar.h"
#include "ui/UiHost.h"

using platform::Object;
using platform::Ref;
using platform::ui::View;
using platform::ui::ViewController;

namespace VRDashboardScreens {

// Opens, shows and closes the dashboard over the game's window, keeping its state in the VudaRovod
// instance. A present method goes through beginShowing and tryCreateDashboardWithModal, which put
// the root controller's view into the window, and then sends showController:. Closing takes two
// steps: dismissRootController sets mIsDashboardDismissing and sends hideController, and
// animationDidStop later calls destroyDashboard and shows the queued screen. Both directions end
// in animationDidStop, so that flag must be right before an animation starts.
Ref<ViewController> load(const std::string& name)
{
    return VRControllerLoader::load(name, nullptr);
}

std::string textAnswer(Object* object, const char* selector)
{
    const platform::Selector named = platform::Selector::named(selector);
    if (object == nullptr || !object->respondsTo(named))
        return {};
    // Held in a Ref while its text is copied out; an answer that is not a string becomes "".
    const Ref<Object> answer = object->perform(named);
    const auto* text = dynamic_cast<const platform::String*>(answer.get());
    return text != nullptr ? text->value() : std::string();
}

} // namespace VRDashboardScreens

namespace {

namespace S = VRDashboardScreens;

// The action's answer as a view controller (held by whoever answered it).
ViewController* controllerAnswer(Object* object, const char* selector)
{
    // Asked by name and checked first, so a controller without the action gives null rather than a
    // failed call.
    const platform::Selector named = platform::Selector::named(selector);
    if (object == nullptr || !object->respondsTo(named))
        return nullptr;
    return dynamic_cast<ViewController*>(object->perform(named).get());
}

// The game's delegate hears the call when it answers it.
void tellGameDelegate(const char* selector)
{
    Object* delegate = VudaRovod::getDelegate();
    const platform::Selector named = platform::Selector::named(selector);
    if (delegate != nullptr && delegate->respondsTo(named))
        delegate->perform(named);
}

// The top window as the toolkit's window, when it is one.
platform::ui::Window* topWindow()
{
    return dynamic_cast<platform::ui::Window*>(VudaRovod::findTopApplicationWindow());
}

Ref<platform::Number> yes(bool b)
{
    return platform::Number::fromBool(b);
}

// The root controller's transitions, named as the platform names their subtypes.
void setTransitions(Object& root, const char* in, const char* out)
{
    root.perform("setTransitionIn:", platform::String::make(in).get());
    root.perform("setTransitionOut:", platform::String::make(out).get());
}

} // namespace

const platform::ClassInfo& VudaRovodDashboard::staticClass()
{
    return platform::defineClassOnce<VudaRovodDashboard, platform::Object>("VudaRovodDashboard");
}

// Built on the first call, so the static initialiser at the end of the file can use it before
// main.
VudaRovodDashboard& VudaRovodDashboard::shared()
{
    // Never released: the facade borrows it to the end of the process.
    static VudaRovodDashboard* s_pDashboard = new VudaRovodDashboard;
    return *s_pDashboard;
}

// Read from the facade's field on each call, so it turns null as soon as destroyDashboard clears
// that field.
ViewController* VudaRovodDashboard::rootController()
{
    const VudaRovod* self = VudaRovod::sharedInstance();
    return self != nullptr ? dynamic_cast<ViewController*>(self->mVRRootController.get()) : nullptr;
}

ViewController* VudaRovodDashboard::contentController()
{
    return controllerAnswer(rootController(), "contentController");
}

ViewController* VudaRovodDashboard::rootModalController()
{
    // By name: a large screen's root controller keeps its modal screens inside the dashboard.
    return controllerAnswer(rootController(), "modalViewController");
}

ViewController* VudaRovodDashboard::selectedTabController(Object* tabBarController)
{
    if (auto* tabs = dynamic_cast<VRTabBarController*>(tabBarController))
        return tabs->tabBar().selectedViewController();
    return controllerAnswer(tabBarController, "selectedViewController");
}

// False from the moment closing begins, even though the root's view is still in the window while
// it animates out. A root controller with no content does not count as showing either.
bool VudaRovodDashboard::isShowingFullScreen() const
{
    const VudaRovod* self = VudaRovod::sharedInstance();
    return self != nullptr && self->mVRRootController && !self->mIsDashboardDismissing && contentController() != nullptr;
}

bool VudaRovodDashboard::isDashboardHubOpen() const
{
    return isShowingFullScreen() && VRByName::isKindOf(contentController(), S::kTabbedDashboardClass);
}

Object* VudaRovodDashboard::getRootController() const
{
    return rootController();
}

// Does not look at the dismissing flag, so it still answers a view while the dashboard closes.
View* VudaRovodDashboard::getTopLevelView() const
{
    if (ViewController* content = contentController())
        return content->view();
    ViewController* root = rootController();
    return root != nullptr ? root->view() : nullptr;
}

// Searches from the top down: a modal navigation controller first, then the content itself, then
// the intro's, then the selected tab. The first match wins, so pushed pages and error screens land
// on what the player sees in front.
Object* VudaRovodDashboard::getActiveNavigationController() const
{
    using platform::ui::NavigationController;
    if (auto* modal = dynamic_cast<NavigationController*>(rootModalController()))
        return modal;
    ViewController* content = contentController();
    if (auto* navigation = dynamic_cast<NavigationController*>(content))
        return navigation;
    if (NavigationController* intro = VRDashboardScreen::activeIntroNavigationController())
        return intro;
    // The cast gives null when the selected tab's screen is not a navigation controller.
    if (VRByName::isKindOf(content, "VRTabBarController"))
        return dynamic_cast<NavigationController*>(selectedTabController(content));
    return nullptr;
}

Object* VudaRovodDashboard::getTopApplicationWindow(bool bRequired) const
{
    if (const VudaRovod* self = VudaRovod::sharedInstance(); self != nullptr && self->mPresentationWindow)
        return self->mPresentationWindow.get();
    // The toolkit has one window over the game: the key window, and the first.
    if (platform::ui::Window* window = platform::ui::UiHost::shared().window())
        return window;
    // bRequired only decides whether a missing window is reported; if the handler returns, the
    // caller still gets null.
    if (bRequired)
        platform::ui::AssertionHandler::fail(__FILE__, __LINE__, kWindowMessage);
    return nullptr;
}

// True means the root's view is in the window and the caller must now send showController:. False
// means nothing was opened, though the modal may have been queued.
bool VudaRovodDashboard::tryCreateDashboardWithModal(Object* modal)
{
    VudaRovod* self = VudaRovod::sharedInstance();
    if (self == nullptr)
        return false;
    if (isShowingFullScreen() || (self->mVRRootController && self->mIsDashboardDismissing)) {
        // There is one slot, so a later request replaces an earlier one. It is filled both when
        // the dashboard is already open and when it is closing; animationDidStop empties it after
        // the teardown.
        self->mQueuedRootModal.reset(modal);
        return false;
    }
    auto* window = dynamic_cast<View*>(VudaRovod::getTopApplicationWindow());
    if (window == nullptr)
        return false;
    // A root controller that is already there is used again; a new one is loaded only when the
    // field gives none.
    if (rootController() == nullptr) {
        Ref<ViewController> root = S::load(S::kRoot);
        if (!root) {
            VRLog("VudaRovod: there is no root controller to show the dashboard in");
            return false;
        }
        self->mVRRootController = root;
    }
    self->mIsDashboardDismissing = false;
    // Runs before the view goes in, because it records the window's orientation and status bar and
    // then turns the window to the dashboard's orientation.
    dashboardWillAppear();
    ViewController* root = rootController();
    VudaRovod::transformViewToDashboardOrientation(*root->view());
    // The begin and end calls bracket addSubview, so the root controller gets its appearance
    // callbacks around the real insertion.
    root->beginAppearanceTransition(true, true);
    window->addSubview(root->view());
    root->endAppearanceTransition();
    return true;
}

// The shared gate of both present methods. While the client is disabled it returns before anything
// is created or queued.
bool VudaRovodDashboard::beginShowing(Object* controller, bool bOverlay)
{
    if (VudaRovod::isDisabled())
        return false;
    VudaRovod* self = VudaRovod::sharedInstance();
    if (!tryCreateDashboardWithModal(controller)) {
        if (self != nullptr)
            self->mIsQueuedModalAnOverlay = bOverlay;  // how a queued one will show
        return false;
    }
    // Set only once the root is in place; dismissRootController reads it to decide whether a
    // backdrop needs fading out.
    self->mIsShowingOverlayModal = bOverlay;
    return true;
}

void VudaRovodDashboard::presentRootControllerWithModal(Object* controller)
{
    if (!beginShowing(controller, false))
        return;
    ViewController* root = rootController();
    if (auto* screen = dynamic_cast<ViewController*>(controller)) {
        // The screen fills the root's own bounds from (0, 0), so whatever origin it had before is
        // dropped.
        const platform::ui::Rect bounds = root->view()->bounds();
        screen->view()->setFrame({0, 0, bounds.size.width, bounds.size.height});
    }
    setTransitions(*root, S::kFromTop, S::kFromBottom);
    root->perform("showController:", controller);
    // Reached only when the screen was really shown; a queued or refused one has returned above.
    VudaRovod::releaseRetainedIntroController();
}

void VudaRovodDashboard::presentModalOverlay(Object* controller, bool bOpaque)
{
    if (!beginShowing(controller, true))
        return;
    ViewController* root = rootController();
    const platform::ui::Rect bounds = VudaRovod::getDashboardBounds();
    // Only an opaque overlay on a small screen gets the black backdrop. In the other cases the
    // root's drop shadow view, if it has one, is taken out instead.
    if (!VudaRovod::isLargeScreen() && bOpaque) {
        Ref<View> backdrop = View::make(bounds);
        backdrop->setBackgroundColour(platform::ui::Colour::black());
        backdrop->setAutoresizingMask(platform::ui::FlexibleWidth | platform::ui::FlexibleHeight);
        backdrop->setTag(kOverlayBackdropTag);
        // Starts clear so that the animation below has something to fade from: 0.0 to 0.85 over
        // half a second.
        backdrop->setAlpha(0.0);
        root->view()->addSubview(backdrop.get());
        platform::ui::Animator::animate(kOverlayFadeSeconds, [&] { backdrop->setAlpha(kOverlayBackdropAlpha); });
    } else if (Ref<Object> shadow = root->perform("bgDropShadow")) {
        if (auto* view = dynamic_cast<View*>(shadow.get()))
            view->removeFromSuperview();
    }
    if (auto* screen = dynamic_cast<ViewController*>(controller)) {
        platform::ui::Rect frame = screen->view()->frame();
        // Centres the overlay across the dashboard and leaves its y and size alone: in bounds 480
        // wide, a 320 wide screen gets x = (480 - 320) / 2 = 80.
        frame.origin.x = (bounds.size.width - frame.size.width) / 2;
        screen->view()->setFrame(frame);
    }
    // The reverse of the full-screen pair, and set before showController: so that it applies to
    // this showing.
    setTransitions(*root, S::kFromBottom, S::kFromTop);
    root->perform("showController:", controller);
}

void VudaRovodDashboard::pushOnActiveNavigationController(Object* controller)
{
    auto* navigation = dynamic_cast<platform::ui::NavigationController*>(getActiveNavigationController());
    auto* page = dynamic_cast<ViewController*>(controller);
    // Without an active navigation controller, or with something that is not a view controller,
    // the call does nothing.
    if (navigation != nullptr && page != nullptr)
        navigation->pushViewController(page, true);
}

void VudaRovodDashboard::dismissRootController()
{
    if (!isShowingFullScreen())
        return;
    VudaRovod* self = VudaRovod::sharedInstance();
    // From here isShowingFullScreen is false, so a second dismissal returns early and a new screen
    // is queued instead of being put on a root that is leaving.
    self->mIsDashboardDismissing = true;
    ViewController* root = rootController();
    if (self->mIsShowingOverlayModal) {
        // The backdrop is not kept in a field; its tag is the only way back to it, so the tag must
        // stay unique inside the root's view.
        if (View* backdrop = root->view()->viewWithTag(kOverlayBackdropTag))
            platform::ui::Animator::animate(kOverlayFadeSeconds, [backdrop] { backdrop->setAlpha(0.0); });
    }
    root->perform("hideController");
    dashboardWillDisappear();
}

// Closes one layer at a time: with a modal screen up only that goes and the dashboard stays,
// otherwise the whole dashboard is dismissed.
void VudaRovodDashboard::dismissRootControllerOrItsModal()
{
    if (!isShowingFullScreen())
        return;
    VudaRovod* self = VudaRovod::sharedInstance();
    // Keeps the facade alive through the delegate calls below, which run the game's own code.
    const Ref<VudaRovod> keep(self);
    if (rootModalController() != nullptr)
        rootController()->perform("dismissModalViewControllerAnimated:", yes(true).get());
    else
        dismissRootController();
    if (self->_vudaRovodFlags.isConfirmAccountFlowActive) {
        // Both flags are cleared before the login delegate is told, so a call back into this
        // method from the delegate does not tell it again.
        self->_vudaRovodFlags.isConfirmAccountFlowActive = false;
        if (self->_vudaRovodFlags.hasDeferredLoginDelegate) {
            self->_vudaRovodFlags.hasDeferredLoginDelegate = false;  // told once
            VudaRovod::_invokeLoggedInDelegate();
        }
    }
}

void VudaRovodDashboard::destroyDashboard()
{
    VudaRovod* self = VudaRovod::sharedInstance();
    if (self == nullptr)
        return;
    const Ref<VudaRovod> keep(self);
    // The game hears of the disappearance first, while the root controller and the launch delegate
    // are still in their fields.
    dashboardDidDisappear();
    if (ViewController* root = rootController()) {
        // Holds the root through its own teardown, whatever the calls below release.
        const Ref<ViewController> going(root);
        root->perform("cleanupSubviews");
        if (rootModalController() != nullptr)
            root->perform("dismissModalViewControllerAnimated:", yes(false).get());
        // Asking an unloaded controller for its view would load it just to remove it.
        if (root->isViewLoaded())
            root->view()->removeFromSuperview();
    }
    // The game's own way round again, once the dashboard has left the window.
    if (platform::ui::Window* window = topWindow(); window != nullptr && self->mPreviousWindowOrientation != 0)
        window->setOrientation(self->mPreviousWindowOrientation == 3 ? platform::ui::InterfaceOrientation::Landscape
                                                                      : platform::ui::InterfaceOrientation::Portrait);
    // Zero means that no orientation is saved, so the next dashboardWillAppear records the game's
    // afresh.
    self->mPreviousWindowOrientation = 0;
    self->mVRRootController = nullptr;
    self->mLaunchDelegate = nullptr;
    platform::UserDefaults::standard().synchronize();
    if (VRImageCache* cache = VRImageCache::sharedInstance())
        cache->purge();
}

// Ends both the opening and the closing animation, and the dismissing flag tells them apart. An
// opening only reports that the dashboard appeared.
void VudaRovodDashboard::animationDidStop(bool)
{
    VudaRovod* self = VudaRovod::sharedInstance();
    if (self == nullptr)
        return;
    const Ref<VudaRovod> keep(self);
    if (!self->mIsDashboardDismissing) {
        dashboardDidAppear();
        return;
    }
    // Cleared before the queued screen is shown, or that request would see a closing dashboard.
    self->mIsDashboardDismissing = false;
    destroyDashboard();
    // Moved out of the slot before it is shown, so the slot is free for a request that arrives
    // meanwhile. The teardown has to come first, since showing starts from a dashboard that is
    // gone.
    if (Ref<Object> queued = std::move(self->mQueuedRootModal)) {
        self->mQueuedRootModal = nullptr;
        if (self->mIsQueuedModalAnOverlay)
            presentModalOverlay(queued.get(), true);
        else
            presentRootControllerWithModal(queued.get());
    }
}

void VudaRovodDashboard::dashboardWillAppear()
{
    VudaRovod* self = VudaRovod::sharedInstance();
    if (platform::ui::Window* window = topWindow(); window != nullptr && self != nullptr) {
        // The window is laid out in the dashboard's orientation while it shows, and the screen
        // shows the window upright: a portrait dashboard over the landscape game turns the screen
        // (a desktop player cannot turn the device as a handheld's player would).
        if (self->mPreviousWindowOrientation == 0)
            self->mPreviousWindowOrientation = platform::ui::orientationNumber(window->orientation());
        window->setOrientation(platform::ui::orientationOfNumber(VudaRovod::getDashboardOrientation()));
        platform::ui::StatusBar& bar = window->statusBar();
        // Saved before the two bar changes below; dashboardWillDisappear puts these values back.
        self->mPreviousOrientation = bar.statusBarOrientation();
        self->mPreviousStatusBarHidden = bar.isStatusBarHidden();
        // The bar is hidden on a small screen and shown on a large one.
        VRApplicationCategory::VRhideStatusBar(*window, !VudaRovod::isLargeScreen(), true);
        bar.setStatusBarOrientation(*window, VudaRovod::getDashboardOrientation(), false);
    }
    // Paired with reserveMemory in dashboardDidDisappear.
    VudaRovod::releaseReservedMemory();
    tellGameDelegate("dashboardWillAppear");
}

void VudaRovodDashboard::dashboardDidAppear()
{
    VudaRovod::dashboardLaunched();
    tellGameDelegate("dashboardDidAppear");
}

void VudaRovodDashboard::dashboardWillDisappear()
{
    const VudaRovod* self = VudaRovod::sharedInstance();
    if (platform::ui::Window* window = topWindow(); window != nullptr && self != nullptr) {
        // The bar's saved orientation is put back only on a small screen, but its saved hidden
        // state on both kinds. The window's own orientation waits for destroyDashboard, when the
        // view has left it.
        if (!VudaRovod::isLargeScreen())
            window->statusBar().setStatusBarOrientation(*window, self->mPreviousOrientation, true);
        VRApplicationCategory::VRhideStatusBar(*window, self->mPreviousStatusBarHidden, true);
    }
    tellGameDelegate("dashboardWillDisappear");
}

void VudaRovodDashboard::dashboardDidDisappear()
{
    VudaRovod::dashboardClosed();
    VudaRovod::reserveMemory();
    tellGameDelegate("dashboardDidDisappear");
}

namespace {
// Registered before main: the facade's screens are this dashboard wherever it is linked.
const bool s_bInstalled = (VudaRovodDashboard::staticClass(), VudaRovod::setDefaultScreens(&VudaRovodDashboard::shared()), true);
} // namespace
