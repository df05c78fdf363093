// The login service's dialogs on the scripted web view: layout and the bounce, the login page
// and its success URL turned into a saved session through the proxy, cancelling, links opened
// outside, the title, load errors, rotation and the keyboard, the permission dialog's
// offline-access redirect, the feed dialog's post and the connect / disconnect button.
#include "FBLinkTestSupport.h"

#include "FBLink/Dialogs/FBLoginButton.h"
#include "FBLink/Dialogs/FBLoginDialog.h"
#include "FBLink/Dialogs/FBPermissionDialog.h"
#include "FBLink/Dialogs/FBStreamDialog.h"

#include "launcher/RecordingLauncher.h"
#include "notify/NotificationCenter.h"
#include "ui/Keyboard.h"
#include "ui/Screen.h"
#include "ui/StatusBar.h"
#include "ui/Window.h"
#include "ui/web/FakeWebView.h"
#include "ui/web/HtmlWebView.h"

#include "../../support/HostilePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using fbtest::Environment;
using fbtest::SessionRecorder;
using platform::ui::FakeWebView;
using platform::ui::Rect;
using platform::ui::WebNavigationType;

// Keeps each callback as one string, in order of arrival, so a test that compares the whole list
// also catches a callback too many or out of order.
class DialogRecorder final : public FBDialogDelegate {
public:
    void dialogDidSucceed(FBDialog&) override { events.push_back("succeeded"); }
    void dialogDidCancel(FBDialog&) override { events.push_back("cancelled"); }
    void dialogDidFailWithError(FBDialog&, const FBError& error) override
    {
        // The code is the number the error carries: 100 from a server's reply gives "failed 100",
        // a lost connection gives "failed -1009".
        events.push_back("failed " + std::to_string(error.m_nCode));
    }
    bool dialogShouldOpenURLInExternalBrowser(FBDialog&, const std::string& url) override
    {
        // The question is noted before it is answered, so a refused link leaves its entry too.
        events.push_back("open? " + url);
        return openOutside;
    }
    std::vector<std::string> events;
    bool openOutside = true;
};

// Only the URL is filled in; method, headers and body keep the defaults of the request type.
platform::UrlRequest requestFor(const std::string& url)
{
    platform::UrlRequest request;
    request.m_sUrl = url;
    return request;
}

// Where the session asks for its login. The replies scripted below are set for this address
// followed by "?auth_token=...&generate_session_secret=1", so they also pin the query the dialog
// has to build.
constexpr const char* kProxy = "http://api.vudarovod.example/fbconnect/get_session";

class FBDialogTest : public ::testing::Test {
protected:
    // The fake factory has to be in place before a dialog is built, because web() casts whatever
    // view the dialog was given. Orientation 1 is the upright starting point the tests turn away
    // from, and the session becomes the current one, which the login button picks up without being
    // handed it.
    void SetUp() override
    {
        FakeWebView::installFactory();
        m_pPreviousLauncher = platform::Launcher::install(&m_launcher);
        m_window->statusBar().setStatusBarOrientation(*m_window, 1, false);
        m_session = FBSession::sessionForApplication("app-key", kProxy, &m_sessionEvents);
        FBSession::setSession(m_session.get());
    }
    // Puts back what outlives the fixture: the launcher, which would otherwise point into a
    // destroyed member, the web view factory, and the size of the one main screen.
    void TearDown() override
    {
        m_session = nullptr;
        platform::Launcher::install(m_pPreviousLauncher);
        FakeWebView::uninstallFactory();
        platform::ui::Screen::main().resetSize();
    }

    // Valid only while the fake factory is installed. The busy page test installs another factory
    // and therefore casts the view itself, with dynamic_cast.
    FakeWebView& web(FBDialog& dialog) { return static_cast<FakeWebView&>(dialog.webView()); }

    // The delegate is set before the dialog is shown, so nothing the showing sets off can be
    // missed. The returned reference keeps the dialog alive after it leaves its window, which lets
    // a test check that its superview is gone.
    platform::Ref<FBLoginDialog> showLogin()
    {
        platform::Ref<FBLoginDialog> dialog = platform::makeRef<FBLoginDialog>(m_session.get());
        dialog->setDelegate(&m_dialogEvents);
        dialog->showInWindow(*m_window);
        return dialog;
    }

    // Declared first, so it is built before the window and the session and destroyed after them.
    Environment m_environment;
    platform::Ref<platform::ui::Window> m_window = platform::makeRef<platform::ui::Window>();
    platform::RecordingLauncher m_launcher;
    platform::Launcher* m_pPreviousLauncher = nullptr;
    // Both recorders are declared before the session, so they outlive it; the session was given a
    // pointer to this one.
    SessionRecorder m_sessionEvents;
    DialogRecorder m_dialogEvents;
    platform::Ref<FBSession> m_session;
};

