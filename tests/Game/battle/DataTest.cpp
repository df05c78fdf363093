// The data root: set-up, slot templates, scores by difficulty, the freestyle state, and games in
// progress: their record, damaged records refused, and a battle restored by replay.
#include "BattleTestSupport.h"

#include "BXBuffer.h"
#include "BXRandom.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace battletest;

TEST(DataRootTest, InitSetsDefaultsAndPowerTables)
{
    Battle b;
    EXPECT_EQ(b.data.m_nDifficulty, 1);
    EXPECT_TRUE(b.data.m_ViewRect.isEqual(0, 0, 960, 640));
    EXPECT_EQ(b.data.m_nPow3[9], 19683);
    EXPECT_EQ(b.data.m_nPow2[9], 512);
    // An initialised root has every path in place but empty, and getPath is the inverse of
    // getPathPtr, giving back the index of a path from its pointer.
    for (int i = 0; i < Data::PATH_COUNT; ++i) {
        ASSERT_NE(b.data.getPathPtr(i), nullptr);
        EXPECT_EQ(b.data.getPathPtr(i)->m_nLen, 0);
        EXPECT_EQ(b.data.getPath(b.data.getPathPtr(i)), i);
    }
    EXPECT_TRUE(b.data.m_Profile.m_Tracker.isEnabled());
}

TEST(DataRootTest, RestartEmptiesBothStatesAndRecordsTheChoice)
{
    Battle b;
    b.buildPaths();
    // Both states are filled, although a new root plays just one of them, so that leftovers on the
    // opponent's side would show after the restart.
    for (DataGame* g : {&b.data.m_Game, &b.data.m_GameOpponent}) {
        g->addWave(300);
        g->m_UserInputs.queueAtTime(0, 0, 4, 1, 0);
        g->addDroppedCoin(1, 1);
    }
    b.data.addTowerTemplate();
    b.data.m_ViewRect.set(5, 5, 5, 5);
    // The arguments are mode, endless, map and difficulty. Besides recording them, restart empties
    // queues, waves, coins and slot templates and sets the view back to the full 960 by 640.
    // Anything to be carried over a restart must be copied first, as restoreByReplay does.
    b.data.restart(Data::GAME_MODE_DUEL, true, 4, 5);
    for (DataGame* g : {&b.data.m_Game, &b.data.m_GameOpponent}) {
        EXPECT_EQ(g->m_Waves.size(), 0);
        EXPECT_EQ(g->m_UserInputs.size(), 0);
        EXPECT_EQ(g->m_Coins.size(), 0);
    }
    EXPECT_EQ(b.data.getTowerTemplateCount(), 0);
    EXPECT_EQ(b.data.getGameMode(), Data::GAME_MODE_DUEL);
    EXPECT_TRUE(b.data.m_bEndless);
    EXPECT_EQ(b.data.m_nMap, 4);
    EXPECT_EQ(b.data.m_nDifficulty, 5);
    EXPECT_TRUE(b.data.m_ViewRect.isEqual(0, 0, 960, 640));
}

TEST(DataRootTest, UseHeroProfileEverywhereButClassic)
{
    Battle b;
    for (int nMode = 0; nMode < Data::GAME_MODE_COUNT; ++nMode)
        EXPECT_EQ(b.data.useHeroProfile(nMode), nMode != Data::GAME_MODE_CLASSIC) << nMode;
    b.data.m_nGameMode = Data::GAME_MODE_CLASSIC;
    // -1, like the default argument, asks about the mode being played rather than about a given
    // one.
    EXPECT_FALSE(b.data.useHeroProfile(-1));
    b.data.m_nGameMode = Data::GAME_MODE_DUEL;
    EXPECT_TRUE(b.data.useHeroProfile());
}

TEST(DataRootTest, TicksReachTheOpponentOnlyInDuels)
{
    Battle b;
    b.data.m_Game.m_nTurnCounter = 0;
    b.data.m_GameOpponent.m_nTurnCounter = 0;
    b.data.m_nGameMode = Data::GAME_MODE_CAMPAIGN;
    b.data.tick();
    EXPECT_EQ(b.data.m_GameOpponent.m_nTurnCounter, 0);
    b.data.m_nGameMode = Data::GAME_MODE_DUEL;
    b.data.tick();
    // The player's state advanced on both ticks, the opponent's just on the one made in duel mode.
    EXPECT_EQ(b.data.m_Game.m_nTurnCounter, 2);
    EXPECT_EQ(b.data.m_GameOpponent.m_nTurnCounter, 1);
}

TEST(DataTemplateTest, TypesByLastSlotIndexOrRandomEmptySlot)
{
    Battle b;
    for (int i = 0; i < 6; ++i) {
        b.data.addTowerTemplate();
        b.data.setTowerTemplatePos(10 * i + 5, 20);
    }
    b.data.getTowerTemplate(5)->m_nLevel = 3;
    // Slot -1 means the template added last, and level -1 leaves its level alone, so the 3 set
    // before remains.
    b.data.setTowerTemplateType(6, -1, -1, nullptr);
    EXPECT_EQ(b.data.getTowerTemplate(5)->m_nType, 6);
    EXPECT_EQ(b.data.getTowerTemplate(5)->m_nLevel, 3);
    b.data.setTowerTemplateType(13, 4, 2, nullptr);
    EXPECT_EQ(b.data.getTowerTemplate(4)->m_nType, 13);
    EXPECT_EQ(b.data.getTowerTemplate(4)->m_nLevel, 2);
    b.data.setTowerTemplateType(13, 40, 2, nullptr); // no such slot: nothing
    BXRandom random;
    random.seed(5);
    // Slots 5 and 4 are typed by now, which leaves four empty ones. Four random calls must fill
    // exactly those; if one hit a typed slot, an empty one would be left over and the check below
    // would see its -1.
    for (int i = 0; i < 4; ++i)
        b.data.setTowerTemplateType(11, -2, 1, &random);
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(b.data.getTowerTemplate(i)->m_nType, -1) << i;
    // No empty template left: the call returns instead of drawing for ever.
    b.data.setTowerTemplateType(21, -2, 1, &random);
    b.data.m_Profile.m_nActiveHero = 3;
    // Writes the active hero's number, 3, into the last template, even though that one already has
    // type 6.
    b.data.setTowerTemplateTypeToHero();
    EXPECT_EQ(b.data.getTowerTemplate(5)->m_nType, 3);
}

