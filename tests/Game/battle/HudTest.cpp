// The battle HUD on the first map: its visibility through the battle's phases, the gold's short
// form, the pause and fast-forward touches, the status line's countdown and the info panel.
#include "HudTestSupport.h"

#include "model/DataWalker.h"

#include <gtest/gtest.h>

using namespace battletest;

namespace {

// One update step of the screen; before the first attack, once enemies are on the map, that is
// one tick (no quick ticks before an attack began).
void tick(FirstMap& b)
{
    b.steps(1);
}

// Steps until the next attack is at most nDelay ticks away; false when it never comes.
bool stepUntilDelay(FirstMap& b, int nDelay)
{
    // The bound turns an attack that never comes into a false result, which callers assert,
    // instead of an endless loop.
    for (int i = 0; i < 5000; ++i) {
        tick(b);
        // Read after the tick, so at least one step is made even when the delay is already small
        // enough. A negative delay counts as no attack in sight and the search goes on.
        const int d = b.game().calcAllAttackDelay();
        if (d >= 0 && d <= nDelay)
            return true;
    }
    return false;
}

// Entry i belongs to the element of type i, so the expected lists must follow the order of the
// type constants and have TYPE_COUNT entries; vectors of different length do not compare equal.
std::vector<bool> visibility(FirstMap& b)
{
    std::vector<bool> shown;
    for (int i = 0; i < GameUI::TYPE_COUNT; ++i)
        shown.push_back(b.hud(i).m_bVisible);
    return shown;
}

} // namespace

TEST(Hud, SevenElementsOnTheTopLayerAtTheirPlaces)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded) << b.form.m_strLoadError;
    const Res& res = b.app.m_Res;
    struct Case {
        int nType;
        int nSprite; // -1 none
        int x, y;    // the rectangle's corner; y -1: 314 - the sprite's height
    };
    const Case cases[] = {{GameUI::TYPE_GOLD, 0, 6, 6},          {GameUI::TYPE_PAUSE, 1, 69, 6},
                          {GameUI::TYPE_FAST_FORWARD, 4, 365, 6}, {GameUI::TYPE_LIVES, 3, 418, 6},
                          {GameUI::TYPE_INFO, 51, 109, 6},        {GameUI::TYPE_WAVE, -1, 365, 39},
                          {GameUI::TYPE_OPTIONS, 52, 6, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nType);
        const GameUI& ui = b.hud(c.nType);
        EXPECT_EQ(ui.m_nType, c.nType);
        // Without a sprite there is no picture to take a size from, so the source x is -1 and the
        // width a fixed 108.
        if (c.nSprite < 0) {
            EXPECT_EQ(ui.m_Src.m_nX, -1);
            EXPECT_EQ(ui.m_Rect.m_nWidth, 108);
        } else {
            const BXRect& r = res.getRect(c.nSprite);
            EXPECT_EQ(ui.m_Src.m_nX, r.m_nX);
            EXPECT_EQ(ui.m_Src.m_nY, r.m_nY);
            EXPECT_EQ(ui.m_Rect.m_nWidth, r.m_nWidth);
            EXPECT_EQ(ui.m_Rect.m_nHeight, r.m_nHeight);
        }
        EXPECT_EQ(ui.m_Rect.m_nX, c.x);
        // The options button is placed from below: with its top at 314 minus its height, its lower
        // edge stays at 314, 6 pixels above the end of a 320-pixel view, whatever the sprite's
        // height.
        EXPECT_EQ(ui.m_Rect.m_nY, c.y >= 0 ? c.y : 314 - res.getRect(c.nSprite).m_nHeight);
    }
    EXPECT_EQ(b.form.getDrawLayer(4).size(), GameUI::TYPE_COUNT + 1) << "seven elements and the guild menu";
}

TEST(Hud, HiddenInTheIntroductionThenShownWithOptionsOnlyWhilePaused)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    const std::vector<bool> none(7, false);
    const std::vector<bool> running{true, true, true, true, true, true, false};
    const std::vector<bool> paused{true, true, true, true, true, true, true};
    EXPECT_EQ(visibility(b), none) << "turn -1000";
    // No step runs after the counter is set by hand, so manageUI must be called for the elements
    // to follow the new turn.
    b.game().m_nTurnCounter = -801;
    b.form.manageUI();
    EXPECT_EQ(visibility(b), none);
    b.game().m_nTurnCounter = FormGame::TURN_WAIT_TAP;
    b.form.manageUI();
    EXPECT_EQ(visibility(b), running);
    b.start();
    // No manageUI call follows here, so setPause itself has to bring the visibility up to date.
    b.form.setPause(true);
    EXPECT_EQ(visibility(b), paused);
    b.form.setPause(false);
    EXPECT_EQ(visibility(b), running);
    // A hidden element takes no touch: the options button answers only while shown.
    const GameUI& options = b.hud(GameUI::TYPE_OPTIONS);
    const int x = options.m_Rect.m_nX + 5;
    const int y = options.m_Rect.m_nY + 5;
    b.tap(x, y);
    // Other calls may have been recorded before, so only the newest one counts; the empty test
    // comes first because back() on an empty vector is undefined.
    EXPECT_TRUE(b.app.m_Calls.empty() || b.app.m_Calls.back() != "options");
    b.form.setPause(true);
    // Cleared so that the exact comparison below sees only the sound of this tap.
    b.app.m_Sounds.clear();
    b.tap(x, y);
    ASSERT_FALSE(b.app.m_Calls.empty());
    EXPECT_EQ(b.app.m_Calls.back(), "options");
    EXPECT_EQ(b.app.m_Sounds, std::vector<int>{36});
}

