// XdgLauncher: posix_spawnp with an argument vector; the URL never passes through a shell.
#include "launcher/XdgLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace platform {

XdgLauncher::~XdgLauncher()
{
    for (pid_t child : m_Children)
        waitpid(child, nullptr, 0);
}

void XdgLauncher::reap()
{
    m_Children.erase(std::remove_if(m_Children.begin(), m_Children.end(),
                                    [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; }),
                     m_Children.end());
}

bool XdgLauncher::openUrl(const std::string& url)
{
    reap();
    // A URL that starts with '-' would read as an option of the handler.
    if (url.empty() || url[0] == '-') {
        std::fprintf(stderr, "launcher: refusing to open \"%s\"\n", url.c_str());
        return false;
    }
    std::string program(m_pProgram);
    std::string argument(url);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int nError = posix_spawnp(&child, m_pProgram, nullptr, nullptr, argv, environ);
    if (nError != 0) {
        std::fprintf(stderr, "launcher: cannot start %s: %s\n", m_pProgram, std::strerror(nError));
        return false;
    }
    m_Children.push_back(child);
    return true;
}

} // namespace platform
