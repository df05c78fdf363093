// Which of a player's friends play a game: those online first, each with his points in the game
// and overall; the list reloads whenever a friend's presence changes while it shows. Empty, it
// invites the player to import friends from the networks he has not linked. Loaded as
// "WhosPlaying"; the row is the cell "WhosPlaying", the section header "WhosPlayingSectionHeaderView".
#pragma once

#include "ControllerHelpers/VRTableCellHelper.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "ImageManagement/VRImageView.h"

#include "ui/Label.h"

#include <optional>
#include <string>

// Declares a table of friends who play one game, together with the row it shows for each of them.
// The controller carries the game's name, id and icon address, and the user's id, as plain values
// that whoever opens the list sets first. The index actions ask for the list, whole or by page,
// and the two no-data overrides supply what stands in its place when nothing comes back. The row
// is a set of labels and a picture handed in through setters, and it is refilled through its
// resource-changed override.
class VRWhosPlayingCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRWhosPlayingCell() = default;
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;

    VRImageView* profilePictureView() const { return mProfilePictureView.get(); }
    platform::ui::Label* nameLabel() const { return mNameLabel.get(); }
    platform::ui::Label* lastPlayedGameLabel() const { return mLastPlayedGameLabel.get(); }
    platform::ui::Label* gamerScoreLabel() const { return mGamerScoreLabel.get(); }
    platform::ui::Label* appGamerScoreLabel() const { return mAppGamerScoreLabel.get(); }
    platform::ui::Label* onlineLabel() const { return mOnlineLabel.get(); }
    void setProfilePictureView(VRImageView* view) { mProfilePictureView.reset(view); }
    void setNameLabel(platform::ui::Label* label) { mNameLabel.reset(label); }
    void setLastPlayedGameLabel(platform::ui::Label* label) { mLastPlayedGameLabel.reset(label); }
    void setGamerScoreLabel(platform::ui::Label* label) { mGamerScoreLabel.reset(label); }
    void setAppGamerScoreLabel(platform::ui::Label* label) { mAppGamerScoreLabel.reset(label); }
    void setOnlineLabel(platform::ui::Label* label) { mOnlineLabel.reset(label); }

private:
    // Each of these references starts empty, so its getter gives null until the matching setter
    // has run. Code that fills the row has to allow for a layout that leaves one out.
    platform::Ref<VRImageView> mProfilePictureView;
    platform::Ref<platform::ui::Label> mNameLabel;
    platform::Ref<platform::ui::Label> mLastPlayedGameLabel;
    platform::Ref<platform::ui::Label> mGamerScoreLabel;
    platform::Ref<platform::ui::Label> mAppGamerScoreLabel;
    platform::Ref<platform::ui::Label> mOnlineLabel;
};

// The game profile page opens this list and hands over the game through the selectors
// "setApplicationName:", "setApplicationId:" and "setApplicationIconUrl:" before it pushes the
// page. It looks them up by name and passes over one that is not answered, so renaming a setter's
// selector would lose the value without an error.
class VRWhosPlayingController : public VRTableSequenceControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kNobodyPlays = "None of your friends have played this game.  Why don't you tell them about it?";
    static constexpr const char* kSectionHeaderName = "WhosPlayingSectionHeaderView";

    VRWhosPlayingController() = default;
    ~VRWhosPlayingController() override;

    const std::optional<std::string>& applicationName() const { return mApplicationName; }
    const std::optional<std::string>& applicationId() const { return mApplicationId; }
    const std::optional<std::string>& applicationIconUrl() const { return mApplicationIconUrl; }
    const std::optional<std::string>& userId() const { return mUserId; }
    void setApplicationName(std::optional<std::string> name) { mApplicationName = std::move(name); }
    void setApplicationId(std::optional<std::string> id) { mApplicationId = std::move(id); }
    void setApplicationIconUrl(std::optional<std::string> url) { mApplicationIconUrl = std::move(url); }
    void setUserId(std::optional<std::string> id) { mUserId = std::move(id); }
    bool isObservingPresence() const { return mObservingPresence; }

    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    // A fixed sentence that does not name the game, so it holds even when no application name was
    // set.
    std::string getNoDataFoundMessage() override { return kNobodyPlays; }
    platform::Ref<platform::ui::ViewController> getNoDataFoundViewController() override;
    bool usePlainTableSectionHeaders() override { return true; }
    platform::Ref<platform::ui::View> createPlainTableSectionHeader(int section) override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;

    void viewWillAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;
    void friendPresenceDidChange(platform::Object* notification);

private:
    // Null until set. The game profile page sends an empty text when the profile has no name, so
    // null and empty both have to be read as "unknown".
    std::optional<std::string> mApplicationName;
    std::optional<std::string> mApplicationId;
    // Like the name, this arrives as an empty text when the profile has no icon address.
    std::optional<std::string> mApplicationIconUrl;
    std::optional<std::string> mUserId;
    // False at first, because a new list observes nothing until it is about to show.
    bool mObservingPresence = false;
};
