// RecordingLauncher: keeps the URLs in order.
#include "launcher/RecordingLauncher.h"

#include <cstdio>

namespace platform {

bool RecordingLauncher::openUrl(const std::string& url)
{
    m_Opened.push_back(url);
    if (m_bEcho)
        std::printf("open: %s\n", url.c_str());
    return !m_bFail;
}

} // namespace platform
