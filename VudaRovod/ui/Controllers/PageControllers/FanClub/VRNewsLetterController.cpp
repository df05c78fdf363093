// The newsletter page.
#include "PageControllers/FanClub/VRNewsLetterController.h"

#include "Common/VRPageAlert.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "UserSetting/VRUserSettingService.h"
#include "VRPaginatedSeries.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Runs a single switch for the developer's newsletter, backed by the service. Appearing normally
// reads the subscription into mServiceState; a change stores the wanted value in mRequestedState,
// and the success reply copies it to mServiceState, while a failure sets the switch back from it.
// An account without an e-mail and password is sent to a form first, and mSecuringAccount tells
// viewDidAppear that the player is coming back from there.
const ClassInfo& VRNewsLetterController::staticClass()
{
    return defineClassOnce<VRNewsLetterController, VRViewController>("VRNewsLetterController", [](ClassInfo& cls) {
        cls.action<&VRNewsLetterController::setSummaryLabel>("setSummaryLabel:");
        cls.action<&VRNewsLetterController::setDescriptionLabel>("setDescriptionLabel:");
        cls.action<&VRNewsLetterController::setSubscriptionSwitch>("setSubscriptionSwitch:");
        cls.action<&VRNewsLetterController::subscriptionChanged>("subscriptionChanged");
        cls.action<&VRNewsLetterController::onRetrievedSetting>("onRetrievedSetting:");
        cls.action<&VRNewsLetterController::onFailedRetrievingSetting>("onFailedRetrievingSetting:");
        cls.action<&VRNewsLetterController::onSubscriptionChanged>("onSubscriptionChanged:");
        cls.action<&VRNewsLetterController::onSubscriptionFailedToChange>("onSubscriptionFailedToChange:");
    });
}

void VRNewsLetterController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    // The summary is set in portrait only; in landscape the label keeps the text it has.
    if (!VudaRovod::isInLandscapeMode() && mSummaryLabel)
        mSummaryLabel->setText(kSummary);
    if (mDescriptionLabel)
        mDescriptionLabel->setText("Subscribe to email updates from the developer of " + VudaRovod::applicationDisplayName().value_or("") +
                                   ".  Don't worry, your email address is stored securely and won't be shared with any third parties.");
}

void VRNewsLetterController::viewDidAppear(bool bAnimated)
{
    VRViewController::viewDidAppear(bAnimated);
    // Coming back from the form skips the read, so that a late reply with the old setting cannot
    // undo the subscription being made. If the player returns without credentials, nothing is sent
    // and the switch stays off, as subscriptionChanged left it.
    if (mSecuringAccount) {
        if (VudaRovod::loggedInUserHasHttpBasicCredential())
            setSubscriptionState(true);
    } else {
        showLoadingScreen();
        VRUserSettingService::getSubscribingToDeveloperNewsLetter(std::nullopt,
                                                                  VRDelegate(this, Selector::named("onRetrievedSetting:")),
                                                                  VRDelegate(this, Selector::named("onFailedRetrievingSetting:")));
    }
    // Cleared after either branch, so the next appearance reads the setting from the service
    // again.
    mSecuringAccount = false;
}

void VRNewsLetterController::onRetrievedSetting(Object* result)
{
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
    // The answer lies in whether the series has entries: one or more means subscribed. An empty
    // series, a null result or another type counts as not subscribed.
    mServiceState = series != nullptr && series->count() > 0;
    if (mSubscriptionSwitch)
        mSubscriptionSwitch->setOn(mServiceState);
    hideLoadingScreen();
}

void VRNewsLetterController::onFailedRetrievingSetting(Object*)
{
    hideLoadingScreen();
}

void VRNewsLetterController::subscriptionChanged()
{
    if (!mSubscriptionSwitch)
        return;
    // Credentials are needed for turning the switch on; turning it off goes straight to the
    // service.
    if (mSubscriptionSwitch->isOn() && !VudaRovod::loggedInUserHasHttpBasicCredential()) {
        // The switch goes back before the sheet appears, so a player who cancels is left with the
        // true state and no further step is needed.
        mSubscriptionSwitch->setOn(false);
        mLastSheet = ActionSheet::make(kSecureFirst, this, "Cancel", kEnable, {});
        if (View* shown = view())
            mLastSheet->showInView(*shown);
        return;
    }
    setSubscriptionState(mSubscriptionSwitch->isOn());
}

void VRNewsLetterController::clickedButtonAtIndex(ActionSheet& sheet, int index)
{
    // kEnable is the destructive button of this sheet, so any other index, "Cancel" included,
    // declines the form.
    if (index != sheet.destructiveButtonIndex()) {
        mSecuringAccount = false;
        return;
    }
    mSecuringAccount = true;
    Ref<ViewController> form = VRControllerLoader::load("HttpCredentialsCreate", nullptr);
    NavigationController* navigation = navigationController();
    if (!form || navigation == nullptr)
        return;
    // perform passes objects, so the flag is boxed as a Number. The form gets it before it is
    // pushed, and so knows it when it appears.
    form->perform("setAddingAdditionalCredential:", Number::fromBool(true).get());
    navigation->pushViewController(form.get(), true);
}

// Used by the switch itself and by the return from the form. In the second case the switch is
// still off, which is why it is set here as well.
void VRNewsLetterController::setSubscriptionState(bool bSubscribe)
{
    if (!mSubscriptionSwitch)
        return;
    // Kept because the success reply does not use its argument: onSubscriptionChanged learns from
    // this field what was agreed.
    mRequestedState = bSubscribe;
    showLoadingScreen();
    mSubscriptionSwitch->setOn(bSubscribe);
    VRUserSettingService::setSubscribeToDeveloperNewsLetter(bSubscribe, std::nullopt,
                                                            VRDelegate(this, Selector::named("onSubscriptionChanged:")),
                                                            VRDelegate(this, Selector::named("onSubscriptionFailedToChange:")));
}

void VRNewsLetterController::onSubscriptionChanged(Object*)
{
    mServiceState = mRequestedState;
    hideLoadingScreen();
}

void VRNewsLetterController::onSubscriptionFailedToChange(Object*)
{
    hideLoadingScreen();
    // The subscription did not change: the switch shows what the service still has.
    if (mSubscriptionSwitch)
        mSubscriptionSwitch->setOn(mServiceState);
    mLastAlert = VRPageAlert::showFailure(*this, kFailedTitle, kFailedMessage, "Ok");
}

namespace {
const bool s_bVRNewsLetterControllerRegistered = (VRNewsLetterController::staticClass(), true);
} // namespace
