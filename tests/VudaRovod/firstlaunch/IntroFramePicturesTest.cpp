// The first-launch screens drawn headless in the intro frame, as a player on a portrait phone sees
// them: inside the content frame only the screen's dark ground, below it only the frame's own dark
// teal, so that each screen reads as one panel in a frame reaching the screen's bottom, with no strip
// or empty bar along its bottom, and each panel's rounded border whole inside the frame.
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

// The screens' ground and the content frame's border colour.
constexpr int kGround[3] = {0x1d, 0x3b, 0x33};
constexpr int kFrameColour[3] = {24, 81, 80};

// The light edge of the panels' rounded border.
constexpr int kPanelBorder[3] = {0xc5, 0xcd, 0xcb};

struct IntroScreen {
    const char* name;
    bool bHideBackground;  // as the approval's navigation does; the others keep their patterned ground
    bool bPanel;           // drawn on the rounded panel (the bootstrap screen is not)
};
constexpr IntroScreen kIntroScreens[] = {{"UserVarodApproval", true, true},        {"DoBootstrap", false, false},
                                         {"NewAccount", false, true},              {"ExistingAccount", false, true},
                                         {"ExistingAccountMultiple", false, true}, {"LinkSocialNetworks", false, true}};

class IntroFramePicturesTest : public vrtest::FirstLaunchTest {
protected:
    // The screen alone in a new intro frame, as the flow shows it, drawn at rest; pFrameBottom gets
    // the content frame's bottom edge.
    gl::Picture drawInFrame(vrtest::HeadlessScreen& screen, const char* name, bool bHideBackground, int* pFrameBottom = nullptr)
    {
        Ref<ViewController> page = VRControllerLoader::load(name, nullptr);
        EXPECT_TRUE(page);
        if (!page)
            return {};
        Ref<VRNavigationController> navigation = VRNavigationController::navigationWithRootController(*page);
        navigation->setNavigationBarHidden(true, false);
        if (bHideBackground)
            navigation->hideBackground();
        Ref<VRIntroNavigationController> frame = VRIntroNavigationController::initWithNavigationController(navigation.get());
        m_flow.presentRootControllerWithModal(frame.get());
        settle([] { return true; });
        gl::Picture shown = screen.draw(*m_flow.m_pWindow);
        m_flow.dismissRootController();
        if (pFrameBottom != nullptr)
            *pFrameBottom = static_cast<int>(std::lround(frame->contentFrameView()->frame().size.height));
        return shown;
    }
};

TEST_F(IntroFramePicturesTest, EachScreenIsOnePanelInsideTheFrameAndNothingOfItShowsBelow)
{
    vrtest::HeadlessScreen screen;
    if (!screen.isReady())
        GTEST_SKIP() << "no headless surface: " << screen.error();
    for (const IntroScreen& c : kIntroScreens) {
        SCOPED_TRACE(c.name);
        int frameBottom = 0;
        const gl::Picture shown = drawInFrame(screen, c.name, c.bHideBackground, &frameBottom);
        ASSERT_GT(shown.nWidth, 0);

        // The frame's bottom edge is the panel's: 430 on a 480-point portrait screen.
        ASSERT_LT(frameBottom, shown.nHeight);
        int nStray = 0;
        std::string first;
        for (int y = frameBottom; y < shown.nHeight; ++y)
            for (int x = 0; x < shown.nWidth; ++x)
                if (!vrtest::isNear(shown.at(x, y), kFrameColour[0], kFrameColour[1], kFrameColour[2], 3) && nStray++ == 0)
                    first = std::to_string(x) + ", " + std::to_string(y) + ": " + vrtest::describePixel(shown.at(x, y));
        EXPECT_EQ(nStray, 0) << "below the frame the screen shows other than the frame's colour, first at " << first;
        // Just inside the frame's bottom border, across the panel's width: the screen's own ground.
        for (int x = 20; x < shown.nWidth - 20; x += 10)
            EXPECT_TRUE(vrtest::isNear(shown.at(x, frameBottom - 12), kGround[0], kGround[1], kGround[2], 3))
                << "inside the frame at " << x << " " << vrtest::describePixel(shown.at(x, frameBottom - 12));
    }
}

TEST_F(IntroFramePicturesTest, EachPanelShowsBothSidesOfItsBorderWithEqualMargins)
{
    vrtest::HeadlessScreen screen;
    if (!screen.isReady())
        GTEST_SKIP() << "no headless surface: " << screen.error();
    for (const IntroScreen& c : kIntroScreens) {
        if (!c.bPanel)
            continue;
        SCOPED_TRACE(c.name);
        const gl::Picture shown = drawInFrame(screen, c.name, c.bHideBackground);
        ASSERT_GT(shown.nWidth, 0);
        // Rows across the panel's straight sides: the outermost pixels of the border's colour are
        // its left and right sides.
        for (int y : {150, 300, 400}) {
            int left = -1;
            int right = -1;
            for (int x = 0; x < shown.nWidth; ++x)
                if (vrtest::isNear(shown.at(x, y), kPanelBorder[0], kPanelBorder[1], kPanelBorder[2], 3)) {
                    if (left < 0)
                        left = x;
                    right = x;
                }
            ASSERT_GE(left, 0) << "no border at row " << y;
            const int rightMargin = shown.nWidth - 1 - right;
            EXPECT_EQ(left, 14) << "row " << y;
            EXPECT_EQ(rightMargin, left) << "row " << y << ": the right-hand side of the border at " << right
                                         << ", the left-hand one at " << left;
        }
    }
}

} // namespace
