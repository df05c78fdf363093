// The keyboard's size from its notification.
#include "NSCategories/VRWindowCategory.h"

#include "NSCategories/VRDeviceVersion.h"
#include "ui/Keyboard.h"
#include "ui/Properties.h"

namespace VRWindowCategory {

platform::ui::Size VRgetKeyboardSize(const platform::Dictionary* userInfo)
{
    using namespace platform::ui;
    if (userInfo == nullptr)
        return {0, 0};
    // The frame at the end from 3.2 on, the older bounds before; the other when one is absent.
    const bool bNewer = is3Point2SystemVersion();
    for (const char* key : {bNewer ? KEYBOARD_FRAME_END_KEY : KEYBOARD_BOUNDS_KEY, bNewer ? KEYBOARD_BOUNDS_KEY : KEYBOARD_FRAME_END_KEY}) {
        Rect rect;
        if (platform::Object* value = userInfo->get(key))
            if (propertyValue(value, rect))
                return rect.size;
    }
    return {0, 0};
}

} // namespace VRWindowCategory
