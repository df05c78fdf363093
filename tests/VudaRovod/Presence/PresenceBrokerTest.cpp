// The presence service against the real broker that the CTest fixture starts once per run
// (broker_fixture.py): it logs in over TLS as the local user with the access token (a broker user
// the fixture makes), subscribes to its queue, hears players that a second connection sends, and
// its acknowledgements keep the session. Beside it, the broker's answer to the acknowledgement of
// a message of an automatic subscription: ERROR, which would end presence for the run. Skipped,
// with the reason, where the broker cannot start.
#include "PresenceServiceTestSupport.h"

#include "Poller/VRPoller.h"

#include "notify/NotificationCenter.h"

#include <unistd.h>

#include <algorithm>

namespace presence_test {
namespace {

using Sender = BrokerSender;
class PresenceBrokerTest : public BrokerServiceTest {};

std::string user(const std::string& id, const std::string& name, bool online)
{
    return "<resources><user><id>" + id + "</id><name>" + name + "</name><online>" + (online ? "1" : "0") +
           "</online></user></resources>";
}

TEST_F(PresenceBrokerTest, TheServiceLogsInSubscribesAndHearsPlayersComeOnlineWithoutLosingItsSession)
{
    // A broker user that the fixture makes as the node starts, with every permission.
    const std::string login = "presence-player";
    const std::string token = "presence-token";
    const std::string queue = "/queue/presence-" + std::to_string(getpid());
    vrtest::ServiceFixture::Bootstrap reply = presenceBootstrap(queue);
    for (auto& [name, value] : reply.m_fields) {
        if (name == "access_token")
            value = token;
    }
    reply.m_user = vrtest::ServiceFixture::Elements{{"id", login}, {"name", "Aster"}};
    startWith(reply);
    ASSERT_TRUE(runMainUntil([&] { return service().isConnected(); }, 20));

    std::vector<std::string> announced;
    const platform::NotificationCenter::ObserverId observer = platform::NotificationCenter::defaultCenter().addObserver(
        this, "user_discovered", nullptr, [&](const platform::Notification& notification) {
            const auto* list = dynamic_cast<const platform::Array*>(notification.userInfo()->get(VRPollerNotificationKeyForResources));
            announced.push_back(list != nullptr && list->size() == 1 ? vrtest::describeArgument(list->at(0)) : "?");
        });
    Sender sender;
    platform::Ref<VRStompClient> client = logIn(sender);
    // The subscription goes out right after the login: offline players are sent until one is
    // heard, which shows it stands (they are announced, never noticed).
    for (int i = 0; i < 100 && announced.empty(); ++i) {
        send(*client, queue, user("0", "probe", false));
        runMainUntil([&] { return !announced.empty(); }, 0.2);
    }
    ASSERT_FALSE(announced.empty()) << "the subscription never delivered";
    m_pNotices->m_notices.clear();

    send(*client, queue, user("7", "Bob", true));
    ASSERT_TRUE(runMainUntil([&] { return !m_pNotices->m_notices.empty(); }, 20));
    EXPECT_EQ(m_pNotices->m_notices[0].text, "Bob is online");
    // Each message was acknowledged; the broker took the acknowledgements and the session goes
    // on: a second player gets through it.
    send(*client, queue, user("8", "Cy", true));
    ASSERT_TRUE(runMainUntil([&] { return m_pNotices->m_notices.size() == 2; }, 20));
    EXPECT_EQ(m_pNotices->m_notices[1].text, "Cy is online");
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_NE(std::find(announced.begin(), announced.end(), "VRUser#7"), announced.end());
    EXPECT_TRUE(service().isConnected());
    EXPECT_FALSE(service().isShuttingDown());
    EXPECT_TRUE(sender.errors.empty());
}

TEST_F(PresenceBrokerTest, TheBrokerAnswersTheAcknowledgementOfAnAutomaticSubscriptionWithAnError)
{
    // The subscription as it would be without an "ack" header: automatic acknowledgement.
    const std::string queue = "/queue/automatic-" + std::to_string(getpid());
    Sender subscriber;
    platform::Ref<VRStompClient> listening = logIn(subscriber);
    listening->subscribeToDestination(queue, VRStompHeaders{{"auto-delete", "true"}, {"exclusive", "true"}, {"receipt", "s"}});
    Sender sender;
    platform::Ref<VRStompClient> sending = logIn(sender);
    for (int i = 0; i < 100 && subscriber.messages.empty(); ++i) {
        send(*sending, queue, "hello");
        runMainUntil([&] { return !subscriber.messages.empty(); }, 0.2);
    }
    ASSERT_FALSE(subscriber.messages.empty());
    listening->ack(subscriber.messages[0].first);
    ASSERT_TRUE(runMainUntil([&] { return subscriber.disconnected; }, 20));
    ASSERT_EQ(subscriber.errors.size(), 1u);
    EXPECT_EQ(subscriber.errors[0], "precondition_failed");
}

} // namespace
} // namespace presence_test
