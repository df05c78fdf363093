// The account forms' own rules, without a server: the known credentials and their row, where
// adding a credential returns to (never the navigation's root, never another account form),
// and a completion delegate standing in for the form's own completion page.
#include "AccountSetup/VRAccountSetupBaseController.h"
#include "AccountSetup/VRHttpCredentialsCreateController.h"
#include "AccountSetup/VRTwitterAccountLoginController.h"
#include "AccountSetup/VRUsersCredentialCell.h"
#include "AccountSetup/VRVudaRovodAccountLoginController.h"
#include "Common/VRShowMessageAndReturnController.h"

#include "ShellTestSupport.h"

#include "Common/VRCallbackable.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Credential/VRUsersCredential.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::ShellTest;

// Hears the completion delegate.
class Completion final : public Object, public VRCallbackable {
    // The class macro goes with the staticClass() defined below. Both are needed before an object
    // of this type can be called by action name.
    PLATFORM_OBJECT_CLASS()
public:
    // Ready at any time, so a count of zero in the test means that the form made no call, not that
    // the receiver refused one.
    bool canReceiveCallbacksNow() const override { return true; }
    void completed() { ++m_nCalls; }
    // Counts rather than flags, so that a delegate called twice fails the test as surely as one
    // that is never called.
    int m_nCalls = 0;
};

const ClassInfo& Completion::staticClass()
{
    // The action is registered under the plain name "completed". The delegate built in the
    // completion test looks it up by that same text, so the two must change together.
    return defineClassOnce<Completion, Object>("VRAccountSetupTestCompletion", [](ClassInfo& cls) {
        cls.action<&Completion::completed>("completed");
    });
}

// Adds one window and a way to fill it with a navigation stack. The run loop and the rest of the
// shell come from ShellTest.
class AccountSetupTest : public ShellTest {
protected:
    // A navigation controller holding the pages in order, shown in the window.
    Ref<NavigationController> stackOf(const std::vector<Ref<ViewController>>& pages)
    {
        // The pages are pushed without animation, first to last, so the last one given ends on
        // top. The navigation is shown only when the stack is complete, and the loop then runs for
        // half a second before a test reads anything. The caller keeps the returned reference and
        // takes the navigation out of the window when done, since the window is used again within
        // a test.
        Ref<NavigationController> navigation = makeRef<NavigationController>();
        for (const Ref<ViewController>& page : pages)
            navigation->pushViewController(page.get(), false);
        navigation->showInWindow(*m_pWindow);
        m_loop.run(0.5);
        return navigation;
    }

    // Googletest makes a new fixture object for each test, so stacks can share this window inside
    // one test but not across tests.
    Ref<Window> m_pWindow = makeRef<Window>();
};

TEST_F(AccountSetupTest, TheKnownCredentialsGivePicturesScreensAndTextsByType)
{
    struct Case {
        const char* type;
        // An empty optional means that the type has no such entry, which is different from an
        // empty string. For example "http_basic" has a screen and a text but no picture.
        std::optional<std::string> image, screen, text;
    } cases[] = {
        {"twitter", "VudaRovodAccountSetupTwitterConnectButton.png", "TwitterAccountLogin", std::nullopt},
        {"fbconnect", "VudaRovodAccountSetupFBLinkButton.png", "FacebookAccountLogin", std::nullopt},
        {"http_basic", std::nullopt, "HttpCredentialsCreate", "Create New Password"},
        {"myspace", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"Twitter", std::nullopt, std::nullopt, std::nullopt},
    };
    // The screen column also decides whether a type counts as known: in this table a type is known
    // exactly when it names a screen. So "http_basic" is known though it has no picture, while
    // "myspace" and the empty type are not. "Twitter" with a capital is unknown too, which fixes
    // the lookup as case-sensitive.
    for (const Case& c : cases) {
        EXPECT_EQ(VRUsersCredentialCell::getKnownCredential(c.type) != nullptr, c.screen.has_value()) << c.type;
        EXPECT_EQ(VRUsersCredentialCell::getCredentialImage(c.type), c.image) << c.type;
        EXPECT_EQ(VRUsersCredentialCell::getCredentialControllerName(c.type), c.screen) << c.type;
        EXPECT_EQ(VRUsersCredentialCell::getCredentialCellText(c.type), c.text) << c.type;
    }
    // Each screen the table names is one the loader can make; the secure-account form is
    // "HttpCredentialsCreate" (class VRHttpCredentialsCreateController), a name spelt
    // "VRHttpCredentialCreate" would make nothing.
    for (const char* type : {"twitter", "http_basic"})
        EXPECT_NE(VRControllerLoader::getControllerClass(*VRUsersCredentialCell::getCredentialControllerName(type)), nullptr)
            << type;
    // The loader takes the short name and finds the class with "VR" before it and "Controller"
    // after it: "HttpCredentialsCreate" gives VRHttpCredentialsCreateController. The class name is
    // checked because a non-null result alone would not show which form was made.
    Ref<ViewController> secure = VRControllerLoader::load(*VRUsersCredentialCell::getCredentialControllerName("http_basic"), nullptr);
    ASSERT_NE(secure, nullptr);
    EXPECT_EQ(secure->classInfo().name(), "VRHttpCredentialsCreateController");
    EXPECT_EQ(VRControllerLoader::load("VRHttpCredentialCreate", nullptr), nullptr);
}

