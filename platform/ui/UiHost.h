// The toolkit as the host shell sees it: the window shown over the game (when there is one),
// handed each frame's host events first and drawn after the game's frame into the same
// framebuffer.
#pragma once

#include "events/HostEvent.h"
#include "ui/Compositor.h"
#include "ui/Window.h"

#include <functional>
#include <memory>

namespace platform::ui {

// Notification posted when the host reports a memory warning (the platform's own name).
extern const char* const MEMORY_WARNING_NOTIFICATION;  // "UIApplicationDidReceiveMemoryWarningNotification"

class UiHost {
public:
    static UiHost& shared();

    // The window shown over the game (held), or null for none.
    void setWindow(Window* window);
    Window* window() const { return m_pWindow.get(); }
    // A window is set and not hidden.
    bool isShowing() const { return m_pWindow && !m_pWindow->isHidden(); }

    // True when the toolkit took the event (then the game must not get it). Memory warnings
    // are posted through the notification centre and still go to the game.
    bool handleEvent(const HostEvent& event);
    // Draws the window over the frame drawn so far, when it shows; the game's context is current.
    void draw();
    // Told when text input turns on and off (the host starts and stops SDL's text events).
    void setTextInputHandler(std::function<void(bool)> handler);

private:
    UiHost() = default;

    Ref<Window> m_pWindow;
    std::unique_ptr<Compositor> m_pCompositor;  // made on the first draw, in the current context
    std::function<void(bool)> m_textInputHandler;
};

} // namespace platform::ui
