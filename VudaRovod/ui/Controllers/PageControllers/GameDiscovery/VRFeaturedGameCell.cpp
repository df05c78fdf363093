// The featured games banner.
#include "PageControllers/GameDiscovery/VRFeaturedGameCell.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "GameDiscovery/VRGameDiscoveryService.h"
#include "ImageManagement/VRImageLoader.h"
#include "VRPaginatedSeries.h"
#include "VudaRovod.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace platform::ui;

// Runs the banner row as a timed cycle over a list of hyperlinks. Set-up lays a front picture over
// a background picture of the same frame and, when online, asks for the list; the answer fills
// mImageHyperlinks and starts the cycle. Each step shows one link, makes it the row's resource and
// arms a single main loop timer whose firing takes the next step. The stepping and the view
// callbacks share mCyclingTimer and mCyclingDueMicros, from which the time left is worked out. An
// empty list takes no step and arms no timer.
const ClassInfo& VRFeaturedGameCell::staticClass()
{
    return defineClassOnce<VRFeaturedGameCell, VRGameDiscoveryImageHyperlinkCell>(
        "VRFeaturedGameCell", [](ClassInfo& cls) {
            cls.addAction(Selector::named("initVRTableCellHelper:"), [](Object& self, Object* identifier, Object*) {
                // A null identifier, or one that is not a String, becomes an empty reuse
                // identifier.
                const auto* text = dynamic_cast<const String*>(identifier);
                static_cast<VRFeaturedGameCell&>(self).initVRTableCellHelper(text != nullptr ? text->value() : std::string());
                return Ref<Object>();
            });
            cls.addAction(Selector::named("onFeaturedGamesDownloaded:"), [](Object& self, Object* series, Object*) {
                // A reply of another type turns into null here, which the method treats as an
                // empty list.
                static_cast<VRFeaturedGameCell&>(self).onFeaturedGamesDownloaded(dynamic_cast<VRPaginatedSeries*>(series));
                return Ref<Object>();
            });
            // A failed fetch changes nothing: the banner stays as it is and no cycle starts.
            cls.addAction(Selector::named("_featuredGamesFailed:"), [](Object&, Object*, Object*) { return Ref<Object>(); });
        });
}

namespace {
// Registered before main: the game's tab page loads it as "FeaturedGame".
const bool s_bVRFeaturedGameCellRegistered = (VRFeaturedGameCell::staticClass(), true);

// "IPad" on a large screen, "Landscape" in landscape, else nothing.
std::string bannerKind()
{
    // The large screen is tested first, so its orientation has no say in the name.
    if (VRDashboardScreen::isLargeScreen())
        return "IPad";
    return VRDashboardScreen::isInLandscapeMode() ? "Landscape" : "";
}

// Both pictures use this mask and the same starting frame, which keeps them lined up when the row
// is resized.
constexpr unsigned kSideMargins = FlexibleLeftMargin | FlexibleWidth | FlexibleRightMargin;
} // namespace

VRFeaturedGameCell::~VRFeaturedGameCell()
{
    // The observers and the timer capture a bare this, so they must be gone before the object is.
    // The flag is false when set-up never ran.
    if (mObserving)
        NotificationCenter::defaultCenter().removeObserver(this);
    stopCycling();
    RunLoop::main().cancelCalls(this);
    mImageHyperlinks.clear();
}

double VRFeaturedGameCell::displaySeconds(double secondsToDisplay)
{
    // NaN and infinity need their own test, because neither is below the minimum. So 0.25 and NaN
    // both give 1.0, while 7.5 stays 7.5.
    if (!std::isfinite(secondsToDisplay) || secondsToDisplay < kMinimumSecondsToDisplay)
        return kMinimumSecondsToDisplay;
    return secondsToDisplay;
}

void VRFeaturedGameCell::initVRTableCellHelper(const std::string& reuseIdentifier)
{
    (void)s_bVRFeaturedGameCellRegistered;
    VRTableCellHelper::initVRTableCellHelper(reuseIdentifier);
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    centre.addObserver(this, VRNSNotificationUserOnline, nullptr, [this](const Notification&) { showBanner(true); });
    centre.addObserver(this, VRNSNotificationUserOffline, nullptr, [this](const Notification&) { showBanner(false); });
    mObserving = true;

    const bool bOnline = VudaRovod::isOnline();
    const Rect frame{0, 0, kBannerWidth, VRDashboardScreen::isLargeScreen() ? kLargeBannerHeight : kBannerHeight};
    mBgImageView = View::make<ImageView>(frame);
    mBgImageView->setUserInteractionEnabled(false);
    mBgImageView->setAutoresizingMask(kSideMargins);
    mBgImageView->setContentMode(ContentMode::Center);
    mBgImageView->setBackgroundColour(Colour::clear());
    mBgImageView->setOpaque(false);
    contentView().setContentMode(ContentMode::ScaleToFill);
    contentView().setAutoresizesSubviews(true);
    contentView().addSubview(mBgImageView.get());
    // Must come before the front picture is made, since that picture takes its default image from
    // the background set here.
    showBanner(bOnline);

    Ref<VRImageView> picture = View::make<VRImageView>(frame);
    picture->setUnframed(true);
    picture->setUseSharpCorners(true);
    picture->setUserInteractionEnabled(false);
    picture->setContentMode(ContentMode::ScaleToFill);
    picture->setAutoresizingMask(kSideMargins);
    picture->setShouldShowLoadingIndicator(false);
    picture->setShouldScaleImageToFillRect(false);
    picture->setCrossFadeDuration(kCrossFadeSeconds);
    picture->setBackgroundColour(Colour::clear());
    picture->setOpaque(false);
    picture->setDefaultImage(mBgImageView->image());
    contentView().addSubview(picture.get());
    setImageView(picture.get());

    // Asked for last, so that the reply finds the front picture in place.
    if (bOnline)
        VRGameDiscoveryService::getNowPlayingFeaturedPlacement(VRDelegate(this, Selector::named("onFeaturedGamesDownloaded:")),
                                                               VRDelegate(this, Selector::named("_featuredGamesFailed:")));
}

