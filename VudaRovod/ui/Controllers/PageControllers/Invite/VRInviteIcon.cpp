// The invitation pages' icon.
#include "PageControllers/Invite/VRInviteIcon.h"

#include "ImageManagement/VRImageLoader.h"

namespace VRInviteIcon {

// Gives the invitation pages' icon and frame their common look. Either pointer may be null, and a
// frame that has no image is left alone.
void prepare(VRImageView* icon, platform::ui::ImageView* frame)
{
    if (frame != nullptr && frame->image() != nullptr)
        frame->setImage(frame->image()->stretchable(21, 19));
    if (icon != nullptr) {
        icon->setUnframed(true);
        icon->setDefaultImage(VRImageLoader::loadImage("VRDefaultInviteIcon.png").get());
        icon->setShouldScaleImageToFillRect(false);
    }
}

} // namespace VRInviteIcon
