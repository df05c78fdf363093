// The bootstrap request and the reply's application to the session.
#include "Services/Bootstrap/VRBootstrapService.h"

#include "Services/Bases/VRServiceSingleton.h"
#include "Provider/VRProvider.h"
#include "Services/Bootstrap/VRBootstrap.h"
#include "Session/VRByName.h"
#include "VRPaginatedSeries.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Common/VRDelegateChained.h"
#include "Common/VRStringUtility.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "Kernel/Settings/VRSettings.h"
#include "VRDeviceVersion.h"

#include "device/DeviceIdentifier.h"
#include "objects/ClassDefinition.h"
#include "objects/Values.h"

#include <cstdio>

namespace {

// Holds the one service instance for the whole process. It is returned by reference because
// sharedInstance fills the slot and shutdownService empties it; hasInstance just looks. Being
// local to the function, it is constructed on first use and does not depend on the order in which
// other files' statics are set up.
platform::Ref<VRBootstrapService>& bootstrapSlot()
{
    static platform::Ref<VRBootstrapService> s_pInstance;
    return s_pInstance;
}

// Copies the text out, so the result does not depend on how long the dictionary lives. A key
// without a string gives nullopt, which is not the same as an empty string; the hand-off below
// folds the two together.
std::optional<std::string> optionalString(const platform::Dictionary& arguments, const char* key)
{
    if (const std::string* text = arguments.string(key))
        return *text;
    return std::nullopt;
}

VRDelegate delegateIn(const platform::Dictionary& arguments, const char* key)
{
    return delegateFromArgument(arguments.get(key));
}

} // namespace

// Besides the reply handler, registers class actions that let other code drive the service by
// name. They take and return platform objects, so the ones with no result of their own answer with
// an empty reference.
const platform::ClassInfo& VRBootstrapService::staticClass()
{
    return platform::defineClassOnce<VRBootstrapService, VRService>("VRBootstrapService", [](platform::ClassInfo& cls) {
        // An instance action: doBootstrapWithDeviceToken builds its delegate from this same
        // selector text, so both strings must change together or the reply finds no handler.
        cls.action<&VRBootstrapService::_onReceivedConfiguration>("_onReceivedConfiguration:nextCall:");
        cls.addClassAction(platform::Selector::named("initializeService"),
                           [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                               initializeService();
                               return platform::Ref<platform::Object>();
                           });
        cls.addClassAction(platform::Selector::named("shutdownService"),
                           [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                               shutdownService();
                               return platform::Ref<platform::Object>();
                           });
        cls.addClassAction(platform::Selector::named("sharedInstance"),
                           [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                               return platform::Ref<platform::Object>(&sharedInstance());
                           });
        // The provider's hand-off: one dictionary of "deviceToken", "forceCreateNewAccount",
        // "userId" and the two delegates boxed as VRDelegateChained.
        cls.addClassAction(
            platform::Selector::named("doBootstrapWithDeviceToken:forceCreateNewAccount:userId:onSucceededLoggingIn:onFailedLoggingIn:"),
            [](const platform::ClassInfo&, platform::Object* argument, platform::Object*) {
                const auto* arguments = dynamic_cast<const platform::Dictionary*>(argument);
                // Without a dictionary there is nothing to send and nobody to tell, since the
                // delegates travel inside it. A null argument ends here too, because dynamic_cast
                // passes null through.
                if (arguments == nullptr)
                    return platform::Ref<platform::Object>();
                std::optional<std::string> token = optionalString(*arguments, "deviceToken");
                // writeParameters asks only whether a token is present, so an empty one would be
                // sent as a blank "device_token" together with "apns_environment". Making it
                // absent leaves both out.
                if (token && token->empty())
                    token.reset();
                std::optional<std::string> userId = optionalString(*arguments, "userId");
                // writeParameters skips an empty id for "user_id" by itself, but hands any id that
                // is present to the offline service. Resetting it here makes that argument null as
                // well.
                if (userId && userId->empty())
                    userId.reset();
                // A missing entry or one that is not a Number counts as false, so a new account
                // has to be asked for explicitly.
                const auto* force = dynamic_cast<const platform::Number*>(arguments->get("forceCreateNewAccount"));
                doBootstrapWithDeviceToken(token, force != nullptr && force->boolValue(), userId,
                                           delegateIn(*arguments, "onSuccess"), delegateIn(*arguments, "onFailure"));
                return platform::Ref<platform::Object>();
            });
    });
}

