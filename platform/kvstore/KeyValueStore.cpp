// The default folder of saved data, after the XDG base-directory rules.
#include "kvstore/KeyValueStore.h"

#include <cstdlib>

namespace platform {

std::string defaultDataDirectory()
{
    const char* pData = std::getenv("XDG_DATA_HOME");
    // A relative XDG path is invalid by the rules and must be ignored.
    if (pData != nullptr && pData[0] == '/')
        return std::string(pData) + "/ravelmoor";
    const char* pHome = std::getenv("HOME");
    if (pHome == nullptr || pHome[0] == '\0')
        return {};
    return std::string(pHome) + "/.local/share/ravelmoor";
}

} // namespace platform
