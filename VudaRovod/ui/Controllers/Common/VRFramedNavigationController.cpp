// The framed navigation controller.
#include "Common/VRFramedNavigationController.h"

#include "Common/VRBannerCell.h"
#include "Common/VRFramedNavigationProtocols.h"
#include "Common/VRPlayerBannerCell.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRViewController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "NSCategories/VRDeviceVersion.h"
#include "USer/VRUser.h"
#include "VRNSNotifications.h"
#include "VudaRovod.h"

#include "Common/VRLog.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Animation.h"
#include "ui/Keyboard.h"
#include "ui/Properties.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

namespace {

// Gives null both for a null object and for one that isn't a VRResource, so callers need no check
// of their own before asking.
const std::string* resourceIdOf(const Object* user)
{
    const auto* resource = dynamic_cast<const VRResource*>(user);
    return resource != nullptr ? &resource->resourceId() : nullptr;
}

// Users are matched by resource id, not by address, so two objects standing for the same user
// count as equal. Nothing without an id matches, not even null with null: a record with no
// comparison user is therefore never taken for the previous user.
bool sameUser(const Object* a, const Object* b)
{
    const std::string* idA = resourceIdOf(a);
    const std::string* idB = resourceIdOf(b);
    return idA != nullptr && idB != nullptr && *idA == *idB;
}

bool numberArgument(Object* value, double& out)
{
    return propertyValue(value, out);
}

} // namespace

const ClassInfo& VRFramedNavigationController::staticClass()
{
    return defineClassOnce<VRFramedNavigationController, VRNavigationController>(
        "VRFramedNavigationController", [](ClassInfo& cls) {
            // A page that isn't a ViewController yields null here, whereas
            // initWithRootViewController given null makes an empty frame.
            cls.addClassAction(Selector::named("navigationWithRootController:"), [](const ClassInfo&, Object* page, Object*) {
                auto* root = dynamic_cast<ViewController*>(page);
                return root != nullptr ? Ref<Object>(initWithRootViewController(root)) : Ref<Object>();
            });
            // The class info is captured by reference because query runs only while the class is
            // being set up; the member pointer is copied into the action, which is called later.
            auto query = [&cls](const char* selector, Object* (VRFramedNavigationController::*method)() const) {
                cls.addAction(Selector::named(selector), [method](Object& self, Object*, Object*) {
                    auto* frame = dynamic_cast<VRFramedNavigationController*>(&self);
                    return frame != nullptr ? Ref<Object>((frame->*method)()) : Ref<Object>();
                });
            };
            query("currentUser", &VRFramedNavigationController::currentUser);
            query("comparisonUser", &VRFramedNavigationController::comparisonUser);
            query("currentGameContext", &VRFramedNavigationController::currentGameContext);
            cls.action<&VRFramedNavigationController::changeGameContext>("changeGameContext:");
            cls.action<&VRFramedNavigationController::refreshBanner>("refreshBanner");
            cls.action<&VRFramedNavigationController::refreshProfile>("refreshProfile");
            cls.action<&VRFramedNavigationController::refreshBottomView>("refreshBottomView");
            cls.action<&VRFramedNavigationController::pickerFinishedWithSelectedUser>("pickerFinishedWithSelectedUser:");
            cls.action<&VRFramedNavigationController::compareButtonPressed>("compareButtonPressed");
            // Both arguments must be readable before anything changes; a bad flag or height leaves
            // the keyboard state as it was.
            cls.addAction(Selector::named("adjustForKeyboard:ofHeight:"), [](Object& self, Object* shown, Object* height) {
                auto* frame = dynamic_cast<VRFramedNavigationController*>(&self);
                bool bShown = false;
                double points = 0.0;
                if (frame != nullptr && propertyValue(shown, bShown) && numberArgument(height, points))
                    frame->adjustForKeyboard(bShown, points);
                return Ref<Object>();
            });
            // An object that isn't a ViewController casts to null, and _pushViewController ignores
            // a null page.
            cls.addAction(Selector::named("pushViewController:animated:inContextOfUser:"), [](Object& self, Object* page, Object* user) {
                auto* frame = dynamic_cast<VRFramedNavigationController*>(&self);
                if (frame != nullptr)
                    frame->pushViewController(dynamic_cast<ViewController*>(page), true, user);
                return Ref<Object>();
            });
            cls.addAction(Selector::named("pushViewController:inContextOfLocalUserComparedTo:"), [](Object& self, Object* page, Object* user) {
                auto* frame = dynamic_cast<VRFramedNavigationController*>(&self);
                if (frame != nullptr)
                    frame->pushViewControllerInContextOfLocalUserComparedTo(dynamic_cast<ViewController*>(page), true, user);
                return Ref<Object>();
            });
        });
}

