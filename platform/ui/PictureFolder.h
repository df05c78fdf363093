// The player's pictures folder: where the image picker looks, and the PNG and JPEG files in it.
#pragma once

#include <string>
#include <vector>

namespace platform::ui {

namespace PictureFolder {

// $XDG_PICTURES_DIR, else the pictures folder of the user's XDG folder list
// ($XDG_CONFIG_HOME/user-dirs.dirs, ~/.config by default), else ~/Pictures.
std::string defaultPath();
// The folder's PNG and JPEG files (by their extensions, any case), sorted by name; none when the
// folder cannot be read. At most MAX_PICTURES.
inline constexpr size_t MAX_PICTURES = 500;
std::vector<std::string> pictures(const std::string& folder);

} // namespace PictureFolder

} // namespace platform::ui
