// The page after an invitation went out ("InviteComplete", titled "Sending Invite"): the
// invitation's icon over "Invitation Sent" or "Invitations Sent"; OK leaves the flow.
#pragma once

#include "Common/VRShowMessageAndReturnController.h"
#include "ImageManagement/VRImageView.h"

#include "ui/ImageView.h"

class VRInviteCompleteController : public VRShowMessageAndReturnController {
    PLATFORM_OBJECT_CLASS()
public:
    VRInviteCompleteController() = default;

    // Loads "InviteComplete" with the icon's address, the message and its title; OK runs the
    // invocation.
    static platform::Ref<VRInviteCompleteController> completeWithIcon(const std::string& iconUrl, const std::string& message,
                                                                      const std::string& title, VRInvocation* onContinue);

    VRImageView* inviteIcon() const { return mInviteIcon.get(); }
    platform::ui::ImageView* inviteIconFrame() const { return mInviteIconFrame.get(); }
    void setInviteIcon(VRImageView* view) { mInviteIcon.reset(view); }
    void setInviteIconFrame(platform::ui::ImageView* view) { mInviteIconFrame.reset(view); }

    // The frame stretches around its middle; the icon shows unframed, the default icon first.
    void awakeFromNib();

private:
    platform::Ref<VRImageView> mInviteIcon;
    platform::Ref<platform::ui::ImageView> mInviteIconFrame;
};
