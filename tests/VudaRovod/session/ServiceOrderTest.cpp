// The 28 services start and stop by name in their two orders: here every one is a stand-in, in
// place of the client's own classes for the whole program.
#include "SessionTestSupport.h"

#include <gmock/gmock.h>

namespace vrtest {
namespace {

// Before main, and found under the services' names whenever the client registers its own.
const bool s_registered = [] {
    static StandInsInPlace* s_pPlace = new StandInsInPlace();  // in place until exit
    for (const char* name : VudaRovod::serviceStartOrder())
        s_pPlace->add(name, {"initializeService", "shutdownService"});
    return true;
}();

std::vector<std::string> expected(const std::vector<const char*>& order, const std::string& action)
{
    std::vector<std::string> lines;
    for (const char* name : order)
        lines.push_back(std::string(name) + " " + action);
    return lines;
}

TEST_F(SessionTest, EveryServiceStartsAndStopsInItsOrder)
{
    ASSERT_TRUE(s_registered);
    start();
    EXPECT_EQ(standInCalls(), expected(VudaRovod::serviceStartOrder(), "initializeService"));
    EXPECT_THAT(standInCalls().front(), "VROfflineService initializeService");
    EXPECT_THAT(standInCalls().back(), "VRInviteService initializeService");
    standInCalls().clear();
    VudaRovod::shutdown();
    EXPECT_EQ(standInCalls(), expected(VudaRovod::serviceShutdownOrder(), "shutdownService"));
    EXPECT_THAT(standInCalls().front(), "VRGameDiscoveryService shutdownService");
    EXPECT_THAT(standInCalls().back(), "VRPresenceService shutdownService");
}

TEST(ServiceOrders, EachOrderNamesTheSame28ServicesOnce)
{
    std::vector<std::string> start(VudaRovod::serviceStartOrder().begin(), VudaRovod::serviceStartOrder().end());
    std::vector<std::string> stop(VudaRovod::serviceShutdownOrder().begin(), VudaRovod::serviceShutdownOrder().end());
    EXPECT_EQ(start.size(), 28u);
    std::sort(start.begin(), start.end());
    std::sort(stop.begin(), stop.end());
    EXPECT_EQ(std::adjacent_find(start.begin(), start.end()), start.end());
    EXPECT_EQ(start, stop);
}

} // namespace
} // namespace vrtest
