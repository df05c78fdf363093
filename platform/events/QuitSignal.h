// SIGTERM and SIGINT as the request to quit, for a host whose window system does not turn them
// into one (the window's event source does): after a signal the next poll hands the host QUIT,
// as closing the window does, so the game ends as it would there (the battle in progress saved).
// A second signal, while the host is still ending, ends the process at once.
#pragma once

#include "events/HostEvent.h"

#include <csignal>
#include <vector>

namespace platform {

class QuitSignal {
public:
    // Catches SIGTERM and SIGINT until destroyed, which puts back what was there before. One
    // at a time in a process.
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
    bool m_bReported = false;
};

} // namespace platform
