// The list of games ("PlayedGame"): the games a user played, with "All Games" and "Favorite
// Games" tabs (scope 0), the games the local player's friends play (scope 1), or a discovery page
// of games, news items and image links served under a page name (scope 2), with the page's banner
// above it. On the "varod_five" page a shake of the device, or "Shuffle", draws new games.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"

#include "accelerometer/Accelerometer.h"

#include <array>
#include <string>

class VRPlayedGameController : public VRTableSequenceControllerHelper,
                               public VRBannerProvider,
                               public VRProfileFrame,
                               public platform::AccelerometerDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kScopePlayedGames = 0;
    static constexpr int kScopeFriendsGames = 1;
    static constexpr int kScopeDiscoveryPage = 2;
    static constexpr int kGamesPerPage = 10;
    static constexpr const char* kShufflePage = "varod_five";
    static constexpr const char* kBannerSection = "banner_frame_content";
    static constexpr const char* kFindFriendsAction = "what_are_my_friends_playing_find_friends";
    static constexpr double kShakeInterval = 0.1;        // seconds between samples while shaking counts
    static constexpr int64_t kShakeRearmMicros = 1'000'000;
    static constexpr int kShakeSamples = 10;

    VRPlayedGameController() = default;
    ~VRPlayedGameController() override;

    int scope() const { return mScope; }
    void setScope(int scope) { mScope = scope; }
    const std::string& targetDiscoveryPageName() const { return mTargetDiscoveryPageName; }
    // Also makes the page a discovery page (scope 2).
    void setTargetDiscoveryPageName(const std::string& name);
    bool inFavoriteTab() const { return mInFavoriteTab; }
    bool reloadWhenShownNext() const { return mReloadWhenShownNext; }
    bool enableShake() const { return mEnableShake; }
    platform::Object* headerBannerResource() const { return mHeaderBannerResource.get(); }

    void onAllGamesSelected();
    void onFavoriteGamesSelected();
    // The shake's and the button's reshuffle.
    void varodFiveShuffle();
    void enableShakeAgain() { mEnableShake = true; }
    // Whether the ten samples hold one below -1 g and one above +1 g.
    static bool checkShakeOnAxis(const std::array<float, kShakeSamples>& samples);
    void accelerometerDidAccelerate(platform::Accelerometer& accelerometer, const platform::Acceleration& acceleration) override;

    // Hooks.
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    std::string getTableHeaderControllerName() override;
    void onTableHeaderCreated(platform::ui::ViewController* header) override;
    std::string getLeadingCellControllerNameForSection(VRTableSectionDescription* section) override;
    void onLeadingCellWasLoaded(VRTableCellHelper* cell, VRTableSectionDescription* section) override;
    bool usePlainTableSectionHeaders() override { return true; }
    std::string getNoDataFoundMessage() override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    void onBeforeResourcesProcessed(VRPaginatedSeries* series) override;
    void hideLoadingScreen() override;
    void profileUsersChanged(platform::Object* user, platform::Object* comparedToUser) override;
    bool supportsComparison() override { return false; }

    // Banner.
    bool isBannerAvailableNow() override { return static_cast<bool>(mHeaderBannerResource); }
    std::string bannerCellControllerName() override { return "GameDiscoveryImageHyperlink"; }
    platform::Object* getBannerResource() override { return mHeaderBannerResource.get(); }
    // Handled as a tapped row; without an index path its row counts as 0.
    void onBannerClicked() override;

    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    void viewDidDisappear(bool bAnimated) override;

    // What a tap on a row opens, for tests and the banner: the placement text of an offer.
    static std::string placementFor(const std::string& pageName, int row);

protected:
    void handleTap(platform::Object* resource, IndexPath indexPath);
    void clearShakeHistory();

private:
    void restoreAccelerometer();

    int mScope = kScopePlayedGames;
    std::string mTargetDiscoveryPageName;
    platform::Ref<platform::Object> mHeaderBannerResource;
    bool mInFavoriteTab = false;
    bool mReloadWhenShownNext = false;
    double mDefaultUpdateInterval = platform::Accelerometer::kDefaultUpdateInterval;
    platform::AccelerometerDelegate* mDefaultDelegate = nullptr;  // borrowed, while this page holds the accelerometer
    bool mHoldsAccelerometer = false;
    bool mEnableShake = false;
    std::array<float, kShakeSamples> mPreviousX{};
    std::array<float, kShakeSamples> mPreviousY{};
    std::array<float, kShakeSamples> mPreviousZ{};
};

// The games tab's root ("GameDiscovery"): the discovery categories, each opening its page, over
// the footer that points to the service's web site.
class VRGameDiscoveryController : public VRPlayedGameController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kWebSite = "www.vudarovod.com";

    VRGameDiscoveryController() = default;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    std::string getNoDataFoundMessage() override { return "No game categories were found. This is probably an error."; }
    void viewWillAppear(bool bAnimated) override;
    void _reloadTableData() override;
    void onTableFooterCreated(platform::ui::ViewController* footer) override;
    // The footer's text.
    static std::string footerText() { return std::string("For more games visit ") + kWebSite + "!"; }
    // The strip that points to the web site, that wide: under the categories, or along the bottom
    // of the empty list's page.
    static platform::Ref<platform::ui::View> makeFooter(double width);
    static constexpr double kFooterHeight = 32.0;
};
