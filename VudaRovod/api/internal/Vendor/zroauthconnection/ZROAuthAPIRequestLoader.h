// One signed request carried to its end: sent asynchronously (the reply arrives on this thread's
// run loop) or synchronously, the body collected, token replies read, and exactly one of the two
// delegates called with the loader, unless it was cancelled first.
#pragma once

#include "ZROAuthConnection.h"
#include "ZROAuthCredentialConcreteStore.h"
#include "ZROAuthURLRequest.h"

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"

#include "objects/Object.h"
#include "url/UrlLoader.h"

#include <memory>
#include <optional>
#include <string>

// Posted on the default notification centre, each named after itself.
extern const char* const ZROAuthNotificationRequestTokenReceived;
extern const char* const ZROAuthNotificationAccessTokenReceived;
extern const char* const ZROAuthNotificationAccessTokenRefreshed;
extern const char* const ZROAuthNotificationErrorHasOccurred;

class ZROAuthAPIRequestLoader final : public platform::Object,
                                      public platform::UrlConnectionDelegate,
                                      public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    explicit ZROAuthAPIRequestLoader(ZROAuthURLRequest request);
    // A request for the URL with no parameters of its own (the client's four are appended).
    static platform::Ref<ZROAuthAPIRequestLoader> withURL(const std::string& url);
    ~ZROAuthAPIRequestLoader() override;  // cancels first

    void setCredentials(std::shared_ptr<ZROAuthCredentialConcreteStore> credentials) { m_pCredentials = std::move(credentials); }
    const std::shared_ptr<ZROAuthCredentialConcreteStore>& credentials() const { return m_pCredentials; }
    void setOnSuccess(VRDelegate delegate) { m_onSuccess = std::move(delegate); }
    void setOnFailure(VRDelegate delegate) { m_onFailure = std::move(delegate); }
    // In place, so a caller can chain a new delegate in front of the old one.
    VRDelegate& getOnSuccess() { return m_onSuccess; }
    VRDelegate& getOnFailure() { return m_onFailure; }

    // The error domain of a request refused before sending (a signature method that cannot sign).
    static constexpr const char* kErrorDomain = "ZROAuthConnection";

    // Starts afresh (data, response, text and error dropped). Synchronous: the reply is read
    // before returning and no delegate is called. Without credentials or a consumer key nothing
    // is sent and the programming error is logged. With a signature method that cannot sign
    // nothing is sent and the load fails: error() gives the reason, and the failure delegate
    // runs after this call (not for a synchronous load).
    void loadSynchronously(bool synchronously);
    // The signed request, not sent.
    platform::UrlRequest getConfiguredRequest();
    // Stops a running request and empties both delegates: nothing is called back, even when the
    // reply arrives later.
    void cancel();
    bool isRunning() const { return m_pConnection != nullptr; }

    const std::string& data() const { return m_sData; }
    void forceSetData(std::string data);
    // The body decoded by the response's charset (UTF-8 when unknown), kept after the first use.
    const std::string& responseString();
    ZROAuthURLRequest& oauthRequest() { return m_request; }
    const ZROAuthURLResponse& oauthResponse() const { return m_response; }
    // The transport error of a failed connection, or the reason a request was not sent (HTTP
    // failures keep their status instead).
    const std::optional<platform::UrlError>& error() const { return m_error; }

    bool canReceiveCallbacksNow() const override { return true; }

    void didReceiveResponse(platform::UrlConnection& connection, const platform::UrlResponse& response) override;
    void didReceiveData(platform::UrlConnection& connection, std::string_view bytes) override;
    void didFinishLoading(platform::UrlConnection& connection) override;
    void didFail(platform::UrlConnection& connection, const platform::UrlError& error) override;

private:
    void readTokenReply();
    bool checkCredentials() const;
    // True (and the failure reported, after this call when asynchronous) when the credentials'
    // signature method cannot sign: nothing is sent.
    bool refuseUnsignable(bool synchronously);

    std::shared_ptr<ZROAuthCredentialConcreteStore> m_pCredentials;  // shared with the API
    ZROAuthURLRequest m_request;
    ZROAuthURLResponse m_response;
    std::unique_ptr<platform::UrlConnection> m_pConnection;  // while running
    std::string m_sData;
    std::optional<std::string> m_dataAsString;
    std::optional<platform::UrlError> m_error;
    VRDelegate m_onSuccess;
    VRDelegate m_onFailure;
};
