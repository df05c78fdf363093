// The battle screen on hand-built maps with the real actors and the recording application: the
// update step, the introduction, touches and camera, sound with the camera, the enemy sheets and
// the Armageddon effect.
#include "BattleScreenSupport.h"

#include "battle/ObjectTower.h"
#include "battle/ObjectWalker.h"
#include "model/DataProfile.h"

#include <gtest/gtest.h>

using namespace battletest;

namespace {

// What a held step must leave alone: the turn and every enemy's place.
struct Snapshot {
    int nTurn;
    std::vector<BXPoint> walkers;
    // Copies positions out of the actors, so the snapshot stays valid while the battle moves on.
    // Every walker must have its m_pObject set.
    static Snapshot of(DataGame& g)
    {
        Snapshot s{g.m_nTurnCounter, {}};
        for (int i = 0; i < g.m_Walkers.size(); ++i)
            s.walkers.push_back(g.getWalker(i)->m_pObject->getPos());
        return s;
    }
};

// A form object that answers touches with a fixed priority and records the touches it takes.
class Touchable : public BXObject {
public:
    Touchable(BXForm* pForm, int nPriority, int x = 100, int y = 100) : BXObject(pForm), m_nPriority(nPriority), m_X(x), m_Y(y) {}
    void onDraw(BXGraphics*, int, int, int) override {}
    bool onUpdate(int) override { return true; }
    // Gives its priority on every call but counts, records and takes focus only when bFlag is set.
    // A call that merely asks for the priority therefore leaves no trace in the counters.
    int onMouseDown(int x, int y, bool bFlag) override
    {
        if (bFlag) {
            ++m_nTaken;
            m_nLastX = x;
            m_nLastY = y;
            setFocus();
        }
        return m_nPriority;
    }
    void getPos(int& x, int& y) override
    {
        x = m_X;
        y = m_Y;
    }
    int m_nPriority;
    int m_X, m_Y;
    int m_nTaken = 0;
    int m_nLastX = 0, m_nLastY = 0;
};

// Steps until an enemy walks on the open path (past the waiting area, attacking); that enemy.
DataWalker* stepUntilWalking(ScreenBattle& b)
{
    // Looks before it steps, so an enemy already walking is returned without moving the battle.
    // After 600 steps without one the result is null, which callers must check before using it.
    for (int i = 0; i < 600; ++i) {
        for (int k = 0; k < b.game().m_Walkers.size(); ++k) {
            DataWalker* w = b.game().getWalker(k);
            if (w->m_nTodo == DataWalker::TODO_WALK_FORWARD && w->m_nAttackTimeDelay == 0 && w->m_nPathIdx > 40)
                return w;
        }
        b.steps(1);
    }
    return nullptr;
}

// Starts a campaign battle of one wave of nCount goblins attacking with nAttack, and steps until
// one walks on the open path; that goblin.
DataWalker* walkingEnemy(ScreenBattle& b, int nCount, int nAttack)
{
    // The result is null when no goblin reaches the open path in time.
    b.buildMap(Data::GAME_MODE_CAMPAIGN, 640, nCount, nAttack);
    b.startBattle();
    return stepUntilWalking(b);
}

// A battle of two small waves, at turns 20 and 3000, with a long quiet time between them.
void startTwoWaveBattle(ScreenBattle& b, int nMode)
{
    // Built with no goblins, so the spawns come from the two waves added here. Each addSpawnToWave
    // follows the addWave it belongs to, and scheduleWaves runs once both waves are complete.
    b.buildMap(nMode, 640, 0);
    b.game().addWave(20);
    b.game().addSpawnToWave(3, 1, 30, 0, 0, -1);
    b.game().addWave(3000);
    b.game().addSpawnToWave(3, 2, 30, 0, 0, -1);
    b.game().scheduleWaves();
    // Fifty lives against three enemies in all, so one getting through does not end the run early.
    b.game().m_nLives = 50;
    b.startBattle();
}

} // namespace

