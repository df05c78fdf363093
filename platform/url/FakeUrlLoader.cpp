// The scripted URL loader.
#include "url/FakeUrlLoader.h"

namespace platform {

// Answers requests from a table of canned replies instead of a network. A started request is
// recorded at once, and its delivery is posted to the run loop, so the delegate hears nothing
// before the caller holds the connection. The connection and the queued delivery share one
// cancelled flag, which both cancelling and destroying the connection set. The delivery tests that
// flag before it first uses the raw connection pointer and after each delegate call that more work
// follows. A synchronous send takes its reply from the same table, without the loop or a delegate.
class FakeUrlLoader::Connection final : public UrlConnection {
public:
    Connection(UrlRequest request, std::shared_ptr<bool> cancelled)
        : m_request(std::move(request)), m_pCancelled(std::move(cancelled)) {}
    ~Connection() override { cancel(); }
    void cancel() override { *m_pCancelled = true; }
    bool isRunning() const override { return !*m_pCancelled && !m_bFinished; }
    const UrlRequest& request() const override { return m_request; }

    bool m_bFinished = false;

private:
    UrlRequest m_request;
    std::shared_ptr<bool> m_pCancelled;  // shared with the delivery queued on the loop
};

FakeUrlLoader::Reply FakeUrlLoader::replyFor(const UrlRequest& request, const std::optional<UrlCredential>& credential) const
{
    auto it = m_replies.find(request.m_sUrl);
    if (it == m_replies.end()) {
        if (m_defaultReply)
            return *m_defaultReply;
        Reply missing;
        missing.m_nStatus = 404;
        return missing;
    }
    // The credential check comes before the scripted error or status, so a protected URL answers
    // 401 until both user and password match exactly.
    const Reply& reply = it->second;
    if (reply.m_requiredCredential &&
        (!credential || credential->m_sUser != reply.m_requiredCredential->m_sUser ||
         credential->m_sPassword != reply.m_requiredCredential->m_sPassword)) {
        Reply challenge;
        challenge.m_nStatus = 401;
        challenge.m_headers.emplace_back("WWW-Authenticate", "Basic realm=\"fake\"");
        return challenge;
    }
    return reply;
}

std::unique_ptr<UrlConnection> FakeUrlLoader::start(const UrlRequest& request, UrlConnectionDelegate& delegate)
{
    m_requests.push_back(request);
    auto cancelled = std::make_shared<bool>(false);
    auto connection = std::make_unique<Connection>(request, cancelled);
    Connection* handle = connection.get();
    m_pLoop->post([this, handle, &delegate, cancelled, request] {
        if (*cancelled)
            return;
        // Looked up at delivery, not at start, so a reply set in between still counts.
        Reply reply = replyFor(request, std::nullopt);
        // A scripted 401 is offered to the delegate just like one from a missing credential. The
        // second lookup is not challenged again: a wrong credential's 401 goes on as the response.
        if (reply.m_nStatus == 401) {
            AuthChallenge challenge;
            challenge.m_sScheme = "Basic";
            challenge.m_sRealm = "fake";
            std::optional<UrlCredential> credential = delegate.credentialForChallenge(*handle, challenge);
            if (*cancelled)
                return;
            if (credential)
                reply = replyFor(request, credential);
        }
        if (reply.m_error) {
            // Set before the delegate is told, so isRunning() is already false inside the call;
            // the delegate may destroy the connection there, so the handle is not used afterwards.
            handle->m_bFinished = true;
            delegate.didFail(*handle, *reply.m_error);
            return;
        }
        UrlResponse response;
        response.m_nStatus = reply.m_nStatus;
        response.m_sStatusLine = "HTTP/1.1 " + std::to_string(reply.m_nStatus);
        response.m_sUrl = request.m_sUrl;
        response.m_headers = reply.m_headers;
        delegate.didReceiveResponse(*handle, response);
        if (*cancelled)
            return;
        if (!reply.m_sBody.empty()) {
            m_nDeliveredBytes += reply.m_sBody.size();
            delegate.didReceiveData(*handle, reply.m_sBody);
            if (*cancelled)
                return;
        }
        handle->m_bFinished = true;
        delegate.didFinishLoading(*handle);
    });
    return connection;
}

// No credential is ever asked for here, so a URL that requires one yields its 401 as the response.
UrlResult FakeUrlLoader::sendSynchronous(const UrlRequest& request)
{
    m_requests.push_back(request);
    const Reply reply = replyFor(request, std::nullopt);
    UrlResult result;
    if (reply.m_error) {
        result.m_error = reply.m_error;
        return result;
    }
    UrlResponse response;
    response.m_nStatus = reply.m_nStatus;
    response.m_sUrl = request.m_sUrl;
    response.m_headers = reply.m_headers;
    result.m_response = std::move(response);
    result.m_sBody = reply.m_sBody;
    return result;
}

} // namespace platform
