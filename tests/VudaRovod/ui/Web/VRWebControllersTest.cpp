// The web screens against the web view's twin: the single page (its signed first load, the
// orientation it is told, its page actions, the store and OAuth-redirect hosts, foreign pages,
// the local error pages) and the web navigation (its signed first page, the six page actions,
// native screens by link, the bar button's Edit and Done, going back with "VR.goBack()" and a
// new signature for a signed page, "Failed to load", dismissing at the root).
#include "Web/VRWebNavContentController.h"
#include "Web/VRWebNavController.h"
#include "Web/VRWebViewController.h"

#include "HeadlessScreen.h"
#include "LinkRequest.h"
#include "ShellTestSupport.h"

#include "Common/VRFramedNavigationController.h"
#include "Common/VRRootController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Kernel/Settings/VRSettings.h"
#include "Provider/VRProvider.h"
#include "Kernel/Network/Reachability/VRReachability.h"

#include "keychain/MemoryKeychain.h"
#include "launcher/RecordingLauncher.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "reachability/FakeReachability.h"
#include "ui/NavigationBar.h"
#include "ui/Screen.h"
#include "ui/Window.h"
#include "ui/web/FakeWebView.h"
#include "ui/web/HtmlWebView.h"
#include "url/FakeUrlLoader.h"

#include "../../../support/HostilePages.h"
#include "../../../support/TextPages.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::linkRequest;
using vrtest::ShellTest;
using Strings = std::vector<std::string>;

constexpr const char* kApi = "https://api.vudarovod.example/";

// A page of the service with one action of its own, "approve", which writes its parameters down.
class WebTestIntroController final : public VRWebViewController {
    PLATFORM_OBJECT_CLASS()
public:
    std::string getAction() override { return "pages/intro"; }
    std::string getTitle() override { return "Intro"; }
    std::map<std::string, std::string> getDispatchDictionary() override
    {
        std::map<std::string, std::string> table = VRWebViewController::getDispatchDictionary();
        table["approve"] = "approveWith:";
        return table;
    }
    Strings m_approvals;
};

const ClassInfo& WebTestIntroController::staticClass()
{
    return defineClassOnce<WebTestIntroController, VRWebViewController>("VRWebTestIntroController", [](ClassInfo& cls) {
        cls.addAction(Selector::named("approveWith:"), [](Object& self, Object* list, Object*) {
            std::string heard = "approve";
            if (const auto* parameters = dynamic_cast<const Array*>(list))
                for (const Ref<Object>& item : *parameters)
                    heard += " " + static_cast<const String&>(*item).value();
            else
                heard += " (none)";
            static_cast<WebTestIntroController&>(self).m_approvals.push_back(heard);
            return Ref<Object>();
        });
    });
}

// A native screen pages may open ("WebTestProbe"), with a parameter setter.
class WebTestProbeController final : public ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    std::string m_sColour;
};

const ClassInfo& WebTestProbeController::staticClass()
{
    return defineClassOnce<WebTestProbeController, ViewController>("VRWebTestProbeController", [](ClassInfo& cls) {
        cls.addAction(Selector::named("setColour:"), [](Object& self, Object* value, Object*) {
            static_cast<WebTestProbeController&>(self).m_sColour = static_cast<const String&>(*value).value();
            return Ref<Object>();
        });
        VRControllerLoader::registerParameterSetter(cls, "setColour:");
    });
}

// A URL loader and a web view factory installed for a scope: what was there before comes back
// however the test ends (a failed assertion included).
class ScopedWebParts {
public:
    ScopedWebParts(UrlLoader& loader, WebView::Factory factory)
        : m_pPreviousLoader(UrlLoader::install(&loader)), m_previousFactory(WebView::install(std::move(factory)))
    {
    }
    ~ScopedWebParts()
    {
        WebView::install(m_previousFactory);
        UrlLoader::install(m_pPreviousLoader);
    }
    ScopedWebParts(const ScopedWebParts&) = delete;
    ScopedWebParts& operator=(const ScopedWebParts&) = delete;

private:
    UrlLoader* m_pPreviousLoader;
    WebView::Factory m_previousFactory;
};

class WebControllersTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        (void)WebTestIntroController::staticClass();
        (void)WebTestProbeController::staticClass();
        FakeWebView::installFactory();
        m_pPreviousLauncher = Launcher::install(&m_launcher);
        Keychain::install(&m_keychain);
        VRSettings::Initialize();
        Reachability::installFactory([](const std::string&) { return std::make_unique<FakeReachability>(kReachabilityReachable); });
        VRReachability::Initialize();
        m_pProvider = makeRef<VRProvider>("ck", "cs", m_keychain);
        m_pProvider->setAccessToken("tk", "ts");
        VudaRovod::setProvider(m_pProvider.get());
    }
    void TearDown() override
    {
        m_loop.run(1.0);
        if (m_pRoot && m_pRoot->isViewLoaded())
            m_pRoot->view()->removeFromSuperview();
        m_pRoot = nullptr;
        m_screens.m_pRoot = nullptr;
        m_pStack = nullptr;
        VudaRovod::setProvider(nullptr);
        m_pProvider = nullptr;
        VRReachability::Shutdown();
        Reachability::installFactory(nullptr);
        VRSettings::Shutdown();
        Keychain::install(nullptr);
        Launcher::install(m_pPreviousLauncher);
        FakeWebView::made().clear();
        FakeWebView::uninstallFactory();
        ShellTest::TearDown();
    }

    // The intro page on a navigation stack in the window, appeared, and the loop run for the
    // seconds.
    Ref<WebTestIntroController> showIntro(double settleSeconds = 0.5)
    {
        Ref<WebTestIntroController> page = makeRef<WebTestIntroController>();
        m_pStack = makeRef<NavigationController>();
        m_pStack->pushViewController(makeRef<ViewController>().get(), false);
        m_pStack->pushViewController(page.get(), false);
        m_pStack->view()->setFrame({0, 0, 320, 460});
        m_pWindow->addSubview(m_pStack->view());
        m_pStack->beginAppearanceTransition(true, false);
        m_pStack->endAppearanceTransition();
        m_loop.run(settleSeconds);
        return page;
    }
    static FakeWebView& fakeOf(WebView* view)
    {
        auto* fake = dynamic_cast<FakeWebView*>(view);
        EXPECT_NE(fake, nullptr);
        return *fake;
    }
    // The real root controller in the window, as the facade's.
    void loadRoot()
    {
        m_pRoot = showRoot(*m_pWindow);
        ASSERT_NE(m_pRoot, nullptr);
        m_screens.m_pRoot = m_pRoot;
    }
    // A web navigation made by name, as the dashboard makes its first modal page, presented.
    Ref<VRWebNavController> presentWebNav(bool bDismissAtRoot)
    {
        loadRoot();
        const ClassInfo* cls = ClassRegistry::instance().find("VRWebNavController");
        EXPECT_NE(cls, nullptr);
        Ref<Dictionary> parts = Dictionary::make();
        parts->setString("title", "");
        parts->setString("url", std::string(kApi) + "pages/webnav");
        parts->set("useContentFrame", Number::fromBool(true));
        Ref<Object> made = cls->performClassAction(Selector::named("controllerWithTitle:url:useContentFrame:"), parts.get());
        Ref<VRWebNavController> nav(dynamic_cast<VRWebNavController*>(made.get()));
        EXPECT_NE(nav, nullptr);
        if (bDismissAtRoot)
            nav->perform("setDismissOnPopToRoot:", Number::fromBool(true).get());
        m_pRoot->presentModal(nav.get(), false);
        m_loop.run(1.0);
        return nav;
    }

    RecordingLauncher m_launcher;
    Launcher* m_pPreviousLauncher = nullptr;
    MemoryKeychain m_keychain;
    Ref<VRProvider> m_pProvider;
    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<NavigationController> m_pStack;
    Ref<VRRootController> m_pRoot;
};

bool has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

TEST_F(WebControllersTest, TheSinglePageLoadsItsSignedPageOnceAndIsToldItsOrientation)
{
    Ref<WebTestIntroController> page = showIntro();
    FakeWebView& web = fakeOf(page->webView());
    EXPECT_EQ(page->title(), "Intro");
    ASSERT_EQ(web.loadedRequests().size(), 1u);
    const UrlRequest& first = web.loadedRequests()[0];
    EXPECT_EQ(first.m_sMethod, "GET");
    EXPECT_EQ(first.m_sUrl.rfind(std::string(kApi) + "pages/intro?", 0), 0u) << first.m_sUrl;
    for (const char* piece : {"landscape=0", "orientation=Portrait", "oauth_signature=", "oauth_token=tk"})
        EXPECT_TRUE(has(first.m_sUrl, piece)) << piece << " in " << first.m_sUrl;
    EXPECT_EQ(web.evaluatedScripts(), (Strings{"setOrientation('portrait')"}));
    EXPECT_TRUE(page->loadingView()->isAnimating());
    web.finishLoad();
    EXPECT_FALSE(page->loadingView()->isAnimating());
    // Appearing again tells the orientation again but loads nothing.
    page->viewWillAppear(false);
    EXPECT_EQ(web.loadedRequests().size(), 1u);
    EXPECT_EQ(web.evaluatedScripts().size(), 2u);
}