// Both observers hold a bare pointer to this frame, so their ids are kept for the destructor to
// remove them.
VRFramedNavigationController::VRFramedNavigationController()
{
    mUserChangedObserver = NotificationCenter::defaultCenter().addObserver(
        this, VRNSNotificationUserChanged, nullptr, [this](const Notification& notification) { _userChanged(notification); });
    // The keyboard's room is given back whenever the keyboard goes, whoever asked for it: a page
    // that leaves with the keyboard up stops listening before the keyboard goes with it.
    mKeyboardHideObserver = NotificationCenter::defaultCenter().addObserver(
        this, KEYBOARD_WILL_HIDE_NOTIFICATION, nullptr, [this](const Notification&) {
            // Acts only while room is taken for the keyboard. The old height is passed on
            // unchanged, since it has no effect on the layout once the shown flag is false.
            if (mIsKeyboardShown)
                adjustForKeyboard(false, mKeyboardHeight);
        });
}

VRFramedNavigationController::~VRFramedNavigationController()
{
    NotificationCenter::defaultCenter().removeObserver(mUserChangedObserver);
    NotificationCenter::defaultCenter().removeObserver(mKeyboardHideObserver);
    // The bottom view may sit in the superview of this frame's view (see refreshBottomView), so it
    // would stay on screen if it weren't taken off here. The casts give the list one element type.
    for (View* view : {static_cast<View*>(mBannerView.get()), static_cast<View*>(mFrameView.get()), mCustomBottomView.get()})
        if (view != nullptr)
            view->removeFromSuperview();
}

// The root goes through the ordinary push, so it gets a record and, the frame being empty, the
// local user as its user. If the view isn't loaded yet, viewDidLoad does the layout.
Ref<VRFramedNavigationController> VRFramedNavigationController::initWithRootViewController(ViewController* root)
{
    Ref<VRFramedNavigationController> frame = makeRef<VRFramedNavigationController>();
    if (root != nullptr)
        frame->pushViewController(root, false);
    return frame;
}

// ----- page records

Object* VRFramedNavigationController::currentUser() const
{
    // The last record belongs to the top page because records are kept in stack order. The pointer
    // is borrowed: hold a Ref if the record may change while it is in use.
    return mControllerInfos.empty() ? nullptr : mControllerInfos.back().user.get();
}

Object* VRFramedNavigationController::comparisonUser() const
{
    return mControllerInfos.empty() ? nullptr : mControllerInfos.back().comparedToUser.get();
}

Object* VRFramedNavigationController::currentGameContext() const
{
    return mControllerInfos.empty() ? nullptr : mControllerInfos.back().clientApplicationInfo.get();
}

// Changes the top record only, and null clears it. Pages pushed afterwards inherit the new value;
// those below keep their own.
void VRFramedNavigationController::changeGameContext(Object* info)
{
    if (!mControllerInfos.empty())
        mControllerInfos.back().clientApplicationInfo.reset(info);
}

// The result points into the vector, so it must not be used after a record is added or removed.
VRFramedControllerInfo* VRFramedNavigationController::recordOf(const ViewController& page)
{
    for (VRFramedControllerInfo& info : mControllerInfos)
        if (info.controller.get() == &page)
            return &info;
    return nullptr;
}

void VRFramedNavigationController::_trimRecords()
{
    // Records follow the stack: drop those whose page is no longer on it.
    const std::vector<Ref<ViewController>>& stack = viewControllers();
    // Compares with the stack instead of counting pops, so it holds whether a pop took off no
    // page, one or several. With pages A, B, C, D recorded and a stack of A, B, the records of C
    // and D go and the order of the rest stays. The stack must already have changed when this
    // runs.
    std::erase_if(mControllerInfos, [&](const VRFramedControllerInfo& info) {
        return std::find(stack.begin(), stack.end(), info.controller) == stack.end();
    });
}

// Rewrites the top record's users and tells the page only if one of them really changed. A push
// passes false for bNotify, since the page hasn't been shown yet.
void VRFramedNavigationController::_changeUserTo(Object* user, Object* comparedTo, bool bNotify)
{
    if (mControllerInfos.empty())
        return;
    VRFramedControllerInfo& top = mControllerInfos.back();
    bool bChanged = false;
    // Compared by address, unlike sameUser: a fresh object for the same user still replaces the
    // old one and counts as a change.
    if (top.user.get() != user) {
        top.user.reset(user);
        bChanged = true;
    }
    if (top.comparedToUser.get() != comparedTo) {
        top.comparedToUser.reset(comparedTo);
        bChanged = true;
    }
    if (bChanged && bNotify)
        if (auto* profile = dynamic_cast<VRProfileFrame*>(top.controller.get()))
            profile->profileUsersChanged(user, comparedTo);
}

// ----- pushing and popping

void VRFramedNavigationController::pushViewController(ViewController* controller, bool bAnimated)
{
    // The local user steps in on an empty frame and also when the top record has no user.
    Ref<Object> user(currentUser());
    if (!user)
        user = VudaRovod::localUser();
    _pushViewController(controller, bAnimated, user.get(), comparisonUser());
}

void VRFramedNavigationController::pushViewController(ViewController* controller, bool bAnimated, Object* inContextOfUser)
{
    _pushViewController(controller, bAnimated, inContextOfUser, nullptr);
}

