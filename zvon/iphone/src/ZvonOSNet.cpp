// TCP sockets of the audio engine (IPv4): connect with a time-out, listen, accept, exact reads,
// line reads and complete writes, and the one wait under the client's resolving, connecting,
// receiving and sending that a raised cancel ends at once. Sends never raise SIGPIPE.
#include "ZvonOS.h"

#include "MemPool.h"
#include "NameLookup.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

// Makes client connections along one path: the host is taken as a dotted address or looked up
// through NameLookup, a non-blocking connect is waited on, and the socket is then made blocking
// with kernel time-outs. waitFor serves these waits, and also receives and sends that are given a
// ZVON_OS_NETWAIT, by polling the socket together with the cancels' descriptors. Calls without a
// wait rely on the time-outs set at connect. Listening and accepted sockets are non-blocking, so
// without a wait their calls answer would-block at once. Counters are raised on either side of
// connects, receives and lookups.
std::atomic<int> ZVON_Net_Timeout{5000};
char* ZVON_Net_ProxyHostname = nullptr;
unsigned short ZVON_Net_ProxyPort = 0;
char* ZVON_Net_ProxyAuth = nullptr;

// Waits poll the descriptor but do not read it, so one raise ends every wait that watches it,
// until Lower empties it.
struct ZVON_OS_CANCEL {
    int nEvent;  // an eventfd: readable while raised
};

namespace {
std::mutex gInitMutex;
bool gNetInitialised = false;

// Each begun counter has a done counter raised when the operation returns, whatever its result;
// the difference is what is still under way.
std::atomic<uint64_t> gConnects{0};
std::atomic<uint64_t> gConnectsDone{0};
std::atomic<uint64_t> gReceives{0};
std::atomic<uint64_t> gReceivesDone{0};
std::atomic<uint64_t> gBytesReceived{0};
std::atomic<uint64_t> gLookups{0};
std::atomic<uint64_t> gLookupsDone{0};

// Reads the flags first and changes only O_NONBLOCK, so the descriptor's other status flags
// survive.
bool setBlocking(int fd, bool blocking)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) {
        return false;
    }
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

// A blocking socket whose SO_RCVTIMEO or SO_SNDTIMEO ran out reports the same errors as an empty
// non-blocking one, so both end up as ZVON_ERR_NET_WOULD_BLOCK.
bool wouldBlock(int err)
{
    return err == EAGAIN || err == EWOULDBLOCK;
}

// Unaffected by changes to the wall clock. Part milliseconds are cut off: 2 s and 1999999 ns give
// 2001.
int64_t monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The one wait of the client's sockets: for events on fd, a raised cancel of wait, or wait's
// time (ZVON_Net_Timeout without a wait), whichever comes first; a cancel already raised ends
// it before fd is looked at. ZVON_OK, ZVON_ERR_INVALID_HANDLE (cancelled),
// ZVON_ERR_NET_WOULD_BLOCK (the time passed).
ZVON_RESULT waitFor(int fd, short events, const ZVON_OS_NETWAIT* wait)
{
    pollfd fds[1 + ZVON_OS_NETWAIT::kMaxCancels];
    int count = 0;
    if (wait) {
        for (const ZVON_OS_CANCEL* cancel : wait->apCancels) {
            if (cancel) {
                fds[count++] = pollfd{cancel->nEvent, POLLIN, 0};
            }
        }
    }
    // The cancels fill the front of the array and the socket comes last: with two cancels set,
    // they are entries 0 and 1 and the socket is entry 2.
    const int cancels = count;
    fds[count++] = pollfd{fd, events, 0};
    // A negative time is raised to 0 because poll takes a negative time-out as no limit.
    const int limit = std::max(0, wait ? wait->nMilliseconds : ZVON_Net_Timeout.load());
    // The end is fixed once, so an interrupted poll goes on with what is left instead of starting
    // over: of 5000 ms, an interruption after 1200 leaves 3800.
    const int64_t end = monotonicMs() + limit;
    for (;;) {
        const int left = int(std::max<int64_t>(0, end - monotonicMs()));
        const int ready = poll(fds, nfds_t(count), left);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return ZVON_ERR_NET_SOCKET;
        }
        // Looked at before the socket, so a cancel wins when both are ready in the same poll. Any
        // event counts, an error on the cancel's descriptor included.
        for (int i = 0; i < cancels; ++i) {
            if (fds[i].revents) {
                return ZVON_ERR_INVALID_HANDLE;
            }
        }
        if (ready > 0) {
            return ZVON_OK;  // ready, or an error or hang-up the next call reports
        }
        return ZVON_ERR_NET_WOULD_BLOCK;
    }
}

