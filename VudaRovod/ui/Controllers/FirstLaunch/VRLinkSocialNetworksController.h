// The screen that offers, once per run, to link the player's social networks and to share the
// player's location and online status. Done sends only the switches the player changed (and
// turning online status off shuts presence down at once), then ends the flow. Main thread only.
#pragma once

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"
#include "ControllerHelpers/VRViewController.h"

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Switch.h"

class VRLinkSocialNetworksController : public VRViewController, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kNowPlayingFormat = "Now Playing %@";
    static constexpr const char* kImporterClass = "VRFriendImporter";

    VRLinkSocialNetworksController() = default;
    ~VRLinkSocialNetworksController() override;

    // Whether the screen showed in this run.
    static bool hasSessionSeenLinkSocialNetworksScreen();
    static void invalidateSessionSeenLinkSocialNetworksScreen();

    void setCompleteDelegate(const VRDelegate& complete) { mOnCompletionDelegate = complete; }
    const VRDelegate& completeDelegate() const { return mOnCompletionDelegate; }
    platform::ui::Label* appNameLabel() const { return mAppNameLabel.get(); }
    void setAppNameLabel(platform::ui::Label* label) { mAppNameLabel.reset(label); }
    platform::ui::Button* connectTwitterButton() const { return mBtnConnectTwitter.get(); }
    void setConnectTwitterButton(platform::ui::Button* button) { mBtnConnectTwitter.reset(button); }
    platform::ui::Button* connectFacebookButton() const { return mBtnConnectFacebook.get(); }
    void setConnectFacebookButton(platform::ui::Button* button) { mBtnConnectFacebook.reset(button); }
    platform::ui::Switch* shareLocationSwitch() const { return mShareLocationSwitch.get(); }
    void setShareLocationSwitch(platform::ui::Switch* control) { mShareLocationSwitch.reset(control); }
    platform::ui::Switch* shareOnlineStatusSwitch() const { return mShareOnlineStatusSwitch.get(); }
    void setShareOnlineStatusSwitch(platform::ui::Switch* control) { mShareOnlineStatusSwitch.reset(control); }
    // The friend importer, while that class exists.
    platform::Object* importer() const { return mImporter.get(); }

    void connectTwitter();
    void connectFacebook();
    void onSkip();

    bool canReceiveCallbacksNow() const override { return true; }
    // Made from its interface file: the friend importer, when that class exists.
    void awakeFromNib();
    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    void viewDidDisappear(bool bAnimated) override;

private:
    void tellImporter(const char* selector);

    platform::Ref<platform::Object> mImporter;
    platform::Ref<platform::ui::Label> mAppNameLabel;
    platform::Ref<platform::ui::Button> mBtnConnectTwitter;
    platform::Ref<platform::ui::Button> mBtnConnectFacebook;
    platform::Ref<platform::ui::Switch> mShareLocationSwitch;
    platform::Ref<platform::ui::Switch> mShareOnlineStatusSwitch;
    bool mShareLocationOriginalState = false;
    bool mShareOnlineStatusOriginalState = false;
    VRDelegate mOnCompletionDelegate;
};
