// The request-bound notice against the local stand-in service: nothing shows until the request
// ends, then the notice shows how it ended and the request's own delegates still hear of it.
#include "../../support/WaitUntil.h"
#include "NoticeTestSupport.h"
#include "ServiceFixture.h"

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"
#include "Kernel/Settings/VRSettings.h"
#include "Notifications/Views/VRServerNotificationView.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

#include "device/DeviceInfo.h"
#include "objects/ClassDefinition.h"

#include "ui/UiHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vrtest {
namespace {

using Strings = std::vector<std::string>;

// The request's own delegates.
class RequestJournal final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    // The journal is ready at all times, so a missing entry is never due to the journal declining
    // a call.
    bool canReceiveCallbacksNow() const override { return true; }
    void succeeded(platform::Object*, platform::Object*) { m_calls.emplace_back("success"); }
    void failed(platform::Object*, platform::Object*) { m_calls.emplace_back("failure"); }
    Strings m_calls;
};

// Registers the two methods under the selector names that request() puts in its delegates. The
// strings must match there and here, or the delegates would not find the methods.
const platform::ClassInfo& RequestJournal::staticClass()
{
    return platform::defineClassOnce<RequestJournal, Object>("VRNoticeTestJournal", [](platform::ClassInfo& cls) {
        cls.action<&RequestJournal::succeeded>("succeeded:withParam:")
            .action<&RequestJournal::failed>("failed:withParam:");
    });
}

class NoticeRequestTest : public NoticeTest {
protected:
    // The base fixture goes first because the provider below uses its keychain. A failed assertion
    // here makes gtest skip the test body.
    void SetUp() override
    {
        NoticeTest::SetUp();
        ASSERT_TRUE(m_server.isRunning()) << "the stand-in service did not start (is python3-oauthlib installed?)";
        // The service is shared between tests, so what an earlier one left is cleared; the count
        // of requests in the success test depends on it. The consumer and token added next must
        // equal the ones given to the provider.
        m_server.reset();
        m_server.addConsumer("ck", "cs");
        m_server.addToken("tk", "ts");
        VRSettings::Instance()->serverUrl = m_server.url("/");
        // A provider on the stand-in's address.
        m_pProvider = platform::makeRef<VRProvider>("ck", "cs", m_keychain);
        m_pProvider->setAccessToken("tk", "ts");
        VudaRovod::setProvider(m_pProvider.get());
    }
    // Waits (in real time, at most a minute) for the journal's first call.
    void waitForTheReply()
    {
        // The reply reaches the journal only while the loop runs, so the second function keeps
        // running it between checks. If time runs out the journal is still empty, and the callers'
        // comparison of m_calls fails.
        testing_support::waitUntil([&] { return !m_pJournal->m_calls.empty(); }, [&] { m_loop.loop().runFor(10'000); });
    }
    // Routes /bound.xml to answer with the given status and returns a loader for it. The status
    // picks the delegate: 200 ends in succeeded, 500 in failed. The tests don't start the loader
    // themselves; they hand it to showBackgroundNoticeForLoader.
    platform::Ref<ZROAuthAPIRequestLoader> request(int status)
    {
        m_server.route({"GET", "/bound.xml", status, "<resources/>", {{"Content-Type", "application/xml"}}, "", 0});
        return m_pProvider->getRequestForAction("bound.xml", {}, "GET",
                                                VRDelegate(m_pJournal.get(), platform::Selector::named("succeeded:withParam:")),
                                                VRDelegate(m_pJournal.get(), platform::Selector::named("failed:withParam:")));
    }

    ServiceFixture& m_server = ServiceFixture::shared();
    // Held by the fixture so that the journal outlives the wait for the reply, as the delegates
    // are given a plain pointer.
    platform::Ref<RequestJournal> m_pJournal = platform::makeRef<RequestJournal>();
};

TEST_F(NoticeRequestTest, TheNoticeShowsWhenTheRequestSucceedsWithoutAStatusIcon)
{
    platform::Ref<ZROAuthAPIRequestLoader> loader = request(200);
    notices().showBackgroundNoticeForLoader(*loader, VRNotificationData::dataWithText("Saving", 5).get());
    turn();
    // The request has not ended yet, so the notice must not be in the window.
    EXPECT_TRUE(shownNotices().empty());
    waitForTheReply();
    EXPECT_EQ(m_pJournal->m_calls, (Strings{"success"}));
    VRNotificationView* notice = theNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->notice()->text(), "Saving");
    EXPECT_TRUE(notice->statusIndicator()->isHidden());
    EXPECT_EQ(notice->notificationDuration(), 2.0);
    // Binding the notice to the loader must not send the request a second time.
    EXPECT_EQ(m_server.requests().size(), 1u);
}

// The caller names no status, so the icon can only come from how the request ended. The 500 makes
// the indicator visible, where a success leaves it hidden.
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
    // Removed before the notice is asked for. The request must still reach its delegate, and
    // having no window must not raise an assertion.
    platform::ui::UiHost::shared().setWindow(nullptr);
    platform::Ref<ZROAuthAPIRequestLoader> loader = request(200);
    notices().showBackgroundNoticeForLoader(*loader, VRNotificationData::dataWithText("Saving", 5).get());
    turn();
    waitForTheReply();
    EXPECT_EQ(m_pJournal->m_calls, (Strings{"success"}));
    EXPECT_TRUE(m_assertions.empty());
}

TEST_F(NoticeRequestTest, AServerNoticeWaitsForEveryPictureItDownloads)
{
    // Two pictures of the server's, served from the bundle's own file.
    const std::string path = platform::DeviceInfo::current().pathForResource("VRVarodPointsWhite", "png");
    ASSERT_FALSE(path.empty());
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    m_server.picture("/pictures/back.png", "image/png", bytes);
    m_server.picture("/pictures/status.png", "image/png", bytes);
    // The picture paths are relative and resolve against serverUrl, which ends in a slash, to the
    // two routes above.
    notices().showServerNotification(
        serverNotice({{"text", "Pictures"}, {"backImage", "pictures/back.png"}, {"statusImage", "pictures/status.png"}}).get());
    turn();
    // Not on screen while they come.
    EXPECT_TRUE(shownNotices().empty());
    // The notice's arrival in the window is itself the signal that the downloads have ended, so
    // the counts can be read straight after.
    testing_support::waitUntil([&] { return !shownNotices().empty(); }, [&] { m_loop.loop().runFor(10'000); });
    auto* notice = dynamic_cast<VRServerNotificationView*>(theNotice());
    ASSERT_NE(notice, nullptr);
    // Only the background and the status picture name a server image; the text needs no download,
    // hence two.
    EXPECT_EQ(notice->downloadsNeeded(), 2);
    EXPECT_EQ(notice->downloadsDone(), 2);
    EXPECT_EQ(notice->notificationDuration(), 4.0);
    m_loop.run(0.3);  // the pictures cross-fade in
    ASSERT_NE(notice->statusIndicator()->image(), nullptr);
    EXPECT_EQ(notice->statusIndicator()->image()->size(), (platform::ui::Size{16, 16}));
    // The view keeps the path as the server gave it, not the full address.
    EXPECT_EQ(notice->backgroundImage()->imageUrl(), "pictures/back.png");
}

} // namespace
} // namespace vrtest