TEST_F(AccountSetupTest, TheCredentialRowShowsThePictureOrTheTextOfItsType)
{
    // Picture and text exclude each other in these rows, and the unknown type shows neither: its
    // image view stays empty and its label hidden.
    struct Case {
        const char* type;
        bool bPicture;
        const char* text;  // null: hidden
    } cases[] = {{"twitter", true, nullptr}, {"http_basic", false, "Create New Password"}, {"unknown", false, nullptr}};
    for (const Case& c : cases) {
        // A fresh cell for each type, so that a picture or text left by the type before cannot
        // make a case pass.
        Ref<TableViewCell> cell = VRControllerLoader::loadCell("UsersCredential", nullptr);
        auto* row = dynamic_cast<VRUsersCredentialCell*>(cell.get());
        ASSERT_NE(row, nullptr);
        Ref<VRUsersCredential> credential = makeRef<VRUsersCredential>();
        credential->m_sCredentialType = std::string(c.type);
        row->onResourceChanged(credential.get());
        // The tags are the agreement between the cell's layout and this test: 1 is the picture and
        // 2 the label. Both views must exist even when the type leaves them empty or hidden.
        auto* picture = dynamic_cast<ImageView*>(row->viewWithTag(1));
        auto* label = dynamic_cast<Label*>(row->viewWithTag(2));
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(picture->image() != nullptr, c.bPicture) << c.type;
        EXPECT_EQ(label->isHidden(), c.text == nullptr) << c.type;
        // The text is compared only when one is expected, because comparing a string with a null
        // character pointer is undefined.
        if (c.text != nullptr) {
            EXPECT_EQ(label->text(), c.text);
        }
    }
}

TEST_F(AccountSetupTest, AddingACredentialReturnsToTheNearestPageBelowTheFormsButNeverTheRoot)
{
    Ref<ViewController> root = makeRef<ViewController>();
    Ref<ViewController> settings = makeRef<ViewController>();
    Ref<VRAccountSetupBaseController> choice = makeRef<VRVudaRovodAccountLoginController>();
    Ref<VRHttpCredentialsCreateController> form = makeRef<VRHttpCredentialsCreateController>();
    // From the top down the stack is form, choice, settings, root. The search skips the form
    // itself and the log-in choice, as both are account forms, and stops at settings.
    Ref<NavigationController> navigation = stackOf({root, settings, choice, form});
    // A new form adds a credential unless told otherwise; the log-in case has to be set explicitly
    // below.
    EXPECT_TRUE(form->addingAdditionalCredential());
    EXPECT_EQ(form->getControllerToPopTo(), settings.get());
    form->setAddingAdditionalCredential(false);
    EXPECT_EQ(form->getControllerToPopTo(), nullptr) << "a log-in has no page to return to";
    // The first stack leaves the window before the second is shown in the same one.
    navigation->removeFromWindow();

    // Only forms above the root: nothing to return to, the root is never chosen.
    Ref<VRHttpCredentialsCreateController> alone = makeRef<VRHttpCredentialsCreateController>();
    // The page below the form is no account form here, so only its place as the root rules it out.
    // The answer is null rather than the root.
    navigation = stackOf({root, alone});
    EXPECT_EQ(alone->getControllerToPopTo(), nullptr);
    navigation->removeFromWindow();
}

