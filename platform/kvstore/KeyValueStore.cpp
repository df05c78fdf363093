// The default folder of saved data, and the changes a program could not make.
#include "kvstore/KeyValueStore.h"

#include "device/DeviceInfo.h"

#include <cstdio>

namespace platform {

void KeyValueStore::changeNotMade(const std::string& key)
{
    // insert() reports true only for a key not yet in the set, so a key whose change fails again
    // is neither printed nor counted a second time.
    if (m_NotMade.insert(key).second)
        std::fprintf(stderr, "saved data: \"%s\" could not be read, so the change this program meant to make of it is "
                     "not made\n", key.c_str());
}

bool KeyValueStore::sayChangesNotMade(const std::string& where) const
{
    if (m_NotMade.empty())
        return true;
    std::string keys;
    // The separator depends on whether the list is still empty: keys a and b give "a", "b". The
    // set keeps them sorted.
    for (const std::string& key : m_NotMade)
        keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
    std::fprintf(stderr, "saved data: %zu change(s) of values in %s could not be made, their values unread, and are "
                 "lost: %s\n", m_NotMade.size(), where.c_str(), keys.c_str());
    return false;
}

std::string defaultDataDirectory()
{
    return DeviceInfo::defaultDataDirectory();
}

} // namespace platform
