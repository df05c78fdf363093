// The picture control.
#include "ImageManagement/VRImageView.h"

#include "Http/VRHttpService.h"
#include "ImageManagement/VRImageCache.h"
#include "ImageManagement/VRImageLoader.h"
#include "ImageManagement/VRImageViewHttpServiceObserver.h"
#include "Provider/VRProvider.h"
#include "USer/VRUser.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "runloop/RunLoop.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"

#include <limits>

using namespace platform;
using namespace platform::ui;

// Shows one picture at full opacity and, during a fade, a second one over it. setImageUrl takes
// the picture from the cache or starts a download whose result returns through the two registered
// callbacks. Changes go through _resetView, which swaps at once and rebuilds the mark and frame,
// or _fadeToNewImage, whose timer ends in _resetView. Mark, frame and spinner are subviews, while
// the two pictures are painted in drawRect. A new address or a directly set picture cancels the
// running download, so a result is stored under the address it was asked for.
const ClassInfo& VRImageView::staticClass()
{
    return defineClassOnce<VRImageView, Control>("VRImageView", [](ClassInfo& cls) {
        // These two names must match the selectors that setImageUrl builds its delegates from.
        cls.action<&VRImageView::_imageDownloaded>("_imageDownloaded:withParam:");
        cls.action<&VRImageView::_imageDownloadFailed>("_imageDownloadFailed:withParam:");
        // The cast picks the overload without a cross-fade.
        addSetter(cls, "setImageUrl:", static_cast<void (VRImageView::*)(const std::string&)>(&VRImageView::setImageUrl));
        addSetter(cls, "setUseFacebookOverlay:", &VRImageView::setUseFacebookOverlay);
        addSetter(cls, "setUnframed:", &VRImageView::setUnframed);
        addSetter(cls, "setUseSharpCorners:", &VRImageView::setUseSharpCorners);
        addSetter(cls, "setCrossFadeDuration:", &VRImageView::setCrossFadeDuration);
        addSetter(cls, "setShouldScaleImageToFillRect:", &VRImageView::setShouldScaleImageToFillRect);
        addSetter(cls, "setShouldShowLoadingIndicator:", &VRImageView::setShouldShowLoadingIndicator);
        // Written out because the setter takes a bare pointer: the value is first converted to a
        // Ref. A value of the wrong type is reported and the default picture stays as it was.
        cls.addAction(Selector::named("setDefaultImage:"), [](Object& self, Object* value, Object*) -> Ref<Object> {
            Ref<Image> image;
            if (propertyValue(value, image))
                static_cast<VRImageView&>(self).setDefaultImage(image.get());
            else
                reportBadProperty(self.classInfo(), Selector::named("setDefaultImage:"), value);
            return nullptr;
        });
    });
}

namespace {
// Registered before main: interface files and cells name the class.
const bool s_bVRImageViewRegistered = (VRImageView::staticClass(), true);

RunLoop& loop()
{
    return RunLoop::main();
}
} // namespace

VRImageView::VRImageView()
{
    (void)s_bVRImageViewRegistered;
    // The corners outside the clipping outline are not painted, so what lies behind must show
    // through.
    setOpaque(false);
    _recreateBorderPath();
}

VRImageView::~VRImageView()
{
    // Cancelled by owner, not by id: timers of replaced fades may still be waiting for their last
    // tick, and their ids are not kept in the view.
    loop().cancelCalls(this);
    mFadingTimer = 0;
    cancelDownload();
}

void VRImageView::applyInterfaceDefaults()
{
    Control::applyInterfaceDefaults();
    mShouldShowLoadingIndicator = true;
    mCrossFadeDuration = kInterfaceCrossFadeSeconds;
    mShouldScaleImageToFillRect = true;
}

void VRImageView::tellDelegate()
{
    mDelegate.invoke(nullptr);
}

// Does nothing harmful when no download is running, so callers need not check first.
void VRImageView::cancelDownload()
{
    if (mHttpService)
        mHttpService->cancelAllRequests();
    mHttpService = VRPointer<VRHttpService>();
    mHttpServiceObserver = VRPointer<VRImageViewHttpServiceObserver>();
}

