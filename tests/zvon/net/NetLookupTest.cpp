// Opens of sounds by host name while the names' lookups take their time, as a program that opens
// several stations at once meets them: each name's answer comes when the test lets it (a resolver
// of the test's own), and the sounds come from a local server (support/zvon_net_fixture.py).
// Every open of a name that answers opens, however many are looked up at once and however many
// lookups earlier opens left behind; only a name the resolver answered as not found is "not known".
#include "../../support/ScriptServer.h"
#include "../../support/WaitUntil.h"
#include "LookupTestSupport.h"
#include "NameLookup.h"
#include "PlaybackTestSupport.h"
#include "ZvonOS.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kToneFrames = 22050;

// An open that ended (joined) holds the server's tone, whole; released here.
void expectTheTone(zvontest::OpenOnThread& open)
{
    if (ZVON::Sound* sound = open.sound()) {
        unsigned int frames = 0;
        EXPECT_EQ(sound->getLength(&frames, ZVON_TIMEUNIT_PCM), ZVON_OK);
        EXPECT_EQ(frames, unsigned(kToneFrames));
        EXPECT_EQ(sound->release(), ZVON_OK);
    }
}

// The local server, serving a WAV of kToneFrames stereo frames at /file/tone.wav.
class LookupServer {
public:
    LookupServer()
    {
        std::string pattern = ::testing::TempDir() + "zvon_lookup_XXXXXX";
        if (!mkdtemp(pattern.data())) {
            return;
        }
        m_sDir = pattern;
        const std::vector<uint8_t> wav = zvontest::makeWav16(zvontest::constant(kToneFrames * 2), 2, 44100);
        std::ofstream(m_sDir + "/tone.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                                     std::streamsize(wav.size()));
        m_pServer = std::make_unique<testsupport::ScriptServer>(
            std::string(RAVELMOOR_TEST_DIR) + "/support/zvon_net_fixture.py", std::vector<std::string>{m_sDir});
    }
    ~LookupServer()
    {
        m_pServer.reset();
        if (!m_sDir.empty()) {
            std::remove((m_sDir + "/tone.wav").c_str());
            rmdir(m_sDir.c_str());
        }
    }

    bool ready() const { return m_pServer && m_pServer->isRunning(); }
    // The tone, on the server reached through host.
    std::string url(const std::string& host) const
    {
        return "http://" + host + ":" + std::to_string(m_pServer->port()) + "/file/tone.wav";
    }

private:
    std::string m_sDir;
    std::unique_ptr<testsupport::ScriptServer> m_pServer;
};

// A system that only opens sounds.
struct OpeningSystem {
    ZVON::System* pSystem = nullptr;
    OpeningSystem()
    {
        if (ZVON_System_Create(&pSystem) != ZVON_OK || pSystem->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT) != ZVON_OK ||
            pSystem->init(32, 0, nullptr) != ZVON_OK) {
            ADD_FAILURE() << "no system";
        }
    }
    ~OpeningSystem()
    {
        if (pSystem) {
            pSystem->release();
        }
    }
};

