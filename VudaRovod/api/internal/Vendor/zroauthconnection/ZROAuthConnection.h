// Sending a signed request: the connection the loaders run on, started on the platform's URL
// loading (or, once the presence service offers its HTTP pipe, handed to it), and the reply's
// status and token pairs.
#pragma once

#include "ZROAuthCredentialConcreteStore.h"
#include "ZROAuthURLRequest.h"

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
// Signs and starts the request on this thread's URL loader; the delegate (borrowed) hears the
// reply on this thread's run loop.
std::unique_ptr<platform::UrlConnection> start(ZROAuthURLRequest& request, platform::UrlConnectionDelegate& delegate,
                                               const ZROAuthCredentialConcreteStore& credentials);
// Appends the store's OAuth parameters to the request's own list, signs, sends and waits.
platform::UrlResult sendSynchronousRequest(ZROAuthURLRequest& request, const ZROAuthCredentialConcreteStore& credentials);
// Whether the presence service's HTTP pipe carries requests: no while no presence service is
// registered by the name "VRPresenceService".
bool presencePipeEnabled();

} // namespace ZROAuthConnection

// The body decoded by the response's IANA charset: ISO-8859-1 (and its aliases) and windows-1252
// are converted, anything else (UTF-8, US-ASCII, an unknown or missing name) is taken as UTF-8.
std::string ZRDecodeResponseBody(const std::string& body, const std::string& charset);
