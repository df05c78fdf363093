// The profile picture rows.
#include "PageControllers/Settings/VRProfilePictureCell.h"

#include "AccountSetup/VRUsersCredentialCell.h"

#include "ImageManagement/VRImageLoader.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Fills a profile picture row from a credential when the row takes its resource. The credential's
// type and picture address choose the picture, the logo or text and the accessory, while the check
// mark also depends on the local user as it is at that moment. After the local user changes, rows
// must be given their resources again to move the mark.
const ClassInfo& VRProfilePictureCell::staticClass()
{
    return defineClassOnce<VRProfilePictureCell, VRTableCellHelper>("VRProfilePictureCell", [](ClassInfo& cls) {
        cls.action<&VRProfilePictureCell::setProfilePictureView>("setProfilePictureView:");
        cls.action<&VRProfilePictureCell::setCredentialImageView>("setCredentialImageView:");
        cls.action<&VRProfilePictureCell::setCredentialTextLabel>("setCredentialTextLabel:");
        cls.action<&VRProfilePictureCell::setCheckmark>("setCheckmark:");
    });
}

bool VRProfilePictureCell::isCurrentChoice(const VRUsersCredential& credential, const VRUser* localUser)
{
    if (localUser == nullptr)
        return false;
    // A missing source and a missing address both become empty text, so the comparisons below need
    // no further checks.
    const std::string source = localUser->profilePictureSource().value_or("");
    const bool hasPicture = !localUser->profilePictureUrl().value_or("").empty();
    if (source == "TwitterCredential")
        return credential.isTwitter();
    if (source == "FbconnectCredential")
        return credential.isFacebook();
    // Upload covers two rows, told apart by whether the user has a picture address. With an
    // address the e-mail credential's row is marked; with source Upload and no address, the row
    // without a type is marked instead.
    if (source == "Upload")
        return (credential.isHttpBasic() && hasPicture) || (credential.m_sCredentialType.value_or("").empty() && !hasPicture);
    return false;
}

void VRProfilePictureCell::onResourceChanged(Object* resource)
{
    const auto* credential = dynamic_cast<const VRUsersCredential*>(resource);
    if (credential == nullptr)
        return;
    const std::string type = credential->m_sCredentialType.value_or("");
    const Ref<VRUser> local = VudaRovod::localUser();
    if (mCheckmark)
        mCheckmark->setHidden(!isCurrentChoice(*credential, local.get()));

    // An address wins whatever the type is. A typed credential without one shows the unknown
    // picture, and the typeless row falls back to the local player's default. Each branch sets the
    // overlay flag, since a reused row may still carry the one for Facebook.
    if (mProfilePictureView) {
        const std::string url = credential->m_sCredentialProfilePictureUrl.value_or("");
        if (!url.empty()) {
            mProfilePictureView->setUseFacebookOverlay(credential->isFacebook());
            mProfilePictureView->useLocalPlayerProfilePictureDefault();
            mProfilePictureView->setImageUrl(url);
        } else if (!type.empty()) {
            mProfilePictureView->setUseFacebookOverlay(false);
            mProfilePictureView->setImage(VRImageLoader::loadImage(kUnknownPicture).get());
        } else {
            mProfilePictureView->setUseFacebookOverlay(false);
            mProfilePictureView->useLocalPlayerProfilePictureDefault();
            mProfilePictureView->setImage(nullptr);
        }
    }

    setAccessoryType(TableViewCellAccessory::None);
    const std::optional<std::string> logo = VRUsersCredentialCell::getCredentialImage(type);
    if (logo) {
        if (mCredentialImageView) {
            mCredentialImageView->setImage(VRImageLoader::loadImage(*logo));
            mCredentialImageView->setHidden(false);
        }
        if (mCredentialTextLabel)
            mCredentialTextLabel->setHidden(true);
        // The arrow tells that a tap leads to another page: for a network not yet linked, its
        // login. A linked one is chosen in place and gets none.
        if (!credential->m_bIsLinked)
            setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
        return;
    }
    if (mCredentialImageView)
        mCredentialImageView->setHidden(true);
    if (mCredentialTextLabel) {
        mCredentialTextLabel->setHidden(false);
        mCredentialTextLabel->setText(credential->isHttpBasic() ? kChooseOwn : kDefaultIcon);
    }
    if (credential->isHttpBasic())
        setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
}

namespace {
// Registered before main: the profile picture page's rows load as "ProfilePicture".
const bool s_bVRProfilePictureCellRegistered = (VRProfilePictureCell::staticClass(), true);
} // namespace