TEST_F(FBDialogTest, TheDialogFillsTheApplicationFrameAndLaysOutItsTitleBarAboveTheWebView)
{
    platform::Ref<FBLoginDialog> dialog = showLogin();
    EXPECT_EQ(dialog->superview(), m_window.get());
    EXPECT_EQ(dialog->title(), "Connect to Facebook");
    // The status bar hidden: the application frame is the whole 320 x 480 screen.
    EXPECT_EQ(dialog->bounds().size.width, 300);
    // The dialog keeps 10 points clear on each side of the frame: 320 - 20 = 300 wide and 480 - 20
    // = 460 high, centred at (160, 240).
    EXPECT_EQ(dialog->bounds().size.height, 460);
    EXPECT_EQ(dialog->center().x, 160);
    EXPECT_EQ(dialog->center().y, 240);
    // The title's height depends on the font, so it is read from the label and the rest of the
    // layout is expressed in it.
    const double t = dialog->titleLabel().frame().size.height;
    const platform::ui::Size icon = dialog->iconView().frame().size;
    EXPECT_EQ(icon.width, 16);
    // The icon starts at 18 and is 16 wide, so the title at 42 leaves a gap of 8 after it.
    EXPECT_EQ(dialog->titleLabel().frame().origin.x, icon.width + 26);
    EXPECT_EQ(dialog->titleLabel().frame().origin.y, 10);
    EXPECT_EQ(dialog->iconView().frame().origin.x, 18);
    // The icon is centred on the title's height and rounded down to a whole point.
    EXPECT_EQ(dialog->iconView().frame().origin.y, 10 + std::floor(t / 2 - icon.height / 2));
    // A square as high as the title, whose right edge falls at 290, which is 10 inside the dialog.
    EXPECT_EQ(dialog->closeButton().frame(), (Rect{300 - (t + 10), 10, t, t}));
    // The page starts right under the title and stops 11 short of the left, right and bottom
    // edges: 11 + 278 = 289 of 300, and 10 + t + 460 - (t + 21) = 449 of 460.
    EXPECT_EQ(dialog->webView().frame(), (Rect{11, 10 + t, 278, 460 - (t + 21)}));
    EXPECT_TRUE(dialog->spinner().isAnimating());

    // Landscape with the status bar shown: the frame turns, a quarter turn for orientation 3.
    m_window->statusBar().setStatusBarHidden(*m_window, false, false);
    m_window->statusBar().setStatusBarOrientation(*m_window, 3, false);
    // The dialog measures itself against the new frame here. The status bar takes 20 of the 480,
    // leaving 460, so the turned dialog is 460 - 20 = 440 wide and 320 - 20 = 300 high. Its centre
    // moves down to 20 + 460 / 2 = 250.
    dialog->sizeToFitOrientation(true);
    EXPECT_EQ(dialog->bounds().size.width, 440);
    EXPECT_EQ(dialog->bounds().size.height, 300);
    EXPECT_EQ(dialog->center().y, 250);
    // In a rotation b is the sine of the angle and a the cosine, so one entry tells the turns
    // apart: b is 1 at a quarter turn and -1 at three quarters, and a is -1 at a half turn.
    EXPECT_NEAR(dialog->transform().b, 1.0, 1e-9);  // pi / 2
    EXPECT_EQ(dialog->orientation(), 3);
    m_window->statusBar().setStatusBarOrientation(*m_window, 4, false);
    // Only the computed transform is asked for from here on; it follows the window's current
    // status bar without the dialog being laid out again.
    EXPECT_NEAR(dialog->transformForOrientation().b, -1.0, 1e-9);  // 3 pi / 2
    m_window->statusBar().setStatusBarOrientation(*m_window, 2, false);
    EXPECT_NEAR(dialog->transformForOrientation().a, -1.0, 1e-9);  // a half turn
}

// A window that goes while the dialog in it is still growing in takes the dialog out of it: the
// rest of the bounce turns the dialog for the host's orientation (none here: upright), never for
// the window that is gone.
TEST_F(FBDialogTest, ADialogWhoseWindowGoesWhileItGrowsInFinishesUpright)
{
    platform::Ref<platform::ui::Window> window = platform::makeRef<platform::ui::Window>();
    window->statusBar().setStatusBarOrientation(*window, 3, false);
    platform::Ref<FBLoginDialog> dialog = platform::makeRef<FBLoginDialog>(m_session.get());
    dialog->showInWindow(*window);
    // transform() already holds the value the running stage is heading for, while
    // presentationTransform() would give what is on screen. The sine of a quarter turn, 1, times
    // the scale 1.1 gives 1.1.
    EXPECT_NEAR(dialog->transform().b, 1.1, 1e-9);  // growing to a quarter turn, 1.1 times
    // The test's reference was what kept the window alive. The dialog survives through its own
    // reference and finds itself without a superview.
    window = nullptr;
    EXPECT_EQ(dialog->superview(), nullptr);
    // The three stages of the bounce, advanced one at a time so that each one ends before the next
    // is timed.
    for (int millis : {200, 150, 150})
        m_environment.advance(millis);
    // The orientation noted when the dialog was shown stays at 3; only the transform goes upright,
    // with cosine 1 and sine 0.
    EXPECT_EQ(dialog->orientation(), 3);
    EXPECT_NEAR(dialog->transform().a, 1.0, 1e-9);
    EXPECT_NEAR(dialog->transform().b, 0.0, 1e-9);
}

TEST_F(FBDialogTest, TheDialogGrowsInWithABounceOfPointTwoPointFifteenAndPointFifteenSeconds)
{
    platform::Ref<FBLoginDialog> dialog = showLogin();
    // The dialog starts almost invisible at a thousandth of its size, overshoots to 1.1, falls
    // back to 0.9 and settles at 1. Upright, the a entry is the scale itself.
    EXPECT_NEAR(dialog->presentationTransform().a, 0.001, 1e-6);
    m_environment.advance(200);
    EXPECT_NEAR(dialog->presentationTransform().a, 1.1, 1e-6);
    m_environment.advance(150);
    EXPECT_NEAR(dialog->presentationTransform().a, 0.9, 1e-6);
    m_environment.advance(150);
    EXPECT_NEAR(dialog->presentationTransform().a, 1.0, 1e-6);
    EXPECT_TRUE(dialog->transform().isIdentity());
}

