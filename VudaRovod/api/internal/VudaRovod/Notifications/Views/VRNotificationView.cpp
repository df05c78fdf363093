// The notice's common life: loading, set-up, placing, sliding in and out, taps; the plain and
// request-bound notices.
#include "Notifications/Views/VRNotificationView.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageLoader.h"
#include "Services/Bases/VRResource.h"
#include "VudaRovod.h"

#include "Common/VRDelegateChained.h"
#include "Common/VRLog.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "runloop/RunLoop.h"
#include "ui/Animation.h"
#include "ui/Properties.h"
#include "ui/Screen.h"
#include "ui/StatusBar.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using platform::Object;
using platform::Ref;
using namespace platform::ui;

namespace {

// The parts the dispatcher hands over by name.
std::string textPart(const platform::Dictionary& parts, const char* key)
{
    // A missing key gives an empty text, so the notice still appears, without words.
    const std::string* text = parts.string(key);
    return text != nullptr ? *text : std::string();
}

// The result can point into storage, which therefore has to outlive its use. A missing "status"
// means success.
const char* statusPart(const platform::Dictionary& parts, std::string& storage)
{
    const std::string* text = parts.string("status");
    if (text == nullptr)
        return VRNotificationStatusSuccess;
    storage = *text;
    return storage.c_str();
}

// The size of the status bar of the view's window, zero when it is hidden.
Size statusBarSize(View& view)
{
    // The presentation view may be the window itself, so that is tried before asking for the
    // window around it. A view in no window counts as having no status bar.
    Window* window = dynamic_cast<Window*>(&view);
    if (window == nullptr)
        window = view.window();
    if (window == nullptr || window->statusBar().isStatusBarHidden())
        return {0, 0};
    return window->statusBar().frame().size;
}

} // namespace

// The two request selectors registered here are the ones configureWithRequest() hands to the
// loader's delegates, so a rename has to be made in both places.
const platform::ClassInfo& VRNotificationView::staticClass()
{
    return platform::defineClassOnce<VRNotificationView, View>("VRNotificationView", [](platform::ClassInfo& cls) {
        cls.action<&VRNotificationView::setNotice>("setNotice:");
        cls.action<&VRNotificationView::setStatusIndicator>("setStatusIndicator:");
        cls.action<&VRNotificationView::setBackgroundImage>("setBackgroundImage:");
        cls.action<&VRNotificationView::setDisclosureIndicator>("setDisclosureIndicator:");
        cls.action<&VRNotificationView::_requestSucceeded>("_requestSucceeded:nextCall:");
        cls.action<&VRNotificationView::_requestFailed>("_requestFailed:nextCall:");
        // The dispatcher's calls: the notice's parts and the view to show it in.
        cls.addClassAction(platform::Selector::named("showNotificationWithText:andStatus:inView:withInputResponse:"),
                           [](const platform::ClassInfo&, Object* partsObject, Object* presentationView) {
                               const auto* parts = dynamic_cast<const platform::Dictionary*>(partsObject);
                               if (parts == nullptr)
                                   return Ref<Object>();
                               // Holds the characters that statusPart() may point to. It lives
                               // until showNotificationWithText() returns, and that method makes
                               // its own copy for the delayed part.
                               std::string status;
                               return Ref<Object>(showNotificationWithText(
                                   textPart(*parts, "text"), statusPart(*parts, status), dynamic_cast<View*>(presentationView),
                                   dynamic_cast<VRNotificationInputResponse*>(parts->get("inputResponse"))));
                           });
        cls.addClassAction(platform::Selector::named("showNotificationWithRequest:andNotice:inView:withInputResponse:"),
                           [](const platform::ClassInfo&, Object* partsObject, Object* presentationView) {
                               const auto* parts = dynamic_cast<const platform::Dictionary*>(partsObject);
                               auto* loader = parts != nullptr ? dynamic_cast<ZROAuthAPIRequestLoader*>(parts->get("request")) : nullptr;
                               // Without a request loader there is nothing to follow, so no notice
                               // is made. A missing notice or response is allowed and passed on as
                               // null.
                               if (loader == nullptr)
                                   return Ref<Object>();
                               return Ref<Object>(showNotificationWithRequest(
                                   *loader, dynamic_cast<VRNotificationData*>(parts->get("notice")), dynamic_cast<View*>(presentationView),
                                   dynamic_cast<VRNotificationInputResponse*>(parts->get("inputResponse"))));
                           });
    });
}