void VRFeaturedGameCell::showBanner(bool bOnline)
{
    // The observers are added before the background picture is made, so a call without one has to
    // do nothing.
    if (!mBgImageView)
        return;
    // A large screen offline gives "VRNowPlayingBannerIPadOffline.png"; an online portrait phone
    // gives "VRNowPlayingBanner.png".
    const std::string name = "VRNowPlayingBanner" + bannerKind() + (bOnline ? ".png" : "Offline.png");
    mBgImageView->setImage(VRImageLoader::loadImage(name));
    // Until a featured game is on show the picture in front is the banner itself.
    if (imageView() != nullptr && imageView()->imageUrl().empty())
        imageView()->setDefaultImage(mBgImageView->image());
}

void VRFeaturedGameCell::onFeaturedGamesDownloaded(VRPaginatedSeries* series)
{
    mImageHyperlinks.clear();
    if (series != nullptr)
        for (const Ref<Object>& object : series->objects())
            if (auto* link = dynamic_cast<VRGameDiscoveryImageHyperlink*>(object.get()))
                mImageHyperlinks.emplace_back(link);
    // One past the last link, so that the increment in fadeToNext wraps to 0 and the cycle starts
    // with the first. With three links the index goes 3, 4, then 0.
    mCurrentHyperlinkIndex = static_cast<unsigned>(mImageHyperlinks.size());
    fadeToNext();
}

void VRFeaturedGameCell::fadeToNext()
{
    if (mImageHyperlinks.empty())
        return;
    // A single link wraps back to itself and is shown again for another turn.
    if (++mCurrentHyperlinkIndex >= mImageHyperlinks.size())
        mCurrentHyperlinkIndex = 0;
    VRGameDiscoveryImageHyperlink* link = mImageHyperlinks[mCurrentHyperlinkIndex].get();
    if (imageView() != nullptr)
        imageView()->setImageUrl(link->m_sImageUrl.value_or(""), true);
    // The service's value goes through the minimum on each step, so no link can make the timer
    // fire without a pause.
    schedule(displaySeconds(link->m_fSecondsToDisplay));
    changeResource(link);
}

void VRFeaturedGameCell::schedule(double seconds)
{
    // Cancelling first keeps at most one timer armed, however often this is called.
    stopCycling();
    RunLoop& loop = RunLoop::main();
    // Rounded to whole microseconds: 2.5 seconds becomes 2,500,000. A negative time counts as 0.
    const auto micros = static_cast<int64_t>(std::llround(std::max(0.0, seconds) * 1e6));
    mCyclingDueMicros = loop.clock().monotonicMicros() + micros;
    mCyclingTimer = loop.callAfter(micros, [this] {
        // This timer has fired, so its id is dropped before the next step; otherwise schedule
        // would try to cancel it.
        mCyclingTimer = 0;
        fadeToNext();
    }, this);
}

void VRFeaturedGameCell::stopCycling()
{
    if (mCyclingTimer != 0)
        RunLoop::main().cancelTimer(mCyclingTimer);
    mCyclingTimer = 0;
}

void VRFeaturedGameCell::viewDidDisappear()
{
    VRGameDiscoveryImageHyperlinkCell::viewDidDisappear();
    // Without a timer the saved time is left alone, so a second disappearance does not overwrite
    // it.
    if (mCyclingTimer == 0)
        return;
    // A 5 second game left after 2 seconds saves 3.0; an overdue timer saves 0.
    const int64_t left = mCyclingDueMicros - RunLoop::main().clock().monotonicMicros();
    mInProgressTransitionRemainingSeconds = std::max<int64_t>(0, left) / 1e6;
    stopCycling();
}

void VRFeaturedGameCell::viewDidAppear()
{
    VRGameDiscoveryImageHyperlinkCell::viewDidAppear();
    if (mImageHyperlinks.empty())
        return;
    // Appearing twice keeps the one cycle going with the time it has left; after a pause the
    // cycle resumes with what was left then.
    if (mCyclingTimer != 0) {
        const int64_t left = mCyclingDueMicros - RunLoop::main().clock().monotonicMicros();
        schedule(std::max<int64_t>(0, left) / 1e6);
        return;
    }
    // The saved time never stretches a turn beyond the current link's own time. The index is valid
    // here because a list that is not empty has been stepped at least once.
    const double cap = displaySeconds(mImageHyperlinks[mCurrentHyperlinkIndex]->m_fSecondsToDisplay);
    schedule(std::min(mInProgressTransitionRemainingSeconds, cap));
    mInProgressTransitionRemainingSeconds = 0.0;
}
