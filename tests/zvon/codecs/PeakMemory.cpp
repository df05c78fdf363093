// zvon_peak_memory PROGRAM [ARG...]: runs the program (its output to /dev/null) and prints the
// peak resident memory of its process as the operating system accounts it, "peak_kb: N", then
// exits with the program's status (127 when it could not start, 128 + the signal that ended it).
// A small process of its own, so that the peak is the program's: a process forked from a large
// one (a test) holds that one's pages until its exec, and its peak counts them.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zvon_peak_memory PROGRAM [ARG...]\n");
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
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) {
        std::perror("zvon_peak_memory: wait");
        return 126;
    }
    std::printf("peak_kb: %ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
