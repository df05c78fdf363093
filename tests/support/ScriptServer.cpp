// Starting and stopping a Python test server.
#include "ScriptServer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

// Runs a Python script as a child process joined by two pipes. The constructor spawns it, then
// blocks until its first line is complete or its output ends, and takes the port from that line.
// The input pipe stays open for send() until stop() closes it and reaps the child. After a failed
// pipe or spawn, send() returns false and stop() does nothing.
extern char** environ;

namespace testsupport {

ScriptServer::ScriptServer(const std::string& script, const std::vector<std::string>& arguments, int stopMillis)
    : m_nStopMillis(stopMillis)
{
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0)
        return;
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    const std::string path = script.rfind('/', 0) == 0 ? script : std::string(RAVELMOOR_SOURCE_DIR) + "/" + script;
    std::vector<const char*> argv = {"/usr/bin/python3", path.c_str()};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // If the child kept this write end, its standard input would never reach its end when stop()
    // closes ours.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    // With our copy closed, the read below ends if the script exits without printing a line.
    close(fromChild[1]);
    if (spawned != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return;
    }
    m_bStarted = true;
    m_nPid = pid;
    m_nStdin = toChild[1];
    char c = 0;
    while (read(fromChild[0], &c, 1) == 1 && c != '\n')
        m_sFirstLine += c;
    close(fromChild[0]);
    // "port 8123" gives 8123; with any other line the port stays 0 and isRunning() is false.
    if (m_sFirstLine.rfind("port ", 0) == 0)
        m_nPort = std::atoi(m_sFirstLine.c_str() + 5);
}

ScriptServer::~ScriptServer()
{
    stop();
}

std::string ScriptServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_nPort) + path;
}

bool ScriptServer::send(const std::string& text)
{
    return m_nStdin >= 0 && write(m_nStdin, text.data(), text.size()) == ssize_t(text.size());
}

void ScriptServer::stop()
{
    if (m_nStdin >= 0) {
        close(m_nStdin);
        m_nStdin = -1;
    }
    if (m_nPid > 0) {
        int status = 0;
        // 2000 ms allows 100 polls of 20 ms. A poll that reaps the child ends the loop, and the
        // waitpid below then returns -1, so no SIGTERM follows.
        for (int i = 0; i < m_nStopMillis / 20 && waitpid(m_nPid, &status, WNOHANG) == 0; ++i)
            usleep(20'000);
        if (waitpid(m_nPid, &status, WNOHANG) == 0) {
            kill(m_nPid, SIGTERM);
            waitpid(m_nPid, &status, 0);
        }
        m_nPid = -1;
    }
}

} // namespace testsupport
