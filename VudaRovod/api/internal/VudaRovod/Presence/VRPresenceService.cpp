// The presence service: its instance, the connection attempts, the queue request, the pipe's
// hand-over and shutdown. What pushes mean on the main thread is in VRPresenceServicePushes.cpp.
#include "Presence/VRPresenceService.h"

#include "Presence/VRPresenceQueue.h"
#include "Provider/VRProvider.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "Session/VRByName.h"
#include "USer/VRUser.h"
#include "VRPaginatedSeries.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Kernel/Network/Reachability/VRReachability.h"
#include "Kernel/Settings/VRSettings.h"
#include "zroauthconnection/ZROAuthConnection.h"
#include "zroauthconnection/ZROAuthCredentialConcreteStore.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"

#include <algorithm>

namespace {

using PresenceServiceSingleton = VRServiceSingleton<VRPresenceService>;

// The class-wide settings of tests and tools.
struct ClassSettings {
    uint16_t m_nPort = 0;                      // 0: the default
    std::vector<std::string> m_authorities;    // PEM files trusted besides the system's store
    platform::Clock* m_pClock = nullptr;       // borrowed; null: the system clock
};

// Built on first use and shared by the whole class, so the settings can be made before any
// instance exists and outlast each one. There is no lock: setters and attempts belong on the same
// thread.
ClassSettings& classSettings()
{
    static ClassSettings s_settings;
    return s_settings;
}

// A missing key and a value that is not a Number both read as false, because the cast then yields
// null.
bool boolIn(const platform::Dictionary& arguments, const char* key)
{
    const auto* number = dynamic_cast<const platform::Number*>(arguments.get(key));
    return number != nullptr && number->boolValue();
}

} // namespace

// Makes the service callable by selector. Each hand-written action checks the types of its target
// and argument first and does nothing when they do not fit, so a wrong argument from a dynamic
// caller is ignored.
const platform::ClassInfo& VRPresenceService::staticClass()
{
    return platform::defineClassOnce<VRPresenceService, VRService>("VRPresenceService", [](platform::ClassInfo& cls) {
        PresenceServiceSingleton::addClassActions(cls);
        cls.addClassAction(platform::Selector::named("isHttpPipeEnabled"),
                           [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                               return platform::Ref<platform::Object>(platform::Number::fromBool(isHttpPipeEnabled()));
                           });
        // The bootstrap's hand-over: one dictionary of "queue", "accessToken", "httpPipeEnabled"
        // and "broadcastStatus".
        cls.addAction(platform::Selector::named("connectToPresenceQueue:withOAuthAccessToken:andHttpPipeEnabled:andBroadcastStatus:"),
                      [](platform::Object& self, platform::Object* argument, platform::Object*) {
                          auto* service = dynamic_cast<VRPresenceService*>(&self);
                          const auto* arguments = dynamic_cast<const platform::Dictionary*>(argument);
                          if (service != nullptr && arguments != nullptr) {
                              const std::string* queue = arguments->string("queue");
                              const std::string* token = arguments->string("accessToken");
                              // A missing queue stays none, which leads to a queue request, while
                              // a missing token becomes an empty string.
                              service->connectToPresenceQueue(queue != nullptr ? std::optional<std::string>(*queue) : std::nullopt,
                                                              token != nullptr ? *token : std::string(),
                                                              boolIn(*arguments, "httpPipeEnabled"),
                                                              boolIn(*arguments, "broadcastStatus"));
                          }
                          return platform::Ref<platform::Object>();
                      });
        cls.action<&VRPresenceService::connect>("connect");
        cls.addAction(platform::Selector::named("disconnectAndShutdown:"),
                      [](platform::Object& self, platform::Object* argument, platform::Object*) {
                          // A missing or non-Number argument counts as false: the session is
                          // dropped, but later attempts stay allowed.
                          const auto* flag = dynamic_cast<const platform::Number*>(argument);
                          if (auto* service = dynamic_cast<VRPresenceService*>(&self))
                              service->disconnectAndShutdown(flag != nullptr && flag->boolValue());
                          return platform::Ref<platform::Object>();
                      });
        // The request loader's hand-over (a ZRPipedRequest, answered through its connection).
        cls.addAction(platform::Selector::named("wrapUrlConnection:andRequest:andDelegate:"),
                      [](platform::Object& self, platform::Object* argument, platform::Object*) {
                          auto* service = dynamic_cast<VRPresenceService*>(&self);
                          auto* piped = dynamic_cast<ZRPipedRequest*>(argument);
                          // The action has no result of its own; the connection is left in the
                          // piped request, and a null there means the pipe did not take it.
                          if (service != nullptr && piped != nullptr && piped->delegate() != nullptr)
                              piped->m_pConnection = service->wrapUrlConnection(piped->request(), *piped->delegate());
                          return platform::Ref<platform::Object>();
                      });
        cls.action<&VRPresenceService::_onPresenceQueueLoaded>("_onPresenceQueueLoaded:nextCall:");
        cls.action<&VRPresenceService::_onFailedToLoadPresenceQueue>("_onFailedToLoadPresenceQueue:nextCall:");
    });
}