// Each hold freezes the turn in a different way, but inputs due at the frozen turn must still run.
// Two builds are queued, one for the current turn and one for the next; after three steps only the
// first may have happened, since the next turn never comes.
TEST(FormGameUpdate, HeldStepsRunOnlyTheInputsDueNow)
{
    enum Hold { INTRO, PAUSE, TUTORIAL, ARMAGEDDON };
    for (Hold hold : {INTRO, PAUSE, TUTORIAL, ARMAGEDDON}) {
        SCOPED_TRACE(hold);
        ScreenBattle b;
        b.buildMap();
        b.startBattle();
        // Without enemies on the field the position check below would pass on an empty list.
        b.steps(120); // enemies on the field
        ASSERT_GT(b.game().m_Walkers.size(), 0);
        switch (hold) {
        case INTRO:
            // This hold is a turn value and not a flag: the counter stays at -800 until a tap.
            b.game().m_nTurnCounter = FormGame::TURN_WAIT_TAP;
            break;
        case PAUSE:
            b.form.setPause(true);
            break;
        case TUTORIAL:
            b.form.m_bTutorialHold = true;
            break;
        case ARMAGEDDON:
            // No damage and no caster: only the hold matters here, and it lasts 100 steps, far
            // more than the three taken below.
            b.form.inflictArmageddon(0, nullptr, nullptr);
            break;
        }
        // Taken after the hold is set, because the introduction case itself changes the turn, and
        // the inputs below are timed from it.
        const Snapshot before = Snapshot::of(b.game());
        const int nGold = b.game().getGold();
        b.game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 0, 4, before.nTurn, 0);
        b.game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 1, 4, before.nTurn + 1, 0);
        b.steps(3);
        const Snapshot after = Snapshot::of(b.game());
        EXPECT_EQ(after.nTurn, before.nTurn);
        EXPECT_EQ(after.walkers.size(), before.walkers.size());
        for (size_t i = 0; i < after.walkers.size() && i < before.walkers.size(); ++i)
            EXPECT_TRUE(after.walkers[i] == before.walkers[i]) << "enemy " << i << " moved";
        EXPECT_EQ(b.game().getTower(0)->m_nType, 4) << "the input due now runs";
        EXPECT_EQ(b.game().getTower(1)->m_nType, -1) << "the input due later waits";
        EXPECT_LT(b.game().getGold(), nGold);
    }
}

// A request for seven ticks is used up by one step: the turn goes from 0 to 7, and the next step
// adds just one, to 8. The form's objects are updated as often as the turn advances, which the
// counter confirms.
TEST(FormGameUpdate, ExtraTicksRunOnceEachWithAFormUpdate)
{
    ScreenBattle b;
    b.buildMap(Data::GAME_MODE_DUEL);
    b.startBattle();
    int nFormUpdates = 0;
    struct Counter : BXObject {
        int& n;
        Counter(BXForm* p, int& c) : BXObject(p), n(c) {}
        void onDraw(BXGraphics*, int, int, int) override {}
        bool onUpdate(int) override { return ++n, true; }
    };
    // Constructing the object with the form is enough for the form to update it.
    new Counter(&b.form, nFormUpdates);
    b.form.setFastForward(7);
    b.steps(1);
    EXPECT_EQ(b.game().m_nTurnCounter, 7);
    EXPECT_EQ(nFormUpdates, 7);
    b.steps(1);
    EXPECT_EQ(b.game().m_nTurnCounter, 8);
    EXPECT_EQ(nFormUpdates, 8);
}

TEST(FormGameUpdate, IdleSkipAndQuickTicksStayWithinTheBudgetAndNeverRunInDuel)
{
    for (int nMode : {Data::GAME_MODE_CAMPAIGN, Data::GAME_MODE_DUEL}) {
        SCOPED_TRACE(nMode);
        ScreenBattle b;
        startTwoWaveBattle(b, nMode);
        int nMaxStep = 0;
        int nSkipped = 0;
        // The limit of 2500 steps ends the duel run, where a step is one turn; that still covers
        // most of the quiet time between turns 20 and 3000. The campaign run skips ahead and can
        // stop at turn 3200, after the second wave.
        for (int i = 0; i < 2500 && b.game().m_nTurnCounter < 3200; ++i) {
            const int t = b.game().m_nTurnCounter;
            b.steps(1);
            const int d = b.game().m_nTurnCounter - t;
            nMaxStep = std::max(nMaxStep, d);
            // Counts the ticks beyond the one a plain step makes: a step from turn 100 to 116 adds
            // 15.
            nSkipped += d - 1;
        }
        if (nMode == Data::GAME_MODE_DUEL) {
            EXPECT_EQ(nMaxStep, 1);
        } else {
            // One ordinary tick plus at most 15 extra ones.
            EXPECT_LE(nMaxStep, 16);
            EXPECT_GT(nSkipped, 0) << "waiting for the first wave takes no real time";
        }
    }
}

