// The friendship mark beside a player: shown only when the local user follows that player.
#pragma once

#include "ui/ImageView.h"

class VRUser;

class VRUserRelationshipIndicator : public platform::ui::ImageView {
    PLATFORM_OBJECT_CLASS()
public:
    VRUserRelationshipIndicator() = default;
    // Null hides the mark.
    void setUser(VRUser* user);
};
