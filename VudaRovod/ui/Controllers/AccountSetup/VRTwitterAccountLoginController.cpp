// The Twitter form.
#include "AccountSetup/VRTwitterAccountLoginController.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Registers the form's setters and setupForConnectTwitter by selector name. One flag,
// addingAdditionalCredential, splits the rest of the code between connecting Twitter to an account
// and logging in with it: it decides the hidden parameters, the layout and the page that follows.
// It therefore has to be set before the form appears.
const ClassInfo& VRTwitterAccountLoginController::staticClass()
{
    return defineClassOnce<VRTwitterAccountLoginController, VRAccountSetupBaseController>(
        "VRTwitterAccountLoginController", [](ClassInfo& cls) {
            cls.action<&VRTwitterAccountLoginController::setupForConnectTwitter>("setupForConnectTwitter");
            cls.action<&VRTwitterAccountLoginController::setStreamIntegrationSwitch>("setStreamIntegrationSwitch:");
            cls.action<&VRTwitterAccountLoginController::setStreamIntegrationLabel>("setStreamIntegrationLabel:");
            cls.action<&VRTwitterAccountLoginController::setSubmitButton>("setSubmitButton:");
            cls.action<&VRTwitterAccountLoginController::setContentView>("setContentView:");
            cls.action<&VRTwitterAccountLoginController::setIntegrationInfoLabel>("setIntegrationInfoLabel:");
        });
}

void VRTwitterAccountLoginController::populateViewDataMap(VRViewDataMap& map)
{
    // Shares its field setup with the e-mail log-in form, which passes "email" here instead.
    addLoginFields(map, "username");
}

void VRTwitterAccountLoginController::addHiddenParameters(VRHttpNestedQueryStringWriter& writer)
{
    addCredentialParameters(writer, "twitter");
    // A plain log-in leaves the parameter out altogether. When connecting, a missing switch counts
    // as off and sends "0", unlike the Facebook log-in form, where a missing switch counts as on.
    if (addingAdditionalCredential())
        writer.addAsciiParameter("enable_stream_integration", streamIntegrationSwitch && streamIntegrationSwitch->isOn() ? "1" : "0");
}

void VRTwitterAccountLoginController::onFormSubmitted()
{
    // Set after a log-in as well as after connecting, since both prove a Twitter credential, and
    // before the base handler moves the flow on.
    VudaRovod::setLoggedInUserHasTwitterCredential(true);
    VRAccountSetupBaseController::onFormSubmitted();
}

Ref<ViewController> VRTwitterAccountLoginController::controllerToPushOnCompletion()
{
    if (!addingAdditionalCredential())
        return getStandardLoggedInController();
    return messagePage("Finding Friends", "Connected to Twitter",
                       "Your VudaRovod and Twitter accounts are now connected! Everyone you're following who has an "
                       "VudaRovod account will be added to your My Friends list.");
}

void VRTwitterAccountLoginController::viewWillAppear(bool bAnimated)
{
    VRAccountSetupBaseController::viewWillAppear(bAnimated);
    if (addingAdditionalCredential()) {
        if (integrationInfoLabel)
            integrationInfoLabel->setText(kConnectInfo);
    } else {
        if (streamIntegrationSwitch)
            streamIntegrationSwitch->setHidden(true);
        if (streamIntegrationLabel) {
            streamIntegrationLabel->setHidden(true);
            // Hiding a view leaves its frame alone, so the label's top still marks the gap to
            // fill. The label itself is not moved here, so a second appearance works out the same
            // position.
            const double streamY = streamIntegrationLabel->frame().origin.y;
            // In landscape the button takes the label's place directly and the disclosure stays
            // put. Otherwise the disclosure moves up first and the button follows it; with no
            // disclosure, neither moves.
            if (VRDashboardScreen::isInLandscapeMode()) {
                moveTopTo(submitButton.get(), streamY);
            } else if (Label* disclosure = privacyDisclosure()) {
                moveTopTo(disclosure, streamY);
                const Rect moved = disclosure->frame();
                // Uses the frame read after the move. With the label's top at 200 and a disclosure
                // 40 high, the button goes to 200 + 40 - 5 = 235, overlapping the disclosure's
                // frame by 5.
                moveTopTo(submitButton.get(), moved.origin.y + moved.size.height - 5);
            }
        }
        if (integrationInfoLabel)
            integrationInfoLabel->setText(kLoginInfo);
    }
    setIntroFullscreen(true);
}

void VRTwitterAccountLoginController::viewWillDisappear(bool bAnimated)
{
    VRAccountSetupBaseController::viewWillDisappear(bAnimated);
    // Pairs with the call at the end of viewWillAppear.
    setIntroFullscreen(false);
}

namespace {
const bool s_bVRTwitterAccountLoginControllerRegistered = (VRTwitterAccountLoginController::staticClass(), true);
} // namespace
