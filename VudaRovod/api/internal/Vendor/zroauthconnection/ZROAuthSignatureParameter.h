// The "oauth_signature" parameter: the signature base string of a request and its HMAC-SHA1
// (or plain-text) signature.
#pragma once

#include "ZRURLRequestParameter.h"

#include <string>

class ZROAuthSignatureParameter : public ZRURLRequestParameter {
public:
    // Signs the text under the secret with the named method: "HMAC-SHA1" signs the base string of
    // (httpMethod, url, text), "PLAINTEXT" gives the secret itself. Any other method is a
    // programming error: it is logged (unsupportedMethodReason) and the value is absent; the
    // loader never sends such a request (it fails with that reason instead).
    ZROAuthSignatureParameter(const std::string& parameterString, const std::string& secret,
                              const std::string& httpMethod, const std::string& url, const std::string& signatureMethod);

    // Whether requests can be signed with the method.
    static bool isSupportedMethod(const std::string& signatureMethod);
    // "Unsupported Signature Method: ..." naming the method.
    static std::string unsupportedMethodReason(const std::string& signatureMethod);

    // httpMethod, "&", escaped normalised URL, "&", escaped parameter string.
    static std::string signatureBaseString(const std::string& parameterString, const std::string& httpMethod,
                                           const std::string& url);
    // Base64 of HMAC-SHA1 of the text's bytes under the secret's bytes: 28 characters.
    static std::string HMAC_SHA1SignatureForText(const std::string& text, const std::string& secret);
};