TEST(DataTemplateTest, MoveDownShiftsPositionsAndBranches)
{
    Battle b;
    TowerTemplate* p = b.data.addTowerTemplate();
    b.data.setTowerTemplatePos(100, 100);
    // The branches hold coordinates of their own, so they have to move together with the slot;
    // otherwise they would stay 40 above it.
    p->m_Path.addPath(0, 0, 100, 100, 80, 100, true);
    b.data.setAllTowerTemplatePosDown(40);
    EXPECT_EQ(p->m_Pos.m_nY, 140);
    EXPECT_EQ(p->m_Path.m_Branch[0][0].m_nY[0], 140);
}

TEST(DataTemplateDeathTest, RandomSlotNeedsARandomSource)
{
    Battle b;
    b.data.addTowerTemplate();
    // Slot -2 asks for a random draw, so the null pointer stops the program even with an empty
    // template available.
    EXPECT_DEATH(b.data.setTowerTemplateType(4, -2, 0, nullptr), "pRand");
}

TEST(DataScoreTest, ScaledByDifficulty)
{
    struct Case {
        int nDifficulty;
        int nScore;
        int nExpected;
    };
    // Seven points become 3, 7, 14, 28, 35, 70 and 70 on difficulties 0 to 6, and 0 on the unknown
    // 7. Halving on difficulty 0 rounds down and not toward zero, so -3 gives -2.
    const Case cases[] = {
        {0, 7, 3}, {0, -3, -2}, {1, 7, 7}, {2, 7, 14}, {3, 7, 28}, {4, 7, 35}, {5, 7, 70}, {6, 7, 70}, {7, 7, 0},
    };
    for (const Case& c : cases) {
        Battle b;
        b.data.m_nDifficulty = c.nDifficulty;
        EXPECT_EQ(b.data.calcScore(c.nScore), c.nExpected) << c.nDifficulty << " " << c.nScore;
    }
    Battle b;
    b.data.m_nDifficulty = 6;
    b.data.m_nMap = 2;
    b.data.m_Profile.getActiveHero().m_nUltimate[2] = 49;
    // On difficulty 6 the score also depends on the active hero's ultimate level for the map: with
    // 49 on map 2, the 7 points become 35 * 300 / 100 = 105.
    EXPECT_EQ(b.data.calcScore(7), 35 * 300 / 100);
    b.data.m_nDifficulty = 1;
    EXPECT_EQ(b.data.calcScore(10, 2), 22);
    EXPECT_EQ(b.data.calcScore(10, 0), 10);
}

TEST(DataScoreDeathTest, EnemyLevelTenStops)
{
    Battle b;
    EXPECT_DEATH(b.data.calcScore(10, 10), "walkerLevel < DataWalkerType::MAX_LEVEL");
}

class FreestyleTest : public ::testing::Test {
protected:
    // Choices are drawn at random, so each rule is checked over many rounds. The wave count is set
    // beforehand to show that a new freestyle keeps it. The chosen champion and middle boss must
    // be among the enabled types, and type 8 is enabled in every draw.
    void draw(int nMap, int nRounds, const std::function<void(const DataFreestyle&)>& check)
    {
        for (int i = 0; i < nRounds; ++i) {
            DataFreestyle f;
            f.m_nWaveCount = 5;
            f.startNewFreestyle(nMap, b.data.m_Profile, b.system);
            EXPECT_TRUE(f.isValid());
            EXPECT_EQ(f.m_nWaveCount, 5);
            EXPECT_TRUE(f.m_bEnabled[f.m_nChampion]);
            EXPECT_TRUE(f.m_bEnabled[f.m_nMidBoss]);
            EXPECT_TRUE(f.m_bEnabled[8]);
            check(f);
        }
    }
    Battle b;
};

TEST_F(FreestyleTest, ANewProfileNeverGetsTheLockedChampionHordeOrBosses)
{
    draw(2, 200, [](const DataFreestyle& f) {
        EXPECT_NE(f.m_nChampion, 6);
        EXPECT_NE(f.m_nHorde, 2);
        EXPECT_EQ(f.m_nMidBoss == 15 || f.m_nMidBoss == 25, true) << f.m_nMidBoss;
    });
}

TEST_F(FreestyleTest, MapThreeNeverGetsTheSwampBosses)
{
    // Three stars everywhere open the choices a new profile does not get, so the two bosses
    // refused below are kept out by the map and not by the profile.
    for (DataHero& hero : b.data.m_Profile.m_Heroes)
        for (int& n : hero.m_nStars)
            n = 3;
    bool bSawChampion6 = false;
    draw(3, 300, [&](const DataFreestyle& f) {
        EXPECT_NE(f.m_nMidBoss, 31);
        EXPECT_NE(f.m_nMidBoss, 34);
        bSawChampion6 = bSawChampion6 || f.m_nChampion == 6;
    });
    // Without one sighting of champion 6 in 300 draws, the boss checks above could pass on a
    // profile that was still locked.
    EXPECT_TRUE(bSawChampion6);
}

