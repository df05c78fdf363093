// The high scores of one leaderboard ("HighScore") under a tabbed header of filters: "Global",
// "Friends" and "  Near Me" online, only "My Scores" (the device's own scores) offline. The near-me
// filter asks the player to share a location first (ShareLocation) and its sections lead with a
// map button; a friends list of at most one score for a player who had no friends at start-up
// shows the import-friends page instead. A row offers its score's attached data to the game.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"
#include "PageControllers/HighScore/VRShareLocationController.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "HighScore/VRHighScore.h"
#include "Leaderboard/VRLeaderboard.h"

#include "location/Location.h"
#include "ui/AlertView.h"

#include <optional>
#include <string>

class VRHighScoreController : public VRTableSequenceControllerHelper,
                              public VRProfileFrame,
                              public VRShareLocationControllerCallback {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kPageSize = 25;
    static constexpr int kUnitMiles = 2;
    static constexpr const char* kMapSectionMark = "mapView";
    static constexpr const char* kNoScoresSection = "mapViewNoScores";
    static constexpr const char* kBlobErrorTitle = "Error!";
    static constexpr const char* kBlobErrorMessage =
        "There was a problem downloading the data for this high score. Please try again later.";

    VRHighScoreController() = default;
    ~VRHighScoreController() override;

    VRLeaderboard* leaderboard() const { return mLeaderboard.get(); }
    void setLeaderboard(VRLeaderboard* board) { mLeaderboard.reset(board); }
    VRGameProfilePageInfo* gameProfileInfo() const { return mGameProfileInfo.get(); }
    void setGameProfileInfo(VRGameProfilePageInfo* info) { mGameProfileInfo.reset(info); }
    bool friendsOnly() const { return mFriendsOnly; }
    bool local() const { return mLocal; }
    bool geolocation() const { return mGeolocation; }
    const std::string& noDataFoundMessage() const { return mNoDataFoundMessage; }
    platform::ui::ViewController* importFriendsController() const { return mImportFriendsController.get(); }
    VRShareLocationController* shareLocationController() const { return mShareLocationController.get(); }
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }
    // The board's name, or nothing.
    std::string boardName() const;

    // The four filters.
    void showGlobalLeaderboard();
    void showFriendsLeaderboard();
    void showLocationLeaderboard();
    void showLocalLeaderboard();
    void _willShowGlobalLeaderboardTab();

    // Share location's callback.
    void userSharedLocation() override { showLocationLeaderboard(); }
    void showLoadingScreen() override { VRTableSequenceControllerHelper::showLoadingScreen(); }
    // The near-me section's map button.
    void _clickedMap();
    // The blob download the cells ask for, and its two ends.
    void downloadBlobForHighScore(VRHighScore* highScore);
    void onBlobDownloadedForHighScore(platform::Object* highScore);
    void onBlobFailedDownloading();
    // The page's success entry: the import-friends page in place of a near-empty friends list
    // (the list it clears counts as loaded, so the page does not refresh while that page shows).
    void _onDataLoadedWrapper(platform::Object* result);

    void doIndexActionWithPageForLocation(const std::optional<platform::Location>& location, int radius, unsigned page,
                                          const VRDelegate& onSuccess, const VRDelegate& onFailure);

    // Hooks.
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    std::string getTableHeaderControllerName() override { return "TabbedPageHeader"; }
    void onTableHeaderCreated(platform::ui::ViewController* header) override;
    bool usePlainTableSectionHeaders() override { return true; }
    bool supportsComparison() override { return false; }
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    void profileUsersChanged(platform::Object* user, platform::Object* comparedToUser) override;
    std::string getNoDataFoundMessage() override { return mNoDataFoundMessage; }
    std::string getLeadingCellControllerNameForSection(VRTableSectionDescription* section) override;
    std::string getTrailingCellControllerNameForSection(VRTableSectionDescription* section) override;
    void onTrailingCellWasLoaded(VRTableCellHelper* cell, VRTableSectionDescription* section) override;
    void onTrailingCellWasClickedForSection(VRTableSectionDescription* section) override;
    void viewWillAppear(bool bAnimated) override;

    // The distance text of a score's distance in miles: "%.2f %@ away" in miles (unit 2) or kms.
    static std::string distanceText(double miles, int unit);

private:
    // The near-me sections' own leading and trailing cells apply.
    bool nearMeCellsApply() const;
    void showAlert(const std::string& title, const std::string& message, const std::string& button);
    std::optional<std::string> comparedUserId() const;

    platform::Ref<VRLeaderboard> mLeaderboard;
    platform::Ref<VRGameProfilePageInfo> mGameProfileInfo;
    bool mFriendsOnly = false;
    bool mLocal = false;
    bool mGeolocation = false;
    bool mFilterChosen = false;  // a filter was shown since the page was made
    std::string mNoDataFoundMessage;
    platform::Ref<platform::ui::ViewController> mImportFriendsController;
    platform::Ref<VRShareLocationController> mShareLocationController;
    platform::Ref<platform::ui::AlertView> mLastAlert;
};
