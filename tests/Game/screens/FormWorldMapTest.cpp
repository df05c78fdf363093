// The world map on the real game, headless, with profiles built by each test: the cities' star
// states and the buildings for a table of profiles and modes, taps as a table (cities, a locked
// city over a building, overlapping circles, buildings, empty ground, a tap during a fade), drags
// clamped at both ends and the view kept between visits, the five buttons, the picker chosen and
// its arguments, the tutorial question, the battle set up from a choice, and the city markers
// read back from the renderer.
#include "CellPicture.h"
#include "GameHarness.h"

#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIText.h"
#include "model/DataType.h"
#include "screens/DialogMenuSelect3LinesInfo.h"
#include "screens/DialogSelectDifficulty.h"
#include "screens/DialogSelectDifficultyLegend.h"
#include "screens/DialogSelectDifficultyUltimate.h"
#include "screens/FormGameLoader.h"
#include "screens/FormStory.h"
#include "screens/FormWorldMap.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

using gametest::GameHarness;

namespace {

using Stars = std::array<int, 9>;

class FormWorldMapTest : public gametest::GameHarnessTest {
public: // the cases' set-up functions reach the profile
    void prepare() override
    {
        m_pHarness->initializeData();
        m_pMap = static_cast<FormWorldMap*>(game().getForm(Game::FORM_WORLD_MAP));
    }
    DataProfile& profile() { return m_pHarness->data().m_Profile; }
    DataHero& hero(int i) { return profile().m_Heroes[i]; }
    // Shows the map in a mode and runs its fade-in.
    void open(int nMode, bool bExtended = false)
    {
        m_pMap->setGameMode(nMode, bExtended);
        m_pHarness->showForm(Game::FORM_WORLD_MAP);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pMap->getStep() == FormWorldMap::STEP_WAIT_INPUT; }, 40));
    }
    // A tap at a point of the map picture.
    void tapMap(int x, int y)
    {
        const BXRect& view = m_pMap->getViewRect();
        m_pHarness->tap(x - view.m_nX, y - view.m_nY);
    }
    void tapOn(const BXUI* pWidget)
    {
        const BXRect& r = pWidget->getRect();
        m_pHarness->tap(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
    }
    // One drag record from a previous to a current screen point, as the shell delivers it.
    void drag(int nPrevX, int nPrevY, int x, int y)
    {
        const int touches[4] = {319 - y, x, 319 - nPrevY, nPrevX};
        InterfaceCPP::mouseDrag(touches, 1);
    }
    // Taps Dariviruvo and runs until the picker it opens waits for an answer.
    template <typename Picker>
    Picker* openPicker(int nIndex, int nMap = 0)
    {
        const BXPoint& pos = game().m_pDataType->m_MapTypes[nMap].m_WorldPos;
        tapMap(pos.m_nX, pos.m_nY);
        auto* pPicker = static_cast<Picker*>(game().getForm(nIndex));
        EXPECT_EQ(game().getPendingDialog(), pPicker);
        EXPECT_TRUE(m_pHarness->runUntil([&] { return pPicker->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
        return pPicker;
    }
    // Chooses picker button i and runs until the map has its answer.
    void choose(DialogMenuBox* pPicker, int i)
    {
        tapOn(pPicker->getButton(i));
        ASSERT_TRUE(m_pHarness->runUntil([&] { return pPicker->getStep() == DialogMenuBox::STEP_CLOSED; }, 30));
    }
    Stars states() const
    {
        Stars s{};
        for (int i = 0; i < 9; i++)
            s[i] = m_pMap->getMapStars(i);
        return s;
    }

    FormWorldMap* m_pMap = nullptr;
};

// Maps 1-4, 6-8 need the map before them won by some hero (in Campaign); Gardbridge (5) needs the
// library's secret quest switched on, even when the active hero has a star there.
TEST_F(FormWorldMapTest, StarStatesAndBuildingsFollowTheProfileAndTheMode)
{
    struct Case {
        const char* pName;
        int nMode;
        std::function<void(FormWorldMapTest&)> prepare;
        Stars expected;
        std::array<bool, 5> buildings; // trade shop, library, elf hut, merchant, stronghold
    };
    const auto none = [](FormWorldMapTest&) {};
    const auto secret = [](FormWorldMapTest& t) { t.profile().m_nGoodies[2] = 2; };
    const auto threeOnFirst = [](FormWorldMapTest& t) { t.hero(0).m_nStars[0] = 3; };
    const auto gardbridge = [](FormWorldMapTest& t) { t.hero(0).m_nStars[5] = 4; };
    const auto gardbridgeSecret = [](FormWorldMapTest& t) {
        t.hero(0).m_nStars[5] = 4;
        t.profile().m_nGoodies[2] = 2;
    };
    const auto otherHero = [](FormWorldMapTest& t) {
        t.hero(1).m_nStars[2] = 2;
        t.hero(1).m_nStars[4] = 5;
        t.hero(2).m_nStars[5] = 1;
    };
    const auto golden = [](FormWorldMapTest& t) {
        t.hero(0).m_nStars[0] = 6;
        t.hero(0).m_nStars[1] = 7;
        t.hero(0).m_nStars[2] = 9; // seven or more is double golden
    };
    const Case cases[] = {
        {"fresh campaign", 0, none, {0, -1, -1, -1, -1, -1, -1, -1, -1}, {}},
        {"fresh classic", 1, none, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {}},
        {"fresh extended", 2, none, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {}},
        {"fresh duel", 3, none, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {}},
        {"fresh freestyle", 4, none, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {}},
        {"secret campaign", 0, secret, {0, -1, -1, -1, -1, 0, -1, -1, -1}, {}},
        {"secret extended", 2, secret, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {}},
        {"three stars campaign", 0, threeOnFirst, {3, 0, -1, -1, -1, -1, -1, -1, -1}, {true, false, false, false, false}},
        {"three stars extended", 2, threeOnFirst, {3, -1, -1, -1, -1, -1, -1, -1, -1}, {true, false, false, false, false}},
        {"three stars classic", 1, threeOnFirst, {3, -1, -1, -1, -1, -1, -1, -1, -1}, {}},
        {"gardbridge without secret campaign", 0, gardbridge, {0, -1, -1, -1, -1, -1, -1, -1, -1}, {}},
        {"gardbridge without secret duel", 3, gardbridge, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {}},
        {"gardbridge with secret campaign", 0, gardbridgeSecret, {0, -1, -1, -1, -1, 4, -1, -1, -1}, {}},
        {"gardbridge with secret freestyle", 4, gardbridgeSecret, {-1, -1, -1, -1, -1, 4, -1, -1, -1}, {}},
        {"another hero's stars campaign", 0, otherHero, {0, -1, 0, 0, 0, -1, 0, -1, -1}, {false, false, true, true, true}},
        {"another hero's stars extended", 2, otherHero, {-1, -1, 0, -1, 0, 0, -1, -1, -1}, {false, false, true, true, true}},
        {"another hero's stars classic", 1, otherHero, {-1, -1, 0, -1, 0, 0, -1, -1, -1}, {}},
        {"golden campaign", 0, golden, {6, 7, 9, 0, 0, -1, -1, -1, -1}, {true, true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        SetUp();
        c.prepare(*this);
        open(c.nMode);
        EXPECT_EQ(states(), c.expected);
        for (int b = 0; b < FormWorldMap::BUILDING_COUNT; b++)
            EXPECT_EQ(m_pMap->isBuildingStanding(b), c.buildings[b]) << "building " << b;
        EXPECT_EQ(m_pMap->getHero()->isVisible(), c.nMode != 1);
    }
}

TEST_F(FormWorldMapTest, SwitchingTheSecretOffLocksGardbridgeAgainAtTheNextCalculation)
{
    hero(0).m_nStars[5] = 4;
    profile().m_nGoodies[2] = 2;
    open(0);
    EXPECT_EQ(m_pMap->getMapStars(5), 4);
    profile().m_nGoodies[2] = 1; // bought and off
    m_pMap->calcMapStars();
    EXPECT_EQ(m_pMap->getMapStars(5), -1);
}

// Cities are tried from map 8 down within squared distance 800; a locked city takes nothing and
// the buildings are tried in their order.
TEST_F(FormWorldMapTest, TapsOpenThePickerOfTheHighestCityInReachOrABuilding)
{
    struct Case {
        const char* pName;
        int x, y;              // on the map picture
        int nMovedMap;         // a city moved for the case, or -1
        int nMovedX, nMovedY;
        int nPicker;           // the dialog expected, or -1
        int nCity;
        int nForm;             // the screen expected next, or -1
    };
    const Case cases[] = {
        {"Dariviruvo", 456 + 20, 235 + 19, -1, 0, 0, Game::DIALOG_SELECT_DIFFICULTY, 0, -1},
        {"just out of reach", 456 + 20, 235 + 21, -1, 0, 0, -1, 0, -1},
        {"a locked city over a building", 547, 189, 3, 550, 180, -1, 0, Game::FORM_TRADE_SHOP},
        {"two circles, the higher map wins", 463, 235, 1, 470, 235, Game::DIALOG_SELECT_DIFFICULTY, 1, -1},
        {"a building", 547 + 28, 189, -1, 0, 0, -1, 0, Game::FORM_TRADE_SHOP},
        {"a building not yet standing", 647, 160, -1, 0, 0, -1, 0, -1},
        {"a locked city", 736, 136, -1, 0, 0, -1, 0, -1},
        {"empty ground", 900, 40, -1, 0, 0, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        SetUp();
        hero(0).m_nStars[0] = 1; // Dariviruvo won, Cloudpass open, the trade shop standing
        if (c.nMovedMap >= 0) {
            hero(0).m_nStars[1] = c.nMovedMap == 1 ? 1 : 0;
            game().m_pDataType->m_MapTypes[c.nMovedMap].m_WorldPos = BXPoint(c.nMovedX, c.nMovedY);
        }
        if (c.nMovedMap != 1)
            hero(0).m_nStars[1] = 0;
        open(0);
        if (c.nMovedMap == 3)
            ASSERT_EQ(m_pMap->getMapStars(3), -1);
        else
            ASSERT_EQ(m_pMap->getMapStars(1), c.nMovedMap == 1 ? 1 : 0);
        tapMap(c.x, c.y);
        BXDialog* pExpected = c.nPicker >= 0 ? static_cast<BXDialog*>(game().getForm(c.nPicker)) : nullptr;
        EXPECT_EQ(game().getPendingDialog(), pExpected);
        EXPECT_EQ(game().getNextForm(), c.nForm >= 0 ? game().getForm(c.nForm) : nullptr);
        if (c.nPicker >= 0) {
            EXPECT_EQ(m_pMap->getMapIdx(), c.nCity);
        }
        if (c.nForm >= 0) {
            EXPECT_EQ(m_pHarness->zvon().getSound(36)->m_nState, ZvonSoundEngine::STATE_PLAYING);
            EXPECT_EQ(m_pHarness->zvon().getSound(37)->m_nState, ZvonSoundEngine::STATE_PLAYING);
        }
        EXPECT_EQ(m_pMap->getStep(), FormWorldMap::STEP_WAIT_INPUT);
    }
}

TEST_F(FormWorldMapTest, NothingIsTakenDuringAFade)
{
    hero(0).m_nStars[0] = 1;
    m_pMap->setGameMode(0, false);
    m_pHarness->showForm(Game::FORM_WORLD_MAP);
    ASSERT_EQ(m_pMap->getStep(), FormWorldMap::STEP_FADE_IN);
    tapMap(456, 235);
    EXPECT_EQ(game().getPendingDialog(), nullptr);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pMap->getStep() == FormWorldMap::STEP_WAIT_INPUT; }, 40));
    tapOn(m_pMap->getLogBook());
    ASSERT_EQ(m_pMap->getStep(), FormWorldMap::STEP_LEAVING_LOG_BOOK);
    m_pHarness->frames(3);
    // A second tap during the fade-out: no city, no button, no drag.
    const BXRect view = m_pMap->getViewRect();
    tapMap(456, 235);
    tapOn(m_pMap->getBack());
    drag(200, 100, 100, 100);
    EXPECT_EQ(game().getPendingDialog(), nullptr);
    EXPECT_EQ(m_pMap->getStep(), FormWorldMap::STEP_LEAVING_LOG_BOOK);
    EXPECT_EQ(m_pMap->getStepCount(), 3);
    EXPECT_EQ(m_pMap->getViewRect().m_nX, view.m_nX);
    EXPECT_EQ(m_pMap->getFade(), (20 - 3) * 255 / 20);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_LOG_BOOK); }, 40));
}

