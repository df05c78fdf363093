// The promotion screen's two trailers played through the shell as the game's executable runs
// it, headless on the virtual clock: a tap on a movie button plays the bundle's movie over the
// game, upright and letterboxed (pictures at three frames, kept in build/screens/movie for a
// person); the end releases the player and the promotion screen shows again; a damaged movie
// file is said once and the game goes on.
#include "AppDelegate.h"
#include "BXUIButton.h"
#include "GLBundle.h"
#include "Game.h"
#include "InterfaceCPP.h"
#include "RootViewController.h"
#include "screens/FormLoading.h"
#include "screens/FormPromo.h"

#include "gl/Surface.h"
#include "movie/MoviePlayer.h"
#include "movie/MovieView.h"
#include "ui/UiHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Colours of the bundle's trailers (drawn by the bundle generator, then encoded).
struct Rgb {
    int r, g, b;
};
constexpr Rgb kTopBand{192, 48, 32};
constexpr Rgb kBottomBand{32, 64, 192};
constexpr Rgb kHelegom{32, 64, 32};
constexpr Rgb kBreewich{64, 32, 72};
constexpr double kMovieSeconds = 3.0;
// The 320 x 180 trailer on the 480 x 320 screen: 480 x 270 from row 25, scaled by 1.5.
constexpr int kTop = 25;
constexpr double kScale = 1.5;

bool near(const uint8_t* p, Rgb c, int nTolerance = 24)
{
    return std::abs(p[0] - c.r) <= nTolerance && std::abs(p[1] - c.g) <= nTolerance && std::abs(p[2] - c.b) <= nTolerance;
}

