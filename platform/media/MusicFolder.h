// The player's music folder: where the music picker starts, and what one of its folders holds
// (the sub-folders, then the songs, each sorted by name).
#pragma once

#include "media/SongReader.h"

#include <string>
#include <vector>

namespace platform {

namespace MusicFolder {

// $XDG_MUSIC_DIR, else the music folder of the user's folder list, else ~/Music.
std::string defaultPath();

// A song by its extension (any case): the files the audio engine plays, MP3, Ogg Vorbis, FLAC,
// WAV, AIFF and the tracker songs MOD, S3M, XM and IT.
bool isSong(const std::string& path);

struct Entry {
    bool m_bFolder = false;
    std::string m_sPath;
    std::string m_sName;    // the file's or folder's name
    std::string m_sTitle;   // songs: the tag's title, else the file's name
    bool m_bReadable = true;
    std::string m_sReason;  // songs that cannot be played: why
};

// The folder's visible sub-folders, then its songs (regular files, or links to them, named as
// songs) as the reader describes them; at most
// MAX_ENTRIES. Empty when the folder cannot be read (error then says why, when given).
inline constexpr size_t MAX_ENTRIES = 500;
std::vector<Entry> list(const std::string& folder, SongReader& reader, std::string* pError = nullptr);

} // namespace MusicFolder

} // namespace platform
