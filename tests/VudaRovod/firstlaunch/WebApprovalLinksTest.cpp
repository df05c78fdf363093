// The approval's web page and the links it answers, against the stand-in service and the web view's
// twin: only the service's own document may approve or decline, whatever the view is loading
// meanwhile; a page of another host is handed to the system; and the page keeps the links every
// single web page answers (push, the store's host, the OAuth-redirect host signed again).
#include "FirstLaunchTestSupport.h"
#include "LinkRequest.h"

#include "FirstLaunch/VRApprovalControllers.h"

#include "Kernel/Settings/VRSettings.h"

#include "launcher/RecordingLauncher.h"
#include "ui/web/FakeWebView.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::FirstLaunchTest;
using vrtest::linkRequest;

class WebApprovalLinksTest : public FirstLaunchTest {
protected:
    void SetUp() override
    {
        FirstLaunchTest::SetUp();
        m_pPreviousLauncher = Launcher::install(&m_launcher);
    }
    void TearDown() override
    {
        Launcher::install(m_pPreviousLauncher);
        FirstLaunchTest::TearDown();
    }
    // Started never asked: the approval's page in its intro frame, its signed page loading.
    FakeWebView& openApproval()
    {
        scriptBootstrap(plainBootstrap());
        start();
        m_pApproval.reset(top<VRWebApprovalController>());
        EXPECT_NE(m_pApproval, nullptr);
        auto* web = dynamic_cast<FakeWebView*>(m_pApproval->webView());
        EXPECT_NE(web, nullptr);
        EXPECT_EQ(web->loadedRequests().size(), 1u);
        return *web;
    }
    static std::string service(const std::string& path)
    {
        const VRSettings* settings = VRSettings::Instance();
        std::string base = settings != nullptr ? settings->serverUrl.value_or("") : std::string();
        return base + path;
    }
    // The player's answer as stored: "YES", "NO", or "none" while not given.
    std::string answer() const { return m_defaults.string(VudaRovod::kUserOptionApproval).value().value_or("none"); }

    RecordingLauncher m_launcher;
    Launcher* m_pPreviousLauncher = nullptr;
    Ref<VRWebApprovalController> m_pApproval;
};

struct ApprovalLinkCase {
    const char* what;
    const char* link;
    bool bOtherDocument;  // the link comes from a document that is not the service's
    const char* answer;
};

const ApprovalLinkCase kApprovalLinkCases[] = {
    {"the page approves", "vudarovod:approve", false, "YES"},
    {"the page declines", "vudarovod:decline", false, "NO"},
    {"another document approves while the service loads", "vudarovod:approve", true, "none"},
    {"another document declines while the service loads", "vudarovod:decline", true, "none"},
};

class ApprovalLinkTest : public WebApprovalLinksTest, public ::testing::WithParamInterface<ApprovalLinkCase> {};

// The page's own links answer for the player; a document of no origin (a page written in code,
// "about:blank") cannot, even while the service's address is loading in the same view.
TEST_P(ApprovalLinkTest, OnlyTheServicesOwnDocumentAnswersWhateverTheViewIsLoading)
{
    const ApprovalLinkCase& c = GetParam();
    FakeWebView& web = openApproval();
    web.finishLoad();
    if (c.bOtherDocument) {
        web.loadHTMLString("<a href='vudarovod:approve'>yes</a>", "");
        web.finishLoad();
        // The document starts a load of a page of the service, then fires the link.
        EXPECT_TRUE(web.navigate(linkRequest(service("web/echo")), WebNavigationType::Other));
        EXPECT_TRUE(web.isLoading());
    }
    EXPECT_FALSE(web.navigate(linkRequest(c.link), WebNavigationType::Other));
    runBriefly();
    EXPECT_EQ(answer(), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Links, ApprovalLinkTest, ::testing::ValuesIn(kApprovalLinkCases),
                         [](const ::testing::TestParamInfo<ApprovalLinkCase>& param) { return std::to_string(param.index); });

// A captive portal answers the page's address with a redirect to its own host: the portal is
// handed to the system, nothing it fires reaches the dashboard, and the native screen asks.
TEST_F(WebApprovalLinksTest, ARedirectToAnotherHostOpensOutsideAndTheNativeScreenAsks)
{
    FakeWebView& web = openApproval();
    const std::string portal = "http://portal.example/login?from=approval";
    EXPECT_FALSE(web.redirect(linkRequest(portal)));
    EXPECT_EQ(m_launcher.getOpened(), std::vector<std::string>{portal});
    settle([] { return top<VRUserVarodApprovalController>() != nullptr; });
    EXPECT_NE(top<VRUserVarodApprovalController>(), nullptr);
    web.navigate(linkRequest("vudarovod:approve"), WebNavigationType::Other, portal);
    runBriefly();
    EXPECT_EQ(answer(), "none");
}

// The approval page is a single web page: it keeps the links every such page answers.
TEST_F(WebApprovalLinksTest, ThePageKeepsTheWebPagesOwnLinks)
{
    FakeWebView& web = openApproval();
    web.finishLoad();
    // "push" opens the named screen over the page.
    EXPECT_FALSE(web.navigate(linkRequest("vudarovod:push?DeadEndError"), WebNavigationType::LinkClicked));
    settle([] { return topScreen() != nullptr && topScreen()->classInfo().name() == "VRDeadEndErrorController"; });
    ASSERT_NE(topScreen(), nullptr);
    EXPECT_EQ(topScreen()->classInfo().name(), "VRDeadEndErrorController");
    // The store's links are handed to the system.
    const std::string store = "https://store.apps.example/app/77";
    EXPECT_FALSE(web.navigate(linkRequest(store), WebNavigationType::LinkClicked));
    EXPECT_EQ(m_launcher.getOpened(), std::vector<std::string>{store});
    // The OAuth-redirect host's path is asked for again, signed, from the service.
    const size_t loads = web.loadedRequests().size();
    EXPECT_FALSE(web.navigate(linkRequest("https://oauth.vudarovod.example/pages/after?x=1"), WebNavigationType::LinkClicked));
    ASSERT_EQ(web.loadedRequests().size(), loads + 1);
    const std::string& resigned = web.loadedRequests().back().m_sUrl;
    EXPECT_EQ(resigned.rfind(service("pages/after?"), 0), 0u) << resigned;
    EXPECT_NE(resigned.find("oauth_signature="), std::string::npos) << resigned;
    EXPECT_EQ(answer(), "none");
}

} // namespace
