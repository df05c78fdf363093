// The service's own login dialog on the large screen: 400 points wide in landscape (50 points
// further right in orientation 3), moved 150 points towards the dashboard's top while the
// keyboard shows and back when it hides; on the handheld it behaves as the plain login dialog.
#include "DashboardTestSupport.h"

#include "AccountSetup/VRFBDialog.h"

#include "notify/NotificationCenter.h"
#include "ui/Keyboard.h"
#include "ui/Screen.h"
#include "ui/web/FakeWebView.h"

#include <gtest/gtest.h>

namespace vrtest {
namespace {

class VRFBDialogTest : public DashboardTest {
protected:
    void SetUp() override
    {
        DashboardTest::SetUp();
        platform::ui::FakeWebView::installFactory();
        m_session = FBSession::sessionForApplication("app-key", "http://api.vudarovod.example/fbconnect/get_session", nullptr);
    }
    void TearDown() override
    {
        m_session = nullptr;
        platform::ui::FakeWebView::uninstallFactory();
        DashboardTest::TearDown();
    }

    platform::Ref<FBSession> m_session;
};

TEST_F(VRFBDialogTest, OnTheLargeScreenInLandscapeItIsFourHundredWideAndMovesForTheKeyboard)
{
    platform::ui::Screen::main().setSize({768, 1024});
    VudaRovod::setDashboardOrientation(3);
    ASSERT_TRUE(VudaRovod::isInLandscapeModeOniPad());
    platform::Ref<VRFBDialog> dialog = platform::makeRef<VRFBDialog>(m_session.get());
    dialog->showInView(nullptr);
    EXPECT_EQ(dialog->superview(), m_pWindow.get());
    EXPECT_EQ(dialog->bounds().size.width, 400);
    const platform::ui::Point shown = dialog->center();
    EXPECT_EQ(shown.x, 384 + 50);

    platform::NotificationCenter::defaultCenter().post(platform::ui::KEYBOARD_WILL_SHOW_NOTIFICATION);
    m_loop.run(0.4);
    EXPECT_EQ(dialog->center().x, shown.x + 150);  // orientation 3: the top is to the right
    EXPECT_EQ(dialog->center().y, shown.y);
    EXPECT_EQ(dialog->webView().frame().size.width, dialog->bounds().size.width - 22);  // not stretched
    platform::NotificationCenter::defaultCenter().post(platform::ui::KEYBOARD_WILL_HIDE_NOTIFICATION);
    m_loop.run(0.4);
    EXPECT_EQ(dialog->center().x, shown.x);

    EXPECT_EQ(VRFBDialog::moveFor(1).y, -150);
    EXPECT_EQ(VRFBDialog::moveFor(2).y, 150);
    EXPECT_EQ(VRFBDialog::moveFor(4).x, -150);
    EXPECT_EQ(VRFBDialog::moveFor(0).x, 0);
    dialog->cancel();
    m_loop.run(0.4);
}

TEST_F(VRFBDialogTest, OnTheHandheldItIsThePlainLoginDialog)
{
    platform::Ref<VRFBDialog> dialog = platform::makeRef<VRFBDialog>(m_session.get());
    dialog->showInView(nullptr);
    EXPECT_EQ(dialog->bounds().size.width, 300);
    const platform::ui::Point shown = dialog->center();
    platform::NotificationCenter::defaultCenter().post(platform::ui::KEYBOARD_WILL_SHOW_NOTIFICATION);
    m_loop.run(0.4);
    EXPECT_TRUE(dialog->isShowingKeyboard());
    EXPECT_EQ(dialog->center().y, shown.y);
    dialog->cancel();
    m_loop.run(0.4);
}

} // namespace
} // namespace vrtest