TEST_F(FormWorldMapTest, DragsScrollSidewaysOnlyClampedToThePictureAndTheViewIsKept)
{
    open(0);
    EXPECT_EQ(m_pMap->getViewRect().m_nX, 360);
    EXPECT_EQ(m_pMap->getViewRect().m_nY, 0);
    drag(200, 100, 150, 140); // the finger moves left and down: the view goes right, not down
    EXPECT_EQ(m_pMap->getViewRect().m_nX, 410);
    EXPECT_EQ(m_pMap->getViewRect().m_nY, 0);
    drag(100, 100, 400, 100);
    EXPECT_EQ(m_pMap->getViewRect().m_nX, 110);
    drag(100, 100, 400, 100);
    EXPECT_EQ(m_pMap->getViewRect().m_nX, 0);
    drag(400, 100, 10, 100);
    drag(400, 100, 10, 100);
    EXPECT_EQ(m_pMap->getViewRect().m_nX, 544);
    EXPECT_EQ(m_pMap->getViewRect().m_nWidth, 480);
    drag(100, 100, 237, 100);
    EXPECT_EQ(m_pMap->getViewRect().m_nX, 407);
    // A tap lands where the picture is now: Dariviruvo at 456 - 407 on the screen.
    m_pHarness->tap(456 - 407, 235);
    EXPECT_EQ(game().getPendingDialog(), game().getForm(Game::DIALOG_SELECT_DIFFICULTY));
    auto* pPicker = static_cast<DialogMenuBox*>(game().getForm(Game::DIALOG_SELECT_DIFFICULTY));
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pPicker->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
    tapOn(pPicker->getBack());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentDialog() == nullptr; }, 40));

    // Away to the log book and back: the view is where it was, the stars computed afresh.
    tapOn(m_pMap->getLogBook());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_LOG_BOOK); }, 40));
    hero(0).m_nStars[0] = 2;
    open(0);
    EXPECT_EQ(m_pMap->getViewRect().m_nX, 407);
    EXPECT_EQ(m_pMap->getMapStars(0), 2);
}

