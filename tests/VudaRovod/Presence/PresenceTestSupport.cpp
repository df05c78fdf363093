// Shared pieces of the presence wire tests.
#include "PresenceTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace presence_test {

// Real time from a clock that does not jump with the system time, so the limits built on it hold
// even while a test's virtual clock stands still. Only differences between two calls mean
// anything.
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

std::string errorText(const VREventSocketResult& error)
{
    return error ? error->domain + " " + std::to_string(error->code) : std::string("none");
}

} // namespace

std::string authorityFile(const std::string& name)
{
    return std::string(RAVELMOOR_BINARY_DIR) + "/tests/presence-authority/" + name;
}

VREventSocketTLSSettings clientTLS(const std::string& peer)
{
    VREventSocketTLSSettings tls;
    tls.peerName = peer;
    tls.authorityFiles = {authorityFile("ca.pem")};
    return tls;
}

VREventSocketTLSSettings serverTLS(const std::string& certificate)
{
    VREventSocketTLSSettings tls;
    tls.isServer = true;
    tls.certificateFile = authorityFile(certificate + ".pem");
    tls.privateKeyFile = authorityFile(certificate + ".key");
    return tls;
}

bool RecordingDelegate::onSocketWillConnect(VREventSocket*)
{
    events.push_back("will connect");
    return willConnect;
}

void RecordingDelegate::onSocketDidConnect(VREventSocket*, const std::string& host, uint16_t)
{
    // The port is left out, so the recorded text does not depend on which free port a run was
    // given.
    events.push_back("connect " + host);
}

void RecordingDelegate::onSocketDidReadData(VREventSocket* socket, const std::string& data, long tag)
{
    // Recorded before onRead is called, so whatever the hook sets off comes later in `events`.
    events.push_back("read " + std::to_string(tag) + " " + data);
    reads.push_back(data);
    if (onRead)
        onRead(socket, data, tag);
}

void RecordingDelegate::onSocketDidReadPartialData(VREventSocket*, size_t length, long tag)
{
    events.push_back("partial " + std::to_string(tag) + " " + std::to_string(length));
}

void RecordingDelegate::onSocketDidWriteData(VREventSocket*, long tag)
{
    events.push_back("wrote " + std::to_string(tag));
}

// Hands out the scripted answers in order, using each once: with {5, 2} the first timeout gets 5,
// the second 2 and later ones 0.
double RecordingDelegate::onSocketShouldTimeoutRead(VREventSocket*, long tag, double elapsed, size_t bytesDone)
{
    char text[96];
    std::snprintf(text, sizeof(text), "read timeout %ld after %.1f with %zu", tag, elapsed, bytesDone);
    events.push_back(text);
    if (readTimeoutAnswers.empty())
        return 0;
    const double answer = readTimeoutAnswers.front();
    readTimeoutAnswers.erase(readTimeoutAnswers.begin());
    return answer;
}

void RecordingDelegate::onSocketDidSecure(VREventSocket*, bool secured)
{
    events.push_back(secured ? "secured" : "not secured");
}

void RecordingDelegate::onSocketWillDisconnectWithError(VREventSocket* socket, const VREventSocketResult& error)
{
    events.push_back("will disconnect " + errorText(error));
    closeError = error;
    // Copied here because the pointer leads to the socket's own data, and the test looks at it
    // after the disconnect.
    if (const std::string* data = socket->unreadData())
        unread = *data;
}

void RecordingDelegate::onSocketDidDisconnect(VREventSocket*)
{
    events.push_back("disconnect");
    disconnected = true;
}

void RecordingDelegate::onSocketDidAcceptNewSocket(VREventSocket*, VREventSocket* newSocket)
{
    events.push_back("accept");
    accepted.emplace_back(newSocket);
}

void LoopTest::SetUp()
{
    // The earlier main loop is kept for TearDown to put back, since m_loop goes away with the
    // fixture.
    m_pPrevious = platform::RunLoop::installMain(&m_loop);
}

void LoopTest::TearDown()
{
    platform::RunLoop::installMain(m_pPrevious);
}

