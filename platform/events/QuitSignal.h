// SIGTERM, SIGINT and SIGHUP (the terminal closed, the ssh connection dropped) as the request to
// quit, with a window or without one: after a signal the next poll hands the host QUIT, as closing
// the window does, so the game ends as it would there (the battle in progress saved). A second
// signal, while the host is still ending, ends the process at once. Once the host's end has begun
// (beginEnd), a signal also cuts short the end's output where it waits for a reader that does not
// read, so that the first one still ends the run. Installed before SDL starts, it is what SDL
// finds and leaves in place (SDL catches only SIGTERM and SIGINT, and only where nothing else does).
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
    // The host's end begins (on the thread that runs it, the process's first). From now on a
    // signal cuts short standard output and standard error where a write to them would wait for
    // their reader (StandardOutput's cutHeldOutput): the end's write there, which the signal
    // interrupts (it is no longer restarted), fails, as every later one does at once. A signal
    // that came already does so now. Until now a write a signal interrupted went on after it: the
    // libraries of the run (its sound, its window, its network) expect that of their own reads
    // and writes.
    void beginEnd();

private:
    struct sigaction m_Term {};      // the dispositions before
    struct sigaction m_Interrupt {};
    struct sigaction m_HangUp {};
    bool m_bReported = false;
};

} // namespace platform
