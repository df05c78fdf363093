// The run-loop socket: non-blocking descriptors watched by the run loop, queued reads and writes,
// time-outs on the loop's clock, TLS through OpenSSL, and listening on both address families.
#include "Presence/VREventSocket.h"

#include "Common/VRAssert.h"
#include "Common/VRLog.h"

#include "files/WholeFile.h"
#include "objects/ClassDefinition.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace {

// Runs one stream connection, or a listening pair of IPv4 and IPv6 sockets, from the callbacks of
// a run loop. Reads and writes are queued as packets; a deferred call takes the next packet of a
// direction, serves it with non-blocking calls and reports to the delegate, and the descriptor's
// watch resumes it after a wait. A TLS start passes through both queues as a marker, so the
// handshake begins when earlier packets are finished. A connection ends in close(), which resets
// the state and raises m_nGeneration; methods compare that number after delegate calls, since the
// delegate may have closed the socket meanwhile.
constexpr size_t kReadChunk = 256;    // pre-buffered reads and read-all-available growth, bytes
constexpr size_t kWriteChunk = 4096;  // largest single write, bytes
constexpr int kKeepAliveIdleSeconds = 30;

// Rounds to the nearest microsecond instead of cutting off, so 0.25 gives 250000 and a product
// that lands just below a whole number does not lose one.
int64_t secondsToMicros(double seconds)
{
    return static_cast<int64_t>(std::llround(seconds * 1e6));
}

// Does not return, so the code after a check may rely on the condition that was checked.
[[noreturn]] void misuse(const char* message)
{
    vr_detail::assertionFailed(__FILE__, __LINE__, message);
}

std::string addressText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    // Stays null for a family other than the two IP ones, and the result is then an empty string.
    // The text buffer is sized for the longer IPv6 form, so it serves both families.
    const void* raw = nullptr;
    if (address->sa_family == AF_INET)
        raw = &reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    else if (address->sa_family == AF_INET6)
        raw = &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (raw == nullptr || inet_ntop(address->sa_family, raw, text, sizeof(text)) == nullptr)
        return std::string();
    return text;
}