TEST_F(FreestyleTest, RecordRoundTripsAndRefusesOutOfRangeValues)
{
    DataFreestyle f;
    f.startNewFreestyle(1, b.data.m_Profile, b.system);
    f.m_nWaveCount = 5;
    BXBuffer out;
    ASSERT_TRUE(f.persistData(out, false));
    // The writer must produce exactly the declared size, since whatever is stored after this
    // record begins there.
    EXPECT_EQ(out.getSize(), DataFreestyle::RECORD_BYTES);
    BXBuffer in = BXBuffer::copyOf(out.getData(), out.getSize());
    DataFreestyle g;
    ASSERT_TRUE(g.persistData(in, true));
    EXPECT_EQ(g.m_nSeed, f.m_nSeed);
    EXPECT_EQ(g.m_nChampion, f.m_nChampion);
    EXPECT_EQ(g.m_nWaveCount, 5);
    for (int i = 0; i < DataFreestyle::TYPE_COUNT; ++i)
        EXPECT_EQ(g.m_bEnabled[i], f.m_bEnabled[i]);

    std::vector<uint8_t> bytes(out.getData(), out.getData() + out.getSize());
    // The seed fills bytes 0 to 3, so byte 4 is the lowest byte of the champion. Refusing 7 must
    // also leave the target untouched: its seed of 1234 survives because no field is taken over
    // before the whole record has passed.
    bytes[4] = 7; // champion 7
    BXBuffer bad = BXBuffer::copyOf(bytes.data(), static_cast<int>(bytes.size()));
    DataFreestyle h;
    h.m_nSeed = 1234;
    EXPECT_FALSE(h.persistData(bad, true));
    EXPECT_EQ(h.m_nSeed, 1234);
}

// A small battle played by simple rules: enemies walk path 0 and cost a life at its end; every
// built guild kills the foremost attacking enemy every 40 ticks for gold and score.
struct Skirmish {
    // Keeps a reference, so the battle must outlive the skirmish.
    explicit Skirmish(Battle& battle) : b(battle) {}

    void setUp(int nMode, int nDifficulty)
    {
        // Restart comes first because it empties both states and the templates, which are then
        // filled again from nothing. A replay calls this same function, and the record holds
        // commands rather than waves or enemies, so any difference in the set-up would lead the
        // replay to another result.
        b.data.restart(nMode, false, 1, nDifficulty);
        b.buildPaths(600);
        for (int i = 0; i < 4; ++i) {
            b.data.addTowerTemplate();
            b.data.setTowerTemplatePos(60 + 150 * i, 260);
        }
        // In a duel both sides receive the same three waves, attacking at 300, 900 and 1500 before
        // the stretch.
        for (DataGame* g : states()) {
            g->addWave(300);
            g->addSpawnToWave(0, 6, 40, 0, 0, -1);
            g->addWave(900);
            g->addSpawnToWave(3, 20, 20, 1, 0, -1);
            g->addWave(1500);
            g->addSpawnToWave(5, 5, 50, 2, 0, -1);
        }
        b.data.prepare();
        for (DataGame* g : states()) {
            // The same order as in the wave tests: stretch, then spawn times, then initialisation,
            // with the turn counter last. The slots copy the template positions, and
            // calcTowerSpecial runs once they exist.
            g->rescaleSchedule(2400);
            g->scheduleWaves();
            g->m_nGold = 400;
            g->m_nLives = 20;
            std::vector<BXPoint> points;
            for (int i = 0; i < b.data.getTowerTemplateCount(); ++i)
                points.push_back(b.data.getTowerTemplate(i)->m_Pos);
            b.addSlots(points, g);
            g->calcTowerSpecial();
            g->initDataForNewMap();
            g->m_nTurnCounter = 0; // the introduction is skipped
        }
    }

    // In a duel the player's state comes first. Set-up, actors and asset handling all go through
    // this list, so in other modes the opponent's state is left alone.
    std::vector<DataGame*> states()
    {
        if (b.data.getGameMode() == Data::GAME_MODE_DUEL)
            return {&b.data.m_Game, &b.data.m_GameOpponent};
        return {&b.data.m_Game};
    }

    void actorStep(DataGame& g)
    {
        walkEnemies(g, *b.data.getPathPtr(0), false);
        // Guilds act on turns 0, 40, 80 and so on. Tying them to the turn counter rather than to a
        // clock lets a replay repeat every kill on the same turn.
        if (g.m_nTurnCounter % 40 != 0)
            return;
        for (int t = 0; t < g.m_Towers.size(); ++t) {
            if (g.getTower(t)->m_nType < 0)
                continue;
            DataWalker* pBest = nullptr;
            for (int i = 0; i < g.m_Walkers.size(); ++i) {
                DataWalker* w = g.getWalker(i);
                // The strict comparison gives a tie to the enemy created first, which keeps the
                // choice the same in a replay.
                if (w->m_nTodo == DataWalker::TODO_WALK_FORWARD && (pBest == nullptr || w->m_nPathIdx > pBest->m_nPathIdx))
                    pBest = w;
            }
            // No enemy is attacking, and that holds for the remaining guilds of this turn as well.
            if (pBest == nullptr)
                break;
            g.addGoldForKillingEnemy(3);
            // The score uses the enemy's level, so it is taken before removeWalker ends the
            // enemy's use.
            g.addScore(b.data.calcScore(10, pBest->m_nLevel));
            g.removeWalker(pBest);
        }
    }

    // One turn of a battle: enemies and guilds move, then the schedule may create enemies, then
    // the tick advances the counter. Play and replay both go through here, so the order inside a
    // turn is the same for both.
    void step()
    {
        for (DataGame* g : states())
            actorStep(*g);
        b.data.checkForWave(b.data.getGameMode() == Data::GAME_MODE_DUEL ? 1950 : 0);
        b.data.tick();
    }

