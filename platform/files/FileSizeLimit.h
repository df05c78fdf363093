// A file-size limit (ulimit -f) reached ends a process by a signal, with nothing said and a
// partial file left behind, unless the process declines that signal. Declined, the write that
// meets the limit fails (EFBIG) and every writer here meets it as it meets a full disk: it says
// so, removes what it began and keeps what the name held. Every program calls this as it starts
// (ProgramStart.cpp), before it writes anything.
#pragma once

#include <csignal>

namespace platform {

// The signal is caught by a handler that does nothing rather than ignored: a write past the limit
// fails all the same, while a program this one starts meets the limit as its own start decides
// (a handler goes at exec, an ignored signal would stay ignored).
inline void meetFileSizeLimitAsFullDisk()
{
    struct sigaction action{};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &action, nullptr);
}

} // namespace platform