VRNotificationView::~VRNotificationView() = default;

// Returns null when the interface file gives no view or one of another class, so callers must
// check. A subclass of the wanted class is accepted.
Ref<View> VRNotificationView::loadNoticeView(const char* interfaceName, const platform::ClassInfo& cls)
{
    Ref<View> view = VRControllerLoader::loadView(interfaceName, nullptr);
    if (!view || !view->isKindOf(cls)) {
        static std::set<std::string> s_reported;
        // insert() reports true just for a new name, so a notice that fails repeatedly is logged
        // once.
        if (s_reported.insert(interfaceName).second)
            VRLog("the notice \"%s\" has no interface file of class %s; it is not shown", interfaceName, cls.name().c_str());
        return nullptr;
    }
    return view;
}

// Defers set-up to the run loop, so the caller has the view back before it is configured. The
// captured reference keeps the notice alive meanwhile, as it has no parent view yet.
void VRNotificationView::onNextTurn(std::function<void(VRNotificationView&)> call)
{
    const Ref<VRNotificationView> keep(this);
    platform::RunLoop::main().callAfter(0, [keep, call = std::move(call)] { call(*keep); });
}

Ref<VRNotificationView> VRNotificationView::showNotificationWithText(const std::string& text, VRNotificationStatus status,
                                                                     View* presentationView, VRNotificationInputResponse* inputResponse)
{
    Ref<VRNotificationView> view = loadNotice<VRNotificationView>(kInterfaceName);
    if (!view)
        return nullptr;
    // The status is a bare pointer and may belong to the caller's local string, so its text is
    // copied before the delay. Null is remembered as absent and turns into success when the call
    // runs.
    const std::optional<std::string> statusName = status != nullptr ? std::optional<std::string>(status) : std::nullopt;
    // These references hold the parent and the response until the delayed call has used them.
    const Ref<View> parent(presentationView);
    const Ref<VRNotificationInputResponse> response(inputResponse);
    view->onNextTurn([text, statusName, parent, response](VRNotificationView& notice) {
        notice.configureWithText(text, statusName ? statusName->c_str() : VRNotificationStatusSuccess, parent.get(), response.get());
    });
    return view;
}

Ref<VRNotificationView> VRNotificationView::showNotificationWithRequest(ZROAuthAPIRequestLoader& loader, VRNotificationData* notice,
                                                                        View* presentationView, VRNotificationInputResponse* inputResponse)
{
    Ref<VRNotificationView> view = loadNotice<VRNotificationView>(kInterfaceName);
    if (!view) {
        // The loader's delegates are left as they are here, so its owner still gets the result
        // although no notice follows it.
        loader.loadSynchronously(false);  // a request that never starts would never end
        return nullptr;
    }
    // Keeps the loader alive until configureWithRequest() has hooked its delegates and started it.
    const Ref<ZROAuthAPIRequestLoader> request(&loader);
    const Ref<VRNotificationData> data(notice);
    const Ref<View> parent(presentationView);
    const Ref<VRNotificationInputResponse> response(inputResponse);
    view->onNextTurn([request, data, parent, response](VRNotificationView& shown) {
        shown.configureWithRequest(*request, data.get(), parent.get(), response.get());
    });
    return view;
}

// Changes just the text's position, not its size. Null entries are skipped, so callers can pass
// parts that were never connected.
void VRNotificationView::showTextAlone(Point origin, std::initializer_list<View*> parts)
{
    if (mNotice) {
        Rect frame = mNotice->frame();
        frame.origin = origin;
        mNotice->setFrame(frame);
    }
    for (View* part : parts)
        if (part != nullptr)
            part->setHidden(true);
}

// May be called more than once: the first call uses up the presentation view, and later ones find
// none. Clearing the delegate keeps a later download in this view from calling back.
void VRNotificationView::presentOnceIconIsReady(VRImageView* icon)
{
    _presentForDuration(kPictureSeconds);
    if (icon != nullptr)
        icon->setImageDownloadFinishedDelegate(VRDelegate());
}

// The disclosure indicator is visible exactly when there is a response to run.
void VRNotificationView::setInputResponse(VRNotificationInputResponse* response)
{
    mInputResponse.reset(response);
    if (mDisclosureIndicator)
        mDisclosureIndicator->setHidden(response == nullptr);
}

