// What pushed posts and players mean on the main thread, pushed through the scripted STOMP
// server: the dashboard's inbox reloaded, a conversation left alone, the unread counts marked,
// and with the dashboard closed a notice whose tap opens the inbox on a conversation; a push
// handed over in steps as it was whole, a few players per main-loop pass, and a push of the
// bound taken, one over it refused. The inbox and conversation pages, the notice view and the
// dashboard are small stand-ins, each of its own name, stood in under the real names while a
// test runs.
#include "PresenceServiceTestSupport.h"

#include "Forums/VRForumPost.h"
#include "Kernel/Xml/VRXmlDocument.h"
#include "Notifications/VRInputResponse.h"
#include "Notifications/VRServerNotification.h"
#include "Poller/VRPoller.h"
#include "Services/Bases/VRResource.h"
#include "USer/VRUser.h"
#include "VRPaginatedSeries.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "runloop/RunLoop.h"
#include "ui/NavigationController.h"

#include <gmock/gmock.h>

#include <chrono>
#include <random>
#include <thread>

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

std::string onlineUser(int id, bool online = true)
{
    return "<user><id>u" + std::to_string(id) + "</id><name>Player " + std::to_string(id) + "</name><online>" +
           (online ? "1" : "0") + "</online></user>";
}

std::string usersPush(int count)
{
    std::string body = "<resources>";
    for (int id = 0; id < count; ++id)
        body += onlineUser(id);
    return body + "</resources>";
}

// Pushes of every kind the list may hold, seeded: players online and not, posts of both kinds
// (one without an author), server notifications, pagination headers, table meta data, queues,
// elements no table knows, lists around the step counts; and pushes that are not lists:
// sectioned, another root, not XML, empty.
std::vector<std::string> pushCorpus()
{
    std::mt19937 random(115);
    const auto element = [&random](int n) -> std::string {
        const std::string id = std::to_string(n);
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
        case 1:
            return onlineUser(n);
        case 2:
            return onlineUser(n, false);
        case 3:
            return "<post><id>p" + id + "</id><body>hi</body><user><id>7</id><name>Bob</name></user>"
                   "<is_discussion_conversation>" + (n % 2 == 0 ? "1" : "0") + "</is_discussion_conversation></post>";
        case 4:
            return "<post><id>p" + id + "</id><body>no author</body></post>";
        case 5:
            return std::string("<") + VRServerNotification::kResourceName + "><text>Server says " + id + "</text></" +
                   VRServerNotification::kResourceName + ">";
        case 6:
            return std::string("<") + VRPaginatedSeriesHeader::getElementName() + "><current_page>1</current_page></" +
                   VRPaginatedSeriesHeader::getElementName() + ">";
        case 7:
            return "<table_meta_data>" + onlineUser(n) + "</table_meta_data>";
        case 8:
            return "<presence_queue><name>q" + id + "</name></presence_queue>";
        default:
            return "<thing><id>" + id + "</id></thing>";
        }
    };
    std::vector<std::string> corpus;
    for (const int count : {0, 1, 2, 5, 16, 31, 32, 33, 40, 63, 64, 65, 97, 130}) {
        std::string body = "<resources>";
        for (int n = 0; n < count; ++n)
            body += element(n);
        corpus.push_back(body + "</resources>");
    }
    corpus.push_back("<resource_sections><resource_section><name>S</name><resources>" + onlineUser(1) +
                     "<server_notification><text>In a section</text></server_notification></resources>"
                     "</resource_section></resource_sections>");
    corpus.push_back("<users>" + onlineUser(2) + "</users>");
    corpus.push_back("<resources>" + onlineUser(3));  // not well formed
    corpus.push_back("<resources/>");
    return corpus;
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

// What a push delivered: the discoveries announced, the notices offered, the counts marked and
// the inbox's reloads.
struct Delivered {
    std::vector<std::string> announced;
    std::vector<std::string> notices;
    unsigned unreadIM = 0;
    unsigned unreadPosts = 0;
    int reloads = 0;
    bool operator==(const Delivered&) const = default;
};

class VRPresencePushStepsTest : public VRPresencePushTest {
protected:
    // The dashboard closed (0), open on the inbox (1) or open elsewhere (2), nothing counted.
    void setScene(size_t scene)
    {
        m_announced.clear();
        m_pNotices->m_notices.clear();
        VudaRovod::setUnreadIMCount(0);
        VudaRovod::setUnreadPostCount(0);
        m_inbox->m_nReloads = 0;
        m_screens.m_pNavigation = nullptr;
        if (scene == 1)
            openDashboardOn(m_inbox.get());
        else if (scene == 2)
            openDashboardOn(platform::makeRef<platform::ui::ViewController>().get());
    }
    Delivered delivered() const
    {
        Delivered result{m_announced, {}, VudaRovod::unreadIMCount(), VudaRovod::unreadPostCount(), m_inbox->m_nReloads};
        for (const NoticeRecord& notice : m_pNotices->m_notices)
            result.notices.push_back(notice.text + " " + std::to_string(notice.category) + "/" + std::to_string(notice.type));
        return result;
    }
    // The push read whole and handed over in one task on the main thread, as it was before the
    // steps: the reference.
    void deliverInOneTask(const std::string& body)
    {
        const platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(body);
        if (!document)
            return;
        const platform::Ref<VRPaginatedSeries> series = VRResource::resourcesFromXml(*document, service().getKnownResources());
        for (const platform::Ref<platform::Object>& object : series->objects()) {
            if (auto* resource = dynamic_cast<VRResource*>(object.get()))
                service().postInMainThread(*resource);
        }
    }
    // Pushed through the server; runs until it is acknowledged and everything handed over.
    void pushAndSettle(const std::string& body, const std::string& messageId)
    {
        m_stomp.send(1, "MESSAGE", {{"message-id", messageId}, {"destination", "/queue/mine"}}, body);
        ASSERT_TRUE(m_stomp.waitFor([&](const StompEvent& event) { return event.command == "ACK" && event.header("message-id") == messageId; }));
        settle();
    }

