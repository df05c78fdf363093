// The keyboard's size from its notification.
#include "NSCategories/VRWindowCategory.h"

#include "ui/Keyboard.h"
#include "ui/Properties.h"

namespace VRWindowCategory {

platform::ui::Size VRgetKeyboardSize(const platform::Dictionary* userInfo)
{
    using namespace platform::ui;
    if (userInfo == nullptr)
        return {0, 0};
    for (const char* key : {KEYBOARD_FRAME_END_KEY, KEYBOARD_BOUNDS_KEY}) {
        Rect rect;
        if (platform::Object* value = userInfo->get(key))
            if (propertyValue(value, rect))
                return rect.size;
    }
    return {0, 0};
}

} // namespace VRWindowCategory
