// Reachability: loopback and routed hosts read as reachable, the routing socket is watched and
// released, and the fake reports on its loop, changed or not.
#include "reachability/FakeReachability.h"
#include "reachability/HostReachability.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(HostReachability, LoopbackHostsAreAlwaysReachable)
{
    // The loopback name, two addresses from the 127 block, and the IPv6 address with and without
    // the brackets it wears in URLs.
    const char* hosts[] = {"localhost", "127.0.0.1", "127.1.2.3", "::1", "[::1]"};
    for (const char* host : hosts) {
        HostReachability reachability(host);
        // The whole value is compared, so any further flag fails the check too. An empty reading
        // turns into 0xFFFF and can't pass for a good one.
        EXPECT_EQ(reachability.currentFlags().value_or(0xFFFF), uint32_t{kReachabilityReachable}) << host;
    }
}

TEST(HostReachability, EmptyHostCannotBeRead)
{
    HostReachability reachability("");
    // No value differs from a value of 0: the first means the state could not be read, the second
    // that it was read and no flag is set.
    EXPECT_FALSE(reachability.currentFlags().has_value());
}

TEST(HostReachability, WatchingTheRoutingSocketComesAndGoesWithTheCallback)
{
    FakeClock clock;
    RunLoop loop(clock);
    int reports = 0;
    {
        HostReachability reachability("127.0.0.1");
        reachability.setCallback([&](uint32_t) { ++reports; }, loop);
        loop.pump();  // nothing changed: nothing reported
        EXPECT_EQ(reports, 0);
        // An empty callback ends the watch. Setting one again must start a new watch, and this
        // second one is left for the destructor to release.
        reachability.setCallback({}, loop);
        reachability.setCallback([&](uint32_t) { ++reports; }, loop);
    }
    // The watch went with the object: pumping touches nothing that is gone.
    EXPECT_EQ(loop.pump(), 0);
}

TEST(FakeReachability, ReportsEveryChangeOnItsLoopInOrderAlsoWhenUnchanged)
{
    FakeClock clock;
    RunLoop loop(clock);
    FakeReachability reachability(0);
    std::vector<uint32_t> reports;
    reachability.setCallback([&](uint32_t flags) { reports.push_back(flags); }, loop);

    // The two flags together make the 6 expected below, and reportUnchanged repeats it as the
    // second entry. Reachable with cellular makes 0x40002, so the list shows that reports are
    // neither merged nor reordered.
    reachability.setFlags(kReachabilityReachable | kReachabilityConnectionRequired);
    reachability.reportUnchanged();
    reachability.setFlags(kReachabilityReachable | kReachabilityCellular);
    EXPECT_TRUE(reports.empty()) << "reports are queued on the loop";
    loop.pump();
    const std::vector<uint32_t> expected = {6, 6, 0x40002};
    EXPECT_EQ(reports, expected);

    // The callback takes plain flags and has no way to say "unreadable", so that state arrives as
    // 0.
    reachability.setUnreadable(true);
    reachability.reportUnchanged();
    loop.pump();
    EXPECT_EQ(reports.back(), 0u) << "an unreadable state reports no flags";
}

TEST(FakeReachability, ReportsInFlightAreDroppedWithTheObject)
{
    FakeClock clock;
    RunLoop loop(clock);
    int reports = 0;
    {
        FakeReachability reachability;
        reachability.setCallback([&](uint32_t) { ++reports; }, loop);
        // Queues a report although the flags may be the same as before; the object is gone before
        // the loop gets to deliver it.
        reachability.setFlags(0);
    }
    loop.pump();
    EXPECT_EQ(reports, 0);
}

TEST(ReachabilityFactory, InstalledFactoryMakesTheWatchersUntilCleared)
{
    std::string asked;
    Reachability::installFactory([&](const std::string& host) -> std::unique_ptr<Reachability> {
        asked = host;
        return std::make_unique<FakeReachability>(0);
    });
    auto fake = Reachability::forHost("api.test");
    EXPECT_EQ(asked, "api.test");
    // 99 stands in for a missing reading, so the check tells "read as 0" from "not read".
    EXPECT_EQ(fake->currentFlags().value_or(99), 0u);
    // Cleared before the test ends, because the lambda refers to the local "asked". The check
    // below then sees the real watcher again.
    Reachability::installFactory({});
    auto real = Reachability::forHost("127.0.0.1");
    EXPECT_NE(dynamic_cast<HostReachability*>(real.get()), nullptr);
}
