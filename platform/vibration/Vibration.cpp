// The desktop's vibration: a shared do-nothing instance.
#include "vibration/Vibration.h"

namespace platform {

DesktopVibration& DesktopVibration::instance()
{
    static DesktopVibration vibration;
    return vibration;
}

} // namespace platform