TEST_F(FormWorldMapTest, TheFadeInSlidesTheWidgetsInAndStartsTheMenuMusic)
{
    m_pMap->setGameMode(1, true);
    m_pHarness->showForm(Game::FORM_WORLD_MAP);
    EXPECT_STREQ(m_pMap->getTitle()->getText(), "Classic Extended");
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pMap->getStepCount() == 5; }, 10));
    EXPECT_EQ(m_pMap->getFade(), 5 * 255 / 20);
    EXPECT_EQ(m_pMap->getCurtain()->getAlpha(), 255 - 5 * 255 / 20);
    EXPECT_FALSE(m_pMap->getBack()->isVisible());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pMap->getStepCount() == 14; }, 10));
    const int k = 4;
    EXPECT_EQ(m_pMap->getFade(), 14 * 255 / 20);
    EXPECT_EQ(m_pMap->getBack()->getRect().m_nX, 480 - k * (48 + 6) / 10);
    EXPECT_EQ(m_pMap->getHighscores()->getRect().m_nX, 480 - k * (48 + 6) / 10);
    EXPECT_EQ(m_pMap->getLogBook()->getRect().m_nX, k * (48 + 6) / 10 - 48);
    EXPECT_EQ(m_pMap->getBanner()->getRect().m_nY, k * 47 / 10 - 47);
    EXPECT_FALSE(m_pMap->getHero()->isVisible()); // Classic
    EXPECT_FALSE(m_pHarness->zvon().isPlaying(0));
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pMap->getStep() == FormWorldMap::STEP_WAIT_INPUT; }, 10));
    EXPECT_EQ(m_pMap->getStepCount(), 0);
    EXPECT_TRUE(m_pHarness->zvon().isPlaying(0));
    // At rest.
    EXPECT_EQ(m_pMap->getBack()->getRect().m_nX, 480 - 6 - 48);
    EXPECT_EQ(m_pMap->getBack()->getRect().m_nY, 320 - 6 - 48);
    EXPECT_EQ(m_pMap->getDashboard()->getRect().m_nY, 6);
    EXPECT_EQ(m_pMap->getHighscores()->getRect().m_nY, 48 + 6);
    EXPECT_EQ(m_pMap->getLogBook()->getRect().m_nX, 6);
    EXPECT_EQ(m_pMap->getHero()->getRect().m_nY, 320 - 6 - 48);
    EXPECT_EQ(m_pMap->getBanner()->getRect().m_nX, (480 - 304) / 2);
    EXPECT_EQ(m_pMap->getBanner()->getRect().m_nY, 0);
    EXPECT_EQ(m_pMap->getTitle()->getRect().m_nY, 13);
    EXPECT_EQ(m_pMap->getFade(), 255);
}

