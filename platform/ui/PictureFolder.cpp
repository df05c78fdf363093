// The pictures folder.
#include "ui/PictureFolder.h"

#include "device/UserFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace platform::ui::PictureFolder {

namespace {

// Lists the picture files directly inside a folder, judging them by extension and not by content,
// and names the folder to use by default. Subfolders are not entered.
bool isPicture(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

} // namespace

std::string defaultPath()
{
    return userFolder("XDG_PICTURES_DIR", "Pictures");
}

std::vector<std::string> pictures(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    // With error codes nothing throws for an unreadable folder: the loop just ends. An entry whose
    // type cannot be read is skipped, as increment then overwrites error.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && isPicture(it->path()))
            found.push_back(it->path().string());
    }
    // Directory order is unspecified, so sorting comes first to make the cut keep the earliest
    // names.
    std::sort(found.begin(), found.end());
    if (found.size() > MAX_PICTURES)
        found.resize(MAX_PICTURES);
    return found;
}

} // namespace platform::ui::PictureFolder