TEST_F(WebControllersTest, TheSinglePagesLinksAreDispatchedOpenedOutsideResignedOrLoaded)
{
    Ref<WebTestIntroController> page = showIntro();
    FakeWebView& web = fakeOf(page->webView());
    web.finishLoad();
    struct Case {
        const char* url;
        bool bLoads;            // the web view may load it
        const char* approval;   // what "approve" heard, or null
        const char* opened;     // handed to the system, or null
        bool bResigned;         // a new signed load of /pages/after
    };
    const Case cases[] = {
        {"vudarovod:approve", false, "approve (none)", nullptr, false},
        {"vudarovod:approve?a&b", false, "approve a b", nullptr, false},
        {"vudarovod:approve?a?b", true, nullptr, nullptr, false},  // two "?": not an action
        {"vudarovod:nothing", true, nullptr, nullptr, false},
        {"vudarovod:push", false, nullptr, nullptr, false},        // no screen named: nothing
        {"https://store.apps.example/app/77", false, nullptr, "https://store.apps.example/app/77", false},
        {"https://elsewhere.example/", false, nullptr, "https://elsewhere.example/", false},
        {"https://oauth.vudarovod.example/pages/after?x=1", false, nullptr, nullptr, true},
        {"https://api.vudarovod.example/web/echo", true, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        page->m_approvals.clear();
        const size_t opened = m_launcher.getOpened().size();
        const size_t loads = web.loadedRequests().size();
        const bool bLoads = web.navigate(linkRequest(c.url), WebNavigationType::LinkClicked);
        EXPECT_EQ(bLoads, c.bLoads);
        EXPECT_EQ(page->m_approvals, c.approval ? Strings{c.approval} : Strings{});
        if (c.opened) {
            ASSERT_EQ(m_launcher.getOpened().size(), opened + 1);
            EXPECT_EQ(m_launcher.getOpened().back(), c.opened);
        } else {
            EXPECT_EQ(m_launcher.getOpened().size(), opened);
        }
        if (c.bResigned) {
            ASSERT_EQ(web.loadedRequests().size(), loads + 1);
            const std::string& url = web.loadedRequests().back().m_sUrl;
            EXPECT_EQ(url.rfind(std::string(kApi) + "pages/after?", 0), 0u) << url;
            EXPECT_TRUE(has(url, "oauth_signature="));
        } else if (!bLoads) {
            EXPECT_EQ(web.loadedRequests().size(), loads);
        }
        if (bLoads)
            web.finishLoad();
        web.navigate(linkRequest(std::string(kApi) + "pages/intro"), WebNavigationType::Other);
        web.finishLoad();
    }
    // "push" with one screen name pushes it.
    web.navigate(linkRequest("vudarovod:push?WebTestProbe"), WebNavigationType::LinkClicked);
    m_loop.run(1.0);
    ASSERT_EQ(m_pStack->viewControllers().size(), 3u);
    EXPECT_NE(dynamic_cast<WebTestProbeController*>(m_pStack->topViewController()), nullptr);
    m_pStack->popViewControllerAnimated(false);
    // "pop" pops the page.
    web.navigate(linkRequest("vudarovod:pop"), WebNavigationType::LinkClicked);
    m_loop.run(1.0);
    EXPECT_EQ(m_pStack->viewControllers().size(), 1u);
}

TEST_F(WebControllersTest, APageFromElsewhereCannotFireTheDashboardsLinks)
{
    Ref<WebTestIntroController> page = showIntro();
    FakeWebView& web = fakeOf(page->webView());
    web.finishLoad();
    web.loadHTMLString("<a href='vudarovod:approve'>x</a>", "");
    web.finishLoad();
    EXPECT_FALSE(web.navigate(linkRequest("vudarovod:approve"), WebNavigationType::LinkClicked));
    EXPECT_TRUE(page->m_approvals.empty());
}

// What the view is loading says nothing about who fires a link: a document that is not the
// service's starts loading a service page, then fires the dashboard's links and asks for a signed
// page. Neither web screen answers it.
TEST_F(WebControllersTest, ADocumentFromElsewhereLoadingAServicePageStillCannotFireTheDashboardsLinks)
{
    Ref<WebTestIntroController> page = showIntro();
    FakeWebView& single = fakeOf(page->webView());
    single.finishLoad();
    single.loadHTMLString("<p>elsewhere</p>", "");
    single.finishLoad();
    EXPECT_TRUE(single.navigate(linkRequest(std::string(kApi) + "web/echo"), WebNavigationType::Other));
    const size_t loads = single.loadedRequests().size();
    EXPECT_FALSE(single.navigate(linkRequest("vudarovod:approve?x"), WebNavigationType::Other));
    EXPECT_FALSE(single.navigate(linkRequest("vudarovod:push?WebTestProbe"), WebNavigationType::LinkClicked));
    EXPECT_FALSE(single.navigate(linkRequest("https://oauth.vudarovod.example/pages/after?x=1"), WebNavigationType::LinkClicked));
    m_loop.run(1.0);
    EXPECT_TRUE(page->m_approvals.empty());
    EXPECT_EQ(m_pStack->viewControllers().size(), 2u);
    EXPECT_EQ(single.loadedRequests().size(), loads) << "nothing signed for it";

    Ref<VRWebNavController> nav = presentWebNav(false);
    FakeWebView& web = fakeOf(nav->webView());
    web.finishLoad();
    web.loadHTMLString("<p>elsewhere</p>", "");
    web.finishLoad();
    EXPECT_TRUE(web.navigate(linkRequest(std::string(kApi) + "web/webnav/2"), WebNavigationType::Other));
    EXPECT_FALSE(web.navigate(linkRequest("vudarovod://action/alert?title=Hi&message=Ok"), WebNavigationType::Other));
    EXPECT_FALSE(web.navigate(linkRequest("vudarovod://controller/WebTestProbe?colour=red"), WebNavigationType::LinkClicked));
    m_loop.run(1.0);
    EXPECT_EQ(nav->lastAlert(), nullptr);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(WebControllersTest, AFailedLoadShowsTheLocalPageAndCancelledLoadsAreSilent)
{
    struct Case {
        const char* what;
        UrlError error;
        const char* shown;  // a piece of the local page, or null for none
    };
    UrlError interrupted;
    interrupted.m_sDomain = WebError::kDomain;
    interrupted.m_nCode = WebError::kFrameLoadInterrupted;
    const Case cases[] = {
        {"not connected", UrlError::make(UrlErrorCode::NotConnectedToInternet), "You must be connected to the Internet."},
        {"timed out", UrlError::make(UrlErrorCode::TimedOut, "<late>"), "Oops! An Error Occurred."},
        {"cancelled", UrlError::make(UrlErrorCode::Cancelled), nullptr},
        {"interrupted", interrupted, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<WebTestIntroController> page = showIntro();
        FakeWebView& web = fakeOf(page->webView());
        web.failLoad(c.error);
        if (c.shown == nullptr) {
            EXPECT_TRUE(web.loadedHtml().empty());
            continue;
        }
        ASSERT_EQ(web.loadedHtml().size(), 1u);
        EXPECT_TRUE(has(web.loadedHtml()[0], c.shown));
        EXPECT_FALSE(has(web.loadedHtml()[0], "<late>"));
        web.finishLoad();
        EXPECT_FALSE(page->loadingView()->isAnimating());
        m_pStack->view()->removeFromSuperview();
    }
}

TEST_F(WebControllersTest, TheWebNavigationSignsItsFirstPageAndShowsItInAFrame)
{
    Ref<VRWebNavController> nav = presentWebNav(true);
    ASSERT_NE(nav->webView(), nullptr);
    FakeWebView& web = fakeOf(nav->webView());
    ASSERT_EQ(web.loadedRequests().size(), 1u);
    const std::string& url = web.loadedRequests()[0].m_sUrl;
    EXPECT_EQ(url.rfind(std::string(kApi) + "pages/webnav?", 0), 0u) << url;
    for (const char* piece : {"landscape=0", "orientation=1", "oauth_signature="})
        EXPECT_TRUE(has(url, piece)) << piece;
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    auto* first = dynamic_cast<VRWebNavContentController*>(nav->topViewController());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isInset());
    EXPECT_EQ(nav->webView()->superview(), first->pageView());
    EXPECT_EQ(nav->webView()->frame().origin, (Point{6, 6}));
    ASSERT_NE(nav->webContentFrame(), nullptr);
    EXPECT_EQ(nav->webView()->alpha(), 0.0);
    EXPECT_FALSE(nav->navigationBar().isHidden());
    EXPECT_TRUE(nav->dismissOnPopToRoot());
}

TEST_F(WebControllersTest, TheSixPageActionsAndTheBarButton)
{
    Ref<VRWebNavController> nav = presentWebNav(false);
    FakeWebView& web = fakeOf(nav->webView());
    web.finishLoad();
    // domLoaded: the page shows, titled, with its bar button after a tenth of a second.
    EXPECT_FALSE(web.navigate(linkRequest("vudarovod://action/domLoaded?title=Page%201&barButton=Edit"), WebNavigationType::Other));
    m_loop.run(0.5);
    EXPECT_EQ(nav->webView()->alpha(), 1.0);
    ViewController* first = nav->topViewController();
    auto* firstPage = dynamic_cast<VRWebNavContentController*>(first);
    ASSERT_NE(firstPage, nullptr);
    EXPECT_EQ(first->title(), "Page 1");
    BarButtonItem* button = first->navigationItem().rightBarButtonItem();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->title(), "Edit");
    // Tapping it tells the page and turns Edit into Done and back.
    const struct {
        const char* title;
        BarButtonItemStyle style;
    } taps[] = {{"Done", BarButtonItemStyle::Done}, {"Edit", BarButtonItemStyle::Bordered}};
    for (const auto& tap : taps) {
        button->activate();
        EXPECT_EQ(web.evaluatedScripts().back(), "VR.tappedBarButton()");
        EXPECT_EQ(button->title(), tap.title);
        EXPECT_EQ(button->style(), tap.style);
    }
    // alert: its title and message, "%20" read as spaces.
    EXPECT_FALSE(web.navigate(linkRequest("vudarovod://action/alert?title=Hi%20there&message=Ok"), WebNavigationType::LinkClicked));
    ASSERT_NE(nav->lastAlert(), nullptr);
    EXPECT_EQ(nav->lastAlert()->title(), "Hi there");
    EXPECT_EQ(nav->lastAlert()->message(), "Ok");
    nav->lastAlert()->dismissWithClickedButtonIndex(0, false);
    // startLoading: the page freezes and a new one slides in, titled.
    EXPECT_FALSE(web.navigate(linkRequest("vudarovod://action/startLoading?title=Page%202"), WebNavigationType::Other));
    m_loop.run(1.0);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto* second = dynamic_cast<VRWebNavContentController*>(nav->topViewController());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->title(), "Page 2");
    EXPECT_EQ(nav->webView()->superview(), second->pageView());
    ASSERT_NE(firstPage->snapshotView(), nullptr);
    EXPECT_EQ(firstPage->snapshotView()->superview(), firstPage->pageView());
    EXPECT_EQ(nav->webView()->alpha(), 0.0);
    web.navigate(linkRequest(std::string(kApi) + "web/webnav/2"), WebNavigationType::Other);
    web.finishLoad();
    // An unknown action does nothing.
    EXPECT_FALSE(web.navigate(linkRequest("vudarovod://action/fly?to=moon"), WebNavigationType::LinkClicked));
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    // navPop: back to the first page, which is told to go back and shows its snapshot meanwhile.
    EXPECT_FALSE(web.navigate(linkRequest("vudarovod://action/navPop"), WebNavigationType::LinkClicked));
    m_loop.run(1.0);
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(web.evaluatedScripts().back(), "VR.goBack()");
    EXPECT_EQ(nav->webView()->superview(), firstPage->pageView());
    EXPECT_EQ(nav->webView()->alpha(), 0.0);
    EXPECT_EQ(firstPage->snapshotView()->superview(), firstPage->pageView());
    // dismissNavController: the root controller closes it.
    EXPECT_EQ(m_pRoot->currentModal(), nav.get());
    EXPECT_FALSE(web.navigate(linkRequest("vudarovod://action/dismissNavController"), WebNavigationType::LinkClicked));
    m_loop.run(1.0);
    EXPECT_EQ(m_pRoot->currentModal(), nullptr);
}

