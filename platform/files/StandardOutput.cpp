// Standard output finished at every exit: flushed, and judged by the C library's error indicator.
#include "files/StandardOutput.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Whether the program started with standard output closed (holdClosedStandardDescriptors).
std::atomic<bool> g_bOutputClosedAtStart{false};
volatile std::sig_atomic_t g_nReaderLeft = 0; // a write met a pipe or socket whose reader left
// cutHeldOutput's: the descriptor that takes a held output's number (-1 before
// prepareToCutHeldOutput), where standard output went, and whether it was cut.
volatile std::sig_atomic_t g_nCutStandIn = -1;
std::string g_CutPlace;
volatile std::sig_atomic_t g_bOutputCut = 0;

// Whether standard output is a pipe or a socket.
bool outputIsPipe()
{
    struct stat status{};
    return ::fstat(1, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

// Where standard output goes, as the run names it: the file's path, or what it is.
std::string outputPlace()
{
    if (g_bOutputClosedAtStart)
        return "closed when the program started";
    char path[4096];
    const ssize_t nLength = ::readlink("/proc/self/fd/1", path, sizeof path - 1);
    if (nLength > 0 && path[0] == '/')
        return std::string(path, static_cast<size_t>(nLength));
    struct stat status{};
    if (::fstat(1, &status) == 0 && S_ISFIFO(status.st_mode))
        return "a pipe";
    if (::fstat(1, &status) == 0 && S_ISSOCK(status.st_mode))
        return "a socket";
    return "its file";
}

// Why the output refuses every write, where that can be told without writing anything: a failed
// flush whose error went unread (a line-buffered stream flushes each line as it is printed, and
// nobody looks at that flush) is still named. A device is asked with a write of nothing, which
// writes nothing anywhere: /dev/full answers ENOSPC to any write. A regular file refuses every write
// at or past the run's file-size limit (EFBIG), and a write that crossed it wrote up to the limit
// and failed so: the output's end (where its next write goes) at the limit says that is why. 0 where
// only some writes fail (a file's full disk), the reason not known any more.
int refusalOfEveryWrite()
{
    const ssize_t nWritten = ::write(1, "", 0);
    if (nWritten < 0 && errno != EINTR)
        return errno;
    struct stat status{};
    rlimit limit{};
    if (::fstat(1, &status) != 0 || !S_ISREG(status.st_mode) || ::getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY)
        return 0;
    const int nFlags = ::fcntl(1, F_GETFL);
    const off_t nEnd = nFlags != -1 && (nFlags & O_APPEND) != 0 ? status.st_size : ::lseek(1, 0, SEEK_CUR);
    return nEnd >= 0 && static_cast<rlim_t>(nEnd) >= limit.rlim_cur ? EFBIG : 0;
}

// The one line saying so; nError 0 when the failed write is not known any more.
void sayCutShort(int nError)
{
    // Cut short by a signal to end while it waited for its reader (its number is the stand-in's).
    if (g_bOutputCut != 0) {
        std::fprintf(stderr, "%s: cannot write all of standard output (%s): its reader is not reading, and a signal "
                     "asked the program to end\n", program_invocation_short_name, g_CutPlace.c_str());
        std::fflush(stderr);
        return;
    }
    const std::string place = outputPlace();
    // A write that failed before, its error gone with the data it held: into a pipe its reader
    // left, or into the descriptor held for a closed one.
    if (nError == 0 && g_nReaderLeft != 0 && outputIsPipe())
        nError = EPIPE;
    else if (nError == 0 && g_bOutputClosedAtStart)
        nError = EBADF;
    else if (nError == 0)
        nError = refusalOfEveryWrite();
    if (nError != 0)
        std::fprintf(stderr, "%s: cannot write all of standard output (%s): %s\n", program_invocation_short_name,
                     place.c_str(), std::strerror(nError));
    else
        std::fprintf(stderr, "%s: cannot write all of standard output (%s)\n", program_invocation_short_name,
                     place.c_str());
    std::fflush(stderr);
}

// Whether everything written to standard output arrived; says so when not. The caller holds
// stdout's lock or knows no other thread writes.
bool finishedWhole()
{
    errno = 0;
    const bool bFlushed = std::fflush(stdout) == 0;
    int nError = bFlushed ? 0 : errno;
    // The standard streams write through stdout's buffer, or (unsynchronised) through their own,
    // and keep the failure of a write of theirs in their state.
    errno = 0;
    std::cout.flush();
    const bool bStreamFailed = std::cout.bad();
    if (bStreamFailed && nError == 0)
        nError = errno;
    // The error indicator stays set by any write that failed before, whatever came after.
    if (bFlushed && !bStreamFailed && !std::ferror(stdout))
        return true;
    sayCutShort(nError);
    return false;
}

// Only notes it: a caught signal, unlike an ignored one, gets its default back in a program the
// process starts (exec), which may count on it.
extern "C" void noteLeavingReader(int)
{
    g_nReaderLeft = 1;
}

void finishAtExit(int nStatus, void*)
{
    const int nFinished = finishStandardOutput(nStatus);
    if (nFinished == nStatus)
        return;
    // Exit handlers cannot change the status: the process ends here, the other streams
    // written out as exit() would.
    std::fflush(nullptr);
    _exit(nFinished);
}

} // namespace

int finishStandardOutput(int nStatus)
{
    if (finishedWhole())
        return nStatus;
    return nStatus == 0 ? 1 : nStatus;
}

void endProcessAtOnce(int nStatus)
{
    // A thread held inside a write to standard output (a pipe nobody reads) holds its lock: the
    // output is cut short then, and nothing here waits for it.
    if (::ftrylockfile(stdout) == 0) {
        nStatus = finishStandardOutput(nStatus);
        ::funlockfile(stdout);
    } else {
        sayCutShort(0);
        nStatus = nStatus == 0 ? 1 : nStatus;
    }
    // Only the standard streams: another stream may be held by the thread the end does not wait
    // for (a library's, written by a driver that stopped answering).
    std::fflush(stderr);
    _exit(nStatus);
}

void endAtUnwritableOutput(int nError)
{
    sayCutShort(nError);
    _exit(1);
}

void prepareToCutHeldOutput()
{
    if (g_nCutStandIn >= 0)
        return;
    g_CutPlace = outputPlace();
    // Opened for reading, as for a closed descriptor: every write fails at once (EBADF).
    g_nCutStandIn = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void cutHeldOutput()
{
    const int nStandIn = g_nCutStandIn;
    if (nStandIn < 0)
        return;
    const int nError = errno;
    for (const int fd : {1, 2}) {
        // No event at all: a write would wait (room, a reader gone, an error or a closed
        // descriptor each answer at once). A pipe has room while a page of its buffer is free:
        // one whose every page is begun counts as full, its reader that far behind.
        pollfd output{fd, POLLOUT, 0};
        if (::poll(&output, 1, 0) != 0)
            continue;
        if (::dup2(nStandIn, fd) == fd && fd == 1)
            g_bOutputCut = 1;
    }
    errno = nError;
}

void holdClosedStandardDescriptors()
{
    for (const int fd : {0, 1, 2}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is this one: every lower one is open by now.
        const int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (held != fd && held >= 0)
            ::close(held);
        if (fd == 1)
            g_bOutputClosedAtStart = true;
    }
}

void meetLeavingReaderAsFailedWrite()
{
    struct sigaction action {};
    action.sa_handler = noteLeavingReader;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

void finishStandardOutputAtExit()
{
    static std::once_flag s_installed;
    std::call_once(s_installed, [] { on_exit(finishAtExit, nullptr); });
}

} // namespace platform
