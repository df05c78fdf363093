// One received invitation as the service's web page ("ViewInvite", titled "Invitation"). The
// page's "ignoreInvite" action asks the service to ignore the invitation; once it has, the
// invitation list before this page hears of it (it reloads when it shows again) and the page
// goes. An ignore the service refuses is reported, and the page stays.
#pragma once

#include "Common/VRCallbackable.h"
#include "Web/VRWebViewController.h"

#include "ui/AlertView.h"

#include <string>

class VRViewInviteController : public VRWebViewController, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    VRViewInviteController() = default;

    // Loads "ViewInvite" for the invitation.
    static platform::Ref<VRViewInviteController> viewInviteControllerWithInviteId(const std::string& inviteId);

    const std::string& resourceId() const { return mResourceId; }
    void setResourceId(std::string id) { mResourceId = std::move(id); }
    bool ignoreOutstanding() const { return mIgnoreOutstanding; }
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    bool canReceiveCallbacksNow() const override { return true; }

    std::string getTitle() override { return "Invitation"; }
    std::string getAction() override;
    std::map<std::string, std::string> getDispatchDictionary() override;
    // The page's "ignoreInvite": asks the service (once at a time).
    void _webActionIgnoreInvite(platform::Array* parameters);
    void _onIgnored(platform::Object* reply);
    void _onIgnoreFailed(platform::Object* error);

private:
    std::string mResourceId;
    bool mIgnoreOutstanding = false;
    platform::Ref<platform::ui::AlertView> mLastAlert;
};
