// A tiny HTTP/1.1 server on 127.0.0.1 for URL loading tests: fixed routes, one thread per connection.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Routes: /status/N (status N, body "status N"), /redirect (302 to /status/200), /basic (401 with a
// Basic challenge unless the credential is user:pass), /silent (reads the request, never answers),
// /echo (method, body and the X-Test header back), /big (a 200000-byte body), /slowread (reads the
// request body at 4 MB a second for 1.5 s, the rest at full speed, then answers "read N"), /held
// (answers "released" once release() is called), /endless, /endless-chunked and /overlong (a body
// that never ends: without a length, in chunks, under a length of a terabyte), /trickle (a 100-byte
// body one byte every 20 ms).
// A path given a raw reply (rawReply) is answered with exactly those bytes, as a server that
// breaks the rules would answer (under a path starting with /held, once release() is called).
// Every connection closes after one reply. Stop() (or the destructor) ends every thread.
class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();

    int port() const { return m_nPort; }
    std::string url(const std::string& path) const;
    // How many requests reached a path so far.
    int hits(const std::string& path) const;
    // How many replies have been sent whole and their connections closed.
    int answered() const { return m_nAnswered.load(); }
    // Lets /held, and the raw replies of paths starting with it, answer.
    void release() { m_bReleased = true; }
    // The Authorization headers of the requests that reached a path, in order ("" when none).
    std::vector<std::string> authorizations(const std::string& path) const;
    // The value of a header of each request that reached a path, in order ("" when none).
    std::vector<std::string> headers(const std::string& path, const std::string& name) const;
    // From now on the path is answered with exactly these bytes (status line and headers
    // included), then the connection closes.
    void rawReply(const std::string& path, std::string bytes);
    void stop();

private:
    void acceptLoop();
    void serve(int fd);

    int m_nListenFd = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStopping{false};
    std::atomic<int> m_nAnswered{0};
    std::atomic<bool> m_bReleased{false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::vector<int> m_openFds;
    std::map<std::string, std::vector<std::string>> m_seen;  // path -> request head of each hit
    std::map<std::string, std::string> m_rawReplies;         // path -> the bytes it is answered with
};

} // namespace testing_support
