// Running in a child process what might wait for ever or run out of memory (a read of a pipe with
// no writer, a device without end): the test goes on whatever the child does. The time limit is a
// safety net that a fault reaches, never a guess at how long the work takes.
#pragma once

#include <csignal>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Forks, runs body() in the child and ends it with body's result as its exit status; the parent
// gets the child's wait status (-1 when no child could be made), or nothing when the child still
// ran after about nSeconds (it is then killed).
template <class Body>
std::optional<int> statusOfChild(Body&& body, int nSeconds = 10)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(body());
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < nSeconds * 20 && ended == 0; ++waited) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0)
            ::usleep(50'000);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return std::nullopt;
    }
    return status;
}

} // namespace testing_support
