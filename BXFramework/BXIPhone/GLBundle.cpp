// Resource lookup in the bundle folders.
#include "GLBundle.h"

#include "device/DeviceInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

namespace {

// Finds resource files by name in an ordered list of folders and reads them whole. pathOf walks
// the folders through findPath and notes a name that none of them held; readBlock opens the path
// pathOf gives, and readFile copies that block into a vector. localizedString goes to findPath
// directly, so an absent strings file is not noted. The folder list and the record of missing
// names are statics built on first use; only the record has a lock, so the folders must not change
// while another thread looks names up.
std::vector<std::string>& searchPath()
{
    static std::vector<std::string> directories = platform::DeviceInfo::bundleSearchPath();
    return directories;
}

// Names that no folder held. Sounds may be opened off the main thread, hence the lock.
struct MissingRecord {
    std::mutex lock;
    std::vector<std::string> names;
};

MissingRecord& missingRecord()
{
    static MissingRecord record;
    return record;
}

void recordMissing(const char* pName)
{
    MissingRecord& record = missingRecord();
    std::lock_guard<std::mutex> guard(record.lock);
    // The linear search keeps each name once and in the order first asked, which a sorted set
    // would lose.
    if (std::find(record.names.begin(), record.names.end(), pName) == record.names.end())
        record.names.emplace_back(pName);
}

} // namespace

void GLBundle::setDirectories(std::vector<std::string> directories) { searchPath() = std::move(directories); }

// The new folder is searched last, so a file of the same name in an earlier folder wins.
void GLBundle::addDirectory(const std::string& directory) { searchPath().push_back(directory); }

const std::vector<std::string>& GLBundle::directories() { return searchPath(); }

namespace {

// The path of the first folder's file of that name, or empty.
std::string findPath(const char* pName)
{
    std::error_code error;
    // With no folders at all the name itself is tried as a path, relative to the working directory
    // unless absolute.
    if (searchPath().empty()) {
        if (std::filesystem::is_regular_file(pName, error))
            return pName;
    } else {
        for (const std::string& directory : searchPath()) {
            std::filesystem::path path = std::filesystem::path(directory) / pName;
            // The error_code form does not throw for a folder that is absent or cannot be read; it
            // counts as no match.
            if (std::filesystem::is_regular_file(path, error))
                return path.string();
        }
    }
    return {};
}

} // namespace

std::string GLBundle::pathOf(const char* pName)
{
    if (!pName || !*pName)
        return {};
    std::string path = findPath(pName);
    if (path.empty())
        recordMissing(pName);
    return path;
}

std::string GLBundle::localizedString(const char* pKey)
{
    const std::string key = pKey != nullptr ? pKey : "";
    std::ifstream file(findPath(STRINGS_FILE));
    std::string line;
    while (std::getline(file, line)) {
        // "key" = "value";
        const std::string quotedKey = "\"" + key + "\"";
        // Both quotes are part of the comparison, so the key OK does not match a line for OKAY.
        if (line.compare(0, quotedKey.size(), quotedKey) != 0)
            continue;
        // For "OK" = "Yes"; the equals sign is at 5, open is 7 and close is 11, so the 3
        // characters from 8 are returned.
        const size_t open = line.find('"', line.find('=', quotedKey.size()));
        const size_t close = line.rfind('"');
        if (open != std::string::npos && close > open)
            return line.substr(open + 1, close - open - 1);
    }
    return key;
}

std::vector<std::string> GLBundle::missingNames()
{
    MissingRecord& record = missingRecord();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.names;
}

void GLBundle::clearMissingNames()
{
    MissingRecord& record = missingRecord();
    std::lock_guard<std::mutex> guard(record.lock);
    record.names.clear();
}

std::unique_ptr<uint8_t[]> GLBundle::readBlock(const char* pName, size_t& nSize, size_t nMaxSize)
{
    nSize = 0;
    const std::string path = pathOf(pName);
    if (path.empty())
        return nullptr;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return nullptr;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return nullptr;
    const long nLength = std::ftell(file.get());
    if (nLength < 0 || static_cast<unsigned long>(nLength) > nMaxSize || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return nullptr;
    // An empty file still gets a non-null block of length 0, which is how callers tell it from a
    // failure.
    auto pBlock = std::make_unique<uint8_t[]>(static_cast<size_t>(nLength));
    if (nLength > 0 && std::fread(pBlock.get(), 1, static_cast<size_t>(nLength), file.get()) != static_cast<size_t>(nLength))
        return nullptr;
    // Set only after a full read, so each failing return leaves the size at 0.
    nSize = static_cast<size_t>(nLength);
    return pBlock;
}

bool GLBundle::readFile(const char* pName, std::vector<uint8_t>& bytes, size_t nMaxSize)
{
    size_t nSize = 0;
    const std::unique_ptr<uint8_t[]> pBlock = readBlock(pName, nSize, nMaxSize);
    if (!pBlock) {
        bytes.clear();
        return false;
    }
    bytes.assign(pBlock.get(), pBlock.get() + nSize);
    return true;
}
