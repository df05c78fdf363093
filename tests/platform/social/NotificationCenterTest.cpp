// Notification centre: matching by name and sender, order, changes during delivery, and posts
// carried over from other threads.
#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace platform;

namespace {

// The member order matters: the loop uses the clock and the centre uses the loop, and destruction
// in reverse order takes the centre away first.
struct NotificationCenterTest : ::testing::Test {
    FakeClock m_clock;
    RunLoop m_loop{m_clock};
    NotificationCenter m_center{&m_loop};
    std::string m_sLog;

    // Registers with the fixture as owner and logs "label:name " for each delivery, trailing space
    // included. The label is kept as a pointer, so it must outlive the registration, as a string
    // literal does.
    void observe(const char* label, std::string_view name, const Object* sender)
    {
        m_center.addObserver(this, name, sender, [this, label](const Notification& n) {
            m_sLog += std::string(label) + ":" + n.name() + " ";
        });
    }
};

class Listener final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    void received(Notification* notification)
    {
        const std::string* token = notification->userInfo() ? notification->userInfo()->string("oauth_token") : nullptr;
        m_sSeen += token != nullptr ? *token : std::string("<none>");
    }
    std::string m_sSeen;
};

} // namespace

const ClassInfo& Listener::staticClass()
{
    // The single colon in "received:" stands for the one argument, and the text must match the
    // selector given to addObserver.
    return defineClassOnce<Listener, Object>("TestNotifyListener", [](ClassInfo& cls) {
        cls.action<&Listener::received>("received:");
    });
}

TEST_F(NotificationCenterTest, ObserversMatchByNameAndSenderInRegistrationOrder)
{
    auto poller = String::make("poller");
    auto other = String::make("other");
    // An empty name matches every name and a null sender every sender, so these four registrations
    // cover each combination of open and fixed criteria.
    observe("any", "", nullptr);
    observe("token", "TokenReceived", nullptr);
    observe("fromPoller", "", poller.get());
    observe("tokenFromOther", "TokenReceived", other.get());

    struct Case {
        const char* name;
        Ref<Object> sender;
        const char* expected;
    };
    // Delivery follows registration, not how exact a match is. For "TokenReceived" from "other",
    // the open observer "any" comes first and "tokenFromOther", with both criteria fixed, comes
    // last.
    const Case cases[] = {
        {"TokenReceived", nullptr, "any:TokenReceived token:TokenReceived "},
        {"TokenReceived", other, "any:TokenReceived token:TokenReceived tokenFromOther:TokenReceived "},
        {"Discovered", poller, "any:Discovered fromPoller:Discovered "},
        {"Discovered", other, "any:Discovered "},
    };
    for (const Case& c : cases) {
        m_sLog.clear();
        m_center.post(c.name, c.sender);
        EXPECT_EQ(m_sLog, c.expected) << c.name;
    }
}

TEST_F(NotificationCenterTest, RemovalByOwnerNameAndSenderStopsOnlyThoseRegistrations)
{
    auto poller = String::make("poller");
    observe("a", "First", nullptr);
    observe("b", "Second", nullptr);
    observe("c", "", poller.get());
    // Only the address of this variable is used, as a second owner distinct from the fixture.
    int other = 0;
    m_center.addObserver(&other, "First", nullptr, [&](const Notification&) { m_sLog += "other "; });

    // Removes "a" alone. "c" hears "First" too, but it was registered under the empty name and
    // stays, and the other owner's registration under the same name stays as well.
    m_center.removeObserver(this, "First", nullptr);
    m_center.post("First", poller);
    EXPECT_EQ(m_sLog, "c:First other ");
    m_center.removeObserver(this);
    m_sLog.clear();
    // Before the removal this post would have reached "b" and "c"; now it is silent, and only the
    // other owner answers "First".
    m_center.post("Second", poller);
    m_center.post("First");
    EXPECT_EQ(m_sLog, "other ");
    EXPECT_EQ(m_center.observerCount(), 1u);
}

TEST_F(NotificationCenterTest, ObserversRemovedDuringDeliveryAreSkippedAndNewOnesWaitForTheNextPost)
{
    // The first callback needs the id of an observer registered after it, so the id lives outside
    // and is captured by reference; it is filled in before anything is posted.
    NotificationCenter::ObserverId second = 0;
    m_center.addObserver(this, "Tick", nullptr, [&](const Notification&) {
        m_sLog += "first ";
        m_center.removeObserver(second);
        m_center.addObserver(this, "Tick", nullptr, [&](const Notification&) { m_sLog += "late "; });
    });
    second = m_center.addObserver(this, "Tick", nullptr, [&](const Notification&) { m_sLog += "second "; });
    // One post must cope with both changes: "second" goes before its turn comes, and "late" joins
    // while the delivery is under way. Either slip would add a word after "first ".
    m_center.post("Tick");
    EXPECT_EQ(m_sLog, "first ");
}

TEST_F(NotificationCenterTest, SelectorObserverReceivesTheUserInformation)
{
    auto listener = makeRef<Listener>();
    m_center.addObserver(listener.get(), Selector::named("received:"), "AccessTokenReceived", nullptr);
    auto info = Dictionary::make();
    info->setString("oauth_token", "tok");
    m_center.post("AccessTokenReceived", nullptr, info);
    m_center.post("Unrelated");
    EXPECT_EQ(listener->m_sSeen, "tok");
    // The centre belongs to the fixture and outlives this local listener, so the registration is
    // taken back first.
    m_center.removeObserver(listener.get());
}

TEST_F(NotificationCenterTest, PostFromAnotherThreadIsDeliveredLaterOnTheLoopThread)
{
    bool onLoopThread = false;
    m_center.addObserver(this, "Pushed", nullptr, [&](const Notification&) {
        onLoopThread = m_loop.isCurrentThread();
        m_sLog += "pushed ";
    });
    // The join makes sure that post has returned, so an empty log afterwards means the delivery
    // was deferred and not merely slow.
    std::thread([&] { m_center.post("Pushed"); }).join();
    EXPECT_EQ(m_sLog, "") << "nothing is delivered on the posting thread";
    m_loop.pump();
    EXPECT_EQ(m_sLog, "pushed ");
    EXPECT_TRUE(onLoopThread);
}

TEST(NotificationCenterLifetime, PostsInFlightToADestroyedCentreAreDropped)
{
    FakeClock clock;
    RunLoop loop(clock);
    int calls = 0;
    {
        NotificationCenter center(&loop);
        center.addObserver(&calls, "", nullptr, [&](const Notification&) { ++calls; });
        // The post leaves its delivery waiting on the loop, and the centre is destroyed at the end
        // of the block before the loop has run it.
        std::thread([&] { center.post("Late"); }).join();
    }
    // The loop outlives the centre and may still hold the carried-over call, which must not reach
    // the observer.
    loop.pump();
    EXPECT_EQ(calls, 0);
}
