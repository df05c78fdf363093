// The user row.
#include "PageControllers/Profile/VRUserCell.h"

#include "USer/VRUser.h"

#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRUserCell::staticClass()
{
    static const ClassInfo& s_class = *[] {
        ClassInfo* cls = ClassInfo::define<VRUserCell>("VRUserCell", VRTableCellHelper::staticClass());
        cls->action<&VRUserCell::setProfilePictureView>("setProfilePictureView:");
        cls->action<&VRUserCell::setNameLabel>("setNameLabel:");
        cls->action<&VRUserCell::setLastPlayedGameLabel>("setLastPlayedGameLabel:");
        cls->action<&VRUserCell::setGamerScoreLabel>("setGamerScoreLabel:");
        cls->action<&VRUserCell::setOnlineLabel>("setOnlineLabel:");
        cls->action<&VRUserCell::setRelationshipDescription>("setRelationshipDescription:");
        cls->action<&VRUserCell::setRelationshipIndicator>("setRelationshipIndicator:");
        cls->action<&VRUserCell::setVarodScoreIconImageView>("setVarodScoreIconImageView:");
        cls->action<&VRUserCell::setPresenceIcon>("setPresenceIcon:");
        return cls;
    }();
    return s_class;
}

void VRUserCell::onResourceChanged(Object* resource)
{
    auto* user = dynamic_cast<VRUser*>(resource);
    if (user == nullptr)
        return;
    if (mNameLabel)
        mNameLabel->setText(user->name().value_or(""));
    if (mProfilePictureView)
        mProfilePictureView->useProfilePictureFromUser(user);
    if (mGamerScoreLabel)
        mGamerScoreLabel->setText(std::to_string(user->gamerScore()));
    std::string word;
    if (user->online()) {
        if (mOnlineLabel)
            mOnlineLabel->setHidden(false);
        word = "playing";
    } else {
        if (mOnlineLabel)
            mOnlineLabel->setHidden(true);
        word = user->isLocalUser() ? "You are playing" : "Last played";
    }
    if (mLastPlayedGameLabel)
        mLastPlayedGameLabel->setText(word + " " + user->lastPlayedGameName().value_or(""));
    if (mRelationshipIndicator)
        mRelationshipIndicator->setUser(user);
}

void VRUserCell::setEditing(bool bEditing, bool bAnimated)
{
    VRTableCellHelper::setEditing(bEditing, bAnimated);
    const double alpha = bEditing ? 0.0 : 1.0;
    if (mVarodScoreIconImageView)
        mVarodScoreIconImageView->setAlpha(alpha);
    if (mGamerScoreLabel)
        mGamerScoreLabel->setAlpha(alpha);
}

namespace {
// Registered before main: the lists load it as "User".
const bool s_bRegistered = (VRUserCell::staticClass(), true);
} // namespace