TEST(FormGameUpdate, QuickTicksNeverTakeTheTurnPastTheStopTurn)
{
    // A replay stops at its saved turn: on an empty field waiting for the next wave, where the
    // idle skip runs up to 15 extra ticks a step, the turn lands on the stop turn exactly, with
    // extra ticks asked for or without.
    for (int nExtra : {0, 40}) {
        SCOPED_TRACE(nExtra);
        ScreenBattle b;
        startTwoWaveBattle(b, Data::GAME_MODE_CAMPAIGN);
        // Up to the quiet time between the waves, where a step skips ahead.
        int nStep = 0;
        // Ends at the first step that advances more than 8 turns, which shows that the idle skip
        // is running.
        for (int i = 0; i < 2500 && nStep <= 8 && b.game().m_nTurnCounter < 2900; ++i) {
            const int t = b.game().m_nTurnCounter;
            b.steps(1);
            nStep = b.game().m_nTurnCounter - t;
        }
        ASSERT_GT(nStep, 8) << "no idle skip to stop";
        // Seven turns ahead is less than the step just measured, so a skip that ignored the stop
        // turn would run past it.
        const int nStop = b.game().m_nTurnCounter + 7;
        b.form.m_nStopTurn = nStop;
        while (b.game().m_nTurnCounter < nStop) {
            // The request is cut to the turns left, for example 7 when 40 are wanted. The idle
            // skip must then add nothing on top of it.
            if (nExtra > 0)
                b.form.setFastForward(std::min(nExtra, nStop - b.game().m_nTurnCounter));
            b.steps(1);
            ASSERT_LE(b.game().m_nTurnCounter, nStop);
        }
    }
}

TEST(FormGameUpdate, DefeatInTheSameStepAndVictoryFromTheFormsUpdate)
{
    ScreenBattle b;
    b.buildMap();
    b.startBattle();
    // With no lives left a single step must report the end. The recorded pair is (0, 0) for a
    // defeat, and fast forward is switched off with it.
    b.game().m_nLives = 0;
    b.form.setFastForward(true);
    b.steps(1);
    ASSERT_EQ(b.app.m_GameEnds.size(), 1u);
    EXPECT_EQ(b.app.m_GameEnds[0], std::make_pair(0, 0));
    EXPECT_FALSE(b.form.m_bFastForward);

    // Victory: every wave spawned and no enemy left gives a rating; the dialog carries rating + 1.
    ScreenBattle v;
    v.buildMap(Data::GAME_MODE_CAMPAIGN, 640, 0);
    v.startBattle();
    // Pretends that the last wave has spawned. The map was built with no goblins, so no enemy is
    // left either.
    v.game().m_nNextWave = v.game().m_Waves.size();
    // A negative rating means there is no victory to report, and the check is then skipped. A
    // rating of 2 would be recorded as (1, 3).
    const int nRating = v.data.getStarRating();
    if (nRating >= 0) {
        // Calls the form's own update directly, so the victory is shown to come from there and not
        // from a battle tick.
        v.form.onUpdate(33);
        ASSERT_FALSE(v.app.m_GameEnds.empty());
        EXPECT_EQ(v.app.m_GameEnds.back(), std::make_pair(1, nRating + 1));
    }
}

TEST(FormGameIntro, TurnsAndViewsOnShortTallAndDuelMaps)
{
    struct Case {
        int nMode;
        int nHeight;
    };
    for (const Case& c : {Case{Data::GAME_MODE_CAMPAIGN, 640}, Case{Data::GAME_MODE_CAMPAIGN, 2016},
                          Case{Data::GAME_MODE_DUEL, 1000}}) {
        SCOPED_TRACE(c.nHeight);
        ScreenBattle b;
        b.buildMap(c.nMode, c.nHeight);
        b.form.setIntro(0, true);
        ASSERT_EQ(b.game().m_nTurnCounter, -1000);
        std::vector<int> turns;
        for (int i = 0; i < 2000 && b.game().m_nTurnCounter != FormGame::TURN_WAIT_TAP; ++i) {
            b.steps(1);
            turns.push_back(b.game().m_nTurnCounter);
            // A view 640 high can move down by the map height less 640: 0, 1376 and 360 for the
            // three cases.
            EXPECT_TRUE(b.form.m_ViewRect.m_nY >= 0 && b.form.m_ViewRect.m_nY <= std::max(0, c.nHeight - 640));
            // 990 is the duel width of 1950 less a view of 960.
            EXPECT_TRUE(b.form.m_ViewRect.m_nX >= 0 && b.form.m_ViewRect.m_nX <= 990);
        }
        ASSERT_EQ(b.game().m_nTurnCounter, FormGame::TURN_WAIT_TAP);
        // A duel counts up by one from -1000, while the campaign jumps to -830 in its first step.
        if (c.nMode == Data::GAME_MODE_DUEL)
            EXPECT_EQ(turns.front(), -999);
        else
            EXPECT_EQ(turns.front(), -830);
        EXPECT_TRUE(b.form.m_bHudShown);
        // Waiting for the tap: the view at the far end; other taps than at -800 do nothing.
        b.steps(5);
        EXPECT_EQ(b.game().m_nTurnCounter, -800);
        EXPECT_EQ(b.form.m_ViewRect.m_nY, c.nHeight - 640);
        // The tap moves the turn from -800 straight to -100. The second tap then finds another
        // turn and changes nothing, and the remaining turns run down to 0 by themselves.
        b.form.onMouseDown(10, 10);
        EXPECT_EQ(b.game().m_nTurnCounter, -100);
        b.form.onMouseDown(10, 10);
        EXPECT_EQ(b.game().m_nTurnCounter, -100);
        for (int i = 0; i < 100 && b.game().m_nTurnCounter < 0; ++i)
            b.steps(1);
        EXPECT_EQ(b.game().m_nTurnCounter, 0);
        // The path's first point (-40, 200): x clamped to 0, y 0.
        EXPECT_TRUE(b.form.m_ViewRect == BXRect(0, 0, 480, 320));
        // The listener is at the view's centre divided by 8: 240 / 8 = 30 and 160 / 8 = 20. Its
        // height is 0 at the closest zoom.
        EXPECT_FLOAT_EQ(b.app.m_fListener[0], 30.0f);
        EXPECT_FLOAT_EQ(b.app.m_fListener[1], 20.0f);
        EXPECT_FLOAT_EQ(b.app.m_fListener[2], 0.0f);
    }
}