// The old download is cancelled before anything is shown. The view then goes to the cached
// picture, or to none, and the default picture takes over on a miss. When cross-fading, that
// second step simply replaces the first fade.
void VRImageView::setImageUrl(const std::string& url, bool bCrossFading)
{
    mImageUrl = url;
    VRImageCache* cache = VRImageCache::sharedInstance();
    const Ref<Image> cached(cache != nullptr && !url.empty() ? cache->fetch(url) : nullptr);
    cancelDownload();
    if (bCrossFading)
        _fadeToNewImage(cached.get());
    else
        _resetView(cached.get());
    setNeedsDisplay();

    // An empty address ends here with the default picture, or with none, and the delegate is not
    // told.
    if (url.empty()) {
        if (mDefaultImage) {
            if (bCrossFading)
                _fadeToNewImage(mDefaultImage.get());
            else
                _resetView(mDefaultImage.get());
        }
        return;
    }
    // On a cache hit the delegate is called before this method returns.
    if (cached) {
        tellDelegate();
        return;
    }
    if (mDefaultImage) {
        if (bCrossFading)
            _fadeToNewImage(mDefaultImage.get());
        else
            _resetView(mDefaultImage.get());
    } else {
        showLoadingIndicator();
    }
    const VRDelegate onSuccess(this, Selector::named("_imageDownloaded:withParam:"));
    const VRDelegate onFailure(this, Selector::named("_imageDownloadFailed:withParam:"));
    std::string path = url;
    // rfind with position 0 can match only at the start, so this is a case-sensitive prefix test.
    // Only path gains a scheme below; the cache key remains the address as the caller gave it, so
    // the next lookup finds it.
    if (url.rfind("http", 0) == 0) {
        mHttpService = VRPointer<VRHttpService>(new VRHttpService("", false));
    } else if (url.rfind("www", 0) == 0) {
        // A web address without its scheme cannot be fetched as it is.
        mHttpService = VRPointer<VRHttpService>(new VRHttpService("", false));
        path = "http://" + url;
    } else {
        mHttpService = VRProvider::createHttpService();
    }
    // Both members are set before the request starts. An immediate failure clears them, and
    // setting them afterwards would leave isDownloading() true with nothing running.
    mHttpServiceObserver = VRPointer<VRImageViewHttpServiceObserver>(new VRImageViewHttpServiceObserver(onSuccess, onFailure));
    // The service may report a failure before it returns: keep it until then.
    const VRPointer<VRHttpService> service = mHttpService;
    service->startRequest(path, "GET", std::nullopt, mHttpServiceObserver.get());
}

// Data of another type, or bytes that do not decode, take the failure path, so the delegate is
// told once either way. When it is told, the new picture is still in fadingImage(); image()
// returns the old one until the fade ends.
void VRImageView::_imageDownloaded(Object* data, Object*)
{
    auto* bytes = dynamic_cast<Data*>(data);
    Ref<Image> image = bytes != nullptr ? Image::fromBytes(bytes->view()) : nullptr;
    if (!image) {
        _imageDownloadFailed(nullptr, nullptr);
        return;
    }
    if (VRImageCache* cache = VRImageCache::sharedInstance())
        cache->store(image.get(), mImageUrl);
    _fadeToNewImage(image.get());
    setNeedsDisplay();
    tellDelegate();
    mHttpServiceObserver = VRPointer<VRImageViewHttpServiceObserver>();
    mHttpService = VRPointer<VRHttpService>();
}

// Falls back to the default picture; with none, the view fades to empty. The delegate gets the
// same call as on success, so it cannot tell the two apart from the call itself.
void VRImageView::_imageDownloadFailed(Object*, Object*)
{
    _fadeToNewImage(mDefaultImage.get());
    setNeedsDisplay();
    tellDelegate();
    mHttpServiceObserver = VRPointer<VRImageViewHttpServiceObserver>();
    mHttpService = VRPointer<VRHttpService>();
}

void VRImageView::setImage(Image* image)
{
    mImageUrl.clear();
    cancelDownload();
    _resetView(image != nullptr ? image : mDefaultImage.get());
    setNeedsDisplay();
}

// Replaces whatever is on show and stops a fade, but leaves the address and any running download
// alone, so a picture that arrives later still takes over.
void VRImageView::setDefaultImage(Image* image)
{
    mDefaultImage.reset(image);
    _resetView(image);
    setNeedsDisplay();
}

void VRImageView::useLocalPlayerProfilePictureDefault()
{
    setDefaultImage(VRImageLoader::loadImage(kLocalPlayerDefault).get());
}

void VRImageView::useOtherPlayerProfilePictureDefault()
{
    setDefaultImage(VRImageLoader::loadImage(kOtherPlayerDefault).get());
}

// The order matters: setting the default replaces the picture on show, so it must come before the
// address, and the mark's flag must be set before setImageUrl shows a cached picture.
void VRImageView::useProfilePictureFromUser(VRUser* user)
{
    if (user == nullptr) {
        useOtherPlayerProfilePictureDefault();
        setImageUrl("");
        return;
    }
    if (user->isLocalUser())
        useLocalPlayerProfilePictureDefault();
    else
        useOtherPlayerProfilePictureDefault();
    setUseFacebookOverlay(user->usesFacebookProfilePicture());
    setImageUrl(user->profilePictureUrl().value_or(""));
}

