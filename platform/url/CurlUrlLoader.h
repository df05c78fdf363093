// The real URL loader: libcurl's multi interface driven by one run loop's descriptor watches and timers.
#pragma once

#include "url/UrlLoader.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace platform {

// Connections started here run on the loader's run loop (borrowed): their sockets are watched
// and their time-outs timed by it, on its clock. HTTPS verifies certificates against the system
// store, plus the certificates added with addTrustedCertificates(). Start, cancel and destroy
// connections on the loop's thread; proxies named in the environment are honoured (their answer
// to CONNECT never reaches the delegate; a refused tunnel is CannotConnectToHost). The idle
// time-out counts sent and received bytes as progress; a request's deadline, when it sets one,
// bounds it as a whole (timed on the loop's clock, from start()), a body that keeps arriving
// included: it is looked at as the body is taken, between slices of its decoding. A failed name
// lookup is NotConnectedToInternet when reachability says the host cannot be reached, else
// CannotFindHost.
// Handles may outlive the loader: they are cut off then and report nothing. A reply body longer
// than kMaxBodyBytes (announced or arriving, decoded) fails with DataLengthExceedsMaximum.
// Requests ask for gzip and deflate; such bodies reach the delegate decoded, their headers as
// they came. A reply that cannot be read whole is BadServerResponse: two different lengths, an
// interim reply and nothing after it, a compressed body damaged, cut short or followed by other
// bytes, or one in a coding never asked for.
class CurlUrlLoader final : public UrlLoader {
public:
    // The longest reply body taken, in bytes: a server that never ends its reply cannot fill the
    // memory of whoever collects it.
    static constexpr int64_t kMaxBodyBytes = int64_t(64) << 20;
    // The deadline of a synchronous send that sets none, or its idle time-out when that is longer:
    // the calling thread is blocked, so the request must end whatever the server does.
    static constexpr int64_t kDefaultSynchronousDeadlineMicros = 60'000'000;

    explicit CurlUrlLoader(RunLoop& loop);
    ~CurlUrlLoader() override;  // cancels every running connection

    std::unique_ptr<UrlConnection> start(const UrlRequest& request, UrlConnectionDelegate& delegate) override;
    UrlResult sendSynchronous(const UrlRequest& request) override;

    // Trusts the PEM certificates of that file besides the system store, for every later request
    // of every loader (a test's own authority, say). An empty path trusts the system store alone.
    static void addTrustedCertificates(const std::string& pemPath);

    size_t runningCount() const;
    // True for names under the reserved test domains ".example" and ".invalid" (RFC 2606), which
    // fail at once with CannotFindHost without asking a resolver.
    static bool isReservedHost(const std::string& host);
    RunLoop& loop() const { return *m_pLoop; }

    struct Transfer;  // one connection's state, shared with its handle

private:
    class Connection;
    friend class Connection;

    void add(const std::shared_ptr<Transfer>& transfer);
    // Takes the transfer off curl; its deadline goes too, unless it is only being sent again.
    void remove(Transfer& transfer, bool keepDeadline = false);
    void cancelTransfer(Transfer& transfer);
    void socketAction(int fd, int events);
    void serviceAllSockets();
    void dispatch();
    void finishTransfer(const std::shared_ptr<Transfer>& transfer, int curlCode);
    void armIdleTimer(const std::shared_ptr<Transfer>& transfer);
    void armDeadline(const std::shared_ptr<Transfer>& transfer);
    static int onSocket(void* easy, int fd, int what, void* loader, void* socketData);
    static int onTimer(void* multi, long timeoutMs, void* loader);

    RunLoop* m_pLoop;         // borrowed
    void* m_pMulti;           // CURLM*, owned
    RunLoop::TimerId m_nCurlTimer = 0;
    std::map<int, RunLoop::WatchId> m_sockets;                   // curl's sockets and their watches
    std::map<void*, std::shared_ptr<Transfer>> m_transfers;      // by CURL* easy handle
    std::set<Transfer*> m_handled;  // transfers whose caller's handle still exists, running or not
    bool m_bDispatching = false;
};

} // namespace platform