void VRFramedNavigationController::pushViewControllerInContextOfLocalUserComparedTo(ViewController* controller, bool bAnimated,
                                                                                    Object* comparedTo)
{
    _pushViewController(controller, bAnimated, VudaRovod::localUser().get(), comparedTo);
}

// All pushes end here. The page is wrapped, gets its record, goes on the stack, and then has its
// banner loaded. The record comes before the stack change so that willShowViewController and
// didShowViewController, when called from inside the push, already find it.
void VRFramedNavigationController::_pushViewController(ViewController* controller, bool bAnimated, Object* user,
                                                       Object* comparedTo)
{
    if (controller == nullptr)
        return;
    const std::vector<Ref<ViewController>>& stack = viewControllers();
    // A page already on the stack must not get a second record, or recordOf and the top record
    // would no longer agree with the stack.
    if (std::find(stack.begin(), stack.end(), Ref<ViewController>(controller)) != stack.end()) {
        NavigationController::pushViewController(controller, bAnimated);  // reports the programming error
        return;
    }
    // The callers pass bare pointers, possibly borrowed from the record below. These references
    // keep both users alive through the growth of the vector and the callbacks of the push.
    const Ref<Object> keepUser(user);
    const Ref<Object> keepCompared(comparedTo);
    // Until _endPushOrPop clears this, adjustForKeyboard only notes its change, because records
    // and stack may disagree for a moment.
    mIsPushingOrPopping = true;
    if (isViewLoaded())
        view()->bringSubviewToFront(&navigationBar());
    // The wrapper is what lets _safeSetContentInsets work later, since it looks for one in the
    // page's view. The check keeps a page that was popped and is pushed again from being wrapped
    // twice.
    if (dynamic_cast<VRFramedContentWrapperView*>(controller->view()) == nullptr) {
        Ref<VRFramedContentWrapperView> wrapper = VRFramedContentWrapperView::initWithWrappedView(controller->view());
        controller->setView(wrapper.get());
        // Only on this system do the insets depend on the page view's own place and size, so the
        // frame asks to hear through frameWasSet when these change.
        if (is2PointOhSystemVersion())
            wrapper->setDelegate(this);
        // Plain insets to start with; those for the banner, keyboard and bottom view are worked
        // out once the page has its record.
        wrapper->setContentInsets(VRContentFrameView::getContentInsets());
    }
    // Must be read before the new record is added: afterwards currentGameContext would answer from
    // the new page's own record.
    Ref<Object> game(currentGameContext());
    mControllerInfos.push_back(VRFramedControllerInfo::withController(controller, game.get()));
    _changeUserTo(user, comparedTo, false);
    // Cleared before the push, since didShowViewController may set it while the next call is still
    // running.
    mShownDuringPush = false;
    NavigationController::pushViewController(controller, bAnimated);
    // After the push, since a page may offer its banner only once it is on the stack (the game's
    // page offers it as the root of its navigation). The page's insets make room for it at once;
    // an animated push that is still sliding brings the banner in when the page has shown,
    // otherwise it is laid out here.
    if (VRFramedControllerInfo* record = recordOf(*controller))
        record->banner = loadBannerFromController(*controller);
    // Skipped if the page isn't on top after the push, as when a callback has changed the stack
    // meanwhile.
    if (isViewLoaded() && topViewController() == controller) {
        if (!bAnimated || mShownDuringPush)
            _positionViewsForController(*controller);
        else
            _safeSetContentInsets(*controller);
    }
    _endPushOrPop();
}

// The record is dropped after the stack has changed and before _endPushOrPop, whose layout reads
// the new top page and its record.
Ref<ViewController> VRFramedNavigationController::popViewControllerAnimated(bool bAnimated)
{
    mIsPushingOrPopping = true;
    Ref<ViewController> popped = VRNavigationController::popViewControllerAnimated(bAnimated);
    _trimRecords();
    _endPushOrPop();
    return popped;
}

std::vector<Ref<ViewController>> VRFramedNavigationController::popToViewController(ViewController* controller, bool bAnimated)
{
    mIsPushingOrPopping = true;
    std::vector<Ref<ViewController>> popped = VRNavigationController::popToViewController(controller, bAnimated);
    // One call can take off several pages; their records all go in this single pass.
    _trimRecords();
    _endPushOrPop();
    return popped;
}

std::vector<Ref<ViewController>> VRFramedNavigationController::popToRootViewControllerAnimated(bool bAnimated)
{
    mIsPushingOrPopping = true;
    std::vector<Ref<ViewController>> popped = VRNavigationController::popToRootViewControllerAnimated(bAnimated);
    _trimRecords();
    _endPushOrPop();
    return popped;
}

// ----- banner, bottom view, keyboard

