// The tracker songs of Debian's game-data packages (scripts/fetch-modules unpacks them) for the
// tests and benchmarks that play real music: found under RAVELMOOR_MODULES, else build/modules of
// the source tree (of the working directory for a benchmark); none when they were not fetched.
#pragma once

#include "MusicTestSupport.h"

#include "music/CodecIT.h"
#include "music/CodecMOD.h"
#include "music/CodecS3M.h"
#include "music/CodecXM.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace musictest {

using DescribeSong = const ZVON::ZVON_CODEC_DESCRIPTION_EX* (*)();

template <ZVON::ZVON_CODEC_DESCRIPTION_EX* (*Describe)()>
const ZVON::ZVON_CODEC_DESCRIPTION_EX* describeCodec()
{
    return Describe();
}

struct RealSong {
    std::string sName;       // the file's name
    std::string sPath;
    DescribeSong describe;   // its codec's description
    Bytes aBytes;
};

inline std::filesystem::path modulesRoot()
{
    if (const char* folder = std::getenv("RAVELMOOR_MODULES")) {
        return folder;
    }
#ifdef RAVELMOOR_SOURCE_DIR
    return std::filesystem::path(RAVELMOOR_SOURCE_DIR) / "build/modules";
#else
    return "build/modules";
#endif
}

inline Bytes readSongFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The codec of a tracker song by its signature (the packages' names do not always tell: one of
// their ".mod" songs is an XM); null for another file.
inline DescribeSong describeBySignature(const Bytes& bytes)
{
    auto at = [&](size_t offset, const char* text) {
        const size_t n = std::strlen(text);
        return bytes.size() >= offset + n && std::memcmp(bytes.data() + offset, text, n) == 0;
    };
    if (at(0, "Extended Module: ")) {
        return &describeCodec<&ZVON::CodecXM::getDescriptionEx>;
    }
    if (at(0, "IMPM")) {
        return &describeCodec<&ZVON::CodecIT::getDescriptionEx>;
    }
    if (at(44, "SCRM")) {
        return &describeCodec<&ZVON::CodecS3M::getDescriptionEx>;
    }
    const bool mod = at(1080, "M.K.") || at(1080, "M!K!") || at(1080, "FLT4") || at(1080, "6CHN") || at(1080, "8CHN");
    return mod ? &describeCodec<&ZVON::CodecMOD::getDescriptionEx> : nullptr;
}

// The songs found, sorted by name: every one, or those named in only.
inline std::vector<RealSong> realSongs(const std::vector<std::string>& only = {})
{
    std::vector<RealSong> songs;
    std::error_code error;
    const std::filesystem::path root = modulesRoot();
    if (!std::filesystem::is_directory(root, error)) {
        return songs;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        std::string extension = entry.path().extension().string();
        for (char& c : extension) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        const bool tracker = extension == ".mod" || extension == ".s3m" || extension == ".xm" || extension == ".zik" ||
            extension == ".it";
        if (!tracker || !entry.is_regular_file(error) ||
            (!only.empty() && std::find(only.begin(), only.end(), name) == only.end())) {
            continue;
        }
        Bytes bytes = readSongFile(entry.path());
        if (const DescribeSong describe = describeBySignature(bytes)) {
            songs.push_back({name, entry.path().string(), describe, std::move(bytes)});
        }
    }
    std::sort(songs.begin(), songs.end(), [](const RealSong& a, const RealSong& b) { return a.sName < b.sName; });
    return songs;
}

} // namespace musictest
