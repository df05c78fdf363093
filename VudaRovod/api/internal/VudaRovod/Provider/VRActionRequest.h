// One request on its way: decides on the main thread whether it waits for a login, starts at
// once or behind an in-game notice, and runs the status and network-error handling before the
// caller's failure delegate.
#pragma once

#include "Common/VRCallbackable.h"

#include "objects/Object.h"
#include "objects/Ref.h"

#include <string>

class VRNotificationData;
class ZROAuthAPIRequestLoader;

class VRActionRequest final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    VRActionRequest() = default;
    // Holds the loader and the notice and puts _onFailure:nextCall: in front of the loader's
    // failure delegate.
    static platform::Ref<VRActionRequest> actionRequestWithLoader(ZROAuthAPIRequestLoader& loader, int requestType,
                                                                  VRNotificationData* notice, bool requiresAuthentication);

    // On the main thread. May run again after a 430 reply, once the missing credential is linked.
    void dispatch();
    void _onFailure(platform::Object* loader, platform::Object* next);
    // True when a screen or flow took the failure.
    bool _checkAndHandleHttpErrors(ZROAuthAPIRequestLoader& loader);

    bool requiresAuthentication() const { return m_bRequiresAuthentication; }
    void setRequestDoesNotExpectAuthentication() { m_bRequiresAuthentication = false; }
    bool failedNotAuthorized() const { return m_nPreviousHttpStatusCode == 401; }
    int previousHttpStatusCode() const { return m_nPreviousHttpStatusCode; }
    int requestType() const { return m_nRequestType; }
    VRNotificationData* notice() const { return m_pNoticeData.get(); }
    ZROAuthAPIRequestLoader* loader() const { return m_pLoader.get(); }
    // Drops the loader: the request will not run.
    void abandonInLightOfASeriousError();

    bool canReceiveCallbacksNow() const override { return true; }

    static constexpr const char* kUnauthorizedText = "An unknown error has occurred. Please try again.";
    static constexpr const char* kTryAgainText = "Please try your request again in a few moments.";

private:
    platform::Ref<ZROAuthAPIRequestLoader> m_pLoader;   // until dispatched, and again after a 430
    int m_nRequestType = 0;
    platform::Ref<VRNotificationData> m_pNoticeData;    // shown for types 1 and 2
    int m_nPreviousHttpStatusCode = 0;                  // of the last failed reply; 0 before any
    bool m_bRequiresAuthentication = true;
};
