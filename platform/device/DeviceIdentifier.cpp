// The kept device identifier: read, else made from getrandom() and written whole.
#include "device/DeviceIdentifier.h"

#include "device/DeviceInfo.h"
#include "files/OwnFile.h"
#include "files/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <sys/random.h>
#include <sys/stat.h>

namespace platform {

namespace {

std::mutex g_identifierMutex;

// Identifiers made this run for folders that could not keep them, by folder; guarded by g_identifierMutex.
std::map<std::string, std::string>& unkept()
{
    static auto* s_pUnkept = new std::map<std::string, std::string>();
    return *s_pUnkept;
}

// The first line the file holds; nothing when there is no file. A read that fails is no missing
// file: bFailed, with the reason.
std::optional<std::string> readKept(const std::string& path, bool& bFailed, std::string& reason)
{
    bFailed = false;
    struct stat status{};
    if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT)
        return std::nullopt;
    std::string text;
    if (!WholeFile::readRegular(path, text, &reason)) {
        bFailed = true;
        return std::nullopt;
    }
    const size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// 40 hexadecimal digits of the system's random source; "" when it gives none.
std::string makeIdentifier()
{
    unsigned char bytes[DeviceIdentifier::kDigits / 2];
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
    return identifier;
}

} // namespace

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
    const std::lock_guard<std::mutex> lock(g_identifierMutex);
    if (const auto found = unkept().find(directory); found != unkept().end())
        return found->second;
    const std::string path = directory + "/" + kFileName;
    std::string reason;
    const bool bPrivate = DeviceInfo::makePrivateDirectory(directory, &reason);
    bool bUnread = false;
    if (bPrivate) {
        const std::optional<std::string> kept = readKept(path, bUnread, reason);
        if (kept && isWellFormed(*kept))
            return *kept;
    }
    const std::string identifier = makeIdentifier();
    if (identifier.empty())
        return identifier;
    // Readable by the user alone. A damaged file is replaced only by a whole identifier; one that
    // could not be read is no missing one and stays as it is, and a link, a hard link, a pipe or a
    // device put in its place is not ours and is left alone (OwnFile).
    if (bUnread)
        reason += "; it is left as it is";
    else if (bPrivate && OwnFile::write(path, identifier + "\n", &reason, 0600))
        return identifier;
    std::fprintf(stderr, "device identifier: not kept: %s; this run uses one of its own\n", reason.c_str());
    unkept()[directory] = identifier;
    return identifier;
}

} // namespace platform
