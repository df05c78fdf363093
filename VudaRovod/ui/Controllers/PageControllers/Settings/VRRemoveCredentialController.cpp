// Unlinking a network.
#include "PageControllers/Settings/VRRemoveCredentialController.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "FBLink/FBSession.h"
#include "PageControllers/VRPageHelpers.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Submits the removal of one network credential and then brings the local state into line. A setup
// action names the network first, since the texts, the hidden parameter and the clean-up all read
// what it stored. The button either submits at once or goes through the base's warning sheet,
// whose answer submits or goes back. After a successful submission the delegate runs, the local
// user's picture and the credential flag are updated, and the page is popped.
const ClassInfo& VRRemoveCredentialController::staticClass()
{
    return defineClassOnce<VRRemoveCredentialController, VRAccountRemovalForm>(
        "VRRemoveCredentialController", [](ClassInfo& cls) {
            cls.action<&VRRemoveCredentialController::setWarningText>("setWarningText:");
            cls.action<&VRRemoveCredentialController::setWarningTextTwo>("setWarningTextTwo:");
            cls.action<&VRRemoveCredentialController::setHeaderTitle>("setHeaderTitle:");
            cls.action<&VRRemoveCredentialController::setSubmitButton>("setSubmitButton:");
            cls.action<&VRRemoveCredentialController::onSubmitPressed>("onSubmitPressed");
            cls.action<&VRRemoveCredentialController::_logoutFacebookSession>("_logoutFacebookSession:");
            cls.action<&VRRemoveCredentialController::setupForTwitter>("setupForTwitter");
            cls.action<&VRRemoveCredentialController::setupForFacebook>("setupForFacebook");
            // The settings entries that open this page name one of these.
            VRControllerLoader::registerExternalAction(cls, "setupForTwitter");
            VRControllerLoader::registerExternalAction(cls, "setupForFacebook");
        });
}

void VRRemoveCredentialController::setUp(const char* type, const char* spokenName, const char* title)
{
    // The type is sent to the server as it stands and later compared with the user's picture
    // source, so it must be the exact credential name. The spoken name is just for the texts.
    mCredentialType = type;
    mCredentialSpokenName = spokenName;
    mTitle = title;
    showTitle();
}

// Runs from setUp and again from viewWillAppear, because the setup action may come before the
// outlets are connected. Without a title the page keeps the texts it has.
void VRRemoveCredentialController::showTitle()
{
    if (mTitle.empty())
        return;
    setTitle(mTitle);
    if (mHeaderTitle)
        mHeaderTitle->setText(mTitle);
    if (mSubmitButton)
        mSubmitButton->setTitle(mTitle, StateNormal);
}

void VRRemoveCredentialController::setupForTwitter()
{
    setUp(kTwitterType, "twitter", "Remove Twitter");
}

void VRRemoveCredentialController::setupForFacebook()
{
    // Facebook also has a session on the device to end. It is closed through this delegate when
    // the form has been submitted, so a removal that is given up leaves the session open.
    mSubmittedDelegate = VRDelegate(this, Selector::named("_logoutFacebookSession:"));
    setUp(kFacebookType, "facebook", "Remove Facebook");
}

void VRRemoveCredentialController::_logoutFacebookSession(Object*)
{
    if (FBSession* session = FBSession::session())
        session->logout();
}

void VRRemoveCredentialController::viewWillAppear(bool bAnimated)
{
    if (mWarningText)
        mWarningText->setText(VRPageHelpers::filled("You are about to disconnect %@ from your account.", {mCredentialSpokenName}));
    if (mWarningTextTwo)
        mWarningTextTwo->setText(
            VRPageHelpers::filled("You will no longer be able use your %@ profile picture.", {mCredentialSpokenName}));
    showTitle();
    VRAccountRemovalForm::viewWillAppear(bAnimated);
}

void VRRemoveCredentialController::addHiddenParameters(VRHttpNestedQueryStringWriter& writer)
{
    writer.addAsciiParameter("credential_type", mCredentialType);
}

void VRRemoveCredentialController::onSubmitPressed()
{
    // With an e-mail credential the account stays recoverable, so no warning is needed. Otherwise
    // the submission waits for Continue in warningAnswered.
    if (VudaRovod::loggedInUserHasHttpBasicCredential()) {
        onSubmitForm(nullptr);
        return;
    }
    showWarningSheet(VRPageHelpers::filled(
        "By disconnecting %@ you will have no way of recovering your account if you lose your device. "
        "You may secure your account by tapping 'Go Back' and choosing 'Secure Account'.",
        {mCredentialSpokenName}));
}

void VRRemoveCredentialController::warningAnswered(bool bContinue)
{
    if (bContinue)
        onSubmitForm(nullptr);
    else
        goBack();
}

void VRRemoveCredentialController::onFormSubmitted()
{
    // goBack pops this page, which may release the last other reference while the method still
    // runs.
    const Ref<VRRemoveCredentialController> keep(this);
    mSubmittedDelegate.invoke(nullptr);
    // The picture is cleared just when it came from the removed network. With source
    // TwitterCredential, removing Twitter clears it and removing Facebook leaves it; a user
    // without a source matches neither.
    if (Ref<VRUser> local = VudaRovod::localUser(); local && local->profilePictureSource() == mCredentialType) {
        local->changeProfilePictureUrl(std::nullopt, false, false, false);
        VudaRovod::setLocalUser(local.get());
    }
    if (mCredentialType == kTwitterType)
        VudaRovod::setLoggedInUserHasTwitterCredential(false);
    else if (mCredentialType == kFacebookType)
        VudaRovod::setLoggedInUserHasFbconnectCredential(false);
    goBack();
}

namespace {
// Registered before main: settings entries open it by name.
const bool s_bVRRemoveCredentialControllerRegistered = (VRRemoveCredentialController::staticClass(), true);
} // namespace
