// The screens the tour of every screen cannot reach by touch quickly or hold at rest, shown
// directly from the tour's seasoned profile and photographed, each with the table of its frame's
// draw calls beside it: the promotion screen, which nothing shows; the purchase wait box over the
// merchant, which the stand-in store answers at once; and the end-of-battle banner over the
// world map, which holds only a moment. The tour (TourTest.py) runs this case with
// RAVELMOOR_TOUR_DIR naming its folder (screens/tour of the build) and checks the pictures with
// its own; run alone, the pictures go to a folder of the test's own.
#include "GameHarness.h"
#include "SeasonedProfile.h"

#include "BXImage.h"
#include "GLDrawRecord.h"
#include "GLGraphics.h"
#include "GLImage.h"
#include "gl/Picture.h"
#include "screens/DialogGameEnd.h"
#include "screens/DialogMenuBox.h"
#include "screens/DialogMenuWaitIAP.h"
#include "screens/FormPromo.h"
#include "screens/FormWorldMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

using gametest::GameHarness;

namespace {

TEST(TourDirectScreens, ThePromotionTheWaitBoxAndTheBannerArePhotographedAtRest)
{
    struct Case {
        const char* pFile;
        std::function<bool(GameHarness&)> show; // false when the screen never came to rest
    };
    const Case cases[] = {
        {"19-FormPromo.png",
         [](GameHarness& h) {
             auto* pPromo = static_cast<FormPromo*>(h.game().getForm(Game::FORM_PROMO));
             h.showForm(Game::FORM_PROMO);
             // After the two-picture sequence, waiting with its buttons.
             return h.runUntil([&] { return pPromo->getStep() == FormPromo::STEP_WAITING; }, 300);
         }},
        {"32-DialogMenuWaitIAP.png",
         [](GameHarness& h) {
             h.showForm(Game::FORM_IAP_SHOP);
             auto* pWait = static_cast<DialogMenuWaitIAP*>(h.game().getForm(Game::DIALOG_MENU_WAIT_IAP));
             pWait->loadResources();
             pWait->setInfo("Book of War", 0);
             h.game().showDialog(pWait);
             return h.runUntil([&] { return pWait->getStep() == DialogMenuBox::STEP_WAITING; }, 30);
         }},
        {"34-DialogGameEnd.png",
         [](GameHarness& h) {
             auto* pMap = static_cast<FormWorldMap*>(h.game().getForm(Game::FORM_WORLD_MAP));
             pMap->setGameMode(Data::GAME_MODE_CAMPAIGN, false);
             h.showForm(Game::FORM_WORLD_MAP);
             if (!h.runUntil([&] { return pMap->getStep() == FormWorldMap::STEP_WAIT_INPUT; }, 40))
                 return false;
             h.game().m_pImages[Game::IMAGE_INGAME_GUI]->load(); // the battle's picture, as after a battle
             auto* pBanner = static_cast<DialogGameEnd*>(h.game().getForm(Game::DIALOG_GAME_END));
             pBanner->loadResources();
             pBanner->setAs(1, 3);
             h.game().showDialog(pBanner);
             return h.runUntil([&] { return pBanner->getStep() == DialogGameEnd::STEP_SHOWING; }, 30);
         }},
    };
    const char* pTourDir = std::getenv("RAVELMOOR_TOUR_DIR");
    const std::filesystem::path dir =
        pTourDir != nullptr && *pTourDir != '\0'
            ? std::filesystem::path(pTourDir)
            : std::filesystem::path(::testing::TempDir()) / ("tour-direct-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The pictures keep their alpha, so that the record tells what covers a text.
    GLImage::keepAlpha(true);
    std::set<std::vector<uint8_t>> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pFile);
        GameHarness harness(true, false);
        ASSERT_TRUE(harness.ok());
        harness.initializeData();
        gametest::makeSeasonedProfile(harness.data().m_Profile);
        ASSERT_TRUE(c.show(harness));
        auto* pGraphics = static_cast<GLGraphics*>(harness.game().getGraphics());
        GLDrawRecord record;
        pGraphics->setDrawRecord(&record);
        harness.frame();
        pGraphics->setDrawRecord(nullptr);
        const platform::gl::Picture screen = harness.surface().readScreen();
        ASSERT_EQ(screen.nWidth, 480);
        ASSERT_EQ(screen.nHeight, 320);
        EXPECT_TRUE(seen.insert(screen.pixels).second) << "the same picture as another";
        std::string error;
        EXPECT_TRUE(platform::gl::writePng(screen, (dir / c.pFile).string(), &error)) << error;
        EXPECT_TRUE(record.write(GLDrawRecord::pathBeside((dir / c.pFile).string())));
        EXPECT_FALSE(record.calls().empty());
    }
    GLImage::keepAlpha(false);
    if (pTourDir == nullptr || *pTourDir == '\0')
        std::filesystem::remove_all(dir);
}

} // namespace
