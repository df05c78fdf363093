// Opening a URL through the platform: the desktop's handler for mailto: and web addresses.
#pragma once

#include <string>

namespace platform {

class Launcher {
public:
    Launcher() = default;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;
    virtual ~Launcher() = default;
    // Hands the URL to the handler without waiting for it; false when it could not be started.
    virtual bool openUrl(const std::string& url) = 0;

    // The process's launcher, for code that hands a page to the system and has none given to it:
    // the host's (borrowed), or null when none is installed. install() returns the previous one.
    static Launcher* install(Launcher* launcher);
    static Launcher* installed();
};

} // namespace platform
