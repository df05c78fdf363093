// zvon_peak_memory PROGRAM [ARG...]: runs the program (its output to /dev/null) and prints the
// peak resident memory of its process as the operating system accounts it, "peak_kb: N", and the
// bytes its reads took in, "read_bytes: N" (what the system counts of every read call: files,
// pipes; not the libraries it maps), then exits with the program's status (127 when it could not
// start, 128 + the signal that ended it).
// A small process of its own, so that the peak is the program's: a process forked from a large
// one (a test) holds that one's pages until its exec, and its peak counts them.
#include "HelpOption.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

const char* const kUsage = "usage: zvon_peak_memory PROGRAM [ARG...]\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && tools::asksForHelp(argv[1]))
        return tools::printHelp(kUsage);
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("zvon_peak_memory: fork");
        return 126;
    }
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    // The ended process's read count, while it is still there to be asked (not yet reaped).
    siginfo_t ended{};
    if (::waitid(P_PID, id_t(child), &ended, WEXITED | WNOWAIT) != 0) {
        std::perror("zvon_peak_memory: wait");
        return 126;
    }
    long long readBytes = -1;
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    for (std::string key; io >> key;) {
        long long value = 0;
        io >> value;
        if (key == "rchar:") {
            readBytes = value;
        }
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) {
        std::perror("zvon_peak_memory: wait");
        return 126;
    }
    std::printf("peak_kb: %ld\n", usage.ru_maxrss);
    std::printf("read_bytes: %lld\n", readBytes);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