Ref<VRBannerCell> VRFramedNavigationController::loadBannerFromController(ViewController& page)
{
    // A page that isn't a provider, or has nothing to offer now, gives null. Its record then holds
    // no banner, and _visibilityFlagsForController won't ask for one.
    auto* provider = dynamic_cast<VRBannerProvider*>(&page);
    if (provider == nullptr || !provider->isBannerAvailableNow())
        return nullptr;
    Ref<TableViewCell> cell = VRControllerLoader::loadCell(provider->bannerCellControllerName(), nullptr);
    if (!cell)
        return nullptr;
    auto* banner = dynamic_cast<VRBannerCell*>(cell.get());
    if (banner == nullptr) {
        VRLog("An %s isn't an VRTableViewCell", cell->classInfo().name().c_str());
        return nullptr;
    }
    // The provider is set before the resource, so the cell already knows its page when
    // changeResource runs.
    banner->setBannerProvider(provider);
    banner->changeResource(provider->getBannerResource());
    return Ref<VRBannerCell>(banner);
}

// Loads a new cell even if one is showing, and null takes the banner away. The change is laid out
// at once, without a slide; before the view is loaded only the record is updated.
void VRFramedNavigationController::refreshBanner()
{
    ViewController* top = topViewController();
    if (top == nullptr || mControllerInfos.empty())
        return;
    mControllerInfos.back().banner = loadBannerFromController(*top);
    if (isViewLoaded())
        _positionViewsForController(*top);
}

// Touches only a player banner on show for the local user and feeds it the current local user
// object. The cell stays, so no new layout is needed.
void VRFramedNavigationController::refreshProfile()
{
    auto* banner = mBannerView ? dynamic_cast<VRPlayerBannerCell*>(mBannerView->bannerSubview()) : nullptr;
    if (banner == nullptr || banner->user() == nullptr || !banner->user()->isLocalUser())
        return;
    Ref<VRUser> local = VudaRovod::localUser();
    banner->changeResource(local.get());
}

// Makes mCustomBottomView match what the top page offers now, then lays everything out.
// _postSlideOut calls this, and the layout below calls _postSlideOut again. It ends there because
// _positionViewsForController first makes both sets of flags equal, so the branch leading here
// isn't taken a second time.
void VRFramedNavigationController::refreshBottomView()
{
    ViewController* top = topViewController();
    View* bottom = nullptr;
    if (auto* custom = dynamic_cast<VRCustomBottomView*>(top))
        bottom = custom->getBottomView();
    // Same view, no swap: it keeps its place in the view tree. A page without a bottom view gives
    // null, which removes the old one.
    if (bottom != mCustomBottomView.get()) {
        if (mCustomBottomView)
            mCustomBottomView->removeFromSuperview();
        mCustomBottomView.reset(bottom);
    }
    if (mCustomBottomView && isViewLoaded()) {
        const Rect own = mCustomBottomView->frame();
        // Starts just below the lower edge, at the frame view's full width and with its own height
        // kept. _repositionViews then moves it to its real place.
        mCustomBottomView->setFrame({own.origin.x, view()->frame().size.height, view()->frame().size.width, own.size.height});
        View* parent = view();
        // Except on the 2.0 system, the view goes one level up when there is a superview that
        // isn't the window itself; otherwise it stays inside the frame's own view.
        if (!is2PointOhSystemVersion() && view()->superview() != nullptr && dynamic_cast<Window*>(view()->superview()) == nullptr)
            parent = view()->superview();
        if (mCustomBottomView->superview() != parent)
            parent->addSubview(mCustomBottomView.get());
        parent->bringSubviewToFront(mCustomBottomView.get());
    }
    if (top != nullptr && isViewLoaded())
        _positionViewsForController(*top);
}

// Stores the state first, so that whichever layout comes next, now or after a push or pop, uses
// the latest values. Several changes during one push come down to the last one.
void VRFramedNavigationController::adjustForKeyboard(bool bShown, double height)
{
    mIsKeyboardShown = bShown;
    mKeyboardHeight = height;
    if (mIsPushingOrPopping) {
        // Laid out once the push or pop is done.
        mKeyboardLayoutPending = true;
        return;
    }
    if (isViewLoaded())
        if (ViewController* top = topViewController())
            _positionViewsForController(*top);
}

void VRFramedNavigationController::_endPushOrPop()
{
    // Cleared before the early return, so keyboard changes are laid out directly again even when
    // none was pending.
    mIsPushingOrPopping = false;
    if (!mKeyboardLayoutPending)
        return;
    mKeyboardLayoutPending = false;
    // The frame takes the keyboard's room as it is now, with what shows now; a slide under way
    // still brings in or takes out what the new top page wants.
    if (!isViewLoaded())
        return;
    // Works from mVisibilityDoes and leaves the flags alone, so a banner or bar that is waiting to
    // slide isn't moved ahead of its animation.
    _repositionViews();
    if (ViewController* top = topViewController())
        _safeSetContentInsets(*top);
}

// The page is told only if the pair of users changed, but the layout is redone either way, since
// the banner the page wants may depend on them.
void VRFramedNavigationController::pickerFinishedWithSelectedUser(Object* user)
{
    Ref<VRUser> local = VudaRovod::localUser();
    _changeUserTo(local.get(), user, true);
    if (ViewController* top = topViewController(); top != nullptr && isViewLoaded())
        _positionViewsForController(*top);
}

