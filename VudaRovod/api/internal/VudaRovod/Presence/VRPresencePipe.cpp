// The request pipe's table, its hand-overs between the caller's loop and the presence loop, and
// the body text of a piped request.
#include "Presence/VRPresencePipe.h"

#include "Presence/VRPresenceHTTPResponse.h"

#include "Common/VRUtf8.h"

#include <functional>
#include <string_view>
#include <vector>

// Carries a request from the caller's loop to the presence loop and its outcome back. An entry
// waits in a table under its id; a reply, a time-out, a failure, a cancel or a plain start removes
// it under the lock, and whichever removes it first decides what happens next. Outcomes are posted
// to the caller's loop, where the handle the caller holds is checked again before the delegate
// hears of them. Handle and delegate pointers are touched on the caller's thread only, timers and
// plain connections on the presence thread only, so these fields need no lock.
struct VRPresencePipe::Request final : platform::UrlConnectionDelegate, std::enable_shared_from_this<Request> {
    Request(std::string id, platform::UrlRequest request, platform::UrlConnectionDelegate& delegate,
            platform::RunLoop& callerLoop)
        : m_sId(std::move(id)), m_request(std::move(request)), m_callerLoop(callerLoop), m_pDelegate(&delegate)
    {
    }

    // Runs the step on the caller's loop, unless the caller has let the connection go by then.
    void toCaller(std::function<void(Request&)> step)
    {
        // The posted step owns the entry, which may have left the table by the time it runs. The
        // handle is tested then and not now, on the thread that clears it.
        m_callerLoop.post([self = shared_from_this(), step = std::move(step)] {
            if (self->m_pConnection != nullptr)
                step(*self);
        });
    }
    void deliverReply(platform::UrlResponse response, std::string bytes)
    {
        toCaller([response = std::move(response), bytes = std::move(bytes)](Request& r) {
            r.m_pDelegate->didReceiveResponse(*r.m_pConnection, response);
            // The delegate may cancel or destroy its connection inside any report, which nulls the
            // handle, so it is tested again before each further one.
            if (r.m_pConnection == nullptr)
                return;
            r.m_pDelegate->didReceiveData(*r.m_pConnection, bytes);
            if (r.m_pConnection == nullptr)
                return;
            // Set before the report, so that isRunning() is already false inside the delegate's
            // didFinishLoading.
            r.m_bEnded = true;
            r.m_pDelegate->didFinishLoading(*r.m_pConnection);
        });
    }
    void deliverFailure(const platform::UrlError& error)
    {
        toCaller([error](Request& r) {
            r.m_bEnded = true;
            r.m_pDelegate->didFail(*r.m_pConnection, error);
        });
    }

    // A plain connection's reports, on the presence thread, carried over to the caller.
    void didReceiveResponse(platform::UrlConnection&, const platform::UrlResponse& response) override
    {
        toCaller([response](Request& r) { r.m_pDelegate->didReceiveResponse(*r.m_pConnection, response); });
    }
    void didReceiveData(platform::UrlConnection&, std::string_view bytes) override
    {
        // The view is copied because the step runs later on another thread, when the loader's
        // buffer may be gone.
        toCaller([bytes = std::string(bytes)](Request& r) { r.m_pDelegate->didReceiveData(*r.m_pConnection, bytes); });
    }
    void didFinishLoading(platform::UrlConnection&) override
    {
        toCaller([](Request& r) {
            r.m_bEnded = true;
            r.m_pDelegate->didFinishLoading(*r.m_pConnection);
        });
        // The caller's last step is queued first. The temporary pointer made here keeps this entry
        // alive while the pipe drops its own.
        m_pPipe->plainConnectionEnded(shared_from_this());
    }
    void didFail(platform::UrlConnection&, const platform::UrlError& error) override
    {
        deliverFailure(error);
        m_pPipe->plainConnectionEnded(shared_from_this());
    }

    const std::string m_sId;
    const platform::UrlRequest m_request;
    platform::RunLoop& m_callerLoop;  // borrowed; the caller's loop outlives its connections

    // The caller's thread only.
    platform::UrlConnectionDelegate* m_pDelegate;      // borrowed; meaningful while m_pConnection is set
    platform::UrlConnection* m_pConnection = nullptr;  // the caller's handle; null once cancelled or destroyed
    bool m_bEnded = false;                             // the end of loading or a failure was delivered

    // The presence thread only.
    platform::RunLoop::TimerId m_nTimeout = 0;         // the reply's time-out, while one runs
    std::unique_ptr<platform::UrlConnection> m_pPlain; // a request started as a plain connection
    VRPresencePipe* m_pPipe = nullptr;                 // borrowed, while the plain connection runs
};

