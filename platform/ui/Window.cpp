// The window over the game: touches and the first responder.
#include "ui/Window.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"

#include "clock/Clock.h"
#include "ui/Keyboard.h"
#include "ui/Pinch.h"
#include "ui/Screen.h"
#include "ui/StatusBar.h"
#include "ui/TextInput.h"
#include "ui/UiClock.h"

#include <cmath>

namespace platform::ui {

// Turns host events into touches, pinches and text input for the views of one window, and keeps
// its orientation, first responder and keyboard in step. A press picks a view by hit test and
// creates the single current touch, which later moves and the release follow until it ends, is
// cancelled or is taken over by a view further up. Text and keys go to the first responder when it
// is a TextInput. Handlers may change this state while they run, so several methods update the
// members first or hold references across the calls.
const ClassInfo& Window::staticClass()
{
    return platform::defineClassOnce<Window, View>("Window");
}

Window::Window()
{
    setFrame(Screen::main().bounds());
    // Clear and not opaque, so that what lies beneath the window can show where its views draw
    // nothing.
    setBackgroundColour(Colour::clear());
    setOpaque(false);
}

Window::~Window()
{
    // Released in the destructor's body, so before the members and the View base are torn down.
    m_pTouch = nullptr;
}

const char* const ORIENTATION_WILL_CHANGE_NOTIFICATION = "UIApplicationWillChangeStatusBarOrientationNotification";
const char* const ORIENTATION_DID_CHANGE_NOTIFICATION = "UIApplicationDidChangeStatusBarOrientationNotification";
const char* const ORIENTATION_KEY = "UIApplicationStatusBarOrientationUserInfoKey";

// Not a full inverse of orientationOfNumber: both 3 and 4 are read as Landscape, but Landscape is
// written as 3, so a 4 comes back as 3.
int orientationNumber(InterfaceOrientation orientation)
{
    return orientation == InterfaceOrientation::Portrait ? 1 : 3;
}

bool isLandscapeNumber(int orientation)
{
    return orientation == 3 || orientation == 4;
}

InterfaceOrientation orientationOfNumber(int orientation)
{
    return isLandscapeNumber(orientation) ? InterfaceOrientation::Landscape : InterfaceOrientation::Portrait;
}

void Window::setOrientation(InterfaceOrientation orientation)
{
    const InterfaceOrientation old = m_orientation;
    const bool bChanges = orientation != old;
    // The will notification carries the new orientation and is posted while the window still has
    // the old one. The did notification carries the old orientation and is posted once the new
    // value and frame are in place.
    auto post = [this](const char* name, InterfaceOrientation value) {
        auto info = Dictionary::make();
        info->set(ORIENTATION_KEY, Number::fromInteger(orientationNumber(value)));
        NotificationCenter::defaultCenter().post(name, Ref<Object>(this), info);
    };
    if (bChanges)
        post(ORIENTATION_WILL_CHANGE_NOTIFICATION, orientation);
    m_orientation = orientation;
    // The frame is set even when the orientation is unchanged, which picks up the present screen
    // bounds. Landscape swaps the sides: a 320 by 480 screen gives a frame of 480 by 320.
    const Rect screen = Screen::main().bounds();
    if (orientation == InterfaceOrientation::Portrait)
        setFrame(screen);
    else
        setFrame({0, 0, screen.size.height, screen.size.width});
    if (bChanges)
        post(ORIENTATION_DID_CHANGE_NOTIFICATION, old);
}

Point Window::pointFromScreen(int x, int y) const
{
    // Aims at the middle of the pixel: (10, 20) becomes (10.5, 20.5).
    return {x + 0.5, y + 0.5};
}

View* Window::hitTest(Point point)
{
    View* hit = View::hitTest(point);
    // A point that meets only the window's own background counts as no hit, so touchDown returns
    // false and the event stays unhandled.
    return hit == this ? nullptr : hit;
}

bool Window::handleHostEvent(const HostEvent& event)
{
    if (event.m_nKind == HostEvent::TEXT || event.m_nKind == HostEvent::KEY) {
        // The cast also gives null when there is no first responder, so typed input is then
        // reported as unhandled.
        auto* input = dynamic_cast<TextInput*>(m_pFirstResponder);
        if (input == nullptr)
            return false;
        if (event.m_nKind == HostEvent::TEXT)
            input->insertText(event.m_sText);
        else
            input->editingKey(static_cast<EditingKey>(event.m_nKey));  // the same order of keys
        return true;
    }
    if (event.m_Touches.empty())
        return false;
    const platform::Touch& first = event.m_Touches[0];  // one touch at a time: the first finger
    const Point point = pointFromScreen(first.m_nX, first.m_nY);
    switch (event.m_nKind) {
    case HostEvent::PRESS:
        return touchDown(point, 1);
    case HostEvent::DOUBLE_TAP:
        return touchDown(point, 2);
    case HostEvent::DRAG:
        if (event.m_Touches.size() >= 2) {
            const platform::Touch& second = event.m_Touches[1];
            const Point a = pointFromScreen(first.m_nX, first.m_nY), b = pointFromScreen(second.m_nX, second.m_nY);
            const Point pa = pointFromScreen(first.m_nPrevX, first.m_nPrevY);
            const Point pb = pointFromScreen(second.m_nPrevX, second.m_nPrevY);
            // The scale is the ratio of the finger distances now and before: 100 apart growing to
            // 150 gives 1.5. Both must be above zero, which keeps the division defined. If no
            // pinch is taken, the drag goes on as a move of the first finger.
            const double now = std::hypot(a.x - b.x, a.y - b.y), before = std::hypot(pa.x - pb.x, pa.y - pb.y);
            if (now > 0 && before > 0 && deliverPinch(*this, {(a.x + b.x) / 2, (a.y + b.y) / 2}, now / before))
                return true;
        }
        return touchMove(point);
    case HostEvent::RELEASE:
        return touchUp(point);
    default:
        return false;
    }
}

bool Window::touchDown(Point point, int nTapCount)
{
    if (m_pTouch)
        cancelTouch();  // a touch that never lifted
    View* hit = hitTest(convertPointFrom(point, this));
    if (hit == nullptr)
        return false;
    // The touch remembers the view hit here, so moves and the release go to that view even when
    // the finger has left its area.
    m_pTouch = makeRef<Touch>();
    m_pTouch->m_pView.reset(hit);
    m_pTouch->m_pWindow = this;
    m_pTouch->m_nTapCount = nTapCount;
    m_pTouch->m_location = point;
    m_pTouch->m_previous = point;
    m_pTouch->m_start = point;
    return deliver(Touch::Phase::Began, point);
}

bool Window::touchMove(Point point)
{
    if (!m_pTouch)
        return false;
    // A view above the touched one (a scroll view) may take the touch over as it moves.
    View* touched = m_pTouch->view();
    // Each view is asked with the new location in place, then the old one is restored, so that
    // deliver still records the right previous point.
    const Point last = m_pTouch->m_location;
    // The nearest superview is asked first and the first to accept wins. Later moves start above
    // the new owner, so a view still further up can take the touch in turn.
    for (View* v = touched != nullptr ? touched->superview() : nullptr; v != nullptr; v = v->superview()) {
        m_pTouch->m_location = point;  // asked with where the touch would move to
        const bool bTake = v->shouldTakeOverTouch(*m_pTouch);
        m_pTouch->m_location = last;
        if (!bTake)
            continue;
        Ref<View> taker(v);
        // The old view hears a cancel before the taker hears a begin, both at the last location.
        // The move itself then reaches the taker through deliver below.
        m_pTouch->m_phase = Touch::Phase::Cancelled;
        touched->touchesCancelled({m_pTouch});
        m_pTouch->m_pView = taker;
        m_pTouch->m_phase = Touch::Phase::Began;
        taker->touchesBegan({m_pTouch});
        break;
    }
    return deliver(Touch::Phase::Moved, point);
}

bool Window::touchUp(Point point)
{
    if (!m_pTouch)
        return false;
    // The touch stays current while touchesEnded runs and is dropped only afterwards.
    deliver(Touch::Phase::Ended, point);
    m_pTouch = nullptr;
    return true;
}

void Window::cancelTouch()
{
    if (!m_pTouch)
        return;
    // The member is cleared before the view is told, so a handler that leads back here finds no
    // touch and the cancel is not sent twice. The local reference keeps the touch alive for the
    // call.
    Ref<Touch> touch = m_pTouch;
    m_pTouch = nullptr;
    touch->m_phase = Touch::Phase::Cancelled;
    if (View* view = touch->view())
        view->touchesCancelled({touch});
}

bool Window::deliver(Touch::Phase phase, Point point)
{
    // Held locally because a handler may cancel the touch and so clear m_pTouch during the call.
    Ref<Touch> touch = m_pTouch;
    // A begin has no movement, so previous equals the point. A move from (10, 10) to (14, 10)
    // leaves previous at (10, 10), giving the view a step of 4.
    touch->m_previous = phase == Touch::Phase::Began ? point : touch->m_location;
    touch->m_location = point;
    touch->m_phase = phase;
    touch->m_nTimestamp = uiClock().monotonicMicros();
    Ref<View> view(touch->view());
    // With its view gone the touch still counts as handled, so the rest of the gesture is not
    // reported as unhandled.
    if (!view)
        return true;
    const TouchList touches{touch};
    switch (phase) {
    case Touch::Phase::Began:
        view->touchesBegan(touches);
        break;
    case Touch::Phase::Moved:
        view->touchesMoved(touches);
        break;
    case Touch::Phase::Ended:
        view->touchesEnded(touches);
        break;
    default:
        view->touchesCancelled(touches);
        break;
    }
    return true;
}

bool Window::makeFirstResponder(Responder* responder)
{
    if (responder == m_pFirstResponder)
        return true;
    Responder* old = m_pFirstResponder;
    // Both sides are asked before anything changes, so a refusal by either leaves the old
    // responder in place. A null responder only asks the old one to resign.
    if (old != nullptr && !old->canResignFirstResponder())
        return false;
    if (responder != nullptr && !responder->canBecomeFirstResponder())
        return false;
    // Either may lose its last owner to what it tells its delegate or targets.
    const Ref<Object> keepOld(old), keepNew(responder);
    // Set before the two notices, so handlers already see the new responder, and updateKeyboard
    // afterwards goes by whichever one is current then.
    m_pFirstResponder = responder;
    if (old != nullptr)
        old->didResignFirstResponder();
    if (responder != nullptr)
        responder->didBecomeFirstResponder();
    updateKeyboard();
    return true;
}

Keyboard& Window::keyboard()
{
    if (!m_pKeyboard)
        m_pKeyboard = makeRef<Keyboard>();
    return static_cast<Keyboard&>(*m_pKeyboard);
}

StatusBar& Window::statusBar()
{
    if (!m_pStatusBar)
        m_pStatusBar = makeRef<StatusBar>();
    return static_cast<StatusBar&>(*m_pStatusBar);
}

void Window::updateKeyboard()
{
    const bool bWanted = dynamic_cast<TextInput*>(m_pFirstResponder) != nullptr;
    // Moving from one text input to another leaves the keyboard up and does not call the handler;
    // only a real change between shown and hidden does.
    if (bWanted == keyboard().isShown())
        return;
    if (bWanted) {
        keyboard().show(*this);
    } else {
        keyboard().hide(*this);
    }
    if (m_textInputHandler)
        m_textInputHandler(bWanted);
}

void Window::viewLeaving(View* view)
{
    // The responder is cleared without asking canResignFirstResponder, since its view is leaving
    // regardless. The reference keeps it alive through its notice, and the keyboard is then
    // updated for having no responder.
    if (auto* first = dynamic_cast<View*>(m_pFirstResponder); first != nullptr && first->isDescendantOf(view)) {
        const Ref<Responder> old(m_pFirstResponder);
        m_pFirstResponder = nullptr;
        old->didResignFirstResponder();
        updateKeyboard();
    }
    // A touch inside the leaving views is cancelled, so its view hears an end to the gesture and
    // later moves find no touch.
    if (m_pTouch && m_pTouch->view() != nullptr && m_pTouch->view()->isDescendantOf(view))
        cancelTouch();
}

} // namespace platform::ui