    // Plays to nTurn, queueing each planned command for a state at its turn.
    struct Plan {
        int nTurn;
        int nKind;
        int nSlot;
        int nParam;
        bool bOpponent;
    };
    void play(int nTurn, const std::vector<Plan>& plan)
    {
        // Commands are queued before the step that plays their turn. Plan entries are compared
        // with the player's counter, but each command carries the counter of the state it goes to;
        // in a duel the two advance together.
        while (b.game().m_nTurnCounter < nTurn) {
            for (const Plan& p : plan)
                if (p.nTurn == b.game().m_nTurnCounter) {
                    DataGame& g = p.bOpponent ? b.data.m_GameOpponent : b.data.m_Game;
                    g.m_UserInputs.queueAtTime(p.nKind, p.nSlot, p.nParam, g.m_nTurnCounter, 0);
                }
            step();
        }
    }

    Battle& b;
};

std::vector<std::pair<int, int>> guildsOf(const DataGame& g)
{
    std::vector<std::pair<int, int>> guilds;
    // Empty slots are included with their negative type, so comparing two lists also compares
    // which slots are free.
    for (int i = 0; i < g.m_Towers.size(); ++i)
        guilds.emplace_back(g.getTower(i)->m_nType, g.getTower(i)->m_nLevel);
    return guilds;
}

// Restores a saved game as the loading screen does: rebuild the map, replay at full speed, put the
// saved assets back.
void restoreByReplay(Battle& b, Skirmish& skirmish, bool bCampaign, BXRect* pView = nullptr)
{
    ASSERT_TRUE(b.data.loadGame(bCampaign));
    // Read before setUp, because the restart in there resets the view to the full screen.
    if (pView != nullptr)
        *pView = b.data.m_ViewRect;
    const int nMode = b.data.getGameMode();
    const int nDifficulty = b.data.m_nDifficulty;
    DataUserInputVector saved;
    DataUserInputVector savedOpponent;
    // The commands must be copied out before setUp for the same reason: its restart empties both
    // queues, and the loaded commands would be gone.
    saved.copy(b.data.m_Game.m_UserInputs);
    savedOpponent.copy(b.data.m_GameOpponent.m_UserInputs);
    // The saved turn is where the replay has to end. It too is read now, since setUp sets the
    // counter back to 0.
    const int nTurn = b.data.m_Game.m_nTurnCounter;
    skirmish.setUp(nMode, nDifficulty);
    // Replaces the 400 gold of the set-up by a sum large enough that no replayed purchase fails
    // for lack of gold. The values from the record were put aside by loadGame and are not affected
    // by setUp.
    for (DataGame* g : skirmish.states())
        g->setAssetsTemporarily();
    b.data.m_Game.m_UserInputs.copy(saved);
    if (nMode == Data::GAME_MODE_DUEL)
        b.data.m_GameOpponent.m_UserInputs.copy(savedOpponent);
    // Stops with the counter equal to the saved turn, so the step of that turn is left for live
    // play, exactly as it was when the battle was saved.
    while (b.game().m_nTurnCounter < nTurn)
        skirmish.step();
    // Gold, lives and score come from the record here. What the replay earned or spent on the
    // temporary sum is dropped.
    for (DataGame* g : skirmish.states())
        g->restoreSavedAssets();
}

// Slot 1 is built and sold again, and slot 3 is used by both sides at different times, so a mix-up
// of the two states would be visible. In a campaign battle the opponent's entries go into a state
// that is not ticked and have no effect there.
const std::vector<Skirmish::Plan> kPlan = {
    {5, DataUserInput::KIND_BUILD, 0, DataTowerType::ARCHER, false},
    {5, DataUserInput::KIND_BUILD, 1, DataTowerType::WARRIOR, false},
    {320, DataUserInput::KIND_UPGRADE, 0, 0, false},
    {600, DataUserInput::KIND_BUILD, 2, DataTowerType::MAGE, false},
    {700, DataUserInput::KIND_SELL, 1, 0, false},
    {900, DataUserInput::KIND_BUILD, 3, DataTowerType::WARRIOR, false},
    {910, DataUserInput::KIND_UPGRADE, 3, 0, false},
    {10, DataUserInput::KIND_BUILD, 3, DataTowerType::MAGE, true},
    {50, DataUserInput::KIND_UPGRADE, 3, 0, true},
};

TEST(GameInProgressTest, ABattleSavedMidwayIsRestoredByReplay)
{
    Battle played;
    Skirmish playing(played);
    playing.setUp(Data::GAME_MODE_CAMPAIGN, 3);
    playing.play(1700, kPlan);
    // Makes sure that the comparisons below say something: if no life was lost and no score was
    // made, equal values would prove little.
    ASSERT_LT(played.game().getLives(), 20); // some enemies got through
    ASSERT_GT(played.game().getScore(), 0);
    played.data.m_ViewRect.set(120, 0, 480, 320);
    ASSERT_TRUE(played.data.saveGame(true));
    EXPECT_TRUE(played.data.gameExists(true));
    // The flag selects one of two separate entries, so a campaign save must not appear as a custom
    // one.
    EXPECT_FALSE(played.data.gameExists(false));

    Battle restored;
    // Copying the store is all that passes between the two battles, as if the program had been
    // started again.
    restored.system.m_Store = played.system.m_Store;
    Skirmish replaying(restored);
    BXRect view;
    restoreByReplay(restored, replaying, true, &view);
    EXPECT_EQ(restored.game().m_nTurnCounter, 1700);
    EXPECT_EQ(guildsOf(restored.game()), guildsOf(played.game()));
    EXPECT_EQ(restored.game().getGold(), played.game().getGold());
    EXPECT_EQ(restored.game().getLives(), played.game().getLives());
    EXPECT_EQ(restored.game().getScore(), played.game().getScore());
    EXPECT_EQ(restored.game().m_bGuildSold, played.game().m_bGuildSold);
    // Equality alone would also hold with both flags false; slot 1 was sold at turn 700, so the
    // flag has to be set.
    EXPECT_TRUE(restored.game().m_bGuildSold);
    EXPECT_EQ(restored.game().m_bLifeLost, played.game().m_bLifeLost);
    EXPECT_EQ(restored.data.m_nMap, 1);
    EXPECT_EQ(restored.data.m_nDifficulty, 3);
    EXPECT_TRUE(view.isEqual(120, 0, 480, 320));
}

