// The X display a window is on going away (its server ended, the connection broke). Xlib's own
// answer ends the process at once, with whatever the program had not yet saved lost; and a frame
// being shown as the server goes can hold its thread for minutes, the drawing library sending the
// picture on into the closed connection, and then crash. Watched here, the loss is noted (Xlib's
// later calls on the display return at once), no frame is shown after it, and the window's owner
// ends the run its own way; when a frame being shown is held, the owner's handler takes over.
#pragma once

#include <SDL.h>

#include <functional>
#include <mutex>
#include <thread>

namespace platform::gl {

class X11DisplayWatch {
public:
    // How long a frame being shown as the display goes may take before it counts as held.
    static constexpr int HELD_MILLIS = 2000;

    // Watches the window's X display on a thread of its own; nothing when the window is on
    // another video driver. Made before, and destroyed before, the display is closed.
    explicit X11DisplayWatch(SDL_Window* pWindow);
    ~X11DisplayWatch();
    X11DisplayWatch(const X11DisplayWatch&) = delete;
    X11DisplayWatch& operator=(const X11DisplayWatch&) = delete;

    // Called on the watch's thread when the display went away while a frame was being shown
    // and that frame is still held HELD_MILLIS later: it must end the process (the frame's
    // thread never comes back). Without one the process ends with status 1.
    void setHeldHandler(std::function<void()> onHeld);
    // False once the display went away: show nothing. Otherwise the frame counts as being shown
    // until endShowing().
    bool beginShowing();
    // The frame was shown. After the held handler took over, this never returns.
    void endShowing();

    // Whether a display watched has gone.
    static bool isLost();

private:
    void watch(int nConnection);

    std::mutex m_Lock;
    std::function<void()> m_OnHeld;  // guarded by m_Lock
    bool m_bShowing = false;         // a frame is being shown; guarded by m_Lock
    bool m_bTakenOver = false;       // the held handler runs; guarded by m_Lock
    int m_Wake[2] = {-1, -1};        // a pipe: written to stop the thread
    std::thread m_Thread;            // runs while the window has a display watched
};

} // namespace platform::gl
