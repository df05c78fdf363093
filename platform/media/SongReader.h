// What a song file says of itself before it is played: whether the audio engine opens it, its
// title, or why it cannot be played. The engine's reader sits above platform and is handed in.
#pragma once

#include <string>

namespace platform {

struct SongInfo {
    bool m_bReadable = false;
    std::string m_sTitle;   // the tag's title; empty when the file has none
    std::string m_sReason;  // why it cannot be played (when not readable)
};

class SongReader {
public:
    virtual ~SongReader() = default;
    virtual SongInfo read(const std::string& path) = 0;
};

} // namespace platform