// Swaps the previous user for the current one in the records of all pages, not just the top one,
// so pages further down are right when they come back into view.
void VRFramedNavigationController::_userChanged(const Notification& notification)
{
    if (notification.name() != VRNSNotificationUserChanged || notification.userInfo() == nullptr)
        return;
    Object* previous = notification.userInfo()->get(VRNSNotificationInfoPreviousUser);
    Object* current = notification.userInfo()->get(VRNSNotificationInfoCurrentUser);
    for (VRFramedControllerInfo& info : mControllerInfos) {
        // When the page's own user changes, the comparison is dropped with it. With A replaced by
        // B, a record of A compared with C becomes B with none, while C compared with A becomes C
        // compared with B.
        if (sameUser(info.user.get(), previous)) {
            info.user.reset(current);
            info.comparedToUser = nullptr;
        }
        if (sameUser(info.comparedToUser.get(), previous))
            info.comparedToUser.reset(current);
        if (auto* banner = dynamic_cast<VRPlayerBannerCell*>(info.banner.get()))
            banner->changeResource(current);
    }
    if (mControllerInfos.empty())
        return;
    // Re-applied with notification: the top page hears its users again.
    VRFramedControllerInfo& top = mControllerInfos.back();
    // Copies, because the page may change its record, or push another page and so move the
    // records, while it handles the call.
    const Ref<Object> user = top.user;
    const Ref<Object> compared = top.comparedToUser;
    if (auto* profile = dynamic_cast<VRProfileFrame*>(top.controller.get()))
        profile->profileUsersChanged(user.get(), compared.get());
    if (ViewController* page = topViewController(); page != nullptr && isViewLoaded())
        _positionViewsForController(*page);
}

// ----- what shows

VRFramedNavigationController::VisibilityFlags VRFramedNavigationController::_visibilityFlagsForController(ViewController& page)
{
    // Works out what the page wants without changing any state, so it can be asked about a page
    // that is still sliding in.
    VisibilityFlags flags;
    if (auto* provider = dynamic_cast<VRBannerProvider*>(&page)) {
        // A page that wants a banner but has none recorded shows none.
        const VRFramedControllerInfo* record = recordOf(page);
        // During a push the record exists before its banner is loaded, so this stays false until
        // then. A page without a record isn't held back.
        flags.showBanner = provider->isBannerAvailableNow() && (record == nullptr || record->banner);
    }
    flags.showBottomView = dynamic_cast<VRCustomBottomView*>(&page) != nullptr;
    const std::vector<Ref<ViewController>>& stack = viewControllers();
    // The first rule that applies decides: the page's own answer, then a right bar button, then
    // its place in the stack. A root page with neither has no bar, while a page above it has one
    // unless setNavigationBarHidden last asked for it to be hidden.
    if (auto* behaviour = dynamic_cast<VRFramedNavigationControllerBehavior*>(&page))
        flags.showNavBar = behaviour->shouldShowNavBar();
    else if (page.navigationItem().rightBarButtonItem() != nullptr)
        flags.showNavBar = true;
    else if (!stack.empty() && stack.front().get() != &page)
        flags.showNavBar = !mViewControllerSpecificallyWantsTheNavBarHidden;
    else
        flags.showNavBar = false;
    return flags;
}

// Stacks the bar, banner, content frame and bottom view from top to bottom in the view's
// coordinates. With a bar of 44 points, a small screen and a view 480 high, showing bar and banner
// puts the banner at 44 to 102 and the frame at 93, 387 high. A keyboard of 216 leaves 171 of
// that. With neither bar nor banner, the frame starts at 0 and is 480 high.
VRFramedNavigationController::Rects VRFramedNavigationController::_genRects(const VisibilityFlags& flags)
{
    const Size size = view()->bounds().size;
    Rects r;
    r.navBar = navigationBar().frame();
    r.bottom = mCustomBottomView ? mCustomBottomView->frame() : Rect{};
    // Hidden parts are moved out of sight rather than resized, so animating between two results of
    // this method looks like a slide.
    r.navBar.origin.y = flags.showNavBar ? 0.0 : -r.navBar.size.height;
    if (VRDashboardScreen::isLargeScreen())
        r.banner.size = {kLargeBannerWidth, kLargeBannerHeight};
    else
        r.banner.size = {VRDashboardScreen::isInLandscapeMode() ? 480.0 : 320.0, kBannerHeight};
    r.banner.origin.x = 0;
    // A hidden banner ends where the bar ends, so it lies behind a shown bar or above the view's
    // top edge, and the frame starts right at that line.
    r.banner.origin.y = flags.showBanner ? r.navBar.maxY() : r.navBar.maxY() - r.banner.size.height;
    r.frame.origin.x = 0;
    r.frame.size.width = size.width;
    r.frame.origin.y = flags.showBanner ? r.banner.maxY() - kBannerOverlap : r.banner.maxY();
    r.frame.size.height = size.height - r.frame.origin.y;
    if (mIsKeyboardShown)
        r.frame.size.height -= mKeyboardHeight;
    if (VRDashboardScreen::isLargeScreen())
        r.frame.size.height += kLargeScreenFrameExtra;
    if (flags.showBottomView) {
        // Placed from the frame's lower edge before the frame is shortened; the other order would
        // put it one height too high. In the case of 93 and 387, a view 50 high goes to 430 and
        // the frame shrinks to 337.
        r.bottom.origin.y = r.frame.maxY() - r.bottom.size.height;
        r.frame.size.height -= r.bottom.size.height;
    }
    return r;
}

