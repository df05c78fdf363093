// The game in a window the desktop resized: clicks sent as SDL mouse events at the window points
// where the main menu's Options button and the options box's back button are shown reach them,
// with the picture upright and turned upside down, and a click where the picture shows empty land
// reaches nothing.
#include "AppDelegate.h"
#include "BXUIButton.h"
#include "Game.h"
#include "InterfaceCPP.h"
#include "gl/Surface.h"
#include "screens/DialogMenuOptions.h"
#include "screens/FormLoading.h"
#include "screens/FormMenu.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// In an AddressSanitizer build: the window's GL driver is unloaded at exit still holding small
// allocations of its own, which LeakSanitizer can no longer attribute to any module. Ignored by
// every other build.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace {

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravelmoor-window-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
        ShellOptions options;
        options.m_bHeadless = false;
        options.m_bVirtualClock = true;
        options.m_sDataDir = m_dir.string();
        options.m_nSeed = 5;
        options.m_nScale = 2;
        m_pDelegate = std::make_unique<AppDelegate>(options, [] { return std::make_unique<Game>(); });
        std::string error;
        if (!m_pDelegate->applicationDidFinishLaunching(error))
            GTEST_SKIP() << "no window here: " << error;
        m_pWindow = SDL_GL_GetCurrentWindow();
        ASSERT_NE(m_pWindow, nullptr);
        m_pGame = Game::getInstance();
        ASSERT_NE(m_pGame, nullptr);
        m_pMenu = static_cast<FormMenu*>(m_pGame->getForm(Game::FORM_MENU));
        m_pBox = static_cast<DialogMenuOptions*>(m_pGame->getForm(Game::DIALOG_MENU_OPTIONS));
        // Through the loading screen to the menu's buttons, with a tap of the title.
        auto* pLoading = static_cast<FormLoading*>(m_pGame->getForm(Game::FORM_LOADING));
        ASSERT_TRUE(runUntil([&] { return pLoading->getStep() == FormLoading::STEP_TITLE && pLoading->getCounter() == 40; }, 500));
        m_pDelegate->handleEvent(platform::HostEvent::at(platform::HostEvent::PRESS, 240, 160));
        m_pDelegate->handleEvent(platform::HostEvent::at(platform::HostEvent::RELEASE, 240, 160));
        ASSERT_TRUE(runUntil([&] { return m_pMenu->getStep() == FormMenu::STEP_WAIT_BUTTONS_INPUT; }, 200));
    }
    void TearDown() override
    {
        m_pDelegate.reset();
        std::filesystem::remove_all(m_dir);
    }

    // Frames until the predicate holds; false after nMax frames.
    bool runUntil(const std::function<bool()>& done, int nMax)
    {
        for (int i = 0; i < nMax && !done(); i++)
            m_pDelegate->renderScene();
        return done();
    }
    // A click of the left button at a window point, as the desktop sends it.
    void click(int x, int y)
    {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event {};
            event.type = type;
            event.button.windowID = SDL_GetWindowID(m_pWindow);
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
    }
    bool menuAtRest() const
    {
        return m_pGame->getCurrentForm() == m_pMenu && m_pGame->getNextForm() == nullptr &&
               m_pGame->getCurrentDialog() == nullptr && m_pGame->getPendingDialog() == nullptr &&
               m_pMenu->getStep() == FormMenu::STEP_WAIT_BUTTONS_INPUT;
    }

    std::filesystem::path m_dir;
    std::unique_ptr<AppDelegate> m_pDelegate;
    SDL_Window* m_pWindow = nullptr;   // the delegate's surface's
    Game* m_pGame = nullptr;           // owned by the system object
    FormMenu* m_pMenu = nullptr;       // owned by the game
    DialogMenuOptions* m_pBox = nullptr;
};

TEST_F(GameWindowTest, ClicksInAResizedWindowReachTheControlShownUnderThem)
{
    struct Case {
        int nWidth, nHeight; // the window the desktop gave
        bool bFlipped;       // the picture turned upside down
        int nCornerX, nCornerY, nScale; // where and how large the picture is shown
    };
    for (const Case& c : {Case{1200, 760, false, 120, 60, 2}, Case{1200, 760, true, 120, 60, 2},
                          Case{1500, 1000, false, 30, 20, 3}, Case{700, 500, true, 110, 90, 1}}) {
        const std::string what = std::to_string(c.nWidth) + " x " + std::to_string(c.nHeight) + (c.bFlipped ? " flipped" : "");
        InterfaceCPP::getSystem()->setFlipVertical(c.bFlipped);
        SDL_SetWindowSize(m_pWindow, c.nWidth, c.nHeight);
        m_pDelegate->renderScene();
        // The window point showing a control's middle: turned with the picture when it is flipped.
        const auto shownAt = [&](const BXUI* pControl) {
            const BXRect& r = pControl->getRect();
            int x = r.m_nX + r.m_nWidth / 2;
            int y = r.m_nY + r.m_nHeight / 2;
            if (c.bFlipped) {
                x = 479 - x;
                y = 319 - y;
            }
            return std::pair(c.nCornerX + x * c.nScale, c.nCornerY + y * c.nScale);
        };

        // Where the window shows the menu's land, but where dividing by the scale alone would
        // have found the Options button: nothing answers.
        const auto [nOptionsX, nOptionsY] = shownAt(m_pMenu->getOptions());
        const int nLandX = (nOptionsX - c.nCornerX) / c.nScale * 2;
        const int nLandY = (nOptionsY - c.nCornerY) / c.nScale * 2;
        click(nLandX, nLandY);
        for (int i = 0; i < 10; i++)
            m_pDelegate->renderScene();
        EXPECT_TRUE(menuAtRest()) << what << ": a click on the land at " << nLandX << "," << nLandY << " answered";

        // On the button as shown: the options box opens.
        click(nOptionsX, nOptionsY);
        EXPECT_TRUE(runUntil([&] { return m_pGame->getCurrentDialog() == m_pBox && m_pBox->getStep() == DialogMenuBox::STEP_WAITING; }, 40))
            << what << ": the Options button shown at " << nOptionsX << "," << nOptionsY << " did not answer";

        // And its back button, as shown, closes it again.
        const auto [nBackX, nBackY] = shownAt(m_pBox->getBack());
        click(nBackX, nBackY);
        EXPECT_TRUE(runUntil([&] { return menuAtRest(); }, 60)) << what << ": the back button shown at " << nBackX << ","
                                                                << nBackY << " did not close the box";
    }
}

} // namespace
