// The map's preparation of a battle state: starting gold and lives and enemy strength by
// difficulty and campaign map, the guild slots with their actors, the engines on their layers,
// the clock, the bonus item; and a hand-built battle played end to end with real guilds, enemies
// and engines.
#include "BattleTestSupport.h"

#include "BXForm.h"
#include "battle/BowEngine.h"
#include "battle/ObjectTower.h"
#include "battle/ObjectWalker.h"
#include "battle/SnowEngine.h"
#include "battle/SpawnEngine.h"
#include "battle/StaticImageEngine.h"
#include "model/DataArtifact.h"
#include "model/DataTracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace battletest;

// The battle screen's stand-in for the preparation: it records the guild actors it is asked for
// and makes stand-in or real ones, real enemy actors when asked, and answers the snow switch.
class PrepHost : public FakeHost {
public:
    WalkerActor* createWalkerActor(DataGame& game, DataWalker& walker, int nDrawLevel) override
    {
        if (!m_bReal)
            return FakeHost::createWalkerActor(game, walker, nDrawLevel);
        return ObjectWalker::create(&m_Form, game, walker, nDrawLevel, nullptr);
    }
    TowerActor* createTowerActor(BXForm* pForm, DataGame& game, DataTower& slot, bool bWithMenu, BXImage* pInterface,
                                 BXImage* pSoldiers) override
    {
        m_Slots.push_back({&game, &slot, bWithMenu});
        if (m_bReal)
            return new ObjectTower(pForm, &game, &slot, nullptr, pInterface, pSoldiers);
        m_TowerActors.push_back(std::make_unique<TestTowerActor>(game, game.m_Towers.find(&slot)));
        return m_TowerActors.back().get();
    }
    bool isInGameSnow() const override { return m_bSnow; }

    struct SlotCall {
        DataGame* pGame;
        DataTower* pSlot;
        bool bWithMenu;
    };
    // The list is not cleared between preparations: after two of them with four slots each,
    // entries 4 to 7 belong to the second.
    std::vector<SlotCall> m_Slots;
    bool m_bReal = false;
    bool m_bSnow = false;
    BXForm m_Form{BXRect(0, 0, 480, 320), 4};
};

// Owns everything a preparation needs. The order of the members matters: data is built from the
// types and the system and is given the host, so it is declared last and destroyed first.
struct PrepBattle {
    std::unique_ptr<DataType> pTypes = std::make_unique<DataType>();
    FakeSystem system;
    PrepHost host;
    Data data{*pTypes, &system};

    explicit PrepBattle(bool bReal = false)
    {
        // The choice of actors must be made before prepare, which is when they are requested.
        host.m_bReal = bReal;
        data.init();
        data.m_Game.setHost(&host);
        data.m_GameOpponent.setHost(&host);
        buildMap();
    }

    DataGame& game() { return data.m_Game; }

    // Path 0: a waiting area from (-40, 300) to (-20, 300), then straight right to (900, 300). Slots
    // stand on the path's line with full-length branches along it.
    void buildMap()
    {
        // The points are appended, so the paths are emptied first; otherwise a second buildMap
        // would lengthen them.
        for (int i = 0; i < Data::PATH_COUNT; ++i)
            data.getPathPtr(i)->reset();
        for (int i = 0; i < Data::PATH_COUNT; ++i) {
            UnitPath* p = data.getPathPtr(i);
            const int y = 300 + 60 * i;
            p->addAuto(-40, y, UnitPath::TYPE_WALK);
            p->addAuto(-20, y, UnitPath::TYPE_WALK);
            // Called between the second and third points, which puts the limit at x = -20; moved
            // below the last point it would no longer mark the short stretch off the map.
            p->setWaitingLimit();
            p->addAuto(900, y, UnitPath::TYPE_WALK);
        }
        // Clearing the templates keeps a repeated buildMap at four slots instead of eight.
        data.removeAllTowerTemplates();
        for (int x : {250, 450, 650, 800}) {
            TowerTemplate* t = data.addTowerTemplate();
            t->m_Pos.set(x, 300);
            t->m_Path.reset();
            // Both branches start on the slot's own x and move away one pixel per point: for the
            // slot at 250 the left one runs 250, 249, 248 and the right one 250, 251, 252.
            for (int i = 0; i < Branch::PATH_LEN_MAX; ++i) {
                t->m_Path.m_Branch[TowerPath::SIDE_LEFT][TowerPath::BRANCH_MAIN].add(x - i, 300);
                t->m_Path.m_Branch[TowerPath::SIDE_RIGHT][TowerPath::BRANCH_MAIN].add(x + i, 300);
            }
        }
        // The last slot holds the mage hero from the start, as a script places a hero.
        data.getTowerTemplate(3)->m_nType = DataTowerType::HERO_MAGE;
        game().removeAllWaves();
        // The four waves are added with 400, 1000, 1600 and 2200.
        for (int w = 0; w < 4; ++w) {
            game().addWave(400 + 600 * w);
            game().addSpawnToWave(0, 3 + w, 40, 0, 0, -1);
        }
    }

