// Form screens against the stand-in service: the fields and hidden parameters in order with the
// "Submitting" notice, one request for a double tap, Return walking and submitting, the error
// alert's exact texts, the scroll container above the keyboard stand-in in both orientations, a
// reply dropped once the form has left, tag actions and the hooks a form must fill.
#include "NavigatedPageTest.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRFormControllerHelper.h"
#include "ControllerHelpers/VRNavigationController.h"
#include "clock/Clock.h"
#include "ui/Assertion.h"
#include "ui/Button.h"
#include "ui/Keyboard.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <gmock/gmock.h>

#include <regex>

namespace {

using namespace platform;
using namespace platform::ui;
using testing::ElementsAre;

// A two-field form (name at tag 1, email at tag 2) in a scroll view, with a button at tag 3 when
// asked for, two hidden parameters and an action on tag 3.
class TwoFieldForm : public VRFormControllerHelper {
public:
    // The button decides whether a view with tag 3 follows the email field, which changes that
    // field's return key and what Return does there.
    explicit TwoFieldForm(bool bButton) : m_bButton(bButton) {}
    void loadView() override
    {
        auto root = View::make({0, 0, 320, 416});
        auto scroll = View::make<ScrollView>({0, 0, 320, 416});
        // The mask lets the width follow the root but not the height, so the keyboard test can
        // compare the container's height before and after.
        scroll->setAutoresizingMask(FlexibleWidth);
        name = View::make<TextField>({20, 20, 200, 31});
        name->setTag(1);
        // The field spans y 360 to 391 of a 416-high container, low enough that a keyboard rising
        // from the bottom makes scrolling it into sight worth checking.
        email = View::make<TextField>({20, 360, 200, 31});
        email->setTag(2);
        scroll->addSubview(name.get());
        scroll->addSubview(email.get());
        if (m_bButton) {
            button = View::make<Button>({20, 400, 100, 37});
            button->setTag(3);
            // The button does not submit directly: it sends onTriggerAction:, which looks up the
            // action registered for the sender's tag.
            button->addTarget(this, Selector::named("onTriggerAction:"), TouchUpInside);
            scroll->addSubview(button.get());
        }
        root->addSubview(scroll.get());
        setView(root.get());
    }
    // The order of these calls is the order in which the fields are sent. The names are wrapped in
    // singularResourceName(), so "name" goes out as user[name].
    void populateViewDataMap(VRViewDataMap& map) override
    {
        map.addFieldReference("name", 1);
        map.addFieldReference("email", 2);
    }
    // These are written after the fields and are not wrapped, so they arrive as plain kind and
    // source.
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override
    {
        writer.io("kind", "signup");
        writer.io("source", "dashboard");
    }
    std::string singularResourceName() const override { return "user"; }
    std::string getFormSubmissionUrl() const override { return "users/form.xml"; }
    void registerActionsNow() override
    {
        // Both registrations use tag 3 and the earlier one is kept. If the later one won, a press
        // would come back to onTriggerAction: instead of submitting.
        registerActionForTag(VRDelegate(this, Selector::named("onSubmitForm:")), 3);
        registerActionForTag(VRDelegate(this, Selector::named("onTriggerAction:")), 3);  // the first stays
    }
    void onFormSubmitted() override { ++nSubmitted; }
    void onPresentingErrorDialog() override { ++nErrorDialogs; }

