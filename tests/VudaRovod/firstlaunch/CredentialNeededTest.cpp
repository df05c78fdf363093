// A form in the open dashboard whose request is answered 430: the player is told which network's
// credential is needed and when they will be asked, and the extended-credential screen, which
// waits while the dashboard shows, comes once it has closed, holding the request.
#include "FirstLaunchTestSupport.h"

#include "ExtendedCredential/VRFacebookExtendedCredentialController.h"
#include "ExtendedCredential/VRTwitterExtendedCredentialController.h"

#include "ControllerHelpers/VRFormControllerHelper.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Dashboard/VudaRovodDashboard.h"

#include "ui/TextField.h"
#include "ui/UiHost.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::FirstLaunchTest;

// The first member names the row, the second is fed to the service, and the last two are what the
// player must see. All three strings are literals, so copies of a row that gtest makes stay valid.
struct CredentialNeededCase {
    const char* what;
    const char* errors;       // the 430 reply
    const char* lines;        // what the alert says is needed
    bool bTwitterFirst;       // the screen that follows: Twitter's, else Facebook's
};

// The first string has two uses: it becomes the end of the test's name, so it must be unique and
// made of letters, digits or underscores, and the test body compares it with "Twitter" to decide
// who holds the request.
const CredentialNeededCase kCredentialNeededCases[] = {
    {"Twitter", "<errors><TwitterCredential>extended_credentials</TwitterCredential></errors>",
     "VudaRovod needs your Twitter password to do this.\n", true},
    {"Facebook", "<errors><FbconnectCredential>extended_credentials</FbconnectCredential></errors>",
     "VudaRovod needs your permission to post to Facebook to do this.\n", false},
    {"both", "<errors><TwitterCredential>extended_credentials</TwitterCredential>"
             "<FbconnectCredential>extended_credentials</FbconnectCredential></errors>",
     "VudaRovod needs your Twitter password to do this.\n"
     "VudaRovod needs your permission to post to Facebook to do this.\n", true},
};

class CredentialNeededTest : public FirstLaunchTest, public ::testing::WithParamInterface<CredentialNeededCase> {
protected:
    void SetUp() override
    {
        // The base SetUp installs the recording screens of m_flow, so it has to run before the
        // next line takes them out again. In the other order the recorder would catch the form and
        // the dashboard would not open.
        FirstLaunchTest::SetUp();
        VudaRovod::installScreens(nullptr);
        UiHost::shared().setWindow(m_flow.m_pWindow.get());
        VudaRovod::setDoneWithGetTheMost(true);
    }
    void TearDown() override
    {
        // The dashboard goes while the fixture's window still exists. The host's pointer to that
        // window is cleared last, after the base has torn down.
        VudaRovod::destroyDashboard();
        FirstLaunchTest::TearDown();
        UiHost::shared().setWindow(nullptr);
    }
};

TEST_P(CredentialNeededTest, TheFormSaysWhatIsNeededAndTheScreenFollowsOnceTheDashboardCloses)
{
    const CredentialNeededCase& c = GetParam();
    startOnline();
    // The route stays at 430 for the whole test, so the form's request cannot succeed, and the
    // count at the end shows whether it went out a second time.
    m_server.route({"POST", "/users/update_name.xml", 430, c.errors, {{"Content-Type", "application/xml"}}});
    Ref<ViewController> loaded = VRControllerLoader::load("ChangeName", nullptr);
    Ref<VRFormControllerHelper> form(dynamic_cast<VRFormControllerHelper*>(loaded.get()));
    ASSERT_NE(form, nullptr);
    VudaRovod::presentRootControllerWithModal(NavigationController::withRoot(form.get()).get());
    settle([] { return VudaRovod::isShowingFullScreen(); });
    auto* name = dynamic_cast<TextField*>(form->view()->viewWithTag(1));
    ASSERT_NE(name, nullptr);
    name->setText("Bryn");
    form->onSubmitForm(nullptr);
    settle([&] { return form->lastErrorAlert() != nullptr; });

    ASSERT_NE(form->lastErrorAlert(), nullptr);
    EXPECT_EQ(form->lastErrorAlert()->title(), VRFormControllerHelper::kCredentialNeededTitle);
    // The needed lines each end in a line break, so the closing sentence starts on a line of its
    // own. In the "both" row two such lines come before it, Twitter's first.
    EXPECT_EQ(form->lastErrorAlert()->message(),
              std::string(c.lines) + "You will be asked for it when you close the dashboard, and it will be done then.");
    EXPECT_EQ(VudaRovodDashboard::contentController(), form->navigationController()) << "nothing over the dashboard yet";
    form->lastErrorAlert()->dismissWithClickedButtonIndex(0, false);

    VudaRovod::dismissDashboard();
    // The wait ends on either screen, not just the expected one, so a wrong choice fails at once
    // in the checks below instead of using up the time limit of settle.
    settle([] {
        return dynamic_cast<VRTwitterExtendedCredentialController*>(VudaRovodDashboard::contentController()) != nullptr ||
               dynamic_cast<VRFacebookExtendedCredentialController*>(VudaRovodDashboard::contentController()) != nullptr;
    });
    ViewController* shown = VudaRovodDashboard::contentController();
    if (c.bTwitterFirst) {
        auto* twitter = dynamic_cast<VRTwitterExtendedCredentialController*>(shown);
        ASSERT_NE(twitter, nullptr);
        // The "Twitter" row expects a held request here. The "both" row expects null, because the
        // Facebook screen comes after this one and the request has to wait for the last
        // credential.
        EXPECT_EQ(twitter->requestRequiringCredential() != nullptr, std::string(c.what) == "Twitter");
    } else {
        auto* facebook = dynamic_cast<VRFacebookExtendedCredentialController*>(shown);
        ASSERT_NE(facebook, nullptr);
        EXPECT_NE(facebook->requestRequiringCredential(), nullptr);
    }
    EXPECT_EQ(requestsTo("/users/update_name.xml").size(), 1u) << "held, not sent again yet";
}

// The names come from the rows, so a failing case reads, for example,
// Networks/CredentialNeededTest.<test name>/both instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(Networks, CredentialNeededTest, ::testing::ValuesIn(kCredentialNeededCases),
                         [](const ::testing::TestParamInfo<CredentialNeededCase>& param) { return std::string(param.param.what); });

} // namespace
