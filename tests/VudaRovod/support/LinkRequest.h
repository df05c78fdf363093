// The request a web page makes for an address (a link followed, a redirect, an action link), as
// the web view's twin is handed it in the web screens' tests.
#pragma once

#include "url/UrlTypes.h"

#include <string>

namespace vrtest {

inline platform::UrlRequest linkRequest(const std::string& url)
{
    platform::UrlRequest request;
    request.m_sUrl = url;
    return request;
}

} // namespace vrtest
