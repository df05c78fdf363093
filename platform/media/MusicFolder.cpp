// The music folder.
#include "media/MusicFolder.h"

#include "device/UserFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace platform::MusicFolder {

// Finds the music folder and lists a folder's contents for browsing. Listing runs in two passes:
// the directory is scanned into folders and songs by name and kind alone, then both are sorted and
// the songs are opened through the reader until the limit is reached. Folders therefore take their
// places ahead of songs.
std::string defaultPath()
{
    return userFolder("XDG_MUSIC_DIR", "Music");
}

bool isSong(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    // tolower is undefined for negative values, so each byte goes through unsigned char; ".MP3"
    // then matches ".mp3".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* const kSongs[] = {".mp3", ".mp2", ".ogg", ".oga", ".flac", ".wav", ".aif", ".aiff", ".aifc",
                                         ".mod", ".s3m", ".xm", ".it"};
    return std::any_of(std::begin(kSongs), std::end(kSongs), [&](const char* song) { return ext == song; });
}

std::vector<Entry> list(const std::string& folder, SongReader& reader, std::string* pError)
{
    std::vector<Entry> folders;
    std::vector<Entry> songs;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error && pError != nullptr)
        *pError = error.message();
    for (std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code kindError;
        Entry entry;
        entry.m_sPath = it->path().string();
        entry.m_sName = name;
        // The error_code overloads return false instead of throwing, so an entry that vanishes
        // during the scan is just left out.
        if (it->is_directory(kindError)) {
            entry.m_bFolder = true;
            folders.push_back(std::move(entry));
        } else if (isSong(name) && it->is_regular_file(kindError)) {
            // Only regular files: opening a named pipe waits for a writer, a device for its data.
            songs.push_back(std::move(entry));
        }
    }
    const auto byName = [](const Entry& a, const Entry& b) { return a.m_sName < b.m_sName; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(songs.begin(), songs.end(), byName);
    std::vector<Entry> entries = std::move(folders);
    for (Entry& song : songs) {
        // With 480 folders, only the first 20 songs by name are read and listed.
        if (entries.size() >= MAX_ENTRIES)
            break;
        // Only the songs kept are opened: a huge folder costs no more than MAX_ENTRIES reads.
        const SongInfo info = reader.read(song.m_sPath);
        song.m_bReadable = info.m_bReadable;
        song.m_sReason = info.m_sReason;
        song.m_sTitle = info.m_sTitle.empty() ? song.m_sName : info.m_sTitle;
        entries.push_back(std::move(song));
    }
    // Only folders can exceed the limit here, since the loop above stops adding songs at it.
    if (entries.size() > MAX_ENTRIES)
        entries.resize(MAX_ENTRIES);
    return entries;
}

} // namespace platform::MusicFolder