TEST_F(WebControllersTest, ControllerLinksPushNativeScreensWithTheirOptionsAndTheGlobalBarButton)
{
    Ref<VRWebNavController> nav = presentWebNav(false);
    FakeWebView& web = fakeOf(nav->webView());
    web.finishLoad();
    web.navigate(linkRequest("vudarovod://action/addBarButton?barButton=Edit"), WebNavigationType::LinkClicked);
    m_loop.run(0.5);
    BarButtonItem* global = nav->topViewController()->navigationItem().rightBarButtonItem();
    ASSERT_NE(global, nullptr);
    web.setAnswer("VR.flags.globalBarButton", "yes");
    EXPECT_FALSE(web.navigate(linkRequest("vudarovod://controller/WebTestProbe?colour=red"), WebNavigationType::LinkClicked));
    m_loop.run(1.0);
    auto* probe = dynamic_cast<WebTestProbeController*>(nav->topViewController());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->m_sColour, "red");
    EXPECT_EQ(probe->navigationItem().rightBarButtonItem(), global);
    // Not a screen, another host of the scheme: nothing.
    for (const char* url : {"vudarovod://controller/NoSuchScreen", "vudarovod://elsewhere/alert?title=x"}) {
        EXPECT_FALSE(web.navigate(linkRequest(url), WebNavigationType::LinkClicked)) << url;
        EXPECT_EQ(nav->viewControllers().size(), 2u) << url;
    }
    // Going back from a native screen does not tell the page.
    const size_t scripts = web.evaluatedScripts().size();
    nav->popViewControllerAnimated(true);
    m_loop.run(1.0);
    EXPECT_EQ(web.evaluatedScripts().size(), scripts);
}

