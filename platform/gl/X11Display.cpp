// X11DisplayWatch: the connections' end seen by a thread of its own, Xlib's fatal error noted
// instead of ending the process, and a crash judged by the connections. Compiled on its own:
// Xlib's headers define names (None, Bool, Status) the other sources must not meet.
#include "gl/X11Display.h"

#include "files/StandardOutput.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform::gl {

namespace {

// The process's view of the display, shared with Xlib's handlers and the crash guard (signal
// handlers: atomics only).
std::atomic<bool> g_bDisplayLost{false};
std::atomic<bool> g_bMaking{false};          // a window is being made
std::atomic<int> g_nOwnConnection{-1};       // the watch's own connection's socket
std::atomic<int> g_nWindowConnection{-1};    // the window's (SDL's) connection's socket
std::atomic<bool> g_bEnding{false};          // the loss is being said and the process ended

// What a crash with the display gone looks like: the fatal signals of a thread that read an
// empty reply (SIGSEGV), or of a library that checked one (SIGABRT), and their kin.
constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
struct sigaction g_previous[std::size(kGuardedSignals)];  // what handled them before the guard
std::atomic<bool> g_bGuarded{false};

// Whether a watched connection has hung up, looking for up to nMillis; safe in a signal handler.
bool connectionsHungUp(int nMillis)
{
    pollfd watched[2];
    nfds_t nCount = 0;
    for (const int nFd : {g_nOwnConnection.load(), g_nWindowConnection.load()})
        if (nFd >= 0)
            watched[nCount++] = {nFd, POLLRDHUP, 0};
    if (nCount == 0)
        return false;
    // Without anything to read of it: what the server sent stays for Xlib.
    for (int nTries = 0; nTries < 3; ++nTries) {
        const int nReady = ::poll(watched, nCount, nMillis);
        if (nReady < 0 && errno == EINTR)
            continue;
        for (nfds_t i = 0; nReady > 0 && i < nCount; ++i)
            if ((watched[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
                return true;
        return false;
    }
    return false;
}

// Says that the display went away and ends the process at once with status 1; once, whichever
// thread sees it first (the others wait for the end).
[[noreturn]] void endGone()
{
    g_bDisplayLost = true;
    if (g_bEnding.exchange(true))
        for (;;)
            ::pause();
    if (g_bMaking)
        std::fprintf(stderr, "%s: the display went away while the window was being made; the run ends\n",
                     program_invocation_short_name);
    else
        std::fprintf(stderr, "%s: the display went away and the drawing library fell over it; the run ends at once, "
                             "and what it had not saved is lost\n", program_invocation_short_name);
    endProcessAtOnce(1);
}

// Xlib's error handler for a broken connection: its own says so and ends the process. This one
// only notes it (the owner says it), and returns; while the window is being made, the display's
// exit handler is still Xlib's, and the process ends here.
int noteBrokenConnection(Display*)
{
    g_bDisplayLost = true;
    if (g_bMaking)
        endGone();
    return 0;
}

// Called by Xlib after the error handler; returning, instead of ending the process, leaves the
// display marked dead, so that Xlib's later calls on it return at once.
void noteDisplayLost(Display*, void*)
{
    g_bDisplayLost = true;
}

void onCrash(int nSignal, siginfo_t* pInfo, void*)
{
    if (g_bDisplayLost || connectionsHungUp(X11DisplayWatch::CRASH_LOOK_MILLIS))
        endGone();
    // The program's own crash: the handling there was before, at once (the fault comes again as
    // the instruction runs again; a signal sent is sent again).
    for (size_t i = 0; i < std::size(kGuardedSignals); ++i)
        if (kGuardedSignals[i] == nSignal)
            ::sigaction(nSignal, &g_previous[i], nullptr);
    if (pInfo == nullptr || pInfo->si_code <= 0)
        ::raise(nSignal);
}

void guardCrashes()
{
    if (g_bGuarded.exchange(true))
        return;
    struct sigaction action{};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kGuardedSignals); ++i)
        ::sigaction(kGuardedSignals[i], &action, &g_previous[i]);
}

void unguardCrashes()
{
    if (!g_bGuarded.exchange(false))
        return;
    for (size_t i = 0; i < std::size(kGuardedSignals); ++i)
        ::sigaction(kGuardedSignals[i], &g_previous[i], nullptr);
}

} // namespace

X11DisplayWatch::X11DisplayWatch()
{
    // Before anything talks to the server: the error handler is the process's.
    g_bMaking = true;
    XSetIOErrorHandler(noteBrokenConnection);
    guardCrashes();
}

void X11DisplayWatch::watchServer()
{
    if (m_pOwnDisplay != nullptr)
        return;
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr)
        return;  // the server went as the window's connection opened: the window's making meets it
    XSetIOErrorExitHandler(pDisplay, noteDisplayLost, nullptr);
    m_pOwnDisplay = pDisplay;
    g_nOwnConnection = ConnectionNumber(pDisplay);
    lookAgain();
}

X11DisplayWatch::X11DisplayWatch(SDL_Window* pWindow)
{
    watchWindow(pWindow);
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
    g_bMaking = false;
    unguardCrashes();
    g_nOwnConnection = -1;
    g_nWindowConnection = -1;
    // A connection to a server that went away is left to the process's end.
    if (m_pOwnDisplay != nullptr && !g_bDisplayLost)
        XCloseDisplay(static_cast<Display*>(m_pOwnDisplay));
}

void X11DisplayWatch::watchWindow(SDL_Window* pWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (pWindow == nullptr || SDL_GetWindowWMInfo(pWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return;
    // The error handler is the process's, the exit handler the display's.
    XSetIOErrorHandler(noteBrokenConnection);
    XSetIOErrorExitHandler(info.info.x11.display, noteDisplayLost, nullptr);
    guardCrashes();
    g_nWindowConnection = ConnectionNumber(info.info.x11.display);
    lookAgain();
}

void X11DisplayWatch::made()
{
    g_bMaking = false;
}

void X11DisplayWatch::endIfGoneWhileMaking()
{
    if (g_bMaking && (g_bDisplayLost || connectionsHungUp(CRASH_LOOK_MILLIS)))
        endGone();
}

void X11DisplayWatch::lookAgain()
{
    if (m_Thread.joinable()) {
        const char byte = 1;  // a connection more to watch
        if (::write(m_Wake[1], &byte, 1) < 0)
            std::perror("display watch");
        return;
    }
    if (::pipe2(m_Wake, O_CLOEXEC) != 0)
        return;
    m_Thread = std::thread([this] { watch(); });
}

void X11DisplayWatch::watch()
{
    // The server's end of a connection closing is seen without reading anything of it (what
    // the server sent stays for Xlib): the connection hangs up.
    for (bool bLost = false; !bLost;) {
        pollfd watched[3] = {{m_Wake[0], POLLIN, 0}, {g_nOwnConnection, POLLRDHUP, 0}, {g_nWindowConnection, POLLRDHUP, 0}};
        if (::poll(watched, 3, -1) < 0)
            continue;  // a signal
        if (watched[0].revents != 0) {
            char byte = 0;
            if (::read(m_Wake[0], &byte, 1) != 1 || byte == 0)
                return;
            continue;  // a connection more to watch
        }
        for (int i = 1; i < 3; ++i)
            if ((watched[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
                bLost = true;
        if (!bLost && ((watched[1].revents | watched[2].revents) & POLLNVAL) != 0)
            return;
    }
    g_bDisplayLost = true;
    // While the window is being made, the making may be held in the drawing library, or crash
    // there: the process ends here.
    if (g_bMaking)
        endGone();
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
    endProcessAtOnce(1);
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