void VRBootstrapService::initializeService()
{
    // Creating the instance is the whole of the setup; when one already exists this changes
    // nothing.
    sharedInstance();
}

void VRBootstrapService::shutdownService()
{
    // Gives up the slot's reference. The service is not barred from returning: the next
    // sharedInstance call, which includes any bootstrap request, makes a new one.
    bootstrapSlot() = nullptr;
}

VRBootstrapService& VRBootstrapService::sharedInstance()
{
    platform::Ref<VRBootstrapService>& slot = bootstrapSlot();
    // Made on demand, so callers need not have run initializeService first. The returned reference
    // leans on the slot and should not be kept across shutdownService.
    if (!slot)
        slot = VRService::create<VRBootstrapService>();
    return *slot;
}

bool VRBootstrapService::hasInstance()
{
    // Looks without creating, which a test through sharedInstance could not do.
    return static_cast<bool>(bootstrapSlot());
}

void VRBootstrapService::populateKnownResources(VRResourceNameMap& map)
{
    // The name must equal VRBootstrap::getResourceName, since both stand for the same element of a
    // reply.
    map.addResource("bootstrap", VRBootstrap::staticClass());
    // The offline service adds the resources of its block when it is there.
    if (const platform::ClassInfo* offline = VRByName::find("VROfflineService")) {
        const platform::Selector share = platform::Selector::named("shareKnownResources:");
        // The offline service is found by name and asked whether it knows the action, so this code
        // neither includes its header nor requires it to be present.
        if (offline->respondsToClassAction(share)) {
            // Class actions take platform objects, so the map travels in a wrapper; holder owns
            // that wrapper until the call has returned.
            platform::Ref<VRResourceNameMapArgument> holder = platform::makeRef<VRResourceNameMapArgument>(map);
            offline->performClassAction(share, holder.get());
        }
    }
}

std::string VRBootstrapService::printedDeviceToken(const std::string& token)
{
    std::string printed;
    // Room for two hexadecimal digits and the terminating zero that snprintf writes.
    char digits[3];
    for (size_t i = 0; i < token.size(); ++i) {
        // The space goes in front of bytes 4, 8 and so on, which leaves none at either end. The
        // bytes 01 02 03 04 ab print as "01020304 ab", and a token of 32 bytes gives 64 digits and
        // 7 spaces.
        if (i > 0 && i % 4 == 0)
            printed += ' ';
        // The cast matters where char is signed: the byte ab would be widened to ffffffab, and the
        // buffer would keep just its first two digits, "ff".
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(token[i]));
        printed += digits;
    }
    return printed;
}

void VRBootstrapService::writeParameters(VRHttpNestedQueryStringWriter& parameters,
                                         const std::optional<std::string>& deviceToken, bool forceCreateNewAccount,
                                         const std::optional<std::string>& userId)
{
    parameters.addAsciiParameter("udid", platform::DeviceIdentifier::current());
    // The id "0" stands for nobody, so it is left out just like a missing one and the request
    // names the device alone.
    if (userId && !userId->empty() && *userId != "0")
        parameters.addAsciiParameter("user_id", *userId);
    // Sent as "1" or not at all; there is no "0" form for the ordinary case.
    if (forceCreateNewAccount)
        parameters.addAsciiParameter("create_new_account", "1");
    parameters.addAsciiParameter("device_hardware_version", getHardwareVersion());
    const VRSettings* settings = VRSettings::Instance();
    // The parameter is present in every request; without settings, or without a known system
    // version, its value is empty.
    parameters.addAsciiParameter("device_os_version",
                                 settings != nullptr ? settings->clientDeviceSystemVersion.value_or("") : std::string());
    if (const platform::ClassInfo* offline = VRByName::find("VROfflineService")) {
        const platform::Selector params = platform::Selector::named("getBootstrapCallParams:userId:");
        if (offline->respondsToClassAction(params)) {
            platform::Ref<VRQueryWriterArgument> holder = platform::makeRef<VRQueryWriterArgument>(parameters);
            // The temporary String lives until the end of this full expression, so its raw pointer
            // stays valid for the call but must not be stored in a variable beforehand. Unlike
            // "user_id" above, the id "0" is passed on here.
            offline->performClassAction(params, holder.get(),
                                        userId ? platform::String::make(*userId).get() : nullptr);
        }
    }
    VudaRovod::getUserStatsParams(parameters);
    if (deviceToken) {
        parameters.addAsciiParameter("apns_environment", "sandbox");
        // The printed form travels percent-escaped, its spaces as "%20".
        parameters.addAsciiParameter("device_token", VRStringUtility::convertToValidParameter(printedDeviceToken(*deviceToken)));
    }
}

