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
    // Taken once: a second signal finds the default disposition and ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, &m_Term);
    sigaction(SIGINT, &action, &m_Interrupt);
}

QuitSignal::~QuitSignal()
{
    sigaction(SIGTERM, &m_Term, nullptr);
    sigaction(SIGINT, &m_Interrupt, nullptr);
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