    // nGold and nLives are added to what the difficulty gives, so they may be negative. Without
    // pGame the player's own game is prepared.
    void prepare(int nDifficulty, int nGold = 0, int nLives = 0, bool bDouble = false, DataGame* pGame = nullptr,
                 int nMirrorX = 0)
    {
        // The difficulty is kept in the shared data and not passed on, so it must be set before
        // prepareMapData runs.
        data.m_nDifficulty = nDifficulty;
        DataGame& g = pGame != nullptr ? *pGame : game();
        g.prepareMapData(&host.m_Form, nGold, nLives, 3000, nullptr, nullptr, nMirrorX, bDouble);
    }

    // Objects of type T on the draw layer.
    template <typename T>
    int countOnLayer(int nLayer) const
    {
        int n = 0;
        const BXVector& layer = host.m_Form.getDrawLayer(nLayer);
        // The cast gives null for objects of other types, and each match adds 1; objects of a
        // class derived from T count too.
        for (int i = 0; i < layer.size(); ++i)
            n += dynamic_cast<T*>(layer.at<BXObject>(i)) != nullptr;
        return n;
    }
};

TEST(MapPreparation, GoldAndLivesByDifficulty)
{
    struct Case {
        int nDifficulty;
        int nGold;
        int nLives;
    };
    // From difficulty 3 upwards the values no longer change.
    const Case cases[] = {{0, 120, 50}, {1, 80, 30}, {2, 60, 20}, {3, 50, 10}, {4, 50, 10}, {5, 50, 10}, {6, 50, 10}};
    for (const Case& c : cases) {
        for (bool bDouble : {false, true}) {
            PrepBattle b;
            // The -50 takes the starting gold of the four hardest levels to exactly 0.
            b.prepare(c.nDifficulty, -50, 5, bDouble);
            EXPECT_EQ(b.game().m_nGold, c.nGold - 50) << c.nDifficulty;
            // The extra lives are added before doubling: difficulty 0 gives (50 + 5) * 2 = 110,
            // not 105. The gold is not doubled.
            EXPECT_EQ(b.game().m_nLives, (c.nLives + 5) * (bDouble ? 2 : 1)) << c.nDifficulty;
        }
    }
}

