// The user row.
#include "PageControllers/Profile/VRUserCell.h"

#include "CustomViews/VRCountText.h"

#include "ImageManagement/VRImageLoader.h"
#include "USer/VRUser.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"

using namespace platform;
using namespace platform::ui;

// Fills a list row from a player's record and adds a variant with a checkbox. A new resource
// reaches onResourceChanged, which writes the name, picture, score, online mark, last game and
// relationship into whichever outlets the interface file connected. Editing mode only fades the
// score parts, while the selectable row keeps its checked state apart from the player shown. Each
// outlet may be missing, so it is tested before use.
const ClassInfo& VRUserCell::staticClass()
{
    return defineClassOnce<VRUserCell, VRTableCellHelper>("VRUserCell", [](ClassInfo& cls) {
        cls.action<&VRUserCell::setProfilePictureView>("setProfilePictureView:");
        cls.action<&VRUserCell::setNameLabel>("setNameLabel:");
        cls.action<&VRUserCell::setLastPlayedGameLabel>("setLastPlayedGameLabel:");
        cls.action<&VRUserCell::setGamerScoreLabel>("setGamerScoreLabel:");
        cls.action<&VRUserCell::setOnlineLabel>("setOnlineLabel:");
        cls.action<&VRUserCell::setRelationshipDescription>("setRelationshipDescription:");
        cls.action<&VRUserCell::setRelationshipIndicator>("setRelationshipIndicator:");
        cls.action<&VRUserCell::setVarodScoreIconImageView>("setVarodScoreIconImageView:");
        cls.action<&VRUserCell::setPresenceIcon>("setPresenceIcon:");
    });
}

// A resource that is not a VRUser leaves the row as it was.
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
        VRCountText::show(*mGamerScoreLabel, user->gamerScore());
    std::string word;
    // The online label is set in both branches, so a row given another player does not keep the
    // previous one's mark.
    if (user->online()) {
        if (mOnlineLabel)
            mOnlineLabel->setHidden(false);
        word = "playing";
    } else {
        if (mOnlineLabel)
            mOnlineLabel->setHidden(true);
        // For a game named Chess the line reads "playing Chess" when online; when offline it is
        // "You are playing Chess" for the local user and "Last played Chess" for others.
        word = user->isLocalUser() ? "You are playing" : "Last played";
    }
    if (mLastPlayedGameLabel)
        mLastPlayedGameLabel->setText(word + " " + user->lastPlayedGameName().value_or(""));
    if (mRelationshipIndicator)
        mRelationshipIndicator->setUser(user);
}

// Alpha is used rather than hiding, so setHidden states stay untouched, and leaving editing mode
// restores full opacity. The change is applied directly, whatever bAnimated says.
void VRUserCell::setEditing(bool bEditing, bool bAnimated)
{
    VRTableCellHelper::setEditing(bEditing, bAnimated);
    const double alpha = bEditing ? 0.0 : 1.0;
    if (mVarodScoreIconImageView)
        mVarodScoreIconImageView->setAlpha(alpha);
    if (mGamerScoreLabel)
        mGamerScoreLabel->setAlpha(alpha);
}

const ClassInfo& VRSelectableUserCell::staticClass()
{
    return defineClassOnce<VRSelectableUserCell, VRUserCell>("VRSelectableUserCell", [](ClassInfo& cls) {
        cls.action<&VRSelectableUserCell::setCheckbox>("setCheckbox:");
        // Written by hand because the flag travels as a Number object: zero, null or an object of
        // another type means unchecked, and "checked" boxes the flag again on the way out.
        cls.addAction(Selector::named("setChecked:"), [](Object& self, Object* value, Object*) {
            const auto* number = dynamic_cast<const Number*>(value);
            static_cast<VRSelectableUserCell&>(self).setChecked(number != nullptr && number->integerValue() != 0);
            return Ref<Object>();
        });
        cls.addAction(Selector::named("checked"), [](Object& self, Object*, Object*) {
            return Ref<Object>(Number::fromBool(static_cast<VRSelectableUserCell&>(self).checked()));
        });
    });
}

// The state is stored before the checkbox is looked at, so the row remembers it even when no
// checkbox is connected.
void VRSelectableUserCell::setChecked(bool bChecked)
{
    mChecked = bChecked;
    if (mCheckbox)
        mCheckbox->setImage(VRImageLoader::loadImage(bChecked ? kChecked : kUnchecked));
}

namespace {
// Registered before main: the lists load them as "User" and "SelectableUser".
const bool s_bVRUserCellRegistered = (VRUserCell::staticClass(), VRSelectableUserCell::staticClass(), true);
} // namespace
