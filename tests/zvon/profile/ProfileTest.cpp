// The live statistics server through a viewer on 127.0.0.1: packets as laid out on the wire,
// counts that follow what plays, request intervals and cancelling, the graph walk, and viewers
// that misbehave (bad sizes, half packets, never reading, leaving). The server's clock is
// injected and its update driven directly, so no test waits for the intervals it checks.
#include "DSPSoundCard.h"
#include "LoopbackPort.h"
#include "MemoryTracker.h"
#include "PlaybackTestSupport.h"
#include "SystemTestSupport.h"
#include "ZvonOS.h"
#include "clock/Clock.h"
#include "profile/Profile.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using zvontest::ScopedSystem;

uint32_t word(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float floatAt(const uint8_t* p)
{
    const uint32_t bits = word(p);
    float f = 0.0f;
    std::memcpy(&f, &bits, 4);
    return f;
}

struct Packet {
    uint32_t size = 0;
    uint32_t timestamp = 0;
    uint8_t type = 0;
    uint8_t subtype = 0;
    uint8_t version = 0;
    std::vector<uint8_t> bytes; // the whole packet
};

// The viewer: connects, sends raw bytes or requests, and reads whatever packets have arrived.
class Viewer {
public:
    explicit Viewer(unsigned short port, int receiveBuffer = 0) { EXPECT_TRUE(open(port, receiveBuffer)); }
    // A viewer of a server that may not listen yet: none while connecting is refused.
    static std::unique_ptr<Viewer> tryConnect(unsigned short port)
    {
        std::unique_ptr<Viewer> viewer(new Viewer);
        return viewer->open(port, 0) ? std::move(viewer) : nullptr;
    }
    ~Viewer() { hangUp(); }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    void hangUp()
    {
        if (m_nFd >= 0) {
            close(m_nFd);
            m_nFd = -1;
        }
    }
    void send(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(::send(m_nFd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    static std::vector<uint8_t> request(uint8_t type, uint32_t interval, uint8_t subtype = 0)
    {
        std::vector<uint8_t> p(18, 0);
        p[0] = 18;
        p[12] = type;
        p[13] = subtype;
        std::memcpy(p.data() + 14, &interval, 4);
        return p;
    }
    void ask(uint8_t type, uint32_t interval) { send(request(type, interval)); }

    // Like collect, but waits until `count` packets are in out: the server's small writes may
    // be held back by the network stack until it sees an acknowledgement. False when the
    // server closed the connection first.
    bool collectAtLeast(std::vector<Packet>* out, size_t count)
    {
        return collectUntil(out, [count](const std::vector<Packet>& packets) { return packets.size() >= count; });
    }

    // Collects until done(out) holds, waiting for the server's data in between; false when
    // the server closed the connection first.
    template <class Done>
    bool collectUntil(std::vector<Packet>* out, Done done)
    {
        for (;;) {
            if (!collect(out)) {
                return done(*out);
            }
            if (done(*out)) {
                return true;
            }
            if (!waitReadable()) {
                return false;
            }
        }
    }

    // True once the server has closed the connection.
    bool waitClosed()
    {
        std::vector<Packet> ignored;
        while (collect(&ignored)) {
            if (!waitReadable()) {
                return false;
            }
        }
        return true;
    }

    // Every whole packet that has arrived; false when the server closed the connection.
    bool collect(std::vector<Packet>* out)
    {
        uint8_t chunk[65536];
        bool open = true;
        for (;;) {
            const ssize_t n = recv(m_nFd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                m_aPending.insert(m_aPending.end(), chunk, chunk + n);
                continue;
            }
            open = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            break;
        }
        size_t at = 0;
        while (m_aPending.size() - at >= 12) {
            const uint32_t size = word(m_aPending.data() + at);
            EXPECT_GE(size, 12u);
            if (size < 12 || m_aPending.size() - at < size) {
                break;
            }
            Packet p;
            p.size = size;
            p.timestamp = word(m_aPending.data() + at + 4);
            p.type = m_aPending[at + 8];
            p.subtype = m_aPending[at + 9];
            p.version = m_aPending[at + 10];
            p.bytes.assign(m_aPending.begin() + long(at), m_aPending.begin() + long(at + size));
            out->push_back(std::move(p));
            at += size;
        }
        m_aPending.erase(m_aPending.begin(), m_aPending.begin() + long(at));
        return open;
    }

private:
    Viewer() = default;

    bool open(unsigned short port, int receiveBuffer)
    {
        m_nFd = socket(AF_INET, SOCK_STREAM, 0);
        // Small requests go out at once, not held back waiting for the server's acknowledgement.
        const int one = 1;
        setsockopt(m_nFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (receiveBuffer) {
            setsockopt(m_nFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(m_nFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }

    // Waits for data or the server's close. The bound is a safety net for a server that never
    // answers, far beyond any scheduling delay: nothing here waits for it to pass.
    bool waitReadable()
    {
        pollfd p{m_nFd, POLLIN, 0};
        return poll(&p, 1, 60'000) > 0;
    }

    int m_nFd = -1;
    std::vector<uint8_t> m_aPending;
};

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVON_OS_Time_SetClock(&m_oClock);
        m_nPort = zvontest::freeLoopbackPort();
        ASSERT_EQ(m_oSystem->setSoftwareChannels(16), ZVON_OK);
        ASSERT_EQ(m_oSystem.handle()->setProfilePort(m_nPort), ZVON_OK);
        ASSERT_EQ(m_oSystem.handle()->init(32, ZVON_INIT_ENABLE_PROFILE, nullptr), ZVON_OK);
        ASSERT_NE(ZVON::ZVON_Profile_Get(), nullptr);
        ASSERT_EQ(ZVON::ZVON_Profile_Get()->getPort(), m_nPort);
    }
    void TearDown() override { ZVON_OS_Time_SetClock(nullptr); }

    // One system update after ms of the engine's virtual clock: a server pass.
    void tick(unsigned int ms = 50)
    {
        m_oClock.advanceMillis(ms);
        ASSERT_EQ(m_oSystem->update(), ZVON_OK);
    }
    // A connected viewer, accepted by the next pass.
    std::unique_ptr<Viewer> connectViewer(int receiveBuffer = 0)
    {
        auto v = std::make_unique<Viewer>(m_nPort, receiveBuffer);
        tick();
        return v;
    }
    ZVON::Sound* tone()
    {
        std::vector<int16_t> samples(44100);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = int16_t((i % 100) * 200 - 10000);
        }
        m_aFiles.push_back(zvontest::makeWav16(samples, 1, 44100));
        ZVON_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = unsigned(m_aFiles.back().size());
        ZVON::Sound* s = nullptr;
        EXPECT_EQ(m_oSystem.handle()->createSound(reinterpret_cast<const char*>(m_aFiles.back().data()),
                                                  ZVON_MODE_OPEN_MEMORY | ZVON_MODE_SOFTWARE | ZVON_MODE_LOOP_NORMAL,
                                                  &info, &s),
                  ZVON_OK);
        return s;
    }

    platform::FakeClock m_oClock;
    ScopedSystem m_oSystem;
    unsigned short m_nPort = 0;
    std::vector<std::vector<uint8_t>> m_aFiles;
};

TEST_F(ProfileTest, PacketsAreLaidOutAsOnTheWireAndCountWhatPlays)
{
    ZVON::Sound* sound = tone();
    ASSERT_NE(sound, nullptr);
    for (int i = 0; i < 3; ++i) {
        ZVON::Channel* c = nullptr;
        ASSERT_EQ(m_oSystem.handle()->playSound(ZVON_CHANNEL_FREE, sound, false, &c), ZVON_OK);
    }
    ASSERT_EQ(m_oSystem->update(), ZVON_OK);
    auto viewer = connectViewer();
    for (uint8_t type : {1, 3, 4, 5}) {
        viewer->ask(type, 0);
    }
    std::vector<Packet> packets;
    for (int i = 0; i < 6; ++i) {
        tick();
    }
    ASSERT_TRUE(viewer->collectAtLeast(&packets, 20));

    const std::map<uint8_t, uint32_t> fixedSizes = {{3, 24}, {4, 36}, {5, 44}};
    std::map<uint8_t, int> seen;
    uint32_t lastStamp = 0;
    for (const Packet& p : packets) {
        SCOPED_TRACE(int(p.type));
        ++seen[p.type];
        EXPECT_EQ(p.subtype, 0);
        EXPECT_EQ(p.bytes[11], 0);
        EXPECT_GE(p.timestamp, lastStamp);
        lastStamp = p.timestamp;
        if (p.type == 1) {
            EXPECT_EQ(p.version, 1);
            ASSERT_GE(p.size, 16u + 49u);
            EXPECT_EQ((p.size - 16) % 49, 0u);
            const uint8_t* first = p.bytes.data() + 16;
            EXPECT_STREQ(reinterpret_cast<const char*>(first + 4), ZVON::DSPSoundCard::kName);
            EXPECT_EQ(int32_t(word(first + 41)), 0); // the head is the root of the tree
            EXPECT_GE(word(first + 36), 1u);
            const float fraction = floatAt(p.bytes.data() + 12);
            EXPECT_GE(fraction, 0.0f);
            EXPECT_LE(fraction, 1.0f);
            continue;
        }
        EXPECT_EQ(p.version, 0);
        ASSERT_TRUE(fixedSizes.count(p.type));
        EXPECT_EQ(p.size, fixedSizes.at(p.type));
        if (p.type == 4) {
            EXPECT_EQ(word(p.bytes.data() + 20), 3u);  // software voices in use
            EXPECT_EQ(word(p.bytes.data() + 24), 16u); // software pool
            EXPECT_EQ(word(p.bytes.data() + 32), 32u); // logical channels
        } else if (p.type == 5) {
            for (int at = 28; at < 44; at += 4) {
                EXPECT_EQ(word(p.bytes.data() + at), 0u);
            }
        }
    }
    // Requests arrive after the accepting pass's publishing: the next five passes answer.
    for (uint8_t type : {1, 3, 4, 5}) {
        EXPECT_GE(seen[type], 5) << int(type);
    }
    EXPECT_EQ(seen.size(), 4u);
    sound->release();
}

TEST_F(ProfileTest, IntervalsLimitRepeatsCancelAndNewTypesTakeEveryPacket)
{
    auto viewer = connectViewer();
    viewer->ask(1, 1000);
    std::vector<Packet> packets;
    for (int i = 0; i < 60; ++i) { // three seconds
        tick();
    }
    ASSERT_TRUE(viewer->collectAtLeast(&packets, 2));
    ASSERT_GE(packets.size(), 2u);
    EXPECT_LE(packets.size(), 3u);
    for (size_t i = 1; i < packets.size(); ++i) {
        EXPECT_GT(packets[i].timestamp - packets[i - 1].timestamp, 1000u);
    }

    viewer->ask(1, 0); // the same type again with 0: cancelled
    tick();
    packets.clear();
    ASSERT_TRUE(viewer->collect(&packets));
    for (int i = 0; i < 60; ++i) {
        tick();
    }
    packets.clear();
    ASSERT_TRUE(viewer->collect(&packets));
    EXPECT_TRUE(packets.empty());

    viewer->ask(3, 0); // a new type with 0: every packet
    tick();
    for (int i = 0; i < 10; ++i) {
        tick();
    }
    ASSERT_TRUE(viewer->collectAtLeast(&packets, 10));
    EXPECT_EQ(packets.size(), 10u);
    for (const Packet& p : packets) {
        EXPECT_EQ(p.type, 3);
    }
}

// Units under the group target: two parents share one child, which has one input of its own.
TEST_F(ProfileTest, AUnitReachedTwiceIsListedTwiceButItsInputsOnce)
{
    ZVON::DSPI* left = zvontest::addConstantSource(*m_oSystem, 0.0f);
    ZVON::DSPI* right = zvontest::addConstantSource(*m_oSystem, 0.0f);
    ZVON::DSPI* shared = zvontest::addConstantSource(*m_oSystem, 0.0f);
    ZVON::DSPI* below = zvontest::addConstantSource(*m_oSystem, 0.0f);
    ASSERT_TRUE(left && right && shared && below);
    ASSERT_EQ(m_oSystem->getGroupTarget()->disconnectFrom(shared), ZVON_OK);
    ASSERT_EQ(m_oSystem->getGroupTarget()->disconnectFrom(below), ZVON_OK);
    ASSERT_EQ(left->addInput(shared, nullptr), ZVON_OK);
    ASSERT_EQ(right->addInput(shared, nullptr), ZVON_OK);
    ASSERT_EQ(shared->addInput(below, nullptr), ZVON_OK);
    ASSERT_EQ(m_oSystem->update(), ZVON_OK);

    auto viewer = connectViewer();
    viewer->ask(1, 0);
    tick(); // publishes before it reads the request
    tick();
    tick();
    std::vector<Packet> packets;
    ASSERT_TRUE(viewer->collectAtLeast(&packets, 2));
    ASSERT_EQ(packets.size(), 2u);
    std::map<uint32_t, int> listed;
    std::map<uint32_t, uint32_t> inputsOf;
    const Packet& p = packets.back();
    const size_t units = (p.size - 16) / 49;
    for (size_t i = 0; i < units; ++i) {
        const uint8_t* e = p.bytes.data() + 16 + 49 * i;
        ++listed[word(e)];
        inputsOf[word(e)] = word(e + 36);
    }
    int twice = 0;
    for (const auto& [id, count] : listed) {
        EXPECT_LE(count, 2);
        if (count == 2) {
            ++twice;
            EXPECT_EQ(inputsOf[id], 1u);
        }
    }
    EXPECT_EQ(twice, 1);
    // Identifiers stay the same from one packet to the next.
    std::map<uint32_t, int> before;
    const Packet& q = packets.front();
    for (size_t i = 0; i < (q.size - 16) / 49; ++i) {
        ++before[word(q.bytes.data() + 16 + 49 * i)];
    }
    EXPECT_EQ(before, listed);
    // The soundcard, the group target, left, right, shared twice, below once.
    EXPECT_EQ(units, 7u);
}

// A bad viewer and a good one: the bad one is closed, the good one keeps its packets.
TEST_F(ProfileTest, BadPacketsCloseOnlyTheirOwnViewer)
{
    auto header = [](uint32_t size) {
        std::vector<uint8_t> p(12, 0);
        std::memcpy(p.data(), &size, 4);
        return p;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"shorter than a header", header(4)},
        {"zero size", header(0)},
        {"one byte past the receive area", header(12 + 16385)},
        {"huge", header(0xFFFFFFFFu)},
    };
    auto good = connectViewer();
    good->ask(3, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bad = connectViewer();
        bad->send(c.bytes);
        tick();
        EXPECT_TRUE(bad->waitClosed());
        EXPECT_EQ(ZVON::ZVON_Profile_Get()->getNumClients(), 1u);
        std::vector<Packet> packets;
        EXPECT_TRUE(good->collectAtLeast(&packets, 1));
        EXPECT_FALSE(packets.empty());
    }
    // Ignored kinds and the largest allowed body pass without harm.
    auto other = connectViewer();
    std::vector<uint8_t> large(12 + 16384, 0);
    const uint32_t size = uint32_t(large.size());
    std::memcpy(large.data(), &size, 4);
    large[8] = 9; // not a request
    other->send(large);
    other->ask(4, 0);
    tick();
    tick();
    std::vector<Packet> packets;
    EXPECT_TRUE(other->collectAtLeast(&packets, 1));
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.back().type, 4);
}

TEST_F(ProfileTest, HalfAPacketWaitsForItsRestWithoutHoldingTheUpdate)
{
    auto viewer = connectViewer();
    const struct {
        size_t cut;
        uint8_t type;
    } cases[] = {{5, 3}, {12, 4}, {15, 5}}; // inside the header, at its end, inside the body
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        const std::vector<uint8_t> req = Viewer::request(c.type, 0);
        viewer->send(std::vector<uint8_t>(req.begin(), req.begin() + long(c.cut)));
        for (int i = 0; i < 3; ++i) {
            tick();
        }
        std::vector<Packet> packets;
        ASSERT_TRUE(viewer->collect(&packets));
        EXPECT_TRUE(packets.empty());
        viewer->send(std::vector<uint8_t>(req.begin() + long(c.cut), req.end()));
        tick();
        tick();
        ASSERT_TRUE(viewer->collectAtLeast(&packets, 1));
        ASSERT_FALSE(packets.empty());
        for (const Packet& p : packets) {
            EXPECT_EQ(p.type, c.type);
        }
        viewer->ask(c.type, 0); // cancelled again
        tick();
        packets.clear();
        ASSERT_TRUE(viewer->collect(&packets));
    }
}

TEST_F(ProfileTest, AViewerThatLeavesIsDroppedAtTheNextPass)
{
    auto a = connectViewer();
    auto b = connectViewer();
    a->ask(1, 0);
    b->ask(1, 0);
    tick();
    EXPECT_EQ(ZVON::ZVON_Profile_Get()->getNumClients(), 2u);
    a->hangUp();
    tick();
    tick(); // a write to a peer gone may first succeed; the next read sees the end
    EXPECT_EQ(ZVON::ZVON_Profile_Get()->getNumClients(), 1u);
    std::vector<Packet> packets;
    EXPECT_TRUE(b->collectAtLeast(&packets, 1));
    EXPECT_FALSE(packets.empty());
}

TEST_F(ProfileTest, AViewerThatNeverReadsNeverStallsTheUpdate)
{
    for (int i = 0; i < 40; ++i) {
        zvontest::addConstantSource(*m_oSystem, 0.0f); // a large graph packet
    }
    auto idle = connectViewer(4096);
    for (uint8_t type : {1, 3, 4, 5}) {
        idle->ask(type, 0);
    }
    tick();
    for (int i = 0; i < 3000; ++i) {
        tick(); // fails the test at once should an update report an error
    }
    auto reader = connectViewer();
    reader->ask(3, 0);
    tick();
    tick();
    std::vector<Packet> packets;
    EXPECT_TRUE(reader->collectAtLeast(&packets, 1));
    EXPECT_FALSE(packets.empty());
    // The idle viewer still gets a consistent stream once it reads.
    packets.clear();
    idle->collectAtLeast(&packets, 1);
    EXPECT_FALSE(packets.empty());
    for (const Packet& p : packets) {
        EXPECT_TRUE(p.type == 1 || p.type == 3 || p.type == 4 || p.type == 5);
    }
}

// A module interval spaces that module's packets whatever the viewers ask; the others keep
// coming at every pass.
TEST_F(ProfileTest, AModuleIntervalSpacesItsPackets)
{
    EXPECT_EQ(m_oSystem.handle()->setProfileInterval(ZVON_PROFILE_PACKET(2), 100), ZVON_ERR_INVALID_PARAM);
    ASSERT_EQ(m_oSystem.handle()->setProfileInterval(ZVON_PROFILE_PACKET_CPU, 200), ZVON_OK);
    auto viewer = connectViewer();
    viewer->ask(3, 0);
    viewer->ask(4, 0);
    tick(); // the request is read after this pass's packets
    std::vector<Packet> packets;
    for (int i = 0; i < 40; ++i) { // two seconds
        tick();
    }
    ASSERT_TRUE(viewer->collectAtLeast(&packets, 40 + 8));
    std::vector<uint32_t> cpu;
    int channel = 0;
    for (const Packet& p : packets) {
        if (p.type == 3) {
            cpu.push_back(p.timestamp);
        } else if (p.type == 4) {
            ++channel;
        }
    }
    EXPECT_EQ(channel, 40);
    // Skipped while 200 ms or less have passed: one every 250 ms of 50 ms passes.
    ASSERT_GE(cpu.size(), 8u);
    EXPECT_LE(cpu.size(), 9u);
    for (size_t i = 1; i < cpu.size(); ++i) {
        EXPECT_EQ(cpu[i] - cpu[i - 1], 250u);
    }
    // Back to every pass.
    ASSERT_EQ(m_oSystem.handle()->setProfileInterval(ZVON_PROFILE_PACKET_CPU, 0), ZVON_OK);
    packets.clear();
    for (int i = 0; i < 4; ++i) {
        tick();
    }
    ASSERT_TRUE(viewer->collectAtLeast(&packets, 8));
    EXPECT_EQ(std::count_if(packets.begin(), packets.end(), [](const Packet& p) { return p.type == 3; }), 4);
}

// The server, its viewers and its modules count under the profiler's category, once a pass.
TEST_F(ProfileTest, MemoryCountsUnderTheProfilerOncePerPass)
{
    ZVON::Profile* server = ZVON::ZVON_Profile_Get();
    auto count = [&] {
        ZVON::MemoryTracker tracker;
        server->getMemoryUsed(nullptr);
        EXPECT_EQ(server->getMemoryUsed(&tracker), ZVON_OK);
        const unsigned int bytes = tracker.get(ZVON::MemoryTracker::kProfiler);
        EXPECT_EQ(server->getMemoryUsed(&tracker), ZVON_OK); // the same pass: not again
        EXPECT_EQ(tracker.get(ZVON::MemoryTracker::kProfiler), bytes);
        EXPECT_EQ(tracker.getMemUsedFromBits(~0u, ~0u), bytes);
        return bytes;
    };
    const unsigned int alone = count();
    // At least the graph module's packet area (300 entries) and work stack.
    EXPECT_GE(alone, 16u + 49u * 300u + 32u * sizeof(void*));
    auto viewer = connectViewer();
    EXPECT_GE(count(), alone + ZVON::ProfileClient::kBufferStep);
    viewer->hangUp();
    tick();
    tick();
    EXPECT_EQ(ZVON::ZVON_Profile_Get()->getNumClients(), 0u);
    EXPECT_LT(count(), alone + ZVON::ProfileClient::kBufferStep);
}

TEST(ProfileServer, APortInUseFailsInitClearlyAndTheSystemRecovers)
{
    int holder = -1;
    unsigned short port = 0;
    ASSERT_NO_FATAL_FAILURE(zvontest::listenOnFreePort(&holder, &port, htonl(INADDR_ANY)));

    ScopedSystem system;
    ASSERT_EQ(system.handle()->setProfilePort(port), ZVON_OK);
    const ZVON_RESULT r = system->init(8, ZVON_INIT_ENABLE_PROFILE, nullptr);
    EXPECT_NE(r, ZVON_OK);
    EXPECT_EQ(ZVON::ZVON_Profile_Get(), nullptr);
    EXPECT_EQ(ZVON::ZVON_Profile_Update(&*system, 50), ZVON_ERR_UNINITIALISED);
    close(holder);

    ASSERT_EQ(system->init(8, ZVON_INIT_ENABLE_PROFILE, nullptr), ZVON_OK);
    ASSERT_NE(ZVON::ZVON_Profile_Get(), nullptr);
    EXPECT_EQ(ZVON::ZVON_Profile_Get()->getPort(), port);
    EXPECT_EQ(system.handle()->setProfilePort(1), ZVON_ERR_ALREADY_INITIALISED);
    EXPECT_EQ(system->update(), ZVON_OK);
    ASSERT_EQ(system->close(), ZVON_OK);
    EXPECT_EQ(ZVON::ZVON_Profile_Get(), nullptr);
}

TEST(ProfileServer, WithoutTheFlagThereIsNoServer)
{
    ScopedSystem system;
    ASSERT_EQ(system->init(8, 0, nullptr), ZVON_OK);
    EXPECT_EQ(ZVON::ZVON_Profile_Get(), nullptr);
    EXPECT_EQ(system->update(), ZVON_OK);
}

// The render tool in real time with the server on: a viewer connects while it plays, gets CPU
// packets and sees the sound's voice freed once it has played; the file holds the whole sound.
// The render goes on (silent, for as long as --seconds asks) until the test interrupts it, so
// no step here races the render's end.
TEST(ProfileServer, TheRenderToolServesViewersWhileItPlaysInRealTime)
{
    const std::string tool = std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-render";
    if (!std::filesystem::exists(tool)) {
        GTEST_SKIP() << tool << " is not built";
    }
    const int rate = 22050;
    std::vector<int16_t> samples(size_t(rate) * 6 / 10, 1000); // 0.6 s
    const std::string in = zvontest::testFilePath("zvon_profile_", "in.wav");
    const std::string out = zvontest::testFilePath("zvon_profile_", "out.wav");
    {
        const std::vector<uint8_t> wav = zvontest::makeWav16(samples, 1, rate);
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), long(wav.size()));
    }
    std::filesystem::remove(out);
    const std::string port = std::to_string(zvontest::freeLoopbackPort());
    const char* argv[] = {tool.c_str(), "--realtime", "--seconds", "600", "--profile-port", port.c_str(),
                          "-o",         out.c_str(),  in.c_str(),  nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    // Ends the tool should the test stop early.
    struct Reaper {
        pid_t nPid;
        ~Reaper()
        {
            if (nPid > 0) {
                kill(nPid, SIGKILL);
                waitpid(nPid, nullptr, 0);
            }
        }
    } reaper{pid};

    // Connects once the server listens: the tool renders until interrupted, so only its
    // failing to start ends the wait.
    std::unique_ptr<Viewer> viewer;
    while (!(viewer = Viewer::tryConnect(uint16_t(std::stoi(port))))) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            reaper.nPid = -1;
            FAIL() << "the tool ended before its server listened (status " << status << ")";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    viewer->ask(3, 0);
    viewer->ask(4, 0);
    // Every pass publishes after the sound started (the tool updates only once it plays), so a
    // channel packet with no software voice in use says the whole sound has been mixed.
    std::vector<Packet> packets;
    auto played = [](const std::vector<Packet>& ps) {
        const bool cpu = std::any_of(ps.begin(), ps.end(), [](const Packet& p) { return p.type == 3; });
        return cpu && std::any_of(ps.begin(), ps.end(), [](const Packet& p) {
                   return p.type == 4 && p.size >= 36 && word(p.bytes.data() + 20) == 0;
               });
    };
    ASSERT_TRUE(viewer->collectUntil(&packets, played));
    for (const Packet& p : packets) {
        if (p.type == 3) {
            EXPECT_EQ(p.size, 24u);
        }
    }

    ASSERT_EQ(kill(pid, SIGINT), 0);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    reaper.nPid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    // The file is whole: the silence mixed before the sound started, the sound sample for
    // sample, and silence after it.
    const std::vector<int16_t> rendered = zvontest::readWav16(out);
    const auto first = std::find_if(rendered.begin(), rendered.end(), [](int16_t v) { return v != 0; });
    ASSERT_GE(rendered.end() - first, long(samples.size()));
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), first));
    EXPECT_TRUE(std::all_of(first + long(samples.size()), rendered.end(), [](int16_t v) { return v == 0; }));
}

} // namespace
