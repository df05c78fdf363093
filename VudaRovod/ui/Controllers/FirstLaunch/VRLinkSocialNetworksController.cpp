// The social-network screen.
#include "FirstLaunch/VRLinkSocialNetworksController.h"

#include "FirstLaunch/VRExistingAccountController.h"
#include "FirstLaunch/VRFirstLaunchFlow.h"

#include "Common/VRDelegateChained.h"
#include "ControllerHelpers/VRDashboardScreen.h"
#include "Session/VRByName.h"
#include "UserSetting/VRUserSettingService.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

namespace {

// Lets the player connect social networks and choose what to share before the flow ends. Each
// appearance loads the switches from the current settings and remembers those values; onSkip
// compares against them, saves what changed, closes the dashboard and invokes the completion
// delegate. Connecting is left to an importer object found by class name and driven by selectors.
// This flag is shared by all instances, is set on appearance and lasts until it is invalidated or
// the process ends.
bool s_bSeenThisRun = false;

// The distance unit 1 means the player keeps the location to themself.
constexpr int kDistanceUnitHidden = 1;
// The value written when sharing is switched on. When reading, any unit other than 1 counts as
// shared.
constexpr int kDistanceUnitShared = 0;

} // namespace

// Several action names differ from their methods, for instance "setMBtnConnectTwitter:" for
// setConnectTwitterButton. Callers use the string, so that is the part to keep unchanged.
const ClassInfo& VRLinkSocialNetworksController::staticClass()
{
    return defineClassOnce<VRLinkSocialNetworksController, VRViewController>(
        "VRLinkSocialNetworksController", [](ClassInfo& cls) {
            cls.action<&VRLinkSocialNetworksController::setAppNameLabel>("setMAppNameLabel:");
            cls.action<&VRLinkSocialNetworksController::setConnectTwitterButton>("setMBtnConnectTwitter:");
            cls.action<&VRLinkSocialNetworksController::setConnectFacebookButton>("setMBtnConnectFacebook:");
            cls.action<&VRLinkSocialNetworksController::setShareLocationSwitch>("setMShareLocationSwitch:");
            cls.action<&VRLinkSocialNetworksController::setShareOnlineStatusSwitch>("setMShareOnlineStatusSwitch:");
            cls.action<&VRLinkSocialNetworksController::connectTwitter>("connectTwitter");
            cls.action<&VRLinkSocialNetworksController::connectFacebook>("connectFacebook");
            cls.action<&VRLinkSocialNetworksController::onSkip>("onSkip");
            cls.action<&VRLinkSocialNetworksController::awakeFromNib>("awakeFromNib");
            cls.addAction(Selector::named("setCompleteDelegate:"), [](Object& self, Object* box, Object*) {
                static_cast<VRLinkSocialNetworksController&>(self).setCompleteDelegate(delegateFromArgument(box));
                return Ref<Object>();
            });
            cls.addClassAction(Selector::named("hasSessionSeenLinkSocialNetworksScreen"), [](const ClassInfo&, Object*, Object*) {
                return Ref<Object>(Number::fromBool(hasSessionSeenLinkSocialNetworksScreen()));
            });
            cls.addClassAction(Selector::named("invalidateSessionSeenLinkSocialNetworksScreen"), [](const ClassInfo&, Object*, Object*) {
                invalidateSessionSeenLinkSocialNetworksScreen();
                return Ref<Object>();
            });
        });
}

bool VRLinkSocialNetworksController::hasSessionSeenLinkSocialNetworksScreen()
{
    return s_bSeenThisRun;
}

// Resets only the flag, so the screen counts as unseen until the next viewDidAppear.
void VRLinkSocialNetworksController::invalidateSessionSeenLinkSocialNetworksScreen()
{
    s_bSeenThisRun = false;
}

VRLinkSocialNetworksController::~VRLinkSocialNetworksController()
{
    // The importer was made with this controller as its argument, so it is told before the
    // controller is gone.
    tellImporter("controllerDealloced");
}

// Looks the importer up at run time. If the class is not registered or lacks the action, mImporter
// stays null and the connect buttons have no effect.
void VRLinkSocialNetworksController::awakeFromNib()
{
    const ClassInfo* importer = ClassRegistry::instance().find(kImporterClass);
    const Selector make = Selector::named("friendImporterWithController:");
    if (importer != nullptr && importer->respondsToClassAction(make))
        mImporter = importer->performClassAction(make, this);
}

// Sends an action without arguments and quietly skips it when there is no importer or it does not
// know the name.
void VRLinkSocialNetworksController::tellImporter(const char* selector)
{
    const Selector named = Selector::named(selector);
    if (mImporter && mImporter->respondsTo(named))
        mImporter->perform(named);
}

