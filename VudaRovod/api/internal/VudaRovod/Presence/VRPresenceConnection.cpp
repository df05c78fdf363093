// The presence thread's side of the presence service.
#include "Presence/VRPresenceConnection.h"

#include "Presence/VRPresenceHTTPResponse.h"
#include "Presence/VRPresenceService.h"

#include "Common/VRLog.h"
#include "Kernel/Xml/VRXmlDocument.h"
#include "zroauthconnection/ZRURLEscaping.h"

#include <algorithm>

VRPresenceConnection::VRPresenceConnection(VRPresenceService& service)
    : m_pService(&service), m_pPipe(std::make_shared<VRPresencePipe>())
{
}

VRPresenceConnection::~VRPresenceConnection() = default;

void VRPresenceConnection::detachService()
{
    m_pService = nullptr;
}

void VRPresenceConnection::toService(std::function<void(VRPresenceService&)> call)
{
    platform::RunLoop::main().post([self = shared_from_this(), call = std::move(call)] {
        if (self->m_pService != nullptr)
            call(*self->m_pService);
    });
}

void VRPresenceConnection::waitThenOnMain(std::function<void(VRPresenceService&)> call)
{
    // Labelled with this connection, so that dropping the session ends every wait.
    platform::RunLoop::current().callAfter(
        kQueueWaitMicros, [self = shared_from_this(), call = std::move(call)] { self->toService(call); }, this);
}

void VRPresenceConnection::connectInBackground(const Attempt& attempt)
{
    if (m_bShuttingDown)
        return;
    // An attempt made at once ends the wait for one that was to follow.
    platform::RunLoop::current().cancelTimer(m_nAttemptWait);
    if (!attempt.queue || !attempt.bReachable) {
        waitThenOnMain([](VRPresenceService& service) { service.requestNewPresenceQueue(); });
        return;
    }
    m_sSubscribeQueue = *attempt.queue;
    // The previous session's client goes first: it closes without telling anyone.
    m_bLoggedIn = false;
    m_pClient = nullptr;
    m_pClient = platform::makeRef<VRStompClient>(attempt.host, attempt.port, attempt.login, attempt.passcode, this, true,
                                                 attempt.tls);
    platform::RunLoop::current().callAfter(
        kLoginTimeoutMicros,
        [self = shared_from_this(), number = ++m_nClientNumber] {
            if (number != self->m_nClientNumber || !self->m_pClient || self->m_bLoggedIn)
                return;
            VRLog("Presence login timed out");
            self->sessionOver();
        },
        this);
}

void VRPresenceConnection::connectAgainLater()
{
    waitThenOnMain([](VRPresenceService& service) { service.connect(); });
}

void VRPresenceConnection::attemptAfter(int64_t waitMicros)
{
    if (m_bShuttingDown)
        return;
    // Labelled with this connection, so that dropping the session ends the wait too.
    platform::RunLoop::current().restartAfter(
        m_nAttemptWait, waitMicros,
        [self = shared_from_this()] { self->toService([](VRPresenceService& service) { service.attemptNow(); }); }, this);
}

void VRPresenceConnection::dropSession()
{
    // A login that came in after the main thread cleared the flag does not count either.
    m_bConnected = false;
    m_bLoggedIn = false;
    platform::RunLoop::current().cancelCalls(this);
    // A client may be let go from inside its own reports: it keeps itself alive until they end.
    m_pClient = nullptr;
    m_pPipe->failWaiting(platform::UrlErrorCode::NetworkConnectionLost);
}

void VRPresenceConnection::teardown()
{
    m_bShuttingDown = true;
    m_bConnected = false;
    m_bLoggedIn = false;
    platform::RunLoop::current().cancelCalls(this);
    m_pClient = nullptr;
    m_pPipe->close();
}

VRStompHeaders VRPresenceConnection::subscriptionHeaders()
{
    // "ack" is "client": every MESSAGE is acknowledged, and a broker refuses the acknowledgement
    // of a message it delivered in automatic mode (it answers ERROR, which ends presence).
    return {{"auto-delete", "true"}, {"exclusive", "true"}, {"ack", "client"}};
}

std::string VRPresenceConnection::withoutNul(const std::string& body)
{
    std::string text = body;
    const size_t closing = text.rfind('\0');
    if (closing != std::string::npos)
        text.erase(closing, 1);
    return text;
}

