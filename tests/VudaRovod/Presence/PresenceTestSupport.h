// Shared pieces of the presence wire tests: a run loop on a virtual clock installed as the main
// loop, a recording socket delegate, raw loopback peers, and helper processes (the TLS test
// server of OpenSSL's command line, the scripted STOMP server) with the test authority's files.
#pragma once

#include "Presence/VREventSocket.h"

#include "clock/Clock.h"
#include "runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace presence_test {

// Seconds on the steady clock, for the waits' deadlines.
double steadySeconds();

// The folder of the test authority made at build time: ca.pem, server.pem/.key, selfsigned.pem/.key.
std::string authorityFile(const std::string& name);

// Client TLS settings trusting only the test authority, verifying `peer`.
VREventSocketTLSSettings clientTLS(const std::string& peer = "localhost");
VREventSocketTLSSettings serverTLS(const std::string& certificate = "server");

// Everything a socket told its delegate, as text lines ("read 1 abc", "disconnect", ...), with
// hooks for the answers and for code to run inside a callback.
class RecordingDelegate : public VREventSocketDelegate {
public:
    std::vector<std::string> events;
    std::vector<std::string> reads;            // the data of completed reads, in order
    std::optional<VREventSocketResult> closeError;  // set by onSocketWillDisconnectWithError
    std::optional<std::string> unread;         // unreadData() fetched during that call
    std::vector<platform::Ref<VREventSocket>> accepted;
    std::vector<double> readTimeoutAnswers;    // answered in turn; 0 when used up
    bool disconnected = false;
    bool willConnect = true;
    std::function<void(VREventSocket*, const std::string&, long)> onRead;  // after recording

    bool onSocketWillConnect(VREventSocket* socket) override;
    void onSocketDidConnect(VREventSocket* socket, const std::string& host, uint16_t port) override;
    void onSocketDidReadData(VREventSocket* socket, const std::string& data, long tag) override;
    void onSocketDidReadPartialData(VREventSocket* socket, size_t length, long tag) override;
    void onSocketDidWriteData(VREventSocket* socket, long tag) override;
    double onSocketShouldTimeoutRead(VREventSocket* socket, long tag, double elapsed, size_t bytesDone) override;
    void onSocketDidSecure(VREventSocket* socket, bool secured) override;
    void onSocketWillDisconnectWithError(VREventSocket* socket, const VREventSocketResult& error) override;
    void onSocketDidDisconnect(VREventSocket* socket) override;
    void onSocketDidAcceptNewSocket(VREventSocket* socket, VREventSocket* newSocket) override;
};

// A run loop on a virtual clock installed as the main loop for the test.
class LoopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Pumps until the condition holds or `seconds` of real time pass; answers the condition.
    bool pumpUntil(const std::function<bool()>& condition, double seconds = 30);
    // Pumps for a short real time (lets bytes travel), without a condition.
    void pumpFor(double seconds);
    void advance(double seconds);

    platform::FakeClock m_clock;
    platform::RunLoop m_loop{m_clock};
    platform::RunLoop* m_pPrevious = nullptr;
};

// A listening loopback socket for raw peers.
class RawListener {
public:
    RawListener();  // 127.0.0.1, a port of the system's choosing
    ~RawListener();
    uint16_t port() const { return m_nPort; }
    int accept();   // blocks (up to 10 s) for the next connection; -1 on failure
    bool hasPending() const;  // a connection waits to be accepted
private:
    int m_nFd = -1;
    uint16_t m_nPort = 0;
};

void sendAll(int fd, const std::string& bytes);
// Reads what arrives within `seconds` until `count` bytes are there (or the peer closes).
std::string receive(int fd, size_t count, double seconds = 30);

// A helper process whose standard output is read line by line and, when asked for, whose
// standard input is written to.
class Process {
public:
    explicit Process(const std::vector<std::string>& argv, bool withInput = false);
    ~Process();  // kills and reaps it
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // The next line of output within `seconds` (without its newline), or nothing.
    std::optional<std::string> readLine(double seconds = 30);
    // Writes the line and a newline to its input (made with withInput).
    void writeLine(const std::string& line);
    bool running() const { return m_nPid > 0; }
private:
    pid_t m_nPid = -1;
    int m_nOut = -1;
    int m_nIn = -1;
    std::string m_pending;
};

// The STOMP port of the broker the CTest fixture started (broker_fixture.py), or nothing with the
// reason its tests are skipped.
std::optional<uint16_t> brokerPort(std::string& skipReason);

// OpenSSL's command-line TLS server on 127.0.0.1 answering each line reversed, with the named
// certificate ("server" or "selfsigned"); 0 when it could not start.
uint16_t startReversingServer(std::optional<Process>& process, const std::string& certificate);

} // namespace presence_test
