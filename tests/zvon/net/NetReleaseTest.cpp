// A release while a server trickles any part of its reply: the name's lookup, the connect, the status line, each
// header, a redirect's head, a redirect whose body never ends, the body as the sound opens and as
// it plays. The server runs in this process and hands its replies out a byte at a time when the
// test says, so the release comes while the engine waits for the next byte; the server sends
// nothing more until the release has returned, so a release must end the wait itself, however
// long a busy machine takes to run it (one held by the network is let go at the wait's safety
// net, and fails). The engine's socket counts then say what it began after the release began:
// nothing (no connect, no read), for samples and streams, opened blocking or not, released as a
// sound or with its system. (The head's reads, the connect and the redirects never looked at a
// cancel: a release waited for the whole head, an endless one for ever.)
#include "../../support/WaitUntil.h"
#include "LookupTestSupport.h"
#include "music/MidiTestSupport.h"
#include "NameLookup.h"
#include "ZvonOS.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A server on 127.0.0.1 whose replies the test hands out. Each connection is answered, once its
// request is in, by the reply for its path: bytes sent at once, then bytes sent one per step(),
// then at once what follows them. A reply whose stepped part is empty and that has nothing after
// it is left hanging, the connection open.
class SteppedServer {
public:
    struct Reply {
        std::string sAtOnce;
        std::string sStepped;
        std::string sAfter;
    };

