// TCP sockets of the audio engine (IPv4): connect with a time-out, listen, accept, exact reads,
// line reads and complete writes. Sends never raise SIGPIPE.
#include "ZvonOS.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

std::atomic<int> ZVON_Net_Timeout{5000};
char* ZVON_Net_ProxyHostname = nullptr;
unsigned short ZVON_Net_ProxyPort = 0;
char* ZVON_Net_ProxyAuth = nullptr;

namespace {
std::mutex gResolveMutex;  // name resolution is done one at a time
bool gNetInitialised = false;

bool setBlocking(int fd, bool blocking)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) {
        return false;
    }
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

bool wouldBlock(int err)
{
    return err == EAGAIN || err == EWOULDBLOCK;
}
} // namespace

ZVON_RESULT ZVON_OS_Net_Init()
{
    std::lock_guard<std::mutex> lock(gResolveMutex);
    gNetInitialised = true;
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Net_Shutdown()
{
    std::lock_guard<std::mutex> lock(gResolveMutex);
    gNetInitialised = false;
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Net_Connect(const char* host, unsigned short port, ZVON_OS_SOCKET* sock)
{
    if (!host || !sock) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *sock = ZVON_OS_INVALID_SOCKET;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, host, &addr.sin_addr) != 1) {
        std::lock_guard<std::mutex> lock(gResolveMutex);
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
            return ZVON_ERR_NET_UNKNOWN_HOST;
        }
        addr.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return ZVON_ERR_MEMORY;
    }
    bool connected = false;
    if (setBlocking(fd, false)) {
        int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        if (rc == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int ready;
            do {
                ready = poll(&p, 1, ZVON_Net_Timeout.load());
            } while (ready < 0 && errno == EINTR);
            // Writable also means "failed": the socket's own error tells which.
            int soError = 0;
            socklen_t len = sizeof soError;
            connected = ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 &&
                        soError == 0;
        }
    }
    // A peer that stops answering must not hold a reader for ever.
    const int waitMs = std::max(1, ZVON_Net_Timeout.load());
    timeval limit{};
    limit.tv_sec = waitMs / 1000;
    limit.tv_usec = (waitMs % 1000) * 1000;
    if (connected && (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
                      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)) {
        connected = false;
    }
    if (!connected || !setBlocking(fd, true)) {
        close(fd);
        return ZVON_ERR_NET_CONNECT;
    }
    *sock = fd;
    return ZVON_OK;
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
        fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return wouldBlock(errno) ? ZVON_ERR_NET_WOULD_BLOCK : ZVON_ERR_NET_SOCKET;
    }
    *sock = fd;
    return ZVON_OK;
}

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

ZVON_RESULT ZVON_OS_Net_ReadSome(ZVON_OS_SOCKET sock, void* buffer, unsigned int bytes, unsigned int* read)
{
    if (!buffer || bytes == 0 || !read) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (sock < 0) {
        return ZVON_ERR_NET_SOCKET;
    }
    for (;;) {
        const ssize_t n = recv(sock, buffer, bytes, 0);
        if (n > 0) {
            *read += static_cast<unsigned int>(n);
            return ZVON_OK;
        }
        if (n == 0) {
            return ZVON_ERR_FILE_END;
        }
        if (errno != EINTR) {
            return wouldBlock(errno) ? ZVON_ERR_NET_WOULD_BLOCK : ZVON_ERR_NET_SOCKET;
        }
    }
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
    while (n + 1 < size) {
        char c;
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
                              unsigned int* written)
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
        ssize_t n = send(sock, in + done, bytes - done, MSG_NOSIGNAL);
        if (n >= 0) {
            done += static_cast<unsigned int>(n);
            *written += static_cast<unsigned int>(n);
        } else if (errno == EINTR) {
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
