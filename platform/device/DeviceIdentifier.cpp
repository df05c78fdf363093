// The kept device identifier: read, else made from getrandom() and written atomically.
#include "device/DeviceIdentifier.h"

#include "device/DeviceInfo.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/random.h>
#include <unistd.h>

namespace platform {

bool DeviceIdentifier::isWellFormed(const std::string& text)
{
    if (text.size() != kDigits)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::string DeviceIdentifier::current()
{
    return inDirectory(DeviceInfo::current().m_sDataDirectory);
}

std::string DeviceIdentifier::inDirectory(const std::string& directory)
{
    const std::string path = directory + "/" + kFileName;
    {
        std::ifstream in(path);
        std::string kept;
        if (in && std::getline(in, kept) && isWellFormed(kept))
            return kept;
    }
    unsigned char bytes[kDigits / 2];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got <= 0)
            return "";
        filled += static_cast<size_t>(got);
    }
    std::string identifier;
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char b : bytes) {
        identifier += kHex[b >> 4];
        identifier += kHex[b & 0x0f];
    }
    // Written beside and renamed over, so a crash never leaves half an identifier behind. When
    // the folder cannot be written the identifier still serves this run.
    if (DeviceInfo::makeDirectories(directory)) {
        const std::string temporary = path + ".new";
        {
            std::ofstream out(temporary, std::ios::trunc);
            out << identifier << "\n";
        }
        if (std::rename(temporary.c_str(), path.c_str()) != 0)
            ::unlink(temporary.c_str());
    }
    return identifier;
}

} // namespace platform
