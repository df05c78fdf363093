// A file-size limit (ulimit -f) reached ends a process by a signal, with nothing said and a
// partial file left behind, unless the process declines that signal. Declined, the write that
// meets the limit fails (EFBIG) and every writer here meets it as it meets a full disk: it says
// so, removes what it began and keeps what the name held. Every program calls this as it starts
// (ProgramStart.cpp), before it writes anything.
#pragma once

#include <csignal>

namespace platform {

inline void meetFileSizeLimitAsFullDisk()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace platform
