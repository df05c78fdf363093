// A game's achievements, 25 to a page; compared with another player, each row shows both
// players' unlock marks and a leading row names the game over both players. Loaded as
// "AchievementList"; the row is the cell "AchievementList".
#pragma once

#include "Common/VRFramedNavigationProtocols.h"

#include "ControllerHelpers/VRTableCellHelper.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "ImageManagement/VRImageView.h"

#include "ui/Label.h"

#include <optional>
#include <string>

// Lists the achievements of one game, page by page, and can set the local player's progress beside
// another player's. The controller holds the game's name, id and icon, which have to be set,
// singly or from a played game, before the list is requested. It sends the id, with that of any
// comparison user, to the achievement service and maps the returned achievements to the row class.
// The row works from the achievement alone: it decides from the compared user's id whether to show
// one mark or two, and sizes itself to its description.
class VRAchievement;

// The views are attached from outside through the setters, and any of them may be missing. The row
// stays unfilled until both icon containers and both icons are there.
class VRAchievementListCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    // These two texts stand in for the real title and description of a secret achievement until
    // the local player unlocks it.
    static constexpr const char* kSecretTitle = "Secret";
    static constexpr const char* kSecretDescription = "You must unlock this achievement to view its description.";
    static constexpr const char* kLockedIcon = "VRLockedAchievementIcon.png";
    // Serves both as the default image under an achievement's own icon and as the whole mark when
    // only the compared player has unlocked it.
    static constexpr const char* kUnlockedIcon = "VRUnlockedAchievementIcon.png";

    VRAchievementListCell() = default;
    // Marks, texts and the row's height from the achievement.
    void onResourceChanged(platform::Object* resource) override;

    // The getters lend out the views the row holds; each returns null until its setter has been
    // called.
    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    platform::ui::Label* descriptionLabel() const { return mDescriptionLabel.get(); }
    platform::ui::View* firstIconContainer() const { return mFirstIconContainer.get(); }
    platform::ui::View* secondIconContainer() const { return mSecondIconContainer.get(); }
    VRImageView* firstUnlockedIcon() const { return mFirstUnlockedIcon.get(); }
    VRImageView* secondUnlockedIcon() const { return mSecondUnlockedIcon.get(); }
    platform::ui::View* gamerScoreContainer() const { return mGamerScoreContainer.get(); }
    platform::ui::Label* gamerScoreLabel() const { return mGamerScoreLabel.get(); }
    void setTitleLabel(platform::ui::Label* label) { mTitleLabel.reset(label); }
    // Not a plain setter like its neighbours: it also notes the label's height for later use, so
    // the label must have its designed frame when it is attached.
    void setDescriptionLabel(platform::ui::Label* label);
    void setFirstIconContainer(platform::ui::View* view) { mFirstIconContainer.reset(view); }
    void setSecondIconContainer(platform::ui::View* view) { mSecondIconContainer.reset(view); }
    void setFirstUnlockedIcon(VRImageView* view) { mFirstUnlockedIcon.reset(view); }
    void setSecondUnlockedIcon(VRImageView* view) { mSecondUnlockedIcon.reset(view); }
    void setGamerScoreContainer(platform::ui::View* view) { mGamerScoreContainer.reset(view); }
    void setGamerScoreLabel(platform::ui::Label* label) { mGamerScoreLabel.reset(label); }

private:
    // Takes the icon as a parameter because the local player's mark belongs in the first one
    // normally and in the second one in a comparison.
    static void showLocalState(VRImageView& icon, const VRAchievement& achievement);

    platform::Ref<platform::ui::Label> mTitleLabel;
    platform::Ref<platform::ui::Label> mDescriptionLabel;
    // The height the label returns to when a description is empty.
    double mDescriptionHeight = 0;  // the interface file's
    // Always needed, since its frame sets the least row height even when the second container
    // decides where the score goes.
    platform::Ref<platform::ui::View> mFirstIconContainer;
    platform::Ref<platform::ui::View> mSecondIconContainer;
    platform::Ref<VRImageView> mFirstUnlockedIcon;
    platform::Ref<VRImageView> mSecondUnlockedIcon;
    platform::Ref<platform::ui::View> mGamerScoreContainer;
    platform::Ref<platform::ui::Label> mGamerScoreLabel;
};

// Holds only the game's data and the ownership flag; the comparison user is asked for afresh
// whenever a request or the leading row needs it.
class VRAchievementListController : public VRTableSequenceControllerHelper, public VRProfileFrame {
    PLATFORM_OBJECT_CLASS()
public:
    // Fallback for the game's icon in the leading row.
    static constexpr const char* kDefaultApplicationIcon = "VRDefaultApplicationIcon.png";

    VRAchievementListController() = default;

    const std::optional<std::string>& applicationName() const { return mApplicationName; }
    const std::optional<std::string>& applicationId() const { return mApplicationId; }
    const std::optional<std::string>& applicationIconUrl() const { return mApplicationIconUrl; }
    bool doesUserHaveApplication() const { return mDoesUserHaveApplication; }
    // The text setters accept an empty optional, which clears the value. None of them reloads the
    // list.
    void setApplicationName(std::optional<std::string> name) { mApplicationName = std::move(name); }
    void setApplicationId(std::optional<std::string> id) { mApplicationId = std::move(id); }
    void setApplicationIconUrl(std::optional<std::string> url) { mApplicationIconUrl = std::move(url); }
    void setDoesUserHaveApplication(bool b) { mDoesUserHaveApplication = b; }
    // The game's name, id and icon from a played game, and whether the local player owns it.
    void populateContextualDataFromPlayedGame(platform::Object* playedGame);

    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    std::string getNoDataFoundMessage() override;
    std::string getTableHeaderControllerName() override { return ""; }
    std::string getLeadingCellControllerNameForSection(VRTableSectionDescription* section) override;
    void onLeadingCellWasLoaded(VRTableCellHelper* cell, VRTableSectionDescription* section) override;
    // The users passed in can be ignored, because the next request reads the comparison user
    // itself.
    void profileUsersChanged(platform::Object*, platform::Object*) override { reloadDataFromServer(); }
    bool supportsComparison() override { return true; }

private:
    std::optional<std::string> mApplicationName;
    // Sent with each request as it is, even when unset.
    std::optional<std::string> mApplicationId;
    std::optional<std::string> mApplicationIconUrl;
    // Stays false until the setter or a played game with an entry for the local player says
    // otherwise.
    bool mDoesUserHaveApplication = false;
};