void VRImageView::setUseFacebookOverlay(bool b)
{
    mUseFacebookOverlay = b;
    removeFacebookOverlay();
    // The mark belongs to a user's own picture, so the default one never gets it here.
    if (b && mImage && mImage != mDefaultImage)
        addFacebookOverlay();
}

void VRImageView::setUnframed(bool b)
{
    if (b == mUnframed)
        return;
    mUnframed = b;
    // The old frame goes first: _addImageFrame overwrites the pointer, and the earlier subview
    // would stay in the view.
    removeImageFrame();
    _addImageFrame();
}

void VRImageView::setUseSharpCorners(bool b)
{
    mUseSharpCorners = b;
    _recreateBorderPath();
    removeImageFrame();
    _addImageFrame();
    setNeedsDisplay();
}

void VRImageView::setShouldScaleImageToFillRect(bool b)
{
    mShouldScaleImageToFillRect = b;
    setNeedsDisplay();
}

void VRImageView::setCustomClippingPath(std::shared_ptr<const VRClipPath> path)
{
    // Set before the path is moved from, and before _recreateBorderPath, which returns early while
    // this flag is true.
    mUsingCustomBorderPath = static_cast<bool>(path);
    if (path)
        mBorderPath = std::move(path);
    else
        _recreateBorderPath();
    setNeedsDisplay();
}

// The rounded outline is built for the current size, so it has to be made again when the size
// changes. Sharp corners leave it null, which drawPicture takes as no clipping.
void VRImageView::_recreateBorderPath()
{
    if (mUsingCustomBorderPath)
        return;
    mBorderPath.reset();
    if (!mUseSharpCorners)
        mBorderPath = VRClipPath::roundedRect(bounds().size, kCornerRadius);
}

void VRImageView::showLoadingIndicator()
{
    if (!mShouldShowLoadingIndicator)
        return;
    if (!mLoadingView) {
        mLoadingView = ActivityIndicator::withStyle(ActivityIndicatorStyle::Gray);
        mLoadingView->setHidesWhenStopped(true);
        addSubview(mLoadingView.get());
    }
    // Centred on every call, as the view may have changed size since the spinner was made.
    const Rect b = bounds();
    mLoadingView->setCenter({b.midX(), b.midY()});
    mLoadingView->startAnimating();
}

void VRImageView::addFacebookOverlay()
{
    const Size size = bounds().size;
    if (size.width < kMinimumMarkSide || size.height < kMinimumMarkSide)
        return;
    Ref<Image> mark = VRImageLoader::loadImage(kMarkFileName);
    if (!mark)
        return;
    removeFacebookOverlay();
    mFacebookOverlay = ImageView::withImage(mark);
    // Puts the mark one point in from the right and bottom edges: in a 50 by 50 view a 16 by 16
    // mark starts at (33, 33).
    mFacebookOverlay->setFrame({size.width - mark->width() - 1, size.height - mark->height() - 1, static_cast<double>(mark->width()),
                                static_cast<double>(mark->height())});
    addSubview(mFacebookOverlay.get());
}

void VRImageView::removeFacebookOverlay()
{
    if (mFacebookOverlay) {
        mFacebookOverlay->removeFromSuperview();
        mFacebookOverlay = nullptr;
    }
}

void VRImageView::_addImageFrame()
{
    if (!mImage || mUseSharpCorners || mUnframed)
        return;
    Ref<Image> picture = VRImageLoader::loadImage(mImageFrameFileName);
    if (!picture)
        return;
    const Size size = bounds().size;
    // The frame reaches outside the view: for 50 by 50 it is 62 by 64 from (-7, -5), so it sticks
    // out 7 points left, 5 top, 5 right and 9 bottom. setFrame repeats these numbers; change both
    // together.
    mImageFrame = View::make<ImageView>({-7, -5, size.width + 12, size.height + 14});
    mImageFrame->setImage(picture);
    mImageFrame->setContentMode(ContentMode::ScaleToFill);
    addSubview(mImageFrame.get());
}

void VRImageView::removeImageFrame()
{
    if (mImageFrame) {
        mImageFrame->removeFromSuperview();
        mImageFrame = nullptr;
    }
}

void VRImageView::stopFade()
{
    if (mFadingTimer != 0)
        loop().cancelTimer(mFadingTimer);
    mFadingTimer = 0;
    mImageFadingIn = nullptr;
    mFadingImageAlpha = 0.0;
}

