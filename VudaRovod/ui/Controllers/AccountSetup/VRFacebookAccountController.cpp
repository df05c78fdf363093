// The Facebook forms.
#include "AccountSetup/VRFacebookAccountController.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "FBLink/FBEndpoints.h"
#include "Kernel/Settings/VRSettings.h"
#include "VudaRovod.h"

#include "launcher/Launcher.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <cinttypes>
#include <cstdio>

using namespace platform;
using namespace platform::ui;

// Runs the Facebook log-in dialog over an account form and submits the resulting user id and
// session key. Appearing opens the dialog; a log-in closes it and stores the session, while a
// cancel or an error pops the page. The hidden parameters are then built from the stored id and
// session, so the form has something to send only after a log-in. A small view at the top passes
// touches to its first subview alone, and the login form at the end adapts the layout to logging
// in or adding a credential.
const ClassInfo& VRUIInvisibleKeyboardTrap::staticClass()
{
    return defineClassOnce<VRUIInvisibleKeyboardTrap, View>("VRUIInvisibleKeyboardTrap");
}

// The point is converted to the first subview's coordinates and that subview decides. With no
// subviews the answer is null, so touches go to the views behind.
View* VRUIInvisibleKeyboardTrap::hitTest(Point point)
{
    return subviews().empty() ? nullptr : subviews().front()->hitTest(convertPointTo(point, subviews().front().get()));
}

// Follows the same rule as hitTest: this view's own bounds do not count.
bool VRUIInvisibleKeyboardTrap::pointInside(Point point) const
{
    return !subviews().empty() && subviews().front()->pointInside(convertPointTo(point, subviews().front().get()));
}

// While it holds something the view lies in front of its siblings; willRemoveSubview sends it
// behind them again.
void VRUIInvisibleKeyboardTrap::didAddSubview(View*)
{
    if (superview() != nullptr)
        superview()->bringSubviewToFront(this);
}

void VRUIInvisibleKeyboardTrap::willRemoveSubview(View*)
{
    if (superview() != nullptr)
        superview()->sendSubviewToBack(this);
}

const ClassInfo& VRFacebookAccountController::staticClass()
{
    return defineClassOnce<VRFacebookAccountController, VRAccountSetupBaseController>(
        "VRFacebookAccountController", [](ClassInfo& cls) {
            cls.action<&VRFacebookAccountController::setFbLoggedInStatusImageView>("setFbLoggedInStatusImageView:");
            cls.action<&VRFacebookAccountController::setInvisibleKeyboardTrap>("setInvisibleKeyboardTrap:");
            cls.action<&VRFacebookAccountController::promptToLogin>("promptToLogin");
            cls.action<&VRFacebookAccountController::setupFixForBrokenWebKit>("setupFixForBrokenWebKit");
            cls.action<&VRFacebookAccountController::cleanFixForBrokenWebKit>("cleanFixForBrokenWebKit");
        });
}

// The dialog and the session are reference counted and can outlive this controller, so both must
// forget it here.
VRFacebookAccountController::~VRFacebookAccountController()
{
    if (m_pLoginDialog)
        m_pLoginDialog->setDelegate(nullptr);
    if (m_pFbSession)
        m_pFbSession->removeDelegate(this);
}

void VRFacebookAccountController::promptToLogin()
{
    // A dialog that is set means a prompt is already open; the page's appearance and a form error
    // can both lead here.
    if (m_pLoginDialog)
        return;
    if (FBSession* current = FBSession::session())
        current->logout();
    // Forgets the earlier log-in. Until keepLogin runs, the form would send the id 0 and an empty
    // session key.
    m_nFbuid = 0;
    if (m_pFbSession)
        m_pFbSession->removeDelegate(this);
    m_pFbSession = nullptr;
    const VRSettings* settings = VRSettings::Instance();
    const std::string key = settings != nullptr ? settings->facebookApplicationKey.value_or("") : "";
    const std::string callback = settings != nullptr ? settings->facebookCallbackUrl.value_or("") : "";
    // The callback is plain concatenation, so the setting must bring its own trailing slash:
    // "base/" gives "base/fbconnect/get_session". The session is held only locally here;
    // m_pFbSession stays null until a log-in succeeds.
    const Ref<FBSession> session = FBSession::sessionForApplication(key, callback + "fbconnect/get_session", this);
    m_pLoginDialog = makeRef<VRFBDialog>(session.get());
    m_pLoginDialog->setDelegate(this);
    if (VRDashboardScreen::isLargeScreen())
        m_pLoginDialog->showInView(view());
    else
        m_pLoginDialog->show();
}

