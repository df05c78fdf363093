// Opens of sounds by host name while the names' lookups take their time, as a program that opens
// several stations at once meets them: each name's answer comes when the test lets it (a resolver
// of the test's own), and the sounds come from a local server (support/zvon_net_fixture.py).
// No release and no open without blocking waits for a name; an open of a name that answers opens
// unless it comes while too many lookups run unanswered, when it is refused at once as such; only a
// name the resolver answered as not found is "not known".
#include "../../support/CommandOutput.h"
#include "../../support/ScriptServer.h"
#include "../../support/WaitUntil.h"
#include "LookupTestSupport.h"
#include "NameLookup.h"
#include "PlaybackTestSupport.h"
#include "ZvonOS.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kToneFrames = 22050;

// A sound that opened (when there is one) holds the server's tone, whole; released here.
void expectTheTone(ZVON::Sound* sound)
{
    if (sound) {
        unsigned int frames = 0;
        EXPECT_EQ(sound->getLength(&frames, ZVON_TIMEUNIT_PCM), ZVON_OK);
        EXPECT_EQ(frames, unsigned(kToneFrames));
        EXPECT_EQ(sound->release(), ZVON_OK);
    }
}

// The same for an open that ended (joined).
void expectTheTone(zvontest::OpenOnThread& open)
{
    expectTheTone(open.sound());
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
    // The tone on the disk, as the server serves it.
    std::string file() const { return m_sDir + "/tone.wav"; }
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
// lookups are left behind, as many as the engine keeps. Returns the names, still held, once their
// lookups run with no caller.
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
    EXPECT_TRUE(testing_support::waitUntil([&] { return ZVON::NameLookup::abandoned() == count; },
                                           [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }))
        << ZVON::NameLookup::abandoned() << " lookups left behind";
    return left;
}

// How a place comes beside as many lookups left behind as the engine keeps.
enum class Place { kALeftLookupEnds, kAnOpenJoinsALeftName };