// What the caller holds: cancelling it (or destroying it) stops every later report.
class VRPresencePipe::Connection final : public platform::UrlConnection {
public:
    Connection(std::shared_ptr<VRPresencePipe> pipe, std::shared_ptr<Request> request)
        : m_pPipe(std::move(pipe)), m_pRequest(std::move(request))
    {
        // This runs inside add on the caller's thread. A reply that comes in meanwhile is only
        // queued on that thread's loop, so its step finds the handle set.
        m_pRequest->m_pConnection = this;
    }
    ~Connection() override { cancel(); }

    void cancel() override
    {
        // A second cancel, such as the destructor's after an explicit one, stops here, so forget
        // runs once for a connection.
        if (m_pRequest->m_pConnection != this)
            return;
        m_pRequest->m_pConnection = nullptr;
        m_pRequest->m_pDelegate = nullptr;
        m_pPipe->forget(m_pRequest);
    }
    bool isRunning() const override { return m_pRequest->m_pConnection == this && !m_pRequest->m_bEnded; }
    const platform::UrlRequest& request() const override { return m_pRequest->m_request; }

private:
    std::shared_ptr<VRPresencePipe> m_pPipe;
    std::shared_ptr<Request> m_pRequest;
};

namespace {

void stopTimer(platform::RunLoop& loop, platform::RunLoop::TimerId& timer)
{
    // 0 stands for no timer; clearing the caller's variable keeps a timer from being cancelled
    // twice.
    if (timer != 0) {
        loop.cancelTimer(timer);
        timer = 0;
    }
}

} // namespace

void VRPresencePipe::attach(platform::RunLoop& presenceLoop)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pPresenceLoop = &presenceLoop;
}

std::unique_ptr<platform::UrlConnection> VRPresencePipe::add(const std::string& id, const platform::UrlRequest& request,
                                                             platform::UrlConnectionDelegate& delegate)
{
    auto entry = std::make_shared<Request>(id, request, delegate, platform::RunLoop::current());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked under the lock that also covers the insertion: the entry is either in the table
        // when close() empties it, or never gets in.
        if (m_pPresenceLoop == nullptr)
            return nullptr;
        m_waiting[id] = entry;
    }
    return std::make_unique<Connection>(shared_from_this(), std::move(entry));
}

size_t VRPresencePipe::waitingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting.size();
}

std::shared_ptr<VRPresencePipe::Request> VRPresencePipe::find(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_waiting.find(id);
    return it != m_waiting.end() ? it->second : nullptr;
}

const platform::UrlRequest& VRPresencePipe::urlRequestOf(const Request& request)
{
    return request.m_request;
}

std::shared_ptr<VRPresencePipe::Request> VRPresencePipe::take(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_waiting.find(id);
    if (it == m_waiting.end())
        return nullptr;
    std::shared_ptr<Request> entry = std::move(it->second);
    m_waiting.erase(it);
    return entry;
}

void VRPresencePipe::forget(const std::shared_ptr<Request>& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_waiting.find(request->m_sId);
    // The entry itself is compared, as the id may meanwhile stand for another request, which must
    // stay.
    if (it != m_waiting.end() && it->second == request)
        m_waiting.erase(it);
    // The presence thread lets go of its side; after close() it has none left.
    if (m_pPresenceLoop != nullptr) {
        // Timer and plain connection may be touched on the presence thread only, so their release
        // is posted there. A cancel that arrives while startPlainConnection is running is
        // therefore handled after it, once m_pPlain is set. Posting under the lock keeps close()
        // from clearing the loop in between.
        m_pPresenceLoop->post([self = shared_from_this(), request, loop = m_pPresenceLoop] {
            stopTimer(*loop, request->m_nTimeout);
            if (request->m_pPlain) {
                request->m_pPlain.reset();
                self->m_plainConnections.erase(request);
            }
        });
    }
}

void VRPresencePipe::sent(const std::shared_ptr<Request>& request)
{
    // A request without a positive time-out gets no timer and waits until a reply, a failure or a
    // cancel.
    const int64_t timeout = request->m_request.m_nTimeoutMicros;
    if (timeout <= 0)
        return;
    platform::RunLoop& loop = platform::RunLoop::current();
    stopTimer(loop, request->m_nTimeout);
    request->m_nTimeout = loop.callAfter(timeout, [self = shared_from_this(), request] {
        // The timer has fired, so its id is cleared before anything could try to cancel it.
        request->m_nTimeout = 0;
        const std::shared_ptr<Request> entry = self->take(request->m_sId);
        if (entry == request)
            request->deliverFailure(platform::UrlError::make(platform::UrlErrorCode::TimedOut));
    });
}

bool VRPresencePipe::answer(const std::string& id, int status, std::string bytes)
{
    const std::shared_ptr<Request> entry = take(id);
    // A reply that comes after the time-out or a cancel finds no entry and is dropped here.
    if (!entry)
        return false;
    stopTimer(platform::RunLoop::current(), entry->m_nTimeout);
    // Handed on by value as a plain UrlResponse, so only the base part reaches the caller; the
    // status travels in its m_nStatus.
    entry->deliverReply(VRPresenceHTTPResponse(status), std::move(bytes));
    return true;
}