TEST(FormGameIntro, ZoomTargetClamps)
{
    struct Case {
        int px, py, nHeight;
        BXRect view;
    };
    // The target puts the path's first point 240 from the left and 210 from the top, then clamps.
    // (400, 500) gives (160, 290); (900, 100) gives (660, -110), which becomes (480, 0); (100,
    // 1950) gives (-140, 1740), which becomes (0, 1696).
    const Case cases[] = {
        {400, 500, 640, {160, 290, 480, 320}},   // inside
        {900, 100, 640, {480, 0, 480, 320}},     // x clamped to 480, y to 0
        {100, 1950, 2016, {0, 1696, 480, 320}},  // near the bottom: height - 320
    };
    for (const Case& c : cases) {
        ScreenBattle b;
        b.buildMap(Data::GAME_MODE_CAMPAIGN, c.nHeight);
        // Emptied first, because the zoom aims at the path's first point and the case's point has
        // to be that one.
        b.path(2).reset();
        b.path(2).add(c.px, c.py, UnitPath::TYPE_WALK);
        b.form.setIntro(2, true);
        // Starts right at the zoom, with the view at the bottom of the map where the wait for the
        // tap leaves it.
        b.game().m_nTurnCounter = FormGame::TURN_ZOOM;
        b.form.m_ViewRect.set(0, c.nHeight - 640, 960, 640);
        for (int i = 0; i < 40 && b.game().m_nTurnCounter < 0; ++i)
            b.steps(1);
        EXPECT_EQ(b.game().m_nTurnCounter, 0);
        EXPECT_TRUE(b.form.m_ViewRect == c.view) << b.form.m_ViewRect.m_nX << "," << b.form.m_ViewRect.m_nY;
    }
}

TEST(FormGameTouch, HighestAnswerWinsTiesToTheLaterAdded)
{
    ScreenBattle b;
    b.buildMap();
    b.startBattle(BXRect(100, 50, 480, 320));
    // The order of construction is part of the test: of the two objects with priority 3, the one
    // added last must win.
    auto* pLow = new Touchable(&b.form, 1);
    auto* pFirst = new Touchable(&b.form, 3);
    auto* pSecond = new Touchable(&b.form, 3);
    b.form.onMouseDown(10, 20);
    EXPECT_EQ(pSecond->m_nTaken, 1);
    EXPECT_EQ(pFirst->m_nTaken, 0);
    EXPECT_EQ(pLow->m_nTaken, 0);
    // At a view width of 480 a screen pixel is a map pixel, so the touch only gains the view's
    // origin: 10 + 100 = 110 and 20 + 50 = 70.
    EXPECT_EQ(pSecond->m_nLastX, 110);
    EXPECT_EQ(pSecond->m_nLastY, 70);
    EXPECT_EQ(b.form.getFocus(), pSecond);

    // A negative answer means not interested. With all three declining, the double tap has to drop
    // the focus left by the first touch.
    pFirst->m_nPriority = pSecond->m_nPriority = pLow->m_nPriority = -1;
    b.form.onMouseDoubleTap(10, 20);
    EXPECT_EQ(b.form.getFocus(), nullptr) << "nobody interested clears the focus";
}

