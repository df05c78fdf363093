// SIGTERM, SIGINT and SIGHUP (the terminal closed, the ssh connection dropped) as the request to
// quit, with a window or without one: after a signal the next poll hands the host QUIT, as closing
// the window does, so the game ends as it would there (the battle in progress saved). A second
// signal, while the host is still ending, ends the process at once. Installed before SDL starts,
// it is what SDL finds and leaves in place (SDL catches only SIGTERM and SIGINT, and only where
// nothing else does).
#pragma once

#include "events/HostEvent.h"

#include <csignal>
#include <vector>

namespace platform {

class QuitSignal {
public:
    // Catches SIGTERM, SIGINT and SIGHUP until destroyed, which puts back what was there before;
    // one the process ignores stays ignored. One at a time in a process.
    QuitSignal();
    ~QuitSignal();
    QuitSignal(const QuitSignal&) = delete;
    QuitSignal& operator=(const QuitSignal&) = delete;

    // Appends QUIT once, after a signal came.
    void poll(std::vector<HostEvent>& events);
    // Whether a signal came: for a wait of the frame thread, which ends on it rather than hold the quit.
    bool caught() const;

private:
    struct sigaction m_Term {};      // the dispositions before
    struct sigaction m_Interrupt {};
    struct sigaction m_HangUp {};
    bool m_bReported = false;
};

} // namespace platform