    Ref<TextField> name, email;
    Ref<Button> button;
    // The hooks do nothing but count, which gives the tests something to wait for and shows a hook
    // that ran twice.
    int nSubmitted = 0;
    int nErrorDialogs = 0;

private:
    bool m_bButton;
};

class FormTest : public vrtest::NavigatedPageTest {
protected:
    void TearDown() override
    {
        // The form is taken off the window and pending work runs while m_pForm still holds it.
        // Focus is then dropped and settled, so the keyboard is gone before the references and the
        // clock go. The base class is torn down last, as settle() may still need what it set up.
        if (m_pNav)
            m_pNav->removeFromWindow();
        settle();
        m_pWindow->makeFirstResponder(nullptr);
        settle();
        m_pForm = nullptr;
        m_pNav = nullptr;
        setUiClock(nullptr);
        VRDashboardScreen::setQuery(nullptr);
        PipelineTest::TearDown();
    }
    TwoFieldForm& show(bool bButton)
    {
        // A further call replaces the form held here, so tests that loop take the old navigation
        // controller off the window first.
        m_pForm = makeRef<TwoFieldForm>(bButton);
        showOnNavigation(*m_pForm);
        return *m_pForm;
    }
    // The form parameters the stand-in received for the form's path, without the signature's
    // and the client's own.
    std::vector<std::pair<std::string, std::string>> formParameters(size_t* pRequests = nullptr)
    {
        // The count is written even when it is zero, so a caller can tell "no request" from "a
        // request without parameters". The parameters returned are those of the latest request.
        const auto requests = requestsTo("/users/form.xml");
        if (pRequests != nullptr)
            *pRequests = requests.size();
        std::vector<std::pair<std::string, std::string>> out;
        if (requests.empty())
            return out;
        // rfind with position 0 can match at the very start alone, which makes it a prefix test:
        // "oauth_token" gives 0 and is dropped, "kind" gives npos and is kept.
        for (const auto& p : requests.back().m_params)
            if (p.first.rfind("oauth_", 0) != 0 && p.first.rfind("info_client_", 0) != 0)
                out.push_back(p);
        return out;
    }

