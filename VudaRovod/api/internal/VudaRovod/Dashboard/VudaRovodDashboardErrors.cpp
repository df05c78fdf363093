// Error screens in the dashboard's navigation controllers (one pending at a time, never a second
// one where one shows), the four display methods, the extended-credential flow of a 430 reply and
// the social-notice permission page.
#include "Dashboard/VudaRovodDashboard.h"

#include "Credential/VRUsersCredential.h"
#include "ImageManagement/VRImageLoader.h"
#include "Provider/VRActionRequest.h"
#include "Session/VRByName.h"

#include "Kernel/Network/Reachability/VRReachability.h"
#include "Kernel/Xml/VRXmlDocument.h"

#include "objects/Values.h"
#include "runloop/RunLoop.h"

#include <algorithm>

using platform::Object;
using platform::Ref;
using platform::ui::NavigationController;
using platform::ui::ViewController;

namespace {

namespace S = VRDashboardScreens;

// Builds the dashboard's error pages and its credential and permission pages, and gets them on
// screen. The display methods make a page, mostly through deadEndError, and hand it to
// showErrorScreen, which picks the active navigation controller.
// displayErrorMessageInNavController then decides whether the page may show and pushes it from the
// main run loop after a delay, with mIsErrorPending marking the wait. The credential and
// permission flows go to presentModalOverlay instead, so they follow its rules for queuing.
constexpr const char* kDeadEndErrorClass = "VRDeadEndErrorController";

bool isErrorScreen(const Object* controller)
{
    return VRByName::isKindOf(controller, kDeadEndErrorClass);
}

// The value at a dotted path of the reply, "" when the reply is not XML or lacks it.
std::string replyValue(const std::string& replyBody, const char* path)
{
    const Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(replyBody);
    return document ? document->getElementValue(path) : std::string();
}

// The server's message with its one "%@" replaced by the game's name ("%%" is a percent sign).
std::string formatWithName(const std::string& format, const std::string& name)
{
    // With the name "Chess", "100%% of %@, %@" gives "100% of Chess, %@": only the first "%@" is
    // filled and a second stays as it is. A lone "%", also at the very end, is copied unchanged.
    // The name is not scanned again, so percent signs in it are harmless to the result.
    std::string text;
    bool bPlaced = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            // Steps over the second character of the pair, so that it does not start a pair of its
            // own.
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@' && !bPlaced) {
            text += name;
            bPlaced = true;
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

// A screen of the credential flow by its loader name, given the held request and the post.
Ref<ViewController> credentialScreen(const char* name, VRActionRequest& request, Object* socialNotification)
{
    Ref<ViewController> screen = S::load(name);
    if (!screen)
        return nullptr;
    screen->perform("setRequestRequiringCredential:", &request);
    // The post is optional; the setter is not called when there is none.
    if (socialNotification != nullptr)
        screen->perform("setSocialNotification:", socialNotification);
    return screen;
}

// The network's icon of a linked credential, given as its type or as the credential; null for
// other credentials.
const char* networkIcon(Object* credential)
{
    // Stays empty for a null credential or one of another class, and so matches neither network.
    std::string type;
    if (const auto* record = dynamic_cast<const VRUsersCredential*>(credential))
        type = record->m_sCredentialType.value_or("");
    else if (const auto* text = dynamic_cast<const platform::String*>(credential))
        type = text->value();
    if (type == VRUsersCredential::kFacebook)
        return "VRFacebookIcon.png";
    if (type == VRUsersCredential::kTwitter)
        return "VRTwitterIcon.png";
    return nullptr;
}

} // namespace

Ref<Object> VudaRovodDashboard::deadEndError(const std::string& message, bool bOfflineButton)
{
    const char* maker = bOfflineButton ? "deadEndErrorWithMessageAndOfflineButton:" : "deadEndErrorWithMessage:";
    // The class is looked up by name, so its makers are used only when it answers the one wanted.
    if (VRByName::respondsTo(kDeadEndErrorClass, maker))
        return VRByName::classAction(kDeadEndErrorClass, maker, platform::String::make(message).get());
    // The page without makers of its own: the message only.
    Ref<ViewController> page = S::load("DeadEndError");
    if (page)
        page->perform("setMessage:", platform::String::make(message).get());
    // Null when the page could not be loaded; showErrorScreen ignores a null page.
    return page;
}

bool VudaRovodDashboard::areErrorScreensAllowed() const
{
    const VudaRovod* self = VudaRovod::sharedInstance();
    return self != nullptr && self->mAllowErrorScreens;
}

void VudaRovodDashboard::allowErrorScreens(bool allow)
{
    if (VudaRovod* self = VudaRovod::sharedInstance())
        self->mAllowErrorScreens = allow;
}

// While a push is pending this is true for whichever controller is asked about, because the
// pending flag belongs to the facade and not to one controller.
bool VudaRovodDashboard::isShowingErrorScreenInNavController(Object* navController) const
{
    const VudaRovod* self = VudaRovod::sharedInstance();
    if (self == nullptr)
        return false;
    if (self->mIsErrorPending)
        return true;
    const auto* navigation = dynamic_cast<const NavigationController*>(navController);
    if (navigation == nullptr)
        return false;
    // Both are checked because a modal screen can cover the stack, which makes the visible
    // controller differ from the top one.
    return isErrorScreen(navigation->visibleViewController()) || isErrorScreen(navigation->topViewController());
}

void VudaRovodDashboard::displayErrorMessageInNavController(Object* screen, Object* navController)
{
    VudaRovod* self = VudaRovod::sharedInstance();
    auto* navigation = dynamic_cast<NavigationController*>(navController);
    auto* page = dynamic_cast<ViewController*>(screen);
    // A page that fails one of these checks is dropped, not kept for later.
    if (self == nullptr || !self->mAllowErrorScreens || navigation == nullptr || page == nullptr ||
        isShowingErrorScreenInNavController(navigation))
        return;
    // Set at once, not when the page is pushed: with an error asked for at 0 ms, a second at 50 ms
    // is dropped, and the first is pushed at about 100 ms.
    self->mIsErrorPending = true;
    const Ref<VudaRovod> instance(self);
    const Ref<NavigationController> keepNavigation(navigation);
    const Ref<ViewController> keepPage(page);
    // The lambda owns references to all three objects, so they outlive the wait even if the
    // dashboard closes meanwhile.
    platform::RunLoop::main().callAfter(kErrorPushDelayMicros, [instance, keepNavigation, keepPage] {
        // From here on the pushed page itself blocks a second error, through the class check in
        // isShowingErrorScreenInNavController.
        instance->mIsErrorPending = false;
        keepNavigation->pushViewController(keepPage.get(), true);
    });
}

void VudaRovodDashboard::showErrorScreen(Object* screen)
{
    if (screen != nullptr)
        displayErrorMessageInNavController(screen, getActiveNavigationController());
}

void VudaRovodDashboard::displayErrorMessage(const std::string& message)
{
    if (!isShowingFullScreen())
        return;
    // The offline button is offered only with the tabbed dashboard open and the game server
    // unreachable; either one alone gives the plain page.
    showErrorScreen(deadEndError(message, isDashboardHubOpen() && !VRReachability::IsGameServerReachable()).get());
}

void VudaRovodDashboard::displayErrorMessageAndOfflineButton(const std::string& message)
{
    if (isShowingFullScreen())
        showErrorScreen(deadEndError(message, true).get());
}

void VudaRovodDashboard::displayServerMaintenanceNotice(const std::string& replyBody)
{
    if (!isShowingFullScreen())
        return;
    Ref<Object> page = VRByName::classAction("VRServerMaintenanceNoticeController", "maintenanceControllerWithHtmlData:",
                                             platform::String::make(replyBody).get());
    if (!page)  // no maintenance page in this build: its message on the plain error page
        page = deadEndError(replyValue(replyBody, "server_interruption_notice"), false);
    // A reply without the notice still gives a page, with an empty message.
    showErrorScreen(page.get());
}

void VudaRovodDashboard::displayUpgradeRequiredErrorMessage(const std::string& replyBody)
{
    if (!isShowingFullScreen())
        return;
    // A one-part path: the text of the reply's own element.
    const std::string message =
        formatWithName(replyValue(replyBody, "error_message"), VudaRovod::applicationDisplayName().value_or(""));
    Ref<Object> page = deadEndError(message, false);
    // Hides the back button, so the page's navigation bar offers no way back to the screen below
    // it.
    if (auto* screen = dynamic_cast<ViewController*>(page.get()))
        screen->navigationItem().setHidesBackButton(true);
    showErrorScreen(page.get());
}

void VudaRovodDashboard::launchGetExtendedCredentialsFlowForRequest(VRActionRequest& request, const std::string& replyBody,
                                                                    Object* noticeUserData)
{
    const std::vector<std::string> networks = VudaRovod::extendedCredentialsRequiredBy(replyBody);
    // User data of another class is treated as no post at all.
    Object* socialNotification = VRByName::isKindOf(noticeUserData, "VRSocialNotification") ? noticeUserData : nullptr;
    Ref<ViewController> twitter, facebook;
    // Each screen is built only for a network the reply names; a name other than these two is
    // passed over.
    if (std::find(networks.begin(), networks.end(), "twitter") != networks.end())
        twitter = credentialScreen("TwitterExtendedCredential", request, socialNotification);
    if (std::find(networks.begin(), networks.end(), "fbconnect") != networks.end())
        facebook = credentialScreen("FacebookExtendedCredential", request, socialNotification);
    if (twitter && facebook) {
        // The request goes again only once both credentials are in: it stays with the last screen.
        twitter->perform("setRequestRequiringCredential:", nullptr);
        // Twitter comes first and leads on to Facebook, so only the first screen is presented
        // here.
        twitter->perform("setNextController:", facebook.get());
    }
    // When neither screen was needed or could be loaded, nothing is presented.
    if (ViewController* first = twitter ? twitter.get() : facebook.get())
        presentModalOverlay(first, true);
}

void VudaRovodDashboard::launchRequestUserPermissionForSocialNotification(Object* socialNotification,
                                                                          const std::vector<Ref<Object>>& credentialTypes)
{
    Ref<ViewController> page = S::load("SocialNotification");
    if (!page)
        return;
    page->perform("setSocialNotification:", socialNotification);
    // Icons follow the order of the credentials, and one without a network icon is skipped.
    for (const Ref<Object>& credential : credentialTypes)
        if (const char* icon = networkIcon(credential.get()))
            page->perform("addSocialNetworkIcon:", VRImageLoader::loadImage(icon).get());
    // Not opaque, so the page comes up without the black backdrop on a small screen too.
    presentModalOverlay(page.get(), false);
}
