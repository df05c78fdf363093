// libcurl's multi interface on a run loop. Curl's callbacks only record what happened; the
// delegate is told afterwards, outside curl, so that it may cancel, destroy or start connections.
#include "url/CurlUrlLoader.h"

#include "reachability/Reachability.h"
#include "url/ContentDecoder.h"

#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex g_trustMutex;
std::string g_sExtraCertificates;  // PEM file trusted besides the system store; guarded by g_trustMutex

void initCurlOnce()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string_view trimLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

UrlError mapCurlError(CURLcode code, long osErrno, const char* detail)
{
    UrlErrorCode mapped = UrlErrorCode::Unknown;
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        // No route out of the machine reads as "not connected"; a host that refuses or cannot
        // be reached as "cannot connect to host".
        mapped = (osErrno == ENETUNREACH || osErrno == ENETDOWN) ? UrlErrorCode::NotConnectedToInternet
                                                                 : UrlErrorCode::CannotConnectToHost;
        break;
    case CURLE_COULDNT_RESOLVE_HOST: mapped = UrlErrorCode::CannotFindHost; break;
    case CURLE_OPERATION_TIMEDOUT: mapped = UrlErrorCode::TimedOut; break;
    case CURLE_URL_MALFORMAT: mapped = UrlErrorCode::BadUrl; break;
    case CURLE_UNSUPPORTED_PROTOCOL: mapped = UrlErrorCode::UnsupportedUrl; break;
    case CURLE_PEER_FAILED_VERIFICATION: mapped = UrlErrorCode::ServerCertificateUntrusted; break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
        mapped = UrlErrorCode::SecureConnectionFailed;
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        mapped = UrlErrorCode::NetworkConnectionLost;
        break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        mapped = UrlErrorCode::BadServerResponse;
        break;
    case CURLE_FILESIZE_EXCEEDED: mapped = UrlErrorCode::DataLengthExceedsMaximum; break;
    default: break;
    }
    return UrlError::make(mapped, detail != nullptr && detail[0] != '\0' ? detail : curl_easy_strerror(code));
}

// A request that had no whole reply by its deadline (microseconds from its start).
UrlError deadlineError(int64_t deadline)
{
    char detail[64];
    std::snprintf(detail, sizeof(detail), "no whole reply within %.3g s", static_cast<double>(deadline) / 1e6);
    return UrlError::make(UrlErrorCode::TimedOut, detail);
}

// The realm of a Basic challenge, or nothing when the header offers no Basic scheme.
std::optional<std::string> basicRealm(const UrlResponse& response)
{
    for (const auto& [name, value] : response.m_headers) {
        if (!equalsIgnoringCase(name, "WWW-Authenticate"))
            continue;
        if (!startsWithIgnoringCase(value, "Basic"))
            continue;
        std::string realm;
        const size_t at = value.find("realm=");
        if (at != std::string::npos) {
            size_t begin = at + 6;
            const bool quoted = begin < value.size() && value[begin] == '"';
            if (quoted)
                ++begin;
            size_t end = value.find(quoted ? '"' : ',', begin);
            realm = value.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        }
        return realm;
    }
    return std::nullopt;
}

// The host part of a URL, lower-cased, or "" when it has none.
std::string hostOf(const std::string& url)
{
    std::string result;
    char* host = nullptr;
    CURLU* parsed = curl_url();
    if (parsed != nullptr && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        result = host;
        curl_free(host);
    }
    curl_url_cleanup(parsed);
    for (char& c : result)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return result;
}

// A failed name lookup means "not connected" when the host cannot be reached at all (no network),
// and "no such host" while the network is up.
UrlError lookupFailure(const std::string& url, UrlError error)
{
    const std::string host = hostOf(url);
    if (host.empty())
        return error;
    std::optional<uint32_t> flags = Reachability::forHost(host)->currentFlags();
    if (flags && (*flags & kReachabilityReachable) == 0)
        return UrlError::make(UrlErrorCode::NotConnectedToInternet, error.m_sDescription);
    return error;
}

} // namespace