// Places the views by mVisibilityDoes, what shows now, not by what is wanted. The slide methods
// change those flags inside an animation block and then call this, which is what makes the views
// move.
void VRFramedNavigationController::_repositionViews()
{
    // Does nothing until viewDidLoad has made both views.
    if (!isViewLoaded() || !mFrameView || !mBannerView)
        return;
    const Rects r = _genRects(mVisibilityDoes);
    if (!is2PointOhSystemVersion())
        navigationBar().setFrame(r.navBar);
    mFrameView->setFrame(r.frame);
    mBannerView->setFrame(r.banner);
    if (mCustomBottomView)
        mCustomBottomView->setFrame(r.bottom);
}

// Uses the flags the page wants, not those on show, so a page can be laid out for its final state
// before anything has slid in.
VREdgeInsets VRFramedNavigationController::_calculateInsetsFor(ViewController& page)
{
    const VisibilityFlags flags = _visibilityFlagsForController(page);
    const Rects r = _genRects(flags);
    VREdgeInsets insets = VRContentFrameView::getContentInsets();
    if (!is2PointOhSystemVersion()) {
        // The frame's top is measured from the view's top, so the height of a visible bar is taken
        // off again. With a 44 point bar and a small banner the frame starts at 93 and adds 49;
        // with the banner alone it starts at 49 and adds the same.
        insets.top += r.frame.origin.y;
        if (!isNavigationBarHidden())
            insets.top -= navigationBar().frame().size.height;
        if (mIsKeyboardShown)
            insets.bottom += mKeyboardHeight;
        // The page's own bottom view, which is put in place only once the page has slid in: a
        // page laid out for it from the start keeps what it scrolled to in sight above it (a chat
        // room filled while it slides in scrolls to its newest message then).
        if (auto* custom = dynamic_cast<VRCustomBottomView*>(&page); custom != nullptr && flags.showBottomView)
            if (const View* own = custom->getBottomView())
                insets.bottom += own->frame().size.height;
    } else {
        // Here the frame is converted to the page's own coordinates and the gaps at both ends are
        // added. Keyboard and bottom view need no step of their own, as _genRects has already
        // taken them off the frame.
        View* pageView = page.view();
        const Rect inPage = pageView->convertRectFrom(r.frame, view());
        insets.top += inPage.origin.y;
        insets.bottom += pageView->bounds().maxY() - inPage.maxY();
    }
    return insets;
}

void VRFramedNavigationController::_safeSetContentInsets(ViewController& page)
{
    if (auto* wrapper = dynamic_cast<VRFramedContentWrapperView*>(page.view()))
        wrapper->setContentInsets(_calculateInsetsFor(page));
}

// Brings the platform's hidden state in line with mVisibilityDoes. It calls the base class
// directly: this class's own setNavigationBarHidden would overwrite the remembered wish and call
// back into this method.
void VRFramedNavigationController::_makeNavBarCoherent()
{
    ViewController* top = topViewController();
    if (mVisibilityDoes.showNavBar && isNavigationBarHidden()) {
        NavigationController::setNavigationBarHidden(false, false);
    } else if (!mVisibilityDoes.showNavBar && !isNavigationBarHidden()) {
        NavigationController::setNavigationBarHidden(true, false);
    } else {
        return;
    }
    // The insets depend on whether the bar is hidden, so they are worked out again after a switch;
    // when nothing switched, the method has already returned.
    _repositionViews();
    if (top != nullptr)
        _safeSetContentInsets(*top);
}

// The route without animation: what is wanted counts as shown at once, then the same clean-up runs
// as after a slide, and the views go straight to their places.
void VRFramedNavigationController::_positionViewsForController(ViewController& page)
{
    mVisibilityShould = _visibilityFlagsForController(page);
    mVisibilityDoes = mVisibilityShould;
    _postSlideOut(page);
    _postSlideIn(page);
    _repositionViews();
    if (ViewController* top = topViewController())
        _safeSetContentInsets(*top);
}

// The first half of a change: takes away what the page doesn't want and leaves what is still
// missing for _slideStuffInForVC. True means an animation has started and animationDidStop carries
// on; on false the caller must go on itself.
bool VRFramedNavigationController::_slideStuffOutForVC(ViewController& page)
{
    mVisibilityShould = _visibilityFlagsForController(page);
    const VisibilityFlags& want = mVisibilityShould;
    // A reference to the member, so the assignments below change what _repositionViews reads.
    VisibilityFlags& has = mVisibilityDoes;
    if (!(has.showBanner && !want.showBanner) && !(has.showBottomView && !want.showBottomView) &&
        !(has.showNavBar && !want.showNavBar))
        return false;
    Animator& animator = Animator::shared();
    animator.beginAnimations(kSlidingOut);
    animator.setAnimationDuration(kSlideSeconds);
    // The handler owns a reference, so the frame lives until the slide has ended even if everyone
    // else lets go of it.
    Ref<VRFramedNavigationController> keep(this);
    animator.setAnimationDidStopHandler([keep](const std::string& name, bool, void*) { keep->animationDidStop(name); });
    // Both must be true, so a part can only go from shown to hidden here. Banner and bar on show
    // with only the bar wanted leaves just the bar.
    has.showBanner = has.showBanner && want.showBanner;
    has.showBottomView = has.showBottomView && want.showBottomView;
    has.showNavBar = has.showNavBar && want.showNavBar;
    _repositionViews();
    animator.commitAnimations();
    return true;
}

