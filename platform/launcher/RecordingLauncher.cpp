// RecordingLauncher: keeps the URLs in order.
#include "launcher/RecordingLauncher.h"

namespace platform {

bool RecordingLauncher::openUrl(const std::string& url)
{
    m_Opened.push_back(url);
    return !m_bFail;
}

} // namespace platform