    Ref<TwoFieldForm> m_pForm;
};

TEST_F(FormTest, TheFieldsThenTheHiddenParametersGoOutOnceWithTheSubmittingNotice)
{
    route("POST", "/users/form.xml", 200, "<user><id>5</id></user>");
    TwoFieldForm& form = show(false);
    // The last letter is two bytes of UTF-8, so the name also checks that text outside ASCII
    // survives encoding and decoding.
    form.name->setText("Zo\xC3\xAB");
    form.email->setText("zoe@example.org");
    form.onSubmitForm(nullptr);
    EXPECT_TRUE(form.isSubmitting());
    ASSERT_NE(m_pNav->loadingController(), nullptr) << "the loading overlay shows while submitting";
    // The first submission is still under way, so this call must be ignored; the single request
    // counted below depends on it.
    form.onSubmitForm(nullptr);  // a double tap
    runUntil([&] { return form.nSubmitted > 0; });
    EXPECT_EQ(form.nSubmitted, 1);
    EXPECT_FALSE(form.isSubmitting());
    EXPECT_EQ(m_pNav->loadingController(), nullptr);
    size_t nRequests = 0;
    // ElementsAre compares the order as well as the values: the fields as they were mapped, then
    // the hidden parameters as they were written.
    EXPECT_THAT(formParameters(&nRequests),
                ElementsAre(std::pair<std::string, std::string>{"user[name]", "Zo\xC3\xAB"},
                            std::pair<std::string, std::string>{"user[email]", "zoe@example.org"},
                            std::pair<std::string, std::string>{"kind", "signup"},
                            std::pair<std::string, std::string>{"source", "dashboard"}));
    EXPECT_EQ(nRequests, 1u);
    EXPECT_EQ(requestsTo("/users/form.xml").at(0).m_sMethod, "POST");
    EXPECT_EQ(requestsTo("/users/form.xml").at(0).m_sToken, "tk");
    // Request type 2: behind the foreground notice with the form's text.
    EXPECT_THAT(m_pNoticeDelegate->m_calls, testing::Contains(testing::HasSubstr("Submitting")));
}

TEST_F(FormTest, ReturnWalksTheFieldsAndSubmitsOnlyFromTheLastTaggedOne)
{
    route("POST", "/users/form.xml", 200, "<user><id>5</id></user>");
    // Without the button, email has the highest tag, so it shows Send and Return submits. With it,
    // tag 3 follows, so email shows Next; Return then finds a view that takes no text, drops the
    // focus and sends nothing.
    for (bool bButton : {false, true}) {
        // The reset starts the request count afresh for this round. It also makes it necessary to
        // add the consumer, the token and the route again before the form is shown.
        m_server.reset();
        m_server.addConsumer("ck", "cs");
        m_server.addToken("tk", "ts");
        route("POST", "/users/form.xml", 200, "<user><id>5</id></user>");
        TwoFieldForm& form = show(bButton);
        EXPECT_EQ(form.name->returnKeyType(), ReturnKeyType::Next);
        EXPECT_EQ(form.email->returnKeyType(), bButton ? ReturnKeyType::Next : ReturnKeyType::Send);
        ASSERT_TRUE(form.name->becomeFirstResponder());
        form.textFieldShouldReturn(*form.name);
        EXPECT_TRUE(form.email->isFirstResponder()) << bButton;
        form.textFieldShouldReturn(*form.email);
        if (bButton)
            runBriefly();  // nothing is submitted, so there is nothing to wait for
        else
            runUntil([&] { return form.nSubmitted > 0; });
        EXPECT_FALSE(form.email->isFirstResponder()) << bButton;
        EXPECT_EQ(form.nSubmitted, bButton ? 0 : 1) << bButton;
        EXPECT_EQ(requestsTo("/users/form.xml").size(), bButton ? 0u : 1u) << bButton;
        // The form leaves the window before the next round puts up a new one.
        m_pNav->removeFromWindow();
        settle();
    }
}

TEST_F(FormTest, ErrorRepliesShowTheirReasonsExactly)
{
    using Errors = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        Errors errors;        // written by the stand-in as the service does, when not empty
        int status;
        const char* body;     // else this body as it is
        const char* fault;
        const char* message;  // null: the transport error's form
        const char* button;
    } cases[] = {
        {"a base reason with a less-than sign and an ampersand", {{"base", "Names with <b> & friends"}}, 422, "", "",
         "Names with <b> & friends\n", "Ok"},
        {"two field errors", {{"name", "is taken"}, {"email", "is > 3 & invalid"}}, 422, "", "",
         "- name: is taken\n- email: is > 3 & invalid\n", "Ok"},
        {"entities written by hand", {}, 422,
         "<errors><error field=\"base\" reason=\"a &amp;lt; b &amp;amp;&amp;amp; c &amp;gt; d\"/></errors>", "",
         "a < b && c > d\n", "Ok"},
        {"errors nested in a reply", {}, 400,
         "<reply><errors><error field=\"base\" reason=\"Try later\"/></errors></reply>", "", "Try later\n", "Ok"},
        {"a transport error", {}, 200, "", "drop", nullptr, "Ok."},
    };
    for (const Case& c : cases) {
        m_server.reset();
        m_server.addConsumer("ck", "cs");
        m_server.addToken("tk", "ts");
        if (!c.errors.empty())
            m_server.formErrors("POST", "/users/form.xml", c.status, c.errors);
        else
            route("POST", "/users/form.xml", c.status, c.body, c.fault);
        TwoFieldForm& form = show(false);
        form.onSubmitForm(nullptr);
        // The wait is for the dialog hook, since onFormSubmitted must not run for a failed
        // submission.
        runUntil([&] { return form.nErrorDialogs > 0; });
        ASSERT_EQ(form.nErrorDialogs, 1) << c.name;
        EXPECT_EQ(form.nSubmitted, 0) << c.name;
        EXPECT_FALSE(form.isSubmitting()) << c.name;
        EXPECT_EQ(m_pNav->loadingController(), nullptr) << c.name;
        AlertView* alert = form.lastErrorAlert();
        ASSERT_NE(alert, nullptr) << c.name;
        EXPECT_EQ(alert->title(), "Oops! There was a problem:");
        // The wording of a transport error is not fixed, so its shape is checked instead: some
        // text, then the domain and a code, such as "lost (URLErrorDomain[-5])". regex_match has
        // to cover the whole string, so a trailing newline would fail here, unlike in the other
        // cases.
        if (c.message != nullptr)
            EXPECT_EQ(alert->message(), c.message) << c.name;
        else
            EXPECT_TRUE(std::regex_match(alert->message(), std::regex(".+ \\(URLErrorDomain\\[-?[0-9]+\\]\\)")))
                << alert->message();
        ASSERT_EQ(alert->numberOfButtons(), 1) << c.name;
        EXPECT_EQ(alert->buttonTitleAtIndex(0), c.button) << c.name;
        EXPECT_EQ(alert->window(), m_pWindow.get()) << c.name;
        // The alert hangs on the window, not on the navigation controller's view, so removing the
        // controller would leave it there for the next case.
        alert->removeFromSuperview();
        m_pNav->removeFromWindow();
        settle();
    }
}