// The second half: brings in what is wanted and missing. The return value has the same meaning as
// for _slideStuffOutForVC.
bool VRFramedNavigationController::_slideStuffInForVC(ViewController& page)
{
    mVisibilityShould = _visibilityFlagsForController(page);
    const VisibilityFlags& want = mVisibilityShould;
    VisibilityFlags& has = mVisibilityDoes;
    if (!(want.showBanner && !has.showBanner) && !(want.showBottomView && !has.showBottomView) &&
        !(want.showNavBar && !has.showNavBar))
        return false;
    // The bar is made visible before the animation while its flag is still false, so it is first
    // placed just above the top edge and has somewhere to slide from.
    if (want.showNavBar && isNavigationBarHidden()) {
        NavigationController::setNavigationBarHidden(false, false);
        _repositionViews();
        _safeSetContentInsets(page);
    }
    Animator& animator = Animator::shared();
    animator.beginAnimations(kSlidingIn);
    animator.setAnimationDuration(kSlideSeconds);
    Ref<VRFramedNavigationController> keep(this);
    animator.setAnimationDidStopHandler([keep](const std::string& name, bool, void*) { keep->animationDidStop(name); });
    // Either is enough, so a part can only go from hidden to shown here.
    has.showBanner = has.showBanner || want.showBanner;
    has.showBottomView = has.showBottomView || want.showBottomView;
    has.showNavBar = has.showNavBar || want.showNavBar;
    _repositionViews();
    animator.commitAnimations();
    return true;
}

// Links the two slides: the end of the first tidies up and starts the second, if there is anything
// to bring in. It works on the page that is on top now, which may not be the one the slide began
// with.
void VRFramedNavigationController::animationDidStop(const std::string& name)
{
    ViewController* page = topViewController();
    if (page == nullptr)
        return;
    if (name == kSlidingOut) {
        _postSlideOut(*page);
        if (!_slideStuffInForVC(*page))
            _postSlideIn(*page);
    } else if (name == kSlidingIn) {
        _postSlideIn(*page);
    }
}

// Swaps contents between the two slides, while the parts no longer wanted are out of sight. Bottom
// view and bar are settled first, then the banner cell.
void VRFramedNavigationController::_postSlideOut(ViewController& page)
{
    if (!mVisibilityDoes.showBottomView && mCustomBottomView) {
        mCustomBottomView->removeFromSuperview();
        mCustomBottomView = nullptr;
    }
    // Typically a bottom view that is wanted but not yet in place. With the view loaded,
    // refreshBottomView lays out the top page in full, so the flags agree afterwards.
    if (mVisibilityDoes.showBottomView != mVisibilityShould.showBottomView) {
        refreshBottomView();
        if (ViewController* top = topViewController())
            _safeSetContentInsets(*top);
    }
    _makeNavBarCoherent();
    if (!mBannerView)
        return;
    if (!mVisibilityShould.showBanner) {
        if (VRBannerCell* shown = mBannerView->bannerSubview()) {
            shown->viewDidDisappear();
            mBannerView->setBannerSubview(nullptr);
        }
        return;
    }
    const VRFramedControllerInfo* record = recordOf(page);
    if (record == nullptr || !record->banner) {
        mVisibilityShould.showBanner = false;
        return;
    }
    // A cell that is already showing is left alone and gets no second viewDidAppear. Otherwise the
    // old one is told it is leaving before the new one takes its place.
    if (mBannerView->bannerSubview() != record->banner.get()) {
        if (VRBannerCell* shown = mBannerView->bannerSubview())
            shown->viewDidDisappear();
        mBannerView->setBannerSubview(record->banner.get());
        record->banner->viewDidAppear();
    }
}

// Remembers the wish, but the bar follows it only for pages that reach the last rule of
// _visibilityFlagsForController; a page with its own answer or a right button still decides.
void VRFramedNavigationController::setNavigationBarHidden(bool bHidden, bool bAnimated)
{
    mViewControllerSpecificallyWantsTheNavBarHidden = bHidden;
    ViewController* top = topViewController();
    // With no view or no page there is nothing to lay out; the remembered wish counts in later
    // layouts.
    if (!isViewLoaded() || top == nullptr) {
        NavigationController::setNavigationBarHidden(bHidden, false);
        return;
    }
    Animator& animator = Animator::shared();
    if (bAnimated) {
        animator.beginAnimations(kNavBarAdjustment);
        animator.setAnimationDuration(kNavBarAdjustSeconds);
    }
    mVisibilityShould = _visibilityFlagsForController(*top);
    mVisibilityDoes = mVisibilityShould;
    _makeNavBarCoherent();
    // Needed besides _makeNavBarCoherent, which returns without a layout when the bar's state
    // already fits, although the banner or bottom view flags may have changed.
    _repositionViews();
    _safeSetContentInsets(*top);
    if (bAnimated)
        animator.commitAnimations();
}

