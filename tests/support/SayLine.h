// A line for the process that watches a churn program (a kill or hold check), written straight to
// standard output's descriptor: it is out before the work it announces starts, so a kill between
// the two never leaves the watcher believing in work that was not begun.
#pragma once

#include <unistd.h>

#include <string>

namespace testing_support {

inline void sayLine(const std::string& line)
{
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(1, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

} // namespace testing_support
