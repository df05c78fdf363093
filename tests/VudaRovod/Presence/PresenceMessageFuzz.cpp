// Fuzz target: the presence connection's MESSAGE handling and the body text of piped requests.
//
// An input whose first byte is odd is a request body: its text must be UTF-8, empty exactly for
// an empty body, and the body itself when that is UTF-8. Any other input is a MESSAGE: header
// lines ("name:value", the first ":" splitting) up to an empty line, then the body (a last line
// without its line end is the body too). One piped
// request waits under the id "req" while it is handled; when the frame names it in X-HTTP-REQUEST
// its caller must hear exactly a response of the X-HTTP-STATUS read as an integer, the body
// without its NULs and the end, in that order; any other frame must leave it waiting. Pushed
// bodies are read as XML replies with the presence service's resources (players, posts, queues),
// whatever they hold, and handed over on the main loop a few steps per task, after which they
// hold nothing of the pushes' bound.
#include "Presence/VRPresenceConnection.h"
#include "Presence/VRPresenceHTTPResponse.h"
#include "Presence/VRPresencePipe.h"
#include "Presence/VRPresenceService.h"

#include "Common/VRUtf8.h"

#include "clock/Clock.h"
#include "runloop/RunLoop.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "presence message fuzz: %s\n", what);
    std::abort();
}

struct Recorder : platform::UrlConnectionDelegate {
    std::vector<std::string> heard;
    void didReceiveResponse(platform::UrlConnection&, const platform::UrlResponse& response) override
    {
        heard.push_back("response " + std::to_string(response.m_nStatus));
    }
    void didReceiveData(platform::UrlConnection&, std::string_view bytes) override { heard.push_back("data " + std::string(bytes)); }
    void didFinishLoading(platform::UrlConnection&) override { heard.push_back("end"); }
    void didFail(platform::UrlConnection&, const platform::UrlError& error) override
    {
        heard.push_back("fail " + std::to_string(error.m_nCode));
    }
};

struct World {
    platform::FakeClock clock;
    platform::RunLoop loop{clock};
    platform::Ref<VRPresenceService> service;
    std::shared_ptr<VRPresenceConnection> connection;

    World()
    {
        platform::RunLoop::installMain(&loop);
        service = VRService::create<VRPresenceService>();
        // The main loop stands in for the presence thread's as well.
        connection = std::make_shared<VRPresenceConnection>(*service);
        connection->pipe().attach(loop);
    }
};

World& world()
{
    static World* s_world = new World;  // lives until exit
    return *s_world;
}

void fuzzBodyText(const std::string& body)
{
    const std::string text = VRPresencePipe::stringFromStreamData(body);
    if (!VRIsValidUtf8(text))
        fail("the body text is not UTF-8");
    if (text.empty() != body.empty())
        fail("the body text is empty for a body, or not for none");
    if (VRIsValidUtf8(body) && text != body)
        fail("a UTF-8 body did not travel as itself");
}

void fuzzMessage(const std::string& frame)
{
    World& w = world();
    VRStompHeaders headers;
    size_t start = 0;
    std::string body;
    for (;;) {
        const size_t end = frame.find('\n', start);
        if (end == std::string::npos) {
            body = frame.substr(start);  // a last line without its line end is the body
            break;
        }
        const std::string line = frame.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            body = frame.substr(start);
            break;
        }
        const size_t colon = line.find(':');
        VRStompSetHeader(headers, line.substr(0, colon), colon == std::string::npos ? "" : line.substr(colon + 1));
    }

    Recorder caller;
    platform::UrlRequest request;
    request.m_sUrl = "http://127.0.0.1/users/7.xml";
    std::unique_ptr<platform::UrlConnection> piped = w.connection->pipe().add("req", request, caller);
    w.connection->stompClientMessageReceived(nullptr, body, headers);
    while (w.loop.pump() > 0) {
    }
    if (w.connection->waitingPushBytes() != 0)
        fail("a push handed over still holds its share of the pushes' bound");

    const std::string* id = VRStompFindHeader(headers, "X-HTTP-REQUEST");
    if (id != nullptr && *id == "req") {
        const std::string* status = VRStompFindHeader(headers, "X-HTTP-STATUS");
        const std::vector<std::string> expected = {
            "response " + std::to_string(VRPresenceHTTPResponse::statusFromHeader(status != nullptr ? *status : "")),
            "data " + VRPresenceConnection::withoutNul(body), "end"};
        if (caller.heard != expected)
            fail("the reply did not reach its caller as response, bytes and end");
        if (w.connection->pipe().waitingCount() != 0)
            fail("an answered request still waits");
    } else {
        if (!caller.heard.empty())
            fail("a frame for another request reached the caller");
        if (w.connection->pipe().waitingCount() != 1)
            fail("the waiting request was lost");
    }
    piped.reset();
    while (w.loop.pump() > 0) {
    }
    if (w.connection->pipe().waitingCount() != 0)
        fail("a cancelled request still waits");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        fuzzBodyText(rest);
    else
        fuzzMessage(rest);
    return 0;
}