TEST_F(FBDialogTest, TheLoginPageIsLoadedWithItsParametersAndTheTestCookie)
{
    platform::Ref<FBLoginDialog> dialog = showLogin();
    // An assertion that stops the test, since the next line indexes the list.
    ASSERT_EQ(web(*dialog).loadedRequests().size(), 1u);
    const platform::UrlRequest& loaded = web(*dialog).loadedRequests()[0];
    EXPECT_EQ(loaded.m_sMethod, "GET");
    // The parameters come out in alphabetical order of their names, and the "://" in the value of
    // next is left unescaped.
    EXPECT_EQ(loaded.m_sUrl, "http://www.fblink.example/login.php?api_key=app-key&connect_display=touch&fbconnect=1"
                             "&next=fbconnect://success");
    EXPECT_EQ(dialog->loadingURL(), loaded.m_sUrl);
    const std::vector<platform::Cookie> cookies =
        platform::CookieStore::shared().cookiesForUrl("http://www.fblink.example/login.php");
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].m_sName + "=" + cookies[0].m_sValue, "test_cookie=1");
    EXPECT_EQ(cookies[0].m_sPath, "/");

    // Values are escaped as URLs escape them; reserved characters stay.
    EXPECT_EQ(FBDialog::generateURL("http://h/p", {{"a", "x y\"%\xc3\xa9"}, {"b", "c&d=e+f/g:h"}}),
              "http://h/p?a=x%20y%22%25%C3%A9&b=c&d=e+f/g:h");
    // Without parameters there is no question mark either.
    EXPECT_EQ(FBDialog::generateURL("http://h/p", {}), "http://h/p");
}

TEST_F(FBDialogTest, ASuccessTokenBecomesASavedSessionThroughTheProxy)
{
    // The uid does not fit in 32 bits, so a user number cut short on the way would show up in the
    // login event below.
    m_environment.m_urls.setReply(std::string(kProxy) + "?auth_token=tok-7&generate_session_secret=1",
                                  {200, {}, "<auth_getSession_response><session_key>sk-7</session_key><uid>100001234567"
                                            "</uid><expires>1893456123</expires><secret>ss-7</secret>"
                                            "</auth_getSession_response>"});
    platform::Ref<FBLoginDialog> dialog = showLogin();
    // The login form's answer redirects to the success URL: not loaded, the token read.
    EXPECT_FALSE(web(*dialog).redirect(requestFor("fbconnect://success?auth_token=tok-7&other=1")));
    // The session request lives from the redirect until its reply has been handled. The pump
    // delivers that reply, and afterwards the dialog holds no request any more.
    ASSERT_NE(dialog->getSessionRequest(), nullptr);
    m_environment.pump();
    EXPECT_EQ(dialog->getSessionRequest(), nullptr);
    // Exactly one login and one success: the session tells its own delegate and the dialog tells
    // the dialog's, each once.
    EXPECT_EQ(m_sessionEvents.events, (std::vector<std::string>{"login 100001234567"}));
    EXPECT_EQ(m_dialogEvents.events, (std::vector<std::string>{"succeeded"}));
    EXPECT_TRUE(m_session->isConnected());
    EXPECT_EQ(m_session->sessionKey(), "sk-7");
    EXPECT_EQ(m_session->sessionSecret(), "ss-7");
    // The expiry is kept to the second (a single-precision number would be minutes off).
    ASSERT_TRUE(m_session->expirationDate().has_value());
    // Near this value single-precision numbers lie 128 apart, so one of them would turn 1893456123
    // into 1893456128. The odd seconds are there to make such a loss visible.
    EXPECT_EQ(*m_session->expirationDate(), 1893456123.0);
    EXPECT_EQ(m_environment.m_defaults.string("FBSessionKey"), "sk-7");
    // Closing takes the focus off the page's input field; this is the last script the page is
    // given.
    EXPECT_EQ(web(*dialog).evaluatedScripts().back(), "email.blur();");
    m_environment.advance(300);  // the fade
    EXPECT_EQ(dialog->superview(), nullptr);
}

TEST_F(FBDialogTest, ASessionWithTheApplicationSecretAsksTheRestServerAndAFailureClosesWithTheError)
{
    // This session has no delegate, so the outcome is read from the dialog's events and the
    // session's own state.
    platform::Ref<FBSession> session = FBSession::sessionForApplicationWithSecret("app-key", "app-secret", nullptr);
    m_environment.m_urls.setReply("http://api.fblink.example/restserver.php",
                                  {200, {}, "<error_response><error_code>100</error_code><error_msg>Invalid parameter"
                                            "</error_msg></error_response>"});
    platform::Ref<FBLoginDialog> dialog = platform::makeRef<FBLoginDialog>(session.get());
    dialog->setDelegate(&m_dialogEvents);
    dialog->showInWindow(*m_window);
    // A redirect answers the load under way, so it counts although no page has finished. A success
    // link fired by navigate() has to come from a login page already shown.
    web(*dialog).redirect(requestFor("fbconnect://success?auth_token=t"));
    ASSERT_EQ(m_environment.m_urls.requests().size(), 1u);
    const std::string& body = m_environment.m_urls.requests()[0].m_sBody;
    EXPECT_NE(body.find("facebook.auth.getSession"), std::string::npos);
    // One part of a multipart body: the name, an empty line, then the value closed by a line
    // break. Matching through that break proves the value is "t" and nothing longer.
    EXPECT_NE(body.find("name=\"auth_token\"\r\n\r\nt\r\n"), std::string::npos);
    EXPECT_EQ(body.find("generate_session_secret"), std::string::npos);  // the application has its secret
    m_environment.pump();
    // The HTTP status was 200; the failure and its code come from the error reply in the body.
    EXPECT_EQ(m_dialogEvents.events, (std::vector<std::string>{"failed 100"}));
    EXPECT_FALSE(session->isConnected());
}

