// The session, its saved record and the request throttle.
#include "FBLink/FBSession.h"

#include "FBLink/FBRequest.h"

#include "defaults/UserDefaults.h"
#include "keychain/Keychain.h"
#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "url/CookieStore.h"

#include <algorithm>
#include <cmath>

namespace {

// Dates in the user defaults count from 2001-01-01; ours from 1970-01-01.
constexpr double kSecondsFrom1970To2001 = 978307200.0;
constexpr uint32_t kSecretItemType = 0x66627373;  // 'fbss'

FBSession* s_pSharedSession = nullptr;  // borrowed; cleared when that session is freed

// One place builds the key of the keychain item, so resume, save and unsave all look up, write and
// remove the same entry.
platform::KeychainItemKey secretItem()
{
    return {FBSession::kKeychainDomain, "", FBSession::kSessionSecretKey};
}

// The shared session answers by name, so that the client's logout reaches it without linking it.
const bool s_bRegistered = (FBSession::staticClass(), true);

} // namespace

const platform::ClassInfo& FBSession::staticClass()
{
    return platform::defineClassOnce<FBSession, platform::Object>("FBSession", [](platform::ClassInfo& cls) {
        // Answers with a counted reference made from the borrowed pointer, so the caller can hold
        // the session even if the shared pointer is cleared meanwhile. The reference is null while
        // no session is shared.
        cls.addClassAction(platform::Selector::named("session"), [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
            return platform::Ref<platform::Object>(s_pSharedSession);
        });
        cls.action<&FBSession::logout>("logout");
        cls.action<&FBSession::cancelLogin>("cancelLogin");
    });
}

// Makes a session that has the proxy and no secret; the variant below makes the reverse. The
// delegate is added only after construction, by which time the session may already be the shared
// one.
platform::Ref<FBSession> FBSession::sessionForApplication(const std::string& key, const std::string& getSessionProxy,
                                                          FBSessionDelegate* delegate)
{
    platform::Ref<FBSession> session = platform::makeRef<FBSession>(key, std::nullopt, getSessionProxy);
    session->addDelegate(delegate);
    return session;
}

platform::Ref<FBSession> FBSession::sessionForApplicationWithSecret(const std::string& key, const std::string& secret,
                                                                    FBSessionDelegate* delegate)
{
    platform::Ref<FBSession> session = platform::makeRef<FBSession>(key, secret, std::nullopt);
    session->addDelegate(delegate);
    return session;
}

FBSession* FBSession::session()
{
    (void)s_bRegistered;
    return s_pSharedSession;
}

// Takes no reference, so whoever sets a session here must keep it alive. Setting null frees the
// place for the next session constructed.
void FBSession::setSession(FBSession* session)
{
    s_pSharedSession = session;
}

FBSession::FBSession(std::string key, std::optional<std::string> secret, std::optional<std::string> getSessionProxy,
                     platform::RunLoop& loop)
    : m_sApiKey(std::move(key)), m_apiSecret(std::move(secret)), m_getSessionProxy(std::move(getSessionProxy)),
      m_pLoop(&loop), m_endpoints(FBEndpoints::current())
{
    // Only an empty place is taken: a second session made while the first lives does not displace
    // it.
    if (s_pSharedSession == nullptr)
        s_pSharedSession = this;
}

FBSession::~FBSession()
{
    // The timer's callback holds a bare pointer to this session, so it must not fire after the
    // session is gone.
    if (m_requestTimer != 0)
        m_pLoop->cancelTimer(m_requestTimer);
    // Others may hold references to these requests too, so dropping the queue need not free them.
    // Each is therefore unmarked as queued and told to forget this session first.
    for (const platform::Ref<FBRequest>& request : m_requestQueue) {
        request->setQueued(false);
        request->forgetSession();
    }
    // When another session has been made the shared one, freeing this one must leave that pointer
    // alone.
    if (s_pSharedSession == this)
        s_pSharedSession = nullptr;
}

void FBSession::addDelegate(FBSessionDelegate* delegate)
{
    // A null delegate is ignored and one already listed is not added again, so it hears each event
    // once.
    if (delegate != nullptr && std::find(m_delegates.begin(), m_delegates.end(), delegate) == m_delegates.end())
        m_delegates.push_back(delegate);
}

void FBSession::removeDelegate(FBSessionDelegate* delegate)
{
    // Delegates are bare pointers, so one must be removed here before it is destroyed. Removing
    // one that is not listed does nothing.
    std::erase(m_delegates, delegate);
}

// Replaces the whole session: an argument left empty clears that field and, through save, its
// stored value. Unlike resume, it does not tell the delegates.
void FBSession::begin(uint64_t uid, std::optional<std::string> sessionKey, std::optional<std::string> sessionSecret,
                      std::optional<double> expires)
{
    m_nUid = uid;
    m_sessionKey = std::move(sessionKey);
    m_sessionSecret = std::move(sessionSecret);
    m_expirationDate = expires;
    save();
}