void VRBootstrapService::doBootstrapWithDeviceToken(const std::optional<std::string>& deviceToken,
                                                    bool forceCreateNewAccount, const std::optional<std::string>& userId,
                                                    const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Starts the round trip: the parameters are written, the request is posted, and the answer
    // comes back through _onReceivedConfiguration on this instance. The singleton is made here
    // when it is missing.
    VRBootstrapService& service = sharedInstance();
    VRHttpNestedQueryStringWriter parameters;
    writeParameters(parameters, deviceToken, forceCreateNewAccount, userId);
    // The reply handler hears of both of the caller's delegates: an empty reply fails.
    const platform::Ref<VRServiceCallbacks> callers = platform::makeRef<VRServiceCallbacks>(onSuccess, onFailure);
    static const platform::Selector s_received = platform::Selector::named("_onReceivedConfiguration:nextCall:");
    // The two ways to fail part here. A failure of the request goes straight to onFailure, while a
    // reply goes to the handler, which carries both delegates in callers and may still choose the
    // failing one.
    service._performAction(kAction, &parameters, "POST", VRDelegate(&service, s_received, callers.get()), onFailure, 0,
                           nullptr, false);
}

void VRBootstrapService::_onReceivedConfiguration(platform::Object* result, platform::Object* next)
{
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
    const auto* callers = dynamic_cast<const VRServiceCallbacks*>(next);
    // The count is tested before index 0 is read. A result that is no series, an empty series and
    // a first object of another class all end as null and share the failure path below.
    const VRBootstrap* bootstrap =
        series != nullptr && series->count() > 0 ? dynamic_cast<const VRBootstrap*>(series->objectAtIndex(0)) : nullptr;
    if (bootstrap == nullptr || !bootstrap->logsUserIn()) {
        // A reply without a bootstrap, or one without a token and a user, is a failed bootstrap:
        // whoever waits for it hears so, and nothing of it is kept (an empty token taken for a
        // login would sign every later request with nothing and hide the failure).
        if (callers != nullptr)
            callers->m_onFailure.invoke(nullptr);
        // Leaving before applyReply keeps the session as it was, with its earlier token and user.
        return;
    }
    // Comes before the success delegate so that a caller reading the session from inside it finds
    // the new user and token. The delegate is given the whole series, not just the bootstrap.
    applyReply(*series);
    if (callers != nullptr)
        callers->m_onSuccess.invoke(result);
}

