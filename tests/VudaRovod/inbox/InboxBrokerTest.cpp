// A conversation open while a post of it is pushed through the real broker that the CTest fixture
// starts once per run (broker_fixture.py): the presence service, started through the facade
// against the stand-in service, hands the post to the open page, which shows it within one poll
// (the stand-in never has the post, so no poll could bring it). Skipped, with the reason, where
// the broker cannot start.
#include "PresenceServiceTestSupport.h"

#include "PageControllers/Inbox/VRConversationController.h"

#include "Forums/VRForumPost.h"
#include "USer/VRUser.h"

#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <unistd.h>

#include <algorithm>

namespace presence_test {
namespace {

using namespace platform;
using namespace platform::ui;

class InboxBrokerTest : public BrokerServiceTest {
protected:
    void TearDown() override
    {
        if (m_pNavigation) {
            m_pNavigation->view()->removeFromSuperview();
            m_pNavigation = nullptr;
        }
        BrokerServiceTest::TearDown();
    }

    size_t polls()
    {
        const std::vector<vrtest::ServiceFixture::Request> all = requestsTo("/discussions/9/posts.xml");
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [](const vrtest::ServiceFixture::Request& request) {
            return vrtest::parameterOf(request, "last_seen_post_id").has_value();
        }));
    }
    static bool shows(VRConversationController& page, const std::string& postId)
    {
        if (!page.sections() || page.sections()->empty() || page.sections()->front()->page() == nullptr)
            return false;
        for (const Ref<Object>& object : *page.sections()->front()->page())
            if (const auto* post = dynamic_cast<const VRForumPost*>(object.get()); post != nullptr && post->resourceId() == postId)
                return true;
        return false;
    }

    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<NavigationController> m_pNavigation;
};

std::string pushedPost(const std::string& id, const std::string& discussion, const std::string& body)
{
    return "<resources><post><id>" + id + "</id><body>" + body + "</body><user><id>101</id><name>Ann</name></user>"
           "<discussion_id>" + discussion + "</discussion_id><is_discussion_conversation>true</is_discussion_conversation>"
           "</post></resources>";
}

TEST_F(InboxBrokerTest, APostPushedThroughTheBrokerShowsInTheOpenConversationWithinOnePoll)
{
    // Ann's conversation with the logged-in player, one post long.
    const std::string login = "presence-player";
    m_server.social(R"({"users": {"101": {"name": "Ann"}}, "inbox": {"conversations": [{"id": "9", "with": "101",
        "posts": [{"id": "301", "author": "101", "body": "Hi"}]}]}})");
    const std::string queue = "/queue/inbox-" + std::to_string(getpid());
    vrtest::ServiceFixture::Bootstrap reply = presenceBootstrap(queue);
    for (auto& [name, value] : reply.m_fields) {
        if (name == "access_token")
            value = "presence-token";
    }
    reply.m_user = vrtest::ServiceFixture::Elements{{"id", login}, {"name", "Aster"}};
    startWith(reply);
    ASSERT_TRUE(runMainUntil([&] { return service().isConnected(); }, 20));

    // The page, shown in a navigation controller on the window, with its history.
    Ref<VRUser> ann = makeRef<VRUser>();
    ann->setResourceId("101");
    ann->setName(std::string("Ann"));
    Ref<VRConversationController> page = VRConversationController::conversationWithId("9", ann.get());
    Ref<ViewController> root = makeRef<ViewController>();
    m_pNavigation = NavigationController::withRoot(root.get());
    m_pWindow->addSubview(m_pNavigation->view());
    m_pNavigation->beginAppearanceTransition(true, false);
    m_pNavigation->endAppearanceTransition();
    m_pNavigation->pushViewController(page.get(), false);
    ASSERT_TRUE(runMainUntil([&] { return page->hasCompletedInitialIndex(); }, 20));
    ASSERT_TRUE(shows(*page, "301"));

    // The queue delivers once its subscription stands: a post of another conversation is sent
    // until the page's own would be heard (it is never shown).
    BrokerSender sender;
    Ref<VRStompClient> client = logIn(sender);
    bool otherHeard = false;
    const NotificationCenter::ObserverId observer = NotificationCenter::defaultCenter().addObserver(
        this, VRForumPost().getResourceDiscoveredNotification(), nullptr, [&](const Notification&) { otherHeard = true; });
    for (int i = 0; i < 100 && !otherHeard; ++i) {
        send(*client, queue, pushedPost("400", "77", "Elsewhere"));
        runMainUntil([&] { return otherHeard; }, 0.2);
    }
    NotificationCenter::defaultCenter().removeObserver(observer);
    ASSERT_TRUE(otherHeard) << "the subscription never delivered";
    EXPECT_FALSE(shows(*page, "400"));

    const size_t pollsBefore = polls();
    send(*client, queue, pushedPost("310", "9", "Are you there?"));
    ASSERT_TRUE(runMainUntil([&] { return shows(*page, "310"); }, 30));
    EXPECT_LE(polls() - pollsBefore, 1u);
    EXPECT_TRUE(sender.errors.empty());
}

} // namespace
} // namespace presence_test
