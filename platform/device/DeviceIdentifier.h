// The device's identifier for the social service: 40 lowercase hexadecimal digits made once from
// the system's random source and kept in the data folder, so that it survives restarts and
// moves with --data-dir. It is never derived from the machine's own id.
#pragma once

#include <string>

namespace platform {

class DeviceIdentifier {
public:
    // The identifier kept in the current data folder, made and stored there first when it has
    // none (or a damaged one). "" only when no random bytes could be had.
    static std::string current();
    // The same for a given folder (created when missing). The file is written whole or not at all:
    // when it cannot be stored (a full disk), or cannot be read (a read error is no missing file:
    // it is left as it is), or the folder is not the user's own (DeviceInfo::makePrivateDirectory;
    // nothing in it is read then), the identifier made serves the rest of the run, the same at
    // every call, and the reason is logged once.
    static std::string inDirectory(const std::string& directory);

    static constexpr const char* kFileName = "device-identifier";
    static constexpr size_t kDigits = 40;
    // 40 lowercase hexadecimal digits.
    static bool isWellFormed(const std::string& text);
};

} // namespace platform
