// Dispatching a request and handling its failures.
#include "VRActionRequest.h"

#include "Notifications/VRNotification.h"
#include "Notifications/VRNotificationData.h"
#include "Provider/VRProvider.h"
#include "VudaRovod.h"

#include "Common/VRDelegateChained.h"
#include "Kernel/Network/Reachability/VRReachability.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

#include "objects/ClassDefinition.h"

#include <cstdio>

// Starts an OAuth request loader the way its request type asks for and stands ahead of the caller
// when it fails. actionRequestWithLoader hooks the request in front of the loader's failure
// delegate, dispatch starts the loader or turns to the login flow, and _onFailure shows a message
// where one is due before it calls the chained delegate. m_pLoader links these steps: it is set
// while a dispatch is still possible, dropped once one has gone through, and set again by a 430
// reply.
const platform::ClassInfo& VRActionRequest::staticClass()
{
    return platform::defineClassOnce<VRActionRequest, platform::Object>(
        "VRActionRequest", [](platform::ClassInfo& cls) {
            cls.action<&VRActionRequest::_onFailure>("_onFailure:nextCall:")
                .action<&VRActionRequest::dispatch>("dispatch");
        });
}

platform::Ref<VRActionRequest> VRActionRequest::actionRequestWithLoader(ZROAuthAPIRequestLoader& loader, int requestType,
                                                                        VRNotificationData* notice,
                                                                        bool requiresAuthentication)
{
    platform::Ref<VRActionRequest> request = platform::makeRef<VRActionRequest>();
    request->m_pLoader.reset(&loader);
    request->m_pNoticeData.reset(notice);
    request->m_nRequestType = requestType;
    request->m_bRequiresAuthentication = requiresAuthentication;
    // Every failure passes the request first. The loader's delegate holds the request for as
    // long as the loader lives.
    loader.setOnFailure(VRDelegate(request.get(), platform::Selector::named("_onFailure:nextCall:"), loader.getOnFailure()));
    return request;
}

void VRActionRequest::dispatch()
{
    // The flows and loads started below may drop the last outside reference to this request, so it
    // holds itself until the method ends.
    const platform::Ref<VRActionRequest> keep(this);
    platform::Ref<ZROAuthAPIRequestLoader> loader = m_pLoader;
    if (!loader)
        return;
    const bool reachable = VRReachability::IsGameServerReachable();
    const bool authenticated = loader->credentials() && loader->credentials()->accessToken().has_value();
    // With the server unreachable the login flow is not opened, and the loader is started even
    // without a token.
    if (reachable && m_bRequiresAuthentication && !authenticated) {
        // m_pLoader stays set on this path, so a later dispatch can still send the same loader.
        VudaRovod::launchLoginFlowForRequest(*this);
        return;
    }
    // Sent again after a 430, the loader is no longer pending; the list keeps it while it runs.
    if (VRProvider* provider = VudaRovod::provider())
        provider->keepPending(*loader);
    if (VudaRovod::isShowingFullScreen()) {
        loader->loadSynchronously(false);
    } else {
        switch (m_nRequestType) {
        case 0:
        case 3:
            loader->loadSynchronously(false);
            break;
        case 1:
        case 2:
            VRNotification::sharedInstance().showBackgroundNoticeForLoader(*loader, m_pNoticeData.get());
            break;
        default:
            break;  // not a request type: never started
        }
    }
    // The loader's failure delegate holds this request; keeping the loader here as well would be a
    // cycle that frees neither.
    m_pLoader = nullptr;
}

void VRActionRequest::abandonInLightOfASeriousError()
{
    m_pLoader = nullptr;
}

void VRActionRequest::_onFailure(platform::Object* loaderObject, platform::Object* next)
{
    const platform::Ref<VRActionRequest> keep(this);
    auto* loader = dynamic_cast<ZROAuthAPIRequestLoader*>(loaderObject);
    // Type 3 skips the screens and the status record, but its chained delegate is still called
    // below.
    if (loader != nullptr && m_nRequestType != 3) {
        const bool handled = _checkAndHandleHttpErrors(*loader);
        if (!handled && loader->error()) {
            const platform::UrlError& error = *loader->error();
            const std::string text = error.m_sDescription + " (" + error.m_sDomain + "[" + std::to_string(error.m_nCode) + "])";
            const bool offline = error.code() == platform::UrlErrorCode::NotConnectedToInternet ||
                                 error.code() == platform::UrlErrorCode::CannotConnectToHost;
            if (VudaRovod::isDashboardHubOpen() && offline)
                VudaRovod::displayErrorMessageAndOfflineButton(text);
            else
                VudaRovod::displayErrorMessage(text);
        }
    }
    // The caller hears of every failure, also one a screen or flow has taken.
    if (auto* chained = dynamic_cast<VRDelegateChained*>(next))
        chained->invokeWith(loaderObject);
}

bool VRActionRequest::_checkAndHandleHttpErrors(ZROAuthAPIRequestLoader& loader)
{
    // Without an HTTP response there is no status to judge, and false lets _onFailure report the
    // network error instead.
    if (!loader.oauthResponse().m_urlResponse)
        return false;
    const bool allowed = VudaRovod::areErrorScreensAllowed();
    const int status = loader.oauthResponse().statusCode();
    // Recorded before the switch, so failedNotAuthorized() holds after a 401 even when this method
    // returns false.
    m_nPreviousHttpStatusCode = status;
    switch (status) {
    case 426:
        VudaRovod::displayUpgradeRequiredErrorMessage(loader.data());
        // When error screens are not allowed this is false, and _onFailure goes on to the loader's
        // own error if it has one.
        return allowed;
    case 430:
        // Kept to be sent again once the credential flow has linked what the server asks for.
        m_pLoader.reset(&loader);
        VudaRovod::launchGetExtendedCredentialsFlowForRequest(
            *this, loader.data(), m_pNoticeData ? m_pNoticeData->notificationUserData() : nullptr);
        return true;
    case 450:
        VudaRovod::displayServerMaintenanceNotice(loader.data());
        return allowed;
    case 401:
        if (!m_bRequiresAuthentication)
            return false;
        VudaRovod::displayErrorMessage(kUnauthorizedText);
        return true;
    case 403:
    case 406:
        return false;
    default:
        // A 500 without a loader error gets the try-again text; a 500 with one is left to
        // _onFailure, which shows that error's text.
        if (status < 400 || loader.error())
            return false;
        VudaRovod::displayErrorMessage(kTryAgainText);
        return true;
    }
}
