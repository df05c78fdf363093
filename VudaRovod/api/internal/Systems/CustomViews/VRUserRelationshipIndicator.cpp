// The friendship mark.
#include "CustomViews/VRUserRelationshipIndicator.h"

#include "ImageManagement/VRImageLoader.h"
#include "USer/VRUser.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// An image view that sets its own picture and visibility from one question put to a user object.
// The answer is read once, in setUser, so a later change in the relationship shows only after
// another call.
const ClassInfo& VRUserRelationshipIndicator::staticClass()
{
    return defineClassOnce<VRUserRelationshipIndicator, ImageView>("VRUserRelationshipIndicator", [](ClassInfo& cls) {
        cls.action<&VRUserRelationshipIndicator::setUser>("setUser:");
    });
}

namespace {
// Registered before main: interface files name the class.
const bool s_bVRUserRelationshipIndicatorRegistered = (VRUserRelationshipIndicator::staticClass(), true);
} // namespace

void VRUserRelationshipIndicator::setUser(VRUser* user)
{
    (void)s_bVRUserRelationshipIndicatorRegistered;
    if (user != nullptr && user->followedByLocalUser()) {
        setImage(VRImageLoader::loadImage("VRFriendshipIndicatorFollowedByLocalUser.png"));
        setHidden(false);
    } else {
        // The picture is dropped as well as hidden, so an indicator reused for another player
        // keeps nothing from the last one.
        setImage(nullptr);
        setHidden(true);
    }
}