// Shared first step of the notices. It leaves the notice filled in and placed, but still outside
// the parent; _presentForDuration() adds it.
void VRNotificationView::commonSetup(const std::string& text, View* presentationView, VRNotificationInputResponse* inputResponse,
                                     const char* backgroundName, int backgroundCapInset)
{
    setInputResponse(inputResponse);
    _setPresentationView(presentationView);
    if (mNotice)
        mNotice->setText(text);
    if (mStatusIndicator)
        mStatusIndicator->setUnframed(true);
    if (mBackgroundImage) {
        mBackgroundImage->setUnframed(true);
        if (Ref<Image> picture = VRImageLoader::loadImage(backgroundName)) {
            // The inset counts from the right edge: a picture 60 wide with an inset of 51 gives a
            // cap of 9. A picture 40 wide would give -11, which is raised to 0. The inner max()
            // keeps the upper limit from falling below 0, as std::clamp needs.
            const int cap = std::clamp(picture->width() - backgroundCapInset, 0, std::max(0, picture->width() - 1));
            mBackgroundImage->setDefaultImage(picture->stretchable(cap, 0).get());
        }
        mBackgroundImage->setContentMode(ContentMode::ScaleToFill);
        mBackgroundImage->setShouldScaleImageToFillRect(true);
    }
}

void VRNotificationView::configureWithText(const std::string& text, VRNotificationStatus status, View* presentationView,
                                           VRNotificationInputResponse* inputResponse)
{
    // Must precede the status step, which presents the notice and so needs the presentation view
    // stored here.
    commonSetup(text, presentationView, inputResponse, kBackgroundImageName, kBackgroundCapInset);
    if (mStatusIndicator)
        mStatusIndicator->setHidden(true);  // until the status is known
    _makeStatusIconActiveAndDismiss(status);
}

void VRNotificationView::configureWithRequest(ZROAuthAPIRequestLoader& loader, VRNotificationData* notice, View* presentationView,
                                              VRNotificationInputResponse* inputResponse)
{
    // Sets up the text and place now, but the notice stays off screen until the request ends and
    // one of the two callbacks presents it.
    commonSetup(notice != nullptr ? notice->notificationText() : std::string(), presentationView, inputResponse,
                kBackgroundImageName, kBackgroundCapInset);
    if (mStatusIndicator)
        mStatusIndicator->setHidden(true);
    // The delegate already on the loader is passed along as the next call, so this notice puts
    // itself in front without replacing it. Both hooks must be in place before loading starts, or
    // an early result could miss them.
    loader.setOnSuccess(VRDelegate(this, platform::Selector::named("_requestSucceeded:nextCall:"), loader.getOnSuccess()));
    loader.setOnFailure(VRDelegate(this, platform::Selector::named("_requestFailed:nextCall:"), loader.getOnFailure()));
    loader.loadSynchronously(false);
}

void VRNotificationView::_requestSucceeded(Object* result, Object* next)
{
    // The next call may drop the last outside reference to this notice, so one is held until the
    // method returns.
    const Ref<VRNotificationView> keep(this);
    _makeStatusIconActiveAndDismiss(VRNotificationStatusSuccess);
    // Passes the unchanged result on to the delegate that was there before. A next object of
    // another type, or null, ends the chain.
    if (const auto* chained = dynamic_cast<const VRDelegateChained*>(next))
        chained->invokeWith(result);
}

void VRNotificationView::_requestFailed(Object* result, Object* next)
{
    const Ref<VRNotificationView> keep(this);
    _makeStatusIconActiveAndDismiss(VRNotificationStatusFailure);
    // The earlier failure delegate gets the same result after the notice has taken the failure
    // status.
    if (const auto* chained = dynamic_cast<const VRDelegateChained*>(next))
        chained->invokeWith(result);
}

