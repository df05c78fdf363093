// Sending a signed request: the connection the loaders run on, started on the platform's URL
// loading or, while the presence service's HTTP pipe is enabled, handed to that pipe; and the
// reply's status and token pairs.
#pragma once

#include "ZROAuthCredentialConcreteStore.h"
#include "ZROAuthURLRequest.h"

#include "objects/Object.h"
#include "url/UrlLoader.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

// A reply as the loader keeps it: the platform response and the pairs of a token reply.
struct ZROAuthURLResponse {
    std::optional<platform::UrlResponse> m_urlResponse;
    std::map<std::string, std::string> m_oauthParameters;

    int statusCode() const { return m_urlResponse ? m_urlResponse->m_nStatus : 0; }
};

namespace ZROAuthConnection {

// The request signed with the store's signing key, its signature method and fresh OAuth parameters.
platform::UrlRequest configuredRequest(ZROAuthURLRequest& request, const ZROAuthCredentialConcreteStore& credentials);
// Signs and starts the request: on the main thread while the presence pipe is enabled, the pipe
// takes it; otherwise this thread's URL loader. The delegate (borrowed) hears the reply on this
// thread's run loop either way.
std::unique_ptr<platform::UrlConnection> start(ZROAuthURLRequest& request, platform::UrlConnectionDelegate& delegate,
                                               const ZROAuthCredentialConcreteStore& credentials);
// Appends the store's OAuth parameters to the request's own list, signs, sends and waits.
platform::UrlResult sendSynchronousRequest(ZROAuthURLRequest& request, const ZROAuthCredentialConcreteStore& credentials);
// Whether the presence service's HTTP pipe carries requests: no while no presence service is
// registered by the name "VRPresenceService".
bool presencePipeEnabled();
// The presence service's pipe takes the signed request (its instance action
// "wrapUrlConnection:andRequest:andDelegate:"); null when there is no pipe to take it.
std::unique_ptr<platform::UrlConnection> startOnPresencePipe(const platform::UrlRequest& request,
                                                             platform::UrlConnectionDelegate& delegate);

} // namespace ZROAuthConnection

// A signed request handed to the presence pipe by name: the pipe answers with the connection
// the caller then holds, or leaves it null when it does not take the request.
class ZRPipedRequest final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    ZRPipedRequest() = default;
    ZRPipedRequest(platform::UrlRequest request, platform::UrlConnectionDelegate& delegate)
        : m_request(std::move(request)), m_pDelegate(&delegate) {}

    const platform::UrlRequest& request() const { return m_request; }
    platform::UrlConnectionDelegate* delegate() const { return m_pDelegate; }

    std::unique_ptr<platform::UrlConnection> m_pConnection;  // set by the pipe when it takes the request

private:
    platform::UrlRequest m_request;
    platform::UrlConnectionDelegate* m_pDelegate = nullptr;  // borrowed
};

// The body decoded by the response's IANA charset: ISO-8859-1 (and its aliases) and windows-1252
// are converted, anything else (UTF-8, US-ASCII, an unknown or missing name) is taken as UTF-8.
std::string ZRDecodeResponseBody(const std::string& body, const std::string& charset);
