// What pushed posts and players mean on the main thread, pushed through the scripted STOMP
// server: the dashboard's inbox reloaded, a conversation left alone, the unread counts marked,
// and with the dashboard closed a notice whose tap opens the inbox on a conversation. The inbox
// and conversation pages, the notice view and the dashboard are small stand-ins, each of its own
// name, stood in under the real names while a test runs.
#include "PresenceServiceTestSupport.h"

#include "Forums/VRForumPost.h"
#include "Notifications/VRInputResponse.h"
#include "Poller/VRPoller.h"
#include "USer/VRUser.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

#include <gmock/gmock.h>

namespace presence_test {
namespace {

using ::testing::ElementsAre;

// The inbox page: counts its reloads and keeps the user it begins a conversation with.
class InboxStandIn final : public platform::ui::ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    void reloadDataFromServer() { ++m_nReloads; }
    void initAndBeginConversationWith(platform::Object* user) { m_pWith = platform::Ref<platform::Object>(user); }
    int m_nReloads = 0;
    platform::Ref<platform::Object> m_pWith;
};

const platform::ClassInfo& InboxStandIn::staticClass()
{
    return platform::defineClassOnce<InboxStandIn, platform::ui::ViewController>(
        "VRInboxControllerStandIn", [](platform::ClassInfo& cls) {
            cls.action<&InboxStandIn::reloadDataFromServer>("reloadDataFromServer")
                .action<&InboxStandIn::initAndBeginConversationWith>("initAndBeginConversationWith:");
        });
}

class ConversationStandIn final : public platform::ui::ViewController {
    PLATFORM_OBJECT_CLASS()
};

const platform::ClassInfo& ConversationStandIn::staticClass()
{
    return platform::defineClassOnce<ConversationStandIn, platform::ui::ViewController>("VRConversationControllerStandIn");
}

// The notice view: keeps the parts of each notice it is asked to show.
std::vector<platform::Ref<platform::Dictionary>>& shownNotices()
{
    static std::vector<platform::Ref<platform::Dictionary>> s_shown;
    return s_shown;
}

const platform::ClassInfo& noticeView()
{
    static const platform::ClassInfo& s_view = []() -> const platform::ClassInfo& {
        auto* view = new platform::ClassInfo("VRNotificationViewStandIn", &platform::Object::staticClass(), nullptr);  // lives until exit
        view->addClassAction(platform::Selector::named("showNotificationWithText:andStatus:inView:withInputResponse:"),
                             [](const platform::ClassInfo&, platform::Object* parts, platform::Object*) {
                                 if (auto* dictionary = dynamic_cast<platform::Dictionary*>(parts))
                                     shownNotices().emplace_back(dictionary);
                                 return platform::Ref<platform::Object>();
                             });
        return *view;
    }();
    return s_view;
}

// The dashboard: its navigation on screen (none: closed), a window for the notices, and the
// launches a tap asks for.
class ScreensStandIn final : public VRFacadeScreens {
public:
    bool isDashboardHubOpen() const override { return m_bHubOpen; }
    platform::Object* getActiveNavigationController() const override { return m_pNavigation.get(); }
    platform::Object* getTopApplicationWindow(bool) const override { return m_pWindow.get(); }
    void launchDashboard(platform::Object*, const std::string& tab,
                         const std::vector<platform::Ref<platform::Object>>* controllers) override
    {
        m_launches.push_back({tab, controllers != nullptr ? *controllers : std::vector<platform::Ref<platform::Object>>()});
    }

    bool m_bHubOpen = false;
    platform::Ref<platform::ui::NavigationController> m_pNavigation;
    platform::Ref<platform::Object> m_pWindow = platform::makeRef<platform::Object>();
    std::vector<std::pair<std::string, std::vector<platform::Ref<platform::Object>>>> m_launches;
};

std::string post(const std::string& id, bool conversation)
{
    return "<resources><post><id>" + id + "</id><body>hello</body><user><id>7</id><name>Bob</name></user>"
           "<is_discussion_conversation>" + (conversation ? "1" : "0") + "</is_discussion_conversation></post></resources>";
}

class VRPresencePushTest : public PresenceServiceTest {
protected:
    void SetUp() override
    {
        PresenceServiceTest::SetUp();
        shownNotices().clear();
        VudaRovod::installScreens(&m_screens);
        m_observer = platform::NotificationCenter::defaultCenter().addObserver(
            this, "", nullptr, [this](const platform::Notification& notification) {
                const auto* list = dynamic_cast<const platform::Array*>(
                    notification.userInfo() != nullptr ? notification.userInfo()->get(VRPollerNotificationKeyForResources)
                                                       : nullptr);
                if (list != nullptr && list->size() == 1)
                    m_announced.push_back(notification.name() + " " + vrtest::describeArgument(list->at(0)));
            });
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(m_observer);
        PresenceServiceTest::TearDown();
        VudaRovod::installScreens(nullptr);
    }

    // The dashboard open with the page on top of its navigation.
    void openDashboardOn(platform::ui::ViewController* top)
    {
        m_screens.m_pNavigation = platform::ui::NavigationController::withRoot(top);
    }
    // Pushes the body and runs until the frame is acknowledged and what it announces is heard.
    void push(const std::string& body, const std::string& messageId)
    {
        const size_t announced = m_announced.size();
        m_stomp.send(1, "MESSAGE", {{"message-id", messageId}, {"destination", "/queue/mine"}}, body);
        ASSERT_TRUE(m_stomp.waitFor([&](const StompEvent& event) { return event.command == "ACK" && event.header("message-id") == messageId; }));
        ASSERT_TRUE(runMainUntil([&] { return m_announced.size() > announced; }));
    }

