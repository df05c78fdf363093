// "Choose Account" against the stand-in service: a player chosen in the list is logged in afresh;
// when that login fails the page says so (never "You are now logged into VudaRovod as" the player
// who was logged in before) and the list stays for another choice.
#include "FirstLaunchTestSupport.h"

#include "FirstLaunch/VRIntroNavigationController.h"
#include "FirstLaunch/VRUseNewOrOldAccountController.h"

#include "Common/VRShowMessageAndReturnController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "USer/VRUser.h"

#include "device/DeviceIdentifier.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::FirstLaunchTest;

class ChooseAccountTest : public FirstLaunchTest {
protected:
    // Logged in as Aster (42) on a device that knows Aster and Bryn (77): the list, shown.
    VRUseNewOrOldAccountController* openList()
    {
        startOnline();
        m_server.deviceUsers(DeviceIdentifier::current(), {{{"id", "42"}, {"name", "Aster"}}, {{"id", "77"}, {"name", "Bryn"}}});
        Ref<ViewController> loaded = VRControllerLoader::load("UseNewOrOldAccount", nullptr);
        m_pList.reset(dynamic_cast<VRUseNewOrOldAccountController*>(loaded.get()));
        EXPECT_NE(m_pList, nullptr);
        if (!m_pList)
            return nullptr;
        m_pFrame = VRIntroNavigationController::initWithNavigationController(NavigationController::withRoot(m_pList.get()).get());
        VudaRovod::presentRootControllerWithModal(m_pFrame.get());
        settle([&] { return !requestsTo("/users/for_device.xml").empty(); });
        return m_pList.get();
    }
    static Ref<VRUser> bryn()
    {
        Ref<VRUser> user = makeRef<VRUser>();
        user->setResourceId("77");
        user->setName(std::string("Bryn"));
        return user;
    }

    Ref<VRUseNewOrOldAccountController> m_pList;
    Ref<VRIntroNavigationController> m_pFrame;
};

TEST_F(ChooseAccountTest, AFailedSwitchSaysSoAndTheListStaysForAnotherTry)
{
    VRUseNewOrOldAccountController* list = openList();
    ASSERT_NE(list, nullptr);
    NavigationController* navigation = list->navigationController();
    ASSERT_NE(navigation, nullptr);

    m_server.down(true);
    list->onCellWasClicked(bryn().get(), {0, 1});
    settle([&] { return list->lastAlert() != nullptr; });
    ASSERT_NE(list->lastAlert(), nullptr);
    EXPECT_EQ(list->lastAlert()->title(), VRUseNewOrOldAccountController::kSwitchFailedTitle);
    EXPECT_EQ(list->lastAlert()->message(), VRUseNewOrOldAccountController::kSwitchFailedMessage);
    EXPECT_EQ(navigation->topViewController(), list) << "no logged-in page for a login that failed";
    list->lastAlert()->dismissWithClickedButtonIndex(0, false);

    // The service is back: the same choice logs in and the logged-in page follows.
    m_server.down(false);
    const size_t sent = requestsTo("/bootstrap.xml").size();
    list->onCellWasClicked(bryn().get(), {0, 1});
    settle([&] { return dynamic_cast<VRShowMessageAndReturnController*>(navigation->topViewController()) != nullptr; });
    ASSERT_EQ(requestsTo("/bootstrap.xml").size(), sent + 1);
    EXPECT_EQ(vrtest::parameterOf(requestsTo("/bootstrap.xml").back(), "user_id"), "77");
    EXPECT_NE(dynamic_cast<VRShowMessageAndReturnController*>(navigation->topViewController()), nullptr);
}

} // namespace