TEST(MapPreparation, ProfileBonusesMeetTheDifficulty)
{
    // The warrior hero with morale 5 and +3 gate defense: 55 lives on Novice, 110 with the
    // double-lives item; items worth -60 gold start a Casual battle with 30.
    PrepBattle b;
    DataProfile& profile = b.data.m_Profile;
    profile.m_nActiveHero = DataHero::GENERAL;
    DataHero& hero = profile.getActiveHero();
    // Skills and items are cleared so that only the bonuses set below reach the result.
    for (int& s : hero.m_nSkills)
        s = 0;
    // This skill and the +3 item together add 5 lives, not 8: 50 becomes 55 on difficulty 0 and 30
    // becomes 35 on difficulty 1.
    hero.m_nSkills[1] = 5;
    for (DataArtifact& item : hero.m_Items)
        item = DataArtifact();
    hero.m_Items[0].set(0, "Helm", 1, 1, 15);
    hero.m_Items[0].addEffect(1, DataArtifact::TARGET_NONE, 3);
    hero.m_Items[1].set(1, "Purse", 1, 1, 15);
    hero.m_Items[1].addEffect(2, DataArtifact::TARGET_NONE, -60);

    struct Case {
        int nDifficulty;
        bool bDoubleItem;
        int nGold;
        int nLives;
    };
    // The gold falls by 50 in each row, 120 to 70 and 80 to 30, so applyProfile has to hand over
    // 10 more than the item's -60.
    const Case cases[] = {{0, false, 70, 55}, {0, true, 70, 110}, {1, false, 30, 35}};
    for (const Case& c : cases) {
        // All cases share one hero, so the third slot is emptied each round; otherwise the
        // double-lives item of the second case would still act in the third.
        hero.m_Items[2] = DataArtifact();
        if (c.bDoubleItem) {
            hero.m_Items[2].set(2, "Gate", 1, 1, 15);
            hero.m_Items[2].addEffect(3524, DataArtifact::TARGET_NONE, 1);
        }
        int nGold = 0;
        int nLives = 0;
        bool bDouble = false;
        // The order matters: applyProfile fills the gold, the lives and the doubling flag through
        // its references, and prepare then uses them.
        b.game().loadTowerData();
        b.game().preparePlayerData();
        b.game().applyProfile(&profile, nGold, nLives, bDouble);
        b.prepare(c.nDifficulty, nGold, nLives, bDouble);
        EXPECT_EQ(b.game().m_nGold, c.nGold) << c.nDifficulty;
        EXPECT_EQ(b.game().m_nLives, c.nLives) << c.nDifficulty;
    }
}

TEST(MapPreparation, EnemyFactorsByDifficultyUltimateLevelAndCampaignMap)
{
    struct Case {
        const char* pName;
        int nMode;
        int nMap;
        int nDifficulty;
        int nUltimate; // the hero's level on the map
        int nLowest;   // on every other map; -1: not all maps have double gold stars
        int nHP, nAttack, nArmor;
    };
    // On difficulty 6 the rows start from the legend values and add to them per ultimate level.
    // Level 40 with 40 as the lowest adds 20 a level, 2000 + 800 = 2800 HP; with 10 as the lowest
    // it adds only 10 a level, giving 2400.
    const Case cases[] = {
        {"novice map 0", Data::GAME_MODE_CLASSIC, 0, 0, 0, -1, 800, 1000, 1000},
        {"novice map 3", Data::GAME_MODE_CLASSIC, 3, 0, 0, -1, 500, 1000, 1000},
        {"master", Data::GAME_MODE_CLASSIC, 3, 3, 0, -1, 1000, 1000, 1000},
        {"legend", Data::GAME_MODE_CLASSIC, 3, 5, 0, -1, 2000, 1500, 1500},
        {"ultimate 40, lowest 40", Data::GAME_MODE_CLASSIC, 3, 6, 40, 40, 2800, 2300, 2300},
        {"ultimate 40, lowest 10", Data::GAME_MODE_CLASSIC, 3, 6, 40, 10, 2400, 1900, 1900},
        {"ultimate 70, lowest 60", Data::GAME_MODE_CLASSIC, 3, 6, 70, 60, 3400, 2900, 2900},
        {"campaign map 8 legend", Data::GAME_MODE_CAMPAIGN, 8, 5, 0, -1, 1000, 1500, 1125},
        {"campaign map 8 casual", Data::GAME_MODE_CAMPAIGN, 8, 1, 0, -1, 500, 1000, 500},
        {"campaign map 8 ultimate 19", Data::GAME_MODE_CAMPAIGN, 8, 6, 19, 60, 1428, 1880, 1880},
        {"campaign map 8 ultimate 20", Data::GAME_MODE_CAMPAIGN, 8, 6, 20, 60, 2400, 1900, 1900},
        {"campaign map 7 veteran", Data::GAME_MODE_CAMPAIGN, 7, 2, 0, -1, 750, 1000, 750},
        {"campaign map 7 heroic", Data::GAME_MODE_CAMPAIGN, 7, 4, 0, -1, 750, 1000, 1000},
        {"campaign map 7 novice", Data::GAME_MODE_CAMPAIGN, 7, 0, 0, -1, 375, 1000, 750},
        {"classic map 8 legend", Data::GAME_MODE_CLASSIC, 8, 5, 0, -1, 2000, 1500, 1500},
    };
    // The late campaign maps weaken the enemy: legend HP on map 8 is halved from 2000 to 1000 and
    // armor cut from 1500 to 1125, while the attack stays. Ultimate 19 there leaves 60 percent of
    // 2380 HP, which is 1428; from level 20 the reduction is gone.
    for (const Case& c : cases) {
        PrepBattle b;
        b.data.m_nGameMode = c.nMode;
        b.data.m_nMap = c.nMap;
        DataHero& hero = b.data.m_Profile.getActiveHero();
        for (int m = 0; m < DataHero::PLAYED_MAPS; ++m) {
            hero.m_nStars[m] = c.nLowest >= 0 ? 7 : 0;
            hero.m_nUltimate[m] = c.nLowest >= 0 ? c.nLowest : 0;
        }
        // Must follow the loop, which fills every map with the lowest level; here the played map
        // gets its own.
        hero.m_nUltimate[c.nMap] = c.nUltimate;
        b.prepare(c.nDifficulty);
        EXPECT_EQ(b.game().m_nEnemyHPFactor, c.nHP) << c.pName;
        EXPECT_EQ(b.game().m_nEnemyAttackFactor, c.nAttack) << c.pName;
        EXPECT_EQ(b.game().m_nEnemyArmorFactor, c.nArmor) << c.pName;
    }
}