struct CurlUrlLoader::Transfer {
    struct Event {
        bool m_bIsResponse;
        UrlResponse m_response;  // when m_bIsResponse
        std::string m_sData;     // otherwise
    };

    CurlUrlLoader* m_pLoader = nullptr;       // borrowed; null once the loader is gone
    UrlConnection* m_pHandle = nullptr;       // the caller's handle, borrowed
    UrlConnectionDelegate* m_pDelegate = nullptr;  // borrowed
    UrlRequest m_request;
    CURL* m_pEasy = nullptr;                  // owned
    curl_slist* m_pHeaders = nullptr;         // owned
    char m_errorText[CURL_ERROR_SIZE] = {};

    // Filled by curl's callbacks, drained by dispatch().
    std::deque<Event> m_events;
    UrlResponse m_current;                    // the response whose headers are arriving
    bool m_bInHeaders = false;
    std::optional<UrlResponse> m_pendingChallenge;  // a 401 held back until the transfer ends
    std::string m_sChallengeBody;
    bool m_bChallengeOffered = false;
    int64_t m_nLastActivity = 0;              // loop clock microseconds
    int64_t m_nDeadline = 0;                  // loop clock microseconds when the request's deadline passes; 0: none
    bool m_bPastDeadline = false;             // the body was stopped as it arrived past the deadline
    int64_t m_nBodyBytes = 0;                 // reply body bytes taken by this attempt, up to kMaxBodyBytes
    bool m_bBodyTooLong = false;              // the body went past kMaxBodyBytes: the transfer was stopped
    std::optional<std::string> m_sContentLength;  // the current response's length, as first announced
    std::string m_sBadReply;                  // why the reply was refused while it arrived
    std::unique_ptr<ContentDecoder> m_pDecoder;  // the final response's body coding
    bool m_bSawStatusLine = false;            // a status line arrived, interim or final
    bool m_bFinalResponse = false;            // a final response's headers ended
    curl_off_t m_nUploaded = 0;               // request body bytes sent so far
    RunLoop::TimerId m_nIdleTimer = 0;
    RunLoop::TimerId m_nDeadlineTimer = 0;

    bool m_bCurlDone = false;
    CURLcode m_curlResult = CURLE_OK;
    bool m_bRunning = false;
    bool m_bCancelled = false;

    ~Transfer()
    {
        if (m_pEasy != nullptr)
            curl_easy_cleanup(m_pEasy);
        curl_slist_free_all(m_pHeaders);
    }

    void touch()
    {
        if (m_pLoader != nullptr)
            m_nLastActivity = m_pLoader->loop().clock().monotonicMicros();
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        transfer->headerLine(std::string_view(data, size * count));
        return transfer->m_sBadReply.empty() ? size * count : 0;  // 0 stops the transfer
    }

    // Sent bytes count as progress too: a slow reader of a long upload is not idle.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
    {
        auto* transfer = static_cast<Transfer*>(self);
        if (uploaded != transfer->m_nUploaded) {
            transfer->m_nUploaded = uploaded;
            transfer->touch();
        }
        return 0;
    }

    // Whether the request's deadline has passed, looked at on the loop's clock.
    bool isPastDeadline() const
    {
        return m_nDeadline > 0 && m_pLoader != nullptr && m_pLoader->loop().clock().monotonicMicros() >= m_nDeadline;
    }

    // The body as it arrives, decoded; the limit counts decoded bytes. The deadline is looked at
    // before each piece is taken, and a compressed body is inflated a slice at a time (at most
    // ContentDecoder's 64 KB of output between two looks), so that no body, however far it
    // inflates, holds its connection past the deadline by more than one slice's work: the timer
    // of the deadline cannot fire while curl is inside this call.
    static size_t onData(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        const auto take = [transfer](std::string_view decoded) {
            if (transfer->isPastDeadline()) {
                transfer->m_bPastDeadline = true;
                return false;
            }
            if (static_cast<uint64_t>(transfer->m_nBodyBytes) + decoded.size() > static_cast<uint64_t>(kMaxBodyBytes)) {
                transfer->m_bBodyTooLong = true;
                return false;
            }
            transfer->m_nBodyBytes += static_cast<int64_t>(decoded.size());
            transfer->body(decoded);
            return true;
        };
        const bool taken = transfer->m_pDecoder ? transfer->m_pDecoder->feed(std::string_view(data, bytes), take)
                                                : take(std::string_view(data, bytes));
        if (taken)
            return bytes;
        if (!transfer->m_bBodyTooLong && !transfer->m_bPastDeadline)
            transfer->m_sBadReply = transfer->m_pDecoder->error();
        return 0;  // anything but the count given stops the transfer
    }

