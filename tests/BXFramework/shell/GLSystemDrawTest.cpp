// The system object on a real (headless) context: the landscape projection puts screen pixel
// (x, y) where a person sees it, flipping turns the picture half round, and a touch at a drawn
// point reaches the application at that point in either orientation.
#include "InterfaceCPP.h"
#include "ShellSupport.h"

#include "BXGraphics.h"
#include "clock/Clock.h"
#include "gl/Surface.h"

#include <gtest/gtest.h>

namespace {

// Draws a red 10 x 10 square at the screen's top-left corner on black.
class MarkerApp : public shelltest::RecordingApp {
public:
    void onDraw() override
    {
        BXGraphics* pGraphics = getGraphics();
        pGraphics->clearScreen(0, 0, 0);
        pGraphics->prepareDrawLine(1.0f, 1.0f, 0.0f, 0.0f);
        pGraphics->drawSquare(0, 0, 10, 10, 0);
        pGraphics->endDrawLine();
    }
};

class GLSystemDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_pSurface = platform::gl::createHeadlessSurface(320, 480, platform::gl::ColourFormat::Rgba8888, &error);
        ASSERT_TRUE(m_pSurface) << error;
        ASSERT_TRUE(m_pSurface->makeCurrent());
        auto pApp = std::make_unique<MarkerApp>();
        m_pApp = pApp.get();
        GLSystemServices services;
        services.m_pClock = &m_clock;
        InterfaceCPP::initApp(std::move(pApp), services);
    }
    void TearDown() override { InterfaceCPP::releaseApp(); }

    bool isRed(int x, int y)
    {
        InterfaceCPP::drawApp();
        const platform::gl::Picture screen = m_pSurface->readScreen();
        const uint8_t* p = screen.at(x, y);
        return p[0] > 200 && p[1] < 50 && p[2] < 50;
    }

    platform::FakeClock m_clock;
    std::unique_ptr<platform::gl::Surface> m_pSurface;
    MarkerApp* m_pApp = nullptr; // owned by the system
};

TEST_F(GLSystemDrawTest, TheLandscapeScreenIsTheOneAPersonSees)
{
    ASSERT_EQ(m_pSurface->readScreen().nWidth, 480);
    EXPECT_TRUE(isRed(5, 5));
    EXPECT_FALSE(isRed(474, 314));
    EXPECT_FALSE(isRed(15, 5));
}

TEST_F(GLSystemDrawTest, FlippingTurnsThePictureAndTheTouchesHalfRound)
{
    GLSystem* pSystem = InterfaceCPP::getSystem();
    ASSERT_NE(pSystem, nullptr);
    pSystem->setAutoFlipVertical(true);
    InterfaceCPP::reportDeviceOrientation(150);
    ASSERT_TRUE(pSystem->isFlipped());
    EXPECT_TRUE(isRed(474, 314));
    EXPECT_FALSE(isRed(5, 5));
    // A finger on the red square, which now shows at (474, 314) of the unturned landscape view:
    // that is device pixel (319 - 314, 474) of the portrait surface, and the application must
    // hear of its own (5, 5).
    InterfaceCPP::mouseDown(319 - 314, 474);
    EXPECT_EQ(m_pApp->m_Lines.back(), "down 5,5");
    InterfaceCPP::reportDeviceOrientation(-150);
    EXPECT_TRUE(isRed(5, 5));
    InterfaceCPP::mouseDown(319 - 5, 5);
    EXPECT_EQ(m_pApp->m_Lines.back(), "down 5,5");
}

} // namespace