void VRPresenceConnection::stompClientDidConnect(VRStompClient* client)
{
    if (client != m_pClient.get())
        return;
    m_bConnected = true;
    m_bLoggedIn = true;
    m_nLoggedInAt = platform::RunLoop::current().clock().monotonicMicros();
    client->subscribeToDestination(m_sSubscribeQueue, subscriptionHeaders());
    // The queue is spent: a later session asks for a new one.
    toService([queue = m_sSubscribeQueue](VRPresenceService& service) { service.queueWasSubscribed(queue); });
}

void VRPresenceConnection::sessionOver()
{
    const bool held = m_bLoggedIn && platform::RunLoop::current().clock().monotonicMicros() - m_nLoggedInAt >= kSessionHeldMicros;
    m_bConnected = false;
    m_bLoggedIn = false;
    // The client goes without telling anyone (it may be reporting: it keeps itself alive until
    // its report ends).
    m_pClient = nullptr;
    m_pPipe->failWaiting(platform::UrlErrorCode::NetworkConnectionLost);
    toService([held](VRPresenceService& service) { service.sessionEnded(held); });
}

void VRPresenceConnection::stompClientDidDisconnect(VRStompClient* client)
{
    if (client == m_pClient.get())
        sessionOver();
}

void VRPresenceConnection::serverDidSendError(VRStompClient* client, const std::string& message, const std::string&)
{
    if (client != m_pClient.get())
        return;
    if (m_bLoggedIn) {
        // After the login, the server refused the subscription (a queue that is gone or still
        // held by an earlier session) or the session: the queue was spent by the subscription,
        // so the next attempt asks for a new one.
        VRLog("Presence session refused by the server: %s", message.c_str());
        sessionOver();
        return;
    }
    // The login itself was refused: the same token would be refused again.
    VRLog("Presence stopped by the server: %s", message.c_str());
    m_bConnected = false;
    m_bShuttingDown = true;
    dropSession();
}

void VRPresenceConnection::stompClientMessageReceived(VRStompClient* client, const std::string& body,
                                                      const VRStompHeaders& headers)
{
    if (const std::string* requestId = VRStompFindHeader(headers, "X-HTTP-REQUEST")) {
        const std::string* status = VRStompFindHeader(headers, "X-HTTP-STATUS");
        // An id no request waits for (answered, timed out, cancelled or never ours) is ignored.
        m_pPipe->answer(*requestId, VRPresenceHTTPResponse::statusFromHeader(status != nullptr ? *status : ""),
                        withoutNul(body));
    } else {
        // A push is read here, off the main thread; the main thread takes its resources from the
        // document a few at a time.
        const std::string text = withoutNul(body);
        if (text.size() > kMaxPushBytes) {
            VRLog("Presence push of %zu bytes refused: a push may hold at most %zu bytes", text.size(), kMaxPushBytes);
        } else if (platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(text)) {
            toService([document](VRPresenceService& service) { service.receivePushedDocument(document); });
        }
    }
    // A frame without a message id cannot be acknowledged: an ACK without one is refused.
    const std::string* messageId = VRStompFindHeader(headers, "message-id");
    if (client != nullptr && messageId != nullptr)
        client->ack(*messageId);
}

void VRPresenceConnection::sendHttpRequest(const std::string& id)
{
    const std::shared_ptr<VRPresencePipe::Request> request = m_pPipe->find(id);
    if (!request)
        return;  // cancelled meanwhile
    const platform::UrlRequest& urlRequest = VRPresencePipe::urlRequestOf(*request);
    if (urlRequest.header("Content-Type") != nullptr) {
        m_pPipe->startPlainConnection(request);
        return;
    }
    if (!m_pClient || !m_bConnected) {
        m_pPipe->fail(request, platform::UrlErrorCode::NetworkConnectionLost);
        return;
    }
    m_pClient->pipeHttpRequest(id, urlRequest.m_sMethod, std::string("application/x-www-form-urlencoded"),
                               ZRAbsoluteNormalizedString(urlRequest.m_sUrl),
                               VRPresencePipe::stringFromStreamData(urlRequest.m_sBody));
    m_pPipe->sent(request);
}
