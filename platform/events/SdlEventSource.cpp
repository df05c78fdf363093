// SdlEventSource: the SDL2 event queue read on the main thread.
#include "events/SdlEventSource.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

SdlEventSource::SdlEventSource(int nWidth, int nHeight, int nScale)
    : m_nWidth(nWidth), m_nHeight(nHeight), m_nScale(nScale > 0 ? nScale : 1)
{
}

void SdlEventSource::poll(std::vector<HostEvent>& events)
{
    const auto clampX = [this](int x) { return std::clamp(x, 0, m_nWidth - 1); };
    const auto clampY = [this](int y) { return std::clamp(y, 0, m_nHeight - 1); };
    // Finger positions are fractions of the window; rounded so float noise never moves a pixel.
    const auto fingerX = [&](float f) { return clampX(static_cast<int>(std::lround(f * m_nWidth))); };
    const auto fingerY = [&](float f) { return clampY(static_cast<int>(std::lround(f * m_nHeight))); };
    HostEvent fingers;        // moving fingers gathered into one drag per poll
    fingers.m_nKind = HostEvent::DRAG;
    SDL_FingerID firstFinger = -1;
    bool bFingerDown = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            events.push_back(HostEvent::at(HostEvent::QUIT, 0, 0));
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                events.push_back(HostEvent::at(HostEvent::FOCUS_LOST, 0, 0));
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                events.push_back(HostEvent::at(HostEvent::FOCUS_GAINED, 0, 0));
            else if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                events.push_back(HostEvent::at(HostEvent::QUIT, 0, 0));
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as synthetic mouse events; the finger events carry them.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            m_bMouseDown = true;
            m_nMouseX = clampX(event.button.x / m_nScale);
            m_nMouseY = clampY(event.button.y / m_nScale);
            events.push_back(HostEvent::at(event.button.clicks >= 2 ? HostEvent::DOUBLE_TAP : HostEvent::PRESS,
                                           m_nMouseX, m_nMouseY));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            m_bMouseDown = false;
            m_nMouseX = clampX(event.button.x / m_nScale);
            m_nMouseY = clampY(event.button.y / m_nScale);
            events.push_back(HostEvent::at(HostEvent::RELEASE, m_nMouseX, m_nMouseY));
            break;
        case SDL_MOUSEMOTION: {
            if (event.motion.which == SDL_TOUCH_MOUSEID)
                break;
            const int x = clampX(event.motion.x / m_nScale);
            const int y = clampY(event.motion.y / m_nScale);
            if (m_bMouseDown && (x != m_nMouseX || y != m_nMouseY)) {
                HostEvent drag;
                drag.m_nKind = HostEvent::DRAG;
                drag.m_Touches.push_back({x, y, m_nMouseX, m_nMouseY});
                events.push_back(drag);
            }
            m_nMouseX = x;
            m_nMouseY = y;
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID || event.wheel.y == 0)
                break;
            // Two fingers either side of the pointer, spreading (wheel up) or closing.
            const int nFrom = 4 * PINCH_STEP;
            const int nTo = std::max(1, nFrom + event.wheel.y * PINCH_STEP);
            HostEvent pinch;
            pinch.m_nKind = HostEvent::DRAG;
            pinch.m_Touches.push_back({clampX(m_nMouseX - nTo), m_nMouseY, clampX(m_nMouseX - nFrom), m_nMouseY});
            pinch.m_Touches.push_back({clampX(m_nMouseX + nTo), m_nMouseY, clampX(m_nMouseX + nFrom), m_nMouseY});
            events.push_back(pinch);
            break;
        }
        case SDL_FINGERDOWN:
            if (bFingerDown)
                break;
            bFingerDown = true;
            firstFinger = event.tfinger.fingerId;
            events.push_back(HostEvent::at(HostEvent::PRESS, fingerX(event.tfinger.x), fingerY(event.tfinger.y)));
            break;
        case SDL_FINGERUP:
            if (bFingerDown && event.tfinger.fingerId != firstFinger)
                break;
            bFingerDown = false;
            events.push_back(HostEvent::at(HostEvent::RELEASE, fingerX(event.tfinger.x), fingerY(event.tfinger.y)));
            break;
        case SDL_FINGERMOTION: {
            fingers.m_Touches.push_back({fingerX(event.tfinger.x), fingerY(event.tfinger.y),
                                         fingerX(event.tfinger.x - event.tfinger.dx),
                                         fingerY(event.tfinger.y - event.tfinger.dy)});
            break;
        }
        case SDL_TEXTINPUT:
            events.push_back(HostEvent::text(event.text.text));
            break;
        case SDL_KEYDOWN: {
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
    if (!fingers.m_Touches.empty())
        events.push_back(fingers);
}

void SdlEventSource::setTextInput(bool bOn)
{
    if (bOn)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

} // namespace platform