TEST(MapPreparation, SlotsActorsEnginesAndClock)
{
    PrepBattle b;
    // Set on the template, because the slots are made from the templates during prepare.
    b.data.m_TowerTemplates.at<TowerTemplate>(1)->m_nType = DataTowerType::ARCHER;
    b.data.m_TowerTemplates.at<TowerTemplate>(1)->m_nLevel = 2;
    // These two leftovers, 2 and 77, are there to be overwritten: preparation must reset the bonus
    // item to -1 and set the clock.
    b.game().m_nBonusItem = 2;
    b.game().m_nTurnCounter = 77;
    b.prepare(2);
    ASSERT_EQ(b.game().m_Towers.size(), 4);
    ASSERT_EQ(b.host.m_Slots.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const DataTower* pSlot = b.game().getTower(i);
        EXPECT_EQ(pSlot->m_Pos, b.data.getTowerTemplate(i)->m_Pos);
        // The slot points at the template's own path and not at a copy, so the template must
        // outlive the slot's use of it.
        EXPECT_EQ(pSlot->m_pPath, &b.data.getTowerTemplate(i)->m_Path);
        EXPECT_EQ(pSlot->m_nMirrorX, 0);
        EXPECT_EQ(pSlot->m_nPotionKind, 0);
        EXPECT_EQ(b.host.m_Slots[i].pSlot, pSlot);
        EXPECT_TRUE(b.host.m_Slots[i].bWithMenu);
        EXPECT_EQ(pSlot->m_pObject, b.host.m_TowerActors[i].get());
        for (const DataTowerUnit& u : pSlot->m_Units)
            EXPECT_EQ(u.m_nTodo, DataTowerUnit::TODO_NOT_USED);
    }
    EXPECT_EQ(b.game().getTower(1)->m_nType, DataTowerType::ARCHER);
    EXPECT_EQ(b.game().getTower(1)->m_nLevel, 2);
    // A slot whose template was given no type stays empty, which is -1.
    EXPECT_EQ(b.game().getTower(0)->m_nType, -1);
    EXPECT_EQ(b.game().m_nTurnCounter, DataGame::TURN_PREPARED);
    EXPECT_EQ(b.game().m_nBonusItem, -1);
    EXPECT_EQ(b.countOnLayer<BowEngine>(2), 1);
    EXPECT_EQ(b.countOnLayer<StaticImageEngine>(2), 1);
    EXPECT_EQ(b.countOnLayer<SpawnEngine>(2), 1);
    EXPECT_EQ(b.countOnLayer<SnowEngine>(3), 0);
    // The engine must not appear on a neighboring layer either.
    EXPECT_EQ(b.countOnLayer<BowEngine>(1) + b.countOnLayer<BowEngine>(3), 0);

    // The duel opponent's slots are mirrored and take no menu; with snow on, the snow joins layer 3.
    b.host.m_bSnow = true;
    // buildMap fills only the player's game with waves, so the opponent gets one of its own here.
    b.data.m_GameOpponent.addWave(400);
    b.data.m_GameOpponent.addSpawnToWave(0, 3, 40, 0, 0, -1);
    b.prepare(2, 0, 0, false, &b.data.m_GameOpponent, 1949);
    ASSERT_EQ(b.host.m_Slots.size(), 8u);
    for (int i = 4; i < 8; ++i) {
        EXPECT_EQ(b.host.m_Slots[i].pGame, &b.data.m_GameOpponent);
        EXPECT_FALSE(b.host.m_Slots[i].bWithMenu);
        EXPECT_EQ(b.host.m_Slots[i].pSlot->m_nMirrorX, 1949);
    }
    // Each prepared game brings its own bow engine, and both lie on the one form. The snow counts
    // once because it was off during the first preparation.
    EXPECT_EQ(b.countOnLayer<BowEngine>(2), 2);
    EXPECT_EQ(b.countOnLayer<SnowEngine>(3), 1);
}

