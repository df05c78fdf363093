// The friend import shared by several screens: from Facebook or Twitter when the player has that
// network linked (the service then looks for his friends there), else the network's login
// screen so that he links it first; or the search by name. The screen that owns it shows the
// loading overlay and the pages it leads to, and tells it when it goes.
#pragma once

#include "Common/VRCallbackable.h"

#include "objects/Object.h"
#include "ui/ViewController.h"

#include <string>

class VRFriendImporter : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kErrorMessage = "An error occured when trying to import your friends. Please try again later.";

    VRFriendImporter() = default;
    // The controller is not retained.
    static platform::Ref<VRFriendImporter> friendImporterWithController(platform::ui::ViewController* controller);

    void importFromFacebook();
    void importFromTwitter();
    // Pushes the search by name ("FindUser", titled "Find User").
    void findByName();
    // The owning screen goes: later replies do nothing.
    void controllerDealloced() { mController = nullptr; }
    void setController(platform::ui::ViewController* controller) { mController = controller; }
    platform::ui::ViewController* controller() const { return mController; }
    bool canReceiveCallbacksNow() const override { return true; }

    // Replies.
    void onUsersCredentialsDownloaded(platform::Object* result);
    void importFriendsSucceeded(platform::Object* result);
    void importFriendsFailed(platform::Object* failure);

    const std::string& credentialType() const { return mCredentialType; }
    const std::string& importCompleteMessage() const { return mImportCompleteMessage; }

private:
    void importFromSocialNetwork();
    void hideLoading();
    void pushCompleteControllerWithMessage(const std::string& message, const std::string& title);

    platform::ui::ViewController* mController = nullptr;  // borrowed
    std::string mImportCompleteMessage;
    std::string mCredentialType;
    std::string mLinkCredentialControllerName;
};
