// Opens URLs with xdg-open, started directly with posix_spawnp (never through a shell, so the
// URL is one argument whatever it holds) and reaped without blocking the frame.
#pragma once

#include "launcher/Launcher.h"

#include <sys/types.h>
#include <vector>

namespace platform {

class XdgLauncher final : public Launcher {
public:
    // pProgram: the program looked up on PATH.
    explicit XdgLauncher(const char* pProgram = "xdg-open") : m_pProgram(pProgram) {}
    // Waits for the handlers still running, so none is left a zombie.
    ~XdgLauncher() override;

    bool openUrl(const std::string& url) override;

private:
    // Collects handlers that have finished.
    void reap();

    const char* m_pProgram;          // static text
    std::vector<pid_t> m_Children;   // handlers not yet reaped
};

} // namespace platform
