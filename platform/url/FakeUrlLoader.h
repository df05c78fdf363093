// A scripted URL loader for tests: canned replies by URL, every request recorded.
#pragma once

#include "url/UrlLoader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Delivers canned replies on its run loop (borrowed): the response, the body in one piece, then
// the end; or a failure. A URL without a reply gets the default reply: unless one is set, a 404
// with an empty body.
class FakeUrlLoader final : public UrlLoader {
public:
    struct Reply {
        int m_nStatus = 200;
        HeaderList m_headers;
        std::string m_sBody;
        std::optional<UrlError> m_error;  // set: the connection fails with it instead
        std::optional<UrlCredential> m_requiredCredential;  // set: answer 401 until it is given
    };

    explicit FakeUrlLoader(RunLoop& loop) : m_pLoop(&loop) {}

    // Replies to requests of that exact URL (any method) from now on.
    void setReply(const std::string& url, Reply reply) { m_replies[url] = std::move(reply); }
    // Replies so to every request of a URL without a reply of its own (a failure for all: no network).
    void setDefaultReply(Reply reply) { m_defaultReply = std::move(reply); }
    // Requests as they were started or sent, in order.
    const std::vector<UrlRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // The bytes of bodies handed to delegates so far (the work a reply's receiver does with them).
    uint64_t deliveredBytes() const { return m_nDeliveredBytes; }

    std::unique_ptr<UrlConnection> start(const UrlRequest& request, UrlConnectionDelegate& delegate) override;
    UrlResult sendSynchronous(const UrlRequest& request) override;

private:
    class Connection;
    Reply replyFor(const UrlRequest& request, const std::optional<UrlCredential>& credential) const;

    RunLoop* m_pLoop;  // borrowed
    std::map<std::string, Reply> m_replies;
    std::optional<Reply> m_defaultReply;
    std::vector<UrlRequest> m_requests;
    uint64_t m_nDeliveredBytes = 0;
};

} // namespace platform