TEST(GameInProgressTest, DuelSavesHoldBothBattles)
{
    Battle played;
    Skirmish playing(played);
    playing.setUp(Data::GAME_MODE_DUEL, 2);
    // Turn 400 lies after both of the opponent's commands and before the player's build in slot 3
    // at turn 900.
    playing.play(400, kPlan);
    ASSERT_TRUE(played.data.saveGame(false));

    Battle restored;
    restored.system.m_Store = played.system.m_Store;
    Skirmish replaying(restored);
    restoreByReplay(restored, replaying, false);
    EXPECT_EQ(restored.data.getGameMode(), Data::GAME_MODE_DUEL);
    EXPECT_EQ(guildsOf(restored.data.m_Game), guildsOf(played.data.m_Game));
    EXPECT_EQ(guildsOf(restored.data.m_GameOpponent), guildsOf(played.data.m_GameOpponent));
    // At this turn slot 3 is built on the opponent's side alone, so a mage here cannot have come
    // from the player's commands.
    EXPECT_EQ(restored.data.m_GameOpponent.getTower(3)->m_nType, DataTowerType::MAGE);
    EXPECT_EQ(restored.data.m_GameOpponent.getGold(), played.data.m_GameOpponent.getGold());
}

TEST(GameInProgressTest, FreestyleSavesKeepTheSeed)
{
    Battle played;
    played.data.m_Freestyle.startNewFreestyle(2, played.data.m_Profile, played.system);
    played.data.m_Freestyle.m_nWaveCount = 5;
    // The freestyle choices are drawn before the restart and must survive it, because the save
    // below takes them from the same root.
    played.data.restart(Data::GAME_MODE_FREESTYLE, false, 2, 4);
    // The counter is set by hand because a battle still at turn 0 would be stored as no game.
    played.game().m_nTurnCounter = 50;
    ASSERT_TRUE(played.data.saveGame(true));
    Battle restored;
    restored.system.m_Store = played.system.m_Store;
    ASSERT_TRUE(restored.data.loadGame(true));
    EXPECT_EQ(restored.data.m_Freestyle.m_nSeed, played.data.m_Freestyle.m_nSeed);
    EXPECT_EQ(restored.data.m_Freestyle.m_nMidBoss, played.data.m_Freestyle.m_nMidBoss);
    EXPECT_EQ(restored.data.m_Freestyle.m_nWaveCount, 5);
    EXPECT_EQ(restored.data.m_nMap, 2);
}

TEST(GameInProgressTest, ASavedRecordWithoutCommandsRestoresItsAssets)
{
    Battle played;
    played.data.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 1);
    played.game().m_nTurnCounter = 77;
    played.game().m_nGold = 123;
    played.game().m_nLives = 9;
    played.game().m_nScore = 4567;
    played.game().m_bLifeLost = true;
    played.data.saveGame(true);
    Battle restored;
    restored.system.m_Store = played.system.m_Store;
    restored.game().m_UserInputs.queueAtTime(0, 0, 4, 1, 0); // replaced by the record's empty queue
    ASSERT_TRUE(restored.data.loadGame(true));
    EXPECT_EQ(restored.game().m_UserInputs.size(), 0);
    restored.game().setAssetsTemporarily();
    // The temporary sum hides the loaded gold, which returns with restoreSavedAssets. Lives, score
    // and the life-lost flag are checked after that call as well.
    EXPECT_EQ(restored.game().getGold(), 100000);
    restored.game().restoreSavedAssets();
    EXPECT_EQ(restored.game().getGold(), 123);
    EXPECT_EQ(restored.game().getLives(), 9);
    EXPECT_EQ(restored.game().getScore(), 4567);
    EXPECT_TRUE(restored.game().m_bLifeLost);
    EXPECT_FALSE(restored.game().m_bGuildSold);
}