// Each family keeps its port in a different member, in network byte order. The bytes 0x01 0xBB
// come out as 443; an address of another family gives 0.
uint16_t addressPort(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    if (address->sa_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    return 0;
}

bool isNumericAddress(const std::string& host)
{
    // One IPv6-sized scratch serves both calls, since the IPv4 form fills only 4 of its 16 bytes.
    // The parsed value is dropped; a name such as "localhost" fails both calls.
    in6_addr scratch;
    return inet_pton(AF_INET, host.c_str(), &scratch) == 1 || inet_pton(AF_INET6, host.c_str(), &scratch) == 1;
}

// TLS records go through this instead of OpenSSL's own socket transport, whose writes raise
// SIGPIPE on a connection the peer has closed. The descriptor is the BIO's data.
int tlsTransportWrite(BIO* bio, const char* data, int length)
{
    // Flags left by the previous call must go first: after a failure OpenSSL reads them to tell
    // "call again later" from a real error.
    BIO_clear_retry_flags(bio);
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    const ssize_t result = ::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    // An interrupted call is marked for retry just like a full send buffer, so SSL_get_error
    // answers with a wait and the connection is not given up.
    if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(result);
}

int tlsTransportRead(BIO* bio, char* data, int length)
{
    BIO_clear_retry_flags(bio);
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    // A result of 0, the peer's end of stream, gets no retry flag below, so OpenSSL takes it as an
    // end and not as a wait.
    const ssize_t result = ::recv(fd, data, static_cast<size_t>(length), MSG_DONTWAIT);
    if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    return static_cast<int>(result);
}

long tlsTransportControl(BIO*, int command, long, void*)
{
    // OpenSSL flushes its transport during the handshake and takes 0 or less as a failure. Nothing
    // is buffered here, so a flush succeeds at once; other commands answer 0.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int tlsTransportCreate(BIO* bio)
{
    // BIO_read and BIO_write refuse a BIO whose init flag is unset, and no later step here sets
    // it.
    BIO_set_init(bio, 1);
    return 1;
}

// A new transport over fd (not owned), or null.
BIO* newTLSTransport(int fd)
{
    // The method table is built once, on first use, and is not freed, because transports keep
    // pointing to it for as long as they live.
    static BIO_METHOD* s_method = [] {
        BIO_METHOD* method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "event socket");
        BIO_meth_set_write(method, tlsTransportWrite);
        BIO_meth_set_read(method, tlsTransportRead);
        BIO_meth_set_ctrl(method, tlsTransportControl);
        BIO_meth_set_create(method, tlsTransportCreate);
        return method;
    }();
    BIO* bio = BIO_new(s_method);
    // The descriptor number itself is stored as the pointer value: 7 is kept as the pointer 7 and
    // cast back by the read and write callbacks. There is no memory behind it to free.
    if (bio != nullptr)
        BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    return bio;
}

// Largest authority file read, in bytes; the system's whole bundle is a few hundred kilobytes.
constexpr size_t kMaxAuthorityFileSize = 16u << 20;

// Trusts the certificates (and revocation lists) of a PEM file, read here as a regular file of a
// bounded size: OpenSSL's own file loading would wait on a pipe with no writer for good, and read
// a device without end until memory ran out. False with the reason when the file cannot be read
// or holds none.
bool loadAuthorities(SSL_CTX* context, const std::string& path, std::string& reason)
{
    std::string text;
    if (!platform::WholeFile::readRegular(path, text, &reason, kMaxAuthorityFileSize))
        return false;
    // The size limit of 16777216 bytes keeps the cast to int in range. The BIO reads text in
    // place, so text has to outlive the parsing.
    BIO* source = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    STACK_OF(X509_INFO)* entries = source != nullptr ? PEM_X509_INFO_read_bio(source, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(source);
    // A parsing failure leaves reason empty; its cause sits in OpenSSL's error queue, where the
    // fail helper of applyTLSSettings picks it up.
    if (entries == nullptr)
        return false;
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    int count = 0;
    bool added = true;
    for (int i = 0; i < sk_X509_INFO_num(entries); ++i) {
        const X509_INFO* entry = sk_X509_INFO_value(entries, i);
        // One entry may carry a certificate, a revocation list or both, and each is counted by
        // itself. An entry with neither, such as a lone key, adds nothing to count.
        if (entry->x509 != nullptr) {
            // The call stands left of "&& added" so that it runs even after an earlier entry
            // failed; written the other way round, the first failure would skip the remaining
            // entries.
            added = X509_STORE_add_cert(store, entry->x509) == 1 && added;
            ++count;
        }
        if (entry->crl != nullptr) {
            added = X509_STORE_add_crl(store, entry->crl) == 1 && added;
            ++count;
        }
    }
    // The store holds its own references to what was added, so the parsed list can be freed here.
    sk_X509_INFO_pop_free(entries, X509_INFO_free);
    if (count == 0)
        reason = "no certificate in it";
    return added && count > 0;
}

// One mutex for the process, so that sockets listening on a named interface do their lookups one
// at a time.
std::mutex& listenResolveMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

} // namespace

// A TLS start, queued once in both directions.
struct VREventSocket::TLSMarker {
    VREventSocketTLSSettings settings;
};

// A packet takes one of three forms besides the marker: term set, readAllAvailable set, or neither
// for a fixed length. A fixed-length buffer gets its full size when queued; the other two grow
// before each pass.
struct VREventSocket::ReadPacket {
    std::string buffer;            // the bytes read so far; grows as needed
    size_t bytesDone = 0;          // bytes of buffer filled
    double timeout = -1;           // seconds; below 0 for none
    long maxLength = -1;           // below 0 for no limit
    long tag = 0;
    std::string term;              // empty for no terminator
    bool readAllAvailable = false;
    std::shared_ptr<TLSMarker> tls;  // set for a TLS marker, which carries nothing else
};

// bytesDone is the offset of the next byte to send, and the packet is finished when it reaches
// buffer.size().
struct VREventSocket::WritePacket {
    std::string buffer;
    size_t bytesDone = 0;
    long tag = 0;
    double timeout = -1;
    std::shared_ptr<TLSMarker> tls;
};

// A name resolution on its own thread. The socket cancels it when it closes; the thread hands
// its result to the loop only while it is not cancelled.
struct VREventSocket::ResolveJob {
    // The worker holds this while it checks and posts, the socket while it cancels or swaps the
    // loop. So loop cannot be cleared between the worker's check and its post.
    std::mutex mutex;
    platform::RunLoop* loop = nullptr;  // borrowed; null once cancelled
    bool cancelled = false;             // guarded by mutex
};

const platform::ClassInfo& VREventSocket::staticClass()
{
    return platform::defineClassOnce<VREventSocket, platform::Object>("VREventSocket");
}

VREventSocket::VREventSocket() { initialise(nullptr, 0); }

VREventSocket::VREventSocket(VREventSocketDelegate* delegate, long userData) { initialise(delegate, userData); }

void VREventSocket::initialise(VREventSocketDelegate* delegate, long userData)
{
    m_pDelegate = delegate;
    m_nUserData = userData;
    // Pre-buffering is on from the start, and it is the one flag that close() carries over to the
    // next connection.
    m_nFlags = kEnablePreBuffering;
    m_runLoopModes = {"DefaultRunLoopMode"};
    m_partialReadBuffer.reserve(kReadChunk);
}

VREventSocket::~VREventSocket()
{
    close();
}

const std::string& VREventSocket::ZeroData()
{
    // Built from a count and a character, since a string made from the literal "\0" would end at
    // its first byte and be empty.
    static const std::string s_data(1, '\0');
    return s_data;
}

const std::string& VREventSocket::LFData()
{
    static const std::string s_data("\n");
    return s_data;
}

const std::string& VREventSocket::CRData()
{
    static const std::string s_data("\r");
    return s_data;
}

const std::string& VREventSocket::CRLFData()
{
    static const std::string s_data("\r\n");
    return s_data;
}

// True when no packet is queued or in service in either direction, so no read or write result is
// still owed to the present delegate. Connection events are not considered.
bool VREventSocket::canSafelySetDelegate() const
{
    return m_readQueue.empty() && m_writeQueue.empty() && !m_pCurrentRead && !m_pCurrentWrite;
}

// The IPv4 descriptor wins when both exist, as they can while listening; a connection holds one of
// them. The result is -1 when there is neither.
int VREventSocket::getNativeHandle() const
{
    return m_nSocket4 >= 0 ? m_nSocket4 : m_nSocket6;
}

// ---- run loops

bool VREventSocket::setRunLoopModes(const std::vector<std::string>& modes)
{
    if (m_pRunLoop != nullptr && !m_pRunLoop->isCurrentThread())
        misuse("setRunLoopModes must be called from within the current RunLoop!");
    // An empty list is refused, while an unchanged one counts as success and leaves the deferred
    // calls as they are.
    if (modes.empty())
        return false;
    if (modes == m_runLoopModes)
        return true;
    m_runLoopModes = modes;
    if (m_pRunLoop == nullptr)
        return true;
    m_pRunLoop->cancelCalls(this);
    // The dequeues these flags stand for have just been cancelled. Were the flags left set,
    // scheduleDequeueRead and scheduleDequeueWrite would return early and the queues would stall.
    m_nFlags &= ~(kDequeueReadScheduled | kDequeueWriteScheduled);
    scheduleDequeueRead();
    scheduleDequeueWrite();
    scheduleDisconnectCheck();
    return true;
}

bool VREventSocket::moveToRunLoop(platform::RunLoop* loop)
{
    if (m_pRunLoop != nullptr && !m_pRunLoop->isCurrentThread())
        misuse("moveToRunLoop must be called from within the current RunLoop!");
    if (loop == nullptr)
        return false;
    if (loop == m_pRunLoop)
        return true;
    platform::RunLoop* old = m_pRunLoop;
    m_pRunLoop = loop;
    // Without an old loop there is nothing to carry over; the loop is just remembered, and a later
    // connect or accept uses it instead of the calling thread's own.
    if (old == nullptr)
        return true;
    old->cancelCalls(this);
    m_nFlags &= ~(kDequeueReadScheduled | kDequeueWriteScheduled);
    // Watches and timers move with their state; a timer starts again with its full time-out
    // (the old loop's clock need not be the new one's).
    const int fds[2] = {m_nSocket4, m_nSocket6};
    platform::RunLoop::WatchId* watches[2] = {&m_nWatch4, &m_nWatch6};
    for (int i = 0; i < 2; ++i) {
        if (*watches[i] == 0)
            continue;
        old->unwatch(*watches[i]);
        *watches[i] = 0;
        const int fd = fds[i];
        // The handler follows the stage of the descriptor: connecting waits for writability,
        // listening for readability, and a connection starts with no events until updateWatch
        // below sets them.
        if (m_nConnectingFd == fd)
            *watches[i] = loop->watch(fd, platform::RunLoop::kWritable, [this](unsigned events) { onConnectingEvent(events); });
        else if (m_bListening)
            *watches[i] = loop->watch(fd, platform::RunLoop::kReadable, [this, fd](unsigned) { onListenEvent(fd); });
        else
            *watches[i] = loop->watch(fd, 0, [this](unsigned events) { onConnectionEvent(events); });
    }
    if (m_nConnectTimer != 0) {
        old->cancelTimer(m_nConnectTimer);
        m_nConnectTimer = 0;
    }
    if (m_nReadTimer != 0) {
        old->cancelTimer(m_nReadTimer);
        m_nReadTimer = loop->callAfter(secondsToMicros(std::max(0.0, m_pCurrentRead->timeout)), [this] { onReadTimeout(); });
    }
    if (m_nWriteTimer != 0) {
        old->cancelTimer(m_nWriteTimer);
        m_nWriteTimer = loop->callAfter(secondsToMicros(std::max(0.0, m_pCurrentWrite->timeout)), [this] { onWriteTimeout(); });
    }
    if (m_pResolve) {
        std::lock_guard<std::mutex> lock(m_pResolve->mutex);
        m_pResolve->loop = loop;
    }
    if (!m_bConnected && (m_nFlags & kDidCompleteOpenForRead))
        loop->callAfter(0, [this] { completeConnection(); }, this);
    scheduleDequeueRead();
    scheduleDequeueWrite();
    scheduleDisconnectCheck();
    updateWatch();
    return true;
}

// ---- connecting

void VREventSocket::checkCanStart(const char* verb) const
{
    // The connect methods call the delegate without another null test, so this check has to run
    // before them.
    if (m_pDelegate == nullptr)
        misuse(std::strcmp(verb, "connect") == 0 ? "Attempting to connect without a delegate. Set a delegate first."
                                                 : "Attempting to accept without a delegate. Set a delegate first.");
    // A start also counts as under way during a name lookup, and through kDidStartConnection while
    // a numeric connect still waits in the loop and has no descriptor yet.
    if (m_nSocket4 >= 0 || m_nSocket6 >= 0 || m_pResolve || (m_nFlags & kDidStartConnection))
        misuse(std::strcmp(verb, "connect") == 0
                   ? "Attempting to connect while connected or accepting connections. Disconnect first."
                   : "Attempting to accept while connected or accepting connections. Disconnect first.");
}

// Used before kDidStartConnection is set, so close() resets the state without reporting a
// disconnect. The caller learns of the failure from the result and from error, which may be null.
bool VREventSocket::failStart(const VREventSocketError& failure, VREventSocketError* error)
{
    close();
    if (error != nullptr)
        *error = failure;
    return false;
}

void VREventSocket::startConnectTimer(double timeout)
{
    // A negative time-out means no limit. A single timer covers the whole opening, the name lookup
    // and each address tried; startConnecting does not restart it.
    if (timeout >= 0)
        m_nConnectTimer = m_pRunLoop->callAfter(secondsToMicros(timeout), [this] { onConnectTimeout(); });
}

bool VREventSocket::connectToHost(const std::string& host, uint16_t port, double timeout, VREventSocketError* error)
{
    checkCanStart("connect");
    // Without a loop given beforehand, the calling thread's loop is taken, and close() lets go of
    // it again.
    if (m_pRunLoop == nullptr)
        m_pRunLoop = &platform::RunLoop::current();
    // Kept beyond the lookup because applyTLSSettings verifies the peer under this name when the
    // settings give none.
    m_sConnectHost = host;
    m_nConnectPort = port;
    if (!m_pDelegate->onSocketWillConnect(this))
        return failStart(VREventSocketError::ofCode(VREventSocketCanceledError), error);

    addrinfo hints{};
    // Asks for both address families. The service below is a decimal port number, which
    // AI_NUMERICSERV takes as it stands, without a service lookup.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    const std::string service = std::to_string(port);
    auto collect = [](addrinfo* list) {
        std::vector<std::pair<sockaddr_storage, socklen_t>> addresses;
        for (addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
            sockaddr_storage address{};
            // Copies each address out of the resolver's list, so the copies outlive freeaddrinfo
            // and can travel by value to the loop's thread.
            std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
            addresses.emplace_back(address, entry->ai_addrlen);
        }
        return addresses;
    };

    if (isNumericAddress(host)) {
        // A numeric address resolves at once; the attempt still starts from the loop, so every
        // outcome reaches the delegate the same way.
        hints.ai_flags |= AI_NUMERICHOST;
        addrinfo* list = nullptr;
        const int result = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
        auto addresses = collect(list);
        if (list != nullptr)
            freeaddrinfo(list);
        // Passing this as the owner lets cancelCalls(this) drop the call when the socket closes
        // first. The reference taken inside keeps the socket alive if the delegate lets go of it
        // during the callback.
        m_pRunLoop->callAfter(
            0, [this, result, addresses] { platform::Ref<VREventSocket> keep(this); onResolved(result, addresses); }, this);
    } else {
        auto job = std::make_shared<ResolveJob>();
        job->loop = m_pRunLoop;
        m_pResolve = job;
        // The worker carries self as a plain pointer and does not use it on its own thread; it is
        // used on the loop, after the cancelled check. The job is shared, so it outlives a socket
        // that closes during the lookup.
        std::thread([job, host, service, hints, collect, self = this] {
            addrinfo* list = nullptr;
            const int result = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
            auto addresses = collect(list);
            if (list != nullptr)
                freeaddrinfo(list);
            std::lock_guard<std::mutex> lock(job->mutex);
            if (job->cancelled || job->loop == nullptr)
                return;
            job->loop->post([job, self, result, addresses] {
                {
                    // Checked again on the loop's thread, because the socket may have been closed
                    // between the post and this call.
                    std::lock_guard<std::mutex> lockAgain(job->mutex);
                    if (job->cancelled)
                        return;
                }
                platform::Ref<VREventSocket> keep(self);
                self->onResolved(result, addresses);
            });
        }).detach();
    }
    startConnectTimer(timeout);
    m_nFlags |= kDidStartConnection;
    return true;
}

bool VREventSocket::connectToAddress(const sockaddr* address, socklen_t length, double timeout, VREventSocketError* error)
{
    checkCanStart("connect");
    if (m_pRunLoop == nullptr)
        m_pRunLoop = &platform::RunLoop::current();
    // The length test keeps the copy further down within sockaddr_storage.
    if (address == nullptr || (address->sa_family != AF_INET && address->sa_family != AF_INET6) ||
        length > sizeof(sockaddr_storage))
        return failStart(VREventSocketError::ofCode(VREventSocketCFSocketError), error);
    m_sConnectHost = addressText(address);
    m_nConnectPort = addressPort(address);
    if (!m_pDelegate->onSocketWillConnect(this))
        return failStart(VREventSocketError::ofCode(VREventSocketCanceledError), error);
    sockaddr_storage copy{};
    std::memcpy(&copy, address, length);
    // A list of one lets startConnecting serve this path and the resolver's path alike.
    m_addresses = {{copy, length}};
    VREventSocketResult failure;
    // A failure at once is returned to the caller. A refusal that arrives later goes through
    // closeWithError to the delegate instead.
    if (!startConnecting(failure))
        return failStart(*failure, error);
    startConnectTimer(timeout);
    m_nFlags |= kDidStartConnection;
    return true;
}

void VREventSocket::onResolved(int gaiCode, std::vector<std::pair<sockaddr_storage, socklen_t>> addresses)
{
    // The lookup is over, so a close from here on has no job left to cancel.
    m_pResolve.reset();
    if (gaiCode != 0) {
        closeWithError(VREventSocketError::resolver(gaiCode));
        return;
    }
    m_addresses = std::move(addresses);
    VREventSocketResult failure;
    if (!startConnecting(failure))
        closeWithError(failure);
}

// Starts a non-blocking connection to the next address that takes one; false with the last
// failure when none does.
bool VREventSocket::startConnecting(VREventSocketResult& failure)
{
    // Stands when no address is left to try: the caller then gets the reason the last attempt
    // failed, or the general socket error if there was none.
    failure = m_lastConnectFailure ? m_lastConnectFailure : VREventSocketError::ofCode(VREventSocketCFSocketError);
    while (!m_addresses.empty()) {
        const auto [address, length] = m_addresses.front();
        // Removed before it is tried, so the next call goes on behind it. With addresses A, B and
        // C, a late refusal of A makes onConnectingEvent call again, and that call starts at B.
        m_addresses.erase(m_addresses.begin());
        const sockaddr* raw = reinterpret_cast<const sockaddr*>(&address);
        const int fd = ::socket(raw->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) {
            failure = VREventSocketError::posix(errno);
            continue;
        }
        // A non-blocking connect normally answers EINPROGRESS and shows its outcome later as
        // writability. An immediate success takes the same way, so onConnectingEvent alone decides
        // the outcome.
        if (::connect(fd, raw, length) == 0 || errno == EINPROGRESS) {
            (raw->sa_family == AF_INET ? m_nSocket4 : m_nSocket6) = fd;
            m_nConnectingFd = fd;
            (raw->sa_family == AF_INET ? m_nWatch4 : m_nWatch6) =
                m_pRunLoop->watch(fd, platform::RunLoop::kWritable, [this](unsigned events) { onConnectingEvent(events); });
            return true;
        }
        failure = VREventSocketError::posix(errno);
        ::close(fd);
    }
    m_lastConnectFailure = failure;
    return false;
}

void VREventSocket::onConnectingEvent(unsigned)
{
    platform::Ref<VREventSocket> keep(this);
    const int fd = m_nConnectingFd;
    if (fd < 0)
        return;
    // Writability says that the attempt ended, not that it succeeded; SO_ERROR tells which, with 0
    // for connected.
    int socketError = 0;
    socklen_t size = sizeof(socketError);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &size) != 0)
        socketError = errno;
    // Picked by comparing fd with m_nSocket4, so it must come before that member is reset below.
    // Both slots are given up even on success, since attachConnection files the descriptor afresh
    // and a next attempt may use the other family.
    platform::RunLoop::WatchId& watch = fd == m_nSocket4 ? m_nWatch4 : m_nWatch6;
    m_pRunLoop->unwatch(watch);
    watch = 0;
    m_nConnectingFd = -1;
    (fd == m_nSocket4 ? m_nSocket4 : m_nSocket6) = -1;
    if (socketError == 0) {
        attachConnection(fd);
        return;
    }
    ::close(fd);
    m_lastConnectFailure = VREventSocketError::posix(socketError);
    VREventSocketResult failure;
    if (!startConnecting(failure))
        closeWithError(failure);
}