TEST(Hud, GoldAboveNineThousandNineHundredNinetyNineIsShownInThousands)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.start();
    // The short form drops the remainder: 12345 / 1000 gives 12K, and 999999 stays 999K instead of
    // rounding up. The closing 42 checks the way back to plain digits.
    const std::pair<int, const char*> cases[] = {{0, "0"},        {9999, "9999"}, {10000, "10K"},
                                                 {12345, "12K"}, {999999, "999K"}, {42, "42"}};
    GameUI& gold = b.hud(GameUI::TYPE_GOLD);
    for (const auto& [nGold, pText] : cases) {
        b.game().m_nGold = nGold;
        gold.refresh();
        EXPECT_STREQ(gold.m_strText.getText(), pText) << nGold;
    }
    // Formatted only when the value changes: a text written over it stays until the gold moves.
    gold.m_strText.set("kept");
    // The gold is still 42 from the last case, so this refresh has nothing new to format.
    gold.refresh();
    EXPECT_STREQ(gold.m_strText.getText(), "kept");
    b.game().m_nGold = 43;
    gold.refresh();
    EXPECT_STREQ(gold.m_strText.getText(), "43");
}

TEST(Hud, TappingTheGoldOrThePauseButtonPausesAndFastForwardToggles)
{
    // Each button gets its own battle, so both start unpaused and with no sounds from the other's
    // taps.
    for (int nType : {GameUI::TYPE_GOLD, GameUI::TYPE_PAUSE}) {
        SCOPED_TRACE(nType);
        FirstMap b;
        ASSERT_TRUE(b.loaded);
        b.start();
        const BXRect& r = b.hud(nType).m_Rect;
        b.tap(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
        EXPECT_TRUE(b.form.m_bPause);
        EXPECT_EQ(b.app.m_Sounds, std::vector<int>{35});
        // The pause button shows its paused picture at the next draw.
        b.hud(GameUI::TYPE_PAUSE).refresh();
        EXPECT_EQ(b.hud(GameUI::TYPE_PAUSE).m_Src.m_nX, b.app.m_Res.getRect(2).m_nX);
        // The same spot also ends the pause, on the gold as well as on the button.
        b.tap(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
        EXPECT_FALSE(b.form.m_bPause);
    }
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.start();
    const BXRect& r = b.hud(GameUI::TYPE_FAST_FORWARD).m_Rect;
    b.tap(r.m_nX + 3, r.m_nY + 3);
    EXPECT_TRUE(b.form.m_bFastForward);
    // Fast-forward shortens the update period from 33 to 16, about half, and the second tap must
    // restore 33.
    EXPECT_EQ(b.app.m_nUpdatePeriod, 16);
    b.tap(r.m_nX + 3, r.m_nY + 3);
    EXPECT_FALSE(b.form.m_bFastForward);
    EXPECT_EQ(b.app.m_nUpdatePeriod, 33);
    // Just outside the button: nothing.
    b.tap(r.m_nX - 1, r.m_nY + 3);
    // Fast-forward was off before this tap, so a hit would have switched it on.
    EXPECT_FALSE(b.form.m_bFastForward);
    // The touch turns map points back into the screen's, so a zoomed-out view finds it too.
    b.form.m_ViewRect = BXRect(0, 0, 960, 640);
    // The 960x640 view is twice the 480x320 screen, so a map point is halved on its way back: the
    // button's x of 365 plus 3 is passed as 736 and found again at 368.
    EXPECT_EQ(b.hud(GameUI::TYPE_FAST_FORWARD).onMouseDown(2 * (r.m_nX + 3), 2 * (r.m_nY + 3), false),
              GameUI::ANSWER);
    // Screen point (370, 40) lies just inside the wave line's corner at (365, 39), so -1 means a
    // refusal and not a miss.
    EXPECT_EQ(b.hud(GameUI::TYPE_WAVE).onMouseDown(2 * 370, 2 * 40, false), -1) << "the wave line takes no touch";
}

TEST(Hud, TheCountdownStartsAtTwoAndFollowsTheDelayDownToOne)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.start();
    GameUI& pause = b.hud(GameUI::TYPE_PAUSE);
    ASSERT_TRUE(stepUntilDelay(b, 61));
    // stepUntilDelay also accepts a smaller delay; the exact 61 matters because the text changes
    // between 61 and 60.
    ASSERT_EQ(b.game().calcAllAttackDelay(), 61);
    pause.refresh();
    EXPECT_STREQ(pause.getStatusText(), "Attack begins in 2");
    tick(b);
    ASSERT_EQ(b.game().calcAllAttackDelay(), 60);
    pause.refresh();
    EXPECT_STREQ(pause.getStatusText(), "Attack begins in 1");
    // These 59 ticks take the delay from 60 down to 1, and the text must hold through all of them.
    for (int i = 0; i < 59; ++i) {
        tick(b);
        pause.refresh();
        EXPECT_STREQ(pause.getStatusText(), "Attack begins in 1") << b.game().calcAllAttackDelay();
    }
    for (int i = 0; i < 5; ++i)
        tick(b);
    pause.refresh();
    EXPECT_STREQ(pause.getStatusText(), "");
    EXPECT_EQ(pause.m_nCountdown, 0);

    // With 60 ticks or fewer left when first looked at, no countdown starts.
    FirstMap late;
    ASSERT_TRUE(late.loaded);
    late.start();
    // The pause element is not refreshed by hand until the delay is within 60, so it has not seen
    // the 61 that started the countdown above.
    ASSERT_TRUE(stepUntilDelay(late, 60));
    late.hud(GameUI::TYPE_PAUSE).refresh();
    EXPECT_STREQ(late.hud(GameUI::TYPE_PAUSE).getStatusText(), "");
}

TEST(Hud, PausedWinsOverFastForwardWhichWinsOverNothing)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.start();
    GameUI& pause = b.hud(GameUI::TYPE_PAUSE);
    // Both flags are set together to test the priority; fast-forward outlasts the pause and shows
    // again once that ends.
    b.form.setFastForward(true);
    b.form.setPause(true);
    pause.refresh();
    EXPECT_STREQ(pause.getStatusText(), "PAUSED");
    b.form.setPause(false);
    // An enemy attacking: no countdown, fast-forward shows.
    b.game().m_nAttackingWalkerCount = 1;
    pause.refresh();
    EXPECT_STREQ(pause.getStatusText(), "FAST FORWARDING");
    b.form.setFastForward(false);
    pause.refresh();
    EXPECT_STREQ(pause.getStatusText(), "");
}