// The connection exists from the start, before any thread, so the state queries need no null
// check. It is shared because tasks posted to the presence loop hold it too and may outlive the
// service.
VRPresenceService::VRPresenceService() : m_pConnection(std::make_shared<VRPresenceConnection>(*this)) {}

VRPresenceService::~VRPresenceService()
{
    // Detached before the thread is ended, so that nothing the connection still sends reaches a
    // service being destroyed. After shutdownService both steps have already run, and
    // endPresenceThread returns at once.
    m_pConnection->detachService();
    endPresenceThread();
}

void VRPresenceService::initializeService()
{
    PresenceServiceSingleton::shared();
}

VRPresenceService* VRPresenceService::sharedInstance()
{
    return PresenceServiceSingleton::existing();
}

void VRPresenceService::shutdownService()
{
    // This reference keeps the instance alive past release() below; without it the later steps
    // could run on a destroyed object. A second call finds no instance and returns.
    const platform::Ref<VRPresenceService> instance(PresenceServiceSingleton::existing());
    if (!instance)
        return;
    instance->disconnectAndShutdown(true);
    PresenceServiceSingleton::release();
    // Replies and pushes already on their way to the main loop find nobody.
    instance->m_pConnection->detachService();
    instance->endPresenceThread();
}

bool VRPresenceService::isHttpPipeEnabled()
{
    const VRPresenceService* instance = PresenceServiceSingleton::existing();
    return instance != nullptr && instance->isConnected() && instance->allowsHttpPipe();
}

void VRPresenceService::setPresencePort(uint16_t port)
{
    classSettings().m_nPort = port;
}

void VRPresenceService::addTrustedAuthority(const std::string& pemFile)
{
    classSettings().m_authorities.push_back(pemFile);
}

void VRPresenceService::clearTrustedAuthorities()
{
    classSettings().m_authorities.clear();
}

void VRPresenceService::setClock(platform::Clock* clock)
{
    classSettings().m_pClock = clock;
}

void VRPresenceService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource(VRResource::resourceNameOfClass(VRUser::staticClass()), VRUser::staticClass());
    // Posts arrive with the forum classes, which this library finds by name.
    if (const platform::ClassInfo* post = VRByName::find("VRForumPost")) {
        const std::string name = VRResource::resourceNameOfClass(*post);
        // A class that gives no resource name is left out of the map.
        if (!name.empty())
            map.addResource(name, *post);
    }
    map.addResource(VRResource::resourceNameOfClass(VRPresenceQueue::staticClass()), VRPresenceQueue::staticClass());
}

void VRPresenceService::connectToPresenceQueue(const std::optional<std::string>& queue, const std::string& accessToken,
                                               bool httpPipeEnabled, bool broadcastStatus)
{
    // Without an authenticated provider the values stored earlier stay as they are.
    const VRProvider* provider = VudaRovod::provider();
    if (provider == nullptr || !provider->isAuthenticated())
        return;
    m_bBroadcastingStatus = broadcastStatus;
    m_bHttpPipeEnabled = httpPipeEnabled;
    m_sAccessToken = accessToken;
    // An empty name is stored as none, so the rest of the class has one way to say that a queue
    // must be asked for.
    m_sPresenceQueue = queue && !queue->empty() ? queue : std::nullopt;
    // Without broadcasting the values are only stored; a session already live is not dropped here.
    if (broadcastStatus)
        connect();
}