TEST(GameInProgressTest, ABattleBeforeTurnOneStoresNoGame)
{
    Battle b;
    b.game().m_nTurnCounter = 0;
    // Saving at turn 0 succeeds, but what it stores is a single int of 0, the has-game mark, and
    // nothing after it. Removing a game writes the same four bytes, so both look alike to
    // gameExists and loadGame.
    ASSERT_TRUE(b.data.saveGame(true));
    EXPECT_EQ(b.system.m_Store["game_campaign"], (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_FALSE(b.data.gameExists(true));
    EXPECT_FALSE(b.data.loadGame(true));
    b.game().m_nTurnCounter = 5;
    b.data.saveGame(true);
    EXPECT_TRUE(b.data.gameExists(true));
    b.data.removeGame(true);
    EXPECT_EQ(b.system.m_Store["game_campaign"], (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_FALSE(b.data.gameExists(true));
}

// A damaged profile whose first int is not 9 empties the games in progress, as another version
// does; sound games beside it are kept aside first, as they were stored, and a removed one is not.
TEST(GameInProgressTest, AnUnreadableProfileKeepsTheGamesBesideItAsideBeforeEmptyingThem)
{
    Battle played;
    played.game().m_nTurnCounter = 77;
    played.data.saveGame(true);
    played.data.removeGame(false);
    // The block exactly as stored, to be compared with what is handed over for keeping.
    const std::vector<uint8_t> campaign = played.system.m_Store["game_campaign"];

    Battle b;
    b.system.m_Store = played.system.m_Store;
    // Garbage in place of the record, its first int far from any version.
    b.system.m_Store["profile"] = std::vector<uint8_t>(300, 0x5A);
    std::map<std::string, std::vector<uint8_t>> kept;
    // The hook copies the entry at the moment it is handed over. If the games were emptied first,
    // the copy would hold just four zero bytes and the comparison below would fail.
    b.system.m_OnKeep = [&](const std::string& key) { kept[key] = b.system.m_Store[key]; };
    b.data.loadProfile();
    // The order shows the profile kept first and the campaign game after it. The custom game was
    // removed, so its entry is not kept.
    EXPECT_EQ(b.system.m_KeptDamaged, (std::vector<std::string>{"profile", "game_campaign"}));
    EXPECT_EQ(kept["game_campaign"], campaign);
    EXPECT_FALSE(b.data.gameExists(true));
    EXPECT_FALSE(b.data.gameExists(false));
}

// A good duel record with two commands on each side, as bytes.
std::vector<uint8_t> goodDuelRecord()
{
    Battle b;
    b.data.restart(Data::GAME_MODE_DUEL, false, 5, 2);
    b.game().m_nTurnCounter = 300;
    b.data.m_GameOpponent.m_nTurnCounter = 300;
    for (DataGame* g : {&b.data.m_Game, &b.data.m_GameOpponent}) {
        g->m_UserInputs.queueAtTime(0, 1, 11, 20, 0);
        // A spell, kind 4, with item value 30. A command takes 20 bytes, so the player's two lie
        // at 76 and 96. The opponent's battle begins at 116 with its commands at 152 and 172, and
        // the whole record ends at 192.
        g->m_UserInputs.queueAtTime(4, 1, 3037, 200, 30);
    }
    b.data.saveGame(true);
    return b.system.m_Store["game_campaign"];
}

void putInt(std::vector<uint8_t>& bytes, size_t nAt, int nValue)
{
    // Lowest byte first, as the record stores its ints. The step through uint32_t gives negative
    // values a defined bit pattern: -1 becomes four bytes of 0xFF.
    for (int i = 0; i < 4; ++i)
        bytes[nAt + i] = static_cast<uint8_t>(static_cast<uint32_t>(nValue) >> (8 * i));
}

// Byte offsets in the record: has-game 0, version 4, map 8, difficulty 12, endless 16, mode 20,
// view 24..39, player's battle from 40 (turn 44, gold 48, lives 52, score 56, random seed 68,
// count 72, commands from 76, kind of the first at 76 + 12).
struct DamageCase {
    const char* pName;
    std::function<void(std::vector<uint8_t>&)> fnDamage;
};

class DamagedRecordTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedRecordTest, IsRefusedAndKept)
{
    std::vector<uint8_t> bytes = goodDuelRecord();
    GetParam().fnDamage(bytes);
    Battle b;
    // The battle is given a map, a mode, a queued command and a turn of its own. A refused record
    // must leave all of them as they are, so loading may not change anything before the whole
    // record has been checked.
    b.data.m_nMap = 7;
    b.data.m_nGameMode = Data::GAME_MODE_EXTENDED;
    b.game().m_UserInputs.queueAtTime(1, 2, 0, 3, 0);
    b.game().m_nTurnCounter = 42;
    b.system.m_Store["game_campaign"] = bytes;
    std::vector<uint8_t> kept;
    b.system.m_OnKeep = [&](const std::string& key) { kept = b.system.m_Store[key]; };
    // gameExists does not look through the whole record: it says yes to every damaged block here,
    // even the one cut to 10 bytes. Finding the damage is left to loadGame.
    ASSERT_TRUE(b.data.gameExists(true));
    EXPECT_FALSE(b.data.loadGame(true));
    EXPECT_EQ(b.data.m_nMap, 7);
    EXPECT_EQ(b.data.m_nGameMode, Data::GAME_MODE_EXTENDED);
    EXPECT_EQ(b.game().m_UserInputs.size(), 1);
    EXPECT_EQ(b.game().m_nTurnCounter, 42);
    EXPECT_EQ(b.data.m_GameOpponent.m_UserInputs.size(), 0);
    // The refused record is handed to the system, as stored, to be kept where the next save
    // cannot reach; then it leaves its key, so that no game in progress is offered any more.
    EXPECT_EQ(b.system.m_KeptDamaged, std::vector<std::string>{"game_campaign"});
    EXPECT_EQ(kept, bytes);
    EXPECT_FALSE(b.data.gameExists(true));
    EXPECT_FALSE(b.data.loadGame(true));
    // The second attempt found an emptied entry, so nothing is put aside twice.
    EXPECT_EQ(b.system.m_KeptDamaged.size(), 1u);
}

// Each case changes one value of the good record or cuts it, so the refusal can be traced to that
// change. Within a command the time is at offset 0, slot at 4, parameter at 8, kind at 12 and
// second parameter at 16; 96 + 16 is thus the item value of the player's spell. The turn 301 is
// just one past the saved 300, and cutting at 76 + 40 = 116 ends the record where the opponent's
// battle would begin.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedRecordTest,
    ::testing::Values(
        DamageCase{"VersionZero", [](auto& v) { putInt(v, 4, 0); }},
        DamageCase{"MapNine", [](auto& v) { putInt(v, 8, 9); }},
        DamageCase{"NegativeMap", [](auto& v) { putInt(v, 8, -1); }},
        DamageCase{"DifficultySeven", [](auto& v) { putInt(v, 12, 7); }},
        DamageCase{"ModeFive", [](auto& v) { putInt(v, 20, 5); }},
        DamageCase{"HugeCommandCount", [](auto& v) { putInt(v, 72, 0x7FFFFFFF); }},
        DamageCase{"NegativeCommandCount", [](auto& v) { putInt(v, 72, -2); }},
        DamageCase{"CountPastTheEnd", [](auto& v) { putInt(v, 72, 5); }},
        DamageCase{"CommandKindNine", [](auto& v) { putInt(v, 76 + 12, 9); }},
        // A spell whose item value would overflow its damage; commands outside what the game queues.
        DamageCase{"HugeSpellValue", [](auto& v) { putInt(v, 96 + 16, 0x7FFFFFFF); }},
        DamageCase{"NegativeSpellValue", [](auto& v) { putInt(v, 96 + 16, -30); }},
        DamageCase{"HugeSpellCode", [](auto& v) { putInt(v, 96 + 8, 0x40000000); }},
        DamageCase{"NegativeCommandTime", [](auto& v) { putInt(v, 76, -1); }},
        // Commands after the turn the battle was saved at: replayed in live play on the saved gold.
        DamageCase{"CommandAfterTheSavedTurn", [](auto& v) { putInt(v, 96, 301); }},
        DamageCase{"OpponentCommandAfterItsTurn", [](auto& v) { putInt(v, 152, 301); }},
        DamageCase{"NegativeCommandSlot", [](auto& v) { putInt(v, 76 + 4, -3); }},
        DamageCase{"NegativeGold", [](auto& v) { putInt(v, 48, -5); }},
        DamageCase{"EndlessTurn", [](auto& v) { putInt(v, 44, 0x7FFFFFFF); }},
        DamageCase{"OpponentMissing", [](auto& v) { v.resize(76 + 40); }},
        DamageCase{"Truncated", [](auto& v) { v.resize(v.size() - 1); }},
        DamageCase{"HeaderOnly", [](auto& v) { v.resize(10); }}),
    [](const ::testing::TestParamInfo<DamageCase>& param) { return param.param.pName; });

TEST(DamagedRecordSweepTest, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> bytes = goodDuelRecord();
    // Every length from 0 to one byte short of the whole is tried, so a cut inside any field, or
    // exactly between two, is covered.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Battle b;
        b.system.m_Store["game_custom"].assign(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_FALSE(b.data.loadGame(false)) << n;
    }
    // The complete record must load from the same entry; otherwise the loop above would pass even
    // if loading refused everything.
    Battle b;
    b.system.m_Store["game_custom"] = bytes;
    EXPECT_TRUE(b.data.loadGame(false));
    EXPECT_EQ(b.data.m_GameOpponent.m_UserInputs.size(), 2);
    EXPECT_EQ(b.data.m_GameOpponent.m_UserInputs.get(1)->m_nParam2, 30);
    EXPECT_EQ(b.data.m_Game.m_UserInputs.get(1)->m_nKind, DataUserInput::KIND_SPELL);
}

// A command queued at the very turn the battle was saved at is one play made: it is kept.
TEST(DamagedRecordSweepTest, ACommandAtTheSavedTurnIsKept)
{
    std::vector<uint8_t> bytes = goodDuelRecord();
    // Moves the player's second command and the opponent's first to turn 300. The opponent's queue
    // is then 300 followed by 200; it is still accepted and keeps the stored order.
    putInt(bytes, 96, 300);
    putInt(bytes, 152, 300);
    Battle b;
    b.system.m_Store["game_campaign"] = bytes;
    ASSERT_TRUE(b.data.loadGame(true));
    EXPECT_EQ(b.data.m_Game.m_UserInputs.get(1)->m_nTime, 300);
    EXPECT_EQ(b.data.m_GameOpponent.m_UserInputs.get(0)->m_nTime, 300);
    EXPECT_TRUE(b.system.m_KeptDamaged.empty());
}

// A store that refuses the write (a full disk): the save says so, naming the entry, and so does
// emptying the entry; the block stored before stays.
TEST(GameInProgressTest, ASaveTheStoreRefusesIsSaid)
{
    Battle b;
    b.data.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 1);
    b.game().m_nTurnCounter = 77;
    ASSERT_TRUE(b.data.saveGame(true));
    const std::vector<uint8_t> before = b.system.m_Store["game_campaign"];
    EXPECT_TRUE(b.system.m_Warnings.empty());
    b.system.m_bFull = true;
    // A turn different from the first save, so that the warning can name 4077 only if it speaks of
    // the save just refused.
    b.game().m_nTurnCounter = 4077;
    EXPECT_FALSE(b.data.saveGame(true));
    ASSERT_EQ(b.system.m_Warnings.size(), 1u);
    EXPECT_NE(b.system.m_Warnings[0].find("not saved"), std::string::npos) << b.system.m_Warnings[0];
    EXPECT_NE(b.system.m_Warnings[0].find("game_campaign"), std::string::npos) << b.system.m_Warnings[0];
    EXPECT_NE(b.system.m_Warnings[0].find("turn 4077"), std::string::npos) << b.system.m_Warnings[0];
    b.data.removeGame(true);
    ASSERT_EQ(b.system.m_Warnings.size(), 2u);
    EXPECT_NE(b.system.m_Warnings[1].find("game_campaign"), std::string::npos) << b.system.m_Warnings[1];
    // Neither the refused save nor the refused removal touched the entry, so the battle of turn 77
    // is still there to load.
    EXPECT_EQ(b.system.m_Store["game_campaign"], before);
}

TEST(BattleRecordTest, CommandsAreStoredTimeSlotParamKindParam2)
{
    DataGame g;
    g.m_nTurnCounter = 9;
    // Five different values, so that two fields swapped in the record would show. The arguments
    // are kind, slot, parameter, time and second parameter, while the record begins with the time.
    g.m_UserInputs.queueAtTime(1, 2, 3, 4, 5);
    g.m_nRandomSeed = 0xCAFE1234u;
    BXBuffer out;
    ASSERT_TRUE(g.persist(out, false));
    // Nine ints of header, 36 bytes, and one command of 20 make 56 bytes, which are the 14 ints
    // read below.
    ASSERT_EQ(out.getSize(), 9 * 4 + 20);
    BXBuffer in = BXBuffer::copyOf(out.getData(), out.getSize());
    int v[14] = {};
    for (int& n : v)
        ASSERT_TRUE(in.readInt(n));
    // The first int is the form of the record: 2 has the random seed at v[7], ahead of the command
    // count at v[8].
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 9);
    EXPECT_EQ(static_cast<uint32_t>(v[7]), 0xCAFE1234u) << "the battle's random seed";
    EXPECT_EQ(v[8], 1);
    EXPECT_EQ((std::vector<int>(v + 9, v + 14)), (std::vector<int>{4, 2, 3, 1, 5}));
}

