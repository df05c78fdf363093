// QuitSignal: a signal handler that only notes the signal; the frame loop does the rest.
#include "events/QuitSignal.h"

namespace platform {

namespace {

volatile std::sig_atomic_t g_nCaught = 0; // the signal that came, 0 while none has

extern "C" void noteQuitSignal(int nSignal)
{
    g_nCaught = nSignal;
}

} // namespace

QuitSignal::QuitSignal()
{
    g_nCaught = 0;
    struct sigaction action {};
    action.sa_handler = noteQuitSignal;
    sigemptyset(&action.sa_mask);
    // SIGTERM and SIGINT are taken once: a second one finds the default disposition and ends the
    // process (a user who means it). A hangup is taken as often as it comes: a terminal closing
    // sends it twice (the shell passes it on to its jobs, then the kernel signals the foreground
    // group as the shell ends), and the second must not cut short the end's save.
    struct sigaction again = action;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    again.sa_flags = SA_RESTART;
    // One the process was started ignoring stays ignored: `nohup` ignores SIGHUP so that the
    // run outlives its terminal, and a shell starts a background job ignoring SIGINT.
    const auto take = [](int nSignal, const struct sigaction& taken, struct sigaction& before) {
        sigaction(nSignal, nullptr, &before);
        if (before.sa_handler != SIG_IGN)
            sigaction(nSignal, &taken, nullptr);
    };
    take(SIGTERM, action, m_Term);
    take(SIGINT, action, m_Interrupt);
    take(SIGHUP, again, m_HangUp);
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