bool FBSession::resume()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // The session's record whole, or no session: one resumed from part of it would be saved back
    // whole (the legacy move below), over what could not be read.
    const platform::UserDefaults::Read<int64_t> storedUid = defaults.integer(kUserIdKey);
    const platform::UserDefaults::Read<std::optional<platform::UserDefaults::Date>> storedExpiry = defaults.date(kSessionExpiresKey);
    const platform::UserDefaults::Read<std::optional<std::string>> storedKey = defaults.string(kSessionKeyKey);
    const platform::UserDefaults::Read<std::optional<std::string>> storedLegacy = defaults.string(kSessionSecretKey);
    // A failed read leaves the stored record in place, so a later resume can try again; only an
    // expired record is removed.
    if (storedUid.failed() || storedExpiry.failed() || storedKey.failed() || storedLegacy.failed())
        return false;
    // save stores the unsigned id as a signed number and this cast undoes it, so even ids of 2^63
    // and above come back unchanged.
    const uint64_t uid = static_cast<uint64_t>(storedUid.value());
    // Zero stands for no user; save removes the entry instead of writing zero.
    if (uid == 0)
        return false;
    std::optional<double> expires;
    if (const std::optional<platform::UserDefaults::Date> date = storedExpiry.value()) {
        // A stored date of 700000000 becomes 1678307200 seconds since 1970, which can be compared
        // with the wall clock. With no stored date, expires stays empty and the session does not
        // expire.
        expires = date->m_fSeconds + kSecondsFrom1970To2001;
        const double now = static_cast<double>(clock().wallMicros()) / 1e6;
        // The finite test is needed because a comparison with NaN is false, which would let such a
        // date pass as still valid. An expiry equal to the present moment counts as expired.
        if (!std::isfinite(*expires) || *expires <= now) {
            unsave();  // an expired session is never resumed: its record goes
            return false;
        }
    }
    // The members change only from here on, so each return of false above leaves the session in
    // memory as it was.
    m_nUid = uid;
    m_sessionKey = storedKey.value();
    m_sessionSecret = platform::Keychain::shared().find(secretItem());
    if (!m_sessionSecret) {
        // A record saved by an older client kept the secret in the defaults: move it.
        if (std::optional<std::string> legacy = storedLegacy.value()) {
            m_sessionSecret = std::move(legacy);
            save();
        }
    }
    m_expirationDate = expires;
    // The loop runs over a copy, so a delegate may add or remove delegates from its callback
    // without invalidating the iteration.
    for (FBSessionDelegate* delegate : delegatesCopy())
        delegate->sessionDidLogin(*this, m_nUid);
    return true;
}

void FBSession::logout()
{
    // A delegate may drop the last outside reference during its callback; this one keeps the
    // session alive until the method returns.
    platform::Ref<FBSession> keep(this);
    // Read before the key is reset, because it also decides whether the delegates hear of the
    // logout at the end.
    const bool bHadSession = m_sessionKey.has_value();
    if (bHadSession) {
        // Delegates are called while the user id and session key are still set, so they can use
        // them for a last time.
        for (FBSessionDelegate* delegate : delegatesCopy())
            delegate->sessionWillLogout(*this, m_nUid);
    }
    // The cookies, the fields and the saved record are cleared even when there was no session;
    // only the notifications depend on one.
    deleteFacebookCookies();
    m_nUid = 0;
    m_sessionKey.reset();
    m_sessionSecret.reset();
    m_expirationDate.reset();
    unsave();
    if (bHadSession) {
        for (FBSessionDelegate* delegate : delegatesCopy())
            delegate->sessionDidLogout(*this);
    }
}

void FBSession::cancelLogin()
{
    if (isConnected())
        return;
    for (FBSessionDelegate* delegate : delegatesCopy())
        delegate->sessionDidNotLogin(*this);
}

void FBSession::deleteFacebookCookies()
{
    // The host comes from the endpoints stored at construction, not from whichever are current at
    // logout.
    platform::CookieStore::shared().removeCookiesForHost(m_endpoints.webHost());
}