TEST_F(FormWorldMapTest, TheButtonsLeaveForTheirScreensAndTheDashboardPostsCommandFive)
{
    struct Case {
        const char* pName;
        std::function<BXUI*(FormWorldMap&)> button;
        int nForm;
    };
    const Case cases[] = {
        {"back", [](FormWorldMap& m) { return m.getBack(); }, Game::FORM_MENU},
        {"high scores", [](FormWorldMap& m) { return m.getHighscores(); }, Game::FORM_HIGHSCORES},
        {"log book", [](FormWorldMap& m) { return m.getLogBook(); }, Game::FORM_LOG_BOOK},
        {"hero", [](FormWorldMap& m) { return m.getHero(); }, Game::FORM_HERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        SetUp();
        open(2, true);
        tapOn(c.button(*m_pMap));
        ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(c.nForm); }, 40));
    }
    SetUp();
    m_pHarness->system().initVudarovod(); // the service is running: the shell takes command 5 as it is
    open(0);
    tapOn(m_pMap->getDashboard());
    m_pHarness->frame();
    EXPECT_EQ(m_pHarness->commands().back(), GLSystem::CMD_SOCIAL_DASHBOARD);
    EXPECT_EQ(m_pMap->getStep(), FormWorldMap::STEP_WAIT_INPUT);
}