// Takes a connected descriptor (owned from here on) and reports the connection from the loop.
void VREventSocket::attachConnection(int fd)
{
    sockaddr_storage local{};
    socklen_t length = sizeof(local);
    // If getsockname fails, the descriptor is filed as IPv4. The choice only decides which of the
    // two slots holds it and its watch.
    const bool isV4 = getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.ss_family == AF_INET;
    (isV4 ? m_nSocket4 : m_nSocket6) = fd;
    (isV4 ? m_nWatch4 : m_nWatch6) = m_pRunLoop->watch(fd, 0, [this](unsigned events) { onConnectionEvent(events); });
    m_nFlags |= kDidCompleteOpenForRead | kDidCompleteOpenForWrite;
    // Deferred, so that an accepted socket reports its opening from its own loop and not from
    // inside the listener's accept loop.
    m_pRunLoop->callAfter(0, [this] { platform::Ref<VREventSocket> keep(this); completeConnection(); }, this);
}

void VREventSocket::completeConnection()
{
    const int fd = getNativeHandle();
    // A repeated call does nothing, which matters because moveToRunLoop may schedule this once
    // more during an opening.
    if (fd < 0 || m_bConnected)
        return;
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    // Fails when the peer has already gone again; the socket then closes with that error and the
    // connection is not announced.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
        const VREventSocketError failure = VREventSocketError::posix(errno);
        VRLog("EventSocket %p couldn't get socket from streams, %s. Disconnecting.", static_cast<void*>(this),
              failure.text().c_str());
        closeWithError(failure);
        return;
    }
    if (peer.ss_family == AF_INET)
        enableKeepAlive(fd);
    // Set before the delegate is told, so that isConnected() answers true inside the callback.
    m_bConnected = true;
    const uint64_t generation = m_nGeneration;
    if (m_pDelegate != nullptr)
        m_pDelegate->onSocketDidConnect(this, connectedHost(), connectedPort());
    if (generation != m_nGeneration)
        return;
    stopTimer(m_nConnectTimer);
    // Packets queued before the opening have waited for this, because both dequeue methods do
    // nothing while unconnected. Each can reach the delegate and end in a close, hence the
    // generation test between the steps.
    maybeDequeueRead();
    if (generation != m_nGeneration)
        return;
    maybeDequeueWrite();
    if (generation == m_nGeneration)
        updateWatch();
}

// Probing starts after 30 idle seconds instead of the system's default time. Failures of the two
// calls are ignored; the connection works without probes.
void VREventSocket::enableKeepAlive(int fd)
{
    int on = 1;
    int idle = kKeepAliveIdleSeconds;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle));
}

void VREventSocket::onConnectTimeout()
{
    platform::Ref<VREventSocket> keep(this);
    // The timer has fired, so its id is cleared before closing; otherwise close() would cancel an
    // id that no longer runs.
    m_nConnectTimer = 0;
    closeWithError(VREventSocketError::ofCode(VREventSocketConnectTimeoutError));
}

// ---- listening

