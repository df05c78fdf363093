// The test HTTP server.
#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace testing_support {

namespace {

// Searches a lower-cased copy, so the name matches in any letter case; positions are the same in
// both strings, so the value is cut from the original. The line break in the key stops a match
// inside the request line or another value. In "GET / HTTP/1.1\r\nX-Test: first\r\n" the
// 9-character key is found at 14, and after the space at 23 comes "first". An absent header and an
// empty one both give "".
std::string headerValue(const std::string& head, const std::string& name)
{
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string key = "\r\n" + name + ":";
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    const size_t at = lower.find(key);
    if (at == std::string::npos)
        return {};
    size_t begin = at + key.size();
    while (begin < head.size() && head[begin] == ' ')
        ++begin;
    const size_t end = head.find("\r\n", begin);
    return head.substr(begin, end - begin);
}

// Repeats send because one call may take only part of the bytes. MSG_NOSIGNAL turns a write to a
// client that has hung up into an error instead of a signal that would end the test program; the
// rest of the reply is then dropped without a report.
void sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// Computes the length from the body, so "moved" goes out with Content-Length: 5. Every line in
// extraHeaders must bring its own line break, since the length line follows directly.
std::string reply(int status, const std::string& reason, const std::string& extraHeaders, const std::string& body)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

// Listens before it starts the accept thread, so a client can connect to url() as soon as the
// constructor returns. Port 0 lets the kernel pick a free port, which getsockname then reads back
// for m_nPort.
TestHttpServer::TestHttpServer()
{
    m_nListenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A fixed, small receive buffer (no growth) keeps what a slow reader has not read yet small,
    // so /slowread paces the sender itself rather than filling megabytes of kernel buffer.
    const int receiveBuffer = 128 * 1024;
    // Set before listen, so that accepted connections inherit it.
    setsockopt(m_nListenFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(m_nListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_nListenFd, 16) != 0)
        std::abort();
    socklen_t length = sizeof address;
    getsockname(m_nListenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_nPort = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer()
{
    stop();
}

std::string TestHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_nPort) + path;
}

int TestHttpServer::hits(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_seen.find(path);
    return it == m_seen.end() ? 0 : static_cast<int>(it->second.size());
}

std::vector<std::string> TestHttpServer::authorizations(const std::string& path) const
{
    return headers(path, "Authorization");
}

std::vector<std::string> TestHttpServer::headers(const std::string& path, const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> values;
    if (auto it = m_seen.find(path); it != m_seen.end()) {
        for (const std::string& head : it->second)
            values.push_back(headerValue(head, name));
    }
    return values;
}

void TestHttpServer::rawReply(const std::string& path, std::string bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rawReplies[path] = std::move(bytes);
}

// The accept thread is joined first, so that no connection can be added afterwards; then the open
// sockets are shut down, which wakes threads blocked in recv or send. Only the first call does
// this work: a later one, such as the destructor's after an explicit stop, returns at once.
void TestHttpServer::stop()
{
    if (m_bStopping.exchange(true))
        return;
    shutdown(m_nListenFd, SHUT_RDWR);
    m_acceptThread.join();
    close(m_nListenFd);
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : m_openFds)
            shutdown(fd, SHUT_RDWR);
        // The threads are moved out and joined without the lock, because each takes m_mutex in
        // serve() before it ends; a join under the lock would wait forever.
        connections.swap(m_connections);
    }
    for (auto& connection : connections)
        connection.join();
}