TEST_F(FormTest, OnASmallScreenTheKeyboardShortensTheScrollContainerAndGivesTheHeightBack)
{
    for (InterfaceOrientation orientation : {InterfaceOrientation::Portrait, InterfaceOrientation::Landscape}) {
        m_pWindow->setOrientation(orientation);
        TwoFieldForm& form = show(false);
        ScrollView* scroll = form.scrollContainer();
        ASSERT_NE(scroll, nullptr);
        // Taken before the field gets the focus, as this is the height that must come back once
        // the keyboard has gone.
        const double before = scroll->frame().size.height;
        ASSERT_TRUE(form.email->becomeFirstResponder());
        settle();  // the keyboard is in: the form hears it and starts scrolling
        settle();
        scroll->advance();  // the scroll view moves when drawn
        ASSERT_TRUE(form.isKeyboardShown());
        // The container now ends where the keyboard begins.
        const Rect keyboard = m_pWindow->keyboard().convertRectTo(m_pWindow->keyboard().bounds(), m_pWindow.get());
        // Both rectangles are converted to window coordinates, since the container and the
        // keyboard sit in different parent views.
        const Rect container = scroll->convertRectTo(scroll->bounds(), m_pWindow.get());
        EXPECT_NEAR(container.origin.y + container.size.height, keyboard.origin.y, 1e-9) << static_cast<int>(orientation);
        // The same height worked out in the navigation view's coordinates. The content offset is
        // the container's visible top left corner, so its converted y is where the container
        // starts. With a 460-high view, a 216-high keyboard and a start at 44, for example, 200
        // would remain.
        EXPECT_NEAR(scroll->frame().size.height,
                    m_pNav->view()->frame().size.height - Keyboard::sizeFor(orientation == InterfaceOrientation::Landscape).height -
                        scroll->convertPointTo(scroll->contentOffset(), m_pNav->view()).y,
                    1e-9);
        // The field being edited is scrolled into sight above the keyboard.
        const Rect field = form.email->convertRectTo(form.email->bounds(), m_pWindow.get());
        EXPECT_LE(field.origin.y + field.size.height, keyboard.origin.y + 1e-9);
        form.email->resignFirstResponder();
        settle();
        EXPECT_FALSE(form.isKeyboardShown());
        // The comparison is exact, without the tolerance used above: the old height must return
        // unchanged.
        EXPECT_EQ(scroll->frame().size.height, before);
        m_pNav->removeFromWindow();
        settle();
    }
    // The loop ends in landscape, so portrait is put back before TearDown runs.
    m_pWindow->setOrientation(InterfaceOrientation::Portrait);
}

TEST_F(FormTest, OnALargeScreenOnlyTheFlagFollowsTheKeyboard)
{
    // The large-screen fact is set before the form is shown, and TearDown clears the query. The
    // container keeps its height here, although the form still notes that the keyboard is up.
    VRDashboardScreen::setQuery([] {
        VRDashboardScreen::Facts f;
        f.bLargeScreen = true;
        return f;
    });
    TwoFieldForm& form = show(false);
    const double before = form.scrollContainer()->frame().size.height;
    ASSERT_TRUE(form.name->becomeFirstResponder());
    settle();
    EXPECT_TRUE(form.isKeyboardShown());
    EXPECT_EQ(form.scrollContainer()->frame().size.height, before);
}