void VRPresenceService::connect()
{
    if (isShuttingDown())
        return;
    // An attempt held back is not counted as a retry, and several of them leave just one flag, so
    // becoming active starts a single attempt.
    if (!m_bActive) {
        m_bAttemptHeldBack = true;
        return;
    }
    // The delay uses the count before the increment: the first call passes 0 and goes at once, the
    // second passes 1 and waits between one and two seconds.
    const int64_t wait = retryDelayMicros(m_nRetriesAttempted++, std::uniform_real_distribution<double>(0, 1)(m_jitter));
    if (wait == 0) {
        attemptNow();
        return;
    }
    if (!m_pThread)
        startPresenceThread();
    // Only the wait is posted. The attempt's values are gathered in attemptNow, so a token or
    // queue that changes during the wait is still picked up.
    m_pThread->loop().post([connection = m_pConnection, wait] { connection->attemptAfter(wait); });
}

void VRPresenceService::attemptNow()
{
    if (isShuttingDown())
        return;
    // Asked again although connect() has checked it, because the application may have stopped
    // being active during the retry wait or the queue request.
    if (!m_bActive) {
        m_bAttemptHeldBack = true;
        return;
    }
    if (!m_pThread)
        startPresenceThread();
    // makeAttempt runs here, as the task is built, so the presence thread works on a copy and
    // never reads this object's unlocked fields.
    m_pThread->loop().post([connection = m_pConnection, attempt = makeAttempt()] { connection->connectInBackground(attempt); });
}

// Without jitter, attempts 1, 2, 3, 4 and 5 give 2, 4, 8, 16 and 32 seconds; 6 would give 64 and
// is cut to 60.
int64_t VRPresenceService::retryDelayMicros(int attempts, double jitter)
{
    if (attempts <= 0)
        return 0;
    int64_t wait = kFirstRetryMicros;
    // Doubling stops once the longest wait is reached, so a large count of attempts can neither
    // overflow nor loop for long.
    for (int i = 1; i < attempts && wait < kLongestRetryMicros; ++i)
        wait *= 2;
    wait = std::min(wait, kLongestRetryMicros);
    const double taken = jitter > 0 ? std::min(jitter, 1.0) : 0.0;  // none for NaN
    // At most half is taken off: for attempts 2 and jitter 0.5, 4,000,000 less half of 2,000,000
    // leaves 3,000,000 microseconds.
    return wait - static_cast<int64_t>(static_cast<double>(wait / 2) * taken);
}

// A session that held sets the count to zero, so connect() tries again without a wait; otherwise
// the count goes on and the waits grow.
void VRPresenceService::sessionEnded(bool held)
{
    if (held)
        m_nRetriesAttempted = 0;
    connect();
}

void VRPresenceService::applicationWillResignActive()
{
    m_bActive = false;
}

void VRPresenceService::applicationDidBecomeActive()
{
    m_bActive = true;
    if (m_bAttemptHeldBack) {
        // The held attempt goes through attemptNow instead of connect(), so it neither waits nor
        // adds to the retry count.
        m_bAttemptHeldBack = false;
        attemptNow();
    }
}

// Gathers on the main thread everything one attempt needs, as values. Missing settings or a
// missing host give an empty host, and without a local user the login keeps its default.
VRPresenceConnection::Attempt VRPresenceService::makeAttempt() const
{
    VRPresenceConnection::Attempt attempt;
    attempt.queue = m_sPresenceQueue;
    attempt.bReachable = VRReachability::IsGameServerReachable();
    const VRSettings* settings = VRSettings::Instance();
    attempt.host = settings != nullptr ? settings->presenceHost.value_or("") : std::string();
    attempt.port = classSettings().m_nPort != 0 ? classSettings().m_nPort : VRStompClient::kDefaultPort;
    if (const platform::Ref<VRUser> user = VudaRovod::localUser())
        attempt.login = user->resourceId();
    attempt.passcode = m_sAccessToken;
    attempt.tls = VRStompClient::defaultTLSSettings();
    attempt.tls.authorityFiles = classSettings().m_authorities;
    return attempt;
}

void VRPresenceService::disconnectAndShutdown(bool shuttingDown)
{
    // Cleared here and not left to the posted task, so that isHttpPipeEnabled answers no at once,
    // before the presence thread has dropped the session.
    m_pConnection->setConnected(false);
    // Passing false also clears an earlier shutdown, after which connect() works again.
    m_pConnection->setShuttingDown(shuttingDown);
    // Switched off is no failure: switched on again, the first attempt goes at once.
    m_nRetriesAttempted = 0;
    // Otherwise becoming active again would bring back a connection that was switched off.
    m_bAttemptHeldBack = false;
    if (m_pThread)
        m_pThread->loop().post([connection = m_pConnection] { connection->dropSession(); });
}

