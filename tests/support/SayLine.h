// A line for the process that watches a churn program (a kill or hold check), written straight to
// standard output's descriptor: it is out before the work it announces starts, so a kill between
// the two never leaves the watcher believing in work that was not begun.
#pragma once

#include "files/StandardOutput.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace testing_support {

// A line that cannot be written (its reader left, the disk is full) ends the program at once with
// status 1, said in one line on standard error: the check that watches it is gone or sees nothing,
// and a churn program that went on would write its store forever.
inline void sayLine(const std::string& line)
{
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(1, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            platform::endAtUnwritableOutput(n < 0 ? errno : 0);
        done += static_cast<size_t>(n);
    }
}

} // namespace testing_support