bool LoopTest::pumpUntil(const std::function<bool()>& condition, double seconds)
{
    const double end = steadySeconds() + seconds;
    while (!condition()) {
        if (steadySeconds() > end)
            return false;
        // A pump that ran nothing is followed by a short sleep, so the wait does not spin. The
        // limit counts real seconds, and m_clock is not moved here.
        if (m_loop.pump() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs for the whole time with no early end, for tests that something stays away.
void LoopTest::pumpFor(double seconds)
{
    const double end = steadySeconds() + seconds;
    while (steadySeconds() < end) {
        if (m_loop.pump() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void LoopTest::advance(double seconds)
{
    m_clock.advanceMicros(static_cast<int64_t>(seconds * 1e6));
    // A single pump: calls that this one posts may need another, through pumpUntil or pumpFor.
    m_loop.pump();
}

RawListener::RawListener()
{
    m_nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which asks the kernel for a free one; getsockname then tells which it
    // chose. m_nPort is set only if all three calls succeed.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(m_nFd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_nFd, 16) == 0 &&
        getsockname(m_nFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_nPort = ntohs(address.sin_port);
}

RawListener::~RawListener()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

bool RawListener::hasPending() const
{
    pollfd entry{m_nFd, POLLIN, 0};
    // A zero timeout makes this a mere look: the connection stays queued for accept().
    return poll(&entry, 1, 0) == 1;
}

int RawListener::accept()
{
    pollfd entry{m_nFd, POLLIN, 0};
    // Gives up with -1 after 10 seconds, where a plain accept would block the test for good. The
    // caller has to close the descriptor it gets.
    if (poll(&entry, 1, 10'000) != 1)
        return -1;
    const int fd = ::accept4(m_nFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        const int on = 1;
        // Sends small writes at once, so a test that writes a message in pieces does not have them
        // held back and joined.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
    return fd;
}

// Repeats because send may take just part of the bytes, and returns silently on an error.
void sendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // With MSG_NOSIGNAL a peer that has closed gives an error instead of a SIGPIPE that would
        // end the test program.
        const ssize_t result = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (result <= 0)
            return;
        done += static_cast<size_t>(result);
    }
}

std::string receive(int fd, size_t count, double seconds)
{
    std::string out;
    const double end = steadySeconds() + seconds;
    while (out.size() < count && steadySeconds() < end) {
        pollfd entry{fd, POLLIN, 0};
        // Waits in slices of 20 ms so that the deadline is checked again between them.
        if (poll(&entry, 1, 20) != 1)
            continue;
        char chunk[4096];
        // Reads no more than is still wanted, so bytes beyond `count` stay in the socket for the
        // next call. A result shorter than `count` means that time ran out or the peer closed.
        const ssize_t result = ::recv(fd, chunk, std::min(sizeof(chunk), count - out.size()), 0);
        if (result <= 0)
            break;
        out.append(chunk, static_cast<size_t>(result));
    }
    return out;
}

Process::Process(const std::vector<std::string>& argv, bool withInput)
{
    int pipes[2];
    // Close-on-exec keeps these descriptors out of programs started later, where a stray write end
    // would hold back the end of output. The copies dup2 makes lose the flag and so reach the
    // child.
    if (pipe2(pipes, O_CLOEXEC) != 0)
        return;
    int input[2] = {-1, -1};
    if (withInput && pipe2(input, O_CLOEXEC) != 0) {
        ::close(pipes[0]);
        ::close(pipes[1]);
        return;
    }
    m_nPid = fork();
    if (m_nPid == 0) {
        dup2(pipes[1], 1);
        if (withInput)
            dup2(input[0], 0);
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // Searches PATH, so "openssl" needs no directory.
        execvp(args[0], args.data());
        // Reached only if the program could not be run. _exit skips the exit handlers and buffers
        // copied from the test program; the parent just sees the output end.
        _exit(127);
    }
    ::close(pipes[1]);
    // The parent's copy of the write end is closed by now; otherwise readLine would not see the
    // end of output when the child exits.
    m_nOut = pipes[0];
    if (withInput) {
        ::close(input[0]);
        m_nIn = input[1];
    }
}

void Process::writeLine(const std::string& line)
{
    const std::string bytes = line + "\n";
    size_t done = 0;
    // Repeats after a partial write; without an input pipe the line is dropped.
    while (m_nIn >= 0 && done < bytes.size()) {
        const ssize_t result = ::write(m_nIn, bytes.data() + done, bytes.size() - done);
        if (result <= 0)
            return;
        done += static_cast<size_t>(result);
    }
}

Process::~Process()
{
    if (m_nIn >= 0)
        ::close(m_nIn);
    // A failed fork leaves -1, which kill would take as every process it may signal. The waitpid
    // after the kill reaps the child, so no zombie is left.
    if (m_nPid > 0) {
        kill(m_nPid, SIGKILL);
        waitpid(m_nPid, nullptr, 0);
    }
    if (m_nOut >= 0)
        ::close(m_nOut);
}

std::optional<std::string> Process::readLine(double seconds)
{
    const double end = steadySeconds() + seconds;
    for (;;) {
        const size_t newline = m_pending.find('\n');
        // Buffered text is looked at before the time, so a line already read is returned even with
        // zero seconds. A chunk of "a\nb\n" gives "a" now and "b" on the next call.
        if (newline != std::string::npos) {
            std::string line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            return line;
        }
        const double left = end - steadySeconds();
        if (left <= 0 || m_nOut < 0)
            return std::nullopt;
        pollfd entry{m_nOut, POLLIN, 0};
        // The added millisecond rounds up, so a remainder below 1 ms still waits instead of
        // spinning with a zero timeout.
        if (poll(&entry, 1, static_cast<int>(left * 1000) + 1) != 1)
            continue;
        char chunk[512];
        const ssize_t result = ::read(m_nOut, chunk, sizeof(chunk));
        // At the end of output an unfinished last line stays in m_pending and is not returned.
        if (result <= 0)
            return std::nullopt;
        m_pending.append(chunk, static_cast<size_t>(result));
    }
}

std::optional<uint16_t> brokerPort(std::string& skipReason)
{
    std::ifstream state(std::string(RAVELMOOR_BINARY_DIR) + "/tests/presence-broker/state");
    std::string word;
    if (!(state >> word)) {
        skipReason = "the broker was not started (run these tests through ctest, which starts it)";
        return std::nullopt;
    }
    if (word != "ready") {
        // The rest of the line keeps its leading blank, which is why the text below ends in a
        // colon without one.
        std::getline(state, skipReason);
        skipReason = "the broker could not start:" + skipReason;
        return std::nullopt;
    }
    uint16_t port = 0;
    state >> port;
    return port;
}

// Starts an openssl server that sends lines back reversed and ends after one connection. It lives
// as long as `process` holds it; 0 means that it ended or stayed silent before naming its port.
uint16_t startReversingServer(std::optional<Process>& process, const std::string& certificate)
{
    process.emplace(std::vector<std::string>{"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert",
                                             authorityFile(certificate + ".pem"), "-key",
                                             authorityFile(certificate + ".key"), "-rev", "-naccept", "1"});
    for (;;) {
        const std::optional<std::string> line = process->readLine();
        if (!line)
            return 0;
        if (line->rfind("ACCEPT", 0) == 0)
            return static_cast<uint16_t>(std::stoi(line->substr(line->rfind(':') + 1)));
    }
}

} // namespace presence_test
