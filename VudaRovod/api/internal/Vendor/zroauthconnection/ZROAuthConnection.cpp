// Signing and starting connections, and decoding reply bodies.
#include "ZROAuthConnection.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "runloop/RunLoop.h"

// Signs requests with the credential store's key and parameters, and hands them to whichever
// transport applies. An asynchronous request on the main thread is offered to the presence
// service, which is reached by name through the class registry; if there is no service, or it does
// not take the request, the thread's URL loader does. Synchronous requests go straight to the URL
// loader. ZRDecodeResponseBody turns reply bytes into UTF-8 text for the loaders.
const platform::ClassInfo& ZRPipedRequest::staticClass()
{
    return platform::defineClassOnce<ZRPipedRequest, platform::Object>("ZRPipedRequest");
}

platform::UrlRequest ZROAuthConnection::configuredRequest(ZROAuthURLRequest& request,
                                                          const ZROAuthCredentialConcreteStore& credentials)
{
    return request.urlRequestSignedWithSecret(credentials.signingKey(), credentials.signatureMethod().value_or(""),
                                              credentials.oauthParameters());
}

namespace {

// The answer of the presence service's class action, or null while no presence service is
// registered by name or it does not answer that action.
platform::Ref<platform::Object> askPresenceService(const char* classAction)
{
    // Looked up on every call, so a service that registers later is found without a restart.
    const platform::ClassInfo* presence = platform::ClassRegistry::instance().find("VRPresenceService");
    const platform::Selector action = platform::Selector::named(classAction);
    if (presence == nullptr || !presence->respondsToClassAction(action))
        return nullptr;
    return presence->performClassAction(action);
}

} // namespace

bool ZROAuthConnection::presencePipeEnabled()
{
    // The presence service registers itself by name when it exists; until then its pipe is off.
    const platform::Ref<platform::Object> answer = askPresenceService("isHttpPipeEnabled");
    // The cast gives null both for no answer and for an answer that is not a number, and either
    // counts as disabled.
    const auto* number = dynamic_cast<const platform::Number*>(answer.get());
    return number != nullptr && number->boolValue();
}

std::unique_ptr<platform::UrlConnection> ZROAuthConnection::startOnPresencePipe(const platform::UrlRequest& request,
                                                                                platform::UrlConnectionDelegate& delegate)
{
    const platform::Ref<platform::Object> service = askPresenceService("sharedInstance");
    const platform::Selector wrap = platform::Selector::named("wrapUrlConnection:andRequest:andDelegate:");
    if (!service || !service->respondsTo(wrap))
        return nullptr;
    const platform::Ref<ZRPipedRequest> piped = platform::makeRef<ZRPipedRequest>(request, delegate);
    // The connection is collected as soon as perform returns, so the pipe has to set it during the
    // call. One set later would be lost with the wrapper.
    service->perform(wrap, piped.get());
    return std::move(piped->m_pConnection);
}

std::unique_ptr<platform::UrlConnection> ZROAuthConnection::start(ZROAuthURLRequest& request,
                                                                  platform::UrlConnectionDelegate& delegate,
                                                                  const ZROAuthCredentialConcreteStore& credentials)
{
    // Signed once, before the transport is chosen, so the fallback sends the same timestamp, nonce
    // and signature that the pipe was offered.
    const platform::UrlRequest signedRequest = configuredRequest(request, credentials);
    // The pipe hands replies back on the caller's loop, which must outlive the request: the main
    // loop does.
    if (platform::RunLoop::isMainThread() && presencePipeEnabled()) {
        if (std::unique_ptr<platform::UrlConnection> piped = startOnPresencePipe(signedRequest, delegate))
            return piped;
    }
    return platform::UrlLoader::forCurrentThread().start(signedRequest, delegate);
}

platform::UrlResult ZROAuthConnection::sendSynchronousRequest(ZROAuthURLRequest& request,
                                                              const ZROAuthCredentialConcreteStore& credentials)
{
    // The parameters have to be in the list before signing, so that the signature is computed with
    // them present.
    request.addParameters(credentials.oauthParameters());
    const platform::UrlRequest signedRequest =
        request.urlRequestSignedWithSecret(credentials.signingKey(), credentials.signatureMethod().value_or(""));
    return platform::UrlLoader::forCurrentThread().sendSynchronous(signedRequest);
}

std::string ZRDecodeResponseBody(const std::string& body, const std::string& charset)
{
    const bool latin1 = charset == "iso-8859-1" || charset == "latin1" || charset == "iso_8859-1" || charset == "l1" ||
                        charset == "iso-latin-1" || charset == "windows-1252" || charset == "cp1252";
    if (!latin1)
        return body;
    std::string text;
    // Each input byte becomes at most two, so the text never has to grow.
    text.reserve(body.size() * 2);
    for (char ch : body) {
        // Plain char may be signed, and a negative value would pass the ASCII test below.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            text += ch;
        } else {
            // The byte value is taken as the code point and split into two UTF-8 bytes: 0xE9 gives
            // 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}
