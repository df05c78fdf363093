// The main menu at rest on a later visit (no version label), drawn by the game with the build's
// bundle, against a picture ImageMagick composes on its own from the bundle's
// "gui_menu_warrior.png": the background cell at brightness 128 (each channel times 128 / 255),
// then the bar, the play button's face, the three lower buttons and the logo at their places at
// rest. The play frame blinks, so its rectangle is left out of the comparison.
#include "GameHarness.h"

#include "../../support/CommandOutput.h"

#include "BXUIButton.h"
#include "BXUIText.h"
#include "gl/Picture.h"
#include "model/Res.h"
#include "screens/FormMenu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

using gametest::GameHarness;

namespace {

TEST(FormMenuPicture, TheMenuAtRestMatchesAPictureComposedByImageMagick)
{
    if (!gametest::run("command -v convert > /dev/null 2>&1 && command -v compare > /dev/null 2>&1"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::filesystem::path source = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "bundle" / "gui_menu_warrior.png";
    ASSERT_TRUE(std::filesystem::exists(source)) << source;
    const std::filesystem::path work = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "tests" / "menu-picture";
    std::filesystem::create_directories(work);

    GameHarness harness(true, false);
    harness.initializeData();
    Game& game = harness.game();
    DataProfile& profile = game.m_pData->m_Profile;
    profile.m_bNewProfile = false; // the usual play face
    profile.m_nOptions[DataProfile::OPT_NOTICES] &= ~1;
    auto* pMenu = static_cast<FormMenu*>(game.getForm(Game::FORM_MENU));
    harness.showForm(Game::FORM_MENU);
    ASSERT_TRUE(harness.runUntil([&] { return pMenu->getStep() == FormMenu::STEP_WAIT_BUTTONS_INPUT; }, 120));
    // Away through play and back: the leaving steps hide the version label for good.
    const BXRect& play = pMenu->getPlay()->getRect();
    harness.tap(play.m_nX + play.m_nWidth / 2, play.m_nY + play.m_nHeight / 2);
    ASSERT_TRUE(harness.runUntil([&] { return game.getCurrentForm() == game.getForm(Game::FORM_WORLD_MAP); }, 60));
    harness.showForm(Game::FORM_MENU);
    ASSERT_TRUE(harness.runUntil([&] { return pMenu->getStep() == FormMenu::STEP_WAIT_BUTTONS_INPUT; }, 120));
    harness.frames(5);
    ASSERT_FALSE(pMenu->getVersion()->isVisible());
    const std::string drawn = (work / "drawn.png").string();
    std::string error;
    ASSERT_TRUE(platform::gl::writePng(harness.surface().readScreen(), drawn, &error)) << error;

    // The composition: each cell cropped from the picture and laid at its place.
    const Res& res = *game.m_pRes;
    const auto cell = [&](int nEntry, int x, int y) {
        const BXRect& r = res.getRect(nEntry);
        return " \\( '" + source.string() + "' -crop " + std::to_string(r.m_nWidth) + "x" + std::to_string(r.m_nHeight) +
               "+" + std::to_string(r.m_nX) + "+" + std::to_string(r.m_nY) + " +repage \\) -geometry +" +
               std::to_string(x) + "+" + std::to_string(y) + " -composite";
    };
    const BXRect& background = res.getRect(152);
    const std::string expected = (work / "expected.png").string();
    const std::string compose =
        "convert -size 480x320 xc:black \\( '" + source.string() + "' -crop " + std::to_string(background.m_nWidth) + "x" +
        std::to_string(background.m_nHeight) + "+" + std::to_string(background.m_nX) + "+" +
        std::to_string(background.m_nY) + " +repage -channel RGB -evaluate multiply " + std::to_string(128.0 / 255.0) +
        " +channel \\) -geometry +0+0 -composite" + cell(150, 0, 320 - 53) + cell(138, (480 - 255) / 2, 203) +
        cell(146, 13, 320 - 53 + 12) + cell(142, 143, 320 - 53 + 12) + cell(144, 344, 320 - 53 + 12) +
        cell(116, (480 - 296) / 2, 22) + " -alpha off '" + expected + "'";
    ASSERT_TRUE(gametest::run(compose)) << compose;
    // The blinking frame's rectangle (widened to twice its width by the intro), black in both.
    const BXRect& frame = pMenu->getFrame()->getRect();
    EXPECT_EQ(frame, BXRect(26, 203, 428, 36));
    const std::string mask = " -fill black -draw 'rectangle " + std::to_string(frame.m_nX) + "," + std::to_string(frame.m_nY) +
                             " " + std::to_string(frame.m_nX + frame.m_nWidth - 1) + "," +
                             std::to_string(frame.m_nY + frame.m_nHeight - 1) + "' -alpha off ";
    ASSERT_TRUE(gametest::run("convert '" + drawn + "'" + mask + "'" + (work / "drawn-masked.png").string() + "'"));
    ASSERT_TRUE(gametest::run("convert '" + expected + "'" + mask + "'" + (work / "expected-masked.png").string() + "'"));
    // Pixels differing by more than 3% in some channel, of 153,600.
    const std::string differing = capture("compare -metric AE -fuzz 3% '" + (work / "drawn-masked.png").string() + "' '" +
                                         (work / "expected-masked.png").string() + "' null: 2>&1");
    ASSERT_FALSE(differing.empty());
    EXPECT_LT(std::stod(differing), 480 * 320 / 200) << "differing pixels: " << differing;
}

} // namespace
