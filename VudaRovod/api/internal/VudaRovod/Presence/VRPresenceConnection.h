// The presence thread's side of the presence service: the STOMP session and its subscription,
// the waits before a queue is asked for, MESSAGE handling and the sending of piped requests.
//
// Its members run on the presence thread unless they say otherwise. It never waits for the main
// thread: what the service must do goes over to the main loop as a queued call, which reaches
// the service only while it is still attached (both ends of that are on the main thread), so a
// service that is going away hears nothing more.
#pragma once

#include "Presence/VRPresencePipe.h"
#include "Presence/VRStompClient.h"

#include "objects/Ref.h"
#include "runloop/RunLoop.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class VRPresenceService;

class VRPresenceConnection final : public VRStompClientDelegate,
                                   public std::enable_shared_from_this<VRPresenceConnection> {
public:
    // The wait before a queue is asked for, and before connecting again after a queue request
    // failed, on the presence loop's clock.
    static constexpr int64_t kQueueWaitMicros = 15'000'000;
    // A session logged in at least this long held: the attempts after it are counted afresh.
    static constexpr int64_t kSessionHeldMicros = 60'000'000;
    // An attempt not logged in this long after it started (a server that takes the connection
    // and then says nothing) has failed: its client goes and the next attempt follows.
    static constexpr int64_t kLoginTimeoutMicros = 30'000'000;
    // The most a pushed body may hold (its bytes up to the frame's NUL): the service pushes a
    // player or a post at a time, a few hundred bytes each. A longer push is refused unread (the
    // log says so), so that what one push costs, its reading here and its resources handed over
    // on the main thread, stays bounded.
    static constexpr size_t kMaxPushBytes = 64 * 1024;
    // The most the pushes read and not yet handed over may hold together, in bytes of their
    // parsed documents (VRXmlDocument::heldBytes), charged from the reading of a push here until
    // the main thread has handed its last resource over. Once they hold this much the connection
    // is not read any further: the server's bytes wait in the connection and the server waits
    // for them to be taken (piped replies wait with them). Reading goes on when the main thread
    // has taken the pushes below the bound. So whatever the server sends, and however long the
    // main thread takes, the pushes waiting hold at most this much and the one read last.
    static constexpr size_t kMaxWaitingPushBytes = 4 * 1024 * 1024;

    // A push's share of the bound: charged when it is read, given back when it goes (on any
    // thread, as the last holder lets it go).
    class PushCharge {
    public:
        PushCharge(std::shared_ptr<VRPresenceConnection> connection, size_t bytes);
        ~PushCharge();
        PushCharge(const PushCharge&) = delete;
        PushCharge& operator=(const PushCharge&) = delete;
        size_t bytes() const { return m_nBytes; }
    private:
        std::shared_ptr<VRPresenceConnection> m_pConnection;
        size_t m_nBytes;
    };

    // What one connection attempt needs, read on the main thread where it is kept.
    struct Attempt {
        std::optional<std::string> queue;  // none: a queue is asked for first
        bool bReachable = false;           // the API host is reachable
        std::string host;
        uint16_t port = VRStompClient::kDefaultPort;
        std::optional<std::string> login;     // the local user's id
        std::optional<std::string> passcode;  // the access token
        VREventSocketTLSSettings tls;
    };

    // Main thread.
    explicit VRPresenceConnection(VRPresenceService& service);
    ~VRPresenceConnection() override;
    // Nothing reaches the service from now on.
    void detachService();

    // Any thread.
    // What the pushes read and not yet handed over hold now, and the most they held at once, in
    // bytes (kMaxWaitingPushBytes).
    size_t waitingPushBytes() const { return m_nWaitingPushBytes; }
    size_t mostWaitingPushBytes() const { return m_nMostWaitingPushBytes; }
    bool isConnected() const { return m_bConnected; }
    void setConnected(bool connected) { m_bConnected = connected; }
    bool isShuttingDown() const { return m_bShuttingDown; }
    void setShuttingDown(bool shuttingDown) { m_bShuttingDown = shuttingDown; }
    VRPresencePipe& pipe() const { return *m_pPipe; }

    // Main thread: the presence thread's loop, where reading is resumed; until teardown.
    void attach(platform::RunLoop& loop);

    // Presence thread.
    // Without a queue or reachability: asks the service for a queue after the wait. Otherwise
    // replaces the STOMP client by a new one that connects, secures and logs in by itself, within
    // the login time-out. Either way a wait for a next attempt ends.
    void connectInBackground(const Attempt& attempt);
    // After a failed queue request: the service connects again after the wait.
    void connectAgainLater();
    // The service makes its next attempt after that wait (which replaces one still running).
    void attemptAfter(int64_t waitMicros);
    // The STOMP client goes without telling anyone (no reconnection follows), waiting piped
    // requests fail as lost, and no wait runs any more.
    void dropSession();
    // Sends the piped request of that id, or starts it as a plain connection when it has a
    // "Content-Type" header. Without a logged-in session it fails as lost.
    void sendHttpRequest(const std::string& id);
    // The presence thread is about to end: the session and every wait go, and every piped
    // request and plain connection fails as lost.
    void teardown();
    VRStompClient* stompClient() const { return m_pClient.get(); }

    // Any thread: queues the call for the service on the main loop; it runs only while the
    // service is still attached.
    void toService(std::function<void(VRPresenceService&)> call);

    // The STOMP client's reports.
    void stompClientMessageReceived(VRStompClient* client, const std::string& body, const VRStompHeaders& headers) override;
    void stompClientDidConnect(VRStompClient* client) override;
    void stompClientDidDisconnect(VRStompClient* client) override;
    void serverDidSendError(VRStompClient* client, const std::string& message, const std::string& detail) override;

    // The headers of the subscription to the queue.
    static VRStompHeaders subscriptionHeaders();
    // A frame body without the frame's closing NUL (the last one); NULs of a body sent with its
    // content-length stay.
    static std::string withoutNul(const std::string& body);
    // The bytes a frame body carried: the body as parsed up to the frame's closing NUL, without
    // the line feed the reading puts after it.
    static std::string_view bodyBeforeNul(const std::string& body);

private:
    void waitThenOnMain(std::function<void(VRPresenceService&)> call);
    // A push read: it is handed to the main thread with its charge, and the connection is not
    // read further while the pushes waiting hold the bound.
    void takePush(const std::string& body, const VRStompHeaders& headers);
    void holdReadingWhileFull(VRStompClient* client);
    void chargePushBytes(size_t bytes);
    // Any thread: a push went; reading goes on when it was held and the pushes are below the bound.
    void releasePushBytes(size_t bytes);
    void resumeReading();
    // The current session or attempt is over: waiting piped requests fail as lost, and the
    // service hears whether the session held.
    void sessionOver();

    VRPresenceService* m_pService;  // borrowed; main thread only; null once detached
    std::shared_ptr<VRPresencePipe> m_pPipe;
    std::atomic<bool> m_bConnected{false};     // the STOMP session is logged in
    std::atomic<bool> m_bShuttingDown{false};  // no further connection attempts
    std::atomic<size_t> m_nWaitingPushBytes{0};      // charged by the pushes read and not yet handed over
    std::atomic<size_t> m_nMostWaitingPushBytes{0};  // the most they held at once
    std::atomic<bool> m_bReadingHeld{false};  // the client was told to hold its reading and not yet to resume
    std::mutex m_loopMutex;                   // guards m_pLoop
    platform::RunLoop* m_pLoop = nullptr;     // borrowed: the presence thread's, until teardown

    // Presence thread only.
    platform::Ref<VRStompClient> m_pClient;   // the current session; the connection is its delegate
    std::string m_sSubscribeQueue;            // the queue of the current session's attempt
    bool m_bLoggedIn = false;                 // the current session has logged in
    uint64_t m_nClientNumber = 0;             // counts the clients made, for the login time-out
    int64_t m_nLoggedInAt = 0;                // when, on the loop's clock (microseconds)
    platform::RunLoop::TimerId m_nAttemptWait = 0;  // the wait before the next attempt
};
