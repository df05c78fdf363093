// The user's named folders.
#include "device/UserFolder.h"
#include "device/EnvironmentVariable.h"
#include "files/WholeFile.h"

#include <cstddef>
#include <cstdlib>
#include <sstream>

namespace platform {

namespace {

// Largest user-dirs.dirs read, in bytes; the file is a dozen short lines.
constexpr size_t kMaxUserDirsSize = 64u << 10;

// KEY="$HOME/Music" in user-dirs.dirs (a path relative to $HOME, or absolute).
std::string fromUserDirs(const std::string& key, const std::string& home)
{
    std::string config = environmentVariable("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty())
        config = home + "/.config";
    // Read as a regular file only, and without waiting: a pipe there would hold the start.
    std::string text;
    if (!WholeFile::readRegular(config + "/user-dirs.dirs", text, nullptr, kMaxUserDirsSize))
        return "";
    std::istringstream file(text);
    std::string line;
    const std::string prefix = key + "=";
    while (std::getline(file, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            return home.empty() ? "" : home + value.substr(5);
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return "";
}

} // namespace

std::string userFolder(const char* key, const char* fallbackName)
{
    const std::string direct = environmentVariable(key);
    if (!direct.empty())
        return direct;
    const std::string home = environmentVariable("HOME");
    const std::string listed = fromUserDirs(key, home);
    if (!listed.empty())
        return listed;
    return home.empty() ? "" : home + "/" + fallbackName;
}

} // namespace platform