TEST_F(FBDialogTest, ASuccessWithoutATokenLeavesTheDialogOpen)
{
    platform::Ref<FBLoginDialog> dialog = showLogin();
    // With the login page shown, the links below come from a page that is allowed to end the
    // dialog. What stops them is the missing token and not the rule about foreign pages.
    web(*dialog).finishLoad();
    // No query at all, a token that is empty, and a query holding only another parameter.
    for (const char* url : {"fbconnect://success", "fbconnect://success?auth_token=", "fbconnect://success?x=1"})
        EXPECT_FALSE(web(*dialog).navigate(requestFor(url), WebNavigationType::Other)) << url;
    EXPECT_EQ(dialog->getSessionRequest(), nullptr);
    EXPECT_TRUE(m_environment.m_urls.requests().empty());
    EXPECT_TRUE(m_dialogEvents.events.empty());
    EXPECT_EQ(dialog->superview(), m_window.get());
}

// Only the login service's own pages may end the dialog: a page of another host (or none, while
// the first page loads) that fires the success link with a token of its own is not heard, even
// while a page of the login service is loading.
TEST_F(FBDialogTest, OnlyTheLoginServicesPagesEndTheDialog)
{
    platform::Ref<FBLoginDialog> dialog = showLogin();
    // navigate() returns false for a success link whether it is heard or ignored, since it is not
    // a page to load. The proof that it was ignored is therefore at the end: no request, no event,
    // and the dialog still in its window.
    FakeWebView& view = web(*dialog);
    const std::string token = "fbconnect://success?auth_token=theirs";
    EXPECT_FALSE(view.navigate(requestFor(token), WebNavigationType::Other)) << "nothing shown yet";
    view.finishLoad();
    EXPECT_TRUE(view.navigate(requestFor("http://elsewhere.example/r"), WebNavigationType::Other));
    // Finishing the load makes the other host's page the one on show. The login page requested
    // next is never finished, so the two links after it still come from the other host.
    view.finishLoad();
    EXPECT_TRUE(view.navigate(requestFor("http://www.fblink.example/login.php"), WebNavigationType::Other));
    EXPECT_FALSE(view.navigate(requestFor(token), WebNavigationType::Other));
    // The cancel link is held to the same rule as the success link.
    EXPECT_FALSE(view.navigate(requestFor("fbconnect:cancel"), WebNavigationType::LinkClicked));
    EXPECT_EQ(dialog->getSessionRequest(), nullptr);
    EXPECT_TRUE(m_environment.m_urls.requests().empty());
    EXPECT_TRUE(m_dialogEvents.events.empty());
    EXPECT_EQ(dialog->superview(), m_window.get());
}

