// The control that shows a player's picture, a game icon or a banner: a default picture until the
// picture of an address arrives (from the shared cache at once, else downloaded), cross-faded in
// at 1/30 s steps of the run loop's clock, clipped to a rounded rectangle of radius 5 (or a
// caller's outline), with the photo frame around it, the social network's mark in its corner on
// views of 36 points and more, and a spinner while it downloads without a default picture. A
// delegate hears (with nothing) each time a picture was shown or failed. Main thread only.
#pragma once

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"
#include "Common/VRPointer.h"
#include "ImageManagement/VRClipPath.h"
#include "ui/ActivityIndicator.h"
#include "ui/Control.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

#include <memory>
#include <string>

class VRHttpService;
class VRImageViewHttpServiceObserver;
class VRUser;

class VRImageView : public platform::ui::Control, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kCornerRadius = 5.0;               // points
    static constexpr double kMinimumMarkSide = 36.0;           // points; smaller views get no mark
    static constexpr int64_t kFadeTickMicros = 1'000'000 / 30;
    static constexpr double kInterfaceCrossFadeSeconds = 0.25;
    static constexpr const char* kFrameFileName = "VRProfilePhotoFrame.png";
    static constexpr const char* kMarkFileName = "VRProfilePictureFacebookIcon.png";
    static constexpr const char* kLocalPlayerDefault = "VRProfileIconDefaultSelf.png";
    static constexpr const char* kOtherPlayerDefault = "VRProfileIconDefault.png";

    // Made in code: no spinner, no cross-fade, pictures centred at their size.
    VRImageView();
    ~VRImageView() override;
    // From an interface file: the spinner on, a cross-fade of 0.25 s, pictures scaled to fill.
    void applyInterfaceDefaults() override;

    // Shows the picture of the address: the cached one at once (or cross-faded), else the default
    // picture (or the spinner) while it downloads; a download in progress is cancelled. An
    // address starting "http" or "www" is fetched as it is, any other relative to the service.
    void setImageUrl(const std::string& url) { setImageUrl(url, false); }
    void setImageUrl(const std::string& url, bool bCrossFading);
    // Shows the picture at once (null: the default one), forgetting the address.
    void setImage(platform::ui::Image* image);
    // Replaces the default picture and shows it at once.
    void setDefaultImage(platform::ui::Image* image);
    void useLocalPlayerProfilePictureDefault();
    void useOtherPlayerProfilePictureDefault();
    // The user's picture with the right default and mark; null shows the other-player default.
    void useProfilePictureFromUser(VRUser* user);

    void setUseFacebookOverlay(bool b);
    void setUnframed(bool b);
    void setUseSharpCorners(bool b);
    void setCrossFadeDuration(double seconds) { mCrossFadeDuration = seconds; }
    void setShouldScaleImageToFillRect(bool b);
    void setShouldShowLoadingIndicator(bool b) { mShouldShowLoadingIndicator = b; }
    void setImageDownloadFinishedDelegate(const VRDelegate& delegate) { mDelegate = delegate; }
    // The caller's outline replaces the rounded one; null returns to the rounded one.
    void setCustomClippingPath(std::shared_ptr<const VRClipPath> path);
    void showLoadingIndicator();
    void addFacebookOverlay();
    void removeFacebookOverlay();

    platform::ui::Image* image() const { return mImage.get(); }
    platform::ui::Image* defaultImage() const { return mDefaultImage.get(); }
    const std::string& imageUrl() const { return mImageUrl; }
    double crossFadeDuration() const { return mCrossFadeDuration; }
    bool unframed() const { return mUnframed; }
    bool useSharpCorners() const { return mUseSharpCorners; }
    bool useFacebookOverlay() const { return mUseFacebookOverlay; }
    bool shouldScaleImageToFillRect() const { return mShouldScaleImageToFillRect; }
    bool shouldShowLoadingIndicator() const { return mShouldShowLoadingIndicator; }
    const VRClipPath* borderPath() const { return mBorderPath.get(); }
    // What is on show now, for tests and the curious.
    platform::ui::Image* fadingImage() const { return mImageFadingIn.get(); }
    double fadingImageAlpha() const { return mFadingImageAlpha; }
    bool isDownloading() const { return static_cast<bool>(mHttpService); }
    platform::ui::ImageView* imageFrame() const { return mImageFrame.get(); }
    platform::ui::ImageView* facebookOverlay() const { return mFacebookOverlay.get(); }
    platform::ui::ActivityIndicator* loadingView() const { return mLoadingView.get(); }

    bool canReceiveCallbacksNow() const override { return true; }

    void setFrame(const platform::ui::Rect& frame) override;
    void setHidden(bool bHidden) override;
    bool drawsContent() const override { return true; }
    void drawRect(platform::ui::GraphicsContext& context, const platform::ui::Rect& rect) override;
    void touchesEnded(const platform::ui::TouchList& touches) override;

    // The download's delegates.
    void _imageDownloaded(platform::Object* data, platform::Object* userParam);
    void _imageDownloadFailed(platform::Object* data, platform::Object* userParam);

private:
    void cancelDownload();
    void _fadeToNewImage(platform::ui::Image* image);
    void fadeTick(uint64_t timer);
    void _resetView(platform::ui::Image* image);
    void _recreateBorderPath();
    void _addImageFrame();
    void removeImageFrame();
    void stopFade();
    void tellDelegate();
    void drawPicture(platform::ui::GraphicsContext& context, const platform::ui::Image& image, double alpha) const;

    platform::Ref<platform::ui::Image> mDefaultImage;
    std::string mImageUrl;
    platform::Ref<platform::ui::Image> mImage;  // drawn at full opacity
    bool mShouldScaleImageToFillRect = false;
    bool mShouldShowLoadingIndicator = false;
    double mCrossFadeDuration = 0.0;  // seconds
    platform::Ref<platform::ui::Image> mImageFadingIn;
    double mFadingImageAlpha = 0.0;   // 0..1
    uint64_t mFadingTimer = 0;        // the run loop's id of the current fade's timer; 0 when none
    platform::Ref<platform::ui::ActivityIndicator> mLoadingView;
    VRPointer<VRHttpService> mHttpService;
    VRPointer<VRImageViewHttpServiceObserver> mHttpServiceObserver;
    std::shared_ptr<const VRClipPath> mBorderPath;  // null: no clipping
    bool mUseSharpCorners = false;
    bool mUsingCustomBorderPath = false;
    VRDelegate mDelegate;
    bool mUseFacebookOverlay = false;
    platform::Ref<platform::ui::ImageView> mFacebookOverlay;
    std::string mImageFrameFileName = kFrameFileName;
    bool mUnframed = false;
    platform::Ref<platform::ui::ImageView> mImageFrame;
};