    // accepting false: it takes no connection until open() (see block()).
    explicit SteppedServer(bool accepting = true) : m_bAccepting(accepting)
    {
        m_nListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A backlog of one waiting connection, so that a connection made and not taken fills it.
        if (m_nListener < 0 || bind(m_nListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(m_nListener, 0) != 0 || pipe(m_anStop) != 0) {
            return;
        }
        socklen_t length = sizeof addr;
        getsockname(m_nListener, reinterpret_cast<sockaddr*>(&addr), &length);
        m_nPort = ntohs(addr.sin_port);
        m_oThread = std::thread([this] { run(); });
    }

    ~SteppedServer()
    {
        if (m_oThread.joinable()) {
            const char stop = 's';
            (void)!write(m_anStop[1], &stop, 1);
            m_oThread.join();
        }
        for (const Connection& c : m_aConnections) {
            close(c.nFd);
        }
        for (int fd : {m_nListener, m_anStop[0], m_anStop[1], m_nBlocker}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    bool ready() const { return m_nPort != 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_nPort) + path; }

    void answer(const std::string& path, Reply reply)
    {
        std::lock_guard<std::mutex> lock(m_oLock);
        m_oReplies[path] = std::move(reply);
    }

    // For a server made not accepting: fills the backlog with a connection of its own, so that a
    // connect to the server waits, its handshake unanswered. open() lets every connection in.
    void block()
    {
        m_nBlocker = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(m_nPort);
        ASSERT_EQ(connect(m_nBlocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // Its handshake ends on the server's side a moment later: then the backlog is full (the
        // listening socket's TCP information counts the connections waiting in it), and the
        // server answers no further handshake.
        ASSERT_TRUE(testing_support::waitUntil(
            [this] {
                tcp_info info{};
                socklen_t size = sizeof info;
                return getsockopt(m_nListener, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_unacked >= 1;
            },
            [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_oLock);
        if (m_nBlocker >= 0) {
            close(m_nBlocker);  // taken first, it asks for nothing
            m_nBlocker = -1;
        }
        m_bAccepting = true;
        wake();
    }

    // As step(), once a connection has a stepped byte (its request may still be coming); false
    // when none had one within the safety net.
    bool stepWhenAnswered()
    {
        return testing_support::waitUntil([this] { return step(); },
                                          [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); },
                                          std::chrono::seconds(20));
    }
    // Sends the next stepped byte of the latest connection that has one (its bytes after it too
    // when it was the last). False when no connection has one.
    bool step()
    {
        std::lock_guard<std::mutex> lock(m_oLock);
        for (auto c = m_aConnections.rbegin(); c != m_aConnections.rend(); ++c) {
            if (c->nStepped < c->oReply.sStepped.size()) {
                sendAll(c->nFd, c->oReply.sStepped.substr(c->nStepped++, 1));
                if (c->nStepped == c->oReply.sStepped.size()) {
                    sendAll(c->nFd, c->oReply.sAfter);
                }
                return true;
            }
        }
        return false;
    }
    // Sends what every connection still holds back.
    void finish()
    {
        while (step()) {
        }
    }
    // Bytes sent, every connection together.
    uint64_t sent() const { return m_nSent.load(); }

private:
    struct Connection {
        int nFd = -1;
        Reply oReply;
        size_t nStepped = 0;  // stepped bytes sent
    };

    void wake()
    {
        const char go = 'g';
        (void)!write(m_anStop[1], &go, 1);
    }

    void sendAll(int fd, const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) {
                return;  // the engine closed it
            }
            done += size_t(n);
            m_nSent += uint64_t(n);
        }
    }

    // The request's path, once its head is in; empty when the peer closed first.
    static std::string readPath(int fd)
    {
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            char buffer[1024];
            const ssize_t n = poll(&p, 1, 10000) == 1 ? recv(fd, buffer, sizeof buffer, 0) : 0;
            if (n <= 0) {
                return std::string();
            }
            head.append(buffer, size_t(n));
        }
        const size_t start = head.find(' ') + 1;
        return head.substr(start, head.find(' ', start) - start);
    }

    void run()
    {
        for (;;) {
            bool accepting = false;
            {
                std::lock_guard<std::mutex> lock(m_oLock);
                accepting = m_bAccepting;
            }
            pollfd fds[2] = {{m_anStop[0], POLLIN, 0}, {m_nListener, short(accepting ? POLLIN : 0), 0}};
            if (poll(fds, 2, -1) < 0) {
                continue;
            }
            if (fds[0].revents) {
                char c = 0;
                if (read(m_anStop[0], &c, 1) == 1 && c == 's') {
                    return;
                }
                continue;
            }
            const int fd = accept4(m_nListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            const std::string path = readPath(fd);
            std::lock_guard<std::mutex> lock(m_oLock);
            const auto found = m_oReplies.find(path);
            if (path.empty() || found == m_oReplies.end()) {
                close(fd);
                continue;
            }
            Connection c;
            c.nFd = fd;
            c.oReply = found->second;
            sendAll(fd, c.oReply.sAtOnce);
            if (c.oReply.sStepped.empty()) {
                sendAll(fd, c.oReply.sAfter);
            }
            m_aConnections.push_back(c);
        }
    }

    int m_nListener = -1;
    int m_anStop[2] = {-1, -1};  // the server thread's wake-up: 's' stops it, 'g' looks again
    int m_nBlocker = -1;         // the connection that fills the backlog
    unsigned short m_nPort = 0;
    std::thread m_oThread;
    std::mutex m_oLock;          // guards the replies, the connections and the accepting flag
    std::map<std::string, Reply> m_oReplies;
    std::vector<Connection> m_aConnections;
    bool m_bAccepting;
    std::atomic<uint64_t> m_nSent{0};
};

// One second of a stereo 16-bit tone at 44,100 Hz, as a WAV file.
std::string toneWav()
{
    constexpr unsigned int kFrames = 44100;
    std::string data;
    for (unsigned int i = 0; i < kFrames; ++i) {
        const int16_t v = int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0)));
        for (int channel = 0; channel < 2; ++channel) {
            data.push_back(char(v & 0xFF));
            data.push_back(char((v >> 8) & 0xFF));
        }
    }
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + le32(uint32_t(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(44100) +
           le32(44100 * 4) + le16(4) + le16(16) + "data" + le32(uint32_t(data.size())) + data;
}

// The part of the reply that trickles when the release comes.
enum class Part { kLookup, kConnect, kStatus, kHeader1, kHeader2, kHeader3, kRedirectHead, kRedirectBody, kBody, kPlaying };

const char* partName(Part part)
{
    switch (part) {
    case Part::kLookup: return "the name's lookup";
    case Part::kConnect: return "the connect";
    case Part::kStatus: return "the status line";
    case Part::kHeader1: return "the first header";
    case Part::kHeader2: return "the second header";
    case Part::kHeader3: return "the last header";
    case Part::kRedirectHead: return "a redirect's head";
    case Part::kRedirectBody: return "after a redirect whose body never ends";
    case Part::kBody: return "the body, as the sound opens";
    case Part::kPlaying: return "the body, as the stream plays";
    }
    return "";
}

// Serves the tone at /r for the part: what comes before the part at once, the part a byte per
// step, the rest once the part is all sent.
void serveFor(SteppedServer& server, Part part, const std::string& wav)
{
    const std::string status = "HTTP/1.1 200 OK\r\n";
    const std::vector<std::string> headers = {"Content-Type: audio/wav\r\n",
                                              "Content-Length: " + std::to_string(wav.size()) + "\r\n",
                                              "icy-name: Stepped Radio\r\n"};
    const std::string head = status + headers[0] + headers[1] + headers[2] + "\r\n";
    SteppedServer::Reply whole{head + wav, "", ""};
    switch (part) {
    case Part::kLookup:
    case Part::kConnect: server.answer("/r", whole); break;
    case Part::kStatus: server.answer("/r", {"", status, head.substr(status.size()) + wav}); break;
    case Part::kHeader1:
    case Part::kHeader2:
    case Part::kHeader3: {
        const size_t index = part == Part::kHeader1 ? 0 : part == Part::kHeader2 ? 1 : 2;
        std::string before = status;
        for (size_t i = 0; i < index; ++i) {
            before += headers[i];
        }
        server.answer("/r", {before, headers[index], head.substr(before.size() + headers[index].size()) + wav});
        break;
    }
    case Part::kRedirectHead:
        server.answer("/r", {"", "HTTP/1.1 302 Found\r\nLocation: /t\r\nContent-Length: 0\r\n\r\n", ""});
        server.answer("/t", whole);
        break;
    case Part::kRedirectBody:
        server.answer("/r", {"HTTP/1.1 302 Found\r\nContent-Length: 4000\r\nLocation: /t\r\n\r\nThe document has mo", "", ""});
        server.answer("/t", {"", status, head.substr(status.size()) + wav});
        break;
    case Part::kBody: server.answer("/r", {head, wav, ""}); break;
    case Part::kPlaying: server.answer("/r", {head + wav.substr(0, wav.size() - 4096), wav.substr(wav.size() - 4096), ""}); break;
    }
}

ZVON_OS_NETCOUNTS counts()
{
    ZVON_OS_NETCOUNTS c;
    ZVON_OS_Net_GetCounts(&c);
    return c;
}

struct ReleaseCase {
    Part ePart;
    bool bStream;
    bool bBlocking;
    bool bWholeSystem;
};

std::string caseName(const ReleaseCase& c)
{
    return std::string(partName(c.ePart)) + (c.bStream ? ", streamed" : ", loaded") +
           (c.bBlocking ? ", blocking open" : ", non-blocking open") +
           (c.bWholeSystem ? ", System::release" : ", Sound::release");
}

// Runs one case: the open, the part stepped three bytes in (for the connect: the connect under
// way), the release; expects nothing begun after it.
void runReleaseCase(const ReleaseCase& rc, const std::string& wav)
{
    SCOPED_TRACE(caseName(rc));
    // The server is silent while the release runs: no time-out of the engine's may end the wait
    // the release must end, however long a busy machine takes to run it.
    zvontest::LongNetworkWaits longWaits;
    SteppedServer server(rc.ePart != Part::kConnect);
    ASSERT_TRUE(server.ready());
    serveFor(server, rc.ePart, wav);
    if (rc.ePart == Part::kConnect) {
        ASSERT_NO_FATAL_FAILURE(server.block());
    }
    ZVON::System* system = nullptr;
    ASSERT_EQ(ZVON_System_Create(&system), ZVON_OK);
    // A stream that plays is fed by the engine's own threads, at the pace of an output that
    // mixes in real time (one that mixes when asked would read the trickle on the test's thread).
    ASSERT_EQ(system->setOutput(rc.ePart == Part::kPlaying ? ZVON_OUTPUTTYPE_NOSOUND : ZVON_OUTPUTTYPE_NOSOUND_NRT),
              ZVON_OK);
    ASSERT_EQ(system->init(8, 0, nullptr), ZVON_OK);

    const uint64_t bytesBefore = counts().nBytesReceived;
    const bool lookup = rc.ePart == Part::kLookup;
    const std::string name = zvontest::FakeNames::freshName("release");
    std::string url = server.url("/r");
    if (lookup) {
        url.replace(url.find("127.0.0.1"), 9, name);
    }
    const ZVON_MODE mode = ZVON_MODE_SOFTWARE | (rc.bStream ? ZVON_MODE(ZVON_MODE_CREATE_STREAM) : ZVON_MODE(0));
    ZVON::Sound* sound = nullptr;
    std::atomic<bool> opened{false};
    ZVON_RESULT openResult = ZVON_OK;
    std::thread opener;
    // A case that fails part-way still waits for a blocking open to end (at the server's
    // silence, at the latest) before what it uses goes.
    struct JoinAtExit {
        std::thread& oThread;
        ~JoinAtExit()
        {
            if (oThread.joinable()) {
                oThread.join();
            }
        }
    } joinOpener{opener};
    // The name's lookup waits, as for a name server that does not answer. Whatever the case's
    // end, a held lookup goes on (to its end on the engine's thread) before the open is waited for.
    zvontest::FakeNames names;
    if (lookup) {
        names->hold(name);
    }
    if (rc.bBlocking) {
        opener = std::thread([&] {
            openResult = system->createSound(url.c_str(), mode, nullptr, &sound);
            opened = true;
        });
    } else {
        ASSERT_EQ(system->createSound(url.c_str(), mode | ZVON_MODE_NONBLOCKING, nullptr, &sound), ZVON_OK);
        opened = true;
    }

    // The engine waits for the server: inside the connect, or with every byte sent taken and a
    // receive begun (which nothing can end but a byte the test sends, or the release).
    ZVON::Channel* channel = nullptr;
    auto engineWaits = [&] {
        const ZVON_OS_NETCOUNTS c = counts();
        if (lookup) {
            return names->begun(name) == 1 && names->answered(name) == 0;
        }
        if (rc.ePart == Part::kConnect) {
            return c.nConnects == c.nConnectsDone + 1;
        }
        return c.nReceives == c.nReceivesDone + 1 && c.nBytesReceived - bytesBefore == server.sent();
    };
    auto meanwhile = [&] {
        if (rc.ePart == Part::kPlaying && opened && sound) {
            if (!channel && system->playSound(ZVON_CHANNEL_FREE, sound, false, &channel) != ZVON_OK) {
                channel = nullptr;  // still opening
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    const int steps = rc.ePart == Part::kConnect || lookup ? 0 : 3;
    for (int i = 0; i <= steps; ++i) {
        ASSERT_TRUE(testing_support::waitUntil(engineWaits, meanwhile)) << "step " << i;
        if (i < steps) {
            ASSERT_TRUE(server.stepWhenAnswered());
        }
    }
    if (rc.bBlocking && !rc.bWholeSystem) {
        ASSERT_TRUE(opened.load()) << "a blocking open hands out no sound to release before it ends";
    }

    // The release runs beside the test; the server is still until it returns. One held by the
    // network is let go at the safety net: the server goes on as a trickle does, and ends the reply.
    const ZVON_OS_NETCOUNTS before = counts();
    std::atomic<bool> returned{false};
    ZVON_RESULT releaseResult = ZVON_OK;
    std::thread releaser([&] {
        releaseResult = rc.bWholeSystem ? system->release() : sound->release();
        returned = true;
    });
    const bool releasedAlone = testing_support::waitUntil([&] { return returned.load(); },
                                                          [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    const ZVON_OS_NETCOUNTS after = counts();
    for (int i = 0; i < 3 && !returned; ++i) {
        if (lookup && i == 0) {
            names->letGo(name);
        } else if (rc.ePart == Part::kConnect && i == 0) {
            server.open();
        } else {
            server.step();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (!returned) {
        server.finish();
    }
    releaser.join();
    EXPECT_TRUE(releasedAlone) << "the release waited for the network";
    EXPECT_EQ(releaseResult, ZVON_OK);
    EXPECT_EQ(after.nConnects - before.nConnects, 0u) << "connects begun after the release began";
    EXPECT_EQ(after.nReceives - before.nReceives, 0u) << "reads begun after the release began";
    if (opener.joinable()) {
        opener.join();
    }
    if (rc.bBlocking && rc.bWholeSystem && rc.ePart != Part::kPlaying) {
        EXPECT_EQ(openResult, ZVON_ERR_INVALID_HANDLE);
        EXPECT_EQ(sound, nullptr);
    }
    if (!rc.bWholeSystem) {
        EXPECT_EQ(system->release(), ZVON_OK);
    }
}

TEST(NetReleaseTest, AReleaseWhileAnyPartOfTheReplyTricklesBeginsNoNetworkWork)
{
    const std::string wav = toneWav();
    std::vector<ReleaseCase> cases;
    for (const Part part : {Part::kLookup, Part::kConnect, Part::kStatus, Part::kHeader1, Part::kHeader2, Part::kHeader3,
                            Part::kRedirectHead, Part::kRedirectBody, Part::kBody, Part::kPlaying}) {
        for (const bool stream : {false, true}) {
            // Loaded whole, the sound is no sample until its open has read the last byte.
            if (part == Part::kPlaying && !stream) {
                continue;
            }
            for (const bool blocking : {false, true}) {
                for (const bool wholeSystem : {false, true}) {
                    // A blocking open hands out its sound only once it has ended: until then the
                    // system's release alone can end it.
                    if (blocking && !wholeSystem && part != Part::kPlaying) {
                        continue;
                    }
                    cases.push_back({part, stream, blocking, wholeSystem});
                }
            }
        }
    }
    for (const ReleaseCase& rc : cases) {
        runReleaseCase(rc, wav);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Heap bytes the process holds now.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A fresh system that only opens sounds (the test's thread waits on nothing of it).
ZVON::System* makeOpeningSystem()
{
    ZVON::System* system = nullptr;
    if (ZVON_System_Create(&system) != ZVON_OK || system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT) != ZVON_OK ||
        system->init(8, 0, nullptr) != ZVON_OK) {
        ADD_FAILURE() << "no system";
    }
    return system;
}

// What lets a wait go when a release did not return while it was held: a name server's answers,
// or a server's reply.
class LetGoBy {
public:
    explicit LetGoBy(std::function<void()> letGo) : m_fLetGo(std::move(letGo)) {}
    void letAllGo() { m_fLetGo(); }
    LetGoBy* operator->() { return this; }

private:
    std::function<void()> m_fLetGo;
};

// Where the bank of a song opening waits.
enum class BankWait { kName, kServer };

// A MIDI song whose instrument bank is named by a URL, opened without blocking, loaded or
// streamed: its codec opens the bank within the song's open. While the bank's name is looked up (a
// name server that does not answer) or the bank's server has sent one byte of its reply, a local
// WAV opened without blocking is ready, and the song's release returns, while the wait is held. A
// bank that the server sends whole plays the song. (The bank's open gave up only with the system:
// the song's release waited for the bank's wait to end, for ever with these waits; and the song's
// open ran on the shared loader thread, so the WAV waited behind it.)
TEST(NetReleaseTest, ASongsReleaseEndsTheOpenOfItsBankOverTheNetwork)
{
    zvontest::LongNetworkWaits longWaits;
    miditest::MidiFile midi;
    midi.tracks.emplace_back();
    midi.tracks.back().note(0, 96, 0, 60);
    const miditest::TempFile song(midi.write(), ".mid");
    const std::string wav = toneWav();
    const miditest::TempFile local(musictest::Bytes(wav.begin(), wav.end()), ".wav");
    const musictest::Bytes bank = miditest::oneSineBank().write();
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: audio/dls\r\nContent-Length: " +
                              std::to_string(bank.size()) + "\r\n\r\n" + std::string(bank.begin(), bank.end());
    SteppedServer server;
    ASSERT_TRUE(server.ready());
    server.answer("/bank.dls", {reply, "", ""});
    ZVON::System* system = makeOpeningSystem();
    ASSERT_NE(system, nullptr);
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);

    std::string url = server.url("/bank.dls");
    info.dlsname = url.c_str();
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(song.path().c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_SAMPLE, &info, &sound),
              ZVON_OK);
    unsigned int frames = 0;
    EXPECT_EQ(sound->getLength(&frames, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_GT(frames, 0u);
    EXPECT_EQ(sound->release(), ZVON_OK);

    for (const BankWait wait : {BankWait::kName, BankWait::kServer}) {
        for (const bool stream : {false, true}) {
            SCOPED_TRACE(std::string(wait == BankWait::kName ? "the bank's name" : "the bank's server") +
                         (stream ? ", streamed" : ", loaded"));
            SteppedServer slow;  // each case's own: it steps the latest connection's reply
            ASSERT_TRUE(slow.ready());
            // Held by its name, the bank's server answers at once once the name does.
            slow.answer("/bank.dls", wait == BankWait::kName ? SteppedServer::Reply{reply, "", ""}
                                                               : SteppedServer::Reply{"", reply, ""});
            zvontest::FakeNames names;
            const std::string host = zvontest::FakeNames::freshName("bank");
            url = slow.url("/bank.dls");
            if (wait == BankWait::kName) {
                names->hold(host);
                url.replace(url.find("127.0.0.1"), 9, host);
            }
            info.dlsname = url.c_str();
            const uint64_t bytesBefore = counts().nBytesReceived;
            const ZVON_MODE mode = ZVON_MODE_SOFTWARE | ZVON_MODE_NONBLOCKING |
                                   (stream ? ZVON_MODE(ZVON_MODE_CREATE_STREAM) : ZVON_MODE(0));
            ASSERT_EQ(system->createSound(song.path().c_str(), mode, &info, &sound), ZVON_OK);
            if (wait == BankWait::kName) {
                ASSERT_TRUE(testing_support::waitUntil(
                    [&] { return names->begun(host) == 1; },
                    [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
            } else {
                ASSERT_TRUE(slow.stepWhenAnswered());
                ASSERT_TRUE(testing_support::waitUntil(
                    [&] {
                        const ZVON_OS_NETCOUNTS c = counts();
                        return c.nReceives == c.nReceivesDone + 1 && c.nBytesReceived - bytesBefore == slow.sent();
                    },
                    [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
            }
            LetGoBy letGo([&] {
                names->letAllGo();
                slow.finish();
            });
            ZVON::Sound* tone = nullptr;
            ASSERT_EQ(system->createSound(local.path().c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_NONBLOCKING, nullptr,
                                          &tone),
                      ZVON_OK);
            const bool ready = testing_support::waitUntil(
                [&] { return zvontest::settled(tone); },
                [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, zvontest::kHeldReleaseLimit);
            EXPECT_TRUE(ready) << "the local open waited behind the song's";
            if (!ready) {
                letGo->letAllGo();
                ASSERT_TRUE(zvontest::waitSettled(tone));
            }
            EXPECT_EQ(zvontest::openResult(tone), ZVON_OK);
            EXPECT_EQ(tone->release(), ZVON_OK);
            EXPECT_TRUE(zvontest::returnsWhileNamesAreHeld(letGo, [&] { EXPECT_EQ(sound->release(), ZVON_OK); }))
                << "the song's release waited for its bank's open";
        }
    }
    EXPECT_EQ(system->release(), ZVON_OK);
}

// Round after round, a system is made, given opens held in their names' lookups (as by a name
// server that never answers), and released; now and then, between rounds, the oldest name left
// answers, as a name server's unanswered lookups end one after another at its time-out. Every
// release returns while its names are held: it leaves their lookups at once. An open of a new name
// while as many lookups are left as the engine keeps waits in line for a place, its name never
// asked, and its release leaves nothing behind; so the lookups running unanswered pass that bound
// by no more than one round's opens, the process's threads stop growing (within those lookups),
// its heap stays flat. Then, with the lookups left at the bound, an open of another name waits in
// line, and opens once one of them ends; once the names answer the lookups end. (A release that
// would leave one lookup more than the engine keeps waited for one of them to end, for ever with
// these names; before that each release left its lookup's thread without end, and then a cap on
// the lookups at once refused an open as a name not known.)
void releaseOpensHeldInLookups(int opensAtOnce)
{
    SCOPED_TRACE(std::to_string(opensAtOnce) + " opens at once");
    zvontest::LongNetworkWaits longWaits;
    SteppedServer server;
    ASSERT_TRUE(server.ready());
    serveFor(server, Part::kLookup, toneWav());
    const std::string port = server.url("").substr(std::string("http://127.0.0.1:").size());
    const auto urlOf = [&](const std::string& name) { return "http://" + name + ":" + port + "/r"; };
    const int threadsBefore = zvontest::processThreads();
    zvontest::FakeNames names;
    zvontest::LetNamesGoAtExit letGoAtExit(names);
    constexpr int kNames = 12;
    std::vector<std::string> pool;
    for (int i = 0; i < kNames; ++i) {
        pool.push_back(zvontest::FakeNames::freshName("held"));
    }
    const auto lookingUp = [&](const std::string& name) { return names->begun(name) > names->answered(name); };

    constexpr int kRounds = 80;
    constexpr int kSettled = 24;  // every name has been asked for twice
    int mostThreadsSettled = 0;
    int mostUnanswered = 0;
    int waited = 0;
    size_t heapSettled = 0;
    int next = 0;
    std::deque<std::string> left;  // names whose lookups were left, oldest first
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The oldest name left that this round does not ask for again, its lookup seen to end
        // before the round's opens (one held again at once may answer, or may not, as its lookup's
        // thread comes to look; an open may join its lookup as it answers).
        const auto askedNow = [&](const std::string& name) {
            for (int i = 0; i < opensAtOnce; ++i) {
                if (pool[size_t((next + i) % kNames)] == name) {
                    return true;
                }
            }
            return false;
        };
        if (const auto oldest = std::find_if_not(left.begin(), left.end(), askedNow);
            round % 3 == 2 && oldest != left.end()) {
            const int leftBefore = ZVON::NameLookup::abandoned();
            names->letGo(*oldest);
            left.erase(oldest);
            ASSERT_TRUE(testing_support::waitUntil(
                [&] { return ZVON::NameLookup::abandoned() < leftBefore; },
                [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
        }
        ZVON::System* system = makeOpeningSystem();
        ASSERT_NE(system, nullptr);
        ZVON::Sound* sound = nullptr;
        std::vector<std::string> asked;
        std::vector<std::unique_ptr<zvontest::OpenOnThread>> opens;
        for (int i = 0; i < opensAtOnce; ++i) {
            asked.push_back(pool[size_t(next++ % kNames)]);
            left.erase(std::remove(left.begin(), left.end(), asked.back()), left.end());
            names->hold(asked.back());
            if (opensAtOnce == 1) {
                ASSERT_EQ(system->createSound(urlOf(asked.back()).c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_NONBLOCKING,
                                              nullptr, &sound),
                          ZVON_OK);
            } else {
                opens.push_back(std::make_unique<zvontest::OpenOnThread>(system, urlOf(asked.back()), ZVON_MODE_SOFTWARE));
            }
        }
        // Each open waits for its name, or in line for a place (the release ends the opens on
        // threads however this ends).
        const auto ended = [&](size_t i) { return opensAtOnce == 1 ? zvontest::settled(sound) : opens[i]->done(); };
        const bool waiting = testing_support::waitUntil(
            [&] {
                int count = ZVON::NameLookup::waiting();
                for (size_t i = 0; i < asked.size(); ++i) {
                    count += lookingUp(asked[i]) || ended(i);
                }
                return count == int(asked.size());
            },
            [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
        waited += ZVON::NameLookup::waiting() > 0;
        ASSERT_TRUE(zvontest::returnsWhileNamesAreHeld(names, [&] { EXPECT_EQ(system->release(), ZVON_OK); }))
            << "the system's release waited for a lookup";
        ASSERT_TRUE(waiting);
        EXPECT_EQ(ZVON::NameLookup::waiting(), 0);
        for (auto& open : opens) {
            EXPECT_EQ(open->join(), ZVON_ERR_INVALID_HANDLE);
        }
        opens.clear();
        for (const std::string& name : asked) {
            if (lookingUp(name) && std::find(left.begin(), left.end(), name) == left.end()) {
                left.push_back(name);
            }
        }
        mostUnanswered = std::max(mostUnanswered, names->unanswered());
        // Counted once the rounds settle: a thread that ended is gone from the count only once
        // the system has taken it back, so the count read at a moment wavers by one or two, and
        // the bound below says how many the process may hold.
        if (round >= kSettled) {
            mostThreadsSettled = std::max(mostThreadsSettled, zvontest::processThreads());
        }
        if (round == kSettled) {
            heapSettled = heapInUse();
        }
    }
    EXPECT_GT(waited, 0) << "the lookups left never reached the bound";
    EXPECT_LE(mostUnanswered, ZVON::NameLookup::kMaxAbandoned - 1 + opensAtOnce)
        << "lookups running unanswered after a release";
    EXPECT_LE(mostThreadsSettled, threadsBefore + ZVON::NameLookup::kMaxAbandoned + opensAtOnce + 1)
        << "threads before: " << threadsBefore;
    EXPECT_LE(heapInUse(), heapSettled + 64 * 1024) << "heap bytes after " << kSettled << " rounds: " << heapSettled;

    // With the lookups left at the bound, an open of another name waits in line, never asked; once
    // one of them ends, it is looked up at once and opens.
    ZVON::System* system = makeOpeningSystem();
    ASSERT_NE(system, nullptr);
    while (ZVON::NameLookup::abandoned() < ZVON::NameLookup::kMaxAbandoned) {
        const std::string name = zvontest::FakeNames::freshName("topping");
        names->hold(name);
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(urlOf(name).c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_NONBLOCKING, nullptr, &sound),
                  ZVON_OK);
        ASSERT_TRUE(testing_support::waitUntil([&] { return lookingUp(name); },
                                               [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
        EXPECT_EQ(sound->release(), ZVON_OK);
        left.push_back(name);
    }
    const std::string other = zvontest::FakeNames::freshName("other");
    {
        names->hold(other);  // until its lookup is seen to begin
        zvontest::OpenOnThread open(system, urlOf(other), ZVON_MODE_SOFTWARE);
        zvontest::LetNamesGoAtExit letGo(names);
        ASSERT_TRUE(testing_support::waitUntil([&] { return ZVON::NameLookup::waiting() == 1 || open.done(); },
                                               [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
        EXPECT_FALSE(open.done()) << "the open did not wait for a place";
        EXPECT_EQ(names->begun(other), 0);
        while (ZVON::NameLookup::abandoned() >= ZVON::NameLookup::kMaxAbandoned && !left.empty()) {
            names->letGo(left.front());
            left.pop_front();
        }
        EXPECT_EQ(zvontest::lookedUpAtOnceThenLetGo(names, other, open), ZVON_OK);
    }
    EXPECT_EQ(system->release(), ZVON_OK);

    names->letAllGo();
    EXPECT_TRUE(testing_support::waitUntil([&] { return zvontest::processThreads() <= threadsBefore; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }))
        << zvontest::processThreads() << " threads, " << threadsBefore << " before";
    system = makeOpeningSystem();
    ASSERT_NE(system, nullptr);
    ZVON::Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(urlOf(zvontest::FakeNames::freshName("after")).c_str(), ZVON_MODE_SOFTWARE, nullptr,
                                  &sound),
              ZVON_OK);
    EXPECT_EQ(system->release(), ZVON_OK);
}

TEST(NetLookupReleaseTest, ReleasesDuringHeldLookupsLeaveFewLookupsBehind)
{
    releaseOpensHeldInLookups(1);
}

// The same with four opens on threads of their own in each system, released together.
TEST(NetLookupReleaseTest, ReleasesOfSeveralOpensHeldInLookupsLeaveFewLookupsBehind)
{
    releaseOpensHeldInLookups(4);
}

} // namespace
