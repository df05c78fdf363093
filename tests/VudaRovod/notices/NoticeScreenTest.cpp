// Notices drawn over the game's frame on a headless surface and read back: where the placement
// says, and nothing once they have slid out.
#include "NoticeTestSupport.h"

#include "HeadlessScreen.h"

#include "ui/Font.h"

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

// A notice that comes while another rests (a failed login's two notices: "Not Logged In To
// VudaRovod", then "Unable to login...") rests beside it, nearer the middle: each is drawn as it
// is alone, the first at the edge, the second a notice's height inwards. Over one another, the
// first's text showed through the second's background.
TEST_F(NoticeScreenTest, ANoticeThatComesWhileAnotherRestsIsDrawnBesideItNotOverIt)
{
    constexpr const char* kFirst = "Not Logged In To VudaRovod";
    constexpr const char* kSecond = "Unable to login to VudaRovod. Restart to try again.";
    struct Case {
        int orientation;
        platform::ui::Rect area;  // the first notice, in the portrait framebuffer
        int dx;                   // from there to the second, in framebuffer pixels
        int dy;
    };
    const Case cases[] = {Case{1, {0, 432, 320, 48}, 0, -48}, Case{3, {0, 0, 48, 480}, 48, 0}, Case{4, {272, 0, 48, 480}, -48, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        VudaRovod::setDashboardOrientation(c.orientation);
        const auto show = [&](const char* text) {
            notices().showBackgroundNotice(VRNotificationData::dataWithText(text, 2).get(), VRNotificationStatusFailure, nullptr);
            turn();
        };
        const auto alone = [&](const char* text) {
            show(text);
            m_loop.run(0.3);
            platform::gl::Picture picture = draw();
            m_loop.run(3.0);
            return picture;
        };
        const platform::gl::Picture first = alone(kFirst);
        const platform::gl::Picture second = alone(kSecond);
        show(kFirst);
        m_loop.run(0.1);
        show(kSecond);
        m_loop.run(0.3);
        const platform::gl::Picture both = draw();
        int firstDiffers = 0;
        int secondDiffers = 0;
        for (int y = static_cast<int>(c.area.origin.y); y < static_cast<int>(c.area.maxY()); ++y)
            for (int x = static_cast<int>(c.area.origin.x); x < static_cast<int>(c.area.maxX()); ++x) {
                const uint8_t* f = first.at(x, y);
                firstDiffers += isNear(both.at(x, y), f[0], f[1], f[2], 2) ? 0 : 1;
                const uint8_t* s = second.at(x, y);
                secondDiffers += isNear(both.at(x + c.dx, y + c.dy), s[0], s[1], s[2], 2) ? 0 : 1;
            }
        EXPECT_EQ(firstDiffers, 0) << "the first notice is drawn over";
        EXPECT_EQ(secondDiffers, 0) << "the second notice is not drawn whole beside the first";
        m_loop.run(3.0);
        EXPECT_TRUE(shownNotices().empty());
        EXPECT_EQ(changedPixels(draw()), 0);
    }
}

// A player named in a script the DejaVu faces lack: the notice draws the characters from the
// fallback face. Missing glyphs would all be the same box, so "日本語" and "日日日" would look alike.
TEST_F(NoticeScreenTest, ChineseAndJapaneseTextIsDrawnAsGlyphsNotBoxes)
{
    ASSERT_TRUE(platform::ui::Font::hasFallbackFace()) << "fonts-wqy-microhei (scripts/packages.txt) is not installed";
    VudaRovod::setDashboardOrientation(3);
    const auto shown = [&](const std::string& text) {
        notices().showBackgroundNotice(VRNotificationData::dataWithText(text, 1).get(), VRNotificationStatusSuccess, nullptr);
        turn();
        m_loop.run(0.3);
        platform::gl::Picture picture = platform::gl::rotateToLandscape(draw());
        m_loop.run(5.0);
        return picture;
    };
    const platform::gl::Picture japanese = shown("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");  // 日本語
    const platform::gl::Picture repeated = shown("\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5");  // 日日日
    const platform::gl::Picture empty = shown("");
    const auto differing = [](const platform::gl::Picture& a, const platform::gl::Picture& b) {
        int count = 0;
        for (int y = 0; y < a.nHeight; ++y)
            for (int x = 0; x < a.nWidth; ++x)
                count += isNear(a.at(x, y), b.at(x, y)[0], b.at(x, y)[1], b.at(x, y)[2], 24) ? 0 : 1;
        return count;
    };
    EXPECT_GT(differing(japanese, empty), 60) << "the text is drawn";
    EXPECT_GT(differing(japanese, repeated), 20) << "three different characters, not three missing-glyph boxes";
    std::string error;
    const std::filesystem::path dir = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(platform::gl::writePng(japanese, (dir / "notice-japanese.png").string(), &error)) << error;
}

} // namespace
} // namespace vrtest
