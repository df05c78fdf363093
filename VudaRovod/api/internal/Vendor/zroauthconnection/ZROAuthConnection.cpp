// Signing and starting connections, and decoding reply bodies.
#include "ZROAuthConnection.h"

#include "objects/ClassRegistry.h"
#include "objects/Values.h"

platform::UrlRequest ZROAuthConnection::configuredRequest(ZROAuthURLRequest& request,
                                                          const ZROAuthCredentialConcreteStore& credentials)
{
    return request.urlRequestSignedWithSecret(credentials.signingKey(), credentials.signatureMethod().value_or(""),
                                              credentials.oauthParameters());
}

bool ZROAuthConnection::presencePipeEnabled()
{
    // The presence service registers itself by name when it exists; until then its pipe is off.
    const platform::ClassInfo* presence = platform::ClassRegistry::instance().find("VRPresenceService");
    const platform::Selector ask = platform::Selector::named("isHttpPipeEnabled");
    if (presence == nullptr || !presence->respondsToClassAction(ask))
        return false;
    const platform::Ref<platform::Object> answer = presence->performClassAction(ask);
    const auto* number = dynamic_cast<const platform::Number*>(answer.get());
    return number != nullptr && number->boolValue();
}

std::unique_ptr<platform::UrlConnection> ZROAuthConnection::start(ZROAuthURLRequest& request,
                                                                  platform::UrlConnectionDelegate& delegate,
                                                                  const ZROAuthCredentialConcreteStore& credentials)
{
    const platform::UrlRequest signedRequest = configuredRequest(request, credentials);
    return platform::UrlLoader::forCurrentThread().start(signedRequest, delegate);
}

platform::UrlResult ZROAuthConnection::sendSynchronousRequest(ZROAuthURLRequest& request,
                                                              const ZROAuthCredentialConcreteStore& credentials)
{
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
    text.reserve(body.size() * 2);
    for (char ch : body) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            text += ch;
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}
