// The STOMP client of the presence connection.
#include "Presence/VRStompClient.h"

#include "Common/VRLog.h"
#include "Common/VRUtf8.h"

#include "objects/ClassDefinition.h"

// Speaks STOMP over one socket that reports back to the client as its delegate. A connection goes
// from TCP to TLS, then to a CONNECT frame and the first read, which follow by themselves with
// autoconnect and otherwise wait for connect(). Received bytes gather in m_sPartialFrame until the
// frame is whole, then are parsed and dispatched, after which the next read is queued. Outgoing
// frames go through writeFrame. The delegate defaults do nothing, so an owner overrides just the
// reports it needs.
void VRStompClientDelegate::stompClientDidConnect(VRStompClient*) {}
void VRStompClientDelegate::stompClientDidDisconnect(VRStompClient*) {}
void VRStompClientDelegate::serverDidSendReceipt(VRStompClient*, const std::string&) {}
void VRStompClientDelegate::serverDidSendError(VRStompClient*, const std::string&, const std::string&) {}
void VRStompClientDelegate::stompClientReceivedFrame(VRStompClient*, const VRStompFrame&) {}

namespace {

// Headers from (name, value) pairs in order, up to the first missing value.
VRStompHeaders collect(std::initializer_list<std::pair<const char*, const std::optional<std::string>*>> pairs)
{
    VRStompHeaders headers;
    for (const auto& [name, value] : pairs) {
        // Stops instead of skipping, so a missing value also drops the later headers that do have
        // one.
        if (!value->has_value())
            break;
        headers.emplace_back(name, **value);
    }
    return headers;
}

} // namespace

const platform::ClassInfo& VRStompClient::staticClass()
{
    return platform::defineClassOnce<VRStompClient, platform::Object>("VRStompClient");
}

VREventSocketTLSSettings VRStompClient::defaultTLSSettings()
{
    VREventSocketTLSSettings tls;
    tls.trustsSystemStore = true;
    return tls;
}

VRStompClient::VRStompClient() : m_pSocket(platform::makeRef<VREventSocket>(this)), m_tls(defaultTLSSettings()) {}

VRStompClient::VRStompClient(const std::string& host, uint16_t port, std::optional<std::string> login,
                             std::optional<std::string> passcode, VRStompClientDelegate* delegate, bool autoconnect,
                             VREventSocketTLSSettings tls)
    : m_pDelegate(delegate),
      m_pSocket(platform::makeRef<VREventSocket>(this)),
      m_sHost(host),
      m_nPort(port),
      m_sLogin(std::move(login)),
      m_sPasscode(std::move(passcode)),
      m_bAutoconnect(autoconnect),
      m_tls(std::move(tls))
{
    // Connecting waits for the constructor body: m_pSocket is declared before the host, port and
    // TLS settings, so it is built before they are.
    VREventSocketError error;
    if (!m_pSocket->connectToHost(m_sHost, m_nPort, -1, &error))
        VRLog("StompService error: %s", error.text().c_str());
}

VRStompClient::~VRStompClient()
{
    if (m_pSocket) {
        // Detached first, so that closing the socket cannot call back into a client being
        // destroyed.
        m_pSocket->setDelegate(nullptr);
        m_pSocket->disconnectAfterReadingAndWriting();
    }
}

void VRStompClient::setSocket(VREventSocket* socket)
{
    // The new socket's delegate is left as it is. Reading goes on past the first frame only if
    // that delegate is this client, which onSocketDidReadData checks.
    m_pSocket = platform::Ref<VREventSocket>(socket);
}

void VRStompClient::retrySocket()
{
    // Takes the host and port as they are now, so setHost and setPort count from the next retry.
    VREventSocketError error;
    if (!m_pSocket->connectToHost(m_sHost, m_nPort, -1, &error))
        VRLog("StompService retry error: %s", error.text().c_str());
}

void VRStompClient::connect()
{
    // Without a login the passcode is left out too.
    writeFrame("CONNECT", collect({{"login", &m_sLogin}, {"passcode", &m_sPasscode}}), nullptr);
    readFrame();
}

void VRStompClient::disconnect()
{
    m_pSocket->disconnect();
}

