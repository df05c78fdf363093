// A launcher for tests and headless runs: it records every URL and opens nothing.
#pragma once

#include "launcher/Launcher.h"

#include <vector>

namespace platform {

class RecordingLauncher final : public Launcher {
public:
    bool openUrl(const std::string& url) override;

    const std::vector<std::string>& getOpened() const { return m_Opened; }
    void setFail(bool bFail) { m_bFail = bFail; }
    // Also print every URL on stdout as "open: <url>".
    void setEcho(bool bEcho) { m_bEcho = bEcho; }

private:
    std::vector<std::string> m_Opened;
    bool m_bFail = false; // answer false, as when the handler is missing
    bool m_bEcho = false;
};

} // namespace platform
