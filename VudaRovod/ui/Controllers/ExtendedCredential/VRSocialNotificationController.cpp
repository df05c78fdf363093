// The permission page.
#include "ExtendedCredential/VRSocialNotificationController.h"

#include "Feeds/VRFeedResources.h"
#include "Feeds/VRFeedServices.h"
#include "VRPaginatedSeries.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Asks whether a post may go out and acts on the answer. When the page appears it fills in the
// text and picture, first asking the service for the picture's address if the post has none; the
// reply arrives through the selectors registered here and is written back into the post. Yes sends
// the post, and both answers then go through _rememberChoice before the dashboard is dismissed.
const ClassInfo& VRSocialNotificationController::staticClass()
{
    return defineClassOnce<VRSocialNotificationController, VRViewController>(
        "VRSocialNotificationController", [](ClassInfo& cls) {
            // The cast guards the by-name route: an object of another type becomes null, which
            // clears the held post.
            cls.addAction(Selector::named("setSocialNotification:"), [](Object& self, Object* notification, Object*) {
                static_cast<VRSocialNotificationController&>(self).setSocialNotification(dynamic_cast<VRSocialNotification*>(notification));
                return Ref<Object>();
            });
            cls.action<&VRSocialNotificationController::setNotificationText>("setNotificationText:");
            cls.action<&VRSocialNotificationController::setApplicationLabel>("setApplicationLabel:");
            cls.action<&VRSocialNotificationController::setNotificationImage>("setNotificationImage:");
            cls.action<&VRSocialNotificationController::setRememberSwitch>("setRememberSwitch:");
            cls.action<&VRSocialNotificationController::setNetworkIcon1>("setNetworkIcon1:");
            cls.action<&VRSocialNotificationController::setNetworkIcon2>("setNetworkIcon2:");
            cls.action<&VRSocialNotificationController::addSocialNetworkIcon>("addSocialNetworkIcon:");
            cls.action<&VRSocialNotificationController::yesButtonClicked>("yesButtonClicked:");
            cls.action<&VRSocialNotificationController::noButtonClicked>("noButtonClicked:");
            cls.action<&VRSocialNotificationController::dismiss>("dismiss");
            cls.action<&VRSocialNotificationController::_imageUrlDownloaded>("_imageUrlDownloaded:");
            cls.action<&VRSocialNotificationController::_imageUrlFailed>("_imageUrlFailed:");
        });
}

void VRSocialNotificationController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    if (mNotificationImage) {
        mNotificationImage->setUnframed(false);
        // A known address is used directly. Otherwise the spinner runs while the service looks the
        // address up from the image identifier, with an empty name if the post has none.
        if (mSocialNotification && mSocialNotification->m_sImageUrl) {
            mNotificationImage->setImageUrl(*mSocialNotification->m_sImageUrl);
        } else if (mSocialNotification) {
            mNotificationImage->showLoadingIndicator();
            // The replies come back by selector name, so these two strings must match the names
            // registered in staticClass().
            VRSocialNotificationService::getImageUrlForNotificationImageNamed(
                mSocialNotification->m_sImageIdentifier.value_or(""), VRDelegate(this, Selector::named("_imageUrlDownloaded:")),
                VRDelegate(this, Selector::named("_imageUrlFailed:")));
        }
    }
    // Without a post the label is emptied, so text from an earlier appearance does not linger.
    if (mNotificationText)
        mNotificationText->setText(mSocialNotification ? mSocialNotification->m_sText.value_or("") : std::string());
}

void VRSocialNotificationController::_imageUrlDownloaded(Object* result)
{
    // A reply of an unexpected type casts to null and is treated like one without an address.
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
    const auto* image = series != nullptr ? dynamic_cast<const VRImageUrl*>(series->objectAtIndex(0)) : nullptr;
    // An answer without an address leaves the spinner: the post still carries its picture by name.
    if (image == nullptr || !image->m_sUrl)
        return;
    if (mNotificationImage)
        mNotificationImage->setImageUrl(*image->m_sUrl);
    // Storing the address in the post spares another lookup the next time the page appears, and a
    // yes given after this point sends the post with it.
    if (mSocialNotification)
        mSocialNotification->m_sImageUrl = image->m_sUrl;
}

void VRSocialNotificationController::addSocialNetworkIcon(Image* image)
{
    // Being hidden marks an icon as free, so both must start hidden. The first call then fills
    // icon 1 and the second icon 2; a missing icon view is skipped.
    for (ImageView* icon : {mNetworkIcon1.get(), mNetworkIcon2.get()}) {
        if (icon != nullptr && icon->isHidden()) {
            icon->setImage(Ref<Image>(image));
            icon->setHidden(false);
            return;
        }
    }
}

void VRSocialNotificationController::yesButtonClicked(Object*)
{
    // Dismissing the dashboard can release this page while its own button handler is still
    // running.
    const Ref<VRSocialNotificationController> keep(this);
    if (mSocialNotification)
        VRSocialNotificationService::sendWithoutRequestingPermissionWithSocialNotification(*mSocialNotification);
    // The post above goes out whatever the switch says; the switch decides just whether the answer
    // is stored.
    _rememberChoice(true);
    dismiss();
}

void VRSocialNotificationController::noButtonClicked(Object*)
{
    const Ref<VRSocialNotificationController> keep(this);
    _rememberChoice(false);
    dismiss();
}

void VRSocialNotificationController::_rememberChoice(bool bChoice)
{
    // A missing switch counts as off, so the stored settings stay as they were.
    if (!mRememberSwitch || !mRememberSwitch->isOn())
        return;
    // Two settings are written: that an answer exists, and what it was. With the switch on, a no
    // stores true here and false below, which differs from never having answered.
    VudaRovod::setUserHasRememberedChoiceForNotifications(true);
    VudaRovod::setUserAllowsNotifications(bChoice);
}

void VRSocialNotificationController::dismiss()
{
    VudaRovod::dismissDashboard();
}

namespace {
// Initialising this constant defines the class at load time, so that it can be found by name
// without other code calling staticClass() first.
const bool s_bVRSocialNotificationControllerRegistered = (VRSocialNotificationController::staticClass(), true);
} // namespace