TEST(MapPreparation, PreparingTwiceGivesTheSameState)
{
    // Joins the prepared numbers into one string, so that a single comparison covers them and a
    // failure prints both states in full.
    auto snapshot = [](PrepBattle& b) {
        DataGame& g = b.game();
        std::string s = std::to_string(g.m_nGold) + " " + std::to_string(g.m_nLives) + " " +
                        std::to_string(g.m_nEnemyHPFactor) + " " + std::to_string(g.m_nRepeatAdvanceTime) + " " +
                        std::to_string(g.m_nAttackGroupGap) + " " + std::to_string(g.m_nTurnCounter) + " " +
                        std::to_string(g.m_Towers.size()) + " waves";
        for (int i = 0; i < g.m_Waves.size(); ++i)
            s += " " + std::to_string(g.getWave(i)->m_nAttackTime) + "/" + std::to_string(g.getWave(i)->m_nSpawnTime);
        return s;
    };
    for (int nDifficulty = 0; nDifficulty < Data::DIFFICULTY_COUNT; ++nDifficulty) {
        PrepBattle once;
        once.prepare(nDifficulty, 10, 2);
        PrepBattle twice;
        twice.prepare(nDifficulty, 10, 2);
        twice.buildMap(); // the script runs again before a second preparation
        twice.prepare(nDifficulty, 10, 2);
        EXPECT_EQ(snapshot(once), snapshot(twice)) << nDifficulty;
        // The string holds only the number of slots, so their actors are checked here.
        for (int i = 0; i < twice.game().m_Towers.size(); ++i)
            EXPECT_NE(twice.game().getTower(i)->m_pObject, nullptr);
    }
}

