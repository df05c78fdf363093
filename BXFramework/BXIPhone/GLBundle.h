// The application bundle: the folders that hold the pictures, fonts and other resource
// files, searched in order, and whole-file reads by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GLBundle {
public:
    static constexpr size_t kMaxFileSize = 64u << 20; // bytes; far above any resource of ours

    // Replaces the search folders. Until folders are set, the bundle searches the device's
    // bundle search path (DeviceInfo::bundleSearchPath): the folders of $RAVELMOOR_BUNDLE_DIR (separated by ':'), the build's generated
    // bundle, then "resources" beside the executable.
    static void setDirectories(std::vector<std::string> directories);
    static void addDirectory(const std::string& directory);
    static const std::vector<std::string>& directories();

    // The whole file of that name from the first folder that has it. False when no folder has
    // a readable file of that name, or when it is larger than nMaxSize bytes.
    static bool readFile(const char* pName, std::vector<uint8_t>& bytes, size_t nMaxSize = kMaxFileSize);
    // The same, as an owned block of nSize bytes: null when readFile would fail, a block of 0
    // bytes for an empty file.
    static std::unique_ptr<uint8_t[]> readBlock(const char* pName, size_t& nSize, size_t nMaxSize = kMaxFileSize);

    // The path of the first folder's file of that name, or empty. An empty answer records the
    // name as missing.
    static std::string pathOf(const char* pName);

    // The application's text for a key: the value of the line "key" = "value"; in the bundle's
    // strings file, else the key itself (no strings file is no missing resource).
    static constexpr const char* STRINGS_FILE = "Localizable.strings";
    static std::string localizedString(const char* pKey);

    // Every name asked for that no folder held, each once, in the order first asked. A run that
    // loads the whole game must end with none.
    static std::vector<std::string> missingNames();
    static void clearMissingNames();
};
