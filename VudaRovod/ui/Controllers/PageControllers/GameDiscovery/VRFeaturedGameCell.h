// The banner at the top of the game's tab page ("FeaturedGame"): the service's featured games,
// one picture after another, each shown for its own number of seconds; a tap opens the game on
// show. Offline it shows the offline banner. Leaving the page pauses the cycle and coming back
// resumes it with the time that was left. Main thread only.
#pragma once

#include "PageControllers/GameDiscovery/VRGameDiscoveryImageHyperlinkCell.h"

#include "Common/VRCallbackable.h"
#include "GameDiscovery/VRGameDiscovery.h"
#include "runloop/RunLoop.h"
#include "ui/ImageView.h"

#include <vector>

class VRPaginatedSeries;

class VRFeaturedGameCell : public VRGameDiscoveryImageHyperlinkCell, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kBannerHeight = 42.0;       // points
    static constexpr double kLargeBannerHeight = 62.0;  // points, on a large screen
    static constexpr double kBannerWidth = 320.0;
    static constexpr double kCrossFadeSeconds = 1.0;
    // The shortest time a game stays up: the service may send 0 or less, which must not turn
    // into a timer that fires at once again and again.
    static constexpr double kMinimumSecondsToDisplay = 1.0;

    VRFeaturedGameCell() = default;
    ~VRFeaturedGameCell() override;

    // The cell helper's set-up, then the banner's: the pictures, the observers and, online, the fetch.
    void initVRTableCellHelper(const std::string& reuseIdentifier);

    // The page came into view / went away: the cycle resumes / pauses.
    void viewDidAppear() override;
    void viewDidDisappear() override;
    // The featured games arrived: the cycle starts with the first.
    void onFeaturedGamesDownloaded(VRPaginatedSeries* series);
    // The resource is the game on show; the picture is the cycle's business.
    void onResourceChanged(platform::Object*) override {}
    bool canReceiveCallbacksNow() const override { return true; }

    platform::ui::ImageView* bgImageView() const { return mBgImageView.get(); }
    const std::vector<platform::Ref<VRGameDiscoveryImageHyperlink>>& imageHyperlinks() const { return mImageHyperlinks; }
    unsigned currentHyperlinkIndex() const { return mCurrentHyperlinkIndex; }
    bool isCycling() const { return mCyclingTimer != 0; }
    // The seconds the cycle had left when the page went away.
    double inProgressTransitionRemainingSeconds() const { return mInProgressTransitionRemainingSeconds; }
    // The seconds a game stays up: its own, or the minimum when that is not above it.
    static double displaySeconds(double secondsToDisplay);

private:
    void showBanner(bool bOnline);
    void fadeToNext();
    void schedule(double seconds);
    void stopCycling();

    platform::Ref<platform::ui::ImageView> mBgImageView;
    std::vector<platform::Ref<VRGameDiscoveryImageHyperlink>> mImageHyperlinks;
    unsigned mCurrentHyperlinkIndex = 0;
    platform::RunLoop::TimerId mCyclingTimer = 0;  // 0 when not cycling
    int64_t mCyclingDueMicros = 0;                 // on the main loop's clock
    double mInProgressTransitionRemainingSeconds = 0.0;
    bool mObserving = false;
};