TEST(MapPreparation, BonusItemOnlyInTheCampaignAndNotTwice)
{
    struct Case {
        int nMode;
        int n;
        const char* pOwned; // an item the profile owns, or null
        int nExpected;
    };
    // An owned item blocks only the bonus number it belongs to: the same item stops number 1 but
    // leaves 2 and 5 free.
    const Case cases[] = {
        {Data::GAME_MODE_CLASSIC, 1, nullptr, -1},
        {Data::GAME_MODE_DUEL, 2, nullptr, -1},
        {Data::GAME_MODE_CAMPAIGN, 1, nullptr, 1},
        {Data::GAME_MODE_CAMPAIGN, 1, "Regalia of Dominion", -1},
        {Data::GAME_MODE_CAMPAIGN, 2, "Regalia of Dominion", 2},
        {Data::GAME_MODE_CAMPAIGN, 2, "Merry Roper's Ale Bottle", -1},
        {Data::GAME_MODE_CAMPAIGN, 5, "Regalia of Dominion", 5},
    };
    for (const Case& c : cases) {
        PrepBattle b;
        b.data.m_nGameMode = c.nMode;
        if (c.pOwned != nullptr) {
            // Were the item not stored, the rows with an owned item would test an empty storage,
            // so the test stops here.
            ASSERT_NE(b.data.m_Profile.addItemToStorage(c.pOwned, 204, 3, 15, 10), nullptr);
        }
        // Preparation sets the bonus item back to -1, so addBonusItem has to come after it.
        b.prepare(1);
        b.game().addBonusItem(c.n);
        EXPECT_EQ(b.game().m_nBonusItem, c.nExpected) << c.nMode << " " << c.n;
    }
}

// A hand-built battle with real guilds, enemies and engines, as the battle screen runs it.
struct PlayedBattle {
    PrepBattle b{true};
    std::vector<std::string> trace; // one line per tick

    // Prepares the battle and queues the commands in advance, so playing it takes nothing but
    // calls to tick, and two objects built this way begin alike.
    PlayedBattle()
    {
        b.data.m_Profile.m_Tracker.enable();
        // Unlock what the commands build.
        b.game().loadTowerData();
        b.game().preparePlayerData();
        int nGold = 0;
        int nLives = 0;
        bool bDouble = false;
        // The unlocks must be in the profile before applyProfile carries it over to the game.
        for (int t : {DataTowerType::ARCHER, DataTowerType::MAGE, DataTowerType::WARRIOR})
            b.data.m_Profile.m_nUnitUnlocked[t] = 1;
        b.game().applyProfile(&b.data.m_Profile, nGold, nLives, bDouble);
        b.game().m_nSpellPower = 100;
        // The gold is a fixed 500 on top of the 80 of this difficulty, 580 in all, enough for the
        // queued commands; lives and doubling come from the profile.
        b.prepare(Data::DIFFICULTY_CASUAL, 500, nLives, bDouble);
        // Set after prepare, which leaves the clock at TURN_PREPARED; the turns of the queued
        // commands count from this 0.
        b.game().m_nTurnCounter = 0;
        b.game().m_nMana = 1000;
        DataUserInputVector& q = b.game().m_UserInputs;
        q.queueAtTime(DataUserInput::KIND_BUILD, 0, DataTowerType::ARCHER, 5, 0);
        q.queueAtTime(DataUserInput::KIND_BUILD, 1, DataTowerType::MAGE, 10, 0);
        q.queueAtTime(DataUserInput::KIND_BUILD, 2, DataTowerType::WARRIOR, 15, 0);
        // The upgrade waits until turn 400, long after slot 0 was built on turn 5.
        q.queueAtTime(DataUserInput::KIND_UPGRADE, 0, 0, 400, 0);
        q.queueAtTime(DataUserInput::KIND_SPELL, 1, DataGame::SPELL_METEOR_SHOWER, 1300, 100);
    }

    void tick()
    {
        // The form's objects move first, then the waves are checked and the model ticks. The trace
        // is taken last and so shows the state after the whole step.
        b.host.m_Form.update(33);
        b.data.checkForWave(0);
        b.data.tick();
        DataGame& g = b.game();
        trace.push_back(std::to_string(g.m_nTurnCounter) + " g" + std::to_string(g.m_nGold) + " s" +
                        std::to_string(g.m_nScore) + " l" + std::to_string(g.m_nLives) + " w" +
                        std::to_string(g.m_Walkers.size()) + " a" + std::to_string(g.m_Arrows.size()) + " f" +
                        std::to_string(g.m_Frosts.size()) + " m" + std::to_string(g.m_Meteors.size()) + " d" +
                        std::to_string(g.m_StaticImages.size()));
    }
};