// The picker and its arguments: Ultimate when every map of the active hero is double golden,
// Legend when every map is golden (neither in Classic), else the basic picker with Master from
// two stars and Heroic from four.
TEST_F(FormWorldMapTest, ThePickerIsChosenByTheHerosStarsAndTheMode)
{
    struct Case {
        const char* pName;
        int nMode;
        int nAllStars;   // every map's stars, else only Dariviruvo's
        int nFirstStars; // Dariviruvo's stars
        int nPicker;
        bool bMaster, bHeroic;
        int nState;      // the city state handed over
    };
    const Case cases[] = {
        {"fresh", 0, 0, 0, Game::DIALOG_SELECT_DIFFICULTY, false, false, 0},
        {"one star", 0, 0, 1, Game::DIALOG_SELECT_DIFFICULTY, false, false, 1},
        {"two stars", 0, 0, 2, Game::DIALOG_SELECT_DIFFICULTY, true, false, 2},
        {"three stars", 2, 0, 3, Game::DIALOG_SELECT_DIFFICULTY, true, false, 3},
        {"four stars", 0, 0, 4, Game::DIALOG_SELECT_DIFFICULTY, true, true, 4},
        {"all golden", 0, 6, 6, Game::DIALOG_SELECT_DIFFICULTY_LEGEND, true, true, 6},
        {"all golden, one double", 3, 6, 7, Game::DIALOG_SELECT_DIFFICULTY_LEGEND, true, true, 7},
        {"all golden classic", 1, 6, 6, Game::DIALOG_SELECT_DIFFICULTY, true, true, 6},
        {"all double golden", 4, 7, 7, Game::DIALOG_SELECT_DIFFICULTY_ULTIMATE, true, true, 7},
        {"all double golden classic", 1, 7, 7, Game::DIALOG_SELECT_DIFFICULTY, true, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        SetUp();
        for (int i = 0; i < 9; i++)
            hero(0).m_nStars[i] = c.nAllStars;
        hero(0).m_nStars[0] = c.nFirstStars;
        open(c.nMode);
        auto* pPicker = openPicker<DialogDifficultyBox>(c.nPicker);
        EXPECT_EQ(pPicker->getMap(), 0);
        EXPECT_EQ(pPicker->getStarState(), c.nState);
        EXPECT_STREQ(pPicker->getTitle(), "Dariviruvo");
        EXPECT_EQ(pPicker->getButton(2)->isEnabled(), c.bMaster);
        EXPECT_EQ(pPicker->getButton(3)->isEnabled(), c.bHeroic);
        if (c.nPicker == Game::DIALOG_SELECT_DIFFICULTY_LEGEND) {
            EXPECT_TRUE(pPicker->getButton(4)->isEnabled());
        }
    }
}

TEST_F(FormWorldMapTest, TheUltimatePickerIsHandedTheMapsLevelTheLowestLevelAndProgressInCampaignOnly)
{
    for (const int nMode : {0, 2}) {
        SCOPED_TRACE("mode " + std::to_string(nMode));
        SetUp();
        for (int i = 0; i < 9; i++) {
            hero(0).m_nStars[i] = 7;
            hero(0).m_nUltimate[i] = 20 + i;
        }
        hero(0).m_nUltimate[4] = 23;
        open(nMode);
        auto* pPicker = openPicker<DialogSelectDifficultyUltimate>(Game::DIALOG_SELECT_DIFFICULTY_ULTIMATE, 4);
        EXPECT_EQ(pPicker->getLevel(), 23);
        EXPECT_EQ(pPicker->getStarState(), 7);
        EXPECT_STREQ(pPicker->getButton(5)->getLabel(), "Immortal R4");
        const BXUIButton* pRank = pPicker->getButton(5);
        ASSERT_EQ(pRank->getToolTipCount(), nMode == 0 ? 2 : 1);
        if (nMode == 0) {
            EXPECT_STREQ(pRank->getToolTipLine(1)->m_sText.getText(), "Achieving perfect score will unlock Immortal R5.");
        }
    }
}

// The tutorial question comes only in Campaign, on Dariviruvo, for Novice or Casual, with the
// first hero active; its "Yes" starts the battle with the tutorial.
TEST_F(FormWorldMapTest, TheTutorialQuestionIsAskedOnlyWhereItHelps)
{
    struct Case {
        const char* pName;
        int nMode;
        int nMap;
        int nButton; // picker button: 0 Novice, 1 Casual, 2 Master
        int nHero;
        bool bAsked;
    };
    const Case cases[] = {
        {"novice", 0, 0, 0, 0, true},   {"casual", 0, 0, 1, 0, true},    {"master", 0, 0, 2, 0, false},
        {"cloudpass", 0, 1, 0, 0, false}, {"another hero", 0, 0, 0, 1, false}, {"extended", 2, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        SetUp();
        profile().m_nActiveHero = c.nHero;
        hero(c.nHero).m_nStars[0] = 2;
        open(c.nMode);
        auto* pPicker = openPicker<DialogSelectDifficulty>(Game::DIALOG_SELECT_DIFFICULTY, c.nMap);
        choose(pPicker, c.nButton);
        EXPECT_EQ(m_pMap->getDifficulty(), c.nButton == 2 ? 3 : c.nButton);
        auto* pQuestion = static_cast<DialogMenuSelect3LinesInfo*>(game().getForm(Game::DIALOG_MENU_SELECT_3_LINES_INFO));
        if (c.bAsked) {
            // Shown from the picker's answer, and current after the frame's drawing.
            EXPECT_EQ(game().getCurrentDialog(), pQuestion);
            EXPECT_EQ(m_pMap->getStep(), FormWorldMap::STEP_WAIT_INPUT);
            EXPECT_STREQ(pQuestion->getTitle(), "Tutorial");
            EXPECT_STREQ(pQuestion->getLine(2)->getText(), "we recommend a tutorial");
            EXPECT_STREQ(pQuestion->getButton(0)->getLabel(), "Yes");
            EXPECT_STREQ(pQuestion->getButton(1)->getLabel(), "Skip");
        } else {
            EXPECT_EQ(game().getCurrentDialog(), nullptr);
            EXPECT_EQ(game().getPendingDialog(), nullptr);
            EXPECT_EQ(m_pMap->getStep(), FormWorldMap::STEP_LEAVING_GAME);
        }
    }
}

TEST_F(FormWorldMapTest, TheTutorialAnswerReachesTheLoaderAndBackAsksAgainNextTime)
{
    struct Case {
        int nAnswer; // 0 "Yes", 1 "Skip", -1 the back button
        bool bTutorial;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{-1, false}}) {
        SCOPED_TRACE("answer " + std::to_string(c.nAnswer));
        SetUp();
        open(0);
        choose(openPicker<DialogSelectDifficulty>(Game::DIALOG_SELECT_DIFFICULTY), 1);
        auto* pQuestion = static_cast<DialogMenuSelect3LinesInfo*>(game().getForm(Game::DIALOG_MENU_SELECT_3_LINES_INFO));
        ASSERT_TRUE(m_pHarness->runUntil([&] { return pQuestion->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
        tapOn(c.nAnswer < 0 ? pQuestion->getBack() : pQuestion->getButton(c.nAnswer));
        ASSERT_TRUE(m_pHarness->runUntil([&] { return pQuestion->getStep() == DialogMenuBox::STEP_CLOSED; }, 30));
        EXPECT_EQ(m_pMap->isTutorial(), c.bTutorial);
        if (c.nAnswer < 0) {
            EXPECT_EQ(m_pMap->getStep(), FormWorldMap::STEP_WAIT_INPUT);
            continue;
        }
        // Campaign goes through the story, which hands the battle to the loader at its end.
        ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_STORY); }, 40));
        auto* pLoader = static_cast<FormGameLoader*>(game().getForm(Game::FORM_GAME_LOADER));
        m_pMap->gotoGame();
        EXPECT_EQ(pLoader->m_bTutorial, c.bTutorial);
        EXPECT_EQ(game().getNextForm(), pLoader);
    }
}

