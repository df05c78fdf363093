// Signing a request into the platform request that goes on the wire.
#include "ZROAuthURLRequest.h"

#include "ZROAuthSignatureParameter.h"
#include "ZRURLEscaping.h"

#include "Kernel/Settings/VRSettings.h"

#include <algorithm>
#include <utility>

ZROAuthURLRequest::ZROAuthURLRequest(std::string url, std::vector<ZRURLRequestParameter> parameters)
    : m_sUrl(std::move(url)), m_parameters(std::move(parameters))
{
    const VRSettings* settings = VRSettings::Instance();
    const auto fact = [settings](VRSettings::Value VRSettings::*field) {
        return settings != nullptr ? settings->*field : VRSettings::Value();
    };
    m_parameters.emplace_back("info_client_application_version", fact(&VRSettings::clientBundleVersion));
    m_parameters.emplace_back("info_client_application_bundle_id", fact(&VRSettings::clientBundleIdentifier));
    m_parameters.emplace_back("info_client_vudarovod_version", std::to_string(kClientVersionNumber));
    m_parameters.emplace_back("info_client_device_locale", fact(&VRSettings::clientLocale));
}

void ZROAuthURLRequest::addParameters(const std::vector<ZRURLRequestParameter>& parameters)
{
    m_parameters.insert(m_parameters.end(), parameters.begin(), parameters.end());
}

std::string ZROAuthURLRequest::signedParameterString(const std::vector<ZRURLRequestParameter>& parameters)
{
    // Sorted on the escaped pairs, byte by byte, as the server's check sorts them: sorting the
    // unescaped texts gives another order where escaping changes it ("a." against "a/", a
    // non-ASCII value beside an ASCII one) and the server refuses the signature.
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(parameters.size());
    for (const ZRURLRequestParameter& parameter : parameters)
        pairs.emplace_back(ZRAddURIPercentEscapes(parameter.name()), ZRAddURIPercentEscapes(parameter.value().value_or("")));
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0)
            text += '&';
        text += pairs[i].first + "=" + pairs[i].second;
    }
    return text;
}

std::string ZROAuthURLRequest::getBoundaryMarkerStart()
{
    return std::string("--") + kBoundary + "\r\n";
}

std::string ZROAuthURLRequest::getBoundaryMarkerEnd()
{
    return std::string("--") + kBoundary + "--";
}

std::string ZROAuthURLRequest::createMultipartFormContent(const std::vector<ZRURLRequestParameter>& parameters)
{
    std::string body;
    for (const ZRURLRequestParameter& parameter : parameters) {
        body += getBoundaryMarkerStart();
        if (parameter.blob() && !parameter.value()) {
            body += "Content-Disposition: form-data; name=\"" + parameter.name() + "\"; filename=\"" + parameter.name() +
                    "." + parameter.blobDataType() + "\"\r\n";
            body += "Content-Type: " + parameter.blobDataType() + "\r\n";
            body += "Content-Transfer-Encoding: binary\r\n\r\n";
            body += *parameter.blob();
            body += "\r\n";
        } else if (parameter.value()) {
            body += "Content-Disposition: form-data; name=\"" + parameter.name() + "\"\r\n\r\n";
            body += *parameter.value();
            body += "\r\n";
        }
        // A parameter with neither value nor blob has only its boundary line (and is not signed
        // in a multipart body: the server does not see it).
    }
    body += getBoundaryMarkerEnd();
    return body;
}

platform::UrlRequest ZROAuthURLRequest::urlRequestSignedWithSecret(const std::string& secret,
                                                                   const std::string& signatureMethod,
                                                                   const std::vector<ZRURLRequestParameter>& extraParameters)
{
    std::vector<ZRURLRequestParameter> all = m_parameters;
    all.insert(all.end(), extraParameters.begin(), extraParameters.end());

    // A blob never enters the signature: a text parameter signed over its length stands for it.
    std::vector<ZRURLRequestParameter> signedList;
    std::vector<ZRURLRequestParameter> blobSignatures;
    for (const ZRURLRequestParameter& parameter : all) {
        if (parameter.isBlob()) {
            blobSignatures.emplace_back(
                parameter.name() + "_signature",
                ZROAuthSignatureParameter::HMAC_SHA1SignatureForText(std::to_string(parameter.blob()->size()), secret));
        } else {
            signedList.push_back(parameter);
        }
    }
    const bool hasBinaryData = !blobSignatures.empty();
    // A multipart body carries a parameter with neither value nor blob as a bare boundary line,
    // which the server reads as no parameter at all: signing it as "name=" would make the
    // signature fail.
    if (hasBinaryData && m_sHttpMethod == "POST")
        std::erase_if(signedList, [](const ZRURLRequestParameter& parameter) { return !parameter.value(); });
    signedList.insert(signedList.end(), blobSignatures.begin(), blobSignatures.end());
    all.insert(all.end(), blobSignatures.begin(), blobSignatures.end());

    all.push_back(ZROAuthSignatureParameter(signedParameterString(signedList), secret, m_sHttpMethod, m_sUrl, signatureMethod));

    platform::UrlRequest request;
    request.m_nTimeoutMicros = m_nTimeoutMicros;
    request.m_nDeadlineMicros = m_nDeadlineMicros;
    request.m_sMethod = m_sHttpMethod;
    request.m_sUrl = m_sUrl;
    if (m_sHttpMethod == "GET" || m_sHttpMethod == "PUT" || m_sHttpMethod == "DELETE") {
        request.m_sUrl = m_sUrl + "?" + ZRURLRequestParameter::parameterStringForParameters(all);
    } else if (m_sHttpMethod == "POST") {
        if (hasBinaryData) {
            request.m_sBody = createMultipartFormContent(all);
            // Set, then added to: the one header reads "multipart/form-data,boundary=...".
            request.setHeader("Content-Type", std::string("multipart/form-data,boundary=") + kBoundary);
        } else {
            request.m_sBody = ZRURLRequestParameter::parameterStringForParameters(all);
            request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        }
        request.setHeader("Content-Length", std::to_string(request.m_sBody.size()));
    }
    m_urlRequest = request;
    return request;
}