TEST(FormGameTouch, DragKeepsFocusUpToTenPixelsAndScrollsInsideTheMap)
{
    for (int d : {10, 11}) {
        ScreenBattle b;
        b.buildMap(Data::GAME_MODE_CAMPAIGN, 1000);
        b.startBattle(BXRect(200, 200, 480, 320));
        auto* p = new Touchable(&b.form, 2, 400, 400);
        p->setFocus();
        // Each finger is four numbers, its current point and then its previous one. Here it moved
        // left from 100 + d to 100, which pushes the view right by d.
        const int touch[4] = {100, 100, 100 + d, 100};
        b.form.onMouseDrag(touch, 1);
        // Ten pixels still count as a touch on the focused object; eleven make it a drag and drop
        // the focus. The view scrolls in both cases.
        EXPECT_EQ(b.form.getFocus() != nullptr, d == 10);
        EXPECT_EQ(b.form.m_ViewRect.m_nX, 200 + d);
    }
    ScreenBattle b;
    b.buildMap(Data::GAME_MODE_CAMPAIGN, 1000);
    b.startBattle(BXRect(0, 0, 960, 640));
    const int far[4] = {0, 0, 300, 300}; // doubled to map pixels at this zoom
    b.form.onMouseDrag(far, 1);
    // The drag asks for 600 each way, but the map leaves only 1000 - 640 = 360 downwards and
    // nothing sideways.
    EXPECT_TRUE(b.form.m_ViewRect == BXRect(0, 360, 960, 640));
    const int back[4] = {300, 300, 0, 0};
    b.form.onMouseDrag(back, 1);
    EXPECT_TRUE(b.form.m_ViewRect == BXRect(0, 0, 960, 640));
}

TEST(FormGameTouch, PinchDeadZoneArithmeticAndClamps)
{
    ScreenBattle b;
    b.buildMap(Data::GAME_MODE_CAMPAIGN, 1000);
    b.startBattle(BXRect(200, 200, 600, 400));
    // Previous distance 100 (squared 10000); 10016 now is within 256: nothing happens.
    const int still[8] = {0, 0, 0, 0, 100, 16, 100, 0};
    b.form.onMouseDrag(still, 2); // current squared 10256 - previous 10000 = 256
    EXPECT_TRUE(b.form.m_ViewRect == BXRect(200, 200, 600, 400));
    // Fingers closing: D = 40000 - 10000 = 30000, s = 173, dw = 480 * 173 >> 10 = 81.
    const int closing[8] = {0, 0, 0, 0, 100, 0, 200, 0};
    b.form.onMouseDrag(closing, 2);
    // The growth is split between both sides: x is 200 - 40 = 160. The height grows by 320 * 173
    // >> 10 = 54, so y is 200 - 27 = 173.
    EXPECT_TRUE(b.form.m_ViewRect == BXRect(160, 173, 681, 454)) << b.form.m_ViewRect.m_nX << " " << b.form.m_ViewRect.m_nY
                                                               << " " << b.form.m_ViewRect.m_nWidth;
    // Spreading: D = -30000, dw = 480 * -173 >> 10 = -82 (the shift floors), x += 41.
    const int spreading[8] = {0, 0, 0, 0, 200, 0, 100, 0};
    b.form.onMouseDrag(spreading, 2);
    EXPECT_EQ(b.form.m_ViewRect.m_nWidth, 599);
    // 320 * -173 >> 10 floors to -55, and 454 - 55 = 399. Because of the flooring, a spread takes
    // one pixel more than the same closing gave, so the view ends at 599 x 399 and not at 600 x
    // 400.
    EXPECT_EQ(b.form.m_ViewRect.m_nHeight, 399);
    EXPECT_EQ(b.form.m_ViewRect.m_nX, 201);
    // Two more spreads already reach the smallest view, 599 to 517 to 480; the rest show that it
    // stays there.
    for (int i = 0; i < 20; ++i)
        b.form.onMouseDrag(spreading, 2);
    EXPECT_EQ(b.form.m_ViewRect.m_nWidth, 480);
    EXPECT_EQ(b.form.m_ViewRect.m_nHeight, 320);
    for (int i = 0; i < 30; ++i)
        b.form.onMouseDrag(closing, 2);
    EXPECT_EQ(b.form.m_ViewRect.m_nWidth, 960);
    // At the full width of 960 no sideways room is left, so x can only be 0.
    EXPECT_EQ(b.form.m_ViewRect.m_nX, 0);
    EXPECT_TRUE(b.form.m_ViewRect.m_nY >= 0 && b.form.m_ViewRect.m_nY <= 1000 - 640);
}

TEST(FormGameSound, ListenerAndMusicVolumeFollowTheView)
{
    struct Case {
        int nTurn;
        BXRect view;
        float x, y, z, volume;
    };
    // Listener x and y are the view's centre divided by 8 and rounded down: (13 + 360) / 8 = 46
    // and (7 + 240) / 8 = 30. The height runs from 0 at width 480 to 25 at 960. From turn 0 the
    // volume is the width over 960, so 720 gives 0.75; during the introduction it is 0.5 even at
    // full width.
    const Case cases[] = {
        {-500, {0, 0, 960, 640}, 60, 40, 25, 0.5f},
        {0, {0, 0, 480, 320}, 30, 20, 0, 0.5f},
        {0, {0, 0, 960, 640}, 60, 40, 25, 1.0f},
        {0, {13, 7, 720, 480}, 46, 30, 12, 0.75f},
    };
    for (const Case& c : cases) {
        ScreenBattle b;
        b.buildMap();
        // Turn and view are set by hand and adjustSound is called without a step, so nothing can
        // move them before the check.
        b.game().m_nTurnCounter = c.nTurn;
        b.form.m_ViewRect = c.view;
        b.form.adjustSound();
        EXPECT_FLOAT_EQ(b.app.m_fListener[0], c.x);
        EXPECT_FLOAT_EQ(b.app.m_fListener[1], c.y);
        EXPECT_FLOAT_EQ(b.app.m_fListener[2], c.z);
        EXPECT_NEAR(b.app.m_fMusicVolume, c.volume, 1e-5);
    }
}

