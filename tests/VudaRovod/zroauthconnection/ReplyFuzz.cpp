// Reply handling over arbitrary bytes: a status, a Content-Type with its charset and a body go
// through a request loader's response path (token replies included, in each credential state),
// and the body through parameter-string parsing and charset decoding. Nothing may crash.
// Input: byte 0 the status (100 + byte * 2), byte 1 the credential state, then the Content-Type
// up to the first line feed, then the body.
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"
#include "zroauthconnection/ZRURLRequestParameter.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class StillConnection final : public platform::UrlConnection {
public:
    void cancel() override {}
    bool isRunning() const override { return true; }
    const platform::UrlRequest& request() const override { return m_request; }

private:
    platform::UrlRequest m_request;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
    const size_t newline = input.find('\n');
    const std::string contentType = input.substr(0, newline);
    const std::string body = newline == std::string::npos ? std::string() : input.substr(newline + 1);

    (void)ZRURLRequestParameter::parametersFromString(body);
    (void)ZRURLRequestParameter::parameterDictionaryFromString(body);

    auto credentials = std::make_shared<ZROAuthCredentialConcreteStore>(
        ZROAuthCredentialConcreteStore::Credentials{{kZROAuthCredentialConsumerKey, "k"}, {kZROAuthCredentialConsumerSecret, "s"}});
    if (data[1] & 1)
        credentials->setRequestToken(std::string("r"));
    if (data[1] & 2)
        credentials->setAccessToken(std::string("a"));
    auto loader = platform::makeRef<ZROAuthAPIRequestLoader>(ZROAuthURLRequest("http://127.0.0.1/"));
    loader->setCredentials(credentials);
    StillConnection connection;
    platform::UrlResponse response;
    response.m_nStatus = 100 + data[0] * 2;
    response.m_headers.emplace_back("Content-Type", contentType);
    loader->didReceiveResponse(connection, response);
    // In two pieces, as a network delivers it.
    loader->didReceiveData(connection, std::string_view(body).substr(0, body.size() / 2));
    loader->didReceiveData(connection, std::string_view(body).substr(body.size() / 2));
    loader->didFinishLoading(connection);
    (void)loader->responseString();
    return 0;
}
