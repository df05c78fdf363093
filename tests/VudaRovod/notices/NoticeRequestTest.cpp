// The request-bound notice against the local stand-in service: nothing shows until the request
// ends, then the notice shows how it ended and the request's own delegates still hear of it.
#include "NoticeTestSupport.h"
#include "ServiceFixture.h"

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"
#include "Kernel/Settings/VRSettings.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

#include "ui/UiHost.h"

#include <gtest/gtest.h>

namespace vrtest {
namespace {

using Strings = std::vector<std::string>;

// The request's own delegates.
class RequestJournal final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    bool canReceiveCallbacksNow() const override { return true; }
    void succeeded(platform::Object*, platform::Object*) { m_calls.emplace_back("success"); }
    void failed(platform::Object*, platform::Object*) { m_calls.emplace_back("failure"); }
    Strings m_calls;
};

const platform::ClassInfo& RequestJournal::staticClass()
{
    static const platform::ClassInfo& s_class = platform::ClassInfo::define<RequestJournal>("VRNoticeTestJournal", Object::staticClass())
                                                    ->action<&RequestJournal::succeeded>("succeeded:withParam:")
                                                    .action<&RequestJournal::failed>("failed:withParam:");
    return s_class;
}

class NoticeRequestTest : public NoticeTest {
protected:
    void SetUp() override
    {
        NoticeTest::SetUp();
        ASSERT_TRUE(m_server.isRunning()) << "the stand-in service did not start (is python3-oauthlib installed?)";
        m_server.reset();
        m_server.addConsumer("ck", "cs");
        m_server.addToken("tk", "ts");
        VRSettings::Instance()->serverUrl = m_server.url("/");
        // A provider on the stand-in's address.
        m_pProvider = platform::makeRef<VRProvider>("ck", "cs", m_keychain);
        m_pProvider->setAccessToken("tk", "ts");
        VudaRovod::setProvider(m_pProvider.get());
    }
    // Waits (in real time, at most five seconds) for the journal's first call.
    void waitForTheReply()
    {
        for (int slice = 0; slice < 500 && m_pJournal->m_calls.empty(); ++slice)
            m_loop.loop().runFor(10'000);
    }
    platform::Ref<ZROAuthAPIRequestLoader> request(int status)
    {
        m_server.route({"GET", "/bound.xml", status, "<resources/>", {{"Content-Type", "application/xml"}}, "", 0});
        return m_pProvider->getRequestForAction("bound.xml", {}, "GET",
                                                VRDelegate(m_pJournal.get(), platform::Selector::named("succeeded:withParam:")),
                                                VRDelegate(m_pJournal.get(), platform::Selector::named("failed:withParam:")));
    }

    ServiceFixture& m_server = ServiceFixture::shared();
    platform::Ref<RequestJournal> m_pJournal = platform::makeRef<RequestJournal>();
};

TEST_F(NoticeRequestTest, TheNoticeShowsWhenTheRequestSucceedsWithoutAStatusIcon)
{
    platform::Ref<ZROAuthAPIRequestLoader> loader = request(200);
    notices().showBackgroundNoticeForLoader(*loader, VRNotificationData::dataWithText("Saving", 5).get());
    turn();
    EXPECT_TRUE(shownNotices().empty());
    waitForTheReply();
    EXPECT_EQ(m_pJournal->m_calls, (Strings{"success"}));
    VRNotificationView* notice = theNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->notice()->text(), "Saving");
    EXPECT_TRUE(notice->statusIndicator()->isHidden());
    EXPECT_EQ(notice->notificationDuration(), 2.0);
    EXPECT_EQ(m_server.requests().size(), 1u);
}

TEST_F(NoticeRequestTest, TheNoticeShowsTheFailureIconWhenTheRequestFails)
{
    platform::Ref<ZROAuthAPIRequestLoader> loader = request(500);
    notices().showBackgroundNoticeForLoader(*loader, VRNotificationData::dataWithText("Saving", 5).get());
    turn();
    waitForTheReply();
    EXPECT_EQ(m_pJournal->m_calls, (Strings{"failure"}));
    VRNotificationView* notice = theNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->statusIndicator()->isHidden());
    ASSERT_NE(notice->statusIndicator()->image(), nullptr);
    EXPECT_EQ(notice->statusIndicator()->image()->size(), (platform::ui::Size{24, 24}));
}

TEST_F(NoticeRequestTest, WithoutAWindowTheRequestRunsAndNothingShows)
{
    platform::ui::UiHost::shared().setWindow(nullptr);
    platform::Ref<ZROAuthAPIRequestLoader> loader = request(200);
    notices().showBackgroundNoticeForLoader(*loader, VRNotificationData::dataWithText("Saving", 5).get());
    turn();
    waitForTheReply();
    EXPECT_EQ(m_pJournal->m_calls, (Strings{"success"}));
    EXPECT_TRUE(m_assertions.empty());
}

} // namespace
} // namespace vrtest
