// X11DisplayWatch: the connection's end seen by a thread of its own, and Xlib's fatal error
// noted instead of ending the process. Compiled on its own: Xlib's headers define names (None,
// Bool, Status) the other sources must not meet.
#include "gl/X11Display.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform::gl {

namespace {

std::atomic<bool> g_bDisplayLost{false};

// Xlib's error handler for a broken connection: its own says so and ends the process. This one
// only notes it (the owner says it), and returns.
int noteBrokenConnection(Display*)
{
    g_bDisplayLost = true;
    return 0;
}

// Called by Xlib after the error handler; returning, instead of ending the process, leaves the
// display marked dead, so that Xlib's later calls on it return at once.
void noteDisplayLost(Display*, void*)
{
    g_bDisplayLost = true;
}

} // namespace

X11DisplayWatch::X11DisplayWatch(SDL_Window* pWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (pWindow == nullptr || SDL_GetWindowWMInfo(pWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return;
    // The error handler is the process's, the exit handler the display's.
    XSetIOErrorHandler(noteBrokenConnection);
    XSetIOErrorExitHandler(info.info.x11.display, noteDisplayLost, nullptr);
    if (::pipe2(m_Wake, O_CLOEXEC) != 0)
        return;
    m_Thread = std::thread([this, nConnection = ConnectionNumber(info.info.x11.display)] { watch(nConnection); });
}

X11DisplayWatch::~X11DisplayWatch()
{
    if (m_Thread.joinable()) {
        const char byte = 0;
        if (::write(m_Wake[1], &byte, 1) < 0)
            std::perror("display watch");
        m_Thread.join();
    }
    for (int fd : m_Wake)
        if (fd >= 0)
            ::close(fd);
}

void X11DisplayWatch::watch(int nConnection)
{
    // The server's end of the connection closing is seen without reading anything of it (what
    // the server sent stays for Xlib): the connection hangs up.
    pollfd watched[2] = {{nConnection, POLLRDHUP, 0}, {m_Wake[0], POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0)
            continue;  // a signal
        if (watched[1].revents != 0 || (watched[0].revents & POLLNVAL) != 0)
            return;
        if ((watched[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            break;
    }
    g_bDisplayLost = true;
    // A frame being shown now may come back at once, or be held for minutes by the drawing
    // library; the frame's thread is left to end the run unless it is held.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HELD_MILLIS);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            if (!m_bShowing)
                return;
            if (std::chrono::steady_clock::now() >= deadline) {
                m_bTakenOver = true;
                break;
            }
        }
        pollfd wake = {m_Wake[0], POLLIN, 0};
        if (::poll(&wake, 1, 10) > 0)
            return;
    }
    std::function<void()> onHeld;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        onHeld = m_OnHeld;
    }
    if (onHeld)
        onHeld();
    std::fflush(nullptr);
    std::_Exit(1);
}

void X11DisplayWatch::setHeldHandler(std::function<void()> onHeld)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_OnHeld = std::move(onHeld);
}

bool X11DisplayWatch::beginShowing()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (g_bDisplayLost)
        return false;
    m_bShowing = true;
    return true;
}

void X11DisplayWatch::endShowing()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_bShowing = false;
        if (!m_bTakenOver)
            return;
    }
    // The held handler runs on the watch's thread and ends the process.
    for (;;)
        ::pause();
}

bool X11DisplayWatch::isLost()
{
    return g_bDisplayLost;
}

} // namespace platform::gl
