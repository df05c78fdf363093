// Standard output finished at every exit: flushed, and judged by the C library's error indicator.
#include "files/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Where standard output goes, as the run names it: the file's path, or what it is.
std::string outputPlace()
{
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

// The one line saying so; nError 0 when the failed write is not known any more.
void sayCutShort(int nError)
{
    const std::string place = outputPlace();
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

void finishStandardOutputAtExit()
{
    static std::once_flag s_installed;
    std::call_once(s_installed, [] { on_exit(finishAtExit, nullptr); });
}

} // namespace platform
