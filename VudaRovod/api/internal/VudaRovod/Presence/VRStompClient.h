// The presence wire: STOMP 1.0 over one run-loop socket secured with TLS. Connects, switches to
// TLS as soon as the TCP connection stands, logs in, and from then on always has one frame read
// outstanding, handing MESSAGE, RECEIPT and ERROR frames to its delegate; sends the client frames
// on request. Everything runs on the run loop of the thread that created it.
//
// The peer's certificate chain must lead to an authority in the system store (or one of the
// extra authority files of the TLS settings) and name the host connected to; otherwise the
// handshake fails and the connection closes.
#pragma once

#include "Presence/VREventSocket.h"
#include "Presence/VRStompClientDelegate.h"
#include "Presence/VRStompFrame.h"

#include "objects/Object.h"
#include "objects/Ref.h"

#include <cstdint>
#include <optional>
#include <string>

class VRStompClient final : public platform::Object, public VREventSocketDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr uint16_t kDefaultPort = 61613;
    static constexpr double kWriteTimeout = 5.0;  // seconds
    static constexpr long kWriteTag = 123;
    static constexpr long kReadTag = 0;

    // Host "localhost", the default port, no login or delegate, not connected.
    VRStompClient();
    // Stores the values and connects at once (without time-out); a failure to start is logged
    // and the client exists all the same. The delegate is borrowed.
    VRStompClient(const std::string& host, uint16_t port, std::optional<std::string> login,
                  std::optional<std::string> passcode, VRStompClientDelegate* delegate, bool autoconnect = false,
                  VREventSocketTLSSettings tls = defaultTLSSettings());
    // Detaches from the socket and lets it go; the delegate hears nothing more.
    ~VRStompClient() override;

    // The system's authorities, the peer named by the host.
    static VREventSocketTLSSettings defaultTLSSettings();

    // Connects the same socket again to host and port; a failure to start is logged.
    void retrySocket();
    // Sends CONNECT and queues the first frame read.
    void connect();
    // Closes the socket at once (no DISCONNECT frame).
    void disconnect();
    // Queues a read up to the next NUL, without time-out; a frame longer than
    // VRStompFrame::kMaxFrameLength closes the connection (and says so in the log). Heart-beats
    // (a NUL alone) reach no one; a frame the parser refuses is logged and dropped.
    void readFrame();
    // Back-pressure: while held, no frame read follows the frame being reported (or the one
    // outstanding), so the peer's bytes wait in the connection and the peer itself waits once
    // it is full. Resuming queues the read that was held back, if any; frames arrive as before.
    // Callable from inside the delegate's reports.
    void holdReading() { m_bReadingHeld = true; }
    void resumeReading();
    bool isReadingHeld() const { return m_bReadingHeld; }

    // Frame operations. Where header values are arguments they are collected in the order of the
    // arguments, and a missing value (nullopt) ends the list: it and every later header are left out.
    void subscribeToDestination(const std::string& destination, const VRStompHeaders& headers);
    void subscribeToDestination(const std::optional<std::string>& destination, int ackMode);  // 1: "client", else "auto"
    void subscribeToDestination(const std::optional<std::string>& destination) { subscribeToDestination(destination, 0); }
    void unsubscribeFromDestination(const std::optional<std::string>& destination);
    void sendMessage(const std::string& message, const std::optional<std::string>& destination);
    void pingMcp();
    void pipeHttpRequest(const std::optional<std::string>& requestId, const std::optional<std::string>& method,
                         const std::optional<std::string>& contentType, const std::optional<std::string>& url,
                         const std::string& body);
    void ack(const std::optional<std::string>& messageId);
    void begin(const std::optional<std::string>& transaction);
    void commit(const std::optional<std::string>& transaction);
    void abort(const std::optional<std::string>& transaction);
    void sendFrame(const std::string& command, const VRStompHeaders& headers, const std::string* body);
    void sendFrame(const std::string& command) { sendFrame(command, VRStompHeaders(), nullptr); }

    VRStompClientDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(VRStompClientDelegate* delegate) { m_pDelegate = delegate; }
    VREventSocket* socket() const { return m_pSocket.get(); }
    void setSocket(VREventSocket* socket);
    const std::string& host() const { return m_sHost; }
    void setHost(const std::string& host) { m_sHost = host; }
    uint16_t port() const { return m_nPort; }
    void setPort(uint16_t port) { m_nPort = port; }
    const std::optional<std::string>& login() const { return m_sLogin; }
    void setLogin(std::optional<std::string> login) { m_sLogin = std::move(login); }
    const std::optional<std::string>& passcode() const { return m_sPasscode; }
    void setPasscode(std::optional<std::string> passcode) { m_sPasscode = std::move(passcode); }
    const std::string& sessionId() const { return m_sSessionId; }
    // Why the socket last closed (none for a clean end or before any close); kept for logs and
    // tools, the delegate is told only of the disconnection.
    const VREventSocketResult& lastSocketError() const { return m_lastSocketError; }
    const VREventSocketTLSSettings& tlsSettings() const { return m_tls; }
    void setTLSSettings(VREventSocketTLSSettings tls) { m_tls = std::move(tls); }

    // The socket's side.
    void onSocketDidConnect(VREventSocket* socket, const std::string& host, uint16_t port) override;
    void onSocketDidSecure(VREventSocket* socket, bool secured) override;
    void onSocketDidReadData(VREventSocket* socket, const std::string& data, long tag) override;
    void onSocketWillDisconnectWithError(VREventSocket* socket, const VREventSocketResult& error) override;
    void onSocketDidDisconnect(VREventSocket* socket) override;

private:
    void writeFrame(const std::string& command, const VRStompHeaders& headers, const std::string* body);
    void dispatch(const VRStompFrame& frame);

    VRStompClientDelegate* m_pDelegate = nullptr;  // borrowed
    platform::Ref<VREventSocket> m_pSocket;        // the client is its delegate
    std::string m_sHost = "localhost";
    uint16_t m_nPort = kDefaultPort;
    std::optional<std::string> m_sLogin;
    std::optional<std::string> m_sPasscode;
    std::string m_sSessionId;                      // "session" of the last CONNECTED frame
    bool m_bAutoconnect = false;                   // send CONNECT once TLS is up
    VREventSocketTLSSettings m_tls;
    VREventSocketResult m_lastSocketError;
    std::string m_sPartialFrame;                   // a frame whose content-length body is still being read
    bool m_bReadingHeld = false;                   // no frame read follows the current one
    bool m_bReadOutstanding = false;               // a read of the socket is queued or current
    bool m_bReadHeldBack = false;                  // a frame read was due while held
};