// Waits (in short sleeps) until `count` opens wait in line for a place, or until done says that an
// open ended instead (refused, or opened without its turn); whether they wait.
template <class Done>
bool inLine(int count, Done&& done)
{
    testing_support::waitUntil([&] { return ZVON::NameLookup::waiting() == count || done(); },
                               [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
    return ZVON::NameLookup::waiting() == count && !done();
}

// A player flicks through stations whose names answer slowly (a name server that takes seconds):
// each opened and released while its name is looked up, until as many lookups are left behind as
// the engine keeps. The next stations, one opened without blocking and one blocking, wait in line
// within their own network wait: no name of theirs is asked past the bound. When a place comes,
// however it comes, both are looked up and open whole. (Both were refused at once, "too many host
// name lookups unanswered" (57), though the names answered a moment later.)
TEST(NetLookupTest, StationsBesideTooManyLookupsLeftBehindWaitInLineAndOpenOnceAPlaceComes)
{
    for (const Place place : {Place::kALeftLookupEnds, Place::kAnOpenJoinsALeftName}) {
        SCOPED_TRACE(place == Place::kALeftLookupEnds ? "a left lookup ends" : "an open joins a left name");
        LookupServer server;
        ASSERT_TRUE(server.ready());
        zvontest::LongNetworkWaits longWaits;
        zvontest::FakeNames names;
        const std::vector<std::string> left = leaveLookupsBehind(server, names, ZVON::NameLookup::kMaxAbandoned);
        ASSERT_FALSE(HasFailure());

        OpeningSystem opening;
        ASSERT_NE(opening.pSystem, nullptr);
        std::unique_ptr<zvontest::OpenOnThread> blocking;
        std::unique_ptr<zvontest::OpenOnThread> joiner;
        zvontest::LetNamesGoAtExit letGo(names);
        const std::string first = zvontest::FakeNames::freshName("first");
        const std::string second = zvontest::FakeNames::freshName("second");
        names->hold(first);
        names->hold(second);
        ZVON::Sound* station = nullptr;
        ASSERT_EQ(opening.pSystem->createSound(server.url(first).c_str(),
                                               ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_STREAM | ZVON_MODE_NONBLOCKING,
                                               nullptr, &station),
                  ZVON_OK);
        ASSERT_TRUE(inLine(1, [&] { return zvontest::settled(station); }))
            << "the station did not wait for a place: " << zvontest::openResult(station);
        blocking = std::make_unique<zvontest::OpenOnThread>(opening.pSystem, server.url(second), ZVON_MODE_SOFTWARE);
        ASSERT_TRUE(inLine(2, [&] { return blocking->done(); })) << "the blocking open did not wait for a place";
        EXPECT_EQ(names->begun(first), 0) << "looked up past the bound";
        EXPECT_EQ(names->begun(second), 0) << "looked up past the bound";

        switch (place) {
        case Place::kALeftLookupEnds: names->letGo(left[0]); break;
        case Place::kAnOpenJoinsALeftName:
            joiner = std::make_unique<zvontest::OpenOnThread>(opening.pSystem, server.url(left[1]), ZVON_MODE_SOFTWARE);
            break;
        }
        // A lookup with an open waiting for it is no lookup left behind: both are looked up.
        ASSERT_TRUE(testing_support::waitUntil([&] { return names->begun(first) == 1 && names->begun(second) == 1; },
                                               [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
        EXPECT_EQ(ZVON::NameLookup::waiting(), 0);
        names->letGo(first);
        ASSERT_TRUE(zvontest::waitSettled(station));
        EXPECT_EQ(zvontest::openResult(station), ZVON_OK);
        expectTheTone(station);
        names->letGo(second);
        EXPECT_EQ(blocking->join(), ZVON_OK);
        expectTheTone(*blocking);
        if (joiner) {
            names->letGo(left[1]);
            EXPECT_EQ(joiner->join(), ZVON_OK);
            expectTheTone(*joiner);
            EXPECT_EQ(names->begun(left[1]), 1);
        }
        for (size_t i = 2; i < left.size(); ++i) {
            EXPECT_EQ(names->answered(left[i]), 0) << left[i];
        }
    }
}

// An open waiting in line for a place ends with its own wait: when the network wait runs out, it is
// refused as such (57), blocking or not, its name never asked; its release, or its system's,
// returns while every name is held, and leaves nothing behind, in line or looking up.
TEST(NetLookupTest, AnOpenWaitingInLineEndsWithItsOwnWaitOrItsRelease)
{
    LookupServer server;
    ASSERT_TRUE(server.ready());
    zvontest::FakeNames names;
    zvontest::LongNetworkWaits longWaits;
    auto opening = std::make_unique<OpeningSystem>();
    ASSERT_NE(opening->pSystem, nullptr);
    std::unique_ptr<zvontest::OpenOnThread> blocking;
    zvontest::LetNamesGoAtExit letGo(names);
    leaveLookupsBehind(server, names, ZVON::NameLookup::kMaxAbandoned);
    ASSERT_FALSE(HasFailure());
    {
        zvontest::NetworkWaits shortWaits(50);
        ZVON::System* system = opening->pSystem;
        const std::string refused = zvontest::FakeNames::freshName("refused");
        ZVON::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(server.url(refused).c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound),
                  ZVON_ERR_NET_TOO_MANY_LOOKUPS);
        EXPECT_EQ(sound, nullptr);
        ASSERT_EQ(system->createSound(server.url(refused).c_str(),
                                      ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_STREAM | ZVON_MODE_NONBLOCKING, nullptr,
                                      &sound),
                  ZVON_OK);
        ASSERT_TRUE(zvontest::waitSettled(sound));
        EXPECT_EQ(zvontest::openResult(sound), ZVON_ERR_NET_TOO_MANY_LOOKUPS);
        EXPECT_EQ(sound->release(), ZVON_OK);
        EXPECT_EQ(names->begun(refused), 0) << "looked up past the bound";
    }

    const std::string given = zvontest::FakeNames::freshName("given");
    ZVON::Sound* station = nullptr;
    ASSERT_EQ(opening->pSystem->createSound(server.url(given).c_str(),
                                            ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_STREAM | ZVON_MODE_NONBLOCKING,
                                            nullptr, &station),
              ZVON_OK);
    ASSERT_TRUE(inLine(1, [&] { return zvontest::settled(station); }));
    EXPECT_TRUE(zvontest::returnsWhileNamesAreHeld(names, [&] { EXPECT_EQ(station->release(), ZVON_OK); }))
        << "the release of an open waiting in line waited";
    EXPECT_EQ(ZVON::NameLookup::waiting(), 0);

    blocking = std::make_unique<zvontest::OpenOnThread>(opening->pSystem, server.url(given), ZVON_MODE_SOFTWARE);
    ASSERT_TRUE(inLine(1, [&] { return blocking->done(); }));
    ZVON::System* system = opening->pSystem;
    opening->pSystem = nullptr;
    EXPECT_TRUE(zvontest::returnsWhileNamesAreHeld(names, [&] { EXPECT_EQ(system->release(), ZVON_OK); }))
        << "the system's release waited";
    EXPECT_EQ(blocking->join(), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(ZVON::NameLookup::waiting(), 0);
    EXPECT_EQ(names->begun(given), 0);
    EXPECT_EQ(ZVON::NameLookup::abandoned(), ZVON::NameLookup::kMaxAbandoned);
}

// An address written in any form the machine's resolver reads without asking anyone, and this
// machine's own name, "localhost" (in any case, with the root's dot), need no lookup: beside as
// many lookups left behind as the engine keeps, each opens at once, and no resolver is asked for
// it. (Every form but the dotted four numbers, "localhost" among them, was refused while the
// lookups left hung, "too many host name lookups unanswered" (57).)
TEST(NetLookupTest, AddressesAndLocalhostOpenBesideTooManyLookupsLeftBehind)
{
    LookupServer server;
    ASSERT_TRUE(server.ready());
    // Past a busy machine's slowest answer of the local server; an open that waited for a place
    // would be refused when it ends.
    zvontest::NetworkWaits waits(30000);
    zvontest::FakeNames names;
    zvontest::LetNamesGoAtExit letGo(names);
    leaveLookupsBehind(server, names, ZVON::NameLookup::kMaxAbandoned);
    ASSERT_FALSE(HasFailure());
    OpeningSystem opening;
    ASSERT_NE(opening.pSystem, nullptr);
    for (const char* host :
         {"127.0.0.1", "127.1", "0x7f.0.0.1", "2130706433", "localhost", "LocalHost", "localhost."}) {
        SCOPED_TRACE(host);
        ZVON::Sound* sound = nullptr;
        EXPECT_EQ(opening.pSystem->createSound(server.url(host).c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
        expectTheTone(sound);
        EXPECT_EQ(names->begun(host), 0);
    }
    EXPECT_EQ(ZVON::NameLookup::abandoned(), ZVON::NameLookup::kMaxAbandoned);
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

// Opens whose short network wait runs out while their names' server never answers: each returns
// within its wait, "cannot connect" (52), leaving its lookup behind at once. Those lookups are left
// behind like any other: once as many run as the engine keeps, an open of a new name waits in line
// for a place within its own wait and is then refused as such (57), blocking or not, its name
// never asked, and the release of a sound still opening returns while every name is held. (Those
// lookups were not counted when their opens left them, but were when a release came: the next
// release waited for one of them to end, for ever with these names; before that an open beside
// them waited for one to end past its own wait.)
TEST(NetLookupTest, LookupsLeftByOpensWhoseWaitRanOutAreBoundedAndNoReleaseWaits)
{
    LookupServer server;
    ASSERT_TRUE(server.ready());
    zvontest::FakeNames names;
    zvontest::LetNamesGoAtExit letGo(names);
    zvontest::NetworkWaits shortWaits(50);
    OpeningSystem opening;
    ASSERT_NE(opening.pSystem, nullptr);
    for (int i = 0; i < ZVON::NameLookup::kMaxAbandoned; ++i) {
        const std::string silent = zvontest::FakeNames::freshName("silent");
        names->hold(silent);
        ZVON::Sound* sound = nullptr;
        EXPECT_EQ(opening.pSystem->createSound(server.url(silent).c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound),
                  ZVON_ERR_NET_CONNECT);
        // The lookup left behind asks its name on its own thread, which a busy machine may not
        // have run yet when the open's 50 ms are over.
        EXPECT_TRUE(testing_support::waitUntil([&] { return names->begun(silent) == 1; },
                                               [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }))
            << "the name of an open whose wait ran out was never asked";
    }
    ASSERT_EQ(ZVON::NameLookup::abandoned(), ZVON::NameLookup::kMaxAbandoned);

    const std::string given = zvontest::FakeNames::freshName("given");
    names->hold(given);
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(opening.pSystem->createSound(server.url(given).c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_NONBLOCKING,
                                           nullptr, &sound),
              ZVON_OK);
    ASSERT_TRUE(testing_support::waitUntil([&] { return names->begun(given) == 1 || zvontest::settled(sound); },
                                           [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
    ASSERT_TRUE(zvontest::returnsWhileNamesAreHeld(names, [&] { EXPECT_EQ(sound->release(), ZVON_OK); }))
        << "the release waited for a lookup left behind";
    EXPECT_EQ(names->begun(given), 0) << "looked up past the bound";

    const std::string other = zvontest::FakeNames::freshName("other");
    EXPECT_EQ(opening.pSystem->createSound(server.url(other).c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound),
              ZVON_ERR_NET_TOO_MANY_LOOKUPS);
    EXPECT_EQ(names->begun(other), 0);
}

// What a test of stations opened without blocking uses: the server, network waits that end only
// by what the test does, a system to open on, the process's threads before, and names the test
// holds (every one let go at the end, before the system goes).
struct Stations {
    LookupServer oServer;
    zvontest::LongNetworkWaits oLongWaits;
    std::unique_ptr<OpeningSystem> pOpening = std::make_unique<OpeningSystem>();
    const int nThreadsBefore = zvontest::processThreads();
    zvontest::FakeNames names;
    zvontest::LetNamesGoAtExit oLetGoAtExit{names};

    bool ready() const { return oServer.ready() && pOpening->pSystem; }
    // A station (a stream) opened without blocking from host; null when not even that was had.
    ZVON::Sound* open(const std::string& host)
    {
        ZVON::Sound* sound = nullptr;
        EXPECT_EQ(pOpening->pSystem->createSound(oServer.url(host).c_str(),
                                                 ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_STREAM | ZVON_MODE_NONBLOCKING,
                                                 nullptr, &sound),
                  ZVON_OK);
        return sound;
    }
    // Releases the system beside the test while the names stay held (returnsWhileNamesAreHeld),
    // then makes another; whether the release returned.
    bool releaseSystem()
    {
        ZVON::System* system = pOpening->pSystem;
        pOpening->pSystem = nullptr;
        const bool returned =
            zvontest::returnsWhileNamesAreHeld(names, [&] { EXPECT_EQ(system->release(), ZVON_OK); });
        pOpening = std::make_unique<OpeningSystem>();
        return returned;
    }
    // Whether the process's threads come down to those before and `more`; the loader threads of
    // opens that ended are taken back at an update.
    bool threadsComeDownTo(int more)
    {
        const bool down = testing_support::waitUntil(
            [&] { return zvontest::processThreads() <= nThreadsBefore + more; },
            [&] {
                pOpening->pSystem->update();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        EXPECT_TRUE(down) << zvontest::processThreads() << " threads, " << nThreadsBefore << " before, " << more
                          << " more allowed";
        return down;
    }
    // Once fewer lookups than the engine keeps are left behind, a station of a new name opens whole.
    void expectANewStationOpens()
    {
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return ZVON::NameLookup::abandoned() < ZVON::NameLookup::kMaxAbandoned; },
            [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
        ZVON::Sound* sound = open(zvontest::FakeNames::freshName("later"));
        ASSERT_NE(sound, nullptr);
        ASSERT_TRUE(zvontest::waitSettled(sound));
        EXPECT_EQ(zvontest::openResult(sound), ZVON_OK);
        unsigned int frames = 0;
        EXPECT_EQ(sound->getLength(&frames, ZVON_TIMEUNIT_PCM), ZVON_OK);
        EXPECT_EQ(frames, unsigned(kToneFrames));
    }
};

// Stations opened one after another, each opened (its name answering at once) and released, the
// system never updated between them: the loader thread of each open that ended is taken back at a
// later open, so the process's threads stay within a few of those before. (Taken back only at a
// system's update, two hundred stations left two hundred threads.)
TEST(NetLookupTest, TheThreadsOfOpensThatEndedAreTakenBackAtLaterOpens)
{
    Stations stations;
    ASSERT_TRUE(stations.ready());
    constexpr int kStations = 200;
    int mostThreads = 0;
    for (int station = 0; station < kStations; ++station) {
        ZVON::Sound* sound = stations.open(zvontest::FakeNames::freshName("reclaimed"));
        ASSERT_NE(sound, nullptr);
        ASSERT_TRUE(zvontest::waitSettled(sound));
        EXPECT_EQ(zvontest::openResult(sound), ZVON_OK);
        EXPECT_EQ(sound->release(), ZVON_OK);
        mostThreads = std::max(mostThreads, zvontest::processThreads());
    }
    // Each station's own thread, a lookup's as it ends and the threads of a stream whose release
    // has not yet joined them: a handful at any time.
    EXPECT_LE(mostThreads, stations.nThreadsBefore + 8) << "threads before: " << stations.nThreadsBefore;
}

// A player flicking through stations: each opened without blocking and given up a moment later,
// one host after another, whose names answer at once, after a while (let go a few stations later,
// as a name server's slow answers come) or never (held to the end). Every release returns while
// the names are held, the sound's or the whole system's. An open while as many lookups are left as
// the engine keeps waits in line for a place, its name never asked, and its release leaves nothing
// behind; the lookups left never pass that bound, and the threads follow them. Once the names that
// answer after a while have, a station opens. (From the ninth station on, a release held its caller
// until the oldest lookup ended: for ever with these names; a system's release with such an open
// pending the same.)
TEST(NetLookupTest, StationsFlickedThroughReleaseAtOnceWhateverTheirNamesDo)
{
    Stations stations;
    ASSERT_TRUE(stations.ready());
    auto& names = stations.names;
    enum class Kind { kAtOnce, kAfterAWhile, kNever };
    std::deque<std::string> answerLater;
    int waited = 0;
    int mostUnanswered = 0;
    constexpr int kStations = 30;
    for (int station = 0; station < kStations; ++station) {
        SCOPED_TRACE("station " + std::to_string(station));
        const auto kind = Kind(station % 3);
        const std::string host = zvontest::FakeNames::freshName("flick");
        if (kind != Kind::kAtOnce) {
            names->hold(host);
        }
        ZVON::Sound* sound = stations.open(host);
        ASSERT_NE(sound, nullptr);
        // It plays a moment: opened, or its name is being looked up; or it waits for a place.
        ASSERT_TRUE(testing_support::waitUntil(
            [&] {
                return (kind != Kind::kAtOnce && names->begun(host) == 1) || zvontest::settled(sound) ||
                       ZVON::NameLookup::waiting() == 1;
            },
            [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
        if (zvontest::settled(sound)) {
            EXPECT_EQ(zvontest::openResult(sound), ZVON_OK);
        } else if (ZVON::NameLookup::waiting() == 1) {
            EXPECT_EQ(names->begun(host), 0);
            EXPECT_GE(ZVON::NameLookup::abandoned(), ZVON::NameLookup::kMaxAbandoned);
            ++waited;
        } else if (kind == Kind::kAfterAWhile) {
            answerLater.push_back(host);
        }
        if (station % 4 == 3) {
            ASSERT_TRUE(stations.releaseSystem()) << "System::release waited for a lookup";
        } else {
            ASSERT_TRUE(zvontest::returnsWhileNamesAreHeld(names, [&] { EXPECT_EQ(sound->release(), ZVON_OK); }))
                << "Sound::release waited for a lookup";
        }
        EXPECT_EQ(ZVON::NameLookup::waiting(), 0);
        mostUnanswered = std::max(mostUnanswered, names->unanswered());
        if (station % 5 == 4 && !answerLater.empty()) {
            const int leftBefore = ZVON::NameLookup::abandoned();
            names->letGo(answerLater.front());
            answerLater.pop_front();
            ASSERT_TRUE(testing_support::waitUntil(
                [&] { return ZVON::NameLookup::abandoned() == leftBefore - 1; },
                [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
        }
    }
    EXPECT_GT(waited, 0) << "the lookups left behind never reached the bound";
    EXPECT_LE(mostUnanswered, ZVON::NameLookup::kMaxAbandoned);
    stations.threadsComeDownTo(names->unanswered());
    for (const std::string& host : answerLater) {
        names->letGo(host);
    }
    stations.expectANewStationOpens();
}

// Sixteen stations of hosts of their own opened without blocking at once and given up together,
// their names answering at once, after a while and never. Every name is looked up at once (no open
// waits behind another's), the stations whose names answer open, and the system's release returns
// while the other names are held; the threads follow the lookups unanswered. Past the lookups left
// behind, an open of a new name waits in line, its name not asked; once the names that answer
// after a while have, it is looked up and opens. (Non-blocking opens ran one after another on one
// loader thread: of sixteen names, the first alone was looked up, and the others waited behind it.)
TEST(NetLookupTest, ManyStationsOpenedAndGivenUpAtOnceLeaveBoundedLookupsBehind)
{
    Stations stations;
    ASSERT_TRUE(stations.ready());
    auto& names = stations.names;
    constexpr int kAtOnce = 4;
    constexpr int kAfterAWhile = 6;
    constexpr int kNever = 6;
    std::vector<std::string> hosts;
    std::vector<ZVON::Sound*> sounds;
    for (int i = 0; i < kAtOnce + kAfterAWhile + kNever; ++i) {
        hosts.push_back(zvontest::FakeNames::freshName("together"));
        if (i >= kAtOnce) {
            names->hold(hosts.back());
        }
    }
    for (const std::string& host : hosts) {
        sounds.push_back(stations.open(host));
        ASSERT_NE(sounds.back(), nullptr);
    }
    const auto lookingUp = [&] {
        return int(std::count_if(hosts.begin() + kAtOnce, hosts.end(),
                                 [&](const std::string& host) { return names->begun(host) == 1; }));
    };
    EXPECT_TRUE(testing_support::waitUntil([&] { return lookingUp() == kAfterAWhile + kNever; },
                                           [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); },
                                           zvontest::kHeldReleaseLimit))
        << lookingUp() << " of " << kAfterAWhile + kNever << " names looked up: the others waited behind them";
    for (int i = 0; i < kAtOnce; ++i) {
        ASSERT_TRUE(zvontest::waitSettled(sounds[size_t(i)]));
        EXPECT_EQ(zvontest::openResult(sounds[size_t(i)]), ZVON_OK) << hosts[size_t(i)];
    }
    ASSERT_TRUE(stations.releaseSystem()) << "the system's release waited for a lookup";
    ASSERT_NE(stations.pOpening->pSystem, nullptr);
    stations.threadsComeDownTo(names->unanswered());

    const std::string later = zvontest::FakeNames::freshName("later");
    zvontest::OpenOnThread open(stations.pOpening->pSystem, stations.oServer.url(later), ZVON_MODE_SOFTWARE);
    zvontest::LetNamesGoAtExit letGo(names);
    ASSERT_TRUE(inLine(1, [&] { return open.done(); })) << "the open did not wait for a place";
    EXPECT_EQ(names->begun(later), 0);
    for (size_t i = kAtOnce; i < size_t(kAtOnce + kAfterAWhile); ++i) {
        names->letGo(hosts[i]);
    }
    EXPECT_EQ(open.join(), ZVON_OK);
    expectTheTone(open);
}

// More stations of hosts of their own opened without blocking at once than the engine looks names
// up at once, none answering: as many as it looks up are looked up at once, every other open waits
// in line, its name never asked, and the system's release returns while the names are held,
// leaving no more threads than those lookups and nothing in line. (Every name waited behind the
// one before it on the one loader thread; given up, the lookups left behind were as many as the
// opens.)
TEST(NetLookupTest, MoreStationsAtOnceThanTheEngineLooksUpWaitInLineAndLeaveNothingWhenGivenUp)
{
    Stations stations;
    ASSERT_TRUE(stations.ready());
    auto& names = stations.names;
    constexpr int kStations = ZVON::NameLookup::kMaxRunning + 8;
    std::vector<std::string> hosts;
    std::vector<ZVON::Sound*> sounds;
    for (int i = 0; i < kStations; ++i) {
        hosts.push_back(zvontest::FakeNames::freshName("crowd"));
        names->hold(hosts.back());
        sounds.push_back(stations.open(hosts.back()));
        ASSERT_NE(sounds.back(), nullptr);
    }
    const auto looked = [&] {
        return int(
            std::count_if(hosts.begin(), hosts.end(), [&](const std::string& h) { return names->begun(h) == 1; }));
    };
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return looked() + ZVON::NameLookup::waiting() == kStations; },
        [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }, zvontest::kHeldReleaseLimit))
        << "a station neither looked up nor in line: it waited behind another";
    EXPECT_EQ(looked(), ZVON::NameLookup::kMaxRunning);
    EXPECT_EQ(ZVON::NameLookup::waiting(), kStations - ZVON::NameLookup::kMaxRunning);
    for (ZVON::Sound* sound : sounds) {
        EXPECT_FALSE(zvontest::settled(sound)) << zvontest::openResult(sound);
    }
    ASSERT_TRUE(stations.releaseSystem()) << "the system's release waited for a lookup";
    ASSERT_NE(stations.pOpening->pSystem, nullptr);
    EXPECT_EQ(ZVON::NameLookup::waiting(), 0);
    EXPECT_EQ(looked(), ZVON::NameLookup::kMaxRunning);
    stations.threadsComeDownTo(ZVON::NameLookup::kMaxRunning);
    EXPECT_EQ(ZVON::NameLookup::abandoned(), ZVON::NameLookup::kMaxRunning);
}

// A network open held on a name that does not answer holds no local open: a WAV opened without
// blocking, on the same system and on another one, is ready while the name is held, and the
// network open's release returns. (Every system's non-blocking opens ran one after another on one
// loader thread: the WAV stayed not ready for as long as the name's lookup and the network's wait
// took.)
TEST(NetLookupTest, ALocalOpenOnAnySystemIsReadyWhileANetworkOpenWaitsForItsName)
{
    LookupServer server;
    ASSERT_TRUE(server.ready());
    zvontest::LongNetworkWaits longWaits;
    zvontest::FakeNames names;
    OpeningSystem first;
    OpeningSystem second;
    ASSERT_NE(first.pSystem, nullptr);
    ASSERT_NE(second.pSystem, nullptr);
    zvontest::LetNamesGoAtExit letGoAtExit(names);
    const std::string held = zvontest::FakeNames::freshName("held");
    names->hold(held);
    ZVON::Sound* network = nullptr;
    ASSERT_EQ(first.pSystem->createSound(server.url(held).c_str(),
                                         ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_STREAM | ZVON_MODE_NONBLOCKING, nullptr,
                                         &network),
              ZVON_OK);
    ASSERT_TRUE(testing_support::waitUntil([&] { return names->begun(held) == 1; },
                                           [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
    for (ZVON::System* system : {first.pSystem, second.pSystem}) {
        SCOPED_TRACE(system == first.pSystem ? "the same system" : "another system");
        ZVON::Sound* local = nullptr;
        ASSERT_EQ(system->createSound(server.file().c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_NONBLOCKING, nullptr,
                                      &local),
                  ZVON_OK);
        const bool ready = testing_support::waitUntil([&] { return zvontest::settled(local); },
                                                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
                                                      zvontest::kHeldReleaseLimit);
        EXPECT_TRUE(ready) << "the local open waited behind the network open";
        if (!ready) {
            names->letAllGo();
            ASSERT_TRUE(zvontest::waitSettled(local));
        }
        EXPECT_EQ(zvontest::openResult(local), ZVON_OK);
        expectTheTone(local);
    }
    EXPECT_TRUE(zvontest::returnsWhileNamesAreHeld(names, [&] { EXPECT_EQ(network->release(), ZVON_OK); }));
}

// A name server on 127.0.0.1:53 that reads every query and answers none, until it is let go: then
// it answers each query it kept, and every later one at once, "no such name". For the machine's
// own resolver, pointed at it.
class SilentNameServer {
public:
    SilentNameServer()
    {
        m_nSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(53);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_nSocket < 0 || bind(m_nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            pipe2(m_anStop, O_CLOEXEC) != 0) {
            return;
        }
        m_oThread = std::thread([this] { serve(); });
    }
    ~SilentNameServer()
    {
        if (m_oThread.joinable()) {
            (void)!write(m_anStop[1], "s", 1);
            m_oThread.join();
        }
        for (const int fd : {m_nSocket, m_anStop[0], m_anStop[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    bool ready() const { return m_oThread.joinable(); }
    // Whether a query for host (or a name beginning with it) came.
    bool asked(const std::string& host) const
    {
        std::lock_guard<std::mutex> lock(m_oLock);
        return std::any_of(m_aQueries.begin(), m_aQueries.end(),
                           [&](const Query& q) { return q.sName.compare(0, host.size(), host) == 0; });
    }
    // Answers every query kept, and every later one at once.
    void letAllGo()
    {
        std::lock_guard<std::mutex> lock(m_oLock);
        m_bAnswering = true;
        for (const Query& q : m_aQueries) {
            answer(q);
        }
    }
    SilentNameServer* operator->() { return this; }

private:
    struct Query {
        sockaddr_in oFrom;
        std::vector<uint8_t> aReply;  // the query's head and question, as "no such name"
        std::string sName;
    };

    void serve()
    {
        for (;;) {
            pollfd fds[2] = {{m_anStop[0], POLLIN, 0}, {m_nSocket, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 || fds[0].revents) {
                return;
            }
            uint8_t packet[512];
            Query q{};
            socklen_t length = sizeof q.oFrom;
            const ssize_t n =
                recvfrom(m_nSocket, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&q.oFrom), &length);
            // The question: labels up to the root's, then its type and class.
            size_t at = 12;
            while (n > 12 && at < size_t(n) && packet[at] != 0) {
                q.sName += (q.sName.empty() ? "" : ".") + std::string(reinterpret_cast<char*>(packet) + at + 1,
                                                                       std::min<size_t>(packet[at], size_t(n) - at - 1));
                at += packet[at] + 1u;
            }
            if (n <= 12 || at + 5 > size_t(n)) {
                continue;
            }
            q.aReply.assign(packet, packet + at + 5);
            q.aReply[2] = uint8_t(0x80 | (packet[2] & 0x79));  // a reply to the same opcode, recursion as asked
            q.aReply[3] = 0x83;                                 // recursion available; no such name
            std::fill(q.aReply.begin() + 6, q.aReply.begin() + 12, uint8_t(0));  // no records
            q.aReply[5] = 1;                                    // the one question
            std::lock_guard<std::mutex> lock(m_oLock);
            if (m_bAnswering) {
                answer(q);
            }
            m_aQueries.push_back(std::move(q));
        }
    }
    void answer(const Query& q) const
    {
        sendto(m_nSocket, q.aReply.data(), q.aReply.size(), 0, reinterpret_cast<const sockaddr*>(&q.oFrom),
               sizeof q.oFrom);
    }

    int m_nSocket = -1;
    int m_anStop[2] = {-1, -1};
    mutable std::mutex m_oLock;   // guards the queries and the answering
    std::vector<Query> m_aQueries;
    bool m_bAnswering = false;
    std::thread m_oThread;        // last: it starts once the fields it uses are made
};

// Sets this process's view up for its own name server (run in user, mount and network namespaces
// of its own): the loopback up, a resolver configuration naming 127.0.0.1 alone with long waits,
// and a hosts file of localhost alone, each put over the machine's for this process only. Empty
// when done, else why not.
std::string seeAPrivateResolver(const std::string& folder)
{
    // A network namespace made with the mount namespace starts with its loopback down: one that is
    // up is the machine's, whose files are not to be covered.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &loopback) != 0 || (loopback.ifr_flags & IFF_UP)) {
        if (fd >= 0) {
            close(fd);
        }
        return "not in namespaces of its own (the loopback is up already)";
    }
    loopback.ifr_flags |= IFF_UP;
    const bool up = ioctl(fd, SIOCSIFFLAGS, &loopback) == 0;
    close(fd);
    if (!up) {
        return std::string("the loopback could not be brought up: ") + std::strerror(errno);
    }
    const std::pair<std::string, std::string> files[] = {
        {"/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n"},
        {"/etc/hosts", "127.0.0.1 localhost\n"},
    };
    for (const auto& [target, text] : files) {
        const std::string own = folder + "/" + target.substr(target.rfind('/') + 1);
        std::ofstream(own) << text;
        if (mount(own.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return "cannot put " + own + " over " + target + ": " + std::strerror(errno);
        }
    }
    return "";
}

// The machine's own resolver asking a name server that never answers (its waits as long as a
// resolver allows, 30 s five times over), in namespaces of the test's own: a player flicks through
// stations of names the server is asked and never answers; every release returns while the
// lookups hang, an open past the lookups left behind waits in line for a place, and an open of an
// address or of "localhost" opens all the while. Once the server answers "no such name", the
// lookups end, a name the hosts file knows opens, and a name not known is "not known" (54). The
// test program runs itself again inside the namespaces (unshare); where they, or what it does in
// them, are refused, the case skips, saying why. (From the ninth station on, a release held its
// caller until the oldest lookup ended: 150 s here; later, such a station and "localhost" were
// refused at once, "too many host name lookups unanswered" (57).)
TEST(NetLookupTest, ReleasesReturnWhileTheMachinesNameServerNeverAnswers)
{
    if (std::getenv("RAVELMOOR_IN_PRIVATE_RESOLVER") == nullptr) {
        if (std::system("unshare -rmn true >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "no user, mount and network namespaces here (unshare -rmn refused)";
        }
        const std::string command =
            thisProgramOn("env -u RAVELMOOR_SKIPPED_CASES RAVELMOOR_IN_PRIVATE_RESOLVER=1 unshare -rmn",
                          "NetLookupTest.ReleasesReturnWhileTheMachinesNameServerNeverAnswers");
        ASSERT_NE(command, "");
        const std::string output = capture(command + " 2>&1");
        if (const size_t skipped = output.find("Skipped\n"); skipped != std::string::npos) {
            const size_t from = skipped + 8;
            GTEST_SKIP() << output.substr(from, output.find('\n', from) - from);
        }
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
    std::string folder = ::testing::TempDir() + "zvon_resolver_XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    if (const std::string why = seeAPrivateResolver(folder); !why.empty()) {
        GTEST_SKIP() << "the namespaces refused a resolver of the test's own: " << why;
    }
    SilentNameServer nameServer;
    if (!nameServer.ready()) {
        GTEST_SKIP() << "no name server of the test's own on 127.0.0.1:53: " << std::strerror(errno);
    }
    SilentNameServer* names = &nameServer;
    LookupServer server;
    ASSERT_TRUE(server.ready());
    zvontest::LongNetworkWaits longWaits;
    OpeningSystem opening;
    ASSERT_NE(opening.pSystem, nullptr);
    constexpr ZVON_MODE kStation = ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_STREAM | ZVON_MODE_NONBLOCKING;

    int waited = 0;
    for (int station = 0; station < ZVON::NameLookup::kMaxAbandoned + 4; ++station) {
        SCOPED_TRACE("station " + std::to_string(station));
        const std::string host = zvontest::FakeNames::freshName("silent");
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(opening.pSystem->createSound(server.url(host).c_str(), kStation, nullptr, &sound), ZVON_OK);
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return nameServer.asked(host) || zvontest::settled(sound) || ZVON::NameLookup::waiting() == 1; },
            [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }));
        EXPECT_FALSE(zvontest::settled(sound)) << zvontest::openResult(sound);
        if (ZVON::NameLookup::waiting() == 1) {
            EXPECT_FALSE(nameServer.asked(host));
            EXPECT_EQ(ZVON::NameLookup::abandoned(), ZVON::NameLookup::kMaxAbandoned);
            ++waited;
        }
        ASSERT_TRUE(zvontest::returnsWhileNamesAreHeld(names, [&] { EXPECT_EQ(sound->release(), ZVON_OK); }))
            << "the release waited for the name server";
        for (const char* local : {"127.0.0.1", "localhost"}) {
            SCOPED_TRACE(local);
            ZVON::Sound* opened = nullptr;
            ASSERT_EQ(opening.pSystem->createSound(server.url(local).c_str(), kStation, nullptr, &opened), ZVON_OK);
            ASSERT_TRUE(zvontest::waitSettled(opened));
            EXPECT_EQ(zvontest::openResult(opened), ZVON_OK);
            EXPECT_EQ(opened->release(), ZVON_OK);
        }
    }
    EXPECT_EQ(waited, 4);

    nameServer.letAllGo();
    ASSERT_TRUE(testing_support::waitUntil([] { return ZVON::NameLookup::abandoned() == 0; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    ZVON::Sound* sound = nullptr;
    EXPECT_EQ(opening.pSystem->createSound(server.url("localhost").c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound),
              ZVON_OK);
    // The hosts file's name, through the resolver.
    std::ofstream(folder + "/hosts", std::ios::app) << "127.0.0.1 station.hosts.test\n";
    EXPECT_EQ(opening.pSystem->createSound(server.url("station.hosts.test").c_str(), ZVON_MODE_SOFTWARE, nullptr,
                                           &sound),
              ZVON_OK);
    EXPECT_EQ(opening.pSystem->createSound(server.url(zvontest::FakeNames::freshName("unknown")).c_str(),
                                           ZVON_MODE_SOFTWARE, nullptr, &sound),
              ZVON_ERR_NET_UNKNOWN_HOST);
}

} // namespace
