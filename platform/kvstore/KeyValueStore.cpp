// The default folder of saved data: the program's data folder.
#include "kvstore/KeyValueStore.h"

#include "device/DeviceInfo.h"

namespace platform {

std::string defaultDataDirectory()
{
    return DeviceInfo::defaultDataDirectory();
}

} // namespace platform
