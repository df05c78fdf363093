// The challenge record reader over arbitrary file contents: a record or nothing, never a crash;
// a record read is written back and read again.
#include "Challenge/VRChallengeService.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

const std::string& scratch()
{
    static const std::string s_path =
        (std::filesystem::temp_directory_path() / ("vr-challenge-fuzz-" + std::to_string(::getpid()) + ".xml")).string();
    return s_path;
}

struct Cleanup {
    ~Cleanup() { std::remove(scratch().c_str()); }
} s_cleanup;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(scratch().c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    platform::Ref<VRChallengeToUser> record = VRChallengeService::readChallengeToUserFromFile(scratch());
    if (!record)
        return 0;
    (void)record->formattedResultDescription();
    if (!VRChallengeService::writeChallengeToUserToFile(scratch(), *record))
        return 0;
    platform::Ref<VRChallengeToUser> again = VRChallengeService::readChallengeToUserFromFile(scratch());
    if (!again || again->toResourceArrayXml() != record->toResourceArrayXml())
        __builtin_trap();  // what was written must read back as it was
    return 0;
}
