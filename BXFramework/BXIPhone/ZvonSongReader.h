// The music picker's song reader on the audio engine: a song is readable when the engine opens
// it as a stream; its title is the first title tag (TITLE, TIT2 or TT2, any case) read by the
// engine's tag reader, an ID3v1 title only when the file has no other. Its audio system mixes
// nowhere; it is made at the first read.
#pragma once

#include "media/SongReader.h"

namespace ZVON {
class System;
}

class ZvonSongReader final : public platform::SongReader {
public:
    ZvonSongReader() = default;
    ~ZvonSongReader() override;
    ZvonSongReader(const ZvonSongReader&) = delete;
    ZvonSongReader& operator=(const ZvonSongReader&) = delete;

    platform::SongInfo read(const std::string& path) override;

private:
    ZVON::System* m_pSystem = nullptr;  // owned; null until the first read or when it cannot start
};