TEST_F(WebControllersTest, GoingBackToTheSignedFirstPageSignsItAgain)
{
    Ref<VRWebNavController> nav = presentWebNav(false);
    FakeWebView& web = fakeOf(nav->webView());
    web.finishLoad();
    const UrlRequest signedFirst = web.loadedRequests()[0];
    EXPECT_FALSE(web.navigate(signedFirst, WebNavigationType::BackForward));
    ASSERT_EQ(web.loadedRequests().size(), 2u);
    const std::string& again = web.loadedRequests()[1].m_sUrl;
    EXPECT_EQ(again.rfind(std::string(kApi) + "pages/webnav?", 0), 0u) << again;
    EXPECT_TRUE(has(again, "orientation=1"));
    EXPECT_NE(again, signedFirst.m_sUrl);  // a new nonce and signature
    // An unsigned page is gone back to as it is.
    web.finishLoad();
    EXPECT_TRUE(web.navigate(linkRequest(std::string(kApi) + "web/webnav/1"), WebNavigationType::BackForward));
}

TEST_F(WebControllersTest, AFailedLoadAlertsAndAtTheFirstPageClosesWhenSetTo)
{
    for (const bool bDismiss : {false, true}) {
        SCOPED_TRACE(bDismiss);
        Ref<VRWebNavController> nav = presentWebNav(bDismiss);
        FakeWebView& web = fakeOf(nav->webView());
        web.failLoad(UrlError::make(UrlErrorCode::CannotConnectToHost));
        ASSERT_NE(nav->lastAlert(), nullptr);
        EXPECT_EQ(nav->lastAlert()->title(), "Failed to load");
        EXPECT_EQ(nav->lastAlert()->message(), "Sorry, but we had a problem displaying this screen.  Please try again soon.");
        nav->lastAlert()->dismissWithClickedButtonIndex(0, false);
        m_loop.run(1.0);
        EXPECT_EQ(m_pRoot->currentModal() == nullptr, bDismiss);
        m_pRoot->view()->removeFromSuperview();
    }
}

