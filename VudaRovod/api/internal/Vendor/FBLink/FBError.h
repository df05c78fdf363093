// An error of the login client: a failed connection (the URL loader's domain and code), a reply
// that is no XML, or an error the REST API answered (its code, message and the arguments it
// echoed).
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"
#include "url/UrlTypes.h"

#include <string>

struct FBError {
    std::string m_sDomain;
    int m_nCode = 0;
    std::string m_sDescription;                      // the localized description (error_msg)
    platform::Ref<platform::Object> m_requestArgs;   // "request_args" of an API error, or null

    // The domain of a reply that could not be read as XML.
    static constexpr const char* kXmlDomain = "FBXMLErrorDomain";
    // The domain of a reply whose HTTP status is not 2xx (the status is the code), and of a reply
    // that is not what was asked for (kUnexpectedReply).
    static constexpr const char* kHttpDomain = "FBHTTPErrorDomain";
    static constexpr int kUnexpectedReply = -1;

    static FBError fromUrlError(const platform::UrlError& error);
};
