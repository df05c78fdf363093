// The shell's screens on the virtual clock: a fake main loop and toolkit clock, user defaults of
// their own, the facade's user state with the local user 42 ("Aster") logged in, and the
// facade's dashboard calls written down by a recording dashboard (no root controller unless a
// test gives one).
#pragma once

#include "FakeUiLoop.h"
#include "../../platform/ui/LoggingPage.h"

#include "Common/VRRootController.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "defaults/UserDefaults.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrtest {

// The facade's dashboard: writes each call down as "name argument".
class ShellScreens final : public VRFacadeScreens {
public:
    platform::Object* getRootController() const override { return m_pRoot.get(); }
    void presentRootControllerWithModal(platform::Object* controller) override;
    void dismissRootControllerOrItsModal() override { m_calls.push_back("dismissRootControllerOrItsModal"); }
    void dismissRootController() override { m_calls.push_back("dismissRootController"); }
    void allowErrorScreens(bool allow) override { m_calls.push_back(std::string("allowErrorScreens ") + (allow ? "YES" : "NO")); }
    void animationDidStop(bool bFinished) override { m_calls.push_back(std::string("animationDidStop ") + (bFinished ? "YES" : "NO")); }

    platform::Ref<platform::Object> m_pRoot;
    platform::Ref<platform::Object> m_pPresented;
    std::vector<std::string> m_calls;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static platform::Ref<VRUser> makeUser(const std::string& id, const std::string& name);
    // The real root controller made by name as the facade makes it, its view put in the window and
    // appeared; null (and nothing shown) when the name makes no root controller.
    static platform::Ref<VRRootController> showRoot(platform::ui::Window& window);

    FakeUiLoop m_loop;
    platform::UserDefaults m_defaults;
    ShellScreens m_screens;
    platform::Ref<VRUser> m_pLocal;

private:
    platform::UserDefaults* m_pPreviousDefaults = nullptr;
};

// The toolkit tests' logging page, registered under a name of its own.
class LoggingPage : public platform::ui::test::LoggingPage {
    PLATFORM_OBJECT_CLASS()
public:
    using platform::ui::test::LoggingPage::LoggingPage;
};

} // namespace vrtest
