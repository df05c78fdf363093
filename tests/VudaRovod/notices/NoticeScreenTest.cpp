// Notices drawn over the game's frame on a headless surface and read back: where the placement
// says, and nothing once they have slid out.
#include "NoticeTestSupport.h"

#include "HeadlessScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace vrtest {
namespace {

constexpr int kGame[3] = {30, 60, 90};  // the game's frame under the window

class NoticeScreenTest : public NoticeTest {
protected:
    void SetUp() override
    {
        NoticeTest::SetUp();
        if (!m_screen.isReady())
            GTEST_SKIP() << "no headless surface: " << m_screen.error();
    }
    platform::gl::Picture draw() { return m_screen.draw(*m_pWindow, kGame[0], kGame[1], kGame[2]); }
    static bool isGame(const platform::gl::Picture& picture, int x, int y)
    {
        return isNear(picture.at(x, y), kGame[0], kGame[1], kGame[2]);
    }
    // Pixels of the picture that are not the game's.
    static int changedPixels(const platform::gl::Picture& picture)
    {
        int changed = 0;
        for (int y = 0; y < picture.nHeight; ++y)
            for (int x = 0; x < picture.nWidth; ++x)
                changed += isGame(picture, x, y) ? 0 : 1;
        return changed;
    }

    HeadlessScreen m_screen;
};

TEST_F(NoticeScreenTest, ANoticeIsDrawnWherePlacedOverTheGameAndLeavesNothing)
{
    struct Case {
        int orientation;
        platform::ui::Rect area;  // the notice, in the portrait framebuffer
    };
    for (const Case& c : {Case{1, {0, 432, 320, 48}}, Case{3, {0, 0, 48, 480}}, Case{4, {272, 0, 48, 480}}}) {
        VudaRovod::setDashboardOrientation(c.orientation);
        notices().showBackgroundNotice(VRNotificationData::dataWithText("Hello", 1).get(), VRNotificationStatusFailure, nullptr);
        turn();
        // Still off screen as it starts.
        EXPECT_EQ(changedPixels(draw()), 0) << c.orientation;
        m_loop.run(0.3);
        const platform::gl::Picture shown = draw();
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < shown.nHeight; ++y)
            for (int x = 0; x < shown.nWidth; ++x) {
                const bool bIn = x >= c.area.origin.x && x < c.area.maxX() && y >= c.area.origin.y && y < c.area.maxY();
                if (!isGame(shown, x, y))
                    (bIn ? inside : outside) += 1;
            }
        // Most of the banner is drawn, nothing outside it.
        EXPECT_GT(inside, static_cast<int>(c.area.size.width * c.area.size.height * 0.8)) << c.orientation;
        EXPECT_EQ(outside, 0) << c.orientation;
        m_loop.run(3.0);
        EXPECT_TRUE(shownNotices().empty());
        EXPECT_EQ(changedPixels(draw()), 0) << c.orientation;
    }
}

TEST_F(NoticeScreenTest, EachKindIsDrawnAlongTheBottomOfALandscapeScreen)
{
    // Landscape as the handheld is held for the game: the notices turn themselves in the portrait
    // window and lie along the bottom of what the player sees. Pictures for a person to look at
    // go to build/screens.
    VudaRovod::setDashboardOrientation(3);
    const std::filesystem::path dir = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        std::function<void()> show;
        int height;  // the notice's, in points
    };
    const Case cases[] = {
        {"plain", [] { VRNotification::sharedInstance().showBackgroundNotice(VRNotificationData::dataWithText("Welcome back, Aster", 2).get(), nullptr, platform::makeRef<VRInputResponseOpenDashboard>().get()); }, 48},
        {"achievement", [] { VRNotification::sharedInstance().showAchievementNotice(NoticeTest::achievement("5", "First Blood", 10).get(), nullptr); }, 70},
        {"challenge", [] { VRNotification::sharedInstance().showChallengeNotice(NoticeTest::challenge("Brann").get(), nullptr); }, 80},
        {"server", [] {
             VRNotification::sharedInstance().showServerNotification(
                 NoticeTest::serverNotice({{"text", "Double gold"}, {"detail", "All weekend long"}, {"score", "250"},
                                           {"backDefaultImage", "VRNotificationBackground.png"},
                                           {"iconDefaultImage", "VRDefaultChallengeIcon.png"},
                                           {"inputTab", "GameProfile"}, {"inputControllerName", "Leaderboard"}}).get());
         }, 48},
    };
    for (const Case& c : cases) {
        c.show();
        turn();
        m_loop.run(0.3);
        const platform::gl::Picture screen = platform::gl::rotateToLandscape(draw());
        ASSERT_EQ(screen.nWidth, 480);
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < screen.nHeight; ++y)
            for (int x = 0; x < screen.nWidth; ++x)
                if (!isGame(screen, x, y))
                    (y >= 320 - c.height ? inside : outside) += 1;
        EXPECT_GT(inside, 480 * c.height * 8 / 10) << c.name;
        EXPECT_EQ(outside, 0) << c.name;
        std::string error;
        EXPECT_TRUE(platform::gl::writePng(screen, (dir / (std::string("notice-") + c.name + ".png")).string(), &error)) << error;
        m_loop.run(5.0);
    }
}

} // namespace
} // namespace vrtest
