// The window's X display going away, with a real X server (Xvfb) killed under a window: a frame
// being shown as it goes, and held, is handed to the owner's handler once HELD_MILLIS have
// passed; with no frame being shown the loss is only noted, for the owner to end the run, no
// frame is shown after it, and Xlib's calls on the dead display return (its own answer to the
// broken connection would end the process at the first of them). Each window lives in a child
// process, which the server's end leaves with a dead connection; the time limit is a safety net,
// never a guess at how long it takes. Compiled on its own: Xlib's headers define None, Bool and
// Status.
#include "gl/X11Display.h"

#include "../../support/ChildStatus.h"
#include "../../support/XServer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Last: Xlib's macros (pulled in by SDL's window-system header too) must meet no other header.
#include <SDL_syswm.h>
#include <X11/Xlib.h>


namespace platform::gl {
namespace {

constexpr int HANDED_OVER = 7;  // the held handler's exit status

// In a child: a window on the server, watched, a frame being shown or not; tells the parent
// through `ready` once it is watched, then waits for the display to go. Its exit status: 0 when
// the loss was noted with no frame being shown and no frame is shown after it, HANDED_OVER when
// the held handler took the held frame, other values for faults.
int watchUntilTheDisplayGoes(const std::string& display, bool bShowing, int ready)
{
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL video on %s: %s\n", display.c_str(), SDL_GetError());
        return 10;
    }
    SDL_Window* pWindow = SDL_CreateWindow("watched", 0, 0, 64, 64, 0);
    if (pWindow == nullptr)
        return 11;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(pWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return 16;
    Display* pDisplay = info.info.x11.display;
    X11DisplayWatch watch(pWindow);
    watch.setHeldHandler([] { ::_exit(HANDED_OVER); });
    if (bShowing && !watch.beginShowing())
        return 12;
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1)
        return 13;
    // A held frame never comes back; the handler ends the process.
    for (int waited = 0; waited < 1000; ++waited) {
        if (!bShowing && X11DisplayWatch::isLost()) {
            if (watch.beginShowing())
                return 14;
            // The calls the drawing library makes on the display (a flush, a round trip, a look
            // for events), each meeting the closed connection: every one returns.
            for (int i = 0; i < 3; ++i) {
                XNoOp(pDisplay);
                XFlush(pDisplay);
                XSync(pDisplay, False);
                (void)XPending(pDisplay);
            }
            return 0;
        }
        ::usleep(10'000);
    }
    return 15;
}

TEST(X11DisplayWatch, AFrameHeldAsTheDisplayGoesIsHandedOverAndAnIdleWindowOnlyNotesTheLoss)
{
    for (const bool bShowing : {true, false}) {
        SCOPED_TRACE(bShowing ? "a frame being shown" : "no frame being shown");
        testing_support::XServer server;
        if (server.display.empty())
            GTEST_SKIP() << "Xvfb cannot be started here";
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        // The server goes once the child's window is watched (or the child ended before).
        std::thread killer([&] {
            char byte = 0;
            (void)::read(ready[0], &byte, 1);
            server.kill();
        });
        const std::optional<int> status = testing_support::statusOfChild([&] {
            ::close(ready[0]);
            return watchUntilTheDisplayGoes(server.display, bShowing, ready[1]);
        });
        ::close(ready[1]);
        killer.join();
        ::close(ready[0]);
        ASSERT_TRUE(status.has_value()) << "the child still waited";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), bShowing ? HANDED_OVER : 0);
    }
}

} // namespace
} // namespace platform::gl
