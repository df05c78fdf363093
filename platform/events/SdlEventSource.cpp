// SdlEventSource: the SDL2 event queue read on the main thread.
#include "events/SdlEventSource.h"

#include "gl/X11Display.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

// The function is kept and called anew for each position, so a resize between two events is taken
// into account. It must not be empty, as calling an empty std::function throws.
SdlEventSource::SdlEventSource(std::function<gl::Letterbox()> where) : m_Where(std::move(where)) {}

// Drains the queue in one call. The members carry a gesture from one poll to the next, so a button
// or finger pressed in one call can be released in a later one.
void SdlEventSource::poll(std::vector<HostEvent>& events)
{
    // Once the window's display went away the queue is left alone: SDL's reading of a connection
    // that broke under it can crash. The host ends the run its own way.
    if (gl::X11DisplayWatch::isLost())
        return;
    // A window position turned into screen pixels. Presses are refused when bOnPicture is false,
    // while moves and releases of a touch already held use x and y regardless.
    struct Point {
        int x = 0;
        int y = 0;
        bool bOnPicture = false;
    };
    const auto toScreen = [this](double x, double y) {
        Point p;
        p.bOnPicture = m_Where().toScreen(x, y, p.x, p.y);
        return p;
    };
    // Finger positions are fractions of the window, rounded to 1/256 of a window pixel so that
    // float noise never moves a pixel.
    const auto finger = [this, &toScreen](float fX, float fY) {
        const gl::Letterbox box = m_Where();
        // For example 0.7 as a float is slightly less than 0.7, and 480 times it is about
        // 335.999994; rounding to 1/256 gives 336 again, where cutting off the fraction would give
        // 335.
        const auto inWindow = [](float f, int nSize) { return std::round(double(f) * nSize * 256.0) / 256.0; };
        return toScreen(inWindow(fX, box.m_nWindowWidth), inWindow(fY, box.m_nWindowHeight));
    };
    // Lives for one poll only: it is appended when the first finger lifts or when the queue is
    // empty, whichever comes first.
    HostEvent fingers;        // moving fingers gathered into one drag per poll
    fingers.m_nKind = HostEvent::DRAG;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            events.push_back(HostEvent::at(HostEvent::QUIT, 0, 0));
            break;
        // SDL usually follows the close of the last window with SDL_QUIT, so one close can append
        // QUIT twice.
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                events.push_back(HostEvent::at(HostEvent::FOCUS_LOST, 0, 0));
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                events.push_back(HostEvent::at(HostEvent::FOCUS_GAINED, 0, 0));
            else if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                events.push_back(HostEvent::at(HostEvent::QUIT, 0, 0));
            break;
        case SDL_MOUSEBUTTONDOWN: {
            // Touches also arrive as synthetic mouse events; the finger events carry them.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            const Point p = toScreen(event.button.x, event.button.y);
            // Noted even when the press is then refused, because the wheel relies on it.
            m_bPointerOnPicture = p.bOnPicture;
            // Leaving before m_bMouseDown is set is what keeps the rest of this gesture out: the
            // motion and release cases test that flag.
            if (!p.bOnPicture)
                break;
            m_bMouseDown = true;
            m_nMouseX = p.x;
            m_nMouseY = p.y;
            // A double click comes out as PRESS, RELEASE, DOUBLE_TAP, RELEASE. Further quick
            // clicks count up from 2 and are double taps as well.
            events.push_back(HostEvent::at(event.button.clicks >= 2 ? HostEvent::DOUBLE_TAP : HostEvent::PRESS,
                                           m_nMouseX, m_nMouseY));
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !m_bMouseDown)
                break;
            // A release off the picture is still reported, so that a touch that began with a press
            // also ends.
            const Point p = toScreen(event.button.x, event.button.y);
            m_bPointerOnPicture = p.bOnPicture;
            m_bMouseDown = false;
            m_nMouseX = p.x;
            m_nMouseY = p.y;
            events.push_back(HostEvent::at(HostEvent::RELEASE, m_nMouseX, m_nMouseY));
            break;
        }
        case SDL_MOUSEMOTION: {
            if (event.motion.which == SDL_TOUCH_MOUSEID)
                break;
            const Point p = toScreen(event.motion.x, event.motion.y);
            m_bPointerOnPicture = p.bOnPicture;
            // In an enlarged window several window pixels fall on one screen pixel, and a move
            // within it makes no drag.
            if (m_bMouseDown && (p.x != m_nMouseX || p.y != m_nMouseY)) {
                HostEvent drag;
                drag.m_nKind = HostEvent::DRAG;
                drag.m_Touches.push_back({p.x, p.y, m_nMouseX, m_nMouseY});
                events.push_back(drag);
            }
            // Followed with the button up too, since the wheel pinches about this position.
            m_nMouseX = p.x;
            m_nMouseY = p.y;
            break;
        }
        case SDL_MOUSEWHEEL: {
            // A wheel.y of 0 is a purely sideways scroll, which has no pinch to make.
            if (event.wheel.which == SDL_TOUCH_MOUSEID || event.wheel.y == 0 || !m_bPointerOnPicture)
                break;
            // Two fingers either side of the pointer, spreading (wheel up) or closing.
            const int nWidth = m_Where().m_nScreenWidth;
            // std::clamp needs its low bound not above its high one, hence the inner max for a
            // width of 0.
            const auto clampX = [nWidth](int x) { return std::clamp(x, 0, std::max(nWidth - 1, 0)); };
            // The fingers start 32 pixels either side of the pointer. One notch up takes them to
            // 40, one down to 24; four or more down stop at 1, so they never meet or cross.
            const int nFrom = 4 * PINCH_STEP;
            const int nTo = std::max(1, nFrom + event.wheel.y * PINCH_STEP);
            HostEvent pinch;
            pinch.m_nKind = HostEvent::DRAG;
            // With the pointer at x 100 and one notch up, the left finger goes from 68 to 60 and
            // the right from 132 to 140. Near an edge the clamp can hold one finger still while
            // the other moves. No press or release goes with this drag.
            pinch.m_Touches.push_back({clampX(m_nMouseX - nTo), m_nMouseY, clampX(m_nMouseX - nFrom), m_nMouseY});
            pinch.m_Touches.push_back({clampX(m_nMouseX + nTo), m_nMouseY, clampX(m_nMouseX + nFrom), m_nMouseY});
            events.push_back(pinch);
            break;
        }
        case SDL_FINGERDOWN: {
            // A further finger makes no press of its own; it takes part only through its moves.
            if (m_bFingerDown)
                break;
            const Point p = finger(event.tfinger.x, event.tfinger.y);
            if (!p.bOnPicture)
                break;
            m_bFingerDown = true;
            m_nFirstFinger = event.tfinger.fingerId;
            events.push_back(HostEvent::at(HostEvent::PRESS, p.x, p.y));
            break;
        }
        case SDL_FINGERUP: {
            // Lifting another finger is not reported. Once the first has lifted, moves of those
            // still down are ignored until a new finger goes down on the picture.
            if (!m_bFingerDown || event.tfinger.fingerId != m_nFirstFinger)
                break;
            m_bFingerDown = false;
            const Point p = finger(event.tfinger.x, event.tfinger.y);
            // The moves gathered so far come before the release that ends them.
            if (!fingers.m_Touches.empty()) {
                events.push_back(fingers);
                // Emptied so that the push after the loop does not repeat these moves.
                fingers.m_Touches.clear();
            }
            events.push_back(HostEvent::at(HostEvent::RELEASE, p.x, p.y));
            break;
        }
        case SDL_FINGERMOTION: {
            if (!m_bFingerDown)
                break;
            const Point p = finger(event.tfinger.x, event.tfinger.y);
            // SDL gives the move as a fraction of the window, so the earlier position goes through
            // the same rounding and letterbox as the new one. Each motion event adds an entry: a
            // finger that moved twice within a poll is in the list twice, so an index there does
            // not identify a finger.
            const Point previous = finger(event.tfinger.x - event.tfinger.dx, event.tfinger.y - event.tfinger.dy);
            fingers.m_Touches.push_back({p.x, p.y, previous.x, previous.y});
            break;
        }
        case SDL_TEXTINPUT:
            // The text sits in a buffer inside the SDL event, which the next SDL_PollEvent
            // overwrites; it is copied into a string here.
            events.push_back(HostEvent::text(event.text.text));
            break;
        case SDL_KEYDOWN: {
            // Both enter keys give KEY_RETURN. A key held down repeats SDL_KEYDOWN, and each
            // repeat makes another event; keys not listed make none.
            static const std::pair<SDL_Keycode, HostEvent::Key> s_keys[] = {
                {SDLK_BACKSPACE, HostEvent::KEY_BACKSPACE}, {SDLK_DELETE, HostEvent::KEY_DELETE},
                {SDLK_RETURN, HostEvent::KEY_RETURN},       {SDLK_KP_ENTER, HostEvent::KEY_RETURN},
                {SDLK_TAB, HostEvent::KEY_TAB},             {SDLK_LEFT, HostEvent::KEY_LEFT},
                {SDLK_RIGHT, HostEvent::KEY_RIGHT},         {SDLK_UP, HostEvent::KEY_UP},
                {SDLK_DOWN, HostEvent::KEY_DOWN},           {SDLK_HOME, HostEvent::KEY_HOME},
                {SDLK_END, HostEvent::KEY_END},
            };
            for (auto [code, key] : s_keys)
                if (event.key.keysym.sym == code)
                    events.push_back(HostEvent::key(key));
            break;
        }
        default:
            break;
        }
    }
    // Moves still gathered go last, after the other events of this poll, even those that arrived
    // later than the moves.
    if (!fingers.m_Touches.empty())
        events.push_back(fingers);
}

// Switches SDL's text input events, which poll turns into TEXT. Being static, it touches none of
// the pointer or finger state.
void SdlEventSource::setTextInput(bool bOn)
{
    if (gl::X11DisplayWatch::isLost())
        return;  // the input method lived on the display
    if (bOn)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

} // namespace platform