std::unique_ptr<platform::UrlConnection> VRPresenceService::wrapUrlConnection(const platform::UrlRequest& request,
                                                                              platform::UrlConnectionDelegate& delegate)
{
    if (!m_pThread)
        return nullptr;
    const std::string id = ZROAuthCredentialConcreteStore::makeUuid();
    // The request enters the pipe before the task is posted, since the task carries only the id
    // and has to find the request by it. When the pipe gives no connection, nothing is posted.
    std::unique_ptr<platform::UrlConnection> connection = m_pConnection->pipe().add(id, request, delegate);
    if (connection)
        m_pThread->loop().post([link = m_pConnection, id] { link->sendHttpRequest(id); });
    return connection;
}

void VRPresenceService::requestNewPresenceQueue()
{
    if (isShuttingDown())
        return;
    // Becoming active restarts the whole attempt, not just this request; with still no queue
    // stored, the need for one comes up again.
    if (!m_bActive) {
        m_bAttemptHeldBack = true;
        return;
    }
    static const platform::Selector s_loaded = platform::Selector::named("_onPresenceQueueLoaded:nextCall:");
    static const platform::Selector s_failed = platform::Selector::named("_onFailedToLoadPresenceQueue:nextCall:");
    postAction("presence/queue.xml", nullptr, VRDelegate(this, s_loaded), VRDelegate(this, s_failed), 3, nullptr);
}

void VRPresenceService::_onPresenceQueueLoaded(platform::Object* result, platform::Object*)
{
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
    // Only a series of exactly one entry, and that a queue, is accepted; any other reply leaves
    // null and takes the failure path below.
    const auto* queue = series != nullptr && series->count() == 1 ? dynamic_cast<const VRPresenceQueue*>(series->objectAtIndex(0))
                                                                 : nullptr;
    if (queue == nullptr || !queue->name() || queue->name()->empty()) {
        // A reply without a queue is as good as none: waiting for it would end presence.
        _onFailedToLoadPresenceQueue(nullptr, nullptr);
        return;
    }
    // Stored before attemptNow, which copies it into the new attempt. That path skips connect(),
    // so the queue request does not count as another retry.
    m_sPresenceQueue = queue->name();
    // The attempt that asked for it goes on.
    attemptNow();
}

// Ignores both arguments, which lets _onPresenceQueueLoaded call it with nulls for an unusable
// reply. The wait that follows belongs to the presence thread; the retry count stays untouched.
void VRPresenceService::_onFailedToLoadPresenceQueue(platform::Object*, platform::Object*)
{
    if (m_pThread)
        m_pThread->loop().post([connection = m_pConnection] { connection->connectAgainLater(); });
}

void VRPresenceService::queueWasSubscribed(const std::string& queue)
{
    // Compared first, because a new queue may have been stored meanwhile: if "a" was subscribed
    // while "b" is already stored, "b" stays for the next attempt.
    if (m_sPresenceQueue == queue)
        m_sPresenceQueue.reset();
}

void VRPresenceService::startPresenceThread()
{
    // Read only here, so a clock set later has no effect on a running thread, and a borrowed clock
    // must outlive the thread.
    platform::Clock* clock = classSettings().m_pClock;
    m_pThread = std::make_unique<platform::LoopThread>("VR presence",
                                                       clock != nullptr ? *clock : platform::SystemClock::instance());
    // The pipe and the connection get their loop before the caller posts the first task, which
    // relies on it.
    m_pConnection->pipe().attach(m_pThread->loop());
    m_pConnection->attach(m_pThread->loop());
}

void VRPresenceService::endPresenceThread()
{
    // Makes a second call harmless, as when the destructor runs after shutdownService.
    if (!m_pThread)
        return;
    // The presence thread never waits for this one, so waiting for it here cannot lock up.
    m_pThread->loop().perform([connection = m_pConnection] { connection->teardown(); }, true);
    // Stopped only after teardown has run on the presence thread itself, where the session is
    // used. Once the pointer is reset, wrapUrlConnection answers null and presenceRunLoop has no
    // loop to give.
    m_pThread->stop();
    m_pThread.reset();
}
