// The shell tests' facade.
#include "ShellTestSupport.h"

#include "ControllerLoader/VRControllerLoader.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Screen.h"

namespace vrtest {

void ShellScreens::presentRootControllerWithModal(platform::Object* controller)
{
    m_pPresented.reset(controller);
    m_calls.push_back("presentRootControllerWithModal " + (controller != nullptr ? controller->classInfo().name() : std::string("nil")));
}

void ShellTest::SetUp()
{
    m_pPreviousDefaults = platform::UserDefaults::install(&m_defaults);
    platform::ui::Screen::main().resetSize();
    VudaRovod::installScreens(&m_screens);
    VudaRovod::attachInstanceUserState();
    VudaRovod::intiailizeUserOptions();
    m_pLocal = makeUser("42", "Aster");
    VudaRovod::setLocalUser(m_pLocal.get());
    m_pLocal = VudaRovod::localUser();
}

void ShellTest::TearDown()
{
    m_loop.run(1.0);  // animations and delayed calls end
    VudaRovod::detachInstanceUserState();
    VudaRovod::installScreens(nullptr);
    platform::ui::Screen::main().resetSize();
    platform::UserDefaults::install(m_pPreviousDefaults);
}

platform::Ref<VRUser> ShellTest::makeUser(const std::string& id, const std::string& name)
{
    platform::Ref<VRUser> user = platform::makeRef<VRUser>();
    user->setResourceId(id);
    user->setName(name);
    return user;
}

platform::Ref<VRRootController> ShellTest::showRoot(platform::ui::Window& window)
{
    platform::Ref<platform::ui::ViewController> loaded = VRControllerLoader::load("Root", nullptr);
    platform::Ref<VRRootController> root(dynamic_cast<VRRootController*>(loaded.get()));
    if (!root)
        return root;
    root->beginAppearanceTransition(true, false);
    window.addSubview(root->view());
    root->endAppearanceTransition();
    return root;
}

const platform::ClassInfo& LoggingPage::staticClass()
{
    return platform::defineClassOnce<LoggingPage, platform::ui::ViewController>("VRShellTestLoggingPage");
}

} // namespace vrtest