void FBSession::save()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Each field is either written or removed, so a value from an earlier session cannot remain
    // beside the new ones.
    if (m_nUid != 0)
        defaults.setInteger(kUserIdKey, static_cast<int64_t>(m_nUid));
    else
        defaults.remove(kUserIdKey);
    if (m_sessionKey)
        defaults.setString(kSessionKeyKey, *m_sessionKey);
    else
        defaults.remove(kSessionKeyKey);
    platform::Keychain& keychain = platform::Keychain::shared();
    // Removing first makes the add below a replacement, and leaves no old secret behind when the
    // session has none.
    keychain.remove(secretItem());
    if (m_sessionSecret)
        keychain.add(secretItem(), *m_sessionSecret, kSecretItemType);
    defaults.remove(kSessionSecretKey);
    if (m_expirationDate)
        defaults.setDate(kSessionExpiresKey, {*m_expirationDate - kSecondsFrom1970To2001});
    else
        defaults.remove(kSessionExpiresKey);
    defaults.synchronize();
}

// Clears only the stored record; the fields in memory are left to the caller, as logout resets
// them itself.
void FBSession::unsave()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.remove(kUserIdKey);
    defaults.remove(kSessionKeyKey);
    defaults.remove(kSessionSecretKey);
    defaults.remove(kSessionExpiresKey);
    platform::Keychain::shared().remove(secretItem());
    defaults.synchronize();
}

void FBSession::send(FBRequest* request)
{
    performRequest(request, true);
}

// Example: requests at 0, 0.5 and 1.0 seconds start at once and bring the count to 3. A fourth at
// 1.5 seconds raises it to 4, is put back to 3 and waits. At 2.0 seconds the window is over, and
// the next request opens a new burst with a count of 1.
bool FBSession::performRequest(FBRequest* request, bool enqueue)
{
    if (request == nullptr)
        return false;
    const int64_t now = clock().monotonicMicros();
    // While requests wait, a new one waits behind them: the queue keeps the order they were sent in.
    if (enqueue && !m_requestQueue.empty()) {
        m_requestQueue.emplace_back(request);
        request->setQueued(true);
        startFlushTimer();
        return false;
    }
    // The window is measured from the request that opened the burst; those that follow within it
    // raise the count but do not move the start.
    if (m_lastRequestTime && now - *m_lastRequestTime < kBurstMicros) {
        ++m_nRequestBurstCount;
        if (m_nRequestBurstCount > kMaxBurstRequests) {
            --m_nRequestBurstCount;  // held back: it belongs to a later burst
            if (enqueue) {
                m_requestQueue.emplace_back(request);
                request->setQueued(true);
                startFlushTimer();
            }
            return false;
        }
        request->connect();
        return true;
    }
    request->connect();
    m_nRequestBurstCount = 1;
    m_lastRequestTime = request->timestampMicros();
    return true;
}

void FBSession::dequeue(FBRequest& request)
{
    for (auto it = m_requestQueue.begin(); it != m_requestQueue.end(); ++it) {
        if (it->get() == &request) {
            // Unmarked before the erase, since the queue may hold the last reference to the
            // request.
            request.setQueued(false);
            m_requestQueue.erase(it);
            break;
        }
    }
    // With nothing left to send, the pending flush has no purpose.
    if (m_requestQueue.empty() && m_requestTimer != 0) {
        m_pLoop->cancelTimer(m_requestTimer);
        m_requestTimer = 0;
    }
}

void FBSession::startFlushTimer()
{
    // One pending timer serves the whole queue. Without a burst start there is no moment to count
    // from.
    if (m_requestTimer != 0 || !m_lastRequestTime)
        return;
    const int64_t due = *m_lastRequestTime + kBurstMicros;
    // A burst begun at 10,000,000 with the clock at 11,500,000 gives a delay of 500,000
    // microseconds; an overdue flush gives 0 rather than a negative delay.
    const int64_t delay = std::max<int64_t>(0, due - clock().monotonicMicros());
    m_requestTimer = m_pLoop->callAfter(delay, [this] {
        // Cleared before the flush, because startFlushTimer does nothing while an id is set and
        // the rest of the queue would get no new timer.
        m_requestTimer = 0;
        flushRequestQueue();
    }, this);
}

// Sends from the front until the throttle refuses. With five requests waiting at the end of a
// burst, three start, the fourth is refused and two stay for the next timer.
void FBSession::flushRequestQueue()
{
    platform::Ref<FBSession> keep(this);
    while (!m_requestQueue.empty()) {
        // This reference keeps the request alive if it is taken out of the queue while it starts.
        platform::Ref<FBRequest> request = m_requestQueue.front();
        request->setQueued(false);
        // Passing false skips the wait-behind-others test, which would hold back the front request
        // itself, and keeps it from being queued a second time.
        if (!performRequest(request.get(), false)) {
            // A refused request has not left the front, so only its mark is restored and the order
            // stays as it was.
            request->setQueued(true);
            startFlushTimer();
            return;
        }
        // Started: it may have been cancelled from its own delegate's requestLoading already.
        if (!m_requestQueue.empty() && m_requestQueue.front() == request)
            m_requestQueue.pop_front();
    }
}