bool VREventSocket::acceptOnAddress(const std::string& interface, uint16_t port, VREventSocketError* error)
{
    checkCanStart("accept");
    sockaddr_in address4{};
    sockaddr_in6 address6{};
    bool want4 = false;
    bool want6 = false;
    address4.sin_family = AF_INET;
    address4.sin_port = htons(port);
    address6.sin6_family = AF_INET6;
    address6.sin6_port = htons(port);
    // An empty name means all interfaces and the two loopback names are built in, so neither needs
    // a lookup. Other text goes to the resolver, and the caller waits until it answers.
    if (interface.empty()) {
        address4.sin_addr.s_addr = htonl(INADDR_ANY);
        address6.sin6_addr = in6addr_any;
        want4 = want6 = true;
    } else if (interface == "localhost" || interface == "loopback") {
        address4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address6.sin6_addr = in6addr_loopback;
        want4 = want6 = true;
    } else {
        std::lock_guard<std::mutex> lock(listenResolveMutex());
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        hints.ai_flags = AI_PASSIVE;
        addrinfo* list = nullptr;
        const int result = getaddrinfo(interface.c_str(), std::to_string(port).c_str(), &hints, &list);
        if (result != 0) {
            if (error != nullptr)
                *error = VREventSocketError::resolver(result);
            return false;
        }
        // Takes the first address of each family and passes over the rest, since there is one
        // descriptor per family.
        for (addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
            if (entry->ai_family == AF_INET && !want4) {
                std::memcpy(&address4, entry->ai_addr, sizeof(address4));
                want4 = true;
            } else if (entry->ai_family == AF_INET6 && !want6) {
                std::memcpy(&address6, entry->ai_addr, sizeof(address6));
                want6 = true;
            }
        }
        freeaddrinfo(list);
    }
    if (!want4 && !want6)
        return false;

    // Takes the code as an argument because ::close may change errno before the error is built.
    // Both descriptors go back to -1, which checkCanStart demands of the next attempt.
    auto fail = [&](int code) {
        if (m_nSocket4 >= 0)
            ::close(m_nSocket4);
        if (m_nSocket6 >= 0)
            ::close(m_nSocket6);
        m_nSocket4 = m_nSocket6 = -1;
        if (error != nullptr)
            *error = VREventSocketError::posix(code);
        return false;
    };
    if (want4) {
        m_nSocket4 = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (m_nSocket4 < 0)
            return fail(errno);
    }
    if (want6) {
        m_nSocket6 = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        // A system without IPv6 still gets its IPv4 listener; a missing IPv6 socket is a failure
        // only when no IPv4 address was wanted.
        if (m_nSocket6 < 0 && !want4)
            return fail(errno);
    }
    const int on = 1;
    if (m_nSocket4 >= 0) {
        // Allows binding a port again while earlier connections on it are still in TIME_WAIT, as
        // after a quick restart.
        setsockopt(m_nSocket4, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (::bind(m_nSocket4, reinterpret_cast<sockaddr*>(&address4), sizeof(address4)) != 0)
            return fail(errno);
        // With port 0 the system picks one at the IPv4 bind, and IPv6 then asks for the same: if
        // IPv4 got 50123, IPv6 binds 50123 too. This is why IPv4 is bound first. The value is
        // copied in network order.
        if (port == 0 && m_nSocket6 >= 0) {
            sockaddr_in bound{};
            socklen_t length = sizeof(bound);
            getsockname(m_nSocket4, reinterpret_cast<sockaddr*>(&bound), &length);
            address6.sin6_port = bound.sin_port;
        }
    }
    if (m_nSocket6 >= 0) {
        setsockopt(m_nSocket6, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        // An IPv6 socket that also took IPv4 traffic would claim the same IPv4 port, and its bind
        // would clash with the one just made.
        setsockopt(m_nSocket6, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
        if (::bind(m_nSocket6, reinterpret_cast<sockaddr*>(&address6), sizeof(address6)) != 0)
            return fail(errno);
    }
    for (int fd : {m_nSocket4, m_nSocket6})
        if (fd >= 0 && ::listen(fd, SOMAXCONN) != 0)
            return fail(errno);

    if (m_pRunLoop == nullptr)
        m_pRunLoop = &platform::RunLoop::current();
    if (m_nSocket4 >= 0) {
        const int fd = m_nSocket4;
        // The handler captures its descriptor, because both watches end in onListenEvent, which
        // has to know where to accept from.
        m_nWatch4 = m_pRunLoop->watch(fd, platform::RunLoop::kReadable, [this, fd](unsigned) { onListenEvent(fd); });
    }
    if (m_nSocket6 >= 0) {
        const int fd = m_nSocket6;
        m_nWatch6 = m_pRunLoop->watch(fd, platform::RunLoop::kReadable, [this, fd](unsigned) { onListenEvent(fd); });
    }
    m_bListening = true;
    m_nFlags |= kDidStartConnection;
    return true;
}

void VREventSocket::onListenEvent(int listenFd)
{
    platform::Ref<VREventSocket> keep(this);
    const uint64_t generation = m_nGeneration;
    // One event may stand for several waiting connections, so it accepts until a call fails. A
    // delegate that closes the listener changes the generation, and listenFd is then not used
    // again.
    while (generation == m_nGeneration) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;  // drained (or a connection that vanished before it was taken)
        platform::Ref<VREventSocket> accepted = platform::makeRef<VREventSocket>(m_pDelegate, 0);
        accepted->m_runLoopModes = m_runLoopModes;
        platform::RunLoop* loop = nullptr;
        if (m_pDelegate != nullptr) {
            m_pDelegate->onSocketDidAcceptNewSocket(this, accepted.get());
            // The delegate may place the new socket on another loop; null leaves it on the
            // listener's.
            loop = m_pDelegate->onSocketWantsRunLoopForNewSocket(this, accepted.get());
        }
        // The local reference ends with this pass, so a delegate that wants the connection has to
        // keep a reference of its own.
        accepted->acceptedOn(loop != nullptr ? loop : m_pRunLoop, fd);
    }
}

// An accepted connection (fd owned from here on) joins its loop; its opening completes there.
void VREventSocket::acceptedOn(platform::RunLoop* loop, int fd)
{
    m_pRunLoop = loop;
    // On a refusal fd is closed by hand, since it is not yet in a slot that close() looks at.
    // kDidStartConnection is still unset, so no disconnect is reported.
    if (m_pDelegate == nullptr || !m_pDelegate->onSocketWillConnect(this)) {
        ::close(fd);
        close();
        return;
    }
    m_nFlags |= kDidStartConnection;
    attachConnection(fd);
}

// ---- readiness

// Readable interest: while a read is being served, while the handshake or a blocked TLS write
// waits for it, and while idle until bytes are seen (so that an idle peer closing is noticed).
// Writable interest: while a write, the handshake or a TLS read waits for it.
void VREventSocket::updateWatch()
{
    if (!m_bConnected || m_pRunLoop == nullptr)
        return;
    // A TLS marker in service wants no stream data for itself, so it does not count as a packet
    // here.
    const bool readPacket = m_pCurrentRead && !m_pCurrentRead->tls;
    const bool writePacket = m_pCurrentWrite && !m_pCurrentWrite->tls;
    unsigned events = 0;
    // During the handshake OpenSSL alone says which direction it waits for; what the packets want
    // is left aside.
    if (m_bHandshakeWants) {
        events = m_nHandshakeEvents;
    } else {
        // With a read in service, interest lasts until the stream ends. Without one it stops once
        // a byte has been seen, because the peeked byte stays in the kernel and the descriptor
        // would go on counting as readable.
        if (readPacket ? !m_bReadAtEnd : !m_bIdleReadable)
            events |= platform::RunLoop::kReadable;
        if (writePacket && m_bWriteBlocked)
            events |= platform::RunLoop::kWritable;
    }
    if (m_bSSLWriteWantsRead)
        events |= platform::RunLoop::kReadable;
    if (m_bSSLReadWantsWrite)
        events |= platform::RunLoop::kWritable;
    const platform::RunLoop::WatchId watch = m_nSocket4 >= 0 ? m_nWatch4 : m_nWatch6;
    if (watch != 0)
        m_pRunLoop->changeWatch(watch, events);
}

void VREventSocket::onConnectionEvent(unsigned events)
{
    platform::Ref<VREventSocket> keep(this);
    const uint64_t generation = m_nGeneration;
    if (!m_bConnected)
        return;
    if (events & platform::RunLoop::kError) {
        int socketError = 0;
        socklen_t size = sizeof(socketError);
        if (getsockopt(getNativeHandle(), SOL_SOCKET, SO_ERROR, &socketError, &size) == 0 && socketError != 0) {
            closeWithError(VREventSocketError::posix(socketError));
            return;
        }
        events |= platform::RunLoop::kReadable;  // a hang-up: reading finds the end
    }
    // Bytes arriving now are handshake records, so the event only resumes the handshake and must
    // not reach a read.
    if (m_bHandshakeWants) {
        continueHandshake();
        return;
    }
    if (events & platform::RunLoop::kReadable) {
        // The mark was set by the last read that had to wait; new readability makes it out of
        // date, and with it set the read loop would not try the stream.
        m_bStreamDry = false;
        // TLS may have to read before it can finish a write. The bytes that arrived unblock that
        // write, which is repeated before the normal read goes on.
        if (m_bSSLWriteWantsRead) {
            m_bSSLWriteWantsRead = false;
            m_bWriteBlocked = false;
            doSendBytes();
            if (generation != m_nGeneration)
                return;
        }
        if (m_pCurrentRead && !m_pCurrentRead->tls) {
            doBytesAvailable();
        } else if (!peekForEnd()) {
            return;
        }
        if (generation != m_nGeneration)
            return;
    }
    if (events & platform::RunLoop::kWritable) {
        m_bWriteBlocked = false;
        // The opposite case: a read waited for writability. The dry mark goes as well, or
        // doBytesAvailable would skip the stream.
        if (m_bSSLReadWantsWrite) {
            m_bSSLReadWantsWrite = false;
            m_bStreamDry = false;
            doBytesAvailable();
            if (generation != m_nGeneration)
                return;
        }
        doSendBytes();
        if (generation != m_nGeneration)
            return;
    }
    updateWatch();
}

// With no read being served: notes bytes waiting, or closes when the peer ended the stream.
// False when the socket closed.
bool VREventSocket::peekForEnd()
{
    char byte = 0;
    // Peeking leaves the byte in the kernel for the read or handshake that comes later.
    const ssize_t result = ::recv(getNativeHandle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (result > 0) {
        m_bIdleReadable = true;
        return true;
    }
    if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    // A result of 0 is an orderly end by the peer, so the close carries no error.
    if (result == 0)
        closeWithError(std::nullopt);
    else
        closeWithError(VREventSocketError::posix(errno));
    return false;
}

// ---- stream reading and writing

bool VREventSocket::streamHasBytes() const
{
    // The answer means that a read is worth trying, not that bytes are surely there: until a read
    // has to wait, the stream counts as having some.
    if (m_bReadAtEnd)
        return false;
    // OpenSSL may hold decrypted bytes that have already left the kernel and that the loop would
    // not signal, so it is asked even when the descriptor is dry.
    if (m_pSSL != nullptr && !(m_nFlags & kStartingTLS) && SSL_pending(m_pSSL) > 0)
        return true;
    return !m_bStreamDry;
}

VREventSocket::Io VREventSocket::streamRead(char* into, size_t length, size_t& got)
{
    got = 0;
    ++m_nStreamReads;
    const int fd = getNativeHandle();
    if (m_pSSL != nullptr) {
        // SSL_get_error also looks at the thread's error queue; an entry left by earlier OpenSSL
        // work would make a mere wait look like a failure.
        ERR_clear_error();
        // SSL_read takes an int, so a larger request is cut to the greatest one.
        const int result = SSL_read(m_pSSL, into, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
        if (result > 0) {
            got = static_cast<size_t>(result);
            return Io::kDone;
        }
        const int reason = SSL_get_error(m_pSSL, result);
        switch (reason) {
        case SSL_ERROR_WANT_READ:
            m_bStreamDry = true;
            return Io::kWouldBlock;
        case SSL_ERROR_WANT_WRITE:
            // Marked dry as well so that the read loop stops; the next writable event lifts both
            // marks in onConnectionEvent.
            m_bStreamDry = true;
            m_bSSLReadWantsWrite = true;
            return Io::kWouldBlock;
        // The peer's close notice, treated like a recv result of 0: an end, not an error.
        case SSL_ERROR_ZERO_RETURN:
            m_bReadAtEnd = true;
            return Io::kEnd;
        default:
            m_streamError = tlsStreamFailure(reason, result);
            return Io::kError;
        }
    }
    for (;;) {
        const ssize_t result = ::recv(fd, into, length, MSG_DONTWAIT);
        if (result > 0) {
            got = static_cast<size_t>(result);
            return Io::kDone;
        }
        if (result == 0) {
            m_bReadAtEnd = true;
            return Io::kEnd;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            m_bStreamDry = true;
            return Io::kWouldBlock;
        }
        m_streamError = VREventSocketError::posix(errno);
        return Io::kError;
    }
}

VREventSocket::Io VREventSocket::streamWrite(const char* from, size_t length, size_t& put)
{
    put = 0;
    if (m_pSSL != nullptr) {
        ERR_clear_error();
        // After a wait OpenSSL expects the same data again. doSendBytes provides this because
        // bytesDone has not moved, so the next call offers the same bytes and length.
        const int result = SSL_write(m_pSSL, from, static_cast<int>(length));
        if (result > 0) {
            put = static_cast<size_t>(result);
            return Io::kDone;
        }
        const int reason = SSL_get_error(m_pSSL, result);
        switch (reason) {
        case SSL_ERROR_WANT_WRITE:
            m_bWriteBlocked = true;
            return Io::kWouldBlock;
        case SSL_ERROR_WANT_READ:
            // The write counts as blocked although it waits for reading; onConnectionEvent clears
            // both marks when bytes arrive.
            m_bWriteBlocked = true;
            m_bSSLWriteWantsRead = true;
            return Io::kWouldBlock;
        default:
            m_streamError = tlsStreamFailure(reason, result);
            return Io::kError;
        }
    }
    for (;;) {
        const ssize_t result = ::send(getNativeHandle(), from, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        // send may take fewer bytes than offered; put tells how many, and doSendBytes goes on
        // behind them.
        if (result >= 0) {
            put = static_cast<size_t>(result);
            return Io::kDone;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            m_bWriteBlocked = true;
            return Io::kWouldBlock;
        }
        m_streamError = VREventSocketError::posix(errno);
        return Io::kError;
    }
}

// ---- queueing

void VREventSocket::readDataToLength(size_t length, double timeout, long tag)
{
    // A length of 0, or a request made after a disconnect-after call, is dropped without a
    // callback for its tag.
    if (length == 0 || (m_nFlags & kForbidReadsWrites))
        return;
    auto packet = std::make_unique<ReadPacket>();
    // The full length is allocated on queueing; doBytesAvailable later takes the read as done when
    // bytesDone equals this size.
    packet->buffer.resize(length);
    packet->timeout = timeout;
    packet->maxLength = static_cast<long>(length);
    packet->tag = tag;
    m_readQueue.push_back(std::move(packet));
    scheduleDequeueRead();
}

void VREventSocket::readDataToData(const std::string& terminator, double timeout, long maxLength, long tag)
{
    // A limit shorter than the terminator could not be met: for "\r\n" a limit of 1 is refused and
    // 2 is accepted. A refused request gets no callback.
    if (terminator.empty() || (maxLength >= 0 && static_cast<size_t>(maxLength) < terminator.size()) ||
        (m_nFlags & kForbidReadsWrites))
        return;
    auto packet = std::make_unique<ReadPacket>();
    packet->timeout = timeout;
    packet->maxLength = maxLength;
    packet->tag = tag;
    packet->term = terminator;
    m_readQueue.push_back(std::move(packet));
    scheduleDequeueRead();
}

void VREventSocket::readData(double timeout, long tag)
{
    if (m_nFlags & kForbidReadsWrites)
        return;
    auto packet = std::make_unique<ReadPacket>();
    packet->timeout = timeout;
    packet->tag = tag;
    // Such a read ends with the first pass that yields at least one byte and delivers what that
    // pass found.
    packet->readAllAvailable = true;
    m_readQueue.push_back(std::move(packet));
    scheduleDequeueRead();
}

void VREventSocket::writeData(std::string data, double timeout, long tag)
{
    // Empty data is dropped, so no onSocketDidWriteData follows for its tag. This also keeps the
    // total in progressOfWrite above 0.
    if (data.empty() || (m_nFlags & kForbidReadsWrites))
        return;
    auto packet = std::make_unique<WritePacket>();
    packet->buffer = std::move(data);
    packet->timeout = timeout;
    packet->tag = tag;
    m_writeQueue.push_back(std::move(packet));
    scheduleDequeueWrite();
}

void VREventSocket::startTLS(const VREventSocketTLSSettings& settings)
{
    if (settings.isEmpty())
        return;
    // Both queues share this one marker. It takes its place behind the packets already queued,
    // which therefore still travel without the new encryption.
    auto marker = std::make_shared<TLSMarker>();
    marker->settings = settings;
    auto read = std::make_unique<ReadPacket>();
    read->tls = marker;
    auto write = std::make_unique<WritePacket>();
    write->tls = marker;
    m_readQueue.push_back(std::move(read));
    m_writeQueue.push_back(std::move(write));
    scheduleDequeueRead();
    scheduleDequeueWrite();
}

void VREventSocket::scheduleDequeueRead()
{
    // The flag folds several requests into one deferred call: three readData calls in a row lead
    // to one maybeDequeueRead, and each finished read schedules the next. Without a loop the
    // packet stays queued until completeConnection.
    if ((m_nFlags & kDequeueReadScheduled) || m_pRunLoop == nullptr)
        return;
    m_nFlags |= kDequeueReadScheduled;
    m_pRunLoop->callAfter(0, [this] { platform::Ref<VREventSocket> keep(this); maybeDequeueRead(); }, this);
}

void VREventSocket::scheduleDequeueWrite()
{
    // Works as on the read side. Because the call is deferred, a write result does not reach the
    // delegate from within writeData itself.
    if ((m_nFlags & kDequeueWriteScheduled) || m_pRunLoop == nullptr)
        return;
    m_nFlags |= kDequeueWriteScheduled;
    m_pRunLoop->callAfter(0, [this] { platform::Ref<VREventSocket> keep(this); maybeDequeueWrite(); }, this);
}

void VREventSocket::maybeDequeueRead()
{
    // Cleared before anything else, so that a read queued from a delegate callback further down
    // can schedule again.
    m_nFlags &= ~kDequeueReadScheduled;
    if (m_pCurrentRead || !m_bConnected)
        return;
    if (!m_readQueue.empty()) {
        m_pCurrentRead = std::move(m_readQueue.front());
        m_readQueue.pop_front();
        // The marker stays in m_pCurrentRead and so holds back later reads until onTLSStarted
        // removes it.
        if (m_pCurrentRead->tls) {
            maybeStartTLS();
            return;
        }
        m_bIdleReadable = false;
        // The time counts from when the read is taken up, not from when it was queued. The timer
        // starts before the first attempt, so that completeCurrentRead can stop it if the data is
        // already there.
        if (m_pCurrentRead->timeout >= 0)
            m_nReadTimer = m_pRunLoop->callAfter(secondsToMicros(m_pCurrentRead->timeout), [this] { onReadTimeout(); });
        const uint64_t generation = m_nGeneration;
        doBytesAvailable();
        if (generation == m_nGeneration)
            updateWatch();
    } else if ((m_nFlags & kDisconnectAfterReads) && disconnectDue()) {
        disconnect();
    }
}

void VREventSocket::maybeDequeueWrite()
{
    m_nFlags &= ~kDequeueWriteScheduled;
    if (m_pCurrentWrite || !m_bConnected)
        return;
    if (!m_writeQueue.empty()) {
        // From here the packet is owned by m_pCurrentWrite, and nothing else is taken from the
        // queue until it completes or is dropped.
        m_pCurrentWrite = std::move(m_writeQueue.front());
        m_writeQueue.pop_front();
        if (m_pCurrentWrite->tls) {
            maybeStartTLS();
            return;
        }
        if (m_pCurrentWrite->timeout >= 0)
            m_nWriteTimer = m_pRunLoop->callAfter(secondsToMicros(m_pCurrentWrite->timeout), [this] { onWriteTimeout(); });
        const uint64_t generation = m_nGeneration;
        // Sending is tried at once; updateWatch asks for writability only if this leaves
        // m_bWriteBlocked set.
        doSendBytes();
        if (generation == m_nGeneration)
            updateWatch();
    } else if ((m_nFlags & kDisconnectAfterWrites) && disconnectDue()) {
        disconnect();
    }
}

// ---- the read loop

namespace {

// How far a terminator read may go without passing a terminator split across reads: the
// terminator's length less the longest proper suffix of what was read that begins it.
size_t terminatorReadLength(const std::string& buffer, size_t bytesDone, const std::string& term, long maxLength)
{
    size_t length = 1;
    if (term.size() > 1) {
        // For "\r\n\r\n" with no part of it at the end of the buffer, 4 bytes may be read. If the
        // buffer ends in "\r\n", the first 2 match and only 2 more may be read, so the read cannot
        // pass the terminator's end.
        length = term.size();
        // The longest match is tried first, since it gives the shortest read. It stops at one byte
        // less than the terminator, because a full match would already have ended the read.
        for (size_t i = std::min(term.size() - 1, bytesDone); i > 0; --i) {
            if (std::memcmp(buffer.data() + bytesDone - i, term.data(), i) == 0) {
                length = term.size() - i;
                break;
            }
        }
    }
    // With a limit of 10 and 8 bytes done, at most 2 more are read. The subtraction does not wrap,
    // because doBytesAvailable stops when the limit is reached.
    if (maxLength > 0)
        length = std::min(length, static_cast<size_t>(maxLength) - bytesDone);
    return length;
}

// After a pre-buffered pass of justRead bytes: the number of bytes after the first terminator,
// or -1 when the terminator is not there.
long bytesAfterTerminator(const std::string& buffer, size_t bytesDone, size_t justRead, const std::string& term)
{
    VR_ASSERT(!term.empty());
    // Backs up far enough to find a terminator split over two passes. With 300 bytes done, 44 of
    // them new, and a 4-byte terminator, the search starts at 300 - 44 - 4 + 1 = 253, three bytes
    // before the new ones. The arithmetic is signed so that small counts go negative and are
    // raised to 0.
    const long start = std::max<long>(0, static_cast<long>(bytesDone) - static_cast<long>(justRead) -
                                             static_cast<long>(term.size()) + 1);
    // With 300 bytes done and a 4-byte terminator found at 280, the result is 300 - 280 - 4 = 16
    // bytes behind it.
    for (size_t i = static_cast<size_t>(start); i + term.size() <= bytesDone; ++i)
        if (std::memcmp(buffer.data() + i, term.data(), term.size()) == 0)
            return static_cast<long>(bytesDone - i - term.size());
    return -1;
}

} // namespace

void VREventSocket::doBytesAvailable()
{
    if (!m_pCurrentRead || m_pCurrentRead->tls || !m_bConnected)
        return;
    // Refers to the object that m_pCurrentRead owns, so it must not be touched after
    // completeCurrentRead, or after a delegate call that closed the socket.
    ReadPacket& packet = *m_pCurrentRead;
    const uint64_t generation = m_nGeneration;
    size_t totalThisPass = 0;
    bool done = false;
    bool error = false;
    bool maxedOut = false;
    // Bytes kept from an earlier read come before the stream; taking them later would put the data
    // out of order.
    while (!done && !error && !maxedOut && (!m_partialReadBuffer.empty() || streamHasBytes())) {
        bool preBuffered = false;
        if (packet.readAllAvailable) {
            packet.buffer.resize(packet.bytesDone + kReadChunk);
        } else if (!packet.term.empty()) {
            size_t length;
            if (m_partialReadBuffer.empty() && (m_nFlags & kEnablePreBuffering)) {
                // Reads up to 256 bytes at once to save calls and sorts out the surplus
                // afterwards. This is done only with nothing kept back, so the surplus can simply
                // be appended further down.
                length = kReadChunk;
                if (packet.maxLength > 0)
                    length = std::min(length, static_cast<size_t>(packet.maxLength) - packet.bytesDone);
                preBuffered = true;
            } else {
                // Without pre-buffering, or while kept bytes are used up, the length is chosen so
                // that nothing behind the terminator is taken.
                length = terminatorReadLength(packet.buffer, packet.bytesDone, packet.term, packet.maxLength);
            }
            packet.buffer.resize(packet.bytesDone + length);
        }

        const size_t room = packet.buffer.size() - packet.bytesDone;
        size_t got = 0;
        if (!m_partialReadBuffer.empty()) {
            got = std::min(room, m_partialReadBuffer.size());
            std::memcpy(packet.buffer.data() + packet.bytesDone, m_partialReadBuffer.data(), got);
            m_partialReadBuffer.erase(0, got);
        } else if (streamRead(packet.buffer.data() + packet.bytesDone, room, got) == Io::kError) {
            error = true;
        }
        // A wait or an end leaves got at 0 but sets m_bStreamDry or m_bReadAtEnd, which ends the
        // loop through streamHasBytes.
        packet.bytesDone += got;
        totalThisPass += got;

        if (packet.readAllAvailable) {
            // never done inside the loop: everything available is taken
        } else if (!packet.term.empty()) {
            if (preBuffered) {
                const long over = bytesAfterTerminator(packet.buffer, packet.bytesDone, got, packet.term);
                if (over >= 0) {
                    // The surplus belongs to the next read. If 200 bytes came and the terminator
                    // ends at 150, 50 move to m_partialReadBuffer and bytesDone becomes 150; the
                    // delegate gets the data with its terminator.
                    m_partialReadBuffer.append(packet.buffer, packet.bytesDone - over, over);
                    packet.bytesDone -= over;
                    done = true;
                }
            } else if (packet.bytesDone >= packet.term.size() &&
                       std::memcmp(packet.buffer.data() + packet.bytesDone - packet.term.size(), packet.term.data(),
                                   packet.term.size()) == 0) {
                done = true;
            }
            // Tested after the terminator, so data whose terminator ends exactly at the limit
            // still completes.
            if (!done && packet.maxLength >= 0 && packet.bytesDone >= static_cast<size_t>(packet.maxLength))
                maxedOut = true;
        } else {
            done = packet.bytesDone == packet.buffer.size();
        }
    }

    // A read-all packet with bytes completes even if the last call failed: the delegate gets the
    // data first, and the error closes the socket afterwards.
    if ((packet.readAllAvailable && packet.bytesDone > 0) || done) {
        completeCurrentRead();
        if (generation != m_nGeneration)
            return;
        if (!error)
            scheduleDequeueRead();
    } else if (totalThisPass > 0) {
        // Only a progress notice: the bytes stay in the packet, and the count is that of this
        // pass, not the total so far.
        if (m_pDelegate != nullptr)
            m_pDelegate->onSocketDidReadPartialData(this, totalThisPass, packet.tag);
        if (generation != m_nGeneration)
            return;
    }
    // The limit was reached without the terminator. The socket closes, and closeWithError makes
    // the bytes read so far available through unreadData.
    if (maxedOut && !error) {
        closeWithError(VREventSocketError::ofCode(VREventSocketReadMaxedOutError));
        return;
    }
    if (error) {
        closeWithError(m_streamError);
        return;
    }
    // The peer ended the stream: close, unless bytes already taken wait for a queued read.
    if (m_bReadAtEnd && (m_pCurrentRead || m_readQueue.empty() || m_partialReadBuffer.empty()))
        closeWithError(std::nullopt);
}

void VREventSocket::completeCurrentRead()
{
    if (!m_pCurrentRead)
        misuse("Trying to complete current read when there is no current read.");
    // Taken out before the delegate is called, so that m_pCurrentRead is empty during the callback
    // and the buffer survives even if the delegate closes the socket.
    std::unique_ptr<ReadPacket> packet = std::move(m_pCurrentRead);
    stopTimer(m_nReadTimer);
    // The buffer was grown by a whole chunk before the bytes came, so the unfilled rest is cut
    // off.
    packet->buffer.resize(packet->bytesDone);
    if (m_pDelegate != nullptr)
        m_pDelegate->onSocketDidReadData(this, packet->buffer, packet->tag);
}

// Drops the read without telling the delegate; used after a time-out, for TLS markers and when the
// queues are emptied.
void VREventSocket::endCurrentRead()
{
    stopTimer(m_nReadTimer);
    m_pCurrentRead.reset();
}

// ---- the send loop

void VREventSocket::doSendBytes()
{
    if (!m_pCurrentWrite || m_pCurrentWrite->tls || !m_bConnected)
        return;
    WritePacket& packet = *m_pCurrentWrite;
    bool error = false;
    while (!m_bWriteBlocked && packet.bytesDone < packet.buffer.size()) {
        // Sends at most 4096 bytes per call: 10000 bytes go as 4096, 4096 and 1808 when each piece
        // is taken whole.
        const size_t length = std::min(kWriteChunk, packet.buffer.size() - packet.bytesDone);
        size_t put = 0;
        if (streamWrite(packet.buffer.data() + packet.bytesDone, length, put) == Io::kError) {
            error = true;
            break;
        }
        packet.bytesDone += put;
    }
    // Complete means that the kernel or OpenSSL took all the bytes, not that the peer received
    // them.
    if (packet.bytesDone == packet.buffer.size()) {
        const uint64_t generation = m_nGeneration;
        completeCurrentWrite();
        if (generation != m_nGeneration)
            return;
        if (!error)
            scheduleDequeueWrite();
    }
    if (error)
        closeWithError(m_streamError);
}

void VREventSocket::completeCurrentWrite()
{
    if (!m_pCurrentWrite)
        misuse("Trying to complete current write when there is no current write.");
    // Moved out first, as for a read, because the delegate may queue writes or close the socket
    // from the callback.
    std::unique_ptr<WritePacket> packet = std::move(m_pCurrentWrite);
    stopTimer(m_nWriteTimer);
    if (m_pDelegate != nullptr)
        m_pDelegate->onSocketDidWriteData(this, packet->tag);
}

void VREventSocket::endCurrentWrite()
{
    stopTimer(m_nWriteTimer);
    m_pCurrentWrite.reset();
}

// ---- time-outs

void VREventSocket::onReadTimeout()
{
    // Both directions share onIoTimeout; they differ in the packet, the timer, the delegate's
    // question, the way the packet ends and the error code handed over here.
    onIoTimeout(m_pCurrentRead, m_nReadTimer, &VREventSocketDelegate::onSocketShouldTimeoutRead,
                &VREventSocket::onReadTimeout, &VREventSocket::endCurrentRead, VREventSocketReadTimeoutError);
}

void VREventSocket::onWriteTimeout()
{
    onIoTimeout(m_pCurrentWrite, m_nWriteTimer, &VREventSocketDelegate::onSocketShouldTimeoutWrite,
                &VREventSocket::onWriteTimeout, &VREventSocket::endCurrentWrite, VREventSocketWriteTimeoutError);
}

// The timer of the current read or write fired. The delegate (ask) may grant more seconds: the
// packet's time-out grows by them and the timer restarts (fire). Otherwise the packet ends and
// the socket closes with the time-out error.
template <typename Packet>
void VREventSocket::onIoTimeout(std::unique_ptr<Packet>& current, platform::RunLoop::TimerId& timer,
                                double (VREventSocketDelegate::*ask)(VREventSocket*, long, double, size_t),
                                void (VREventSocket::*fire)(), void (VREventSocket::*end)(),
                                VREventSocketErrorCode code)
{
    platform::Ref<VREventSocket> keep(this);
    // The timer has fired, so its id is cleared and the later end of the packet does not try to
    // cancel it.
    timer = 0;
    if (!current)
        return;
    const uint64_t generation = m_nGeneration;
    double extension = 0;
    if (m_pDelegate != nullptr)
        extension = (m_pDelegate->*ask)(this, current->tag, current->timeout, current->bytesDone);
    // The delegate may have closed the socket while being asked; the packet is then gone and there
    // is nothing left to extend or end.
    if (generation != m_nGeneration || !current)
        return;
    if (extension > 0) {
        // If a read with 30 seconds is granted 10 more, its time-out becomes 40 and the timer runs
        // for the 10. On the next expiry the delegate is told 40.
        current->timeout += extension;
        timer = m_pRunLoop->callAfter(secondsToMicros(extension), [this, fire] { (this->*fire)(); });
        return;
    }
    (this->*end)();
    closeWithError(VREventSocketError::ofCode(code));
}

// ---- TLS

void VREventSocket::maybeStartTLS()
{
    // Called when either queue reaches its marker. The first to arrive returns here; the second
    // finds both in place, which means earlier reads and writes are finished and no other packet
    // is in service.
    if (!m_pCurrentRead || !m_pCurrentRead->tls || !m_pCurrentWrite || !m_pCurrentWrite->tls)
        return;
    if (m_nFlags & kStartingTLS)
        misuse("Trying to start TLS after TLS has already been started");
    m_nFlags |= kStartingTLS;
    const VREventSocketResult failure = applyTLSSettings(m_pCurrentRead->tls->settings);
    if (failure) {
        VRLog("EventSocket %p couldn't apply TLS settings: %s", static_cast<void*>(this), failure->text().c_str());
        onTLSStarted(false);
        return;
    }
    continueHandshake();
}

VREventSocketResult VREventSocket::applyTLSSettings(const VREventSocketTLSSettings& settings)
{
    // A second start on the same connection is refused and leaves the running session as it is.
    if (m_pSSL != nullptr)
        return VREventSocketError::tls(-1, "TLS is already on");
    auto fail = [this](const std::string& what) {
        const unsigned long code = ERR_peek_last_error();
        std::string text = what;
        if (code != 0)
            text += std::string(": ") + ERR_reason_error_string(code);
        ERR_clear_error();
        if (m_pSSL != nullptr)
            SSL_free(m_pSSL);
        if (m_pSSLContext != nullptr)
            SSL_CTX_free(m_pSSLContext);
        // Nulled after freeing, so that close() does not free them a second time.
        m_pSSL = nullptr;
        m_pSSLContext = nullptr;
        return VREventSocketResult(VREventSocketError::tls(-1, text));
    };
    ERR_clear_error();
    m_pSSLContext = SSL_CTX_new(settings.isServer ? TLS_server_method() : TLS_client_method());
    if (m_pSSLContext == nullptr)
        return fail("no TLS context");
    // Versions below TLS 1.2 are refused in both roles.
    SSL_CTX_set_min_proto_version(m_pSSLContext, TLS1_2_VERSION);
    std::string peer = settings.peerName;
    if (settings.isServer) {
        if (SSL_CTX_use_certificate_chain_file(m_pSSLContext, settings.certificateFile.c_str()) != 1)
            return fail("cannot use certificate " + settings.certificateFile);
        if (SSL_CTX_use_PrivateKey_file(m_pSSLContext, settings.privateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            return fail("cannot use key " + settings.privateKeyFile);
    } else {
        // The peer's chain must lead to a trusted authority and name the peer.
        SSL_CTX_set_verify(m_pSSLContext, SSL_VERIFY_PEER, nullptr);
        if (settings.trustsSystemStore && SSL_CTX_set_default_verify_paths(m_pSSLContext) != 1)
            return fail("cannot load the system's authorities");
        for (const std::string& file : settings.authorityFiles)
            if (std::string reason; !loadAuthorities(m_pSSLContext, file, reason))
                return fail("cannot load authority " + file + (reason.empty() ? "" : ": " + reason));
        // The name in the settings comes first; without one, the host or address the connection
        // was made to is used.
        if (peer.empty())
            peer = m_sConnectHost;
        // A valid chain alone would not tell whose certificate it is, so a client without a name
        // to compare does not start TLS.
        if (peer.empty())
            return fail("no peer name to verify");
    }
    m_pSSL = SSL_new(m_pSSLContext);
    BIO* transport = m_pSSL != nullptr ? newTLSTransport(getNativeHandle()) : nullptr;
    if (transport == nullptr)
        return fail("cannot make a TLS connection");
    SSL_set_bio(m_pSSL, transport, transport);  // one reference, owned by the connection
    // With partial writes SSL_write may report that only a part was sent, and doSendBytes goes on
    // from bytesDone.
    SSL_set_mode(m_pSSL, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // The role has to be set before SSL_do_handshake, which cannot otherwise tell which side to
    // play.
    if (settings.isServer) {
        SSL_set_accept_state(m_pSSL);
    } else {
        // A numeric peer is compared with the addresses in the certificate and gets no server name
        // indication, which is defined for host names only. A name gets both the indication and
        // the host check.
        if (isNumericAddress(peer)) {
            if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_pSSL), peer.c_str()) != 1)
                return fail("cannot verify address " + peer);
        } else if (SSL_set_tlsext_host_name(m_pSSL, peer.c_str()) != 1 || SSL_set1_host(m_pSSL, peer.c_str()) != 1) {
            return fail("cannot verify name " + peer);
        }
        SSL_set_connect_state(m_pSSL);
    }
    return std::nullopt;
}

void VREventSocket::continueHandshake()
{
    ERR_clear_error();
    // Does what it can without waiting. OpenSSL keeps the state, so onConnectionEvent calls this
    // method again at each event until the handshake ends.
    const int result = SSL_do_handshake(m_pSSL);
    if (result == 1) {
        m_bHandshakeWants = false;
        onTLSStarted(true);
        return;
    }
    const int reason = SSL_get_error(m_pSSL, result);
    if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
        m_bHandshakeWants = true;
        // OpenSSL decides the direction anew after each step, so the wanted event is set each
        // time.
        m_nHandshakeEvents = reason == SSL_ERROR_WANT_READ ? platform::RunLoop::kReadable : platform::RunLoop::kWritable;
        updateWatch();
        return;
    }
    // The system's error is reported only when neither the certificate check nor OpenSSL's queue
    // gives a more telling reason.
    if (reason == SSL_ERROR_SYSCALL && errno != 0 && SSL_get_verify_result(m_pSSL) == X509_V_OK &&
        ERR_peek_last_error() == 0) {
        closeWithError(VREventSocketError::posix(errno));
        return;
    }
    closeWithError(tlsFailure(result));
}

// A TLS read or write failed other than by waiting: the system's error when the failure is the
// system's, else the TLS failure.
VREventSocketError VREventSocket::tlsStreamFailure(int reason, int result)
{
    if (reason == SSL_ERROR_SYSCALL && errno != 0)
        return VREventSocketError::posix(errno);
    return tlsFailure(result);
}

VREventSocketError VREventSocket::tlsFailure(int)
{
    if (m_pSSL != nullptr) {
        // Looked at first, because a rejected certificate also leaves a general entry in the
        // queue, while this result names the actual cause, such as an expired certificate.
        const long verify = SSL_get_verify_result(m_pSSL);
        if (verify != X509_V_OK) {
            ERR_clear_error();
            return VREventSocketError::tls(static_cast<int>(verify), X509_verify_cert_error_string(verify));
        }
    }
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code != 0) {
        const char* reason = ERR_reason_error_string(code);
        return VREventSocketError::tls(ERR_GET_REASON(code), reason != nullptr ? reason : "TLS failure");
    }
    // Reached when neither the certificate check nor the queue has a reason, as when the peer
    // drops the connection in the middle of the protocol.
    return VREventSocketError::tls(-1, "the TLS connection ended unexpectedly");
}

void VREventSocket::onTLSStarted(bool secured)
{
    // Cleared before the delegate is told; while it is set, streamHasBytes does not ask OpenSSL
    // for pending bytes.
    m_nFlags &= ~kStartingTLS;
    m_bHandshakeWants = false;
    m_nHandshakeEvents = 0;
    // The handshake may have drawn later data into OpenSSL that the descriptor will not signal
    // again, so the next read has to try the stream.
    m_bStreamDry = false;
    m_bIdleReadable = false;
    const uint64_t generation = m_nGeneration;
    if (m_pDelegate != nullptr)
        m_pDelegate->onSocketDidSecure(this, secured);
    if (generation != m_nGeneration)
        return;
    // Removing both markers lets the packets queued behind them be served. The delegate was told
    // first, so it could still close the socket before that.
    endCurrentRead();
    endCurrentWrite();
    scheduleDequeueRead();
    scheduleDequeueWrite();
    updateWatch();
}

// ---- disconnecting

void VREventSocket::disconnect()
{
    // Keeps the object alive to the end of the call if the delegate drops its last reference in
    // onSocketDidDisconnect.
    platform::Ref<VREventSocket> keep(this);
    close();
}

void VREventSocket::disconnectAfterReading()
{
    // Later read and write requests are ignored from now on, while those already queued are still
    // served.
    m_nFlags |= kForbidReadsWrites | kDisconnectAfterReads;
    maybeDisconnect();
}

void VREventSocket::disconnectAfterWriting()
{
    m_nFlags |= kForbidReadsWrites | kDisconnectAfterWrites;
    maybeDisconnect();
}

void VREventSocket::disconnectAfterReadingAndWriting()
{
    m_nFlags |= kForbidReadsWrites | kDisconnectAfterReads | kDisconnectAfterWrites;
    maybeDisconnect();
}

void VREventSocket::maybeDisconnect()
{
    if (m_nFlags & kDisconnectAfterReads) {
        // With reads left nothing is scheduled yet: when the last one completes, maybeDequeueRead
        // finds the queue empty and asks disconnectDue.
        if (!m_readQueue.empty() || m_pCurrentRead)
            return;
        // When both conditions are asked for, finished reads are not enough, and the writes are
        // looked at below.
        if (!(m_nFlags & kDisconnectAfterWrites)) {
            scheduleDisconnectCheck();
            return;
        }
    }
    if ((m_nFlags & kDisconnectAfterWrites) && m_writeQueue.empty() && !m_pCurrentWrite)
        scheduleDisconnectCheck();
}

// A deferred disconnect when a disconnect-after condition holds (the deferred call checks it again).
void VREventSocket::scheduleDisconnectCheck()
{
    if (!(m_nFlags & (kDisconnectAfterReads | kDisconnectAfterWrites)))
        return;
    // With no loop to defer to, the reset happens at once.
    if (m_pRunLoop == nullptr) {
        close();
        return;
    }
    m_pRunLoop->callAfter(
        0,
        [this] {
            platform::Ref<VREventSocket> keep(this);
            if (disconnectDue())
                disconnect();
        },
        this);
}

// Every queue a disconnect-after waits for is done (true too when none is asked for).
bool VREventSocket::disconnectDue() const
{
    const bool readsDone = m_readQueue.empty() && !m_pCurrentRead;
    const bool writesDone = m_writeQueue.empty() && !m_pCurrentWrite;
    // With both conditions set, no reads left and one write queued, the answer is false; with only
    // the read condition set it is true. So the direction that finishes last triggers the
    // disconnect.
    return (!(m_nFlags & kDisconnectAfterReads) || readsDone) && (!(m_nFlags & kDisconnectAfterWrites) || writesDone);
}

// Cancels a timer of the loop, if it runs, and clears its id.
void VREventSocket::stopTimer(platform::RunLoop::TimerId& timer)
{
    if (timer != 0 && m_pRunLoop != nullptr)
        m_pRunLoop->cancelTimer(timer);
    // An id of 0 means no timer, so stopping one twice has no effect.
    timer = 0;
}

const std::string* VREventSocket::unreadData()
{
    // Gives data only from within onSocketWillDisconnectWithError, while the descriptor is still
    // open; otherwise the result is null.
    if (!(m_nFlags & kClosingWithError) || !m_bUnreadAvailable || getNativeHandle() < 0)
        return nullptr;
    char chunk[kReadChunk];
    for (;;) {
        size_t got = 0;
        // Draws in what is left until the stream would wait, ends or fails. A failure here is not
        // reported, as the socket is already closing.
        if (!streamHasBytes() || streamRead(chunk, sizeof(chunk), got) != Io::kDone || got == 0)
            break;
        m_partialReadBuffer.append(chunk, got);
    }
    // Points to the socket's own buffer, which close() empties, so the delegate has to copy the
    // data during the callback.
    return &m_partialReadBuffer;
}

void VREventSocket::closeWithError(const VREventSocketResult& error)
{
    platform::Ref<VREventSocket> keep(this);
    m_nFlags |= kClosingWithError;
    if (m_nFlags & kDidStartConnection) {
        // Bytes of an unfinished read go back in front of the kept ones, so unreadData returns
        // them in stream order: "abc" read and "de" kept give "abcde". This must come before
        // emptyQueues, which destroys the packet.
        if (m_pCurrentRead && !m_pCurrentRead->tls && m_pCurrentRead->bytesDone > 0)
            m_partialReadBuffer.insert(0, m_pCurrentRead->buffer, 0, m_pCurrentRead->bytesDone);
        emptyQueues();
        const uint64_t generation = m_nGeneration;
        m_bUnreadAvailable = true;
        if (m_pDelegate != nullptr)
            m_pDelegate->onSocketWillDisconnectWithError(this, error);
        m_bUnreadAvailable = false;
        // If the delegate has already disconnected in the callback, another close would hit a
        // connection it may have started since.
        if (generation != m_nGeneration)
            return;
    }
    close();
}

void VREventSocket::emptyQueues()
{
    endCurrentRead();
    endCurrentWrite();
    m_readQueue.clear();
    m_writeQueue.clear();
    // Needs the loop, so close() calls this method before it lets go of m_pRunLoop.
    if (m_pRunLoop != nullptr)
        m_pRunLoop->cancelCalls(this);
    m_nFlags &= ~(kDequeueReadScheduled | kDequeueWriteScheduled);
}

void VREventSocket::close()
{
    emptyQueues();
    m_partialReadBuffer.clear();
    if (m_pResolve) {
        // Waits for a worker that is just posting its result. After this the worker or its posted
        // call finds the job cancelled and leaves the socket alone.
        std::lock_guard<std::mutex> lock(m_pResolve->mutex);
        m_pResolve->cancelled = true;
        m_pResolve->loop = nullptr;
    }
    m_pResolve.reset();
    stopTimer(m_nConnectTimer);
    // Watches go before their descriptors are closed, because the system may give the same number
    // to the next file opened, and the loop would then watch that one.
    unwatchAll();
    if (m_pSSL != nullptr) {
        // The notice travels through the transport to the descriptor, so it has to be sent before
        // ::close below. It is skipped when the handshake did not finish.
        if (SSL_is_init_finished(m_pSSL))
            SSL_shutdown(m_pSSL);  // one close notice, without waiting for the peer's
        SSL_free(m_pSSL);
        m_pSSL = nullptr;
    }
    if (m_pSSLContext != nullptr)
        SSL_CTX_free(m_pSSLContext);
    m_pSSLContext = nullptr;
    ERR_clear_error();
    for (int* fd : {&m_nSocket4, &m_nSocket6}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_nConnectingFd = -1;
    m_addresses.clear();
    m_lastConnectFailure.reset();
    m_pRunLoop = nullptr;
    m_bConnected = false;
    m_bListening = false;
    m_bStreamDry = false;
    m_bWriteBlocked = false;
    m_bIdleReadable = false;
    m_bReadAtEnd = false;
    m_bSSLReadWantsWrite = false;
    m_bSSLWriteWantsRead = false;
    m_bHandshakeWants = false;
    m_nHandshakeEvents = 0;
    m_streamError.reset();
    // Raised after the reset and before the delegate is called, so methods further up the stack
    // notice the close even if the delegate starts a new connection in the callback.
    ++m_nGeneration;
    // Read before the flags are cleared. A connect that failed at its start has not set the flag,
    // so no disconnect is reported for it. With the state already reset, the delegate may connect
    // again from the callback.
    const bool wasStarted = m_nFlags & kDidStartConnection;
    m_nFlags &= kEnablePreBuffering;
    if (wasStarted && m_pDelegate != nullptr)
        m_pDelegate->onSocketDidDisconnect(this);
}

void VREventSocket::unwatchAll()
{
    if (m_pRunLoop == nullptr)
        return;
    for (platform::RunLoop::WatchId* watch : {&m_nWatch4, &m_nWatch6}) {
        if (*watch != 0)
            m_pRunLoop->unwatch(*watch);
        *watch = 0;
    }
}

// ---- state

bool VREventSocket::isConnected() const
{
    // A descriptor alone is not enough: it also exists while connecting or listening, when
    // m_bConnected is false.
    return getNativeHandle() >= 0 && m_bConnected;
}

// The connection's remote (peer) or local address; false when there is none.
bool VREventSocket::endpointAddress(bool remote, sockaddr_storage& address) const
{
    socklen_t length = sizeof(address);
    const int fd = getNativeHandle();
    // Both functions have the same signature, so one expression picks between them. A listener has
    // no peer, so asking for its remote side fails, and the host comes out empty and the port 0.
    return fd >= 0 && (remote ? getpeername : getsockname)(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

std::string VREventSocket::connectedHost() const
{
    sockaddr_storage address{};
    if (!endpointAddress(true, address))
        return std::string();
    return addressText(reinterpret_cast<sockaddr*>(&address));
}

uint16_t VREventSocket::connectedPort() const
{
    sockaddr_storage address{};
    if (!endpointAddress(true, address))
        return 0;
    return addressPort(reinterpret_cast<sockaddr*>(&address));
}

std::string VREventSocket::localHost() const
{
    sockaddr_storage address{};
    if (!endpointAddress(false, address))
        return std::string();
    return addressText(reinterpret_cast<sockaddr*>(&address));
}

uint16_t VREventSocket::localPort() const
{
    sockaddr_storage address{};
    if (!endpointAddress(false, address))
        return 0;
    return addressPort(reinterpret_cast<sockaddr*>(&address));
}

float VREventSocket::progressOfRead(long* tag, size_t* bytesDone, size_t* total) const
{
    // Not-a-number tells "no read" apart from a read at 0; the output arguments are left
    // untouched.
    if (!m_pCurrentRead || m_pCurrentRead->tls)
        return std::numeric_limits<float>::quiet_NaN();
    const ReadPacket& packet = *m_pCurrentRead;
    // The total is known only for a fixed-length read. For a terminator or read-all request it is
    // given as 0.
    const size_t whole = (packet.readAllAvailable || !packet.term.empty()) ? 0 : packet.buffer.size();
    if (tag != nullptr)
        *tag = packet.tag;
    if (bytesDone != nullptr)
        *bytesDone = packet.bytesDone;
    if (total != nullptr)
        *total = whole;
    const float fraction = static_cast<float>(packet.bytesDone) / static_cast<float>(whole);
    return std::isnan(fraction) ? 1.0f : fraction;
}

float VREventSocket::progressOfWrite(long* tag, size_t* bytesDone, size_t* total) const
{
    if (!m_pCurrentWrite || m_pCurrentWrite->tls)
        return std::numeric_limits<float>::quiet_NaN();
    const WritePacket& packet = *m_pCurrentWrite;
    if (tag != nullptr)
        *tag = packet.tag;
    if (bytesDone != nullptr)
        *bytesDone = packet.bytesDone;
    if (total != nullptr)
        *total = packet.buffer.size();
    // The divisor is above 0 because writeData refuses empty data; 1024 of 4096 bytes give 0.25.
    return static_cast<float>(packet.bytesDone) / static_cast<float>(packet.buffer.size());
}

std::string VREventSocket::description() const
{
    // Holds the formatted pieces of bounded length; host texts are appended as strings instead, so
    // they are not cut off here.
    char text[160];
    std::string out;
    std::snprintf(text, sizeof(text), "<EventSocket %p", static_cast<const void*>(this));
    out = text;
    auto side = [this](bool remote) {
        if (getNativeHandle() < 0)
            return std::string("nowhere");
        const std::string host = remote ? connectedHost() : localHost();
        const unsigned port = remote ? connectedPort() : localPort();
        if (m_nSocket4 >= 0 && m_nSocket6 >= 0) {
            sockaddr_storage address{};
            socklen_t length = sizeof(address);
            std::string host6;
            if ((remote ? getpeername : getsockname)(m_nSocket6, reinterpret_cast<sockaddr*>(&address), &length) == 0)
                host6 = addressText(reinterpret_cast<sockaddr*>(&address));
            return host + "/" + host6 + " " + std::to_string(port);
        }
        return host + " " + std::to_string(port);
    };
    out += " local " + side(false) + " remote " + side(true) + " ";
    std::snprintf(text, sizeof(text), "has queued %u reads %u writes, ", static_cast<unsigned>(m_readQueue.size()),
                  static_cast<unsigned>(m_writeQueue.size()));
    out += text;
    if (m_pCurrentRead && !m_pCurrentRead->tls) {
        const float fraction = progressOfRead(nullptr, nullptr, nullptr);
        std::snprintf(text, sizeof(text), "currently read %u bytes (%d%% done), ",
                      static_cast<unsigned>(m_pCurrentRead->buffer.size()), static_cast<int>(fraction * 100));
        out += text;
    } else {
        out += "no current read, ";
    }
    if (m_pCurrentWrite && !m_pCurrentWrite->tls) {
        const float fraction = progressOfWrite(nullptr, nullptr, nullptr);
        std::snprintf(text, sizeof(text), "currently written %u (%d%%), ",
                      static_cast<unsigned>(m_pCurrentWrite->buffer.size()), static_cast<int>(fraction * 100));
        out += text;
    } else {
        out += "no current write, ";
    }
    const char* status = "not open";
    // Tested before m_bConnected, which is still true when the stream has ended but close() has
    // not yet run.
    if (m_bReadAtEnd)
        status = "at end";
    else if (m_bConnected)
        status = "open";
    else if (getNativeHandle() >= 0 || m_pResolve)
        status = "opening";
    std::snprintf(text, sizeof(text), "read stream %p %s, write stream %p %s", static_cast<const void*>(this), status,
                  static_cast<const void*>(this), m_bConnected ? "open" : status);
    out += text;
    if ((m_nFlags & kDisconnectAfterReads) && (m_nFlags & kDisconnectAfterWrites))
        out += ", will disconnect after reads & writes";
    else if (m_nFlags & kDisconnectAfterReads)
        out += ", will disconnect after reads";
    else if (m_nFlags & kDisconnectAfterWrites)
        out += ", will disconnect after writes";
    if (!isConnected())
        out += ", not connected";
    out += ">";
    return out;
}