// Classic, Extended and Duel go straight to the loader with the map, difficulty and mode;
// Freestyle draws its waves and goes through the story with the short wave count.
TEST_F(FormWorldMapTest, AChoiceSetsUpTheBattle)
{
    struct Case {
        int nMode;
        bool bExtended;
        int nButton;
        int nDifficulty;
    };
    for (const Case& c : {Case{1, false, 3, 4}, Case{2, true, 1, 1}, Case{3, false, 0, 0}}) {
        SCOPED_TRACE("mode " + std::to_string(c.nMode));
        SetUp();
        hero(0).m_nStars[0] = 4;
        open(c.nMode, c.bExtended);
        choose(openPicker<DialogSelectDifficulty>(Game::DIALOG_SELECT_DIFFICULTY), c.nButton);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_GAME_LOADER); }, 40));
        Data& data = m_pHarness->data();
        ASSERT_TRUE(m_pHarness->runUntil([&] { return data.getGameMode() == c.nMode && data.m_nDifficulty == c.nDifficulty; }, 200));
        EXPECT_EQ(data.m_nMap, 0);
        EXPECT_EQ(data.m_bEndless, c.bExtended);
    }
    SetUp();
    hero(0).m_nStars[0] = 1;
    Data& data = m_pHarness->data();
    data.m_Freestyle.m_nWaveCount = 0;
    const int nSeed = data.m_Freestyle.m_nSeed;
    open(4);
    choose(openPicker<DialogSelectDifficulty>(Game::DIALOG_SELECT_DIFFICULTY), 1);
    EXPECT_EQ(data.m_Freestyle.m_nWaveCount, 5);
    auto* pStory = static_cast<FormStory*>(game().getForm(Game::FORM_STORY));
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == pStory; }, 40));
    EXPECT_TRUE(data.m_Freestyle.isValid());
    EXPECT_NE(data.m_Freestyle.m_nSeed, nSeed);
}