TEST(FormGameUI, UpdatePeriodsWithAndWithoutHaste)
{
    for (bool bHaste : {false, true}) {
        ScreenBattle b;
        b.buildMap();
        b.startBattle();
        // A value of 2 in slot 14 gives the haste periods: 22 in place of 33, and 10 in place of
        // 16 when fast forwarding.
        b.data.m_Profile.m_nGoodies[14] = bHaste ? 2 : 0;
        b.form.manageUI();
        EXPECT_EQ(b.app.m_nUpdatePeriod, bHaste ? 22 : 33);
        b.form.setFastForward(true);
        EXPECT_EQ(b.app.m_nUpdatePeriod, bHaste ? 10 : 16);
        b.form.setPause(true);
        EXPECT_TRUE(b.form.m_bOptionsShown);
    }
    ScreenBattle intro;
    intro.buildMap();
    // Zero is a marker: were manageUI to set a period during the introduction, it would be
    // overwritten.
    intro.app.m_nUpdatePeriod = 0;
    intro.form.manageUI();
    EXPECT_FALSE(intro.form.m_bHudShown);
    EXPECT_EQ(intro.app.m_nUpdatePeriod, 0);
}

TEST(FormGameSheets, CheckWalkerTypeAndOneSheetACall)
{
    ScreenBattle b;
    for (int nHQ : {0, 1}) {
        b.data.m_Profile.m_nOptions[DataProfile::OPT_HQ_GRAPHICS] = nHQ;
        for (int t = 0; t < 40; ++t) {
            // Only types 31 and 34 change, to 32 and 35, and only with the option on; every other
            // type in the range maps to itself.
            const int nExpected = nHQ > 0 && t == 31 ? 32 : nHQ > 0 && t == 34 ? 35 : t;
            EXPECT_EQ(b.form.checkWalkerType(t), nExpected) << t;
        }
    }
    b.form.resetScreenResources();
    // Five types but four sheets, since 0, 1 and 3 need only two between them. Each call loads one
    // sheet and returns how many are still to load.
    for (int t : {0, 1, 3, 23, 36})
        b.form.markWalkerTypeUsed(t);
    EXPECT_EQ(b.form.loadMonsterImage(), 3); // gnoll loaded; goblin, flying goblin, skeleton left
    EXPECT_EQ(b.form.loadMonsterImage(), 2);
    EXPECT_EQ(b.form.loadMonsterImage(), 1);
    EXPECT_EQ(b.form.loadMonsterImage(), 0);
    // A call with nothing left returns 0 again and loads nothing, as the load counts below
    // confirm.
    EXPECT_EQ(b.form.loadMonsterImage(), 0);
    for (int i = 0; i < FormGame::SHEET_COUNT; ++i) {
        const bool bUsed = i == 0 || i == 1 || i == 3 || i == 12;
        EXPECT_EQ(b.form.m_pMonsterImages[i]->isLoaded(), bUsed) << i;
        EXPECT_EQ(static_cast<StubImage*>(b.form.m_pMonsterImages[i])->m_nLoads, bUsed ? 1 : 0) << i;
    }
    // The type's image has to point at the sheet that was loaded for it; type 23 draws from sheet
    // 3.
    EXPECT_EQ(b.data.getTypes().m_WalkerTypes[23].m_pImage, b.form.m_pMonsterImages[3]);
    b.form.onUnloadResources();
    for (BXImage* p : b.form.m_pMonsterImages)
        EXPECT_FALSE(p->isLoaded());
}

