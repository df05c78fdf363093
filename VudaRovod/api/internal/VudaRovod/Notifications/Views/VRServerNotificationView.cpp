// The server's notice.
#include "Notifications/Views/VRServerNotificationView.h"

#include "ImageManagement/VRImageLoader.h"
#include "Notifications/VRNotification.h"
#include "Notifications/VRServerNotification.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"

#include <algorithm>

using platform::Object;
using platform::Ref;
using namespace platform::ui;

namespace {

// An absent field and an empty one count the same, so "not given" has one meaning throughout, and
// a caller may dereference the optional once this has returned true.
bool present(const std::optional<std::string>& text)
{
    return text && !text->empty();
}

// A picture name from the server names a file of the bundle's folders, never one elsewhere.
bool isBundleFileName(const std::string& name)
{
    // The name must be a bare file name: "star.png" passes, while "", ".star.png", "../star.png"
    // and "pictures/star.png" are refused, as is a name with a backslash.
    return !name.empty() && name.front() != '.' && name.find_first_of("/\\") == std::string::npos;
}

} // namespace

// The strings are the names by which the setters and the download callback are reached, so each
// must stay in step with its users: "_imageFinishedDownloading" is looked up again when
// _setImageViewImage builds its delegate.
const platform::ClassInfo& VRServerNotificationView::staticClass()
{
    return platform::defineClassOnce<VRServerNotificationView, VRNotificationView>(
        "VRServerNotificationView", [](platform::ClassInfo& cls) {
            cls.action<&VRServerNotificationView::setIcon>("setIcon:");
            cls.action<&VRServerNotificationView::setTwoLineTopLabel>("setTwoLineTopLabel:");
            cls.action<&VRServerNotificationView::setTwoLineBottomLabel>("setTwoLineBottomLabel:");
            cls.action<&VRServerNotificationView::setNumberLabel>("setNumberLabel:");
            cls.action<&VRServerNotificationView::setSmallVarodIconForNumber>("setSmallVarodIconForNumber:");
            cls.action<&VRServerNotificationView::_imageFinishedDownloading>("_imageFinishedDownloading");
            cls.addClassAction(platform::Selector::named("showServerNotification:inView:"),
                               [](const platform::ClassInfo&, Object* partsObject, Object* presentationView) {
                                   // The class action gets its record wrapped in a dictionary
                                   // under "serverNotification". An argument that is no dictionary
                                   // gives null here; an entry of another class casts to null and
                                   // is turned away by showServerNotification.
                                   const auto* parts = dynamic_cast<const platform::Dictionary*>(partsObject);
                                   if (parts == nullptr)
                                       return Ref<Object>();
                                   return Ref<Object>(showServerNotification(dynamic_cast<VRServerNotification*>(parts->get("serverNotification")),
                                                                             dynamic_cast<View*>(presentationView)));
                               });
        });
}

// Works in two turns of the main loop: this one loads the view and stores the record in it, the
// next one configures it. Each record gets a newly loaded view, so its download counters start at
// zero.
Ref<VRServerNotificationView> VRServerNotificationView::showServerNotification(VRServerNotification* notification,
                                                                            View* presentationView)
{
    if (notification == nullptr)
        return nullptr;
    // Comes before the load, so the pending default notice is cleared even when the interface file
    // gives no view.
    VRNotification::sharedInstance().clearDefaultNotice();
    Ref<VRServerNotificationView> view = loadNotice<VRServerNotificationView>(kInterfaceName);
    if (!view)
        return nullptr;
    view->mServerNotification.reset(notification);
    const Ref<View> parent(presentationView);
    view->onNextTurn([parent](VRNotificationView& notice) {
        auto& shown = static_cast<VRServerNotificationView&>(notice);
        // The record moves from the member to a local reference, which keeps it alive while it is
        // configured and lets the view drop it afterwards.
        const Ref<VRServerNotification> kept = std::move(shown.mServerNotification);
        shown.mServerNotification = nullptr;
        if (kept)
            shown.configureServerNotification(*kept, parent.get());
    });
    return view;
}

