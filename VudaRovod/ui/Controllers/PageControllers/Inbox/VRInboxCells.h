// The inbox rows: an entry ("Inbox", a followed forum thread or a conversation with its unread
// count, a conversation's expand button showing its action row) and that action row
// ("InboxAction", its delete button on an inlay).
#pragma once

#include "ControllerHelpers/VRTableCellHelper.h"
#include "CustomViews/VRBadgeView.h"
#include "ImageManagement/VRImageView.h"

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

class VRInboxCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kThreadLockedIcon = "VRForumThreadLockedIcon.png";
    static constexpr const char* kThreadIcon = "VRForumThreadNormalIcon.png";
    static constexpr const char* kConversationIcon = "VRPlayerFrameIM.png";
    static constexpr const char* kArrowUp = "VRButtonArrowUp.png";
    static constexpr const char* kArrowDown = "VRButtonArrowDown.png";
    static constexpr double kThreadIconWidth = 48.0;
    static constexpr double kConversationIconWidth = 65.0;
    static constexpr double kBottomMargin = 5.0;
    static constexpr double kMinimumHeight = 54.0;

    VRInboxCell() = default;

    // Caches each label's greatest height: its height in the interface file times its lines.
    void awakeFromNib() override;
    void onResourceChanged(platform::Object* resource) override;
    // The expand button shows whether the row is expanded.
    void layoutSubviews() override;
    // The expand button's action: collapses any other expanded entry, then flips this one.
    void toggleExpansion();

    platform::ui::Label* typeLabel() const { return mTypeLabel.get(); }
    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    platform::ui::Label* bodyPreviewLabel() const { return mBodyPreviewLabel.get(); }
    platform::ui::ImageView* iconView() const { return mIconView.get(); }
    VRImageView* profilePictureView() const { return mProfilePictureView.get(); }
    platform::ui::Button* expandButton() const { return mExpandButton.get(); }
    VRBadgeView* unreadBadge() const { return mUnreadBadge.get(); }
    double cachedTitleMaxHeight() const { return mCachedTitleMaxHeight; }
    double cachedBodyMaxHeight() const { return mCachedBodyMaxHeight; }

    void setTypeLabel(platform::ui::Label* label) { mTypeLabel.reset(label); }
    void setTitleLabel(platform::ui::Label* label) { mTitleLabel.reset(label); }
    void setBodyPreviewLabel(platform::ui::Label* label) { mBodyPreviewLabel.reset(label); }
    void setIconView(platform::ui::ImageView* view) { mIconView.reset(view); }
    void setProfilePictureView(VRImageView* view) { mProfilePictureView.reset(view); }
    void setExpandButton(platform::ui::Button* button) { mExpandButton.reset(button); }
    void setUnreadBadge(VRBadgeView* badge) { mUnreadBadge.reset(badge); }

    // Sets the expand button's arrow for the row's state now.
    void fixExpandIcon();

private:
    platform::Ref<platform::ui::Label> mTypeLabel;
    platform::Ref<platform::ui::Label> mTitleLabel;
    platform::Ref<platform::ui::Label> mBodyPreviewLabel;
    platform::Ref<platform::ui::ImageView> mIconView;
    platform::Ref<VRImageView> mProfilePictureView;
    platform::Ref<platform::ui::Button> mExpandButton;
    platform::Ref<VRBadgeView> mUnreadBadge;
    double mCachedTitleMaxHeight = 0.0;  // points
    double mCachedBodyMaxHeight = 0.0;
};

class VRInboxIMActionCell : public VRTableCellHelperActionCell {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kInlay = "VRIMActionInlay.png";
    static constexpr int kInlayLeftCap = 15;
    static constexpr int kInlayTopCap = 35;

    VRInboxIMActionCell() = default;
    bool hasConstantHeight() const override { return true; }
    // Puts the inlay behind the row's buttons, once.
    void awakeFromNib() override;

    platform::ui::ImageView* inlayView() const { return mInlayView.get(); }
    void setInlayView(platform::ui::ImageView* view) { mInlayView.reset(view); }

private:
    platform::Ref<platform::ui::ImageView> mInlayView;
};