void VRStompClient::readFrame()
{
    if (m_bReadingHeld) {
        // Just notes that a read was due; resumeReading queues it.
        m_bReadHeldBack = true;
        return;
    }
    m_bReadOutstanding = true;
    m_pSocket->readDataToData(VREventSocket::ZeroData(), -1, static_cast<long>(VRStompFrame::kMaxFrameLength), kReadTag);
}

void VRStompClient::resumeReading()
{
    m_bReadingHeld = false;
    // When a report both holds and resumes, no read has been held back yet, and
    // onSocketDidReadData queues the next one itself after the dispatch. Reading here as well
    // would queue two.
    if (!m_bReadHeldBack)
        return;
    m_bReadHeldBack = false;
    if (!m_bReadOutstanding && m_pSocket && m_pSocket->delegate() == this)
        readFrame();
}

void VRStompClient::subscribeToDestination(const std::string& destination, const VRStompHeaders& headers)
{
    // Works on a copy, in which the destination argument replaces a "destination" the caller
    // already gave, in its place.
    VRStompHeaders all = headers;
    VRStompSetHeader(all, "destination", destination);
    writeFrame("SUBSCRIBE", all, nullptr);
}

void VRStompClient::subscribeToDestination(const std::optional<std::string>& destination, int ackMode)
{
    // Modes other than 1 give "auto". A missing destination drops this header as well.
    const std::optional<std::string> ack = ackMode == 1 ? "client" : "auto";
    writeFrame("SUBSCRIBE", collect({{"destination", &destination}, {"ack", &ack}}), nullptr);
}

void VRStompClient::unsubscribeFromDestination(const std::optional<std::string>& destination)
{
    writeFrame("UNSUBSCRIBE", collect({{"destination", &destination}}), nullptr);
}

void VRStompClient::sendMessage(const std::string& message, const std::optional<std::string>& destination)
{
    const std::optional<std::string> exchange = "amq.topic";
    writeFrame("SEND", collect({{"destination", &destination}, {"exchange", &exchange}}), &message);
}

void VRStompClient::pingMcp()
{
    const std::string body = "ping";
    writeFrame("SEND", {{"destination", "mcp"}}, &body);
}

void VRStompClient::pipeHttpRequest(const std::optional<std::string>& requestId, const std::optional<std::string>& method,
                                    const std::optional<std::string>& contentType,
                                    const std::optional<std::string>& url, const std::string& body)
{
    // With requestId "7", no method and a url given, the frame carries destination and
    // X-HTTP-REQUEST alone, followed by the body.
    const std::optional<std::string> destination = "mcp";
    writeFrame("SEND",
               collect({{"destination", &destination},
                        {"X-HTTP-REQUEST", &requestId},
                        {"X-HTTP-METHOD", &method},
                        {"X-HTTP-CONTENT-TYPE", &contentType},
                        {"X-HTTP-URL", &url}}),
               &body);
}

void VRStompClient::ack(const std::optional<std::string>& messageId)
{
    writeFrame("ACK", collect({{"message-id", &messageId}}), nullptr);
}

void VRStompClient::begin(const std::optional<std::string>& transaction)
{
    writeFrame("BEGIN", collect({{"transaction", &transaction}}), nullptr);
}

void VRStompClient::commit(const std::optional<std::string>& transaction)
{
    writeFrame("COMMIT", collect({{"transaction", &transaction}}), nullptr);
}

void VRStompClient::abort(const std::optional<std::string>& transaction)
{
    writeFrame("ABORT", collect({{"transaction", &transaction}}), nullptr);
}

void VRStompClient::sendFrame(const std::string& command, const VRStompHeaders& headers, const std::string* body)
{
    writeFrame(command, headers, body);
}

void VRStompClient::writeFrame(const std::string& command, const VRStompHeaders& headers, const std::string* body)
{
    // An ACK for message-id 7 goes out as the line "ACK", the line "message-id:7", an empty line
    // and a NUL.
    m_pSocket->writeData(VRStompFrame::build(command, headers, body), kWriteTimeout, kWriteTag);
}

void VRStompClient::onSocketDidConnect(VREventSocket* socket, const std::string&, uint16_t)
{
    // No frame is written yet: CONNECT carries the login and passcode, so it waits for
    // onSocketDidSecure.
    socket->startTLS(m_tls);
}

void VRStompClient::onSocketDidSecure(VREventSocket*, bool secured)
{
    if (secured && m_bAutoconnect)
        connect();
}

