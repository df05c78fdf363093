// An X server of the test's own (Xvfb) on a free display number, for tests that kill the display
// under a window: the server says its number once it takes connections, and kill() ends it at once.
#pragma once

#include <csignal>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

struct XServer {
    pid_t pid = 0;         // 0 when Xvfb could not be started, or once killed
    std::string display;   // ":N"; empty when the server never took connections

    XServer()
    {
        int numbers[2];
        if (::pipe2(numbers, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, numbers[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* const args[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                              const_cast<char*>("-screen"), const_cast<char*>("0"), const_cast<char*>("1024x768x24"),
                              const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
        if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, args, environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(numbers[1]);
        // The server writes its number, and the line's end once it takes connections.
        std::string line;
        char c = 0;
        while (pid != 0 && line.size() < 16 && ::read(numbers[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(numbers[0]);
        if (c == '\n' && !line.empty())
            display = ":" + line;
    }
    ~XServer() { kill(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    void kill()
    {
        if (pid == 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = 0;
    }
};

} // namespace testing_support
