// The user's named folders (pictures, music) as the XDG user-folder list gives them.
#pragma once

#include <string>

namespace platform {

// $KEY (e.g. XDG_MUSIC_DIR), else KEY in the user's folder list ($XDG_CONFIG_HOME/user-dirs.dirs,
// ~/.config by default; a path relative to $HOME or absolute), else ~/fallbackName; empty when
// there is no home either.
std::string userFolder(const char* key, const char* fallbackName);

} // namespace platform