// A record keeps the battle's random seed; a record without one (version 1) still loads, replays
// on the system's draws as it was played, and is saved again in its own form.
TEST(BattleRecordTest, TheSeedTravelsWithTheRecordAndPlainRecordsStayPlain)
{
    DataGame played;
    played.m_nTurnCounter = 9;
    played.m_nRandomSeed = 77;
    played.m_UserInputs.queueAtTime(1, 2, 3, 4, 5);
    BXBuffer seeded;
    ASSERT_TRUE(played.persist(seeded, false));
    DataGame restored;
    // Set to the opposite beforehand, so that the true expected below must come from loading the
    // record.
    restored.m_bOwnRandom = false;
    BXBuffer in = BXBuffer::copyOf(seeded.getData(), seeded.getSize());
    ASSERT_TRUE(restored.persist(in, true));
    EXPECT_TRUE(restored.m_bOwnRandom);
    EXPECT_EQ(restored.m_nRandomSeed, 77u);

    // The same battle written by a version that kept no seed.
    BXBuffer plain;
    // Form 1 has eight header ints, with the command count directly after the assets and no seed:
    // 13 ints or 52 bytes, against 56 for the same battle in form 2.
    for (int n : {1, 9, 0, 0, 0, 0, 0, 1, 4, 2, 3, 1, 5})
        plain.writeInt(n);
    DataGame old;
    BXBuffer oldIn = BXBuffer::copyOf(plain.getData(), plain.getSize());
    ASSERT_TRUE(old.persist(oldIn, true));
    EXPECT_FALSE(old.m_bOwnRandom);
    EXPECT_EQ(old.m_UserInputs.size(), 1);
    EXPECT_EQ(old.m_UserInputs.get(0)->m_nTime, 4);
    BXBuffer again;
    // What was loaded decides the form written: without a seed of its own the battle goes out in
    // form 1, byte for byte. Adding a seed at this point would make a later replay draw other
    // numbers than the battle did.
    ASSERT_TRUE(old.persist(again, false));
    ASSERT_EQ(again.getSize(), plain.getSize());
    EXPECT_EQ(std::vector<uint8_t>(again.getData(), again.getData() + again.getSize()),
              std::vector<uint8_t>(plain.getData(), plain.getData() + plain.getSize()));
}

} // namespace