TEST(Hud, TheInfoPanelShowsTwoLinesThenReturnsToTheScoreOnceTheFirstAttackBegan)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.start();
    GameUI& info = b.hud(GameUI::TYPE_INFO);
    b.form.setInfoText("Archers Guild Level 1", "rage: 1/2");
    EXPECT_STREQ(info.m_strText.getText(), "Archers Guild Level 1");
    EXPECT_STREQ(info.m_strText2.getText(), "rage: 1/2");
    // A value of -1 marks that the panel holds texts, which keeps refresh from writing the score
    // over them.
    EXPECT_EQ(info.m_nValue, -1);
    b.game().m_nScore = 50;
    info.refresh();
    EXPECT_STREQ(info.m_strText.getText(), "Archers Guild Level 1") << "texts are not replaced by the score";
    b.form.setInfoText("Build Archers Guild", nullptr);
    EXPECT_STREQ(info.m_strText2.getText(), "");
    // An empty first line ends the text display, and the second line is then dropped even when it
    // is given. The score is already 50, but the panel shows 0 because no attack group has begun.
    b.form.setInfoText("", "ignored");
    EXPECT_STREQ(info.m_strText.getText(), "0");
    EXPECT_EQ(info.m_nValue, 0);
    info.refresh();
    EXPECT_STREQ(info.m_strText.getText(), "0") << "no score before the first attack group";
    b.game().m_nAttackGroup = 1;
    info.refresh();
    EXPECT_STREQ(info.m_strText.getText(), "50");
    // A null first line works like an empty one: the panel stays on the score.
    b.form.setInfoText(nullptr, nullptr);
    info.refresh();
    EXPECT_STREQ(info.m_strText.getText(), "50");
}

TEST(Hud, TheWaveLineCountsTheAttackGroupsBegun)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.start();
    GameUI& wave = b.hud(GameUI::TYPE_WAVE);
    wave.refresh();
    EXPECT_STREQ(wave.m_strText.getText(), "Wave 0");
    // Stops at the first group begun, so the line must read exactly 1; the bound only ends the
    // loop if no attack comes.
    for (int i = 0; i < 3000 && b.game().m_nAttackGroup == 0; ++i)
        b.steps(1);
    wave.refresh();
    EXPECT_STREQ(wave.m_strText.getText(), "Wave 1");
    GameUI& lives = b.hud(GameUI::TYPE_LIVES);
    b.game().m_nLives = 7;
    lives.refresh();
    EXPECT_STREQ(lives.m_strText.getText(), "7");
}
