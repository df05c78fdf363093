// URL connections: a delegate told of responses, data, the end or a failure, and the loader
// interface that starts them (libcurl or a scripted fake).
#pragma once

#include "runloop/RunLoop.h"
#include "url/UrlTypes.h"

#include <memory>
#include <optional>
#include <string_view>

namespace platform {

class UrlConnection;

// Told about one connection, on the run loop of the loader that started it. After didFinishLoading
// or didFail nothing more arrives; after the connection is cancelled or destroyed nothing arrives
// at all. A delegate may cancel or destroy its connection from inside any of these calls.
class UrlConnectionDelegate {
public:
    virtual ~UrlConnectionDelegate() = default;
    // Once per final status line. Redirects are not followed: a 3xx arrives here as the response.
    // A connection may deliver a second response (after a challenge was answered); its body then
    // replaces the first one's.
    virtual void didReceiveResponse(UrlConnection& connection, const UrlResponse& response) = 0;
    virtual void didReceiveData(UrlConnection& connection, std::string_view bytes) = 0;
    virtual void didFinishLoading(UrlConnection& connection) = 0;
    virtual void didFail(UrlConnection& connection, const UrlError& error) = 0;
    // A Basic challenge: a credential makes the connection send the request again with it. Only
    // the first challenge of a connection is offered; a repeated 401, or none given, arrives as
    // the response.
    virtual std::optional<UrlCredential> credentialForChallenge(UrlConnection&, const AuthChallenge&)
    {
        return std::nullopt;
    }
};

// One running request. Destroying it cancels it.
class UrlConnection {
public:
    virtual ~UrlConnection() = default;
    // Stops the request; the delegate hears nothing more. Idempotent.
    virtual void cancel() = 0;
    virtual bool isRunning() const = 0;
    virtual const UrlRequest& request() const = 0;
};

class UrlLoader {
public:
    virtual ~UrlLoader() = default;
    // Starts the request at once; the delegate (borrowed, must outlive the connection or cancel
    // it) is told on this loader's run loop. Never calls the delegate before returning.
    virtual std::unique_ptr<UrlConnection> start(const UrlRequest& request, UrlConnectionDelegate& delegate) = 0;
    // Sends the request and blocks the calling thread until the reply or an error.
    virtual UrlResult sendSynchronous(const UrlRequest& request) = 0;

    // The loader for connections started on this thread: the installed one (a test's fake), else
    // the libcurl loader of this thread's RunLoop::current(), which that loop owns and destroys
    // with itself (connections still held then are cut off and report nothing more).
    static UrlLoader& forCurrentThread();
    // Installs a loader for every thread (borrowed); null restores the real ones. Returns the
    // previous one.
    static UrlLoader* install(UrlLoader* loader);

    // Runs the calling thread's loop in real time until no connection of the thread's own libcurl
    // loader runs, for maxMicros at most; true when none runs (also with a loader installed in its
    // place). For a host whose clock stands still between frames (a virtual clock): a reply then
    // arrives at the same frame whatever the server's speed.
    static bool awaitRunningConnections(int64_t maxMicros);
};

} // namespace platform