// Fills one view in layers: the backup picture, then the named bundle picture over it, then a
// download when there is an address.
void VRServerNotificationView::_setImageViewImage(VRImageView* view, const char* backupImageName,
                                                  const std::optional<std::string>& defaultImageName,
                                                  const std::optional<std::string>& imageUrl)
{
    if (view == nullptr)
        return;
    // Returns before the download count is raised, so a hidden view never delays the notice.
    if (!present(defaultImageName) && !present(imageUrl)) {
        view->setHidden(true);
        return;
    }
    // Set first so that a named picture that is refused or fails to load still leaves the backup
    // in place.
    view->setDefaultImage(VRImageLoader::loadImage(backupImageName).get());
    if (present(defaultImageName)) {
        if (Ref<Image> picture = isBundleFileName(*defaultImageName) ? VRImageLoader::loadImage(*defaultImageName) : nullptr) {
            // Stretched about the background's column, whichever view it is for.
            const Image* background = backgroundImage() != nullptr ? backgroundImage()->image() : nullptr;
            const int width = background != nullptr ? background->width() : picture->width();
            // The cap is kept inside the picture. With a background 100 wide it is 82; a picture
            // only 60 wide brings it down to 59, and a width under 18 gives 0.
            const int cap = std::clamp(width - kServerCapInset, 0, std::max(0, picture->width() - 1));
            view->setDefaultImage(picture->stretchable(cap, 0).get());
            view->setContentMode(ContentMode::ScaleToFill);
            view->setShouldScaleImageToFillRect(true);
        }
    }
    if (present(imageUrl)) {
        // The count is raised and the delegate set before the address, so a picture that finishes
        // within setImageUrl is still counted.
        ++miDownloadsNeeded;
        view->setImageDownloadFinishedDelegate(VRDelegate(this, platform::Selector::named("_imageFinishedDownloading")));
        view->setImageUrl(*imageUrl);
    }
}

void VRServerNotificationView::configureServerNotification(VRServerNotification& notification, View* presentationView)
{
    _setPresentationView(presentationView);
    // Holds back _imageFinishedDownloading during setup. Without it, a background that finished at
    // once would make the counts 1 and 1 and show the notice before the status and icon pictures
    // were asked for.
    mSettingUpView = true;
    for (VRImageView* view : {backgroundImage(), statusIndicator(), mIcon.get()})
        if (view != nullptr)
            view->setUnframed(true);
    _setImageViewImage(backgroundImage(), kBackgroundImageName, notification.m_sBackgroundDefaultImage, notification.m_sBackgroundImage);
    _setImageViewImage(statusIndicator(), kStatusImageName, notification.m_sStatusDefaultImage, notification.m_sStatusImage);
    _setImageViewImage(mIcon.get(), kIconImageName, notification.m_sIconDefaultImage, notification.m_sIconImage);

    // A tap opens the dashboard only when the notice names both the tab and the page.
    if (present(notification.m_sInputTab) && present(notification.m_sInputControllerName))
        setInputResponse(VRInputResponseOpenDashboard::initWithTab(*notification.m_sInputTab, *notification.m_sInputControllerName).get());
    else
        setInputResponse(nullptr);

    // All three labels start hidden and only the branch taken shows its own. Without a text none
    // is shown, even when there is a detail.
    for (Label* label : {notice(), mTwoLineTopLabel.get(), mTwoLineBottomLabel.get()})
        if (label != nullptr)
            label->setHidden(true);
    if (present(notification.m_sText)) {
        if (!present(notification.m_sDetail)) {
            if (notice()) {
                notice()->setText(*notification.m_sText);
                notice()->setHidden(false);
            }
        } else {
            if (mTwoLineTopLabel) {
                mTwoLineTopLabel->setText(*notification.m_sText);
                mTwoLineTopLabel->setHidden(false);
            }
            if (mTwoLineBottomLabel) {
                mTwoLineBottomLabel->setText(*notification.m_sDetail);
                mTwoLineBottomLabel->setHidden(false);
            }
        }
    }

    if (present(notification.m_sScore)) {
        if (mNumberLabel)
            mNumberLabel->setText(*notification.m_sScore);
    } else {
        // Only a missing score changes visibility; with a score, the label and its icon stay as
        // the interface file set them.
        if (mNumberLabel)
            mNumberLabel->setHidden(true);
        if (mSmallVarodIconForNumber)
            mSmallVarodIconForNumber->setHidden(true);
    }

    mSettingUpView = false;
    // Equal counts mean nothing is left to wait for: either no download was needed (0 and 0) or
    // all ended during setup. Otherwise the last callback presents the notice.
    if (miDownloadsNeeded == miDownloadsDone)
        _presentForDuration(kPictureSeconds);
}

void VRServerNotificationView::_imageFinishedDownloading()
{
    ++miDownloadsDone;
    // With two downloads the first call sees 1 against 2 and returns; the second sees 2 against 2
    // and presents.
    if (miDownloadsDone != miDownloadsNeeded || mSettingUpView)
        return;
    _presentForDuration(kPictureSeconds);
    for (VRImageView* view : {backgroundImage(), statusIndicator()})
        if (view != nullptr)
            view->setImageDownloadFinishedDelegate(VRDelegate());
}

namespace {
// Registered before main: the dispatcher finds the notices by name.
const bool s_bVRServerNotificationViewRegistered = (VRServerNotificationView::staticClass(), true);
} // namespace