// A sheet that cannot load (missing, empty, damaged) is tried once and said once; it becomes a
// stand-in, so the count goes down and the loader reaches its battle; a later battle asks the
// file no more.
TEST(FormGameSheets, ASheetThatCannotLoadIsSaidOnceAndStandsIn)
{
    ScreenBattle b;
    auto* pGnoll = static_cast<StubImage*>(b.form.m_pMonsterImages[0]);
    // The failure is set once and stays on for both battles, so the second would fail too if the
    // file were asked again.
    pGnoll->m_bFails = true;
    for (int nBattle = 0; nBattle < 2; ++nBattle) {
        SCOPED_TRACE(nBattle);
        b.form.resetScreenResources();
        for (int t : {0, 1, 3})
            b.form.markWalkerTypeUsed(t);
        EXPECT_EQ(b.form.loadMonsterImage(), 1); // the gnolls' stand-in; the goblins left
        EXPECT_EQ(b.form.loadMonsterImage(), 0);
        EXPECT_TRUE(pGnoll->isLoaded());
        EXPECT_TRUE(b.form.m_pMonsterImages[1]->isLoaded());
        EXPECT_EQ(pGnoll->m_nLoads, 1);
        EXPECT_EQ(pGnoll->m_nPixelInits, nBattle + 1);
        ASSERT_EQ(b.system.m_Warnings.size(), 1u);
        EXPECT_NE(b.system.m_Warnings[0].find("monster_gnoll.png"), std::string::npos) << b.system.m_Warnings[0];
        b.form.onUnloadResources();
        EXPECT_FALSE(pGnoll->isLoaded());
    }
}

TEST(FormGameArmageddon, DealtAtOnceWhileReplayingElseHeldUntilStep100)
{
    ScreenBattle r;
    DataWalker* pVictim = walkingEnemy(r, 3, 20);
    ASSERT_NE(pVictim, nullptr);
    const int nHP = pVictim->m_nHP;
    // In a replay the damage is dealt inside the call itself, with no effect and no hold, although
    // the sound is still played.
    r.form.m_bReplay = true;
    r.form.inflictArmageddon(50, nullptr, nullptr);
    EXPECT_EQ(r.form.m_nEffect, FormGame::EFFECT_NONE);
    EXPECT_FALSE(r.form.m_bArmageddonHold);
    // The blow may kill the enemy and free its record. The list is therefore searched by pointer
    // first, and the health is read only when the record is still there.
    EXPECT_TRUE(r.game().m_Walkers.find(pVictim) < 0 || pVictim->m_nHP < nHP);
    EXPECT_EQ(r.app.m_Sounds.back(), 57);

    ScreenBattle b;
    DataWalker* p = walkingEnemy(b, 3, 20);
    ASSERT_NE(p, nullptr);
    const int nHP2 = p->m_nHP;
    const int t = b.game().m_nTurnCounter;
    b.form.inflictArmageddon(50, nullptr, nullptr);
    // The turn and the enemy's health stay put through step 99; step 100 deals the damage and ends
    // the hold.
    b.steps(99);
    EXPECT_EQ(b.game().m_nTurnCounter, t);
    EXPECT_EQ(p->m_nHP, nHP2);
    b.steps(1);
    EXPECT_FALSE(b.form.m_bArmageddonHold);
    EXPECT_TRUE(b.game().m_Walkers.find(p) < 0 || p->m_nHP < nHP2);
    // The effect outlives the hold: it is still on after 152 steps and gone after 153.
    b.steps(52);
    EXPECT_EQ(b.form.m_nEffect, FormGame::EFFECT_ARMAGEDDON);
    b.steps(1);
    EXPECT_EQ(b.form.m_nEffect, FormGame::EFFECT_NONE);
}

TEST(FormGameArmageddon, ADyingCasterIsForgottenAndASecondCastDealsTheFirst)
{
    ScreenBattle b;
    // Eight goblins, so that some are left to act as victims after the caster is gone.
    DataWalker* pCaster = walkingEnemy(b, 8, 20);
    ASSERT_NE(pCaster, nullptr);
    b.form.inflictArmageddon(50, pCaster, nullptr);
    EXPECT_EQ(b.form.m_pArmageddonWalker, pCaster);
    // The caster dies during the hold the way an actor goes: the record, then the actor.
    auto* pCasterActor = static_cast<ObjectWalker*>(pCaster->m_pObject);
    ASSERT_TRUE(b.game().removeWalker(pCaster));
    delete pCasterActor;
    EXPECT_EQ(b.form.m_pArmageddonWalker, nullptr);
    b.steps(100); // the damage must not touch the freed caster (AddressSanitizer watches)
    // Completes the 153 steps of the first effect, so the casts below start with none running.
    b.steps(53);
    DataWalker* pVictim = stepUntilWalking(b);
    ASSERT_NE(pVictim, nullptr);
    const int nHP = pVictim->m_nHP;
    b.form.inflictArmageddon(30, nullptr, nullptr);
    // Ten steps are well inside the hold of 100, so health lost after the next cast can only come
    // from the damage that was still pending.
    b.steps(10);
    b.form.inflictArmageddon(30, nullptr, nullptr);
    EXPECT_TRUE(b.game().m_Walkers.find(pVictim) < 0 || pVictim->m_nHP < nHP)
        << "the pending damage is dealt when a second cast replaces it";
    // The second cast starts over with its own tick count and its own hold.
    EXPECT_EQ(b.form.m_nEffectTick, 0);
    EXPECT_TRUE(b.form.m_bArmageddonHold);
}