void VRStompClient::onSocketDidReadData(VREventSocket*, const std::string& data, long)
{
    platform::Ref<VRStompClient> keep(this);  // the delegate may let the client go
    m_bReadOutstanding = false;
    m_sPartialFrame += data;
    // A body whose content-length runs past the NUL just read holds NULs of its own: the rest of
    // the frame is read by its length.
    const size_t whole = VRStompFrame::wholeLength(m_sPartialFrame);
    // Take "MESSAGE", "content-length:10" and an empty line, 27 bytes, and a body whose fourth
    // byte is NUL. The first read ends at 31 bytes, wholeLength gives 27 + 10 + 1 = 38, and 7 more
    // bytes are read.
    if (whole > m_sPartialFrame.size()) {
        m_bReadOutstanding = true;
        // Bypasses readFrame, so holding takes effect between frames and does not stop one half
        // read.
        m_pSocket->readDataToLength(whole - m_sPartialFrame.size(), -1, kReadTag);
        return;
    }
    // Taken out before the dispatch, so the member is empty for the next frame whatever the
    // delegate does meanwhile.
    const std::string bytes = std::move(m_sPartialFrame);
    m_sPartialFrame.clear();
    VRStompFrame frame;
    VRStompParseReport report;
    // A refused frame costs only itself: the connection stays and the next read is still queued.
    if (!VRStompFrame::parse(bytes, frame, &report)) {
        VRLog("StompService: %s was dropped", report.refusal.c_str());
    } else if (!frame.isHeartBeat()) {
        if (!VRIsValidUtf8(bytes))
            VRLog("StompService: a %s frame that is not UTF-8 is delivered as its bytes", frame.command.c_str());
        dispatch(frame);
    }
    // The delegate may have replaced or detached the socket during the dispatch.
    if (m_pSocket && m_pSocket->delegate() == this)
        readFrame();
}

void VRStompClient::dispatch(const VRStompFrame& frame)
{
    if (m_pDelegate == nullptr)
        return;
    m_pDelegate->stompClientReceivedFrame(this, frame);
    // The first report may have called setDelegate(nullptr), so the pointer is checked again.
    if (m_pDelegate == nullptr)
        return;
    if (frame.command == "CONNECTED") {
        m_pDelegate->stompClientDidConnect(this);
        // During the call above, sessionId() still gives the previous value. A CONNECTED frame
        // without "session" empties it.
        const std::string* session = VRStompFindHeader(frame.headers, "session");
        m_sSessionId = session != nullptr ? *session : std::string();
    } else if (frame.command == "MESSAGE") {
        m_pDelegate->stompClientMessageReceived(this, frame.body, frame.headers);
    } else if (frame.command == "RECEIPT") {
        const std::string* receipt = VRStompFindHeader(frame.headers, "receipt-id");
        m_pDelegate->serverDidSendReceipt(this, receipt != nullptr ? *receipt : std::string());
    } else if (frame.command == "ERROR") {
        const std::string* message = VRStompFindHeader(frame.headers, "message");
        m_pDelegate->serverDidSendError(this, message != nullptr ? *message : std::string(), frame.body);
    }
}

void VRStompClient::onSocketWillDisconnectWithError(VREventSocket*, const VREventSocketResult& error)
{
    // Not cleared on disconnection, so the delegate can still ask lastSocketError() for the
    // reason.
    m_lastSocketError = error;
    // The delegate hears only of the disconnection; a cut made by our own limit is said here.
    if (error && error->is(VREventSocketErrorDomain, VREventSocketReadMaxedOutError))
        VRLog("StompService: the server sent a frame longer than %zu bytes; the connection was closed",
              VRStompFrame::kMaxFrameLength);
}

void VRStompClient::onSocketDidDisconnect(VREventSocket*)
{
    platform::Ref<VRStompClient> keep(this);
    // Bytes left from a frame cut short would otherwise be put before the first frame of the next
    // connection.
    m_sPartialFrame.clear();
    m_bReadOutstanding = false;
    // m_bReadingHeld is not reset: a hold outlasts the connection, and after a retry the first
    // read waits for resumeReading.
    m_bReadHeldBack = false;
    if (m_pDelegate != nullptr)
        m_pDelegate->stompClientDidDisconnect(this);
}
