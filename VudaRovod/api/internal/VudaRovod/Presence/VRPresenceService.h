// The presence connection: keeps the logged-in player attached to the service between requests
// through one STOMP session over TLS on a thread of its own, subscribed to a queue the service
// assigns to this client. What the service pushes (players coming online, new posts and private
// messages) becomes discovery notifications and in-game notices on the main thread. While the
// service allows it, the same session carries the client's body-less API requests (the HTTP
// pipe) and their replies.
//
// One instance between initializeService and shutdownService. Its operations are called on the
// main thread. The presence thread is started by
// the first connection attempt and serves for the rest of the instance's life; it never waits for
// the main thread, so shutting down may wait for it. Every delay of the service (the waits for a
// queue, the waits between connection attempts, the time-outs of piped requests) runs on the
// presence thread's clock.
//
// A session that fails or ends is followed by another attempt, for as long as the application is
// active: each attempt after a failed one waits longer than the one before (a jittered delay that
// doubles up to about a minute), and a session that held resets the wait. While the application
// is not active no attempt starts; a live session is left alone.
#pragma once

#include "Presence/VRPresenceConnection.h"

#include "Services/Bases/VRService.h"
#include "VRPaginatedSeries.h"

#include "Kernel/Xml/VRXmlDocument.h"

#include "clock/Clock.h"
#include "runloop/LoopThread.h"
#include "url/UrlLoader.h"

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

class VRForumPost;
class VRResource;
class VRUser;

class VRPresenceService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    // The wait before the second attempt in a row; each later one doubles it up to the longest.
    static constexpr int64_t kFirstRetryMicros = 2'000'000;
    static constexpr int64_t kLongestRetryMicros = 60'000'000;

    VRPresenceService();
    // Ends the presence thread if it still runs.
    ~VRPresenceService() override;

    static void initializeService();
    // The instance, or null.
    static VRPresenceService* sharedInstance();
    // Shuts down for good: the session goes, the instance is released, and the presence thread
    // lets go of everything it holds (waiting piped requests fail as lost) and ends.
    static void shutdownService();
    // YES while an instance exists, its session is logged in and the service allows piping.
    static bool isHttpPipeEnabled();

    // The known resources of pushes and of the queue request: players ("user"), posts and
    // private messages (the class "VRForumPost", found by name when it is in the program) and
    // the queue ("presence_queue").
    void populateKnownResources(VRResourceNameMap& map) override;

    // From the bootstrap reply. Nothing unless the provider is authenticated; then stores the
    // flags, the token and the queue (none, or empty: ask for one) and connects when the player
    // shares presence.
    void connectToPresenceQueue(const std::optional<std::string>& queue, const std::string& accessToken,
                                bool httpPipeEnabled, bool broadcastStatus);
    // One connection attempt, handed to the presence thread (started by the first): at once when
    // no attempt failed since the last session that held, else after the retry wait of the
    // attempts made since (retryDelayMicros). Nothing while shutting down; while the application
    // is not active the attempt waits for it to become active again.
    void connect();
    // Not connected any more; shuttingDown ends the attempts for good. The session is dropped
    // without a reconnection, waiting piped requests fail as lost, no wait for a queue or for the
    // next attempt continues, and the next connect() is made at once.
    void disconnectAndShutdown(bool shuttingDown);
    // The application stops or starts being active: no attempt starts while it is not (a live
    // session goes on); one held back meanwhile starts when it is active again.
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    // Takes a signed request into the pipe: a fresh UUID is its id, and it goes out from the
    // presence thread. The delegate hears on this thread's loop through the connection answered;
    // null when no presence thread runs.
    std::unique_ptr<platform::UrlConnection> wrapUrlConnection(const platform::UrlRequest& request,
                                                               platform::UrlConnectionDelegate& delegate);

    // Connection attempts since the last session that held (or since the start, or since
    // switched off).
    int retriesAttempted() const { return m_nRetriesAttempted; }
    // The wait before an attempt that follows `attempts` attempts without a session that held:
    // none after none, else the first retry wait doubled for each attempt after the first, up
    // to the longest; `jitter` (0 to 1) takes it down to half of that, so that clients dropped
    // together do not come back together.
    static int64_t retryDelayMicros(int attempts, double jitter);
    bool isConnected() const { return m_pConnection->isConnected(); }
    bool isShuttingDown() const { return m_pConnection->isShuttingDown(); }
    bool isBroadcastingStatus() const { return m_bBroadcastingStatus; }
    // The bootstrap's permission to pipe (the class's isHttpPipeEnabled also needs a session).
    bool allowsHttpPipe() const { return m_bHttpPipeEnabled; }
    const std::optional<std::string>& accessToken() const { return m_sAccessToken; }
    // The queue to subscribe to; none once a session has subscribed to it.
    const std::optional<std::string>& presenceQueue() const { return m_sPresenceQueue; }
    // Piped requests waiting for their reply.
    size_t waitingHttpRequestCount() const { return m_pConnection->pipe().waitingCount(); }
    // The presence thread's loop, or null before the first connection attempt and after shutdown.
    platform::RunLoop* presenceRunLoop() const { return m_pThread ? &m_pThread->loop() : nullptr; }

    // Class-wide settings for tests and tools, read when a connection attempt is made: the port
    // (0: the default 61613), authorities trusted besides the system's store (PEM files), and the
    // presence thread's clock (null: the main loop's; read when the thread starts).
    static void setPresencePort(uint16_t port);
    static void addTrustedAuthority(const std::string& pemFile);
    static void clearTrustedAuthorities();
    static void setClock(platform::Clock* clock);

    // Steps on the main thread, reached from the presence thread and the queue request.
    // POST "presence/queue.xml", request type 3, no notice.
    void requestNewPresenceQueue();
    void _onPresenceQueueLoaded(platform::Object* series, platform::Object* unused);
    void _onFailedToLoadPresenceQueue(platform::Object* loader, platform::Object* unused);
    // A session subscribed to that queue: it is spent.
    void queueWasSubscribed(const std::string& queue);
    // The session ended (closed, or refused by the server after its login) or an attempt failed:
    // another attempt follows, counted afresh when the session held.
    void sessionEnded(bool held);
    // The attempt goes now (after its wait, or once a queue has arrived), unless shutting down
    // or while the application is not active.
    void attemptNow();
    // Reading a push and handing its resources over takes at most this many steps per main-loop
    // task (a step reads one element of the push's list, or hands one resource over), so that a
    // push of many resources holds the main loop no longer than a few of them would.
    static constexpr size_t kPushStepsPerTask = 32;
    // A push, read on the presence thread: its resources, read with the service's name map, are
    // handed over one after another, after those of the pushes before it, in tasks of at most
    // kPushStepsPerTask steps each.
    //
    // Invariant: the steps deliver exactly what reading the whole push and handing every
    // resource over in one task delivers, in the same order: the server notifications it holds
    // are shown as the reading meets them, then its resources are handed over in document order
    // (postInMainThread), then the next push's. Other work on the main loop may now come between
    // two steps; nothing else changes, as reading an element of the list depends only on that
    // element and the name map. A push whose root is "resource_sections" (which hands over no
    // resource, only shows the notifications it holds) is read in one step.
    // The push's charge against the bound of the pushes waiting (none for a push made here) is
    // given back once its last resource is handed over.
    void receivePushedDocument(const platform::Ref<VRXmlDocument>& document,
                               std::shared_ptr<const VRPresenceConnection::PushCharge> charge = nullptr);
    // What the pushes read and not yet handed over hold, in bytes, now and at most so far
    // (VRPresenceConnection::kMaxWaitingPushBytes).
    size_t waitingPushBytes() const { return m_pConnection->waitingPushBytes(); }
    size_t mostWaitingPushBytes() const { return m_pConnection->mostWaitingPushBytes(); }
    // One pushed resource: its discovery notification, then what a post or a player coming
    // online means for the dashboard or as a notice.
    void postInMainThread(VRResource& resource);

