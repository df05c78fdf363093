// The invitation pages' icon: the invitation's picture in a stretched frame.
#pragma once

#include "ImageManagement/VRImageView.h"

#include "ui/ImageView.h"

namespace VRInviteIcon {

// Prepares the views an interface file wired (either may be null): the frame's own picture
// stretched around the icon, and the icon unframed, drawn at its size, with the default invite
// picture until the invitation's own loads.
void prepare(VRImageView* icon, platform::ui::ImageView* frame);

} // namespace VRInviteIcon
