// The request pipe of the presence connection: a signed API request handed to it goes out over
// the presence session as a SEND frame, and its reply comes back as a MESSAGE frame that is fed
// to the request's connection delegate as if a URL connection had delivered it.
//
// Threads: a request is handed over (add) on the caller's thread, which must run a loop, and the
// caller's delegate always hears on that loop, never before add returns, and never after the
// connection handed back was cancelled or destroyed. Everything else runs on the presence
// thread: sending, replies, time-outs, and the requests that are not piped but started as plain
// connections there. The table of waiting requests is shared by the two under a lock.
#pragma once

#include "runloop/RunLoop.h"
#include "url/UrlLoader.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class VRPresencePipe : public std::enable_shared_from_this<VRPresencePipe> {
public:
    // One request handed to the pipe.
    struct Request;

    VRPresencePipe() = default;
    VRPresencePipe(const VRPresencePipe&) = delete;
    VRPresencePipe& operator=(const VRPresencePipe&) = delete;

    // The presence thread's loop (borrowed): set before the first request is added, cleared by
    // close() on that thread before it ends.
    void attach(platform::RunLoop& presenceLoop);

    // Caller's thread. Keeps the request under the id and answers the connection the caller
    // holds for it; null (nothing kept) when no presence thread is attached.
    std::unique_ptr<platform::UrlConnection> add(const std::string& id, const platform::UrlRequest& request,
                                                 platform::UrlConnectionDelegate& delegate);
    // Requests kept and not yet answered, failed or started as plain connections.
    size_t waitingCount() const;

    // Presence thread.
    // The waiting request of that id, or null.
    std::shared_ptr<Request> find(const std::string& id) const;
    static const platform::UrlRequest& urlRequestOf(const Request& request);
    // The request went out: it fails with the time-out error when no reply has come after its
    // request's time-out (on the presence loop's clock).
    void sent(const std::shared_ptr<Request>& request);
    // The reply of the waiting request of that id: its response with the status, the bytes and
    // the end of loading reach the caller, and the request is no longer waiting. False (nothing
    // done) for an id that is not waiting.
    bool answer(const std::string& id, int status, std::string bytes);
    // Starts the request as a plain connection on the presence thread's loop; its reply reaches
    // the caller through it. It is no longer waiting.
    void startPlainConnection(const std::shared_ptr<Request>& request);
    // The request fails with that code and is no longer waiting.
    void fail(const std::shared_ptr<Request>& request, platform::UrlErrorCode code);
    // Every waiting request fails with that code (the session they went out on ended).
    void failWaiting(platform::UrlErrorCode code);
    // The presence thread ends: every waiting request and every plain connection fails with the
    // lost-connection error, and nothing more is sent to the presence loop.
    void close();

    // The text a request's body travels as: empty for no body; the text of a body that is UTF-8;
    // for a multipart body (its first line, with the bytes 0x00 and 0x80 to 0xFF read as "_",
    // begins with "--"), the parts between its boundary lines as text, a part that is not UTF-8
    // standing as "\r<its header text>\r<<N bytes>>\r"; otherwise "<<N bytes>>" of the whole body.
    static std::string stringFromStreamData(const std::string& body);

private:
    class Connection;
    friend class Connection;

    std::shared_ptr<Request> take(const std::string& id);
    void forget(const std::shared_ptr<Request>& request);
    void failOnPresenceThread(const std::shared_ptr<Request>& request, platform::UrlErrorCode code);
    void plainConnectionEnded(const std::shared_ptr<Request>& request);

    mutable std::mutex m_mutex;  // guards the two below
    std::map<std::string, std::shared_ptr<Request>> m_waiting;
    platform::RunLoop* m_pPresenceLoop = nullptr;  // borrowed; null before attach and after close

    // Presence thread only.
    std::set<std::shared_ptr<Request>> m_plainConnections;  // started and not yet ended
};