TEST_F(FormTest, AReplyAfterTheFormLeftIsDropped)
{
    // The reply is held back by 0.3, which leaves time to replace the form while its request is
    // under way.
    m_server.route({"POST", "/users/form.xml", 200, "<user><id>5</id></user>",
                    {{"Content-Type", "application/xml"}}, "slow", 0.3});
    TwoFieldForm& form = show(false);
    form.onSubmitForm(nullptr);
    auto other = makeRef<VRViewController>();
    // The form is no longer in the navigation controller, but m_pForm keeps it alive, so its
    // counters can still be read.
    m_pNav->setViewControllers({other}, false);
    EXPECT_FALSE(form.canReceiveCallbacksNow());
    runUntil([&] { return !requestsTo("/users/form.xml").empty(); });
    // The request has arrived by now, and running on gives the delayed reply time to come in.
    // Without this the zero counts below would hold simply because nothing had been answered yet.
    RunLoop::main().runFor(500'000);
    EXPECT_EQ(form.nSubmitted, 0);
    EXPECT_EQ(form.nErrorDialogs, 0);
    EXPECT_EQ(form.lastErrorAlert(), nullptr);
}

TEST_F(FormTest, ATagsFirstActionRunsOnItsButton)
{
    route("POST", "/users/form.xml", 200, "<user><id>5</id></user>");
    TwoFieldForm& form = show(true);
    // Ten points in from the button's corner is y 410 in the form, inside the 416-high container.
    // The button's middle, at 418.5, would lie below its edge.
    const Point at = form.button->convertPointTo({10, 10}, nullptr);
    form.scrollContainer()->setContentOffset({0, 0});
    m_pWindow->touchDown(at);
    m_pWindow->touchUp(at);
    runUntil([&] { return form.nSubmitted > 0; });
    EXPECT_EQ(form.nSubmitted, 1);
    // A control whose tag has no action does nothing.
    form.onTriggerAction(form.name.get());
    runBriefly();
    // The one request is the button's own; the call for the name field, whose tag 1 has no action,
    // added none.
    EXPECT_EQ(requestsTo("/users/form.xml").size(), 1u);
}

// A form that fills none of the hooks it must.
class EmptyForm : public VRFormControllerHelper {};

TEST(FormHooks, TheHooksAFormMustFillReportWhenLeftEmpty)
{
    std::vector<std::string> reports;
    // The handler collects the messages instead of letting the first one end the test, so the four
    // hooks can be called in a row. It holds a reference to the local reports, so the previous
    // handler goes back before the test returns.
    auto previous = AssertionHandler::install([&](const char*, int, const std::string& message) { reports.push_back(message); });
    auto form = makeRef<EmptyForm>();
    form->registerActionsNow();
    EXPECT_EQ(form->singularResourceName(), "");
    EXPECT_EQ(form->getFormSubmissionUrl(), "");
    form->onFormSubmitted();
    AssertionHandler::install(previous);
    // The messages follow the order of the calls above, and they name the base class whose default
    // ran, not EmptyForm.
    EXPECT_THAT(reports, ElementsAre("Controller 'VRFormControllerHelper' forgot to override 'registerActionsNow'",
                                     "Controller 'VRFormControllerHelper' forgot to override 'singularResourceName'",
                                     "Controller 'VRFormControllerHelper' forgot to override 'getFormSubmissionUrl'",
                                     "Controller 'VRFormControllerHelper' forgot to override 'onFormSubmitted'"));
    // These hooks have usable defaults, so a form may leave them alone.
    EXPECT_EQ(form->getLoadingScreenText(), "Submitting");
    EXPECT_EQ(form->getHTTPMethod(), "POST");
    EXPECT_TRUE(form->shouldUseOAuth());
    EXPECT_TRUE(form->shouldShowLoadingScreenWhileSubmitting());
    EXPECT_TRUE(form->shouldDismissKeyboardWhenSubmitting());
}

} // namespace
