// The three ways to find friends: import them from Facebook or Twitter, or search players by
// name. Loaded as "ImportFriends"; the friends list and the friend picker show it as their empty
// list and hand it themselves as the screen the import reports to.
#pragma once

#include "PageControllers/Profile/VRFriendImporter.h"

#include "ControllerHelpers/VRViewController.h"

#include "ui/Label.h"

#include <optional>
#include <string>
#include <vector>

class VRImportFriendsController : public VRViewController {
    PLATFORM_OBJECT_CLASS()
public:
    VRImportFriendsController();
    ~VRImportFriendsController() override;

    VRFriendImporter* importer() const { return mImporter.get(); }
    // The screen the importer reports to (this page until set).
    void setController(platform::ui::ViewController* controller);

    void onImportFromFacebook();
    void onImportFromTwitter();
    void onFindByName();

private:
    platform::Ref<VRFriendImporter> mImporter;
};

// The empty list that invites the player to import his friends, naming the networks he has not
// linked. Loaded as "FullscreenImportFriendsMessage".
class VRFullScreenImportFriendsMessage : public VRViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kNoNetworks = "your social networks";

    VRFullScreenImportFriendsMessage() = default;
    ~VRFullScreenImportFriendsMessage() override;

    // Both borrowed.
    platform::ui::ViewController* owner() const { return mOwner; }
    void setOwner(platform::ui::ViewController* owner) { mOwner = owner; }
    platform::ui::Label* messageLabel() const { return mMessageLabel; }
    void setMessageLabel(platform::ui::Label* label) { mMessageLabel = label; }

    // The invitation naming the networks of the credentials, after the notice when there is one.
    void setMissingCredentials(const std::vector<platform::Ref<platform::Object>>& credentials,
                               const std::optional<std::string>& notice);
    static std::string invitationText(const std::vector<std::string>& networkNames, const std::optional<std::string>& notice);
    // Pushes "ImportFriends" on the owner's navigation.
    void onImportFriendsPressed();

private:
    platform::ui::ViewController* mOwner = nullptr;   // borrowed
    platform::ui::Label* mMessageLabel = nullptr;     // borrowed; the view holds it
};