private:
    // A push being read and handed over.
    struct PendingPush {
        platform::Ref<VRXmlDocument> m_pDocument;
        platform::Ref<VRPaginatedSeries> m_pRead;  // what the reading has made so far
        bool m_bRead = false;                      // every element of its list read
        size_t m_nHandedOver = 0;                  // objects of m_pRead handed over, from the first
        std::shared_ptr<const VRPresenceConnection::PushCharge> m_pCharge;  // given back as the push goes
    };
    // One task's steps; queues the next task while any push is left.
    void takePushSteps();
    void queuePushSteps();
    // One step of the push at the front; false when it had none left (it is done).
    bool takePushStep(PendingPush& push);

    VRPresenceConnection::Attempt makeAttempt() const;
    void startPresenceThread();
    void endPresenceThread();
    void postForumPost(VRForumPost& post);
    void postUserOnline(VRUser& user);

    std::atomic<int> m_nRetriesAttempted{0};       // attempts since a session held; main thread
    std::atomic<bool> m_bHttpPipeEnabled{false};   // the service lets body-less requests be piped
    std::atomic<bool> m_bBroadcastingStatus{false};  // the player shares presence
    std::optional<std::string> m_sAccessToken;     // the STOMP passcode; main thread
    std::optional<std::string> m_sPresenceQueue;   // main thread; none once spent
    bool m_bActive = true;                         // the application is active; main thread
    bool m_bAttemptHeldBack = false;               // an attempt waits for it to be active; main thread
    std::mt19937 m_jitter{std::random_device{}()}; // the retry waits' jitter; main thread
    std::shared_ptr<VRPresenceConnection> m_pConnection;  // the presence thread's side, made with the service
    std::unique_ptr<platform::LoopThread> m_pThread;      // the presence thread, once started
    std::deque<PendingPush> m_pushes;                     // oldest first; main thread
    bool m_bPushStepsQueued = false;                      // a task for them is on the main loop
};
