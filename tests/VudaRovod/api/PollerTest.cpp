// The poller on a virtual clock against the stand-in service: ticks during a poll, discovery
// notifications, last seen ids, the login and approval gates, frequencies.
#include "../../support/WaitUntil.h"
#include "ApiTestSupport.h"
#include "SampleResources.h"

#include "Poller/VRPoller.h"

#include "clock/Clock.h"
#include "notify/NotificationCenter.h"
#include "runloop/RunLoop.h"

#include <gmock/gmock.h>

namespace vrtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class PollerTest : public PipelineTest {
protected:
    void SetUp() override
    {
        // The loop is installed before the base setup, so code that asks for the main loop during
        // that setup already gets the one on the fake clock. The previous loop is kept for
        // TearDown.
        m_pPrevious = platform::RunLoop::installMain(&m_loop);
        PipelineTest::SetUp();
        m_pPoller = platform::makeRef<VRPoller>(m_pProvider.get(), "users/@me/activities.xml");
        // Only these two names are observed; a notification under another name leaves no line in
        // m_notes.
        for (const char* name : {"user_discovered", "item_discovered"}) {
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const platform::Notification& notification) {
                    // Each notification becomes one line with the ids in list order, for example
                    // "user_discovered: 5 7", so a test can check grouping and order with one
                    // comparison.
                    std::string line = notification.name() + ":";
                    const auto* list = dynamic_cast<const platform::Array*>(
                        notification.userInfo()->get(VRPollerNotificationKeyForResources));
                    for (const auto& resource : *list)
                        line += " " + dynamic_cast<const VRResource&>(*resource).resourceId();
                    m_notes.push_back(line);
                });
        }
    }
    void TearDown() override
    {
        // The observer blocks capture this, so they have to go before the fixture does. The poller
        // was built on a raw provider pointer and is released before the base class tears down,
        // and the main loop is put back last.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        m_pPoller = nullptr;
        PipelineTest::TearDown();
        platform::RunLoop::installMain(m_pPrevious);
    }
    // Moves the virtual clock on by whole seconds, running what falls due.
    void tick(int seconds = 1)
    {
        // The clock moves one second at a time with the loop pumped in between, so a timer of one
        // second falls due separately in each step.
        for (int i = 0; i < seconds; ++i) {
            m_clock.advanceMillis(1000);
            m_loop.pump();
        }
    }
    // Runs the loop in real time until no poll is outstanding and the server saw count polls.
    void settle(size_t count)
    {
        // Both conditions are needed: before a poll has started isPolling() is false as well, and
        // a request the server has seen may still be waiting for its reply. The clock is not
        // advanced here, since only tick() does that.
        testing_support::waitUntil([&] { return !m_pPoller->isPolling() && polls().size() >= count; }, [&] { m_loop.runFor(10'000); });
        // Runs on a little after the condition holds, so that a surplus poll has a chance to reach
        // the server and spoil the count.
        m_loop.runFor(30'000);
    }
    std::vector<ServiceFixture::Request> polls() { return requestsTo("/users/@me/activities.xml"); }
    // Gives the first value under that name. The "(none)" result keeps a parameter that was not
    // sent apart from one sent with an empty value.
    static std::string param(const ServiceFixture::Request& request, const std::string& name)
    {
        for (const auto& [key, value] : request.m_params) {
            if (key == name)
                return value;
        }
        return "(none)";
    }
    // Adds the <resources> root itself, so callers pass only the elements inside it. A later call
    // replaces the reply for the polls that follow.
    void reply(const std::string& resources, const std::string& fault = "", double delay = 0)
    {
        m_server.route({"GET", "/users/@me/activities.xml", 200, "<resources>" + resources + "</resources>",
                        {{"Content-Type", "application/xml"}}, fault, delay});
    }

    // Declared before the loop because the loop is built from it; members are destroyed in
    // reverse, so the clock also outlives the loop.
    platform::FakeClock m_clock;
    platform::RunLoop m_loop{m_clock};
    platform::RunLoop* m_pPrevious = nullptr;
    platform::Ref<VRPoller> m_pPoller;
    std::vector<std::string> m_notes;
};

TEST_F(PollerTest, TicksDuringAnOutstandingPollGiveExactlyOneMorePollAfterIt)
{
    logIn();
    ASSERT_TRUE(m_pPoller->registerResourceClass(SampleUser::staticClass()));
    // The delayed reply keeps the first poll outstanding while the virtual seconds below go by.
    reply("<user><id>4</id></user>", "slow", 0.3);
    m_pPoller->changePollingFrequency(1.0);
    EXPECT_DOUBLE_EQ(m_pPoller->getPollingFrequency(), 1.0);
    tick();
    EXPECT_TRUE(m_pPoller->isPolling());
    // Three more ticks fall due while the first poll is still out. They collapse into one queued
    // poll, which is why two requests are expected and not four.
    tick(3);
    EXPECT_TRUE(m_pPoller->isPollQueued());
    // Stopping ends the ticks but leaves the queued poll in place, so the second request still
    // goes out.
    m_pPoller->stopPolling();
    settle(2);
    const std::vector<ServiceFixture::Request> seen = polls();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(param(seen[0], "last_seen_user_id"), "0");
    // The queued poll is sent after the first reply has been handled, so it already carries the id
    // 4 from that reply.
    EXPECT_EQ(param(seen[1], "last_seen_user_id"), "4");
    EXPECT_FALSE(m_pPoller->isPollQueued());
    // Id 4 is announced twice although the mark was already 4: the poller does not filter out
    // resources it has seen.
    EXPECT_THAT(m_notes, ElementsAre("user_discovered: 4", "user_discovered: 4"));
    EXPECT_EQ(m_pPoller->getPollingFrequency(), 0.0);
}

TEST_F(PollerTest, TwoClassesGiveTwoNotificationsAndBothRaisedIdsNextTime)
{
    logIn();
    ASSERT_TRUE(m_pPoller->registerResourceClass(SampleUser::staticClass()));
    ASSERT_TRUE(m_pPoller->registerResourceClass(SampleItem::staticClass()));
    EXPECT_EQ(m_pPoller->getRegisteredResourceClassWithName("item"), &SampleItem::staticClass());
    // The two users stand apart on purpose: they must still share one notification. The item id
    // does not fit in 32 bits, and no class is registered for the tag.
    reply("<user><id>5</id></user><item><id>9000000000</id></item><tag><id>77</id></tag><user><id>7</id></user>");
    m_pPoller->pollNow();
    settle(1);
    // The order of the two notifications is left open; only the ids within one line have a fixed
    // order.
    EXPECT_THAT(m_notes, ::testing::UnorderedElementsAre("user_discovered: 5 7", "item_discovered: 9000000000"));
    m_notes.clear();
    reply("<user><id>3</id></user>");
    m_pPoller->pollNow();
    settle(2);
    const std::vector<ServiceFixture::Request> seen = polls();
    ASSERT_EQ(seen.size(), 2u);
    // The mark is the highest id of the reply, 7 out of 5 and 7.
    EXPECT_EQ(param(seen[1], "last_seen_user_id"), "7");
    EXPECT_EQ(param(seen[1], "last_seen_item_id"), "9000000000");
    EXPECT_EQ(param(seen[1], "last_seen_tag_id"), "(none)");
    // A lower id is announced but never lowers the mark.
    EXPECT_THAT(m_notes, ElementsAre("user_discovered: 3"));
    EXPECT_EQ(m_pPoller->resourceTypeOf(SampleUser::staticClass())->lastSeenId(), 7);

    // Forcing an id overrides the mark even downwards, here from 7 to -2, unlike an id from a
    // reply. Clearing without a value goes back to 0.
    m_pPoller->clearCacheAndForceLastSeenId(-2, SampleUser::staticClass());
    EXPECT_EQ(m_pPoller->resourceTypeOf(SampleUser::staticClass())->lastSeenId(), -2);
    m_pPoller->clearCacheForResourceClass(SampleItem::staticClass());
    EXPECT_EQ(m_pPoller->resourceTypeOf(SampleItem::staticClass())->lastSeenId(), 0);
}

// Covers both ways to start a poll, the timer and a direct call. Neither may leave a queued poll
// behind that would go out later.
TEST_F(PollerTest, NothingHappensBeforeLogin)
{
    ASSERT_TRUE(m_pPoller->registerResourceClass(SampleUser::staticClass()));
    reply("<user><id>5</id></user>");
    m_pPoller->changePollingFrequency(1.0);
    tick(3);
    m_pPoller->pollNow();
    EXPECT_FALSE(m_pPoller->isPolling());
    EXPECT_FALSE(m_pPoller->isPollQueued());
    // Gives a request time to arrive, since an empty list right after the calls would prove
    // little.
    m_loop.runFor(100'000);
    EXPECT_THAT(polls(), IsEmpty());
}

TEST_F(PollerTest, ARefusedPollDoesNotStopLaterOnes)
{
    logIn();
    ASSERT_TRUE(m_pPoller->registerResourceClass(SampleUser::staticClass()));
    reply("<user><id>5</id></user>");
    // The value works as the number of seconds between polls: at 2.0, the two ticks below make one
    // poll due.
    m_pPoller->changePollingFrequency(2.0);
    m_defaults.setString(VudaRovod::kUserOptionApproval, "NO");
    tick(2);
    // If a refused poll stayed marked as outstanding, the later ticks would only queue behind it
    // and polling would stop for good.
    EXPECT_FALSE(m_pPoller->isPolling()) << "a refused poll completes at once";
    m_defaults.setString(VudaRovod::kUserOptionApproval, "YES");
    tick(2);
    settle(1);
    EXPECT_EQ(polls().size(), 1u);
    EXPECT_THAT(m_notes, ElementsAre("user_discovered: 5"));
}

TEST_F(PollerTest, AFailedPollKeepsTheIdsAndTheNextTickPollsAgain)
{
    logIn();
    ASSERT_TRUE(m_pPoller->registerResourceClass(SampleUser::staticClass()));
    // Starts from 12 and not 0, so that a mark lost through a failure would show in the next
    // request.
    m_pPoller->clearCacheAndForceLastSeenId(12, SampleUser::staticClass());
    m_server.route({"GET", "/users/@me/activities.xml", 500, "oops", {}, "", 0});
    m_pPoller->changePollingFrequency(1.0);
    tick();
    settle(1);
    EXPECT_FALSE(m_pPoller->isPolling());
    // Since reply() adds its own root, this document opens <resources> twice and closes it once.
    // User 5 is complete inside it but must not be announced.
    reply("<resources><user><id>5</id></user>");  // not well formed: nothing announced
    tick();
    settle(2);
    reply("<user><id>13</id></user>");
    tick();
    settle(3);
    const std::vector<ServiceFixture::Request> seen = polls();
    ASSERT_EQ(seen.size(), 3u);
    // The second request follows the status 500 and the third follows the broken document; the
    // mark is still 12 in both.
    EXPECT_EQ(param(seen[1], "last_seen_user_id"), "12");
    EXPECT_EQ(param(seen[2], "last_seen_user_id"), "12");
    EXPECT_THAT(m_notes, ElementsAre("user_discovered: 13"));
}

TEST_F(PollerTest, FrequenciesAndRegistration)
{
    m_pPoller->changePollingFrequency(5.0);
    EXPECT_DOUBLE_EQ(m_pPoller->getPollingFrequency(), 5.0);
    // Zero is accepted as a way to stop polling and reads back as 0.
    m_pPoller->changePollingFrequency(0);
    EXPECT_EQ(m_pPoller->getPollingFrequency(), 0.0);
    m_pPoller->resetToDefaultPollingFrequency();
    EXPECT_DOUBLE_EQ(m_pPoller->getPollingFrequency(), 30.0);
    // The setting is a string and is read again at each reset, so the new value takes effect
    // without a new poller.
    m_defaults.setString(VudaRovod::kSettingPollingFrequencyDefault, "45");
    m_pPoller->resetToDefaultPollingFrequency();
    EXPECT_DOUBLE_EQ(m_pPoller->getPollingFrequency(), 45.0);
    m_pPoller->stopPolling();

    // A class that does not derive from VRResource is turned down with false, and the reason goes
    // to stderr, so that stream is captured around the call.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_pPoller->registerResourceClass(SampleNotAResource::staticClass()));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("'TestSampleNotAResource' must derive from VRResource to be work with the Polling system."));
    EXPECT_EQ(m_pPoller->getRegisteredResourceClassWithName(""), nullptr);
}

} // namespace
} // namespace vrtest