void TestHttpServer::acceptLoop()
{
    while (!m_bStopping) {
        pollfd waiting{m_nListenFd, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int fd = accept4(m_nListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Finished threads stay in m_connections until stop(), so 64 limits the connections over
        // the server's whole life, not those open at once.
        if (m_connections.size() >= 64) {  // a bound on what one test may open
            close(fd);
            continue;
        }
        m_openFds.push_back(fd);
        m_connections.emplace_back([this, fd] { serve(fd); });
    }
}

// Reads one request, records its head, answers it and closes. The head is recorded after the body
// has been read or has broken off, but before the reply is sent, so hits() can count a request
// whose route is still holding its answer. A connection that ends before the blank line is closed
// unrecorded and does not count in answered().
void TestHttpServer::serve(int fd)
{
    std::string request;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, static_cast<size_t>(n));
        headEnd = request.find("\r\n\r\n");
    }
    auto finish = [this, fd] {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The descriptor leaves the list before it is closed: once closed, its number may be
            // given to another socket, which stop() would then shut down.
            std::erase(m_openFds, fd);
        }
        close(fd);
    };
    if (headEnd == std::string::npos) {
        finish();
        return;
    }
    const std::string head = request.substr(0, headEnd + 2);
    // Without a Content-Length the string is empty, atol gives 0 and no body is awaited.
    const size_t length = static_cast<size_t>(std::atol(headerValue(head, "Content-Length").c_str()));
    const size_t methodEnd = head.find(' ');
    const std::string method = head.substr(0, methodEnd);
    // The text between the first two spaces, any query included: in "GET /basic HTTP/1.1" they
    // stand at 3 and 10, which gives the 6 characters "/basic".
    const std::string path = head.substr(methodEnd + 1, head.find(' ', methodEnd + 1) - methodEnd - 1);
    std::string body = request.substr(headEnd + 4);
    // /slowread takes the body at 4 MB a second (what that pace allows, then a 25 ms pause) for
    // its first 1.5 s, then at full speed. The pace, not the size of each read, sets how long the
    // upload lasts: at least 1.5 s, however much the kernel's buffers hand over at once. Of a body
    // of 12 MB or more, the 6 MB read slowly and the sender's buffers leave some unsent, so the
    // sender sends steadily all along and is never left idle at the end.
    const bool slow = path == "/slowread";
    constexpr double kSlowBytesPerSecond = 4.0 * (1u << 20);
    constexpr std::chrono::milliseconds kSlowPhase(1500);
    const auto bodyStarted = std::chrono::steady_clock::now();
    std::vector<char> piece(slow ? 256 * 1024 : sizeof buffer);
    while (body.size() < length && !m_bStopping) {
        const auto elapsed = std::chrono::steady_clock::now() - bodyStarted;
        const bool paced = slow && elapsed < kSlowPhase;
        size_t want = piece.size();
        if (paced) {
            // The total allowed so far, compared with all body bytes read, including those that
            // came along with the head. After 25 ms it is 0.025 * 4194304, or 104857 bytes; with
            // nothing read yet, that cuts the 256 KB piece down to 104857.
            const auto allowed = static_cast<size_t>(std::chrono::duration<double>(elapsed).count() * kSlowBytesPerSecond);
            if (allowed <= body.size()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                continue;
            }
            want = std::min(want, allowed - body.size());
        }
        const ssize_t n = recv(fd, piece.data(), want, 0);
        if (n <= 0)
            break;
        body.append(piece.data(), static_cast<size_t>(n));
        if (paced)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::optional<std::string> raw;
    {
        // The raw reply is copied out under the lock, so that sending it or waiting for release()
        // does not block hits() or rawReply().
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen[path].push_back(head);
        if (auto it = m_rawReplies.find(path); it != m_rawReplies.end())
            raw = it->second;
    }

    // A raw reply wins over a fixed route of the same path.
    if (raw) {
        while (path.rfind("/held", 0) == 0 && !m_bReleased && !m_bStopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sendAll(fd, *raw);
    } else if (path.rfind("/status/", 0) == 0) {
        const int status = std::atoi(path.c_str() + 8);
        const std::string text = status == 204 || status == 304 ? "" : "status " + std::to_string(status);
        sendAll(fd, reply(status, "Test", "Content-Type: text/plain; charset=\"ISO-8859-1\"\r\n", text));
    } else if (path == "/redirect") {
        sendAll(fd, reply(302, "Found", "Location: /status/200\r\n", "moved"));
    } else if (path == "/basic") {
        if (headerValue(head, "Authorization") == "Basic dXNlcjpwYXNz")  // user:pass
            sendAll(fd, reply(200, "OK", "", "welcome"));
        else
            sendAll(fd, reply(401, "Unauthorized", "WWW-Authenticate: Basic realm=\"ravelmoor\"\r\n", "denied"));
    } else if (path == "/silent") {
        // Holds the connection open without a word until the server stops.
        while (!m_bStopping) {
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, 50) > 0 && recv(fd, buffer, sizeof buffer, 0) <= 0)
                break;
        }
    } else if (path == "/held") {
        while (!m_bReleased && !m_bStopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sendAll(fd, reply(200, "OK", "", "released"));
    } else if (path == "/echo") {
        sendAll(fd, reply(200, "OK", "", method + "\n" + body + "\n" + headerValue(head, "X-Test")));
    } else if (path == "/slowread") {
        sendAll(fd, reply(200, "OK", "", "read " + std::to_string(body.size())));
    } else if (path == "/big") {
        std::string big(200000, '\0');
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>('a' + i % 26);
        sendAll(fd, reply(200, "OK", "", big));
    } else if (path == "/trickle") {
        // Its headers, then a 100-byte body one byte every 20 ms: never idle, yet 2 s in all.
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
        for (int i = 0; i < 100 && !m_bStopping && send(fd, "t", 1, MSG_NOSIGNAL) == 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else if (path == "/endless" || path == "/endless-chunked" || path == "/overlong") {
        // A reply that never ends, until the client hangs up or the server stops: without a
        // length, in chunks, or under a length of a terabyte.
        const bool chunked = path == "/endless-chunked";
        sendAll(fd, std::string("HTTP/1.1 200 OK\r\nConnection: close\r\n") +
                        (chunked ? "Transfer-Encoding: chunked\r\n" : path == "/overlong" ? "Content-Length: 1099511627776\r\n" : "") +
                        "\r\n");
        const std::string block(64 * 1024, 'e');
        // The chunk size is written in hexadecimal: 10000 is 65536, the length of block.
        const std::string unit = chunked ? "10000\r\n" + block + "\r\n" : block;
        while (!m_bStopping && send(fd, unit.data(), unit.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(unit.size())) {
        }
    } else {
        sendAll(fd, reply(404, "Not Found", "", "no such path"));
    }
    shutdown(fd, SHUT_WR);
    finish();
    // Raised last, so a test that sees the new count knows this side of the connection is already
    // closed.
    ++m_nAnswered;
}

} // namespace testing_support
