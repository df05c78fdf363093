// Abuse reports against the stand-in service: what each kind sends, the sheet's buttons, the
// page's loading screen around the request, and the reporter alive until its reply.
#include "../../support/WaitUntil.h"
#include "ApiTestSupport.h"

#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerHelpers/VRViewController.h"
#include "NSCategories/VRAbuseReporter.h"
#include "clock/Clock.h"
#include "objects/ClassDefinition.h"
#include "ui/Animation.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <gmock/gmock.h>

namespace {

using namespace platform;
using namespace platform::ui;
using Params = std::vector<std::pair<std::string, std::string>>;

// A page that writes down its loading-screen calls.
class Page : public VRViewController {
    PLATFORM_OBJECT_CLASS()
public:
    // Both methods append to this one list, so a test checks the order and number of the calls as
    // well as their presence.
    std::vector<std::string> calls;
    void show() { calls.push_back("show"); }
    void hide() { calls.push_back("hide"); }
};

// Registers the two methods under the message names showLoadingScreen and hideLoadingScreen, so
// code that sends those names to a page reaches show and hide, though the C++ names differ.
const ClassInfo& Page::staticClass()
{
    return defineClassOnce<Page, VRViewController>("TestAbusePage", [](ClassInfo& cls) {
        cls.action<&Page::show>("showLoadingScreen");
        cls.action<&Page::hide>("hideLoadingScreen");
    });
}

class AbuseReporterTest : public vrtest::PipelineTest {
protected:
    // The fake clock goes in before the page is shown, so everything the page starts is timed by
    // m_clock and moves on only through settle.
    void SetUp() override
    {
        PipelineTest::SetUp();
        setUiClock(&m_clock);
        logIn();
        m_pPage = makeRef<Page>();
        m_pPage->showInWindow(*m_pWindow);
    }
    // Settling comes before the clock is taken out, because it moves m_clock forward and lets the
    // animator finish what removing the page began. The clock must be unset here, since m_clock
    // dies with the fixture.
    void TearDown() override
    {
        m_pPage->removeFromWindow();
        settle();
        setUiClock(nullptr);
        PipelineTest::TearDown();
    }
    // Moves the fake time on by 500 ms and then updates the animator once. Both are needed: the
    // clock alone runs no animation step.
    void settle()
    {
        m_clock.advanceMillis(500);
        Animator::shared().update();
    }
    // The sheet over the window's top view.
    ActionSheet* sheet()
    {
        // Looks only at the direct subviews of the page's view and takes the first action sheet.
        // Null means that no sheet is up, which one test relies on.
        for (const Ref<View>& v : m_pPage->view()->subviews())
            if (auto* s = dynamic_cast<ActionSheet*>(v.get()))
                return s;
        return nullptr;
    }
    void press(int index)
    {
        ActionSheet* s = sheet();
        ASSERT_NE(s, nullptr);
        Button* button = s->buttonAtIndex(index);
        // The point (5, 5) is in the button's own coordinates, while the window takes touches in
        // its own, so it is converted first.
        const Point at = button->convertPointTo({5, 5}, nullptr);
        m_pWindow->touchDown(at);
        m_pWindow->touchUp(at);
        settle();
    }
    // Gives the parameters of the latest report in the order sent, or an empty list if there was
    // none. Names starting with oauth_ or info_client_ are dropped, so abuse_flag[abuse_type]
    // stays and the signing and client fields don't disturb the comparison.
    Params sent()
    {
        Params out;
        const auto requests = requestsTo("/users/u17/abuse_flags.xml");
        if (!requests.empty())
            for (const auto& p : requests.back().m_params)
                if (p.first.rfind("oauth_", 0) != 0 && p.first.rfind("info_client_", 0) != 0)
                    out.push_back(p);
        return out;
    }
    void waitForReporters()
    {
        // Runs the main loop between looks at the count, since the reply is handled there. The
        // tests check the count again afterwards.
        testing_support::waitUntil([&] { return VRAbuseReporter::liveReporterCount() == 0; }, [&] { RunLoop::main().runFor(10'000); });
    }

    FakeClock m_clock{20'000'000};
    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<Page> m_pPage;
};

TEST_F(AbuseReporterTest, EachKindSendsItsFlagsBehindTheLoadingScreen)
{
    // The expected list is compared as a vector, so order and duplicates matter. The last row
    // shows that an empty id drops both flaggable fields but keeps the type "forum".
    struct Case {
        const char* name;
        std::function<void(Page*)> report;
        Params expected;
    } cases[] = {
        {"chat", [](Page* p) { VRAbuseReporter::reportAbuseByUser("u17", p); }, {{"abuse_flag[abuse_type]", "chat"}}},
        {"forum post", [](Page* p) { VRAbuseReporter::reportAbuseByUserForumPost("u17", "p9", p); },
         {{"abuse_flag[abuse_type]", "forum"}, {"abuse_flag[flaggable_id]", "p9"}, {"abuse_flag[flaggable_type]", "Post"}}},
        {"forum thread", [](Page* p) { VRAbuseReporter::reportAbuseByUserForumThread("u17", "t3", p); },
         {{"abuse_flag[abuse_type]", "forum"}, {"abuse_flag[flaggable_id]", "t3"}, {"abuse_flag[flaggable_type]", "Discussion"}}},
        {"empty flaggable id", [](Page* p) { VRAbuseReporter::reportAbuseByUserForumPost("u17", "", p); },
         {{"abuse_flag[abuse_type]", "forum"}}},
    };
    for (const Case& c : cases) {
        // The page is shared by all the cases, so the calls of the previous one have to go first.
        m_pPage->calls.clear();
        c.report(m_pPage.get());
        settle();
        ActionSheet* s = sheet();
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->numberOfButtons(), 2);
        EXPECT_EQ(s->buttonTitleAtIndex(s->destructiveButtonIndex()), "Yes, Report");
        EXPECT_EQ(s->buttonTitleAtIndex(s->cancelButtonIndex()), "Cancel");
        EXPECT_EQ(VRAbuseReporter::liveReporterCount(), 1u) << c.name;
        press(s->destructiveButtonIndex());
        // Alive until the reply.
        EXPECT_THAT(m_pPage->calls, testing::ElementsAre("show")) << c.name;
        waitForReporters();
        EXPECT_EQ(VRAbuseReporter::liveReporterCount(), 0u) << c.name;
        EXPECT_THAT(m_pPage->calls, testing::ElementsAre("show", "hide")) << c.name;
        EXPECT_EQ(sent(), c.expected) << c.name;
        EXPECT_EQ(requestsTo("/users/u17/abuse_flags.xml").back().m_sToken, "tk");
        // The reset comes after the last look at the requests. The consumer and token are then
        // added again because logIn ran only once, in SetUp, and the next case still reports with
        // the token "tk".
        m_server.reset();
        m_server.addConsumer("ck", "cs");
        m_server.addToken("tk", "ts");
    }
}

TEST_F(AbuseReporterTest, CancellingSendsNothingAndShowsNoLoadingScreen)
{
    VRAbuseReporter::reportAbuseByUser("u17", m_pPage.get());
    settle();
    ActionSheet* s = sheet();
    ASSERT_NE(s, nullptr);
    press(s->cancelButtonIndex());
    // Gives a request sent by mistake time to arrive; without it the empty list below would prove
    // little.
    runBriefly();
    EXPECT_EQ(VRAbuseReporter::liveReporterCount(), 0u);
    EXPECT_TRUE(m_pPage->calls.empty());
    EXPECT_TRUE(requestsTo("/users/u17/abuse_flags.xml").empty());
}

TEST_F(AbuseReporterTest, AFailedReportEndsTheSameWayAndWithoutAUserOrPageNothingShows)
{
    // With a 500 as the reply, the reporter must still go away and the loading screen must still
    // be hidden.
    route("POST", "/users/u17/abuse_flags.xml", 500, "<error/>");
    VRAbuseReporter::reportAbuseByUser("u17", m_pPage.get());
    settle();
    press(sheet()->destructiveButtonIndex());
    waitForReporters();
    EXPECT_EQ(VRAbuseReporter::liveReporterCount(), 0u);
    EXPECT_THAT(m_pPage->calls, testing::ElementsAre("show", "hide"));

    // An empty user id and a null page are each refused at once: no sheet appears and no reporter
    // stays alive.
    VRAbuseReporter::reportAbuseByUser("", m_pPage.get());
    VRAbuseReporter::reportAbuseByUser("u17", nullptr);
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(VRAbuseReporter::liveReporterCount(), 0u);
}

} // namespace