// A session reply that is not a session fails the dialog with an error: a status that is not
// 2xx (whatever its body), a page that is not the reply (even one holding a user and a key),
// another reply, a reply that reports an error beside its session, a reply without a user or its
// key. Nothing is saved and nobody is logged in.
TEST_F(FBDialogTest, AReplyThatIsNotASessionFailsTheDialogAndSavesNothing)
{
    const auto wrapped = [](const std::string& fields) {
        return "<auth_getSession_response>" + fields + "</auth_getSession_response>";
    };
    // With a status of 200 this would be a good login, so the row that uses it differs from a
    // success in its status alone.
    const char* sessionReply = "<auth_getSession_response><session_key>sk-7</session_key><uid>100001234567</uid>"
                               "<expires>0</expires></auth_getSession_response>";
    struct Case {
        const char* what;
        int status;
        std::string body;
    };
    // Nearly all the rows carry a session key or a uid that could be picked up by mistake, and
    // differ from a valid reply in one respect: the status, the root element, an error beside the
    // fields, the list attribute, or a missing or unusable field.
    const Case cases[] = {
        {"a 500 with a session in it", 500, sessionReply},
        {"a 404", 404, "<html><body>Not found</body></html>"},
        {"a page", 200, "<html><head><title>Sign in</title></head><body><p>Welcome</p></body></html>"},
        {"a page holding a session", 200, "<html><session_key>sk-7</session_key><uid>100001234567</uid></html>"},
        {"another reply holding a session", 200,
         "<users_getInfo_response><session_key>sk-7</session_key><uid>100001234567</uid></users_getInfo_response>"},
        {"an error code beside the session", 200,
         "<auth_getSession_response><session_key>sk-7</session_key><uid>100001234567</uid>"
         "<error_code>102</error_code><error_msg>Session key invalid</error_msg></auth_getSession_response>"},
        {"an error reply beside the session", 200,
         "<auth_getSession_response><session_key>sk-7</session_key><uid>100001234567</uid>"
         "<error_response><error_code>102</error_code></error_response></auth_getSession_response>"},
        {"a list of sessions", 200,
         "<auth_getSession_response list=\"true\"><session_key>sk-7</session_key><uid>100001234567</uid>"
         "</auth_getSession_response>"},
        {"uid 0", 200, wrapped("<session_key>sk-7</session_key><uid>0</uid><expires>0</expires>")},
        {"no uid", 200, wrapped("<session_key>sk-7</session_key><expires>0</expires>")},
        {"a uid that is not a number", 200, wrapped("<session_key>sk-7</session_key><uid>me</uid>")},
        {"no session key", 200, wrapped("<uid>100001234567</uid><expires>0</expires>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each reply meets a session, saved defaults, a clock and a window of its own: a reply
        // taken for a session by mistake fails its own row only, never the rows after it.
        fbtest::Environment environment;
        // The recorders are declared before the session and the dialog of the row, so they outlive
        // both.
        SessionRecorder sessionEvents;
        DialogRecorder dialogEvents;
        platform::Ref<FBSession> session = FBSession::sessionForApplication("app-key", kProxy, &sessionEvents);
        FBSession::setSession(session.get());
        platform::Ref<platform::ui::Window> window = platform::makeRef<platform::ui::Window>();
        window->statusBar().setStatusBarOrientation(*window, 1, false);
        environment.m_urls.setReply(std::string(kProxy) + "?auth_token=tok-7&generate_session_secret=1",
                                    {c.status, {}, c.body});
        platform::Ref<FBLoginDialog> dialog = platform::makeRef<FBLoginDialog>(session.get());
        dialog->setDelegate(&dialogEvents);
        dialog->showInWindow(*window);
        EXPECT_FALSE(web(*dialog).redirect(requestFor("fbconnect://success?auth_token=tok-7")));
        environment.pump();
        EXPECT_EQ(dialogEvents.events.size(), 1u);  // and the next rows still run when it is not
        if (!dialogEvents.events.empty()) {
            // Only the prefix is compared, because the rows fail for different reasons and the
            // code is not the point here.
            EXPECT_EQ(dialogEvents.events[0].rfind("failed ", 0), 0u) << dialogEvents.events[0];
        }
        EXPECT_FALSE(session->isConnected());
        EXPECT_EQ(session->uid(), 0u);
        // The saved values must be absent, not merely empty or zero.
        EXPECT_FALSE(environment.m_defaults.string("FBSessionKey").value().has_value());
        EXPECT_FALSE(environment.m_defaults.object("FBUserId").value().has_value());
        // Counts the one event that must not occur and leaves room for others the session may
        // report about a failed login.
        EXPECT_EQ(std::count(sessionEvents.events.begin(), sessionEvents.events.end(), "login 100001234567"), 0);
        environment.advance(300);
        EXPECT_EQ(dialog->superview(), nullptr);
        // Takes the dialog out even if the expectation above failed, before the row's window and
        // environment go.
        dialog->removeFromSuperview();
    }
    // The current session was replaced in every row, and the last row's session is gone by now.
    FBSession::setSession(m_session.get());
    platform::ui::setUiClock(&m_environment.m_clock); // the rows' environments cleared it as they went
}

TEST_F(FBDialogTest, CancellingClosesWithoutSuccessAndTellsTheSessionThatNoLoginHappened)
{
    platform::Ref<FBLoginDialog> dialog = showLogin();
    // The cancel link is heard only from a login page on show, so the load has to finish first.
    web(*dialog).finishLoad();
    EXPECT_FALSE(web(*dialog).navigate(requestFor("fbconnect:cancel"), WebNavigationType::LinkClicked));
    EXPECT_EQ(m_dialogEvents.events, (std::vector<std::string>{"cancelled"}));
    EXPECT_EQ(m_sessionEvents.events, (std::vector<std::string>{"not login"}));
    // Half of the 0.3 second fade: 1 - 150 / 300 = 0.5. The dialog stays in its window until the
    // second half has run as well.
    m_environment.advance(150);
    EXPECT_NEAR(dialog->presentationAlpha(), 0.5, 0.05);
    m_environment.advance(150);
    EXPECT_EQ(dialog->superview(), nullptr);

    // The close button does the same.
    platform::Ref<FBLoginDialog> second = showLogin();
    second->closeButton().sendActionsForControlEvents(platform::ui::TouchUpInside);
    EXPECT_EQ(m_dialogEvents.events.back(), "cancelled");
}

TEST_F(FBDialogTest, LinksElsewhereOpenOutsideUnlessTheDelegateRefusesThem)
{
    platform::Ref<FBLoginDialog> dialog = showLogin();
    FakeWebView& view = web(*dialog);
    // The page's own URL and navigations that are not followed links stay inside.
    EXPECT_TRUE(view.navigate(requestFor(*dialog->loadingURL()), WebNavigationType::LinkClicked));
    // Being elsewhere is not enough to send a URL outside; it also has to be a followed link. A
    // submitted form and a navigation of type Other load in the dialog, even the one to another
    // host.
    EXPECT_TRUE(view.navigate(requestFor("http://www.fblink.example/login.php"), WebNavigationType::FormSubmitted));
    EXPECT_TRUE(view.navigate(requestFor("http://elsewhere.example/r"), WebNavigationType::Other));
    EXPECT_TRUE(m_launcher.getOpened().empty());

    EXPECT_FALSE(view.navigate(requestFor("http://elsewhere.example/help"), WebNavigationType::LinkClicked));
    // The delegate agrees by default, so the link goes to the launcher, and false keeps it from
    // loading in the dialog too.
    EXPECT_EQ(m_launcher.getOpened(), (std::vector<std::string>{"http://elsewhere.example/help"}));
    m_dialogEvents.openOutside = false;
    // A refused link goes nowhere: it is not loaded inside, and the launcher's list keeps its
    // single entry.
    EXPECT_FALSE(view.navigate(requestFor("http://elsewhere.example/terms"), WebNavigationType::LinkClicked));
    EXPECT_EQ(m_launcher.getOpened().size(), 1u);
    EXPECT_EQ(m_dialogEvents.events.back(), "open? http://elsewhere.example/terms");
}

TEST_F(FBDialogTest, AFinishedPageGivesTheTitleAndItsOrientationAndLoadErrorsClose)
{
    platform::Ref<FBLoginDialog> dialog = showLogin();
    FakeWebView& view = web(*dialog);
    // The answer has to be ready before the load finishes, because that is when the dialog asks
    // the page for its title.
    view.setAnswer("document.title", "Log in");
    view.finishLoad();
    EXPECT_EQ(dialog->title(), "Log in");
    EXPECT_FALSE(dialog->spinner().isAnimating());
    EXPECT_TRUE(dialog->spinner().isHidden());
    // Upright is told to the page by removing the attribute, not by setting one.
    EXPECT_EQ(view.evaluatedScripts().back(), "document.body.removeAttribute('orientation');");

    // A refused navigation under way (102) and a replaced load (-999) are no errors.
    view.navigate(requestFor("http://www.fblink.example/next"), WebNavigationType::Other);
    // Each failure needs a load under way, hence the fresh navigation before every one. This code
    // counts together with its domain, which is the web view's and not the URL loader's.
    view.failLoad({platform::ui::WebError::kDomain, platform::ui::WebError::kFrameLoadInterrupted, "interrupted"});
    view.navigate(requestFor("http://www.fblink.example/next"), WebNavigationType::Other);
    view.failLoad(platform::UrlError::make(platform::UrlErrorCode::Cancelled));
    EXPECT_TRUE(m_dialogEvents.events.empty());
    view.navigate(requestFor("http://www.fblink.example/next"), WebNavigationType::Other);
    view.failLoad(platform::UrlError::make(platform::UrlErrorCode::NotConnectedToInternet));
    // The list was empty up to here, so the single entry belongs to the lost connection.
    EXPECT_EQ(m_dialogEvents.events, (std::vector<std::string>{"failed -1009"}));
}

TEST_F(FBDialogTest, InLandscapeTheKeyboardStretchesTheWebViewAndRotationWaitsForItToGo)
{
    m_window->statusBar().setStatusBarOrientation(*m_window, 3, false);
    platform::Ref<FBLoginDialog> dialog = showLogin();
    // Past the half second of the bounce, so the dialog is at rest before its frames are taken as
    // the reference.
    m_environment.advance(600);
    const Rect page = dialog->webView().frame();
    const double t = dialog->titleLabel().frame().size.height;
    platform::NotificationCenter& centre = platform::NotificationCenter::defaultCenter();
    centre.post(platform::ui::KEYBOARD_WILL_SHOW_NOTIFICATION);
    m_environment.pump();
    EXPECT_TRUE(dialog->isShowingKeyboard());
    // The page grows by the same amount on opposite sides: 20 to the left and right, 20 + t up and
    // down, so its centre stays put. A page that began right under the title, at 10 + t, now
    // begins at -10 and covers the title bar.
    EXPECT_EQ(dialog->webView().frame(), (Rect{page.origin.x - 20, page.origin.y - (20 + t), page.size.width + 40,
                                               page.size.height + 2 * (20 + t)}));

    // A rotation while the keyboard shows is ignored.
    m_window->statusBar().setStatusBarOrientation(*m_window, 1, false);
    centre.post(FBDialog::kDeviceOrientationNotification);
    m_environment.pump();
    EXPECT_EQ(dialog->orientation(), 3);

    // The window is turned back before the keyboard goes, so that hiding it leaves no rotation to
    // catch up with and the page must return to exactly the frame it had.
    m_window->statusBar().setStatusBarOrientation(*m_window, 3, false);
    centre.post(platform::ui::KEYBOARD_WILL_HIDE_NOTIFICATION);
    m_environment.pump();
    EXPECT_FALSE(dialog->isShowingKeyboard());
    EXPECT_EQ(dialog->webView().frame(), page);

    // Without the keyboard the rotation is followed: the page is told, the dialog turns.
    m_window->statusBar().setStatusBarOrientation(*m_window, 1, false);
    centre.post(FBDialog::kDeviceOrientationNotification);
    m_environment.pump();
    EXPECT_EQ(web(*dialog).evaluatedScripts().back(), "document.body.removeAttribute('orientation');");
    EXPECT_EQ(dialog->orientation(), 1);
    EXPECT_TRUE(dialog->transform().isIdentity());
}

TEST_F(FBDialogTest, OfflineAccessLeadsFromThePermissionPageIntoALogin)
{
    // The permission page's URL carries the session's key, so the session needs one before the
    // dialog is shown.
    m_session->begin(7, "sk", "ss", std::nullopt);
    platform::Ref<FBPermissionDialog> dialog = platform::makeRef<FBPermissionDialog>(m_session.get());
    dialog->setPermission("offline_access");
    dialog->setDelegate(&m_dialogEvents);
    dialog->showInWindow(*m_window);
    ASSERT_EQ(web(*dialog).loadedRequests().size(), 1u);
    EXPECT_EQ(web(*dialog).loadedRequests()[0].m_sUrl,
              "http://www.fblink.example/connect/prompt_permission.php?api_key=app-key&cancel=fbconnect:cancel"
              "&display=touch&ext_perm=offline_access&next=fbconnect:success&session_key=sk");
    web(*dialog).finishLoad();
    EXPECT_FALSE(web(*dialog).navigate(requestFor("fbconnect:success"), WebNavigationType::LinkClicked));
    // Right after the success link nothing has been loaded yet; the login page waits for the
    // clock.
    EXPECT_EQ(web(*dialog).loadedRequests().size(), 1u);
    m_environment.advance(10);  // 0.01 s later the login page replaces it
    ASSERT_EQ(web(*dialog).loadedRequests().size(), 2u);
    EXPECT_NE(web(*dialog).loadedRequests()[1].m_sUrl.find("/login.php?"), std::string::npos);
    // Permission alone is not reported as success. The delegate hears of it once, after the login
    // that follows.
    EXPECT_TRUE(m_dialogEvents.events.empty());

    m_environment.m_urls.setReply(std::string(kProxy) + "?auth_token=tok-9&generate_session_secret=1",
                                  {200, {}, "<auth_getSession_response><session_key>sk-9</session_key><uid>9</uid>"
                                            "<expires>0</expires></auth_getSession_response>"});
    // The login page is still loading, so its answer comes as a redirect.
    web(*dialog).redirect(requestFor("fbconnect://success?auth_token=tok-9"));
    m_environment.pump();
    EXPECT_EQ(m_dialogEvents.events, (std::vector<std::string>{"succeeded"}));
    // The new login replaces the key "sk" the session began with.
    EXPECT_EQ(m_session->sessionKey(), "sk-9");
    EXPECT_FALSE(m_session->expirationDate().has_value());  // 0: a session that does not expire
}

TEST_F(FBDialogTest, AnyOtherPermissionClosesOnSuccess)
{
    platform::Ref<FBPermissionDialog> dialog = platform::makeRef<FBPermissionDialog>(m_session.get());
    dialog->setPermission("publish_stream");
    dialog->setDelegate(&m_dialogEvents);
    dialog->showInWindow(*m_window);
    web(*dialog).finishLoad();
    EXPECT_FALSE(web(*dialog).navigate(requestFor("fbconnect:success"), WebNavigationType::LinkClicked));
    EXPECT_EQ(m_dialogEvents.events, (std::vector<std::string>{"succeeded"}));
    // The same wait after which offline access would have loaded the login page; here the list
    // stays at one.
    m_environment.advance(10);
    EXPECT_EQ(web(*dialog).loadedRequests().size(), 1u);
}

TEST_F(FBDialogTest, TheFeedDialogPostsItsStoryAsAMultipartBody)
{
    m_session->begin(7, "sk", std::nullopt, std::nullopt);
    platform::Ref<FBStreamDialog> dialog = platform::makeRef<FBStreamDialog>(m_session.get());
    dialog->m_sUserMessagePrompt = "Tell your friends";
    dialog->showInWindow(*m_window);
    ASSERT_EQ(web(*dialog).loadedRequests().size(), 1u);
    const platform::UrlRequest& sent = web(*dialog).loadedRequests()[0];
    EXPECT_EQ(sent.m_sMethod, "POST");
    EXPECT_EQ(sent.m_sUrl, "http://www.fblink.example/connect/prompt_feed.php?display=touch");
    EXPECT_EQ(*sent.header("Content-Type"), "multipart/form-data; boundary=7u0awVbx9vVYgOwvXownRmQdAgPQqqZJRcxx4g0v");
    // Each part is searched for on its own, so their order is left open. The attachment that was
    // never set is still sent, as a part with an empty value.
    for (const char* part : {"name=\"api_key\"\r\n\r\napp-key\r\n", "name=\"session_key\"\r\n\r\nsk\r\n",
                             "name=\"preview\"\r\n\r\n1\r\n", "name=\"callback\"\r\n\r\nfbconnect:success\r\n",
                             "name=\"cancel\"\r\n\r\nfbconnect:cancel\r\n", "name=\"attachment\"\r\n\r\n\r\n",
                             "name=\"user_message_prompt\"\r\n\r\nTell your friends\r\n"})
        EXPECT_NE(sent.m_sBody.find(part), std::string::npos) << part;
}

TEST_F(FBDialogTest, TheButtonShowsTheSessionsStateAndConnectsOrDisconnects)
{
    platform::Ref<FBLoginButton> button = FBLoginButton::withFrame({});
    // The button was given no session and took the current one, set in SetUp.
    EXPECT_EQ(button->session(), m_session.get());
    EXPECT_EQ(button->imageName(), "FBLink.bundle/images/login.png");
    EXPECT_EQ(button->accessibilityLabel(), "Connect to Facebook");
    EXPECT_EQ(button->accessibilityTraits(), FBLoginButton::kTraitButton | FBLoginButton::kTraitImage);
    button->setStyle(FBLoginButton::Wide);
    EXPECT_EQ(button->imageName(), "FBLink.bundle/images/login2.png");
    button->setHighlighted(true);
    EXPECT_EQ(button->imageName(), "FBLink.bundle/images/login2_down.png");
    button->setHighlighted(false);

    // A tap while not connected opens a login dialog over the button's window.
    m_window->addSubview(button.get());
    button->sendActionsForControlEvents(platform::ui::TouchUpInside);
    // One web view in all: the button needs none itself, and the tap opened a single dialog.
    ASSERT_EQ(FakeWebView::made().size(), 1u);
    EXPECT_NE(FakeWebView::made()[0]->loadedRequests()[0].m_sUrl.find("/login.php?"), std::string::npos);

    // The session logs in: the button follows; a tap logs out.
    m_session->begin(7, "sk", std::nullopt, std::nullopt);
    m_session->resume();
    EXPECT_EQ(button->imageName(), "FBLink.bundle/images/logout.png");
    EXPECT_EQ(button->accessibilityLabel(), "Disconnect from Facebook");
    button->sendActionsForControlEvents(platform::ui::TouchUpInside);
    EXPECT_FALSE(m_session->isConnected());
    // Back to the wide picture: the style set earlier survives the login and the logout.
    EXPECT_EQ(button->imageName(), "FBLink.bundle/images/login2.png");
    EXPECT_EQ(m_sessionEvents.events.back(), "did logout");
}

// A login page that would keep every frame busy never holds a frame for 100 ms of script time
// (though it uses a frame's whole time) while the dialog grows in, and the close button, tapped,
// closes the dialog at once: the next frame it is fading out, and the frames of the fade stay
// short too.
TEST_F(FBDialogTest, ABusyLoginPageNeverHoldsTheFrameAndCloseAnswersAtOnce)
{
    for (const testing_support::HostileScript& hostile : testing_support::hostileScripts()) {
        SCOPED_TRACE(hostile.name);
        testing_support::SteppingClock clock(hostile.nClockStepMicros);
        // As the default reply, the page answers the login URL without the test having to spell it
        // out.
        m_environment.m_urls.setDefaultReply(
            {200, {{"Content-Type", "text/html"}}, testing_support::hostilePage(hostile, "/elsewhere"), {}, {}});
        // Takes the place of the fake factory for this round. The factory refers to the round's
        // own clock, so the previous one has to be put back before the clock goes out of scope.
        const platform::ui::WebView::Factory previous = platform::ui::WebView::install([&clock] {
            platform::Ref<platform::ui::HtmlWebView> view = platform::makeRef<platform::ui::HtmlWebView>();
            view->setScriptClock(clock);
            return platform::Ref<platform::ui::WebView>(view);
        });
        std::vector<int64_t> spent;
        // A frame of the game on its virtual clock: the pages' readings and layouts under way come
        // back first.
        const auto frame = [&] {
            // Read before the wait, so that work finished while waiting for the layouts is charged
            // to this frame. peek() is used for both readings, on the same clock the page's
            // scripts are timed with.
            const int64_t before = clock.peek();
            EXPECT_TRUE(platform::ui::HtmlWebView::awaitLayouts(60'000'000));
            // Whole milliseconds: 1000 / 30 gives 33, so the 16 frames below make 528 ms and
            // outlast the 500 ms bounce.
            m_environment.advance(1000 / 30);
            spent.push_back(clock.peek() - before);
        };
        // The recorder belongs to the fixture and would still hold the "cancelled" of the round
        // before.
        m_dialogEvents.events.clear();
        platform::Ref<FBLoginDialog> dialog = showLogin();
        for (int i = 0; i < 16; ++i)  // the bounce takes half a second
            frame();
        // Shows that the page really used up a script budget. Without this an idle page would pass
        // the upper limit at the end and prove nothing.
        EXPECT_GE(*std::max_element(spent.begin(), spent.end()), platform::ui::HtmlWebView::kDefaultScriptBudget)
            << "the page kept busy while the dialog showed";
        auto* page = dynamic_cast<platform::ui::HtmlWebView*>(&dialog->webView());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->title(), "Busy");
        platform::ui::Button& close = dialog->closeButton();
        // The middle of the button, converted into the window's coordinates because that is where
        // touches are given.
        const platform::ui::Point at = close.convertPointTo({close.bounds().midX(), close.bounds().midY()}, m_window.get());
        // A real touch through the window, unlike the direct control event of the other tests, so
        // the button must also be found under the finger.
        EXPECT_TRUE(m_window->touchDown(at));
        EXPECT_TRUE(m_window->touchUp(at));
        frame();
        EXPECT_EQ(m_dialogEvents.events, std::vector<std::string>{"cancelled"});
        // With the frame above that makes 11 times 33 = 363 ms, more than the 300 ms of the fade.
        for (int i = 0; i < 10; ++i)
            frame();
        EXPECT_EQ(dialog->superview(), nullptr);
        // Every frame of the round is checked: growing in, the tap and the fade.
        for (size_t i = 0; i < spent.size(); ++i)
            EXPECT_LT(spent[i], 100'000) << "frame " << i;
        platform::ui::WebView::install(previous);
    }
}

} // namespace
