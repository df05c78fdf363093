// The response a piped request's reply stands for: only its status, taken from the reply's
// X-HTTP-STATUS header. It carries no URL, status line or header fields.
#pragma once

#include "url/UrlTypes.h"

struct VRPresenceHTTPResponse : platform::UrlResponse {
    explicit VRPresenceHTTPResponse(int statusCode) : m_nSecretSauceStatusCode(statusCode) { m_nStatus = statusCode; }

    int statusCode() const { return m_nSecretSauceStatusCode; }

    // The header's text read as an integer the lenient way: leading blanks and a sign, then the
    // digits up to the first other character (clamped to the int range); anything else is 0.
    static int statusFromHeader(const std::string& text);

    int m_nSecretSauceStatusCode;
};
