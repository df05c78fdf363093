// The X display a window is on going away (its server ended, the connection broke). Xlib's own
// answer ends the process at once, with whatever the program had not yet saved lost; and a frame
// being shown as the server goes can hold its thread for minutes, the drawing library sending the
// picture on into the closed connection, and then crash. The drawing library's own requests, read
// without Xlib, meet the closed connection as empty replies, and crash on them: while the window
// and its context are being made, and at any later moment.
// Watched here from before the window is made, over a connection of the watch's own to the same
// server (the server's end closes every connection at once): while the window is being made, its
// loss ends the process at once, saying so, with status 1 (nothing is under way yet). Once it is
// made, the loss is noted (Xlib's later calls on the display return at once), no frame is shown
// after it, and the window's owner ends the run its own way; when a frame being shown is held,
// the owner's handler takes over. A crash with the display gone (the drawing library reading an
// empty reply) ends the process at once with status 1 and the loss said; any other crash is left
// to the handler that was there before.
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
    // How long a crash looks for the display's connection hanging up (the server's sockets close
    // one after another as it ends) before it counts as the program's own.
    static constexpr int CRASH_LOOK_MILLIS = 500;

    // Made before anything talks to the X server: from now until made(), the window is being made
    // and Xlib's end of a connection, or a crash with the display gone, ends the process.
    X11DisplayWatch();
    // Watches the display of a window made already; nothing when the window is on another video
    // driver.
    explicit X11DisplayWatch(SDL_Window* pWindow);
    // Made before, and destroyed before, the display is closed.
    ~X11DisplayWatch();
    X11DisplayWatch(const X11DisplayWatch&) = delete;
    X11DisplayWatch& operator=(const X11DisplayWatch&) = delete;

    // The window is to open on an X server (the one DISPLAY names): watched on a thread of its
    // own, over a connection of the watch's own, before the window and its context exist.
    void watchServer();
    // The window exists: its own connection is watched too, and Xlib's end of it noted instead of
    // ending the process.
    void watchWindow(SDL_Window* pWindow);
    // The window and its context are made: from now on the display's loss is the owner's to end.
    void made();
    // While the window is being made: ends the process at once when the display went away (a step
    // of the making failed on it), saying so; returns otherwise.
    void endIfGoneWhileMaking();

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
    // Starts the thread, or has it look at the connections again.
    void lookAgain();
    void watch();

    std::mutex m_Lock;
    std::function<void()> m_OnHeld;  // guarded by m_Lock
    bool m_bShowing = false;         // a frame is being shown; guarded by m_Lock
    bool m_bTakenOver = false;       // the held handler runs; guarded by m_Lock
    void* m_pOwnDisplay = nullptr;   // the watch's own connection (an Xlib Display), or null
    int m_Wake[2] = {-1, -1};        // a pipe: a byte 0 stops the thread, 1 has it look again
    std::thread m_Thread;            // runs while the display is watched
};

} // namespace platform::gl
