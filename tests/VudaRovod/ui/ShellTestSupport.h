// The shell's screens on the virtual clock: a fake main loop and toolkit clock, user defaults of
// their own, the facade's user state with the local user 42 ("Aster") logged in, and the
// facade's dashboard calls written down by a recording dashboard (no root controller unless a
// test gives one).
#pragma once

#include "FakeUiLoop.h"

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

// A page that writes its appearance calls into a shared log as "NAME willAppear" and so on.
class LoggingPage : public platform::ui::ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    LoggingPage() = default;
    LoggingPage(std::string name, std::vector<std::string>* log) : m_sName(std::move(name)), m_pLog(log) {}
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }

private:
    void note(const char* what)
    {
        if (m_pLog != nullptr)
            m_pLog->push_back(m_sName + " " + what);
    }
    std::string m_sName;
    std::vector<std::string>* m_pLog = nullptr;  // borrowed
};

} // namespace vrtest
