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

VRPresenceConnection::PushCharge::PushCharge(std::shared_ptr<VRPresenceConnection> connection, size_t bytes)
    : m_pConnection(std::move(connection)), m_nBytes(bytes)
{
    m_pConnection->chargePushBytes(m_nBytes);
}

VRPresenceConnection::PushCharge::~PushCharge()
{
    m_pConnection->releasePushBytes(m_nBytes);
}

void VRPresenceConnection::attach(platform::RunLoop& loop)
{
    const std::lock_guard<std::mutex> lock(m_loopMutex);
    m_pLoop = &loop;
}

void VRPresenceConnection::chargePushBytes(size_t bytes)
{
    const size_t now = m_nWaitingPushBytes += bytes;
    size_t most = m_nMostWaitingPushBytes;
    while (now > most && !m_nMostWaitingPushBytes.compare_exchange_weak(most, now)) {
    }
}

void VRPresenceConnection::releasePushBytes(size_t bytes)
{
    const size_t now = m_nWaitingPushBytes -= bytes;
    // Whoever turns the flag off resumes: this side, or the presence thread seeing the bytes
    // go down right after it held the reading (holdReadingWhileFull).
    if (now >= kMaxWaitingPushBytes || !m_bReadingHeld.exchange(false))
        return;
    const std::lock_guard<std::mutex> lock(m_loopMutex);
    if (m_pLoop != nullptr)
        m_pLoop->post([self = shared_from_this()] { self->resumeReading(); });
}

void VRPresenceConnection::holdReadingWhileFull(VRStompClient* client)
{
    if (client == nullptr || m_nWaitingPushBytes < kMaxWaitingPushBytes)
        return;
    client->holdReading();
    m_bReadingHeld = true;
    // The main thread may have taken pushes between the test and the flag: then nobody else
    // resumes.
    if (m_nWaitingPushBytes < kMaxWaitingPushBytes && m_bReadingHeld.exchange(false))
        client->resumeReading();
}

void VRPresenceConnection::resumeReading()
{
    // The session the reading was held for may have gone since; a later one reads by itself.
    if (m_pClient)
        m_pClient->resumeReading();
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
    const std::lock_guard<std::mutex> lock(m_loopMutex);
    m_pLoop = nullptr;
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

std::string_view VRPresenceConnection::bodyBeforeNul(const std::string& body)
{
    const size_t closing = body.rfind('\0');
    return std::string_view(body).substr(0, closing);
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
        takePush(body, headers);
    }
    // A frame without a message id cannot be acknowledged: an ACK without one is refused.
    const std::string* messageId = VRStompFindHeader(headers, "message-id");
    if (client != nullptr && messageId != nullptr)
        client->ack(*messageId);
    holdReadingWhileFull(client);
}

void VRPresenceConnection::takePush(const std::string& body, const VRStompHeaders& headers)
{
    // A push is read here, off the main thread; the main thread takes its resources from the
    // document a few at a time.
    const std::string_view text = bodyBeforeNul(body);
    if (text.size() > kMaxPushBytes) {
        const std::string* messageId = VRStompFindHeader(headers, "message-id");
        const std::string id = messageId != nullptr ? messageId->substr(0, 64) : std::string("without an id");
        VRLog("Presence push %s of %zu bytes refused: a push may hold at most %zu bytes", id.c_str(), text.size(),
              kMaxPushBytes);
        return;
    }
    const platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(text);
    if (!document)
        return;
    const auto charge = std::make_shared<const PushCharge>(shared_from_this(), document->heldBytes());
    toService([document, charge](VRPresenceService& service) { service.receivePushedDocument(document, charge); });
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