TEST(FormGameEffects, QuakeStartsAtTheCurrentTurn)
{
    ScreenBattle b;
    b.buildMap();
    b.startBattle();
    // Moves the turn away from 0, so a start tick left at zero would not pass for the current
    // turn.
    b.steps(5);
    b.form.shakeMap();
    EXPECT_EQ(b.form.m_nEffect, FormGame::EFFECT_QUAKE);
    EXPECT_EQ(b.form.m_nEffectTick, b.game().m_nTurnCounter);
    const int drop[] = {5, 9, 12, 15, 18, 20, 16, 10, 2};
    for (int p = 0; p < 9; ++p)
        EXPECT_EQ(FormGame::quakeDrop(p), drop[p]);
    const int rise[] = {48, 96, 128, 384, 400, 416, 432, 448, 464};
    for (int p = 0; p <= 38; ++p) {
        // The darkness rises over phases 0 to 8, stays at 464, and falls in mirror order from 30:
        // phase 30 reads rise[8] = 464 and phase 38 reads rise[0] = 48.
        const int nExpected = p <= 8 ? rise[p] : p >= 30 ? rise[38 - p] : 464;
        EXPECT_EQ(FormGame::armageddonDarkness(p), nExpected) << p;
    }
}

TEST(FormGameLifecycle, MusicOnShowAndHideAndBattlesOneAfterAnother)
{
    ScreenBattle b;
    // The same screen is used for all three battles with a duel in the middle, so state carried
    // from one mode into the next would show.
    for (int i = 0; i < 3; ++i) {
        b.buildMap(i == 1 ? Data::GAME_MODE_DUEL : Data::GAME_MODE_CAMPAIGN);
        b.form.onShow();
        b.startBattle();
        b.form.setFastForward(true);
        b.steps(300);
        b.form.onHide();
        EXPECT_FALSE(b.form.m_bFastForward);
    }
    b.form.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 1);
    EXPECT_EQ(b.form.getObjects().size(), 0);
    // A turn no battle reaches: after restart no music change is pending.
    EXPECT_EQ(b.form.m_nNextMusicTurn, 1000000000);
    // One start for each onShow and one stop for each onHide; the final restart adds neither.
    EXPECT_EQ(std::count(b.app.m_Calls.begin(), b.app.m_Calls.end(), "music 3"), 3);
    EXPECT_EQ(std::count(b.app.m_Calls.begin(), b.app.m_Calls.end(), "stopMusic"), 3);
}

TEST(FormGameDeterminism, SameSeedSameBattleTickByTick)
{
    auto run = [](unsigned nSeed) {
        ScreenBattle b;
        // Both random sources are seeded, the system's and the battle's own, and before the map is
        // built, so draws made while building repeat as well.
        b.system.seed(nSeed);
        b.game().m_nRandomSeed = nSeed; // the battle's own draws, as the loader seeds a new battle
        b.buildMap(Data::GAME_MODE_CAMPAIGN, 640, 8, 60);
        b.startBattle();
        // Enough gold for both builds and the upgrade, so that the queued inputs have an effect on
        // the battle.
        b.game().m_nGold = 5000;
        b.game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 0, 4, 10, 0);
        b.game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 1, 5, 40, 0);
        b.game().m_UserInputs.queueAtTime(DataUserInput::KIND_UPGRADE, 0, 0, 90, 0);
        // Values are appended after each step, so comparing two digests compares the battles step
        // by step and not just their end.
        std::vector<long long> digest;
        for (int i = 0; i < 500; ++i) {
            b.steps(1);
            DataGame& g = b.game();
            digest.insert(digest.end(), {g.m_nTurnCounter, g.getGold(), g.getLives(), g.getScore(), g.m_nMana});
            for (int k = 0; k < g.m_Walkers.size(); ++k) {
                const DataWalker* w = g.getWalker(k);
                const BXPoint p = w->m_pObject->getPos();
                digest.insert(digest.end(), {w->m_nTodo, w->m_nHP, p.m_nX, p.m_nY});
            }
            for (int k = 0; k < g.m_Towers.size(); ++k) {
                const DataTower* t = g.getTower(k);
                digest.insert(digest.end(), {t->m_nType, t->m_nLevel});
                // Unit positions are read only for a slot with a building; an empty slot has type
                // -1.
                for (int u = 0; u < 3 && t->m_nType >= 0; ++u) {
                    const BXPoint p = t->m_pObject->getUnitPos(u);
                    digest.insert(digest.end(), {p.m_nX, p.m_nY});
                }
            }
        }
        return digest;
    };
    const std::vector<long long> first = run(7);
    EXPECT_EQ(first, run(7));
    // A different seed must give a different digest; otherwise the equality above could hold
    // merely because the digest misses what chance decides.
    EXPECT_NE(first, run(8));
}