// A name resolved through the one wait: a cancel or the time ends the caller's wait, and the
// caller leaves at once; the lookup, shared with the other callers of the same name, ends alone
// (see NameLookup: a name not being looked up while too many lookups run unanswered is refused,
// ZVON_ERR_NET_TOO_MANY_LOOKUPS). Only a name the resolver looked up and did not find is "not
// known": a lookup not answered within the wait is a connection not made in time, as a connect
// not answered in time is.
ZVON_RESULT resolve(const char* host, in_addr* address, const ZVON_OS_NETWAIT* wait)
{
    ZVON::NameLookup* lookup = nullptr;
    // A successful join must be matched by one leave, after the answer has been read; a refused
    // join gives no lookup to leave.
    if (const ZVON_RESULT joined = ZVON::NameLookup::join(host, &lookup); joined != ZVON_OK) {
        return joined;
    }
    ZVON_RESULT result = waitFor(lookup->doneEvent(), POLLIN, wait);
    // The answer is asked for after a time-out too, since the lookup may have finished just after
    // poll gave up; an address found by then is used. After a cancel or a failed poll that result
    // stands and the answer is not read.
    if (result == ZVON_OK || result == ZVON_ERR_NET_WOULD_BLOCK) {
        switch (lookup->answer(address)) {
        case ZVON::NameLookup::Answer::kFound: result = ZVON_OK; break;
        case ZVON::NameLookup::Answer::kNotKnown: result = ZVON_ERR_NET_UNKNOWN_HOST; break;
        case ZVON::NameLookup::Answer::kLookingUp: result = ZVON_ERR_NET_CONNECT; break;
        }
    }
    lookup->leave();
    return result;
}

// The connect of ZVON_OS_Net_Connect, which counts it.
ZVON_RESULT connectWithin(const char* host, unsigned short port, ZVON_OS_SOCKET* sock, const ZVON_OS_NETWAIT* wait)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // A dotted address needs no lookup and leaves the lookup counters alone, as does the empty
    // name refused below.
    if (inet_pton(AF_INET, host, &addr.sin_addr) != 1) {
        if (!host[0]) {
            return ZVON_ERR_NET_UNKNOWN_HOST;
        }
        ++gLookups;
        const ZVON_RESULT found = resolve(host, &addr.sin_addr, wait);
        ++gLookupsDone;
        if (found != ZVON_OK) {
            return found;
        }
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return ZVON_ERR_MEMORY;
    }
    bool connected = false;
    bool cancelled = false;
    // Non-blocking while connecting, so that the wait below can bound and cancel it; a blocking
    // connect would hold the caller inside the system.
    if (setBlocking(fd, false)) {
        int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        if (rc == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            // This wait starts afresh, without deducting the time spent on the name: with 5000 ms,
            // resolving and connecting can take nearly 10 s together.
            const ZVON_RESULT ready = waitFor(fd, POLLOUT, wait);
            cancelled = ready == ZVON_ERR_INVALID_HANDLE;
            // Writable also means "failed": the socket's own error tells which.
            int soError = 0;
            socklen_t len = sizeof soError;
            connected = ready == ZVON_OK && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 &&
                        soError == 0;
        }
    }
    // A peer that stops answering must not hold a reader that does not wait first for ever.
    const int waitMs = std::max(1, ZVON_Net_Timeout.load());
    timeval limit{};
    // 1500 ms becomes 1 s and 500000 microseconds. The floor of 1 ms above matters, because a zero
    // timeval means no time-out at all.
    limit.tv_sec = waitMs / 1000;
    limit.tv_usec = (waitMs % 1000) * 1000;
    if (connected && (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
                      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)) {
        connected = false;
    }
    // Every failure after the socket was made comes through here, so the descriptor is closed once
    // and the caller's sock keeps the invalid value it was given at the start.
    if (!connected || !setBlocking(fd, true)) {
        close(fd);
        return cancelled ? ZVON_ERR_INVALID_HANDLE : ZVON_ERR_NET_CONNECT;
    }
    *sock = fd;
    return ZVON_OK;
}
} // namespace

ZVON_RESULT ZVON_OS_Cancel_Create(ZVON_OS_CANCEL** cancel)
{
    if (!cancel) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *cancel = nullptr;
    auto* c = static_cast<ZVON_OS_CANCEL*>(ZVON_Memory_Calloc(sizeof(ZVON_OS_CANCEL)));
    if (!c) {
        return ZVON_ERR_MEMORY;
    }
    // Non-blocking, so that lowering an event that is not raised, or raising one whose counter is
    // full, returns at once instead of waiting.
    c->nEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (c->nEvent < 0) {
        ZVON_Memory_Free(c);
        return ZVON_ERR_MEMORY;
    }
    *cancel = c;
    return ZVON_OK;
}