// Takes down the mark, frame and spinner and builds the first two again for the new picture.
// mImage must be set before _addImageFrame, which adds nothing while it is null. Any fade is
// dropped last.
void VRImageView::_resetView(Image* image)
{
    removeFacebookOverlay();
    removeImageFrame();
    if (mLoadingView) {
        mLoadingView->stopAnimating();
        mLoadingView->removeFromSuperview();
        mLoadingView = nullptr;
    }
    mImage.reset(image);
    if (mUseFacebookOverlay && image != nullptr && image != mDefaultImage.get())
        addFacebookOverlay();
    _addImageFrame();
    stopFade();
}

// The old picture stays in mImage until the fade ends. A null image fades too: the old picture
// stays whole and vanishes at the final tick. The timer's callback must know its own id, which
// exists only after addTimer returns, hence the shared holder filled in afterwards.
void VRImageView::_fadeToNewImage(Image* image)
{
    mImageFadingIn.reset(image);
    mFadingImageAlpha = 0.0;
    // An earlier fade's timer is left to stop itself at its next tick: only the current one fades.
    auto id = std::make_shared<uint64_t>(0);
    *id = loop().addTimer(kFadeTickMicros, [this, id] { fadeTick(*id); }, this);
    mFadingTimer = *id;
    if (mUseFacebookOverlay && image != nullptr && image != mDefaultImage.get())
        addFacebookOverlay();
}

void VRImageView::fadeTick(uint64_t timer)
{
    if (timer != mFadingTimer) {
        loop().cancelTimer(timer);
        return;
    }
    // At 0.25 s a step is about 0.133, so seven ticks reach 0.93 and the eighth ends the fade,
    // after some 0.27 s. A duration of 0 or less gives an infinite step and ends at the first
    // tick; a negative step would never reach 1.
    const double step = mCrossFadeDuration > 0 ? (1.0 / 30.0) / mCrossFadeDuration : std::numeric_limits<double>::infinity();
    mFadingImageAlpha += step;
    if (mFadingImageAlpha < 1.0) {
        setNeedsDisplay();
        return;
    }
    mFadingImageAlpha = 0.0;
    const Ref<Image> arrived = mImageFadingIn;
    _resetView(arrived.get());  // stops this timer
    setNeedsDisplay();
}

void VRImageView::setFrame(const Rect& frame)
{
    // The base goes first, as the outline, frame and mark below are all worked out from the new
    // bounds.
    Control::setFrame(frame);
    _recreateBorderPath();
    if (mImageFrame) {
        const Size size = bounds().size;
        mImageFrame->setFrame({-7, -5, size.width + 12, size.height + 14});
    }
    // Removed even if it will be added again, because its place depends on the size and a view
    // that is now too small must lose it.
    removeFacebookOverlay();
    if (mUseFacebookOverlay && mImage && mImage != mDefaultImage)
        addFacebookOverlay();
    setNeedsDisplay();
}

void VRImageView::setHidden(bool bHidden)
{
    // Read before the base class changes it, so that only a change from hidden to shown asks for a
    // redraw.
    const bool bWasHidden = isHidden();
    Control::setHidden(bHidden);
    if (bWasHidden && !bHidden)
        setNeedsDisplay();
}

void VRImageView::drawPicture(GraphicsContext& context, const Image& image, double alpha) const
{
    // Save and restore keep the clip from affecting what is drawn next, such as the second picture
    // of a fade.
    context.save();
    if (mBorderPath) {
        mBorderPath->addTo(context);
        context.clipToPath();
    }
    const Rect b = bounds();
    if (mShouldScaleImageToFillRect)
        context.drawImage(image, b, ImageFit::Stretch, alpha);
    else
        context.drawImage(image, {(b.size.width - image.width()) / 2, (b.size.height - image.height()) / 2,
                                  static_cast<double>(image.width()), static_cast<double>(image.height())},
                          ImageFit::Stretch, alpha);
    context.restore();
}

// The old picture is painted at full opacity and the arriving one over it with rising alpha, both
// through the same outline.
void VRImageView::drawRect(GraphicsContext& context, const Rect& rect)
{
    if (mImage)
        drawPicture(context, *mImage, 1.0);
    else
        context.clearRect(rect);
    if (mImageFadingIn)
        drawPicture(context, *mImageFadingIn, mFadingImageAlpha);
}

void VRImageView::touchesEnded(const TouchList& touches)
{
    // Only a single tap is a touch up inside; a double tap ends as nothing.
    if (touches.size() == 1 && touches.front()->tapCount() == 1)
        Control::touchesEnded(touches);
    else
        Control::touchesCancelled(touches);
}
