// The application's session with the social network: its key (and secret, or the proxy on the
// social service's server that turns a login token into a session), the logged-in user's session
// kept across runs, and a throttle that sends at most three requests in two seconds and holds
// the rest back in order. The first session made is the shared one.
//
// The saved record: "FBUserId" (a 64-bit number), "FBSessionKey" (text) and "FBSessionExpires"
// (a date) in the user defaults; the session secret in the keychain, never in the defaults.
#pragma once

#include "FBLink/FBEndpoints.h"

#include "objects/Object.h"
#include "objects/Ref.h"
#include "runloop/RunLoop.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class FBRequest;
class FBSession;

// Told of logins and logouts, on the main thread.
class FBSessionDelegate {
public:
    virtual ~FBSessionDelegate() = default;
    virtual void sessionDidLogin(FBSession& session, uint64_t uid) = 0;
    virtual void sessionDidNotLogin(FBSession&) {}
    virtual void sessionWillLogout(FBSession&, uint64_t /*uid*/) {}
    virtual void sessionDidLogout(FBSession&) {}
};

class FBSession final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kMaxBurstRequests = 3;
    static constexpr int64_t kBurstMicros = 2'000'000;
    // Where the saved record lives.
    static constexpr const char* kUserIdKey = "FBUserId";
    static constexpr const char* kSessionKeyKey = "FBSessionKey";
    static constexpr const char* kSessionSecretKey = "FBSessionSecret";
    static constexpr const char* kSessionExpiresKey = "FBSessionExpires";
    static constexpr const char* kKeychainDomain = "FBLink";

    // A session for the application key with the proxy URL (or the application secret); the
    // delegate (borrowed, may be null) is told of logins and logouts.
    static platform::Ref<FBSession> sessionForApplication(const std::string& key, const std::string& getSessionProxy,
                                                          FBSessionDelegate* delegate);
    static platform::Ref<FBSession> sessionForApplicationWithSecret(const std::string& key, const std::string& secret,
                                                                    FBSessionDelegate* delegate);
    // The shared session (borrowed), or null.
    static FBSession* session();
    static void setSession(FBSession* session);

    // No user, no session. Timers run on the loop (borrowed) and time is read from its clock.
    FBSession(std::string key, std::optional<std::string> secret, std::optional<std::string> getSessionProxy,
              platform::RunLoop& loop = platform::RunLoop::main());
    ~FBSession() override;

    void addDelegate(FBSessionDelegate* delegate);
    void removeDelegate(FBSessionDelegate* delegate);

    const std::string& apiKey() const { return m_sApiKey; }
    const std::optional<std::string>& apiSecret() const { return m_apiSecret; }
    const std::optional<std::string>& getSessionProxy() const { return m_getSessionProxy; }
    uint64_t uid() const { return m_nUid; }
    const std::optional<std::string>& sessionKey() const { return m_sessionKey; }
    const std::optional<std::string>& sessionSecret() const { return m_sessionSecret; }
    // Seconds since 1970; none for a session that does not expire.
    const std::optional<double>& expirationDate() const { return m_expirationDate; }
    bool isConnected() const { return m_sessionKey.has_value(); }

    const FBEndpoints& endpoints() const { return m_endpoints; }
    std::string apiURL() const { return m_endpoints.apiURL(); }
    std::string apiSecureURL() const { return m_endpoints.apiSecureURL(); }
    platform::Clock& clock() const { return m_pLoop->clock(); }
    platform::RunLoop& loop() const { return *m_pLoop; }

    // Stores the session and saves it.
    void begin(uint64_t uid, std::optional<std::string> sessionKey, std::optional<std::string> sessionSecret,
               std::optional<double> expires);
    // Restores the saved session and tells the delegates of the login; false when there is none
    // or it has expired (an expired record is removed).
    bool resume();
    // Tells the delegates (when there was a session), removes the login host's cookies, forgets
    // the session and its saved record.
    void logout();
    // Tells the delegates that no login happened (only while not connected).
    void cancelLogin();
    // Removes every cookie the login host would be sent (its session's too, set on its parent
    // domain) and nothing else.
    void deleteFacebookCookies();
    void save();
    void unsave();

    // Sends the request now or, past the burst, holds it back until the throttle lets it go.
    void send(FBRequest* request);
    // The throttle: true when the request was started; false when it was held back (and, with
    // enqueue, queued).
    bool performRequest(FBRequest* request, bool enqueue);
    // Takes a held-back request out of the queue (it is then never sent).
    void dequeue(FBRequest& request);
    size_t queuedRequests() const { return m_requestQueue.size(); }

private:
    void flushRequestQueue();
    void startFlushTimer();
    std::vector<FBSessionDelegate*> delegatesCopy() const { return m_delegates; }

    std::vector<FBSessionDelegate*> m_delegates;      // borrowed, never retained
    std::string m_sApiKey;
    std::optional<std::string> m_apiSecret;
    std::optional<std::string> m_getSessionProxy;
    uint64_t m_nUid = 0;
    std::optional<std::string> m_sessionKey;
    std::optional<std::string> m_sessionSecret;
    std::optional<double> m_expirationDate;           // seconds since 1970
    std::deque<platform::Ref<FBRequest>> m_requestQueue;  // held back, in the order sent
    std::optional<int64_t> m_lastRequestTime;         // monotonic microseconds: the burst's start
    int m_nRequestBurstCount = 0;
    platform::RunLoop::TimerId m_requestTimer = 0;    // the pending flush, 0 for none
    platform::RunLoop* m_pLoop;                       // borrowed
    FBEndpoints m_endpoints;
};