// The status doubles as the name of the image to load. With a null status the icon is hidden and
// the text widened.
void VRNotificationView::_makeStatusIconActiveAndDismiss(VRNotificationStatus status)
{
    // Does nothing if the notice was presented before, but the icon is still updated below.
    _presentForDuration(kPlainSeconds);
    if (status != nullptr) {
        if (mStatusIndicator) {
            mStatusIndicator->setImage(VRImageLoader::loadImage(status).get());
            mStatusIndicator->setHidden(false);
        }
        return;
    }
    if (mStatusIndicator) {
        mStatusIndicator->setHidden(true);
        if (mNotice) {
            // The text takes the icon's room.
            Rect frame = mNotice->frame();
            // The right edge stays put: a text at 40 with a width of 200 and an icon 30 wide
            // becomes a text at 10 with a width of 230, still ending at 240.
            const double width = mStatusIndicator->frame().size.width;
            frame.origin.x -= width;
            frame.size.width += width;
            mNotice->setFrame(frame);
        }
    }
}

// Storing the view also arms the presentation, because _presentForDuration() takes it away again.
// The place is worked out at this moment, from the parent's size and the orientation as they are
// now.
void VRNotificationView::_setPresentationView(View* view)
{
    mPresentationView.reset(view);
    _calcFrameAndTransform();
}

// Sets the resting place, keeping the notice's own height and limiting its width to kMaximumWidth.
// There are two layouts: a plain frame when the parent's geometry already follows the orientation,
// and a turned notice when it doesn't.
void VRNotificationView::_calcFrameAndTransform()
{
    if (!mPresentationView)
        return;
    const Rect parent = mPresentationView->bounds();
    const double pw = parent.size.width;
    const double ph = parent.size.height;
    const double h = bounds().size.height;
    const Size status = statusBarSize(*mPresentationView);
    const int orientation = VudaRovod::getDashboardOrientation();
    const bool bInverted = VudaRovod::invertNotifications();
    const bool bLandscape = platform::ui::isLandscapeNumber(orientation);
    // Half the sum of the sides separates the two cases. On a 320 by 480 screen the limit is 400,
    // so in landscape a parent 320 wide is taken as still portrait and one 480 wide is not.
    const Rect screen = Screen::main().bounds();
    // A presentation view that still has portrait geometry: the notice turns itself.
    mParentViewIsRotatedInternally = bLandscape && pw <= (screen.size.width + screen.size.height) / 2;

    // The frames below are meant for an unturned view, so a turn from an earlier placement has to
    // go first.
    setTransform(AffineTransform::identity());
    if (!mParentViewIsRotatedInternally) {
        const double w = std::min(pw, kMaximumWidth);
        // In orientation 1 without inversion both sides are false, which gives the bottom edge: a
        // parent 480 high and a notice 60 high give 420. Inversion or orientation 2 alone moves it
        // to the top, below the status bar, and both together bring it back to the bottom.
        const double y = bInverted == (orientation == 2) ? ph - h : status.height;
        setFrame({(pw - w) / 2, y, w, h});
        // A half turn about the centre, so the text is turned while the notice keeps its place.
        if (orientation == 2)
            setTransform({-1, 0, 0, -1, 0, 0});
        return;
    }
    // Once turned, the notice's width runs along the parent's height, so that side limits it.
    const double length = bLandscape ? ph : pw;
    const double w = std::min(length, kMaximumWidth);
    // The frame is centred on the origin, so the translation added at the end is exactly the
    // notice's centre in the parent.
    setFrame({-w / 2, -h / 2, w, h});
    AffineTransform turn;  // the turn, then the centre as its translation
    Point centre;
    switch (orientation) {
    case 3:
        // A quarter turn that points the notice's x axis down the parent and its lower edge to the
        // left. In a parent 320 by 480 a notice 60 high is centred at (30, 240), flush with the
        // left edge. Inverted, with a status bar 20 wide, it is centred at (270, 240).
        turn = {0, 1, -1, 0, 0, 0};
        centre = bInverted ? Point{pw - h / 2 - status.width, ph / 2} : Point{h / 2, ph / 2};
        break;
    case 4:
        // The opposite quarter turn, with the x axis pointing up. The same sizes give a centre of
        // (290, 240), or (50, 240) when inverted.
        turn = {0, -1, 1, 0, 0, 0};
        centre = bInverted ? Point{h / 2 + status.width, ph / 2} : Point{pw - h / 2, ph / 2};
        break;
    case 2:
        turn = {-1, 0, 0, -1, 0, 0};
        centre = bInverted ? Point{pw / 2, ph - h / 2 - status.height} : Point{pw / 2, h / 2};
        break;
    default:
        centre = bInverted ? Point{length / 2, h / 2 + status.height} : Point{length / 2, ph - h / 2};
        break;
    }
    // Filled in last, because the cases above assign the whole matrix and would wipe an earlier
    // translation.
    turn.tx = centre.x;
    turn.ty = centre.y;
    setTransform(turn);
}