    platform::Ref<InboxStandIn> m_inbox = platform::makeRef<InboxStandIn>();
};

// The invariant of the steps, over the corpus and the three scenes: a push within the bound
// delivers what reading it whole in one task delivered.
TEST_F(VRPresencePushStepsTest, PushesWithinTheBoundDeliverWhatReadingEachWholeInOneTaskDelivered)
{
    startSubscribed();
    const std::vector<std::string> corpus = pushCorpus();
    size_t delivering = 0;
    for (size_t i = 0; i < corpus.size(); ++i) {
        ASSERT_LE(corpus[i].size(), VRPresenceConnection::kMaxPushBytes);
        setScene(i % 3);
        deliverInOneTask(corpus[i]);
        const Delivered reference = delivered();
        setScene(i % 3);
        pushAndSettle(corpus[i], "m-" + std::to_string(i));
        EXPECT_EQ(delivered(), reference) << "push " << i << ": " << corpus[i].substr(0, 200);
        delivering += reference.announced.empty() && reference.notices.empty() ? 0 : 1;
    }
    // All but the empty list, the foreign root, the broken and the empty push deliver something.
    EXPECT_GE(delivering, corpus.size() - 4);
    EXPECT_TRUE(service().isConnected());
}

// The work one main-loop pass does for a push: at most a task's steps of players announced, so a
// push of 200 takes several passes, in order.
TEST_F(VRPresencePushStepsTest, APushOfManyPlayersIsHandedOverAFewPerMainLoopPass)
{
    startSubscribed();
    setScene(0);
    constexpr int kPlayers = 200;
    const std::string body = usersPush(kPlayers);
    ASSERT_LE(body.size(), VRPresenceConnection::kMaxPushBytes);
    m_stomp.send(1, "MESSAGE", {{"message-id", "m-1"}, {"destination", "/queue/mine"}}, body);
    platform::RunLoop& main = platform::RunLoop::main();
    std::vector<size_t> perPass;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_announced.size() < static_cast<size_t>(kPlayers) && std::chrono::steady_clock::now() < giveUp) {
        const size_t before = m_announced.size();
        if (main.pump() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_announced.size() > before)
            perPass.push_back(m_announced.size() - before);
    }
    ASSERT_EQ(m_announced.size(), static_cast<size_t>(kPlayers));
    for (int id = 0; id < kPlayers; ++id)
        EXPECT_EQ(m_announced[static_cast<size_t>(id)], "user_discovered VRUser#u" + std::to_string(id));
    // The steps a pass may take, as promised to the game: 32.
    constexpr size_t kStepsAPass = 32;
    EXPECT_LE(*std::max_element(perPass.begin(), perPass.end()), kStepsAPass);
    EXPECT_GE(perPass.size(), static_cast<size_t>(kPlayers) / kStepsAPass);
    EXPECT_EQ(m_pNotices->m_notices.size(), static_cast<size_t>(kPlayers));
}

// The bound of a push counts the bytes its frame carries up to the NUL, framed as a broker frames
// a body (the NUL right after it) or as this client does (a line feed before the NUL, which the
// frame carries as the body's last byte). From a server of the test's own: a push of the bound
// arrives whole; one byte more is acknowledged, refused unread with its id and size in the log,
// and delivers nothing; the session goes on.
TEST_F(VRPresencePushStepsTest, APushOfTheBoundArrivesWholeAndOneByteMoreIsRefusedWithTheReasonLogged)
{
    startSubscribed();
    const size_t bound = VRPresenceConnection::kMaxPushBytes;
    const auto padded = [](std::string body, size_t size) {
        body.insert(body.size() - std::string("</resources>").size(), size - body.size(), ' ');
        return body;
    };
    struct Case {
        std::string id;
        size_t carried;  // bytes up to the NUL
        bool lineFeed;   // the last of them a line feed before the NUL
    };
    for (const Case& push : {Case{"broker-bound", bound, false}, Case{"broker-over", bound + 1, false},
                             Case{"client-bound", bound, true}, Case{"client-over", bound + 1, true}}) {
        SCOPED_TRACE(push.id);
        setScene(0);
        const std::string body = padded(usersPush(300), push.carried - (push.lineFeed ? 1 : 0)) + (push.lineFeed ? "\n" : "");
        ASSERT_EQ(body.size(), push.carried);
        ::testing::internal::CaptureStderr();
        m_stomp.sendBytes(1, "MESSAGE\nmessage-id:" + push.id + "\ndestination:/queue/mine\n\n" + body + std::string(1, '\0'));
        ASSERT_TRUE(m_stomp.waitFor([&](const StompEvent& event) { return event.command == "ACK" && event.header("message-id") == push.id; }));
        settle();
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (push.carried <= bound) {
            EXPECT_EQ(m_announced.size(), 300u);
            EXPECT_EQ(m_pNotices->m_notices.size(), 300u);
            EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("refused")));
        } else {
            EXPECT_THAT(log, ::testing::HasSubstr("Presence push " + push.id + " of " + std::to_string(push.carried) +
                                                  " bytes refused: a push may hold at most " + std::to_string(bound) + " bytes"));
            EXPECT_TRUE(m_announced.empty());
            EXPECT_TRUE(m_pNotices->m_notices.empty());
        }
        EXPECT_TRUE(service().isConnected());
    }
}

} // namespace
} // namespace presence_test
