// Signature parameter and base string.
#include "ZROAuthSignatureParameter.h"

#include "ZRURLEscaping.h"

#include "Common/VRLog.h"
#include "Crypto/Base64Transcoder.h"
#include "Crypto/hmac.h"

#include <climits>
#include <vector>

// Turns a request's parameter string into the value of its "oauth_signature" parameter. For
// HMAC-SHA1 the constructor joins method, URL and parameters into a base string and stores the
// Base64 of its keyed digest; for PLAINTEXT it stores the secret. The base class starts with an
// absent value, so an unknown method is logged and leaves it absent.
ZROAuthSignatureParameter::ZROAuthSignatureParameter(const std::string& parameterString, const std::string& secret,
                                                     const std::string& httpMethod, const std::string& url,
                                                     const std::string& signatureMethod)
    : ZRURLRequestParameter("oauth_signature", std::nullopt)
{
    if (signatureMethod == "HMAC-SHA1") {
        setValue(HMAC_SHA1SignatureForText(signatureBaseString(parameterString, httpMethod, url), secret));
    } else if (signatureMethod == "PLAINTEXT") {
        setValue(secret);
    } else {
        VRLog("%s", unsupportedMethodReason(signatureMethod).c_str());
    }
}

bool ZROAuthSignatureParameter::isSupportedMethod(const std::string& signatureMethod)
{
    // Must name the same methods as the constructor's branches; the match is exact, so "hmac-sha1"
    // is refused.
    return signatureMethod == "HMAC-SHA1" || signatureMethod == "PLAINTEXT";
}

std::string ZROAuthSignatureParameter::unsupportedMethodReason(const std::string& signatureMethod)
{
    return "Unsupported Signature Method: The signature method \"" + signatureMethod +
           "\" is not currently support by ZROAuthConnection";
}

std::string ZROAuthSignatureParameter::signatureBaseString(const std::string& parameterString,
                                                           const std::string& httpMethod, const std::string& url)
{
    // The parameter string arrives already escaped and is escaped again, so only the two joining
    // "&" stay bare: "a=b%20c" becomes "a%3Db%2520c".
    return httpMethod + "&" + ZRAddURIPercentEscapes(ZRSignatureBaseStringURI(url)) + "&" +
           ZRAddURIPercentEscapes(parameterString);
}

// Returns "" on failure, which the constructor stores as a present but empty value.
std::string ZROAuthSignatureParameter::HMAC_SHA1SignatureForText(const std::string& text, const std::string& secret)
{
    uint8_t digest[kSHA1DigestLength];
    // The digest functions take int and unsigned lengths; texts beyond that are not signable.
    if (text.size() > INT_MAX || secret.size() > UINT_MAX)
        return {};
    hmac_sha1(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()),
              reinterpret_cast<const uint8_t*>(secret.data()), static_cast<unsigned>(secret.size()), digest);
    std::vector<char> encoded(EstimateBas64EncodedDataSize(sizeof digest) + 1);
    // Goes in as the buffer's capacity and comes back as the length of the encoded text.
    size_t length = encoded.size();
    if (!Base64EncodeData(digest, sizeof digest, encoded.data(), &length))
        return {};
    return std::string(encoded.data(), length);
}
