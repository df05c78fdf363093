// QuitSignal: a signal handler that only notes the signal (and, at the end, cuts short an output
// that holds it); the frame loop does the rest.
#include "events/QuitSignal.h"

#include "files/StandardOutput.h"

namespace platform {

namespace {

volatile std::sig_atomic_t g_nCaught = 0; // the signal that came, 0 while none has
volatile std::sig_atomic_t g_bEnding = 0; // the host's end has begun (beginEnd)

extern "C" void noteQuitSignal(int nSignal)
{
    g_nCaught = nSignal;
    if (g_bEnding != 0)
        cutHeldOutput();
}

// SIGTERM and SIGINT are taken once: a second one finds the default disposition and ends the
// process (a user who means it). A hangup is taken as often as it comes: a terminal closing sends
// it twice (the shell passes it on to its jobs, then the kernel signals the foreground group as
// the shell ends), and the second must not cut short the end's save. With bRestart a call the
// signal interrupts goes on after it.
struct sigaction quitAction(int nSignal, bool bRestart)
{
    struct sigaction action {};
    action.sa_handler = noteQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = (bRestart ? SA_RESTART : 0) | (nSignal == SIGHUP ? 0 : SA_RESETHAND);
    return action;
}

} // namespace

QuitSignal::QuitSignal()
{
    g_nCaught = 0;
    g_bEnding = 0;
    // One the process was started ignoring stays ignored: `nohup` ignores SIGHUP so that the
    // run outlives its terminal, and a shell starts a background job ignoring SIGINT.
    const auto take = [](int nSignal, struct sigaction& before) {
        sigaction(nSignal, nullptr, &before);
        if (before.sa_handler != SIG_IGN) {
            const struct sigaction taken = quitAction(nSignal, true);
            sigaction(nSignal, &taken, nullptr);
        }
    };
    take(SIGTERM, m_Term);
    take(SIGINT, m_Interrupt);
    take(SIGHUP, m_HangUp);
}

void QuitSignal::beginEnd()
{
    prepareToCutHeldOutput();
    g_bEnding = 1;
    // Each signal still taken here (a SIGTERM or SIGINT that came has its default back) no longer
    // restarts what it interrupts. The kernel hands a signal sent to the process to its first
    // thread (the one that runs the end) whenever that thread can take it, as it can while it
    // waits in a write nobody reads: that is the write the signal cuts.
    for (const int nSignal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction now {};
        if (sigaction(nSignal, nullptr, &now) != 0 || now.sa_handler != noteQuitSignal)
            continue;
        const struct sigaction taken = quitAction(nSignal, false);
        sigaction(nSignal, &taken, nullptr);
    }
    // Asked to end already: the end's output waits for no reader from here on either.
    if (g_nCaught != 0)
        cutHeldOutput();
}

QuitSignal::~QuitSignal()
{
    sigaction(SIGTERM, &m_Term, nullptr);
    sigaction(SIGINT, &m_Interrupt, nullptr);
    sigaction(SIGHUP, &m_HangUp, nullptr);
}

bool QuitSignal::caught() const
{
    return g_nCaught != 0;
}

void QuitSignal::poll(std::vector<HostEvent>& events)
{
    if (g_nCaught == 0 || m_bReported)
        return;
    m_bReported = true;
    events.push_back(HostEvent::at(HostEvent::QUIT, 0, 0));
}

} // namespace platform