TEST_F(AccountSetupTest, CompletingPushesTheCompletionPageUnlessACompletionDelegateIsSet)
{
    Ref<ViewController> root = makeRef<ViewController>();
    Ref<ViewController> settings = makeRef<ViewController>();
    Ref<VRHttpCredentialsCreateController> form = makeRef<VRHttpCredentialsCreateController>();
    Ref<NavigationController> navigation = stackOf({root, settings, form});
    // The success handler is called directly, in place of a server's reply. The loop then runs so
    // that the push is done before the top of the stack is read.
    form->onFormSubmitted();
    m_loop.run(0.5);
    // Success is also recorded with the logged-in user, not just on the page. An HTTP basic
    // credential counts as a non-device credential, so both questions turn true together.
    EXPECT_TRUE(VudaRovod::loggedInUserHasHttpBasicCredential());
    EXPECT_TRUE(VudaRovod::loggedInUserHasNonDeviceCredential());
    auto* page = dynamic_cast<VRShowMessageAndReturnController*>(navigation->viewControllers().back().get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Account Secured");
    EXPECT_EQ(page->messageTitleLabel()->text(), "Secure Account");
    EXPECT_EQ(page->messageLabel()->text(), "Your account is secured! You may now login from any device.");
    EXPECT_TRUE(page->navigationItem().hidesBackButton());
    // The completion page is given the same target that the form would pop to, so Continue skips
    // the form as well.
    EXPECT_EQ(page->controllerToPopTo(), settings.get()) << "continuing returns below the forms";
    navigation->removeFromWindow();

    Ref<Completion> completion = makeRef<Completion>();
    Ref<VRHttpCredentialsCreateController> delegated = makeRef<VRHttpCredentialsCreateController>();
    // The selector text must match the action name registered by Completion::staticClass().
    delegated->setCompletionDelegate(VRDelegate(completion.get(), Selector::named("completed")));
    navigation = stackOf({root, delegated});
    delegated->onFormSubmitted();
    m_loop.run(0.5);
    EXPECT_EQ(completion->m_nCalls, 1);
    // The delegate takes the place of the completion page: the form stays on top, and what follows
    // is left to the receiver.
    EXPECT_EQ(navigation->viewControllers().back().get(), delegated.get()) << "no completion page of its own";
    navigation->removeFromWindow();
}

// The hidden parameters a form adds, as "name=value" in order, the udid shown as "udid=UDID".
std::vector<std::string> hiddenParameters(VRFormControllerHelper& form)
{
    // The writer only collects the parameters here, so their names, values and order can be read
    // back without sending a request.
    VRHttpNestedQueryStringWriter writer;
    form.addHiddenParameters(writer);
    std::vector<std::string> out;
    // Only a udid of exactly 40 characters is replaced by the fixed text. One of another length
    // keeps its value and so fails the comparisons below.
    for (const auto& parameter : writer.getQueryParameters())
        out.push_back(parameter->getName() == "udid" && parameter->getValueAsString().size() == 40
                          ? std::string("udid=UDID")
                          : parameter->getName() + "=" + parameter->getValueAsString());
    return out;
}

TEST_F(AccountSetupTest, TwitterLogsInUnlessSetUpToConnectWhenItAddsTheCredentialWithTheStreamChoice)
{
    Ref<ViewController> root = makeRef<ViewController>();
    for (bool bConnect : {false, true}) {
        // The form is loaded anew in each pass, because the connect setup changes its state and
        // must not reach the log-in case.
        Ref<ViewController> loaded = VRControllerLoader::load("TwitterAccountLogin", nullptr);
        auto* form = dynamic_cast<VRTwitterAccountLoginController*>(loaded.get());
        ASSERT_NE(form, nullptr);
        // The setup runs by action name and before the form is shown, so the texts and the switch
        // read below are those of the chosen mode.
        if (bConnect)
            form->perform("setupForConnectTwitter");
        Ref<NavigationController> navigation = stackOf({root, loaded});
        EXPECT_EQ(form->addingAdditionalCredential(), bConnect);
        // The mode picks the target: logging in posts to the session, connecting adds to the
        // user's credentials. The resource name is the same for both.
        EXPECT_EQ(form->getFormSubmissionUrl(), bConnect ? "users_credentials.xml" : "session.xml");
        EXPECT_EQ(form->singularResourceName(), "credential");
        EXPECT_EQ(form->shouldUseOAuth(), bConnect) << "only connecting needs the player logged in";
        EXPECT_EQ(form->getLoadingScreenText(), bConnect ? "Connecting To Twitter" : "Logging In To VudaRovod");
        EXPECT_EQ(form->integrationInfo()->text(), bConnect ? VRTwitterAccountLoginController::kConnectInfo
                                                            : VRTwitterAccountLoginController::kLoginInfo);
        // The stream choice belongs to connecting only. When logging in the switch still exists
        // but is hidden, and its parameter is left out altogether rather than sent as 0.
        EXPECT_EQ(form->streamSwitch()->isHidden(), !bConnect);
        if (!bConnect) {
            EXPECT_EQ(hiddenParameters(*form), (std::vector<std::string>{"udid=UDID", "credential_type=twitter"}));
        } else {
            EXPECT_EQ(hiddenParameters(*form),
                      (std::vector<std::string>{"udid=UDID", "credential_type=twitter", "enable_stream_integration=1"}));
            // The switch starts on, which gave the 1 above. Turning it off changes the next set of
            // parameters, so its state is read whenever they are collected. The parameter comes
            // last, hence back().
            form->streamSwitch()->setOn(false);
            EXPECT_EQ(hiddenParameters(*form).back(), "enable_stream_integration=0");
            // Only the connecting pass is submitted. Its success marks the Twitter credential and
            // shows a page of its own instead of the secure-account one.
            form->onFormSubmitted();
            m_loop.run(0.5);
            EXPECT_TRUE(VudaRovod::loggedInUserHasTwitterCredential());
            auto* page = dynamic_cast<VRShowMessageAndReturnController*>(navigation->viewControllers().back().get());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->title(), "Finding Friends");
            EXPECT_EQ(page->messageTitleLabel()->text(), "Connected to Twitter");
            EXPECT_EQ(page->messageLabel()->text(),
                      "Your VudaRovod and Twitter accounts are now connected! Everyone you're following who has an "
                      "VudaRovod account will be added to your My Friends list.");
        }
        // The next pass puts the same root into a new navigation, so the old one leaves the window
        // first and the loop gets time to run.
        navigation->removeFromWindow();
        m_loop.run(0.5);
    }
}

} // namespace
