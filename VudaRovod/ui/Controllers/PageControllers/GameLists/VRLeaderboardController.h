// A game's leaderboards, one row each; a tap opens the leaderboard's scores ("HighScore"). Loaded
// as "Leaderboard"; the row is the cell "Leaderboard".
#pragma once

#include "Common/VRFramedNavigationProtocols.h"

#include "ControllerHelpers/VRTableCellHelper.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

// Declares the list of a game's leaderboards and its row. The controller keeps the game's profile
// info and uses it for the request, for the empty message and for the scores page that a tap
// opens. A change of profile users only triggers a reload; the comparison state is worked out
// again when the request is made.
class VRGameProfilePageInfo;

class VRLeaderboardCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRLeaderboardCell() = default;
    // Holds because filling the row only sets the title and does not change its frame.
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;
    platform::ui::ImageView* leaderboardIcon() const { return mLeaderboardIcon.get(); }
    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    void setLeaderboardIcon(platform::ui::ImageView* view) { mLeaderboardIcon.reset(view); }
    void setTitleLabel(platform::ui::Label* label) { mTitleLabel.reset(label); }

private:
    platform::Ref<platform::ui::ImageView> mLeaderboardIcon;
    platform::Ref<platform::ui::Label> mTitleLabel;
};

class VRLeaderboardController : public VRTableSequenceControllerHelper, public VRProfileFrame {
    PLATFORM_OBJECT_CLASS()
public:
    VRLeaderboardController() = default;

    VRGameProfilePageInfo* gameProfileInfo() const;
    // Accepts any object; one of the wrong type is kept, but gameProfileInfo() then returns null.
    // Setting it does not reload the list.
    void setGameProfileInfo(platform::Object* info) { mGameProfileInfo.reset(info); }
    bool isComparison() const { return mIsComparison; }
    // Times the resource map was built (for tests: once at load, then at each change of comparison).
    int resourceMapBuilds() const { return mResourceMapBuilds; }

    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    std::string getNoDataFoundMessage() override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    void profileUsersChanged(platform::Object*, platform::Object*) override { reloadDataFromServer(); }
    bool supportsComparison() override { return false; }

private:
    platform::Ref<platform::Object> mGameProfileInfo;
    // The state noted at the last request. It starts as false, so a first request without a
    // comparison user causes no rebuild.
    bool mIsComparison = false;
    // Raised at each call of populateResourceMap, whoever makes it.
    int mResourceMapBuilds = 0;
};
