// The chat pages' rows: a room definition (its name and the chat icon), a room instance (its
// name, the head count "users/limit" in red when the room is full, and the icon, full or not)
// and a chat message (the sender's picture, name and game, the message, the row as high as the
// message needs).
#pragma once

#include "Chat/VRChatRoom.h"
#include "ControllerHelpers/VRTableCellHelper.h"
#include "ImageManagement/VRImageView.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ViewController.h"

#include <string>

// The chat icon of a room: "VRIconChat.png", or "VRIconChatFull.png" for a full room.
platform::Ref<platform::ui::Image> VRChatIconForChatType(const std::string& roomType, bool bFull);

class VRChatRoomDefinitionCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRChatRoomDefinitionCell() = default;
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;

    platform::ui::Label* nameLabel() const { return mNameLabel.get(); }
    platform::ui::ImageView* iconView() const { return mIconView.get(); }
    void setNameLabel(platform::ui::Label* label) { mNameLabel.reset(label); }
    void setIconView(platform::ui::ImageView* view) { mIconView.reset(view); }

private:
    platform::Ref<platform::ui::Label> mNameLabel;     // tag 1
    platform::Ref<platform::ui::ImageView> mIconView;  // tag 5
};

class VRChatRoomInstanceCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kCountGrey = 0.278;  // red, green and blue of a count with room left

    VRChatRoomInstanceCell() = default;
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;

    platform::ui::Label* nameLabel() const { return mNameLabel.get(); }
    platform::ui::Label* countLabel() const { return mCountLabel.get(); }
    platform::ui::ImageView* iconView() const { return mIconView.get(); }
    void setNameLabel(platform::ui::Label* label) { mNameLabel.reset(label); }
    void setCountLabel(platform::ui::Label* label) { mCountLabel.reset(label); }
    void setIconView(platform::ui::ImageView* view) { mIconView.reset(view); }

private:
    platform::Ref<platform::ui::Label> mNameLabel;     // tag 1
    platform::Ref<platform::ui::Label> mCountLabel;    // tag 2
    platform::Ref<platform::ui::ImageView> mIconView;  // tag 4
};

class VRChatRoomChatMessageCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kBottomMargin = 5.0;   // points under the message
    static constexpr double kMinimumHeight = 59.0; // points
    static constexpr const char* kDefaultGameIcon = "VRDefaultApplicationIcon.png";
    static constexpr const char* kBannerPlacement = "chatRoomChatMessageCell";

    VRChatRoomChatMessageCell() = default;
    // Each row is measured: its height follows the message.
    bool hasConstantHeight() const override { return false; }
    void onResourceChanged(platform::Object* resource) override;

    // The sender's name: his profile. The game's name: its profile page when the player owns the
    // game too, else its description page, only when the game can be linked to.
    void onClickedVarodName();
    void onClickedGameName();
    // The message names a game the player can be shown: an id that is set, not "null" and not
    // empty, and a game the player owns or one with an icon.
    static bool shouldGameNameLink(const VRChatMessage& message);
    // "Name" alone, or "Name | " when the sender last played a game.
    static std::string nameText(const VRUser* user);

    VRChatMessage* message() const { return mMessage.get(); }
    // The page showing the row (borrowed: the page outlives its rows).
    platform::ui::ViewController* owner() const { return mOwner; }
    void setOwner(platform::Object* owner) { mOwner = dynamic_cast<platform::ui::ViewController*>(owner); }
    VRImageView* profilePictureView() const { return mProfilePictureView.get(); }
    VRImageView* gamePictureView() const { return mGamePictureView.get(); }
    platform::ui::Label* playerNameLabel() const { return mPlayerNameLabel.get(); }
    platform::ui::Label* gameNameLabel() const { return mGameNameLabel.get(); }
    platform::ui::Label* chatMessageLabel() const { return mChatMessageLabel.get(); }
    void setProfilePictureView(VRImageView* view) { mProfilePictureView.reset(view); }
    void setGamePictureView(VRImageView* view) { mGamePictureView.reset(view); }
    void setPlayerNameLabel(platform::ui::Label* label) { mPlayerNameLabel.reset(label); }
    void setGameNameLabel(platform::ui::Label* label) { mGameNameLabel.reset(label); }
    void setChatMessageLabel(platform::ui::Label* label) { mChatMessageLabel.reset(label); }

private:
    platform::ui::ViewController* mOwner = nullptr;  // borrowed
    platform::Ref<VRImageView> mProfilePictureView;
    platform::Ref<VRImageView> mGamePictureView;
    platform::Ref<platform::ui::Label> mPlayerNameLabel;
    platform::Ref<platform::ui::Label> mGameNameLabel;
    platform::Ref<platform::ui::Label> mChatMessageLabel;
    platform::Ref<VRChatMessage> mMessage;  // held so that a tap never finds it gone
};
