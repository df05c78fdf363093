// One song of the player's music, as a picker hands it over and the music player queues it.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct MediaItem {
    std::string m_sPath;   // the song's file
    std::string m_sTitle;  // its tag's title, else the file's name
};

using MediaItemCollection = std::vector<MediaItem>;

} // namespace platform