std::string describe(const uint8_t* p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// The screen row of a trailer's picture row.
int screenRow(double fMovieRow)
{
    return kTop + static_cast<int>(fMovieRow * kScale);
}

// The right end of the white bar on the screen (0 when there is none).
int barEnd(const platform::gl::Picture& screen)
{
    const int y = screenRow(166 + 4);
    int end = 0;
    for (int x = 0; x < screen.nWidth; x++) {
        const uint8_t* p = screen.at(x, y);
        if (p[0] > 200 && p[1] > 200 && p[2] > 200)
            end = x + 1;
    }
    return end;
}

// The game's executable as it starts, headless on the virtual clock, with the data model made and
// the promotion screen waiting with its buttons.
class PromoRun {
public:
    explicit PromoRun(const std::string& resources = std::string()) : m_OldDirectories(GLBundle::directories())
    {
        const std::string dataDir = ::testing::TempDir() + "promo-movie-data";
        std::filesystem::remove_all(dataDir);
        ShellOptions options;
        options.m_bHeadless = true;
        options.m_bVirtualClock = true;
        options.m_sDataDir = dataDir;
        options.m_sResources = resources;
        options.m_bSocialApproval = false;
        m_pDelegate = std::make_unique<AppDelegate>(options, [] { return std::make_unique<Game>(); });
        std::string error;
        if (!m_pDelegate->applicationDidFinishLaunching(error)) {
            ADD_FAILURE() << error;
            return;
        }
        m_pGame = static_cast<Game*>(InterfaceCPP::getSystem()->getApplication());
        static_cast<FormLoading*>(m_pGame->getForm(Game::FORM_LOADING))->initializeSystem();
        m_pGame->show(Game::FORM_PROMO, 0);
        m_pPromo = static_cast<FormPromo*>(m_pGame->getForm(Game::FORM_PROMO));
        if (!runUntil([this] { return m_pPromo->getStep() == FormPromo::STEP_WAITING; }, 400))
            ADD_FAILURE() << "the promotion screen never waited for its buttons";
    }
    ~PromoRun()
    {
        if (m_pDelegate) {
            m_pDelegate->applicationWillTerminate();
            m_pDelegate.reset();
        }
        // The host put the resources folder first in the bundle's search for the process.
        GLBundle::setDirectories(m_OldDirectories);
    }
    bool ok() const { return m_pGame != nullptr && m_pPromo->getStep() == FormPromo::STEP_WAITING; }

    void frame() { m_pDelegate->renderScene(); }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }
    bool runUntil(const std::function<bool()>& done, int nMax)
    {
        for (int i = 0; i < nMax; i++) {
            if (done())
                return true;
            frame();
        }
        return done();
    }
    // A tap in screen pixels, routed as the host routes its events: the toolkit's window first.
    void tap(int x, int y)
    {
        for (const auto eKind : {platform::HostEvent::PRESS, platform::HostEvent::RELEASE}) {
            platform::HostEvent event;
            event.m_nKind = eKind;
            event.m_Touches.push_back({x, y, x, y});
            if (!platform::ui::UiHost::shared().handleEvent(event))
                m_pDelegate->handleEvent(event);
        }
    }
    void tapMovieButton(int n)
    {
        const BXRect& r = m_pPromo->getMovie(n)->getRect();
        tap(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
    }
    platform::gl::Picture screen() { return m_pDelegate->getSurface()->readScreen(); }
    RootViewController& controller() { return *m_pDelegate->getRootViewController(); }
    // The movie's view in the toolkit's window, or null.
    platform::MovieView* movieView() const
    {
        if (platform::ui::Window* window = platform::ui::UiHost::shared().window())
            for (const platform::Ref<platform::ui::View>& view : window->subviews())
                if (auto* movie = dynamic_cast<platform::MovieView*>(view.get()))
                    return movie;
        return nullptr;
    }

    static std::string pictureDir()
    {
        const std::string dir = std::string(RAVELMOOR_BINARY_DIR) + "/screens/movie";
        std::filesystem::create_directories(dir);
        return dir;
    }

private:
    std::vector<std::string> m_OldDirectories;
    std::unique_ptr<AppDelegate> m_pDelegate;
    Game* m_pGame = nullptr;  // owned by the system object
    FormPromo* m_pPromo = nullptr;
};

double meanDifference(const platform::gl::Picture& a, const platform::gl::Picture& b)
{
    double fSum = 0;
    for (size_t i = 0; i < a.pixels.size(); i++)
        fSum += std::abs(a.pixels[i] - b.pixels[i]);
    return fSum / static_cast<double>(a.pixels.size());
}

TEST(PromoMovieTest, EachTrailerPlaysOverTheGameUprightAndLetterboxedAndTheEndReleasesThePlayer)
{
    PromoRun run;
    ASSERT_TRUE(run.ok());
    const platform::gl::Picture promo = run.screen();
    platform::gl::writePng(promo, PromoRun::pictureDir() + "/promo-screen.png");
    const struct {
        int nButton;
        const char* pName;
        Rgb middle;
    } trailers[] = {{0, "promo_helegom", kHelegom}, {1, "promo_breewich", kBreewich}};
    for (const auto& trailer : trailers) {
        SCOPED_TRACE(trailer.pName);
        run.tapMovieButton(trailer.nButton);
        run.frame();  // the command: the player is made, its movie prepared on the next turn
        ASSERT_TRUE(run.controller().isPlayingMovie());
        EXPECT_EQ(run.controller().moviePlayer()->contentPath().substr(run.controller().moviePlayer()->contentPath().rfind('/') + 1),
                  std::string(trailer.pName) + ".m4v");
        run.frame();  // frame 0 of the movie: it began as this frame started
        ASSERT_NE(run.movieView(), nullptr);
        int nAt = 0;
        for (const int nMovieFrame : {6, 45, 84}) {
            run.frames(nMovieFrame - nAt);
            nAt = nMovieFrame;
            const platform::gl::Picture screen = run.screen();
            platform::gl::writePng(screen, PromoRun::pictureDir() + "/" + trailer.pName + "-" + std::to_string(nMovieFrame) + ".png");
            SCOPED_TRACE(nMovieFrame);
            ASSERT_EQ(screen.nWidth, 480);
            // Letterboxed: black above and below the 480 x 270 picture.
            for (const int y : {0, 12, kTop - 1, kTop + 270, 319})
                for (const int x : {0, 240, 479})
                    EXPECT_TRUE(near(screen.at(x, y), {0, 0, 0}, 2)) << x << "," << y << ": " << describe(screen.at(x, y));
            // Upright: the red band at the top of the picture, the blue one at its bottom, the
            // trailer's own colour between (left of its title).
            for (const int x : {2, 240, 477}) {
                EXPECT_TRUE(near(screen.at(x, screenRow(8)), kTopBand)) << x << ": " << describe(screen.at(x, screenRow(8)));
                EXPECT_TRUE(near(screen.at(x, screenRow(162)), kBottomBand)) << x << ": " << describe(screen.at(x, screenRow(162)));
            }
            EXPECT_TRUE(near(screen.at(20, screenRow(90)), trailer.middle)) << describe(screen.at(20, screenRow(90)));
            // The picture of this moment: the bar has grown to the share of the movie played.
            const double fExpected = 480.0 * nMovieFrame / 30.0 / kMovieSeconds;
            EXPECT_NEAR(barEnd(screen), fExpected, 10.0);
            // Nothing of the promotion screen shows through.
            EXPECT_GT(meanDifference(screen, promo), 20.0);
        }
        // The end: the player is released, its view is gone and the game's screen is back.
        EXPECT_TRUE(run.runUntil([&] { return !run.controller().isPlayingMovie(); }, 30));
        EXPECT_EQ(run.controller().moviePlayer(), nullptr);
        EXPECT_EQ(run.movieView(), nullptr);
        run.frame();
        EXPECT_LT(meanDifference(run.screen(), promo), 1.0);
    }
}

TEST(PromoMovieTest, DoneEndsTheTrailerEarly)
{
    PromoRun run;
    ASSERT_TRUE(run.ok());
    run.tapMovieButton(1);
    run.frames(10);
    ASSERT_NE(run.movieView(), nullptr);
    run.tap(240, 200);  // the controls
    run.frame();
    ASSERT_TRUE(run.movieView()->areControlsShown());
    const platform::gl::Picture controls = run.screen();
    platform::gl::writePng(controls, PromoRun::pictureDir() + "/promo_breewich-controls.png");
    // The bar over the picture's top: Done at its left.
    platform::ui::Button* done = run.movieView()->controls()->doneButton();
    const platform::ui::Rect onScreen = done->convertRectTo(done->bounds(), run.movieView());
    EXPECT_FALSE(near(controls.at(static_cast<int>(onScreen.midX()), static_cast<int>(onScreen.midY())), {0, 0, 0}, 8));
    run.tap(static_cast<int>(onScreen.midX()), static_cast<int>(onScreen.midY()));
    run.frame();
    EXPECT_FALSE(run.controller().isPlayingMovie());
    EXPECT_EQ(run.movieView(), nullptr);
}

TEST(PromoMovieTest, ADamagedMovieFileIsSaidOnceAndTheGameGoesOn)
{
    // A folder searched before the bundle with a damaged second trailer: the first one's start.
    const std::string resources = ::testing::TempDir() + "promo-damaged";
    std::filesystem::create_directories(resources);
    {
        std::ifstream good(std::string(RAVELMOOR_BINARY_DIR) + "/bundle/promo_helegom.m4v", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 4096u);
        bytes.resize(4096);
        std::ofstream(resources + "/promo_breewich.m4v", std::ios::binary) << bytes;
    }
    PromoRun run(resources);
    ASSERT_TRUE(run.ok());
    const platform::gl::Picture promo = run.screen();
    testing::internal::CaptureStderr();
    run.tapMovieButton(1);
    run.frames(5);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("movie: " + resources + "/promo_breewich.m4v cannot be played: "), std::string::npos) << said;
    EXPECT_FALSE(run.controller().isPlayingMovie());
    EXPECT_EQ(run.controller().moviePlayer(), nullptr);
    EXPECT_EQ(run.movieView(), nullptr);
    EXPECT_LT(meanDifference(run.screen(), promo), 1.0);
    // The game goes on: the other trailer still plays.
    run.tapMovieButton(0);
    run.frames(10);
    ASSERT_NE(run.movieView(), nullptr);
    EXPECT_TRUE(near(run.screen().at(20, screenRow(90)), kHelegom));
}

} // namespace
