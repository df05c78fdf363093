// The API host's reachability: status from the platform flags, and observers told of every
// report in registration order.
#include "Provider/VRReachabilityObserver.h"

#include "Common/VRCallbackable.h"
#include "Common/VRPointer.h"
#include "Kernel/Network/Reachability/VRReachability.h"
#include "Kernel/Settings/VRSettings.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "reachability/FakeReachability.h"
#include "runloop/RunLoop.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using platform::kReachabilityCellular;
using platform::kReachabilityConnectionRequired;
using platform::kReachabilityReachable;

// Reachability and cellular decide the status between them: 0 is unreachable, 1 is reachable over
// cellular, and 2 is reachable some other way.
TEST(VRReachabilityStatus, FlagsGiveTheStatus)
{
    // A required connection rules the host out only when the cellular flag is absent: reachable
    // plus required gives 0, while the same pair plus cellular gives 1. Cellular without reachable
    // stays 0, and the extra bits 0x1 and 0x10000 in the last row leave a plain reachable host at
    // 2.
    const struct {
        uint32_t flags;
        int status;
    } cases[] = {
        {0, 0},
        {kReachabilityReachable, 2},
        {kReachabilityReachable | kReachabilityConnectionRequired, 0},
        {kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityCellular, 1},
        {kReachabilityReachable | kReachabilityCellular, 1},
        {kReachabilityCellular, 0},
        {kReachabilityConnectionRequired, 0},
        {kReachabilityReachable | 0x1 | 0x10000, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VRReachability::getReachabilityStatus(c.flags), c.status) << std::hex << c.flags;
        // The yes-or-no answer has to agree with the status on every row, so 1 and 2 both count as
        // reachable.
        EXPECT_EQ(VRReachability::isReachableWithoutRequiringConnection(c.flags), c.status != 0) << std::hex << c.flags;
    }
}

TEST(VRReachabilityStatus, TheHostComesFromTheUrl)
{
    // Only the bare host may remain: scheme, user info, port, path and query are cut away, and an
    // IPv6 literal loses its brackets. An empty URL gives an empty host.
    EXPECT_EQ(VRReachability::hostOfUrl("https://api.vudarovod.example/"), "api.vudarovod.example");
    EXPECT_EQ(VRReachability::hostOfUrl("http://user:pw@127.0.0.1:8080/x?y"), "127.0.0.1");
    EXPECT_EQ(VRReachability::hostOfUrl("http://[::1]:80/"), "::1");
    EXPECT_EQ(VRReachability::hostOfUrl(""), "");
}

// An observer's delegate target: writes "name old->new" lines into a shared log.
class ObserverLog final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    bool canReceiveCallbacksNow() const override { return true; }
    // The status is the first argument and the name the second, but the line puts the name first,
    // as in "a 2". Both must be non-null and of the expected class, because they are dereferenced
    // and cast by reference.
    void changed(platform::Object* status, platform::Object* name)
    {
        m_lines.push_back(dynamic_cast<platform::String&>(*name).value() + " " +
                          std::to_string(dynamic_cast<platform::Number&>(*status).integerValue()));
    }
    std::vector<std::string> m_lines;
};

const platform::ClassInfo& ObserverLog::staticClass()
{
    return platform::defineClassOnce<ObserverLog, platform::Object>(
        "TestReachabilityObserverLog", [](platform::ClassInfo& cls) {
            // This selector text has to match the one the tests build their delegates with, or the
            // callback would not find its method.
            cls.action<&ObserverLog::changed>("changed:name:");
        });
}

// Records old and new status as the interface receives them.
class PairRecorder final : public VRIReachabilityObserver {
public:
    void onGameServerReachabilityChanges(NetworkReachability oldStatus, NetworkReachability newStatus) override
    {
        // Keeping the old value too lets a test see repeated reports, such as "2->2", as well as
        // real changes.
        m_pairs.push_back(std::to_string(oldStatus) + "->" + std::to_string(newStatus));
    }
    std::vector<std::string> m_pairs;
};