void VRLinkSocialNetworksController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    // Read again at each appearance, so a switch flipped but not yet saved by onSkip returns to
    // the stored value when the screen comes back. A distance unit of 1 gives off, 0 gives on.
    mShareLocationOriginalState = VudaRovod::userDistanceUnit() != kDistanceUnitHidden;
    mShareOnlineStatusOriginalState = VudaRovod::loggedInUserSharesOnlineStatus();
    if (mAppNameLabel)
        mAppNameLabel->setText(VRFirstLaunchFlow::withDisplayName(kNowPlayingFormat));
    // A network that already has a credential cannot be connected again, so its button is
    // disabled.
    if (mBtnConnectTwitter)
        mBtnConnectTwitter->setEnabled(!VudaRovod::loggedInUserHasTwitterCredential());
    if (mBtnConnectFacebook)
        mBtnConnectFacebook->setEnabled(!VudaRovod::loggedInUserHasFbconnectCredential());
    if (mShareLocationSwitch)
        mShareLocationSwitch->setOn(mShareLocationOriginalState);
    if (mShareOnlineStatusSwitch)
        mShareOnlineStatusSwitch->setOn(mShareOnlineStatusOriginalState);
}

void VRLinkSocialNetworksController::viewDidAppear(bool bAnimated)
{
    VRViewController::viewDidAppear(bAnimated);
    // Set here and not in viewWillAppear, so the screen counts as seen only once it has really
    // been shown.
    s_bSeenThisRun = true;
    VRFirstLaunchFlow::slideNavigationBar(navigationController(), false);
    const VRDashboardScreen::Facts facts = VRDashboardScreen::facts();
    if (!facts.bLargeScreen) {
        Rect bounds = Screen::main().bounds();
        // Swaps only when the bounds are still given in portrait: 320 by 480 in landscape becomes
        // 480 by 320, while bounds that are already wide stay as they are.
        if (facts.bLandscape && bounds.size.width < bounds.size.height)
            std::swap(bounds.size.width, bounds.size.height);
        // In the intro frame the screen's place is inset from the screen's edges: the view grows
        // only as far as its place reaches, or its right-hand part would be cut off.
        if (const View* place = view()->superview()) {
            // With a place 308 wide, a 320 wide screen gives min(320, 308) = 308; a larger place
            // leaves the screen's size.
            bounds.size.width = std::min(bounds.size.width, place->bounds().size.width);
            bounds.size.height = std::min(bounds.size.height, place->bounds().size.height);
        }
        view()->setFrame(bounds);
    }
}

void VRLinkSocialNetworksController::viewDidDisappear(bool bAnimated)
{
    VRViewController::viewDidDisappear(bAnimated);
    VRFirstLaunchFlow::slideNavigationBar(navigationController(), true);
}

void VRLinkSocialNetworksController::connectTwitter()
{
    tellImporter("importFromTwitter");
}

void VRLinkSocialNetworksController::connectFacebook()
{
    tellImporter("importFromFacebook");
}

// Leaves the screen, saving first. A switch that is absent or still at its original value sends
// nothing.
void VRLinkSocialNetworksController::onSkip()
{
    const Ref<VRLinkSocialNetworksController> keep(this);
    // For example, a unit of 1 on appearance makes the original state false; with the switch now
    // on, "location" is saved as true and the unit becomes 0.
    if (mShareLocationSwitch && mShareLocationSwitch->isOn() != mShareLocationOriginalState) {
        const bool bShare = mShareLocationSwitch->isOn();
        VRUserSettingService::setUserSettingWithKey("location", bShare, VRDelegate(), VRDelegate());
        // The local unit is updated alongside the saved setting, as viewWillAppear derives the
        // switch from it.
        VudaRovod::setUserDistanceUnit(bShare ? kDistanceUnitShared : kDistanceUnitHidden);
    }
    if (mShareOnlineStatusSwitch && mShareOnlineStatusSwitch->isOn() != mShareOnlineStatusOriginalState) {
        const bool bShare = mShareOnlineStatusSwitch->isOn();
        VRUserSettingService::setUserSettingWithKey("presence", bShare, VRDelegate(), VRDelegate());
        // Turning the status off also shuts the presence service down at once; turning it on only
        // saves the setting.
        if (!bShare)
            VRByName::onSharedInstance("VRPresenceService", "disconnectAndShutdown:", Number::fromBool(false).get());
    }
    VudaRovod::setDoneWithGetTheMost(true);
    // Comes after the distance unit has been updated, so the start is requested with the player's
    // new choice in place.
    VudaRovod::startLocationManagerIfAllowed();
    // Copied before the dashboard closes, so the call at the end does not depend on what the
    // closing does to the member.
    const VRDelegate complete = mOnCompletionDelegate;
    VRFirstLaunchFlow::closeDashboard();
    complete.invoke(nullptr);
}

namespace {
// Runs staticClass during static initialisation, so the screen's class is already defined when it
// is asked for by name later.
const bool s_bVRLinkSocialNetworksControllerRegistered = (VRLinkSocialNetworksController::staticClass(), true);
} // namespace