// Returns the given centre moved by one notice height towards the edge the notice rests at. It
// relies on mParentViewIsRotatedInternally, so _calcFrameAndTransform() must have run.
Point VRNotificationView::_calcOffScreenPosition(Point position) const
{
    const double h = bounds().size.height;
    const int orientation = VudaRovod::getDashboardOrientation();
    const bool bInverted = VudaRovod::invertNotifications();
    // Mirrors the edge choice made for the frame: a notice at the bottom leaves downwards, so a
    // centre at 450 with a height of 60 goes to 510. One at the top leaves upwards.
    if (!mParentViewIsRotatedInternally)
        return {position.x, bInverted != (orientation == 2) ? position.y - h : position.y + h};
    // The offsets are in the parent's coordinates, not the notice's: orientation 3 rests at the
    // left edge and leaves to the left, and orientation 4 does the same on the right. Inversion
    // uses the opposite edge, hence the change of sign below.
    Point offset{0, 0};
    switch (orientation) {
    case 1: offset = {0, h}; break;
    case 2: offset = {0, -h}; break;
    case 3: offset = {-h, 0}; break;
    case 4: offset = {h, 0}; break;
    default: break;
    }
    if (bInverted)
        offset = {-offset.x, -offset.y};
    return {position.x + offset.x, position.y + offset.y};
}

void VRNotificationView::_presentForDuration(double seconds)
{
    // Taking the view out of the member makes presenting a one-time step. A second call, or one
    // without a presentation view, stops at the check below.
    const Ref<View> parent = std::move(mPresentationView);
    mPresentationView = nullptr;
    if (!parent)
        return;  // shown already
    mPresenting = true;
    mNotificationDuration = seconds;
    // The background lets a tenth through: a notice over another would show both texts.
    mStackOffset = _clearOfNoticesShowing(*parent);
    const Point shown{center().x + mStackOffset.x, center().y + mStackOffset.y};
    parent->addSubview(this);
    // Placed outside the edge before the animation starts, so that just the move to the resting
    // place is animated.
    setCenter(_slidOut(shown));
    // The two callbacks hold this reference, so the notice lives through the slide and the wait
    // even if its caller has dropped it.
    const Ref<VRNotificationView> keep(this);
    Animator::animate(
        kSlideInSeconds, [&] { setCenter(shown); },
        [keep](bool) {
            // The flag is cleared by the first completion, so one presentation schedules one
            // dismissal.
            if (!keep->mPresenting)
                return;
            keep->mPresenting = false;
            // The wait starts when the slide-in has ended: 4 seconds become 4,000,000
            // microseconds, and the slide times come on top.
            const auto micros = static_cast<int64_t>(keep->mNotificationDuration * 1'000'000);
            platform::RunLoop::main().callAfter(micros, [keep] { keep->_dismiss(); });
        },
        0.0, AnimationCurve::EaseOut);
}

// Takes a stacked centre and gives the outside place an unstacked notice would use. With a rest at
// 450, a stack offset of -60 and a height of 60, the shown centre is 390. One height further out
// is 450, and removing the offset gives 510, fully past the edge.
Point VRNotificationView::_slidOut(Point position) const
{
    const Point away = _calcOffScreenPosition(position);
    return {away.x - mStackOffset.x, away.y - mStackOffset.y};
}

