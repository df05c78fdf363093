// The first-launch screens drawn headless in the intro frame, as a player on a portrait phone sees
// them: inside the content frame only the screen's dark ground, below it only the frame's own light
// ground, so that each screen reads as one panel with no strip or empty bar along its bottom.
#include "FirstLaunchTestSupport.h"
#include "HeadlessScreen.h"

#include "FirstLaunch/VRIntroNavigationController.h"

#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerLoader/VRControllerLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace platform;
using namespace platform::ui;

// The screens' ground and the intro frame's (white 0.93).
constexpr int kGround[3] = {0x1d, 0x3b, 0x33};
constexpr int kFrameGround = 237;

class IntroFramePicturesTest : public vrtest::FirstLaunchTest {};

TEST_F(IntroFramePicturesTest, EachScreenIsOnePanelInsideTheFrameAndNothingOfItShowsBelow)
{
    vrtest::HeadlessScreen screen;
    if (!screen.isReady())
        GTEST_SKIP() << "no headless surface: " << screen.error();
    struct Case {
        const char* name;
        bool bHideBackground;  // as the approval's navigation does; the others keep their patterned ground
    };
    const Case cases[] = {{"UserVarodApproval", true}, {"DoBootstrap", false},     {"NewAccount", false},
                          {"ExistingAccount", false},  {"ExistingAccountMultiple", false}, {"LinkSocialNetworks", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ViewController> page = VRControllerLoader::load(c.name, nullptr);
        ASSERT_TRUE(page);
        Ref<VRNavigationController> navigation = VRNavigationController::navigationWithRootController(*page);
        navigation->setNavigationBarHidden(true, false);
        if (c.bHideBackground)
            navigation->hideBackground();
        Ref<VRIntroNavigationController> frame = VRIntroNavigationController::initWithNavigationController(navigation.get());
        m_flow.presentRootControllerWithModal(frame.get());
        settle([] { return true; });
        const gl::Picture shown = screen.draw(*m_flow.m_pWindow);
        m_flow.dismissRootController();

        // The frame's bottom edge is the panel's: 430 on a 480-point portrait screen.
        const int frameBottom = static_cast<int>(std::lround(frame->contentFrameView()->frame().size.height));
        ASSERT_LT(frameBottom, shown.nHeight);
        int nStray = 0;
        std::string first;
        for (int y = frameBottom; y < shown.nHeight; ++y)
            for (int x = 0; x < shown.nWidth; ++x)
                if (!vrtest::isNear(shown.at(x, y), kFrameGround, kFrameGround, kFrameGround, 3) && nStray++ == 0)
                    first = std::to_string(x) + ", " + std::to_string(y) + ": " + vrtest::describePixel(shown.at(x, y));
        EXPECT_EQ(nStray, 0) << "below the frame the screen shows more than the frame's ground, first at " << first;
        // Just inside the frame's bottom border, across the panel's width: the screen's own ground.
        for (int x = 20; x < shown.nWidth - 20; x += 10)
            EXPECT_TRUE(vrtest::isNear(shown.at(x, frameBottom - 12), kGround[0], kGround[1], kGround[2], 3))
                << "inside the frame at " << x << " " << vrtest::describePixel(shown.at(x, frameBottom - 12));
    }
}

} // namespace