void VRFramedNavigationController::showLoadingIndicator()
{
    VRNavigationController::showLoadingIndicator();
    VRLoadingController* loading = loadingController();
    // The indicator can be put below the frame view only if both have the same parent, so any
    // other arrangement is left as it is.
    if (loading == nullptr || !loading->isViewLoaded() || !mFrameView || loading->view()->superview() != view())
        return;
    view()->insertSubviewBelow(loading->view(), mFrameView.get());
}

bool VRFramedNavigationController::frameWasSet(View& wrapped)
{
    // Asks isViewLoaded first, so that looking for the owner doesn't load the views of other
    // pages. False means no page on the stack has this view.
    for (const Ref<ViewController>& page : viewControllers())
        if (page->isViewLoaded() && page->view() == &wrapped) {
            if (auto* wrapper = dynamic_cast<VRFramedContentWrapperView*>(&wrapped))
                wrapper->setContentInsets(_calculateInsetsFor(*page));
            return true;
        }
    return false;
}

// ----- the view and the platform's calls

void VRFramedNavigationController::viewDidLoad()
{
    VRNavigationController::viewDidLoad();
    mControllerInfos.reserve(16);
    Ref<View> frame = VRControllerLoader::loadView("ContentFrame", this);
    // A missing view, or one of another type, ends up null here and is replaced by one made in
    // code.
    mFrameView.reset(dynamic_cast<VRContentFrameView*>(frame.get()));
    if (!mFrameView)
        mFrameView = View::make<VRContentFrameView>(view()->bounds());
    mFrameView->setRoundedCorners(false);
    Ref<View> banner = VRControllerLoader::loadView("BannerFrame", this);
    mBannerView.reset(dynamic_cast<VRBannerFrame*>(banner.get()));
    if (!mBannerView) {
        mBannerView = View::make<VRBannerFrame>({0, 0, 320, kBannerHeight});
        mBannerView->applyInterfaceDefaults();
    }
    // Starts from the bar alone, before any page has had a say; the layout at the end replaces
    // this if there is a top page.
    mVisibilityDoes = {false, false, true};
    mVisibilityShould = {};
    _makeNavBarCoherent();
    _repositionViews();
    // Parts that are hidden wait beyond the view's edges, so without clipping they could be seen
    // there.
    view()->setClipsToBounds(true);
    // The order sets what covers what: the banner lies over the frame, which reaches 9 points
    // under it, and the bar lies over the banner that hides behind it.
    view()->addSubview(mFrameView.get());
    view()->addSubview(mBannerView.get());
    view()->bringSubviewToFront(&navigationBar());
    // Pages pushed before the view existed are laid out now.
    if (ViewController* top = topViewController())
        _positionViewsForController(*top);
}

void VRFramedNavigationController::viewDidAppear(bool bAnimated)
{
    VRNavigationController::viewDidAppear(bAnimated);
    // The banner cell is told together with the frame, as it would otherwise hear only about swaps
    // made in _postSlideOut.
    if (mBannerView && mBannerView->bannerSubview())
        mBannerView->bannerSubview()->viewDidAppear();
}

void VRFramedNavigationController::viewDidDisappear(bool bAnimated)
{
    VRNavigationController::viewDidDisappear(bAnimated);
    if (mBannerView && mBannerView->bannerSubview())
        mBannerView->bannerSubview()->viewDidDisappear();
}

void VRFramedNavigationController::willShowViewController(NavigationController& navigation, ViewController& page, bool bAnimated)
{
    // Insets are set before the page slides in, so that it enters already laid out and doesn't
    // jump when it arrives.
    if (isViewLoaded())
        _safeSetContentInsets(page);
    VRNavigationController::willShowViewController(navigation, page, bAnimated);
}

void VRFramedNavigationController::didShowViewController(NavigationController& navigation, ViewController& page, bool bAnimated)
{
    VRNavigationController::didShowViewController(navigation, page, bAnimated);
    // Tells _pushViewController that no later call will do the layout. A pop sets it too, which
    // does no harm because a push clears it first.
    if (mIsPushingOrPopping)
        mShownDuringPush = true;
    if (!isViewLoaded())
        return;
    if (!bAnimated) {
        _positionViewsForController(page);
        return;
    }
    // If something slides out, animationDidStop does the remaining steps; if not, the same steps
    // follow here directly.
    if (_slideStuffOutForVC(page))
        return;
    _postSlideOut(page);
    if (!_slideStuffInForVC(page))
        _postSlideIn(page);
}

namespace {
// Registered before main: the tabs and the services make it by name.
const bool s_bVRFramedNavigationControllerRegistered = (VRFramedNavigationController::staticClass(), true);
} // namespace