TEST(MapPreparation, AHandBuiltBattleRunsToItsStarRating)
{
    PlayedBattle p;
    DataGame& g = p.b.game();
    // Projectiles vanish when they land, so the largest number in flight at once is kept as proof
    // that each kind was fired.
    int nMostArrows = 0;
    int nMostFrosts = 0;
    int nMostBolts = 0;
    int nMostMeteors = 0;
    int nStarsAt = -1;
    int nLastGold = g.m_nGold;
    int nLastScore = g.m_nScore;
    int nGoldUps = 0;
    std::vector<int> goldDrops; // turns at which gold fell: only the building commands' turns
    // Ends at the first rating; the bound of 6000 ticks leaves nStarsAt at -1, which the check
    // after the loop reports.
    for (int t = 0; t < 6000 && nStarsAt < 0; ++t) {
        p.tick();
        nMostArrows = std::max(nMostArrows, g.m_Arrows.size() + g.m_StraightArrows.size());
        nMostFrosts = std::max(nMostFrosts, g.m_Frosts.size());
        nMostBolts = std::max(nMostBolts, g.m_Lightnings.size());
        nMostMeteors = std::max(nMostMeteors, g.m_Meteors.size());
        EXPECT_GE(g.m_nScore, nLastScore) << "score never falls in a battle without sales";
        nGoldUps += g.m_nGold > nLastGold;
        // Compares whole ticks, so only a net loss of gold is noted, with the turn the counter
        // shows after the tick.
        if (g.m_nGold < nLastGold)
            goldDrops.push_back(g.m_nTurnCounter);
        nLastGold = g.m_nGold;
        nLastScore = g.m_nScore;
        // The rating stays negative while the battle is still running.
        if (g.getStarRating() >= 0)
            nStarsAt = g.m_nTurnCounter;
    }
    EXPECT_GT(nStarsAt, 0) << "the last enemy is gone";
    EXPECT_EQ(g.getTower(0)->m_nType, DataTowerType::ARCHER);
    // The single queued upgrade brings the slot to level 1.
    EXPECT_EQ(g.getTower(0)->m_nLevel, 1);
    EXPECT_EQ(g.getTower(1)->m_nType, DataTowerType::MAGE);
    EXPECT_EQ(g.getTower(2)->m_nType, DataTowerType::WARRIOR);
    EXPECT_GT(nMostArrows, 0);
    EXPECT_GT(nMostFrosts, 0);
    EXPECT_GT(nMostBolts, 0);
    EXPECT_GT(g.getTower(2)->m_nKills, 0) << "the warriors' blows kill";
    // A command runs in the tick of its turn, which ends one turn later.
    EXPECT_EQ(goldDrops, (std::vector<int>{6, 11, 16, 401}));
    EXPECT_GT(nMostMeteors, 0);
    EXPECT_GT(nGoldUps, 0) << "kills pay gold";
    EXPECT_GT(g.m_nScore, 0);
    EXPECT_GT(g.m_nLives, 0);
    // Two stars are certain here and the third depends on whether a life was lost, so the result
    // is 3 or 2.
    EXPECT_EQ(g.getStarRating(), 1 + 1 + (g.m_bLifeLost ? 0 : 1));
    // Every projectile landed and was freed by the engine.
    EXPECT_TRUE(g.m_Arrows.isEmpty());
    EXPECT_TRUE(g.m_Meteors.isEmpty());
}

TEST(MapPreparation, TheSameSeedPlaysTheSameBattleTickByTick)
{
    PlayedBattle first;
    PlayedBattle second;
    // Long enough to take in the building, the upgrade at turn 400 and the meteor shower at 1300.
    for (int t = 0; t < 2500; ++t) {
        first.tick();
        second.tick();
        // Stops at the first tick that differs, since the battles would keep drifting apart and
        // later differences would hide where it began.
        ASSERT_EQ(first.trace.back(), second.trace.back()) << "tick " << t;
    }
}

} // namespace