    // Taps the shown notice: what the dashboard is opened on, as "TAB PAGES with USER" (the user
    // the inbox page begins a conversation with).
    std::string tapOpens(const platform::Dictionary& shown)
    {
        auto* response = dynamic_cast<VRNotificationInputResponse*>(shown.get("inputResponse"));
        if (response == nullptr)
            return "no response";
        const size_t before = m_screens.m_launches.size();
        response->respondToInput();
        if (m_screens.m_launches.size() != before + 1)
            return "no launch";
        const auto& [tab, pages] = m_screens.m_launches.back();
        std::string opened = tab;
        for (const platform::Ref<platform::Object>& page : pages) {
            opened += " " + page->classInfo().name();
            if (const auto* inbox = dynamic_cast<const InboxStandIn*>(page.get()))
                opened += " with " + vrtest::describeArgument(inbox->m_pWith.get());
        }
        return opened;
    }

    // The stand-ins are what the pages' and the view's names find for the test's length.
    const platform::ClassRegistry::Substitution m_inbox{InboxStandIn::staticClass(), "VRInboxController"};
    const platform::ClassRegistry::Substitution m_conversation{ConversationStandIn::staticClass(), "VRConversationController"};
    const platform::ClassRegistry::Substitution m_noticeView{noticeView(), "VRNotificationView"};
    ScreensStandIn m_screens;
    std::vector<std::string> m_announced;
    platform::NotificationCenter::ObserverId m_observer = 0;
};

TEST_F(VRPresencePushTest, APostWithTheInboxOnTopReloadsIt)
{
    startSubscribed();
    platform::Ref<InboxStandIn> inbox = platform::makeRef<InboxStandIn>();
    openDashboardOn(inbox.get());
    m_pNotices->m_notices.clear();
    push(post("p-1", true), "m-1");
    EXPECT_THAT(m_announced, ElementsAre("post_discovered VRForumPost#p-1"));
    EXPECT_EQ(inbox->m_nReloads, 1);
    EXPECT_EQ(VudaRovod::unreadIMCount(), 0u);
    EXPECT_TRUE(m_pNotices->m_notices.empty());
}

TEST_F(VRPresencePushTest, APostWithAConversationOnTopChangesNothing)
{
    startSubscribed();
    openDashboardOn(platform::makeRef<ConversationStandIn>().get());
    m_pNotices->m_notices.clear();
    push(post("p-1", true), "m-1");
    push(post("p-2", false), "m-2");
    EXPECT_THAT(m_announced, ElementsAre("post_discovered VRForumPost#p-1", "post_discovered VRForumPost#p-2"));
    EXPECT_EQ(VudaRovod::unreadIMCount(), 0u);
    EXPECT_EQ(VudaRovod::unreadPostCount(), 0u);
    EXPECT_TRUE(m_pNotices->m_notices.empty());
}

TEST_F(VRPresencePushTest, APostElsewhereInTheDashboardMarksItsUnreadCountOnlyFromNothing)
{
    startSubscribed();
    openDashboardOn(platform::makeRef<platform::ui::ViewController>().get());
    push(post("p-1", true), "m-1");
    EXPECT_EQ(VudaRovod::unreadIMCount(), 1u);
    EXPECT_EQ(VudaRovod::unreadPostCount(), 0u);
    push(post("p-2", false), "m-2");
    EXPECT_EQ(VudaRovod::unreadIMCount(), 1u);
    EXPECT_EQ(VudaRovod::unreadPostCount(), 1u);
    VudaRovod::setUnreadIMCount(3);
    VudaRovod::setUnreadPostCount(4);
    push(post("p-3", true), "m-3");
    push(post("p-4", false), "m-4");
    EXPECT_EQ(VudaRovod::unreadIMCount(), 3u);
    EXPECT_EQ(VudaRovod::unreadPostCount(), 4u);
}

TEST_F(VRPresencePushTest, APostWithTheDashboardClosedIsNoticedAndItsTapOpensTheInboxOnAConversationWithTheAuthor)
{
    startSubscribed();
    m_pNotices->m_bAllow = true;
    m_pNotices->m_notices.clear();
    push(post("p-1", false), "m-1");
    ASSERT_EQ(m_pNotices->m_notices.size(), 1u);
    EXPECT_EQ(m_pNotices->m_notices[0].text, "New message from Bob");
    EXPECT_EQ(m_pNotices->m_notices[0].category, 8);
    EXPECT_EQ(m_pNotices->m_notices[0].type, 8);
    ASSERT_EQ(shownNotices().size(), 1u);
    EXPECT_EQ(vrtest::describeArgument(shownNotices()[0]->get("text")), "New message from Bob");
    EXPECT_EQ(shownNotices()[0]->get("status"), nullptr);  // the success status shows no icon
    EXPECT_EQ(tapOpens(*shownNotices()[0]), "MyVarod VRInboxControllerStandIn with VRUser#7");
    EXPECT_EQ(VudaRovod::unreadPostCount(), 0u);
}

TEST_F(VRPresencePushTest, APlayerComingOnlineIsNoticedAndItsTapOpensTheInboxOnAConversationWithThem)
{
    startSubscribed();
    m_pNotices->m_bAllow = true;
    m_pNotices->m_notices.clear();
    push("<resources><user><id>9</id><name>Dara</name><online>1</online></user></resources>", "m-1");
    EXPECT_THAT(m_announced, ElementsAre("user_discovered VRUser#9"));
    ASSERT_EQ(m_pNotices->m_notices.size(), 1u);
    EXPECT_EQ(m_pNotices->m_notices[0].text, "Dara is online");
    ASSERT_EQ(shownNotices().size(), 1u);
    EXPECT_EQ(tapOpens(*shownNotices()[0]), "MyVarod VRInboxControllerStandIn with VRUser#9");
}

} // namespace
} // namespace presence_test