TEST_F(WebControllersTest, PoppingToTheRootDismissesWhenSetAndElsePopsToTheFirstPage)
{
    for (const bool bDismiss : {false, true}) {
        SCOPED_TRACE(bDismiss);
        Ref<VRWebNavController> nav = presentWebNav(bDismiss);
        FakeWebView& web = fakeOf(nav->webView());
        web.finishLoad();
        web.navigate(linkRequest("vudarovod://action/startLoading?title=Two"), WebNavigationType::Other);
        m_loop.run(1.0);
        ASSERT_EQ(nav->viewControllers().size(), 2u);
        nav->popToRootViewControllerAnimated(true);
        m_loop.run(1.0);
        EXPECT_EQ(m_pRoot->currentModal() == nullptr, bDismiss);
        EXPECT_EQ(nav->viewControllers().size(), bDismiss ? 2u : 1u);
        m_pRoot->view()->removeFromSuperview();
    }
}

TEST_F(WebControllersTest, PushURLStringAsksThePageWithTheAddressEscaped)
{
    Ref<VRWebNavController> nav = presentWebNav(false);
    FakeWebView& web = fakeOf(nav->webView());
    web.finishLoad();
    nav->pushURLString("/web/x?q='a'");
    EXPECT_EQ(web.evaluatedScripts().back(), "VR.navigateToUrl('https://api.vudarovod.example/web/x?q=\\'a\\'', {})");
}