// No wait may still be watching the cancel: its memory goes back to the pool, and the system may
// give the closed descriptor's number to another file.
ZVON_RESULT ZVON_OS_Cancel_Free(ZVON_OS_CANCEL* cancel)
{
    if (!cancel) {
        return ZVON_ERR_INVALID_PARAM;
    }
    close(cancel->nEvent);
    ZVON_Memory_Free(cancel);
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Cancel_Raise(ZVON_OS_CANCEL* cancel)
{
    if (!cancel) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Adds to the event's counter: raised twice it holds 2, and the single read in Lower takes it
    // back to 0.
    const uint64_t one = 1;
    // A full counter (never reached) is raised already.
    return write(cancel->nEvent, &one, sizeof one) == ssize_t(sizeof one) || errno == EAGAIN ? ZVON_OK
                                                                                            : ZVON_ERR_NET_SOCKET;
}

ZVON_RESULT ZVON_OS_Cancel_Lower(ZVON_OS_CANCEL* cancel)
{
    if (!cancel) {
        return ZVON_ERR_INVALID_PARAM;
    }
    uint64_t count = 0;
    (void)!read(cancel->nEvent, &count, sizeof count);  // empties it; nothing to read when lowered
    return ZVON_OK;
}

// Each counter is loaded by itself, so this is not one snapshot: a connect that begins and ends
// between two loads can make done exceed begun. Compare them when the network is quiet.
void ZVON_OS_Net_GetCounts(ZVON_OS_NETCOUNTS* counts)
{
    if (counts) {
        counts->nConnects = gConnects.load();
        counts->nConnectsDone = gConnectsDone.load();
        counts->nReceives = gReceives.load();
        counts->nReceivesDone = gReceivesDone.load();
        counts->nBytesReceived = gBytesReceived.load();
        counts->nLookups = gLookups.load();
        counts->nLookupsDone = gLookupsDone.load();
    }
}

ZVON_RESULT ZVON_OS_Net_Init()
{
    std::lock_guard<std::mutex> lock(gInitMutex);
    gNetInitialised = true;
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Net_Shutdown()
{
    std::lock_guard<std::mutex> lock(gInitMutex);
    gNetInitialised = false;
    return ZVON_OK;
}

void ZVON_OS_Net_SetResolver(std::shared_ptr<platform::NameResolver> resolver)
{
    ZVON::NameLookup::setResolver(std::move(resolver));
}

ZVON_RESULT ZVON_OS_Net_Connect(const char* host, unsigned short port, ZVON_OS_SOCKET* sock,
                                const ZVON_OS_NETWAIT* wait)
{
    if (!host || !sock) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *sock = ZVON_OS_INVALID_SOCKET;
    // Counted once the arguments are accepted; failed and cancelled attempts count as done too.
    ++gConnects;
    const ZVON_RESULT result = connectWithin(host, port, sock, wait);
    ++gConnectsDone;
    return result;
}


ZVON_RESULT ZVON_OS_Net_Listen(unsigned short port, ZVON_OS_SOCKET* sock)
{
    if (!sock) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *sock = ZVON_OS_INVALID_SOCKET;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return ZVON_ERR_MEMORY;
    }
    int on = 1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // SO_REUSEADDR has to be set before bind to take effect there; it lets the port be bound again
    // while old connections linger in TIME_WAIT.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 3) != 0) {
        close(fd);
        return ZVON_ERR_NET_SOCKET;
    }
    *sock = fd;
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Net_GetPort(ZVON_OS_SOCKET sock, unsigned short* port)
{
    if (!port) {
        return ZVON_ERR_INVALID_PARAM;
    }
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (sock < 0 || getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return ZVON_ERR_NET_SOCKET;
    }
    *port = ntohs(addr.sin_port);
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Net_Accept(ZVON_OS_SOCKET listener, ZVON_OS_SOCKET* sock)
{
    if (!sock) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *sock = ZVON_OS_INVALID_SOCKET;
    if (listener < 0) {
        return ZVON_ERR_NET_SOCKET;
    }
    int fd;
    do {
        // Linux does not pass the listener's O_NONBLOCK on to accepted sockets, so it is asked for
        // here.
        fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return wouldBlock(errno) ? ZVON_ERR_NET_WOULD_BLOCK : ZVON_ERR_NET_SOCKET;
    }
    *sock = fd;
    return ZVON_OK;
}

// The count is added to and not reset, so the caller sets it beforehand. If 100 bytes are wanted
// and the peer closes after 60, it grows by 60 and the result is ZVON_ERR_FILE_END. A socket's
// receive time-out applies to each recv, not to the whole read.
ZVON_RESULT ZVON_OS_Net_Read(ZVON_OS_SOCKET sock, void* buffer, unsigned int bytes, unsigned int* read)
{
    if (!buffer || bytes == 0 || !read) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (sock < 0) {
        return ZVON_ERR_NET_SOCKET;
    }
    auto* out = static_cast<char*>(buffer);
    unsigned int done = 0;
    while (done < bytes) {
        ssize_t n = recv(sock, out + done, bytes - done, 0);
        if (n > 0) {
            done += static_cast<unsigned int>(n);
            *read += static_cast<unsigned int>(n);
        } else if (n == 0) {
            return ZVON_ERR_FILE_END;
        } else if (errno == EINTR) {
            continue;
        } else {
            return wouldBlock(errno) ? ZVON_ERR_NET_WOULD_BLOCK : ZVON_ERR_NET_SOCKET;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Net_Receive(ZVON_OS_SOCKET sock, void* buffer, unsigned int bytes, unsigned int* received,
                                const ZVON_OS_NETWAIT* wait)
{
    if (!buffer || bytes == 0 || !received) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (sock < 0) {
        return ZVON_ERR_NET_SOCKET;
    }
    // From here every outcome leaves the loop by break, so that the done counter below is always
    // raised; a return inside the loop would upset the balance.
    ++gReceives;
    ZVON_RESULT result = ZVON_OK;
    for (;;) {
        if (wait) {
            result = waitFor(sock, POLLIN, wait);
            if (result != ZVON_OK) {
                break;
            }
        }
        // With a wait, recv must not block: poll can report a socket ready that then has nothing
        // to give, and a blocking recv would be out of the cancels' reach. Without one, recv waits
        // as the socket itself is set to.
        const ssize_t n = recv(sock, buffer, bytes, wait ? MSG_DONTWAIT : 0);
        if (n > 0) {
            *received += static_cast<unsigned int>(n);
            gBytesReceived += uint64_t(n);
            result = ZVON_OK;
            break;
        }
        if (n == 0) {
            result = ZVON_ERR_FILE_END;
            break;
        }
        if (errno == EINTR || (wait && wouldBlock(errno))) {
            continue;  // interrupted, or woken for nothing: wait again
        }
        result = wouldBlock(errno) ? ZVON_ERR_NET_WOULD_BLOCK : ZVON_ERR_NET_SOCKET;
        break;
    }
    ++gReceivesDone;
    return result;
}

ZVON_RESULT ZVON_OS_Net_ReadLine(ZVON_OS_SOCKET sock, char* buffer, unsigned int size)
{
    if (!buffer || size == 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    buffer[0] = '\0';
    if (sock < 0) {
        return ZVON_ERR_NET_SOCKET;
    }
    unsigned int n = 0;
    ZVON_RESULT result = ZVON_OK;
    // Keeps one place for the terminator: with size 4, "abcdef" gives "abc" and ZVON_OK, and "def"
    // is left for the next call. With size 1 nothing is read.
    while (n + 1 < size) {
        char c;
        // One byte at a time, so that nothing beyond the line feed is taken off the socket; what
        // follows the line is there for the next read.
        ssize_t got = recv(sock, &c, 1, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            result = wouldBlock(errno) ? ZVON_ERR_NET_WOULD_BLOCK : ZVON_ERR_NET_SOCKET;
            break;
        }
        if (got == 0) {
            result = ZVON_ERR_FILE_END;
            break;
        }
        if (c == '\n') {
            break;
        }
        if (c != '\r') {
            buffer[n++] = c;
        }
    }
    buffer[n] = '\0';
    return result;
}

ZVON_RESULT ZVON_OS_Net_Write(ZVON_OS_SOCKET sock, const void* data, unsigned int bytes,
                              unsigned int* written, const ZVON_OS_NETWAIT* wait)
{
    if ((!data && bytes > 0) || !written) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (sock < 0) {
        return ZVON_ERR_NET_SOCKET;
    }
    auto* in = static_cast<const char*>(data);
    unsigned int done = 0;
    while (done < bytes) {
        if (wait) {
            // Each round gets the wait's full time again. When it ends early, written already
            // holds what earlier rounds sent.
            const ZVON_RESULT ready = waitFor(sock, POLLOUT, wait);
            if (ready != ZVON_OK) {
                return ready;
            }
        }
        // With a wait, send takes only what fits now instead of blocking until all is accepted: if
        // 4000 of 10000 bytes fit, the next round waits again and offers the other 6000.
        ssize_t n = send(sock, in + done, bytes - done, MSG_NOSIGNAL | (wait ? MSG_DONTWAIT : 0));
        if (n >= 0) {
            done += static_cast<unsigned int>(n);
            *written += static_cast<unsigned int>(n);
        } else if (errno == EINTR || (wait && wouldBlock(errno))) {
            continue;
        } else {
            return wouldBlock(errno) ? ZVON_ERR_NET_WOULD_BLOCK : ZVON_ERR_NET_SOCKET;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Net_Close(ZVON_OS_SOCKET sock)
{
    if (sock < 0) {
        return ZVON_ERR_NET_SOCKET;
    }
    return close(sock) == 0 ? ZVON_OK : ZVON_ERR_NET_SOCKET;
}