void VRFacebookAccountController::closeLoginDialog()
{
    // Dropping delegates and dismissing the dialog may release other holders of this controller,
    // so it holds itself until the end.
    const Ref<VRFacebookAccountController> keep(this);
    if (m_pFbSession)
        m_pFbSession->removeDelegate(this);
    // A session whose log-in is still pending is not in m_pFbSession, so the current shared one is
    // told as well.
    if (FBSession* current = FBSession::session())
        current->removeDelegate(this);
    // The member is emptied before the dismissal, so a nested call finds nothing left to close and
    // a later promptToLogin can open a new dialog.
    const Ref<VRFBDialog> dialog = std::move(m_pLoginDialog);
    m_pLoginDialog = nullptr;
    if (dialog) {
        // Detached first, so that dismissing without success cannot arrive as dialogDidCancel,
        // which would pop the page even after a log-in.
        dialog->setDelegate(nullptr);
        dialog->dismissWithSuccess(false, true);
    }
}

void VRFacebookAccountController::sessionDidLogin(FBSession& session, uint64_t uid)
{
    // The dialog may hold the last reference to the session it logged in.
    const Ref<FBSession> kept(&session);
    closeLoginDialog();
    keepLogin(*kept, uid);
}

// Stores the id and session as a pair, since addHiddenParameters sends both, and replaces the
// failure icon set when the page appeared.
void VRFacebookAccountController::keepLogin(FBSession& session, uint64_t uid)
{
    m_nFbuid = uid;
    m_pFbSession.reset(&session);
    if (fbLoggedInStatusImageView)
        fbLoggedInStatusImageView->setImage(Image::named(kSuccessIcon));
}