// A page in the dashboard's frame shows whole: a 60-point red box at its top left is drawn 60
// points high and wide, just inside the frame's border, below the navigation bar. The web view
// was put into the frame's wrapper itself, over the whole area the frame draws its border on, so
// the border hid the page's top 8 points (the box showed 52 high) and its left 6.
TEST_F(WebControllersTest, APageInTheFrameShowsItsTopAndLeftEdge)
{
    vrtest::HeadlessScreen screen;
    if (!screen.isReady())
        GTEST_SKIP() << "no headless surface: " << screen.error();
    FakeUrlLoader urls(m_loop.loop());
    urls.setDefaultReply({200, {{"Content-Type", "text/html"}},
                          "<html><body style=\"margin:0;background:#ffffff\">"
                          "<div style=\"width:60px;height:60px;background:#ff0000\"></div></body></html>",
                          {}, {}});
    const ScopedWebParts parts(urls, [] { return Ref<WebView>(makeRef<HtmlWebView>()); });
    m_pWindow->setFrame({0, 0, 320, 480});
    Ref<VRFramedNavigationController> frame = makeRef<VRFramedNavigationController>();
    frame->pushViewController(makeRef<ViewController>().get(), false);
    frame->showInWindow(*m_pWindow);
    Ref<WebTestIntroController> page = makeRef<WebTestIntroController>();
    frame->pushViewController(page.get(), false);
    m_loop.run(1.0);
    HtmlWebView* htmlView = dynamic_cast<HtmlWebView*>(page->webView());
    ASSERT_NE(htmlView, nullptr);
    // The page is read and laid out on a layout thread: draw once its layout is back.
    for (int pass = 0; pass < 100 && (htmlView->isLoading() || htmlView->isLayingOut()); ++pass) {
        ASSERT_TRUE(HtmlWebView::awaitLayouts(60'000'000));
        m_loop.run(0.1);
    }
    ASSERT_FALSE(htmlView->isLoading());
    ASSERT_FALSE(htmlView->isLayingOut());
    const gl::Picture picture = screen.draw(*m_pWindow);
    // The red pixels' bounds.
    int left = picture.nWidth, top = picture.nHeight, right = -1, bottom = -1;
    for (int y = 0; y < picture.nHeight; ++y)
        for (int x = 0; x < picture.nWidth; ++x)
            if (vrtest::isNear(picture.at(x, y), 255, 0, 0, 8)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(right - left + 1, 60) << "the box's width as drawn";
    EXPECT_EQ(bottom - top + 1, 60) << "the box's height as drawn";
    const VREdgeInsets border = VRContentFrameView::getContentInsets();
    const Rect area = frame->frameView()->convertRectTo(frame->frameView()->bounds(), m_pWindow.get());
    EXPECT_EQ(left, static_cast<int>(area.origin.x + border.left));
    EXPECT_EQ(top, static_cast<int>(area.origin.y + border.top));
    EXPECT_GE(top, static_cast<int>(frame->navigationBar().frame().maxY())) << "below the bar";
    frame->removeFromWindow();
}

// A page that would keep every frame busy (a timer re-armed from an endless loop, a storm of
// intervals, a spinning animation loop, long native work of the engine's: a backtracking regular
// expression, a join of a sparse array, a sort as strings) never holds a frame for 100 ms of
// script time, and Back, tapped once the page has used a frame's whole time, has
// the page below on top in the next frame; the frames of the slide back stay short too.
TEST_F(WebControllersTest, ABusyPageNeverHoldsTheFrameAndBackAnswersInTheNextFrame)
{
    for (const testing_support::HostileScript& hostile : testing_support::hostileScripts()) {
        SCOPED_TRACE(hostile.name);
        testing_support::SteppingClock clock(hostile.nClockStepMicros);
        FakeUrlLoader urls(m_loop.loop());
        urls.setDefaultReply({200, {{"Content-Type", "text/html"}}, testing_support::hostilePage(hostile, "/elsewhere"), {}, {}});
        const ScopedWebParts parts(urls, [&clock] {
            Ref<HtmlWebView> view = makeRef<HtmlWebView>();
            view->setScriptClock(clock);
            return Ref<WebView>(view);
        });
        // Frames of the game on its virtual clock (the pages' readings and layouts under way come
        // back first): how much script time each took.
        std::vector<int64_t> spent;
        const auto frame = [&] {
            const int64_t before = clock.peek();
            EXPECT_TRUE(HtmlWebView::awaitLayouts(60'000'000));
            m_loop.frame();
            spent.push_back(clock.peek() - before);
        };
        Ref<WebTestIntroController> page = showIntro(0);
        ViewController* below = m_pStack->viewControllers().front().get();
        for (int i = 0; i < 2 || (spent.back() < HtmlWebView::kDefaultScriptBudget && i < 10); ++i)
            frame();
        EXPECT_GE(spent.back(), HtmlWebView::kDefaultScriptBudget) << "the page was busy";
        ASSERT_NE(dynamic_cast<HtmlWebView*>(page->webView()), nullptr);
        EXPECT_EQ(dynamic_cast<HtmlWebView*>(page->webView())->title(), "Busy");
        NavigationBar& bar = m_pStack->navigationBar();
        ASSERT_TRUE(bar.showsBackButton());
        const Point back = bar.leftButton()->convertPointTo({bar.leftButton()->bounds().midX(), bar.leftButton()->bounds().midY()}, m_pWindow.get());
        EXPECT_TRUE(m_pWindow->touchDown(back));
        EXPECT_TRUE(m_pWindow->touchUp(back));
        frame();
        EXPECT_EQ(m_pStack->topViewController(), below) << "Back answered in the next frame";
        for (int i = 0; i < 20; ++i)
            frame();
        EXPECT_EQ(page->view()->window(), nullptr) << "the page has slid away";
        for (size_t i = 0; i < spent.size(); ++i)
            EXPECT_LT(spent[i], 100'000) << "frame " << i;
        m_pStack->view()->removeFromSuperview();
        m_pStack = nullptr;
        page = nullptr;
    }
}

// The views of the tree that draw themselves and need it, drawn as the frame's compositor draws
// them (a web page's surface among them).
void drawViews(View& view)
{
    if (view.drawsContent() && view.needsDisplay())
        if (cairo_surface_t* drawn = view.renderContent())
            cairo_surface_destroy(drawn);
    for (const auto& sub : view.subviews())
        drawViews(*sub);
}

int64_t threadMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1'000;
}

// A page pushed and popped on the web navigation, as its "startLoading" and "navPop" do it, costs
// the frame thread within a fixed margin of a plain page's, a frame at a time: each takes the
// page's snapshot (the page left keeps showing it), and the frames go on drawing the page. A page
// of 90,000 runs of two faces in 1 px type, or of emoji, took its whole drawing in the frame of
// every push and pop, outside the frame's share.
TEST_F(WebControllersTest, PushingAndPoppingAPageCostsEachFrameNoMoreThanAPlainPagesWithinAMargin)
{
    m_pWindow->setFrame({0, 0, 320, 480});
    // The most the frame thread spent on a frame from the push to the end of the pop.
    const auto cost = [this](const std::string& body) {
        FakeUrlLoader urls(m_loop.loop());
        urls.setDefaultReply({200, {{"Content-Type", "text/html"}}, "<html><body style=\"margin:0\">" + body + "</body></html>", {}, {}});
        const ScopedWebParts parts(urls, [] { return Ref<WebView>(makeRef<HtmlWebView>()); });
        Ref<VRWebNavController> nav = presentWebNav(false);
        auto* web = dynamic_cast<HtmlWebView*>(nav->webView());
        EXPECT_NE(web, nullptr);
        if (web == nullptr)
            return int64_t{0};
        // A frame of the game on its virtual clock: the page's work off the thread comes back
        // first, and the views that need it are drawn. What it cost the frame thread.
        const auto frame = [&] {
            EXPECT_TRUE(HtmlWebView::awaitLayouts(60'000'000));
            const int64_t before = threadMicros();
            m_loop.frame();
            drawViews(*m_pWindow);
            return threadMicros() - before;
        };
        // Asked by the page itself, as the service's pages ask.
        const auto action = [&](const std::string& name) {
            web->stringByEvaluatingJavaScript("location.href = 'vudarovod://action/" + name + "'");
        };
        for (int i = 0; i < 200 && (web->isLoading() || web->isLayingOut()); ++i)
            frame();
        action("domLoaded?title=One");
        for (int i = 0; i < 30; ++i)
            frame();
        constexpr int kFrames = 30;
        int64_t most = 0;
        action("startLoading?title=Two");
        for (int i = 0; i < kFrames; ++i)
            most = std::max(most, frame());
        EXPECT_EQ(nav->viewControllers().size(), 2u);
        action("navPop");
        for (int i = 0; i < kFrames; ++i)
            most = std::max(most, frame());
        EXPECT_EQ(nav->viewControllers().size(), 1u);
        m_pRoot->dismissModal(false);
        m_loop.run(0.1);
        m_pRoot->view()->removeFromSuperview();
        m_pRoot = nullptr;
        m_screens.m_pRoot = nullptr;
        return most;
    };
    const int64_t plain = cost("<p>A plain paragraph of words, as an ordinary page has.</p>");
    // Some milliseconds of the frame thread a frame, as the web view's own drawing test allows.
    constexpr int64_t kFrameMarginMicros = 30'000;
    for (const std::string& letter : {testing_support::kHanLetter, testing_support::kGrinningFace}) {
        SCOPED_TRACE(letter);
        // A processor time read on a shared machine is the work's and what others cost the thread
        // besides, never less: a frame over the bound is measured again, the same pages, up to
        // three tries, and the least try taken.
        int64_t frame = cost(testing_support::runsOfTwoFaces(letter));
        for (int attempt = 1; attempt < 3 && frame > plain + kFrameMarginMicros; ++attempt)
            frame = std::min(frame, cost(testing_support::runsOfTwoFaces(letter)));
        EXPECT_LE(frame, plain + kFrameMarginMicros) << "the frame thread spent " << frame << " us on a frame, a plain page " << plain;
    }
}

} // namespace