void VRPresencePipe::startPlainConnection(const std::shared_ptr<Request>& request)
{
    if (take(request->m_sId) != request)
        return;  // cancelled meanwhile
    request->m_pPipe = this;
    // The loader gets the entry as a bare reference, so the set must hold it for as long as the
    // plain connection runs. Both this and m_pPipe are in place before the start because the end
    // of loading relies on them.
    m_plainConnections.insert(request);
    request->m_pPlain = platform::UrlLoader::forCurrentThread().start(request->m_request, *request);
}

void VRPresencePipe::plainConnectionEnded(const std::shared_ptr<Request>& request)
{
    // Let go of it here, inside its last report: it belongs to the presence thread's loader.
    request->m_pPlain.reset();
    m_plainConnections.erase(request);
}

void VRPresencePipe::fail(const std::shared_ptr<Request>& request, platform::UrlErrorCode code)
{
    if (take(request->m_sId) != request)
        return;
    failOnPresenceThread(request, code);
}

void VRPresencePipe::failOnPresenceThread(const std::shared_ptr<Request>& request, platform::UrlErrorCode code)
{
    stopTimer(platform::RunLoop::current(), request->m_nTimeout);
    request->deliverFailure(platform::UrlError::make(code));
}

void VRPresencePipe::failWaiting(platform::UrlErrorCode code)
{
    std::map<std::string, std::shared_ptr<Request>> waiting;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Emptying the table in one swap lets the failures be posted without the lock. A request
        // added after it is untouched and waits for a later session.
        waiting.swap(m_waiting);
    }
    for (const auto& [id, request] : waiting)
        failOnPresenceThread(request, code);
}

void VRPresencePipe::close()
{
    std::map<std::string, std::shared_ptr<Request>> waiting;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared in the same locked step as the swap, so no request can be added between the two
        // and be left without an answer.
        m_pPresenceLoop = nullptr;
        waiting.swap(m_waiting);
    }
    for (const auto& [id, request] : waiting)
        failOnPresenceThread(request, platform::UrlErrorCode::NetworkConnectionLost);
    // A plain connection would be cut off with the presence loop and never report again.
    std::set<std::shared_ptr<Request>> plain;
    plain.swap(m_plainConnections);
    for (const std::shared_ptr<Request>& request : plain) {
        request->m_pPlain.reset();
        request->deliverFailure(platform::UrlError::make(platform::UrlErrorCode::NetworkConnectionLost));
    }
}

std::string VRPresencePipe::stringFromStreamData(const std::string& body)
{
    if (body.empty())
        return std::string();
    // This comes before the multipart test, so a multipart body that is UTF-8 throughout is
    // returned unchanged.
    if (VRIsValidUtf8(body))
        return body;
    std::string copy = body;
    // Bytes are replaced one for one, so an offset found in the copy is valid in the body too.
    for (char& c : copy) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x00 || byte >= 0x80)
            c = '_';
    }
    const std::string bytesText = "<<" + std::to_string(body.size()) + " bytes>>";
    const size_t firstLineEnd = copy.find("\r\n");
    if (firstLineEnd == std::string::npos || copy.compare(0, 2, "--") != 0)
        return bytesText;
    // The boundary keeps its leading "--" and so is never empty, which makes start move forward on
    // each turn and the loop end.
    const std::string boundary = copy.substr(0, firstLineEnd);
    std::string text;
    size_t start = 0;
    for (;;) {
        // The first turn finds the boundary at 0 and has an empty part; the last finds none and
        // takes the rest, such as the "--" after the closing boundary.
        const size_t end = copy.find(boundary, start);
        const size_t length = (end == std::string::npos ? copy.size() : end) - start;
        const std::string_view part(body.data() + start, length);
        if (VRIsValidUtf8(part)) {
            text.append(part);
        } else {
            const std::string_view sanitized(copy.data() + start, length);
            const size_t headerEnd = sanitized.find("\r\n\r\n");
            // Without a blank line the header is empty and the whole part is counted as bytes.
            const std::string_view header = headerEnd == std::string::npos ? std::string_view() : sanitized.substr(0, headerEnd);
            text += "\r";
            text.append(header);
            // The count covers all after the header text, line breaks included: a part of "\r\nA:
            // b", a blank line's 4 bytes, 10 data bytes and a closing "\r\n" is 22 long, its
            // header 6, so it reads "<<16 bytes>>".
            text += "\r<<" + std::to_string(length - header.size()) + " bytes>>\r";
        }
        if (end == std::string::npos)
            break;
        text += boundary;
        start = end + boundary.size();
    }
    return text;
}