// Markers read back from the renderer, with the menu picture's marker cells in solid colours:
// each stands with the middle of its bottom edge at (x, y + 16); the stars' row of state 3 steps
// 9 pixels (16 - 7) and starts at x - 9 * 3 / 2 - 3, that of state 1 at x - 13 / 2 - 1.
class CityForm : public BXForm {
public:
    CityForm() : BXForm(BXRect(0, 0, 480, 320), 1) {}
    void onDrawBackground(BXGraphics* pGraphics, const BXRect*, int, int) override
    {
        pGraphics->clearScreen(0, 0, 0);
        static_cast<FormWorldMap*>(Game::getInstance()->getForm(Game::FORM_WORLD_MAP))->drawCity(pGraphics, X, Y, m_nState);
    }
    static constexpr int X = 200;
    static constexpr int Y = 150;
    int m_nState = 0;
};

TEST_F(FormWorldMapTest, CityMarkersAndStarsStandWhereTheirArithmeticPutsThem)
{
    using gametest::Colour;
    const Colour green{0, 255, 0}, red{255, 0, 0}, blue{0, 0, 255}, grey{128, 128, 128}, white{255, 255, 255},
        yellow{255, 255, 0}, black{0, 0, 0};
    gametest::CellPicture picture(game(), Game::IMAGE_GUI_MENU,
                                  {{167, green}, {168, blue}, {169, grey}, {170, red}, {172, yellow}, {173, white}});
    auto* pForm = new CityForm;
    m_pHarness->showForm(game().add(pForm));
    const int x = CityForm::X;
    const int y = CityForm::Y;
    struct Case {
        int nState;
        Colour marker;
        int nFirstStar, nLastStar; // the star row's first and last column, or 0 for none
    };
    const Case cases[] = {
        {-1, grey, 0, 0},
        {0, blue, 0, 0},
        {1, green, x - 7, x - 7 + 15},
        {3, green, x - 16, x - 16 + 2 * 9 + 15},
        {5, green, x - 22 - 3, x - 25 + 4 * 9 + 15},
        {6, yellow, 0, 0},
        {7, white, 0, 0},
        {12, white, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.nState));
        pForm->m_nState = c.nState;
        m_pHarness->frame();
        const platform::gl::Picture screen = m_pHarness->surface().readScreen();
        // The 40 x 40 marker: top-left (x - 20, y - 24), bottom-right (x + 19, y + 15).
        EXPECT_TRUE(gametest::pixelIs(screen, x - 20, y - 24, c.marker));
        EXPECT_TRUE(gametest::pixelIs(screen, x + 19, y + 15, c.marker));
        EXPECT_TRUE(gametest::pixelIs(screen, x - 21, y + 13, black));
        EXPECT_TRUE(gametest::pixelIs(screen, x + 20, y + 13, black));
        EXPECT_TRUE(gametest::pixelIs(screen, x, y - 25, black));
        EXPECT_TRUE(gametest::pixelIs(screen, x, y + 16, black));
        if (c.nFirstStar == 0) {
            EXPECT_TRUE(gametest::pixelIs(screen, x, y, c.marker));
            continue;
        }
        // The stars' 16-pixel rows from y - 5 to y + 10, one unbroken run of red.
        for (int px = c.nFirstStar; px <= c.nLastStar; px++) {
            EXPECT_TRUE(gametest::pixelIs(screen, px, y - 5, red));
            EXPECT_TRUE(gametest::pixelIs(screen, px, y + 10, red));
        }
        // Five stars reach past the marker's sides.
        const auto beside = [&](int px) { return px >= x - 20 && px <= x + 19 ? green : black; };
        EXPECT_TRUE(gametest::pixelIs(screen, c.nFirstStar - 1, y, beside(c.nFirstStar - 1)));
        EXPECT_TRUE(gametest::pixelIs(screen, c.nLastStar + 1, y, beside(c.nLastStar + 1)));
        EXPECT_TRUE(gametest::pixelIs(screen, x, y - 6, green));
        EXPECT_TRUE(gametest::pixelIs(screen, x, y + 11, green));
    }
}

} // namespace
