// Requests to the local test servers.
#include "HttpTestClient.h"

#include "runloop/RunLoop.h"
#include "url/CurlUrlLoader.h"

namespace vrtest {

namespace {

// Sends one blocking request on a run loop of its own and returns only the body, so callers don't
// see the status or an error.
std::string send(const std::string& method, const std::string& url, const std::string& body)
{
    platform::UrlRequest request;
    request.m_sMethod = method;
    request.m_sUrl = url;
    request.m_sBody = body;
    // Ten seconds, in microseconds.
    request.m_nTimeoutMicros = 10'000'000;
    platform::RunLoop loop;
    platform::CurlUrlLoader loader(loop);
    return loader.sendSynchronous(request).m_sBody;
}

} // namespace

std::string httpGet(const std::string& url)
{
    return send("GET", url, "");
}

std::string httpPost(const std::string& url, const std::string& body)
{
    return send("POST", url, body);
}

} // namespace vrtest
