// The pictures folder.
#include "ui/PictureFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform::ui::PictureFolder {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" in user-dirs.dirs (a path relative to $HOME, or absolute).
std::string fromUserDirs(const std::string& home)
{
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty())
        config = home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            return home.empty() ? "" : home + value.substr(5);
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return "";
}

bool isPicture(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

} // namespace

std::string defaultPath()
{
    const std::string direct = environment("XDG_PICTURES_DIR");
    if (!direct.empty())
        return direct;
    const std::string home = environment("HOME");
    const std::string listed = fromUserDirs(home);
    if (!listed.empty())
        return listed;
    return home.empty() ? "" : home + "/Pictures";
}

std::vector<std::string> pictures(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && isPicture(it->path()))
            found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    if (found.size() > MAX_PICTURES)
        found.resize(MAX_PICTURES);
    return found;
}

} // namespace platform::ui::PictureFolder
