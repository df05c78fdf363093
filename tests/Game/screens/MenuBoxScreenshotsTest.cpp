// Screenshots for a person to look at, written into the build folder's screens/ with the build's
// own bundle: each message, choice and options box waiting over the main menu at rest.
#include "GameHarness.h"

#include "gl/Picture.h"
#include "screens/DialogMenu4LinesInfo.h"
#include "screens/DialogMenuInfo.h"
#include "screens/DialogMenuSelect.h"
#include "screens/DialogMenuSelect3LinesInfo.h"
#include "screens/DialogMenuWaitIAP.h"
#include "screens/FormMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using gametest::GameHarness;

namespace {

// Saves one PNG for each of six dialog boxes, working through a table that gives the form index,
// the file name and a function that fills in the texts. Every row gets its own game, brings the
// main menu to its input step, opens the box over it and reads the screen once the box is waiting.
// The boxes are never answered, because the game ends with its row.
TEST(MenuBoxScreenshots, EachBoxWaitingOverTheMainMenu)
{
    struct Case {
        int nIndex;
        const char* pFile;
        // Receives the box as a plain BXForm and casts it back without a check, so the class in
        // the lambda must belong to the row's nIndex. The options box needs no texts, hence its
        // empty function.
        std::function<void(BXForm*)> setUp;
    };
    const Case cases[] = {
        {Game::DIALOG_MENU_OPTIONS, "27-DialogMenuOptions.png", [](BXForm*) {}},
        {Game::DIALOG_MENU_SELECT, "28-DialogMenuSelect.png",
         [](BXForm* p) {
             static_cast<DialogMenuSelect*>(p)->setSelection("Reset Profile", "This will erase all data.", "Confirm?",
                                                             "Cancel", "Delete Profile", 0);
         }},
        {Game::DIALOG_MENU_SELECT_3_LINES_INFO, "29-DialogMenuSelect3LinesInfo.png",
         [](BXForm* p) {
             static_cast<DialogMenuSelect3LinesInfo*>(p)->setSelection("Warning", "New map Siria needs huge memory.",
                                                                       "Please restart after updating",
                                                                       "to prevent out of memory.", "OK",
                                                                       "Don't show again", 5);
         }},
        {Game::DIALOG_MENU_INFO, "31-DialogMenuInfo.png",
         [](BXForm* p) { static_cast<DialogMenuInfo*>(p)->setInfo("Reset Profile", "", "All data has been erased.", 1); }},
        {Game::DIALOG_MENU_WAIT_IAP, "32-DialogMenuWaitIAP.png",
         [](BXForm* p) { static_cast<DialogMenuWaitIAP*>(p)->setInfo("Book of War", 0); }},
        {Game::DIALOG_MENU_4_LINES_INFO, "33-DialogMenu4LinesInfo.png",
         [](BXForm* p) {
             static_cast<DialogMenu4LinesInfo*>(p)->setInfo("Secret Quest", "A bridge long forgotten", "stands again.",
                                                            "Gardbridge waits for you", "on the world map.", 0);
         }},
    };
    const std::filesystem::path dir = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pFile);
        // False as the second argument selects the build's own bundle, as the item screen fixture
        // does through bRealBundle.
        GameHarness harness(true, false);
        harness.initializeData();
        Game& game = harness.game();
        // Clears the lowest bit alone, so 3 would become 2, and does it before the menu is shown.
        game.m_pData->m_Profile.m_nOptions[DataProfile::OPT_NOTICES] &= ~1; // no memory warning
        auto* pMenu = static_cast<FormMenu*>(game.getForm(Game::FORM_MENU));
        harness.showForm(Game::FORM_MENU);
        ASSERT_TRUE(harness.runUntil([&] { return pMenu->getStep() == FormMenu::STEP_WAIT_BUTTONS_INPUT; }, 120));
        auto* pBox = static_cast<DialogMenuBox*>(game.getForm(c.nIndex));
        // Resources are loaded first, then the texts are set, and only then is the box shown, so
        // its first frame already has its content.
        pBox->loadResources();
        c.setUp(pBox);
        game.showDialog(pBox);
        // The box gets at most 30 frames to reach its waiting step. A timeout ends the whole test,
        // leaving the later rows without pictures, while a failed write below is reported and the
        // loop goes on.
        ASSERT_TRUE(harness.runUntil([&] { return pBox->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
        harness.frame();
        const platform::gl::Picture screen = harness.surface().readScreen();
        ASSERT_EQ(screen.nWidth, 480);
        std::string error;
        EXPECT_TRUE(platform::gl::writePng(screen, (dir / c.pFile).string(), &error)) << error;
    }
}

} // namespace