namespace {

using namespace battletest;

TEST(DataProfileStorageTest, AConvertedProfileEmptiesBothGamesInProgress)
{
    // Declared outside the blocks so that its store outlives each Data object; every new Data then
    // stands for another start of the program on the same storage.
    FakeSystem system;
    {
        Data data(types(), &system);
        data.init();
        data.m_Profile.m_nTokens = 77;
        ASSERT_TRUE(data.saveProfile());
        data.m_Game.m_nTurnCounter = 50;
        data.saveGame(true);
        data.saveGame(false);
    }
    {
        Data data(types(), &system);
        data.init();
        EXPECT_EQ(data.m_Profile.m_nTokens, 77);
        // With a profile of the current version both games survive a start, which shows that it is
        // the changed version below that empties them.
        EXPECT_TRUE(data.gameExists(true));
        EXPECT_TRUE(data.gameExists(false));
    }
    // Changes the lowest byte of the version alone. The rest of the record stays readable, so the
    // tokens are still 77 although the games go.
    system.m_Store["profile"][0] = 12; // a later version, read as the current one
    Data data(types(), &system);
    data.init();
    EXPECT_EQ(data.m_Profile.m_nTokens, 77);
    EXPECT_FALSE(data.gameExists(true));
    EXPECT_FALSE(data.gameExists(false));
}

// The games in progress belong to the stored profile's version: a record of another version
// empties them even when it turns out unreadable; an unreadable current record leaves them.
TEST(DataProfileStorageTest, AnUnreadableProfileOfAnotherVersionEmptiesTheGamesToo)
{
    struct Case {
        std::vector<uint8_t> profile;
        bool bGamesKept;
    };
    // The first int decides. With 8, 4 or 12 the games go, and with 9 they stay, although each
    // record is too short to load. Two bytes do not make up an int, so in the last case there is
    // no version to differ and the games stay as well.
    const Case cases[] = {
        {{8, 0, 0, 0, 1, 2, 3}, false},
        {{4, 0, 0, 0}, false},
        {{12, 0, 0, 0, 7}, false},
        {{9, 0, 0, 0, 1, 2, 3}, true},
        {{9, 0}, true},   // not even a version: nothing to go by
    };
    for (const Case& c : cases) {
        FakeSystem system;
        {
            Data data(types(), &system);
            data.init();
            data.m_Game.m_nTurnCounter = 50;
            data.saveGame(true);
            data.saveGame(false);
            ASSERT_TRUE(data.gameExists(true));
            ASSERT_TRUE(data.gameExists(false));
        }
        // Replaced after the games were stored, so the start below meets sound games beside an
        // unreadable profile.
        system.m_Store["profile"] = c.profile;
        Data data(types(), &system);
        data.init();
        // All five records fail to load, so each start ends with a new profile; the fate of the
        // games is decided apart from that.
        EXPECT_TRUE(data.m_Profile.m_bNewProfile) << int(c.profile[0]);
        EXPECT_EQ(data.gameExists(true), c.bGamesKept) << int(c.profile[0]);
        EXPECT_EQ(data.gameExists(false), c.bGamesKept) << int(c.profile[0]);
    }
}

} // namespace