void VRBootstrapService::applyReply(const VRPaginatedSeries& series)
{
    // The series must hold at least one object. The class is checked again because this method is
    // public, but logsUserIn is not, so that test belongs to the caller. The pointer is not const
    // because the offline service is handed it at the end.
    auto* bootstrap = dynamic_cast<VRBootstrap*>(series.objectAtIndex(0));
    if (bootstrap == nullptr)
        return;
    const VRBootstrap& b = *bootstrap;
    VudaRovod::storePollingFrequencyDefault(b.pollingFrequencyDefault);
    VudaRovod::storePollingFrequencyInChat(b.pollingFrequencyInChat);
    // The credentials are in place before the presence connection and the add-on notice further
    // down. Without a provider the rest of the reply is applied all the same.
    if (VRProvider* provider = VudaRovod::provider())
        provider->setAccessToken(b.accessToken.value_or(""), b.accessTokenSecret.value_or(""));

    VudaRovod::setLoggedInUserHasSetName(b.loggedInUserHasSetName);
    VudaRovod::setLoggedInUserHasChatEnabled(b.loggedInUserHasChatEnabled);
    VudaRovod::setLoggedInUserHadFriendsOnBootup(b.loggedInUserHadFriendsOnBootup);
    VudaRovod::setLoggedInUserHasHttpBasicCredential(b.loggedInUserHasHttpBasicCredential);
    VudaRovod::setLoggedInUserHasFbconnectCredential(b.loggedInUserHasFbconnectCredential);
    VudaRovod::setLoggedInUserHasTwitterCredential(b.loggedInUserHasTwitterCredential);
    // Derived, not read from the reply: one of the three credentials is enough. With Facebook
    // alone the values false, true, false give true; with none of them the user is known by the
    // device only.
    VudaRovod::setLoggedInUserHasNonDeviceCredential(b.loggedInUserHasHttpBasicCredential ||
                                                    b.loggedInUserHasFbconnectCredential ||
                                                    b.loggedInUserHasTwitterCredential);
    VudaRovod::setLoggedInUserIsNewUser(b.loggedInUserIsNewUser);
    // This and the other optional texts are passed on whole, so a missing element replaces the
    // earlier value as "absent" rather than as an empty string.
    VudaRovod::setClientApplicationId(b.clientApplicationId);
    VudaRovod::setClientApplicationIconUrl(b.clientApplicationIconUrl);
    VudaRovod::setUnviewedChallengesCount(b.unviewedChallengesCount);
    VudaRovod::setPendingFriendsCount(b.pendingFriendsCount);
    // A reply without a profile leaves the stored one alone, unlike the plain values around it,
    // which are overwritten each time. The user below is guarded alike, though a reply that passed
    // logsUserIn has one.
    if (b.gameProfilePageInfo)
        VudaRovod::setLocalGameProfileInfoObject(b.gameProfilePageInfo.get());
    if (b.user)
        VudaRovod::setLocalUserObject(b.user.get());
    VudaRovod::setSuggestionsForumId(b.suggestionsForumId);
    VudaRovod::setInitialDashboardScreen(b.initialDashboardScreen);
    VudaRovod::setInitialDashboardModalContentURL(b.initialDashboardModalContentURL);
    VudaRovod::setLoggedInUserSharesOnlineStatus(b.initializePresenceService);
    VudaRovod::setUnreadIMCount(b.imsUnreadCount, b.subscribedThreadsUnreadCount, b.invitesUnreadCount);
    // Follows from the location flag alone; an element that was missing leaves that flag false and
    // so gives 1.
    VudaRovod::setUserDistanceUnit(b.loggedInUserHasShareLocationEnabled ? 2 : 1);

    // The presence connection: one dictionary of the queue, the token and the two flags.
    platform::Ref<platform::Dictionary> presence = platform::Dictionary::make();
    presence->setString("queue", b.presenceQueue.value_or(""));
    presence->setString("accessToken", b.accessToken.value_or(""));
    presence->set("httpPipeEnabled", platform::Number::fromBool(b.pipeHttpOverPresenceService));
    // The same flag was given to setLoggedInUserSharesOnlineStatus above, so the session and the
    // presence connection agree.
    presence->set("broadcastStatus", platform::Number::fromBool(b.initializePresenceService));
    VRByName::onSharedInstance("VRPresenceService",
                               "connectToPresenceQueue:withOAuthAccessToken:andHttpPipeEnabled:andBroadcastStatus:",
                               presence.get());

    // Runs after the session has been filled, so add-ons that ask for the user or the counts get
    // those of this login.
    VudaRovod::notifyAddOnsUserLoggedIn();

    // A second object is optional, hence the count test before index 1 is read. The bootstrap goes
    // along with it as the action's second argument.
    if (series.count() > 1)
        VRByName::classAction("VROfflineService", "syncOfflineData:bootStrap:", series.objectAtIndex(1), bootstrap);
}