// Each test gets a fresh watcher over a fake platform source. The server URL and the factory must
// be in place before the watcher is initialized, because it takes its host from the one and its
// source from the other.
class VRReachabilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VRSettings::Initialize();
        VRSettings::Instance()->serverUrl = "https://api.vudarovod.example/";
        // The factory captures the fixture, so it must be taken out again before the fixture goes
        // away; TearDown does that.
        platform::Reachability::installFactory([this](const std::string& host) {
            m_sHost = host;
            auto fake = std::make_unique<platform::FakeReachability>(kReachabilityReachable | kReachabilityCellular);
            // The raw pointer is kept before ownership passes on with the return, so it is valid
            // only as long as the watcher that owns the fake.
            m_pFake = fake.get();
            return fake;
        });
        VRReachability::Initialize();
    }
    void TearDown() override
    {
        // The watcher goes first, while the settings still exist, and the factory is cleared so
        // that the next user does not call into a dead fixture.
        VRReachability::Shutdown();
        platform::Reachability::installFactory(nullptr);
        VRSettings::Shutdown();
    }
    // Reports arrive through the main run loop, so a test that changes the flags has to pump
    // before it looks at what observers received.
    void pump() { platform::RunLoop::main().runFor(20'000); }

    std::string m_sHost;
    platform::FakeReachability* m_pFake = nullptr;  // owned by the watcher
};

TEST_F(VRReachabilityTest, WatchesTheServerHostAndReadsItAtOnce)
{
    EXPECT_EQ(m_sHost, "api.vudarovod.example");
    // The fake starts as reachable plus cellular, which is status 1, and it is there without
    // pumping the run loop.
    EXPECT_EQ(VRReachability::Instance()->getStatus(), 1);
    EXPECT_TRUE(VRReachability::Instance()->isGameServerReachable());
    m_pFake->setUnreadable(true);
    // This update takes effect during the call itself, so no pump is needed before the check.
    VRReachability::Instance()->updateNetworkReachabilityNow();
    EXPECT_EQ(VRReachability::Instance()->getStatus(), 0) << "a failed reading counts as no flags";
}

TEST_F(VRReachabilityTest, EveryReportReachesTheObserversInOrderAlsoWhenUnchanged)
{
    PairRecorder first, second;
    VRReachability::Instance()->addObserver(&first);
    VRReachability::Instance()->addObserver(&second);
    m_pFake->setFlags(kReachabilityReachable);
    pump();
    m_pFake->reportUnchanged();
    pump();
    m_pFake->setFlags(kReachabilityReachable | kReachabilityConnectionRequired);
    pump();
    // The starting status is 1. Plain reachable gives "1->2", the repeated report gives "2->2",
    // and adding a required connection without cellular gives "2->0".
    EXPECT_THAT(first.m_pairs, ElementsAre("1->2", "2->2", "2->0"));
    EXPECT_EQ(second.m_pairs, first.m_pairs);
    VRReachability::Instance()->removeObserver(&first);
    // Removing an observer that is already gone must do no harm, also while another one is still
    // registered. Both recorders live on the stack, so they have to be removed before the test
    // returns.
    VRReachability::Instance()->removeObserver(&first);
    VRReachability::Instance()->removeObserver(&second);
}

TEST_F(VRReachabilityTest, ADestroyedObserverHearsNothingAndTheOthersKeepTheirOrder)
{
    platform::Ref<ObserverLog> log = platform::makeRef<ObserverLog>();
    const platform::Selector changed = platform::Selector::named("changed:name:");
    VRPointer<VRReachabilityObserver> a(new VRReachabilityObserver(VRDelegate(log.get(), changed, platform::String::make("a").get())));
    VRPointer<VRReachabilityObserver> b(new VRReachabilityObserver(VRDelegate(log.get(), changed, platform::String::make("b").get())));
    VRPointer<VRReachabilityObserver> c(new VRReachabilityObserver(VRDelegate(log.get(), changed, platform::String::make("c").get())));
    m_pFake->setFlags(kReachabilityReachable);
    // The observer is destroyed after the flags change but before the run loop delivers the
    // report, so even a report already on its way must not reach it.
    b = nullptr;
    pump();
    m_pFake->setFlags(0);
    pump();
    // Each report reaches the remaining two in registration order: status 2 for a and c, then 0
    // for a and c.
    EXPECT_THAT(log->m_lines, ElementsAre("a 2", "c 2", "a 0", "c 0"));
    a = nullptr;
    c = nullptr;
    m_pFake->setFlags(kReachabilityReachable);
    pump();
    // With every observer destroyed a further change adds no line, so the count stays at the four
    // from before.
    EXPECT_EQ(log->m_lines.size(), 4u);
}

TEST_F(VRReachabilityTest, ALoopbackServerIsReachableThroughThePlatformWatcher)
{
    // The fixture's watcher is replaced by one on the real platform source. Shutting it down also
    // ends the fake, so m_pFake must not be used from here on. The new URL is set before
    // Initialize, and TearDown shuts the second watcher down.
    VRReachability::Shutdown();
    platform::Reachability::installFactory(nullptr);
    VRSettings::Instance()->serverUrl = "http://127.0.0.1:8080/";
    VRReachability::Initialize();
    EXPECT_EQ(VRReachability::Instance()->getStatus(), 2);
}

} // namespace