    void headerLine(std::string_view raw)
    {
        touch();
        const std::string_view line = trimLine(raw);
        if (startsWithIgnoringCase(line, "HTTP/")) {
            m_current = UrlResponse();
            m_current.m_sStatusLine = std::string(line);
            const size_t space = line.find(' ');
            int status = 0;
            for (size_t i = space == std::string_view::npos ? line.size() : space + 1;
                 i < line.size() && line[i] >= '0' && line[i] <= '9' && status < 1000; ++i)
                status = status * 10 + (line[i] - '0');
            m_current.m_nStatus = status;
            const char* url = nullptr;
            curl_easy_getinfo(m_pEasy, CURLINFO_EFFECTIVE_URL, &url);
            m_current.m_sUrl = url != nullptr ? url : m_request.m_sUrl;
            m_bInHeaders = true;
            m_bSawStatusLine = true;
            m_sContentLength.reset();
            return;
        }
        if (!m_bInHeaders)
            return;
        if (line.empty()) {
            m_bInHeaders = false;
            if (m_current.m_nStatus >= 100 && m_current.m_nStatus < 200)
                return;  // interim response; the final one follows
            m_bFinalResponse = true;
            const std::string* encoding = m_current.header("Content-Encoding");
            const std::optional<ContentDecoder::Coding> coding = ContentDecoder::codingOf(encoding);
            if (!coding) {
                m_sBadReply = "the reply is encoded as " + *encoding + ", which was not asked for";
                return;
            }
            m_pDecoder = std::make_unique<ContentDecoder>(*coding);
            if (m_current.m_nStatus == 401 && !m_bChallengeOffered && basicRealm(m_current)) {
                m_pendingChallenge = std::move(m_current);
                m_sChallengeBody.clear();
                return;
            }
            // A later response replaces an earlier held-back challenge.
            m_pendingChallenge.reset();
            m_events.push_back(Event{true, std::move(m_current), {}});
            return;
        }
        if ((line.front() == ' ' || line.front() == '\t') && !m_current.m_headers.empty()) {
            m_current.m_headers.back().second += ' ';
            m_current.m_headers.back().second += std::string(trimLine(line.substr(1)));
            return;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return;  // not a header; ignored
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        if (equalsIgnoringCase(line.substr(0, colon), "Content-Length"))
            checkContentLength(value);
        m_current.m_headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }

    // A reply that announces two different lengths cannot be framed: whichever length a reader
    // believes, another reader (a proxy, say) believes the other one, and the body is not what the
    // server meant. The same length repeated, in more headers or as a list, is one length.
    void checkContentLength(std::string_view value)
    {
        size_t start = 0;
        while (start <= value.size()) {
            const size_t comma = std::min(value.find(',', start), value.size());
            std::string_view length = trimSpaceAndTab(value.substr(start, comma - start));
            while (length.size() > 1 && length.front() == '0')
                length.remove_prefix(1);  // "05" announces 5 bytes too
            if (!m_sContentLength && !length.empty())
                m_sContentLength = std::string(length);
            else if (!length.empty() && *m_sContentLength != length)
                m_sBadReply = "the reply announces two different lengths (" + *m_sContentLength + " and " +
                              std::string(length) + " bytes)";
            start = comma + 1;
        }
    }

    void body(std::string_view bytes)
    {
        touch();
        if (m_pendingChallenge) {
            m_sChallengeBody.append(bytes);
            return;
        }
        if (!m_events.empty() && !m_events.back().m_bIsResponse)
            m_events.back().m_sData.append(bytes);
        else
            m_events.push_back(Event{false, {}, std::string(bytes)});
    }

    // Builds the easy handle for the request; false (with the error text) when curl refuses it.
    bool configure(std::optional<UrlCredential> credential)
    {
        if (m_pEasy == nullptr)
            m_pEasy = curl_easy_init();
        if (m_pEasy == nullptr)
            return false;
        CURL* easy = m_pEasy;
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorText);
        curl_easy_setopt(easy, CURLOPT_URL, m_request.m_sUrl.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // A proxy's answer to CONNECT is not the server's reply: the delegate never sees it.
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        // Compressed bodies are asked for and decoded here, not by libcurl, which takes a stream
        // cut short for a whole one: the delegate gets the body's own bytes and the headers as
        // they came (Content-Encoding and the encoded Content-Length included).
        curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        // A body announced longer than the limit fails before it starts; one that is not announced
        // is counted as it arrives (onData).
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
        m_nBodyBytes = 0;
        m_bBodyTooLong = false;
        m_bPastDeadline = false;
        m_sBadReply.clear();
        m_pDecoder.reset();
        m_bSawStatusLine = false;
        m_bFinalResponse = false;
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        {
            std::lock_guard<std::mutex> lock(g_trustMutex);
            if (!g_sExtraCertificates.empty()) {
                curl_easy_setopt(easy, CURLOPT_CAINFO, g_sExtraCertificates.c_str());
                curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
            }
        }
        const std::string& method = m_request.m_sMethod;
        const bool sendsBody = !m_request.m_sBody.empty() || method == "POST" || method == "PUT";
        if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (sendsBody) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.m_sBody.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, m_request.m_sBody.data());
            if (method != "POST")
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        curl_slist_free_all(m_pHeaders);
        m_pHeaders = nullptr;
        for (const auto& [name, value] : m_request.m_headers)
            m_pHeaders = curl_slist_append(m_pHeaders, (name + ": " + value).c_str());
        if (m_request.header("Expect") == nullptr)
            m_pHeaders = curl_slist_append(m_pHeaders, "Expect:");  // no 100-continue round trip
        if (m_request.header("Accept-Encoding") == nullptr)
            m_pHeaders = curl_slist_append(m_pHeaders, (std::string("Accept-Encoding: ") + ContentDecoder::kAcceptEncoding).c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_pHeaders);
        if (credential) {
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(easy, CURLOPT_USERNAME, credential->m_sUser.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, credential->m_sPassword.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        return true;
    }

    UrlError error() const
    {
        long osErrno = 0;
        curl_easy_getinfo(m_pEasy, CURLINFO_OS_ERRNO, &osErrno);
        long proxyStatus = 0;
        curl_easy_getinfo(m_pEasy, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
        if (proxyStatus != 0 && (proxyStatus < 200 || proxyStatus > 299)) {
            // The proxy refused the tunnel: the server was never reached.
            return UrlError::make(UrlErrorCode::CannotConnectToHost,
                                  "the proxy refused the tunnel with status " + std::to_string(proxyStatus));
        }
        if (!m_sBadReply.empty())
            return UrlError::make(UrlErrorCode::BadServerResponse, m_sBadReply);
        if (m_curlResult == CURLE_GOT_NOTHING && m_bSawStatusLine && !m_bFinalResponse)
            return UrlError::make(UrlErrorCode::BadServerResponse, "the server closed the connection after an interim reply");
        if (m_bBodyTooLong) {
            return UrlError::make(UrlErrorCode::DataLengthExceedsMaximum,
                                  "more than " + std::to_string(kMaxBodyBytes) + " bytes");
        }
        if (m_bPastDeadline)
            return deadlineError(m_request.m_nDeadlineMicros);
        UrlError error = mapCurlError(m_curlResult, osErrno, m_errorText);
        if (m_curlResult == CURLE_COULDNT_RESOLVE_HOST)
            error = lookupFailure(m_request.m_sUrl, std::move(error));
        return error;
    }
};

// The caller's handle; destroying it cancels the transfer.
class CurlUrlLoader::Connection final : public UrlConnection {
public:
    explicit Connection(std::shared_ptr<Transfer> transfer) : m_pTransfer(std::move(transfer)) {}
    ~Connection() override
    {
        cancel();
        if (m_pTransfer->m_pLoader != nullptr)
            m_pTransfer->m_pLoader->m_handled.erase(m_pTransfer.get());
    }

    void cancel() override
    {
        if (m_pTransfer->m_pLoader != nullptr)
            m_pTransfer->m_pLoader->cancelTransfer(*m_pTransfer);
        m_pTransfer->m_bCancelled = true;
        m_pTransfer->m_pHandle = nullptr;
    }
    bool isRunning() const override { return m_pTransfer->m_bRunning && !m_pTransfer->m_bCancelled; }
    const UrlRequest& request() const override { return m_pTransfer->m_request; }

private:
    std::shared_ptr<Transfer> m_pTransfer;
};

CurlUrlLoader::CurlUrlLoader(RunLoop& loop) : m_pLoop(&loop)
{
    initCurlOnce();
    m_pMulti = curl_multi_init();
    assert(m_pMulti != nullptr && "CurlUrlLoader.cpp: m_pMulti != nullptr");
    curl_multi_setopt(m_pMulti, CURLMOPT_SOCKETFUNCTION, &CurlUrlLoader::onSocket);
    curl_multi_setopt(m_pMulti, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_pMulti, CURLMOPT_TIMERFUNCTION, &CurlUrlLoader::onTimer);
    curl_multi_setopt(m_pMulti, CURLMOPT_TIMERDATA, this);
}

CurlUrlLoader::~CurlUrlLoader()
{
    auto transfers = m_transfers;
    for (auto& [easy, transfer] : transfers) {
        transfer->m_bCancelled = true;
        remove(*transfer);
        transfer->m_pLoader = nullptr;
    }
    // Handles that outlive the loader, finished or not, must not reach back into it.
    for (Transfer* transfer : m_handled)
        transfer->m_pLoader = nullptr;
    m_handled.clear();
    for (auto& [fd, watch] : m_sockets)
        m_pLoop->unwatch(watch);
    if (m_nCurlTimer != 0)
        m_pLoop->cancelTimer(m_nCurlTimer);
    curl_multi_cleanup(m_pMulti);
}

void CurlUrlLoader::addTrustedCertificates(const std::string& pemPath)
{
    std::lock_guard<std::mutex> lock(g_trustMutex);
    g_sExtraCertificates = pemPath;
}

size_t CurlUrlLoader::runningCount() const
{
    return m_transfers.size();
}

std::unique_ptr<UrlConnection> CurlUrlLoader::start(const UrlRequest& request, UrlConnectionDelegate& delegate)
{
    assert(m_pLoop->isCurrentThread() && "CurlUrlLoader.cpp: m_pLoop->isCurrentThread()");
    auto transfer = std::make_shared<Transfer>();
    transfer->m_pLoader = this;
    transfer->m_pDelegate = &delegate;
    transfer->m_request = request;
    auto handle = std::make_unique<Connection>(transfer);
    transfer->m_pHandle = handle.get();
    m_handled.insert(transfer.get());
    if (isReservedHost(hostOf(request.m_sUrl))) {
        // Names under the reserved test domains never exist: answered at once, no resolver asked.
        m_pLoop->post([transfer] {
            if (!transfer->m_bCancelled && transfer->m_pHandle != nullptr)
                transfer->m_pDelegate->didFail(*transfer->m_pHandle, UrlError::make(UrlErrorCode::CannotFindHost, "reserved name"));
        });
        return handle;
    }
    if (!transfer->configure(std::nullopt)) {
        // Reported from the loop like any other failure, never before start() returns.
        m_pLoop->post([transfer] {
            if (!transfer->m_bCancelled && transfer->m_pHandle != nullptr)
                transfer->m_pDelegate->didFail(*transfer->m_pHandle, UrlError::make(UrlErrorCode::Unknown, "out of memory"));
        });
        return handle;
    }
    add(transfer);
    armDeadline(transfer);
    return handle;
}

void CurlUrlLoader::add(const std::shared_ptr<Transfer>& transfer)
{
    transfer->m_bRunning = true;
    transfer->m_bCurlDone = false;
    transfer->touch();
    m_transfers[transfer->m_pEasy] = transfer;
    curl_multi_add_handle(m_pMulti, transfer->m_pEasy);  // arms curl's timer, which kicks it off
    armIdleTimer(transfer);
}

void CurlUrlLoader::remove(Transfer& transfer, bool keepDeadline)
{
    if (!transfer.m_bRunning)
        return;
    transfer.m_bRunning = false;
    if (transfer.m_nIdleTimer != 0) {
        m_pLoop->cancelTimer(transfer.m_nIdleTimer);
        transfer.m_nIdleTimer = 0;
    }
    if (transfer.m_nDeadlineTimer != 0 && !keepDeadline) {
        m_pLoop->cancelTimer(transfer.m_nDeadlineTimer);
        transfer.m_nDeadlineTimer = 0;
    }
    curl_multi_remove_handle(m_pMulti, transfer.m_pEasy);
    m_transfers.erase(transfer.m_pEasy);  // may drop the last owner but the caller's
}

void CurlUrlLoader::cancelTransfer(Transfer& transfer)
{
    transfer.m_bCancelled = true;
    remove(transfer);
}

void CurlUrlLoader::armIdleTimer(const std::shared_ptr<Transfer>& transfer)
{
    const int64_t timeout = transfer->m_request.m_nTimeoutMicros > 0 ? transfer->m_request.m_nTimeoutMicros : 60'000'000;
    const int64_t idle = m_pLoop->clock().monotonicMicros() - transfer->m_nLastActivity;
    const int64_t wait = timeout - idle > 0 ? timeout - idle : 0;
    std::weak_ptr<Transfer> weak = transfer;
    transfer->m_nIdleTimer = m_pLoop->callAfter(wait, [this, weak, timeout] {
        auto held = weak.lock();
        if (!held || !held->m_bRunning || held->m_bCancelled)
            return;
        held->m_nIdleTimer = 0;
        if (m_pLoop->clock().monotonicMicros() - held->m_nLastActivity >= timeout) {
            // A loop held up longer than the time-out (a busy thread, a loaded machine) runs its due
            // timers before it looks at its sockets: bytes that wait there are progress, not silence.
            serviceAllSockets();
            if (!held->m_bRunning || held->m_bCancelled)
                return;
        }
        if (m_pLoop->clock().monotonicMicros() - held->m_nLastActivity < timeout) {
            armIdleTimer(held);  // there was progress since; wait for the rest
            return;
        }
        remove(*held);
        if (held->m_pHandle != nullptr)
            held->m_pDelegate->didFail(*held->m_pHandle, UrlError::make(UrlErrorCode::TimedOut));
    }, transfer.get());
}

void CurlUrlLoader::armDeadline(const std::shared_ptr<Transfer>& transfer)
{
    const int64_t deadline = transfer->m_request.m_nDeadlineMicros;
    if (deadline <= 0 || !transfer->m_bRunning)
        return;
    transfer->m_nDeadline = m_pLoop->clock().monotonicMicros() + deadline;
    std::weak_ptr<Transfer> weak = transfer;
    transfer->m_nDeadlineTimer = m_pLoop->callAfter(deadline, [this, weak, deadline] {
        auto held = weak.lock();
        if (!held)
            return;
        held->m_nDeadlineTimer = 0;
        if (!held->m_bRunning || held->m_bCancelled)
            return;
        remove(*held);
        if (held->m_pHandle != nullptr)
            held->m_pDelegate->didFail(*held->m_pHandle, deadlineError(deadline));
    }, transfer.get());
}

int CurlUrlLoader::onSocket(void*, int fd, int what, void* self, void*)
{
    auto* loader = static_cast<CurlUrlLoader*>(self);
    auto it = loader->m_sockets.find(fd);
    if (what == CURL_POLL_REMOVE) {
        if (it != loader->m_sockets.end()) {
            loader->m_pLoop->unwatch(it->second);
            loader->m_sockets.erase(it);
        }
        return 0;
    }
    unsigned events = 0;
    if (what & CURL_POLL_IN)
        events |= RunLoop::kReadable;
    if (what & CURL_POLL_OUT)
        events |= RunLoop::kWritable;
    if (it != loader->m_sockets.end()) {
        loader->m_pLoop->changeWatch(it->second, events);
        return 0;
    }
    loader->m_sockets[fd] = loader->m_pLoop->watch(fd, events, [loader, fd](unsigned happened) {
        int mask = 0;
        if (happened & RunLoop::kReadable)
            mask |= CURL_CSELECT_IN;
        if (happened & RunLoop::kWritable)
            mask |= CURL_CSELECT_OUT;
        if (happened & RunLoop::kError)
            mask |= CURL_CSELECT_ERR;
        loader->socketAction(fd, mask);
    });
    return 0;
}

int CurlUrlLoader::onTimer(void*, long timeoutMs, void* self)
{
    auto* loader = static_cast<CurlUrlLoader*>(self);
    if (loader->m_nCurlTimer != 0) {
        loader->m_pLoop->cancelTimer(loader->m_nCurlTimer);
        loader->m_nCurlTimer = 0;
    }
    if (timeoutMs >= 0) {
        loader->m_nCurlTimer = loader->m_pLoop->callAfter(static_cast<int64_t>(timeoutMs) * 1000, [loader] {
            loader->m_nCurlTimer = 0;
            loader->socketAction(CURL_SOCKET_TIMEOUT, 0);
        });
    }
    return 0;
}

void CurlUrlLoader::socketAction(int fd, int events)
{
    int running = 0;
    curl_multi_socket_action(m_pMulti, fd, events, &running);
    dispatch();
}

void CurlUrlLoader::serviceAllSockets()
{
    // No events given: curl checks each socket itself. The list is copied, as curl may close
    // sockets and open others meanwhile.
    std::vector<int> fds;
    for (const auto& [fd, watch] : m_sockets)
        fds.push_back(fd);
    for (int fd : fds) {
        int running = 0;
        curl_multi_socket_action(m_pMulti, fd, 0, &running);
    }
    dispatch();
}

void CurlUrlLoader::dispatch()
{
    if (m_bDispatching)
        return;  // the outer dispatch picks up whatever this one would have
    m_bDispatching = true;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_pMulti, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        auto it = m_transfers.find(message->easy_handle);
        if (it == m_transfers.end())
            continue;
        it->second->m_bCurlDone = true;
        it->second->m_curlResult = message->data.result;
    }
    std::vector<std::shared_ptr<Transfer>> transfers;
    for (auto& [easy, transfer] : m_transfers)
        transfers.push_back(transfer);
    for (auto& transfer : transfers) {
        while (!transfer->m_events.empty() && !transfer->m_bCancelled && transfer->m_pHandle != nullptr) {
            Transfer::Event event = std::move(transfer->m_events.front());
            transfer->m_events.pop_front();
            if (event.m_bIsResponse)
                transfer->m_pDelegate->didReceiveResponse(*transfer->m_pHandle, event.m_response);
            else
                transfer->m_pDelegate->didReceiveData(*transfer->m_pHandle, event.m_sData);
        }
        if (transfer->m_bCurlDone && transfer->m_bRunning && !transfer->m_bCancelled)
            finishTransfer(transfer, transfer->m_curlResult);
    }
    m_bDispatching = false;
}

void CurlUrlLoader::finishTransfer(const std::shared_ptr<Transfer>& transfer, int curlCode)
{
    if (curlCode == CURLE_OK && transfer->m_pendingChallenge) {
        AuthChallenge challenge;
        challenge.m_response = std::move(*transfer->m_pendingChallenge);
        transfer->m_pendingChallenge.reset();
        challenge.m_sScheme = "Basic";
        challenge.m_sRealm = basicRealm(challenge.m_response).value_or("");
        char* host = nullptr;
        CURLU* url = curl_url();
        if (url != nullptr && curl_url_set(url, CURLUPART_URL, transfer->m_request.m_sUrl.c_str(), 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            challenge.m_sHost = host;
            curl_free(host);
        }
        curl_url_cleanup(url);
        transfer->m_bChallengeOffered = true;
        std::optional<UrlCredential> credential =
            transfer->m_pDelegate->credentialForChallenge(*transfer->m_pHandle, challenge);
        if (transfer->m_bCancelled || !transfer->m_bRunning)
            return;
        if (credential) {
            remove(*transfer, true);
            transfer->configure(credential);
            add(transfer);
            return;
        }
        // Refused: the 401 is the answer.
        transfer->m_pDelegate->didReceiveResponse(*transfer->m_pHandle, challenge.m_response);
        if (transfer->m_bCancelled || transfer->m_pHandle == nullptr)
            return;
        if (!transfer->m_sChallengeBody.empty())
            transfer->m_pDelegate->didReceiveData(*transfer->m_pHandle, transfer->m_sChallengeBody);
        if (transfer->m_bCancelled || transfer->m_pHandle == nullptr)
            return;
    }
    remove(*transfer);
    if (curlCode == CURLE_OK && !transfer->m_bFinalResponse) {
        // The connection closed in the middle of the headers, or after an interim reply alone.
        transfer->m_pDelegate->didFail(*transfer->m_pHandle,
                                       UrlError::make(UrlErrorCode::BadServerResponse, "the reply ended before its headers did"));
    } else if (curlCode == CURLE_OK && transfer->m_pDecoder && !transfer->m_pDecoder->finish()) {
        transfer->m_pDelegate->didFail(*transfer->m_pHandle,
                                       UrlError::make(UrlErrorCode::BadServerResponse, transfer->m_pDecoder->error()));
    } else if (curlCode == CURLE_OK) {
        transfer->m_pDelegate->didFinishLoading(*transfer->m_pHandle);
    } else {
        transfer->m_pDelegate->didFail(*transfer->m_pHandle, transfer->error());
    }
}

namespace {

// Collects one connection's reply for a synchronous send and stops the private loop at its end.
class SynchronousReply final : public UrlConnectionDelegate {
public:
    explicit SynchronousReply(RunLoop& loop) : m_pLoop(&loop) {}

    void didReceiveResponse(UrlConnection&, const UrlResponse& response) override
    {
        m_result.m_response = response;
        m_result.m_sBody.clear();  // a later response's body replaces an earlier one's
    }
    void didReceiveData(UrlConnection&, std::string_view bytes) override { m_result.m_sBody.append(bytes); }
    void didFinishLoading(UrlConnection&) override { end(); }
    void didFail(UrlConnection&, const UrlError& error) override
    {
        // An error, never a cut-off reply beside it.
        m_result.m_response.reset();
        m_result.m_sBody.clear();
        m_result.m_error = error;
        end();
    }

    bool m_bDone = false;
    UrlResult m_result;

private:
    void end()
    {
        m_bDone = true;
        m_pLoop->stop();
    }
    RunLoop* m_pLoop;  // borrowed
};

} // namespace

bool CurlUrlLoader::isReservedHost(const std::string& host)
{
    const auto endsWith = [&host](std::string_view suffix) {
        return host.size() >= suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    std::string_view name = host;
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    const std::string bare(name);
    return bare == "example" || bare == "invalid" || endsWith(".example") || endsWith(".invalid") ||
           endsWith(".example.") || endsWith(".invalid.");
}

UrlResult CurlUrlLoader::sendSynchronous(const UrlRequest& request)
{
    // The asynchronous path on a private loop on the real clock: the same idle time-out, the same
    // error codes, and the calling thread blocked until the end, which a deadline always bounds.
    UrlRequest bounded = request;
    if (bounded.m_nDeadlineMicros <= 0)
        bounded.m_nDeadlineMicros = std::max(bounded.m_nTimeoutMicros, kDefaultSynchronousDeadlineMicros);
    RunLoop loop(SystemClock::instance());
    CurlUrlLoader loader(loop);
    SynchronousReply reply(loop);
    std::unique_ptr<UrlConnection> connection = loader.start(bounded, reply);
    while (!reply.m_bDone)
        loop.run();
    connection.reset();
    return std::move(reply.m_result);
}

} // namespace platform
