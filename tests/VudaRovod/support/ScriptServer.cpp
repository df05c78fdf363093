// Starting and stopping a Python test server.
#include "ScriptServer.h"

#include "runloop/RunLoop.h"
#include "url/CurlUrlLoader.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

// Runs a Python script as a child process with a pipe on its stdin and one on its stdout, and
// sends synchronous HTTP requests. The constructor blocks until the script's first line gives the
// port; the destructor closes the child's stdin and reaps it. On failure the port stays 0, so
// callers check isRunning() before they use url().
extern char** environ;

namespace vrtest {

ScriptServer::ScriptServer(const std::string& sourceRelativeScript)
{
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0)
        return;
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    const std::string script = std::string(RAVELMOOR_SOURCE_DIR) + "/" + sourceRelativeScript;
    const char* argv[] = {"/usr/bin/python3", script.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // If the child kept this write end, its own stdin would not reach end of file when the parent
    // closes its copy.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    // With this end still open here, the read below would not end if the script exits without
    // printing a line.
    close(fromChild[1]);
    if (spawned != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return;
    }
    m_nPid = pid;
    m_nStdin = toChild[1];
    std::string line;
    char c = 0;
    while (read(fromChild[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(fromChild[0]);
    // "port 8123" gives 8123, read from offset 5; another line leaves the port at 0.
    if (line.rfind("port ", 0) == 0)
        m_nPort = std::atoi(line.c_str() + 5);
}

ScriptServer::~ScriptServer()
{
    if (m_nStdin >= 0)
        close(m_nStdin);
    if (m_nPid > 0) {
        int status = 0;
        for (int i = 0; i < 100 && waitpid(m_nPid, &status, WNOHANG) == 0; ++i)
            usleep(20'000);
        // A child reaped in the loop gives -1 here, not 0, so its old pid gets no signal.
        if (waitpid(m_nPid, &status, WNOHANG) == 0) {
            kill(m_nPid, SIGTERM);
            waitpid(m_nPid, &status, 0);
        }
    }
}

std::string ScriptServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_nPort) + path;
}

namespace {

std::string send(const std::string& method, const std::string& url, const std::string& body)
{
    platform::UrlRequest request;
    request.m_sMethod = method;
    request.m_sUrl = url;
    request.m_sBody = body;
    request.m_nTimeoutMicros = 10'000'000;
    platform::RunLoop loop;
    platform::CurlUrlLoader loader(loop);
    return loader.sendSynchronous(request).m_sBody;
}

} // namespace

std::string httpGet(const std::string& url)
{
    return send("GET", url, "");
}

std::string httpPost(const std::string& url, const std::string& body)
{
    return send("POST", url, body);
}

} // namespace vrtest