// Works out how far to move this notice inward so that it clears those already resting in the
// parent. The result is an offset in the parent's coordinates, zero when nothing is in the way.
Point VRNotificationView::_clearOfNoticesShowing(const View& parent) const
{
    // The inward way: from where it slides in from to where it rests.
    const Point rest = center();
    const Point away = _calcOffScreenPosition(rest);
    const double length = std::hypot(rest.x - away.x, rest.y - away.y);
    // A notice of no height has no way in, and dividing by this length would fail.
    if (length <= 0)
        return {0, 0};
    const Point inward{(rest.x - away.x) / length, (rest.y - away.y) / length};
    // Takes the middle of the bounds through the view's transform, which also gives the right
    // centre for a turned notice.
    const auto centreOf = [](const View& view) {
        const Rect b = view.bounds();
        return view.transformToSuperview().apply(Point{b.midX(), b.midY()});
    };
    // Each resting notice's band across the inward way, from this notice's place alone.
    const Point mine = centreOf(*this);
    struct Band {
        double from;
        double to;
    };
    std::vector<Band> taken;
    for (const Ref<View>& view : parent.subviews()) {
        const auto* other = dynamic_cast<const VRNotificationView*>(view.get());
        // Notices sliding out or hidden don't hold their place, so a new one may use it.
        if (other == nullptr || other == this || other->mLeaving || other->isHidden())
            continue;
        const Point c = centreOf(*other);
        // The dot product measures how far inward the other centre lies from this one. A notice 60
        // high resting in the same place is at 0 and takes the band from -30 to 30.
        const double along = (c.x - mine.x) * inward.x + (c.y - mine.y) * inward.y;
        const double half = other->bounds().size.height / 2;
        taken.push_back({along - half, along + half});
    }
    // Moved past each band it would overlap, until it overlaps none (a band behind it is passed
    // once; the move only grows).
    const double half = bounds().size.height / 2;
    double shift = 0.0;
    // With bands of -30 to 30 and 30 to 90 and a half height of 30, the shift goes from 0 to 60
    // and then to 120. The pass repeats after a move because a band checked earlier may now be in
    // the way. The half-point margin lets notices touch without counting as an overlap, and makes
    // each move greater than 0.5, so the loop ends.
    for (bool bMoved = true; bMoved;) {
        bMoved = false;
        for (const Band& band : taken)
            if (shift - half < band.to - 0.5 && shift + half > band.from + 0.5) {
                shift = band.to + half;
                bMoved = true;
            }
    }
    // Turns the distance back into the parent's directions: a shift of 60 for a notice at the
    // bottom becomes (0, -60).
    return {inward.x * shift, inward.y * shift};
}

void VRNotificationView::_dismiss()
{
    const Ref<VRNotificationView> keep(this);
    // Set before the slide starts, so a notice presented during it can already take this place.
    mLeaving = true;
    // Worked out from the current centre, which still includes the stack offset that _slidOut()
    // takes off.
    const Point away = _slidOut(center());
    Animator::animate(
        kSlideOutSeconds, [&] { setCenter(away); }, [keep](bool) { keep->removeFromSuperview(); }, 0.0, AnimationCurve::EaseOut);
}

// A hit on the notice itself runs the response during the hit test. It doesn't dismiss the notice,
// which still leaves when its time is up.
View* VRNotificationView::hitTest(Point point)
{
    View* hit = View::hitTest(point);
    if (hit == this && mInputResponse) {
        // Held locally, so the response outlives its own call even if it causes this notice to be
        // released.
        const Ref<VRNotificationInputResponse> response = mInputResponse;
        response->respondToInput();
    }
    return hit;
}

// The first getter the record responds to decides the result, even if it returns null; later names
// are alternatives for records that lack it. Null also stands for no record or no matching getter.
Ref<Object> VRNotificationView::field(Object* record, std::initializer_list<const char*> getters)
{
    if (record == nullptr)
        return nullptr;
    for (const char* getter : getters) {
        const platform::Selector selector = platform::Selector::named(getter);
        if (record->respondsTo(selector))
            return record->perform(selector);
    }
    return nullptr;
}

// A string is returned as it is and a number as its integer digits, so 25 becomes "25". A missing
// value or one of another type gives an empty string, which callers treat as absent.
std::string VRNotificationView::textField(Object* record, std::initializer_list<const char*> getters)
{
    const Ref<Object> value = field(record, getters);
    if (const auto* text = dynamic_cast<const platform::String*>(value.get()))
        return text->value();
    if (const auto* number = dynamic_cast<const platform::Number*>(value.get()))
        return std::to_string(number->integerValue());
    return {};
}

std::string VRNotificationView::resourceIdOf(Object* record)
{
    // A VRResource is asked directly. Other records are read through the "resourceId" selector,
    // and null gives an empty id.
    if (const auto* resource = dynamic_cast<const VRResource*>(record))
        return resource->resourceId();
    return textField(record, {"resourceId"});
}

namespace {
// Registered before main: the dispatcher finds the notices by name.
const bool s_bVRNotificationViewRegistered = (VRNotificationView::staticClass(), true);
} // namespace