void VRFacebookAccountController::dialogDidCancel(FBDialog&)
{
    // Popping the page may drop the navigation stack's reference to this controller.
    const Ref<VRFacebookAccountController> keep(this);
    closeLoginDialog();
    if (NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void VRFacebookAccountController::displayError(const std::string& message)
{
    const Ref<VRFacebookAccountController> keep(this);
    if (m_pLoginDialog)
        m_pLoginDialog->setDelegate(nullptr);
    m_pLoginDialog = nullptr;
    // The alert gets no delegate, so it needs nothing from this controller once the page is
    // popped.
    const Ref<AlertView> alert = AlertView::make(kLinkErrorTitle, message, nullptr, "Ok", {});
    // Shown before the pop, while the view still has a window to show it in.
    if (Window* window = view()->window())
        alert->show(*window);
    if (NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void VRFacebookAccountController::dialogDidFailWithError(FBDialog&, const FBError& error)
{
    displayError(error.m_sDescription);
}

void VRFacebookAccountController::requestDidFailWithError(FBRequest&, const FBError& error)
{
    displayError(error.m_sDescription);
}

void VRFacebookAccountController::requestWasCancelled(FBRequest&)
{
    const std::string site = m_pFbSession ? m_pFbSession->endpoints().webURL("") : std::string("http://www.facebook.com/");
    displayError(kPermissionsText + site);
}

// Returns false on every path, so the dialog does not open the link itself; the player's answer to
// the alert decides. The question names only the host, while the full address is kept for the
// launcher.
bool VRFacebookAccountController::dialogShouldOpenURLInExternalBrowser(FBDialog&, const std::string& url)
{
    m_sUrlToLaunch = url;
    const std::string message =
        "Exit " + VudaRovod::applicationDisplayName().value_or("") + " and open " + FBEndpoints::hostOf(url) + " in Safari?";
    Window* window = view()->window();
    if (m_pLinkQuestion || window == nullptr)
        return false;
    m_pLinkQuestion = AlertView::make("Open Link In Safari", message, this, "Cancel", {"Open Link"});
    // A deliberate reference to itself: the alert reports back to this controller, which must live
    // until didDismissWithButtonIndex releases it.
    m_pSelfWhileAsking.reset(this);
    m_pLinkQuestion->show(*window);
    return false;
}

void VRFacebookAccountController::clickedButtonAtIndex(AlertView& alert, int index)
{
    // Index 1 is "Open Link", the first button after "Cancel".
    if (&alert != m_pLinkQuestion.get() || index != 1 || m_sUrlToLaunch.empty())
        return;
    if (Launcher* launcher = Launcher::installed())
        launcher->openUrl(m_sUrlToLaunch);
}

void VRFacebookAccountController::didDismissWithButtonIndex(AlertView& alert, int)
{
    if (&alert != m_pLinkQuestion.get())
        return;
    m_pLinkQuestion = nullptr;
    // Moved into a local, so the reference is dropped only on return; it may be the last one, and
    // no member may be touched after that.
    const Ref<VRFacebookAccountController> last = std::move(m_pSelfWhileAsking);
}

void VRFacebookAccountController::addHiddenParameters(VRHttpNestedQueryStringWriter& writer)
{
    addCredentialParameters(writer, "fbconnect");
    // A signed 64-bit number takes at most 20 characters with its sign, so with the terminator 21
    // of the 32 bytes are used.
    char uid[32];
    std::snprintf(uid, sizeof uid, "%" PRId64, static_cast<int64_t>(m_nFbuid));
    writer.addAsciiParameter("credential[fbuid]", uid);
    writer.addAsciiParameter("credential[session_key]",
                             m_pFbSession ? m_pFbSession->sessionKey().value_or("") : std::string());
    // Sent only when adding a credential; for a log-in the switch is hidden and the parameter left
    // out.
    if (addingAdditionalCredential())
        writer.addAsciiParameter("enable_stream_integration", streamIntegrationEnabled() ? "1" : "0");
}

void VRFacebookAccountController::onFormSubmitted()
{
    // Set before the base completes the flow, so the pages that follow already see the credential.
    VudaRovod::setLoggedInUserHasFbconnectCredential(true);
    VRAccountSetupBaseController::onFormSubmitted();
}

// After an error the stored log-in is thrown away and the player is asked again, unless a dialog
// is still open.
void VRFacebookAccountController::onPresentingErrorDialog()
{
    promptToLogin();
}

// Gives a page in both modes, so the flow ends on a message rather than being left at once.
Ref<ViewController> VRFacebookAccountController::controllerToPushOnCompletion()
{
    if (!addingAdditionalCredential())
        return getStandardLoggedInController();
    return messagePage("Finding Friends", "Connected to Facebook",
                       "Your VudaRovod account is now connected to Facebook. Any of your Facebook friends with VudaRovod "
                       "will be added to your My Friends list.");
}

void VRFacebookAccountController::viewDidLoad()
{
    VRAccountSetupBaseController::viewDidLoad();
    navigationItem().setHidesBackButton(true);
}

void VRFacebookAccountController::viewWillAppear(bool bAnimated)
{
    VRAccountSetupBaseController::viewWillAppear(bAnimated);
    // Each appearance starts as not logged in, matching the fresh prompt that normally follows in
    // viewDidAppear.
    if (fbLoggedInStatusImageView)
        fbLoggedInStatusImageView->setImage(Image::named(kFailureIcon));
    setIntroFullscreen(true);
}

void VRFacebookAccountController::viewDidAppear(bool bAnimated)
{
    VRAccountSetupBaseController::viewDidAppear(bAnimated);
    // Prompting waits until the page is on screen. Coming back to the page prompts again and so
    // discards the earlier log-in, unless m_bSkipLoginOnAppear is set.
    if (!m_bSkipLoginOnAppear)
        promptToLogin();
}

void VRFacebookAccountController::viewWillDisappear(bool bAnimated)
{
    VRAccountSetupBaseController::viewWillDisappear(bAnimated);
    // Closes an unfinished prompt so its callbacks cannot reach a page that is gone; a session
    // already stored in m_pFbSession is kept. Full screen, switched on in viewWillAppear, ends
    // here too.
    closeLoginDialog();
    setIntroFullscreen(false);
}

const ClassInfo& VRFacebookAccountLoginController::staticClass()
{
    return defineClassOnce<VRFacebookAccountLoginController, VRFacebookAccountController>(
        "VRFacebookAccountLoginController", [](ClassInfo& cls) {
            cls.action<&VRFacebookAccountLoginController::setStreamIntegrationSwitch>("setStreamIntegrationSwitch:");
            cls.action<&VRFacebookAccountLoginController::setStreamIntegrationLabel>("setStreamIntegrationLabel:");
            cls.action<&VRFacebookAccountLoginController::setFindFriendsLabel>("setFindFriendsLabel:");
        });
}

// A log-in has no stream or friends options, so their views are hidden. Nothing here shows them
// again, so the mode must be set before the page first appears.
void VRFacebookAccountLoginController::viewWillAppear(bool bAnimated)
{
    if (!addingAdditionalCredential()) {
        if (streamIntegrationSwitch)
            streamIntegrationSwitch->setHidden(true);
        if (streamIntegrationLabel)
            streamIntegrationLabel->setHidden(true);
        if (findFriendsLabel) {
            // The disclosure takes the place of the hidden label: with the label's top at 120, the
            // disclosure's top moves to 120 and its size stays.
            moveTopTo(privacyDisclosure(), findFriendsLabel->frame().origin.y);
            findFriendsLabel->setHidden(true);
        }
    }
    VRFacebookAccountController::viewWillAppear(bAnimated);
}

namespace {
// The comma expression runs both calls for their effect during static initialization and stores
// true, so these classes are defined without waiting for other code to ask for them.
const bool s_bVRFacebookAccountControllerRegistered = (VRUIInvisibleKeyboardTrap::staticClass(), VRFacebookAccountLoginController::staticClass(), true);
} // namespace