// Sixteen streams opened at once, each from a host of its own, every name answering only when the
// test says, one after another in a shuffled order: every name is looked up at once, each open
// waits for its own name alone, and every stream opens whole. (Past eight names, the opens were
// refused at once as names not known.)
TEST(NetLookupTest, OpensOfManyHostsAtOnceAllOpen)
{
    LookupServer server;
    ASSERT_TRUE(server.ready());
    zvontest::LongNetworkWaits longWaits;
    zvontest::FakeNames names;
    OpeningSystem opening;
    ASSERT_NE(opening.pSystem, nullptr);

    constexpr int kHosts = 16;
    std::vector<std::string> hosts;
    std::vector<std::unique_ptr<zvontest::OpenOnThread>> opens;
    for (int i = 0; i < kHosts; ++i) {
        hosts.push_back(zvontest::FakeNames::freshName("station"));
        names->hold(hosts.back());
    }
    for (int i = 0; i < kHosts; ++i) {
        opens.push_back(std::make_unique<zvontest::OpenOnThread>(opening.pSystem, server.url(hosts[size_t(i)]),
                                                                  ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_STREAM));
    }
    zvontest::LetNamesGoAtExit letGo(names);
    auto begun = [&] {
        return int(std::count_if(hosts.begin(), hosts.end(), [&](const std::string& h) { return names->begun(h) > 0; }));
    };
    auto ended = [&] {
        return int(std::count_if(opens.begin(), opens.end(), [](const auto& open) { return open->done(); }));
    };
    // Every name's lookup begins, or an open ends without its name's answer.
    ASSERT_TRUE(testing_support::waitUntil([&] { return begun() == kHosts || ended() > 0; },
                                           [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
    EXPECT_EQ(begun(), kHosts);
    EXPECT_EQ(ended(), 0);

    std::vector<int> order(kHosts);
    for (int i = 0; i < kHosts; ++i) {
        order[size_t(i)] = i;
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(133));
    for (const int i : order) {
        SCOPED_TRACE(hosts[size_t(i)]);
        names->letGo(hosts[size_t(i)]);
        zvontest::OpenOnThread& open = *opens[size_t(i)];
        EXPECT_EQ(open.join(), ZVON_OK);
        expectTheTone(open);
    }
    for (const std::string& host : hosts) {
        EXPECT_EQ(names->begun(host), 1) << host;
    }
}

// Opens (not blocking) of names whose servers never answer, released while their lookups run: the
// lookups are left behind, as many as the engine keeps. Returns the names, still held.
std::vector<std::string> leaveLookupsBehind(const LookupServer& server, zvontest::FakeNames& names, int count)
{
    std::vector<std::string> left;
    for (int i = 0; i < count; ++i) {
        left.push_back(zvontest::FakeNames::freshName("never"));
        names->hold(left.back());
        OpeningSystem released;
        if (!released.pSystem) {
            break;
        }
        ZVON::Sound* sound = nullptr;
        EXPECT_EQ(released.pSystem->createSound(server.url(left.back()).c_str(),
                                                ZVON_MODE_SOFTWARE | ZVON_MODE_NONBLOCKING, nullptr, &sound),
                  ZVON_OK);
        EXPECT_TRUE(testing_support::waitUntil([&] { return names->begun(left.back()) == 1; },
                                               [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
    }
    return left;
}

// As many lookups left behind by releases as the engine keeps (their names' server never answers),
// then, under the engine's default network wait, an open of a name that answers: its name is
// looked up at once and it opens; an open of a name whose lookup was left joins that lookup and
// opens with its answer. (The other name waited for one of the left lookups to end, which the
// default wait did not cover: after 5 s, "network connection failed (52)", never looked up.)
TEST(NetLookupTest, AnOpenAfterLookupsLeftBehindIsLookedUpAtOnceAndOpens)
{
    LookupServer server;
    ASSERT_TRUE(server.ready());
    zvontest::FakeNames names;
    const std::vector<std::string> left = leaveLookupsBehind(server, names, ZVON::NameLookup::kMaxAbandoned);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return ZVON::NameLookup::abandoned() == ZVON::NameLookup::kMaxAbandoned; },
        [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));

    OpeningSystem opening;
    ASSERT_NE(opening.pSystem, nullptr);
    const std::string other = zvontest::FakeNames::freshName("answers");
    names->hold(other);  // until its lookup is seen to begin
    zvontest::OpenOnThread open(opening.pSystem, server.url(other), ZVON_MODE_SOFTWARE);
    zvontest::LetNamesGoAtExit letGo(names);
    EXPECT_EQ(zvontest::lookedUpAtOnceThenLetGo(names, other, open), ZVON_OK);
    expectTheTone(open);
    for (const std::string& name : left) {
        EXPECT_EQ(names->answered(name), 0) << name;
    }

    // A name whose lookup was left: the open shares it (no longer left behind), and opens with its
    // answer.
    zvontest::OpenOnThread again(opening.pSystem, server.url(left[1]), ZVON_MODE_SOFTWARE);
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return ZVON::NameLookup::abandoned() == ZVON::NameLookup::kMaxAbandoned - 1 || again.done(); },
        [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
    names->letGo(left[1]);
    EXPECT_EQ(again.join(), ZVON_OK);
    EXPECT_EQ(names->begun(left[1]), 1);
}

// A name whose lookup has not answered when the wait ends is a connection not made in time, never
// "not known": through the engine's open (a short network wait) and the platform layer's connect
// (no wait at all); only a name the resolver answered as not known is. (A lookup still running at
// the wait's end was "host name could not be resolved (54)".)
TEST(NetLookupTest, ALookupNotAnsweredInTimeIsNotCalledNotKnown)
{
    LookupServer server;
    ASSERT_TRUE(server.ready());
    zvontest::FakeNames names;
    zvontest::LetNamesGoAtExit letGo(names);
    {
        zvontest::NetworkWaits shortWaits(50);
        OpeningSystem opening;
        ASSERT_NE(opening.pSystem, nullptr);
        const std::string silent = zvontest::FakeNames::freshName("silent");
        names->hold(silent);
        for (const ZVON_MODE mode : {ZVON_MODE(ZVON_MODE_SOFTWARE), ZVON_MODE(ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_STREAM)}) {
            ZVON::Sound* sound = nullptr;
            EXPECT_EQ(opening.pSystem->createSound(server.url(silent).c_str(), mode, nullptr, &sound),
                      ZVON_ERR_NET_CONNECT);
            EXPECT_EQ(sound, nullptr);
        }
        // Both opens asked the resolver, once: the second shared the first one's lookup.
        EXPECT_TRUE(testing_support::waitUntil([&] { return names->begun(silent) == 1; },
                                               [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
        EXPECT_EQ(names->begun(silent), 1);
        EXPECT_EQ(names->answered(silent), 0);
    }

    ZVON_OS_SOCKET listener = ZVON_OS_INVALID_SOCKET;
    ASSERT_EQ(ZVON_OS_Net_Listen(0, &listener), ZVON_OK);
    unsigned short port = 0;
    ASSERT_EQ(ZVON_OS_Net_GetPort(listener, &port), ZVON_OK);
    ZVON_OS_NETWAIT noWait;
    noWait.nMilliseconds = 0;
    const std::string held = zvontest::FakeNames::freshName("held");
    names->hold(held);
    ZVON_OS_SOCKET sock = ZVON_OS_INVALID_SOCKET;
    EXPECT_EQ(ZVON_OS_Net_Connect(held.c_str(), port, &sock, &noWait), ZVON_ERR_NET_CONNECT);
    EXPECT_TRUE(testing_support::waitUntil([&] { return names->begun(held) == 1; },
                                           [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));

    ZVON_OS_NETWAIT longWait;
    longWait.nMilliseconds = 10 * 60 * 1000;
    const std::string unknown = zvontest::FakeNames::freshName("unknown");
    names->setUnknown(unknown);
    EXPECT_EQ(ZVON_OS_Net_Connect(unknown.c_str(), port, &sock, &longWait), ZVON_ERR_NET_UNKNOWN_HOST);
    EXPECT_EQ(names->begun(unknown), 1);
    const std::string known = zvontest::FakeNames::freshName("known");
    ASSERT_EQ(ZVON_OS_Net_Connect(known.c_str(), port, &sock, &longWait), ZVON_OK);
    EXPECT_EQ(ZVON_OS_Net_Close(sock), ZVON_OK);
    EXPECT_EQ(ZVON_OS_Net_Close(listener), ZVON_OK);
}

// An open whose wait runs out beside as many lookups left behind as the engine keeps returns
// within its wait, "cannot connect" (52): it leaves its lookup behind at once, past the bound,
// where it used to wait for one of the others to end, however long their resolver took.
TEST(NetLookupTest, AnOpenWhoseWaitRunsOutBesideLookupsLeftBehindReturns)
{
    LookupServer server;
    ASSERT_TRUE(server.ready());
    zvontest::FakeNames names;
    zvontest::LetNamesGoAtExit letGo(names);
    std::vector<std::string> left;
    {
        zvontest::LongNetworkWaits longWaits;
        left = leaveLookupsBehind(server, names, ZVON::NameLookup::kMaxAbandoned);
    }
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(ZVON::NameLookup::abandoned(), ZVON::NameLookup::kMaxAbandoned);
    zvontest::NetworkWaits shortWaits(50);
    OpeningSystem opening;
    ASSERT_NE(opening.pSystem, nullptr);
    const std::string silent = zvontest::FakeNames::freshName("silent");
    names->hold(silent);
    std::atomic<bool> bDone{false};
    ZVON_RESULT result = ZVON_OK;
    std::thread opener([&] {
        ZVON::Sound* sound = nullptr;
        result = opening.pSystem->createSound(server.url(silent).c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound);
        bDone = true;
    });
    // The lookups left behind are held all along: only the open's own wait may end it.
    const bool bReturned = testing_support::waitUntil([&] { return bDone.load(); },
                                                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
                                                      std::chrono::seconds(60));
    EXPECT_TRUE(bReturned) << "the open waited for a lookup left behind to end";
    if (!bReturned)
        names->letGo(left[0]);
    opener.join();
    EXPECT_EQ(result, ZVON_ERR_NET_CONNECT);
    EXPECT_EQ(ZVON::NameLookup::callersWaitingToLeave(), 0);
}

// How the place comes for a release that would leave one lookup more behind than the engine keeps.
enum class Place { kALeftLookupEnds, kItsOwnLookupAnswers, kAnotherOpenJoinsItsName };

// As many lookups left behind as the engine keeps; then a sound whose name's lookup is held is
// released: the release waits (its open the last caller of a lookup that would be one too many
// left behind) until a place comes, however it comes, and then returns; its open ends as
// released. So the lookups running with no one waiting for them never pass the bound, whatever
// the releases. An open that joined the name meanwhile opens with its answer. (The held name was
// never looked up: it waited for a place behind the left lookups.)
TEST(NetLookupTest, AReleaseThatWouldLeaveOneLookupTooManyWaitsForAPlace)
{
    for (const Place place : {Place::kALeftLookupEnds, Place::kItsOwnLookupAnswers, Place::kAnotherOpenJoinsItsName}) {
        SCOPED_TRACE(int(place));
        LookupServer server;
        ASSERT_TRUE(server.ready());
        zvontest::LongNetworkWaits longWaits;
        zvontest::FakeNames names;
        const std::vector<std::string> left = leaveLookupsBehind(server, names, ZVON::NameLookup::kMaxAbandoned);
        ASSERT_FALSE(HasFailure());

        const std::string ninth = zvontest::FakeNames::freshName("ninth");
        names->hold(ninth);
        ZVON::System* system = nullptr;
        struct ReleaseAtExit {
            ZVON::System*& pSystem;
            ~ReleaseAtExit()
            {
                if (pSystem) {
                    pSystem->release();
                }
            }
        } releaseAtExit{system};
        ASSERT_EQ(ZVON_System_Create(&system), ZVON_OK);
        ASSERT_EQ(system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT), ZVON_OK);
        ASSERT_EQ(system->init(8, 0, nullptr), ZVON_OK);
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(server.url(ninth).c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_NONBLOCKING,
                                      nullptr, &sound),
                  ZVON_OK);
        std::atomic<bool> released{false};
        std::thread releaser;
        struct JoinAtExit {
            std::thread& oThread;
            ~JoinAtExit()
            {
                if (oThread.joinable()) {
                    oThread.join();
                }
            }
        } joinReleaser{releaser};
        OpeningSystem joining;
        std::unique_ptr<zvontest::OpenOnThread> joiner;
        // However the case ends, every name answers before what waits for one is waited for.
        zvontest::LetNamesGoAtExit letGoAtExit(names);
        ASSERT_TRUE(testing_support::waitUntil([&] { return names->begun(ninth) == 1; },
                                               [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }))
            << "not looked up beside the lookups left behind";

        releaser = std::thread([&] {
            EXPECT_EQ(system->release(), ZVON_OK);
            system = nullptr;
            released = true;
        });
        ASSERT_TRUE(testing_support::waitUntil([&] { return ZVON::NameLookup::callersWaitingToLeave() == 1; },
                                               [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
        EXPECT_FALSE(released.load());
        EXPECT_EQ(ZVON::NameLookup::abandoned(), ZVON::NameLookup::kMaxAbandoned);

        switch (place) {
        case Place::kALeftLookupEnds: names->letGo(left[0]); break;
        case Place::kItsOwnLookupAnswers: names->letGo(ninth); break;
        case Place::kAnotherOpenJoinsItsName:
            ASSERT_NE(joining.pSystem, nullptr);
            joiner = std::make_unique<zvontest::OpenOnThread>(joining.pSystem, server.url(ninth), ZVON_MODE_SOFTWARE);
            break;
        }
        releaser.join();
        EXPECT_TRUE(released.load());
        EXPECT_EQ(ZVON::NameLookup::callersWaitingToLeave(), 0);
        EXPECT_LE(ZVON::NameLookup::abandoned(), ZVON::NameLookup::kMaxAbandoned);
        EXPECT_EQ(names->begun(ninth), 1);
        if (joiner) {
            names->letGo(ninth);
            EXPECT_EQ(joiner->join(), ZVON_OK);
            EXPECT_EQ(names->begun(ninth), 1);
            if (joiner->sound()) {
                EXPECT_EQ(joiner->sound()->release(), ZVON_OK);
            }
        }
    }
}

} // namespace
