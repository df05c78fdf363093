// The battle state's economy, command queue, tick, guild-slot rules, attack groups, star rating
// and music phase.
#include "BattleTestSupport.h"

#include "model/DataArrow.h"
#include "model/DataSpawn.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace battletest;

// One row serves three calls: nGold is expected from both addGold and addScore, nLess from
// decGold.
struct MoneyCase {
    const char* pName;
    int nStart;
    int nDelta;
    int nGold;  // after addGold
    int nLess;  // after decGold
};

// Negative amounts are ignored in both directions, so neither call can be used to do the other's
// work. INT_MIN is included because it cannot be negated in an int. A sum that would pass INT_MAX
// is refused whole and not cut to the limit: INT_MAX - 5 plus 10 stays at INT_MAX - 5.
TEST(DataGameEconomyTest, GoldOnlyMovesTheAskedWay)
{
    const MoneyCase cases[] = {
        {"positive", 100, 30, 130, 70},
        {"zero", 100, 0, 100, 100},
        {"negative", 100, -30, 100, 100},
        {"overflow", INT_MAX - 5, 10, INT_MAX - 5, INT_MAX - 15},
        {"most negative", 100, INT_MIN, 100, 100},
    };
    for (const MoneyCase& c : cases) {
        DataGame game;
        game.m_nGold = c.nStart;
        EXPECT_EQ(game.addGold(c.nDelta), c.nGold) << c.pName;
        game.m_nGold = c.nStart;
        EXPECT_EQ(game.decGold(c.nDelta), c.nLess) << c.pName;
        game.m_nScore = c.nStart;
        EXPECT_EQ(game.addScore(c.nDelta), c.nGold) << c.pName;
    }
}

TEST(DataGameEconomyTest, DecScoreStopsAtZero)
{
    DataGame game;
    game.m_nScore = 50;
    EXPECT_EQ(game.decScore(80), 0);
    // The score is 0 here, so a negative amount that was subtracted as it stands would show up as
    // 10.
    EXPECT_EQ(game.decScore(-10), 0);
    game.m_nScore = 50;
    EXPECT_EQ(game.decScore(20), 30);
}

// Asking for more lives than are left ends at 0, and a further loss stays there. The flag set here
// later costs a star in getStarRating.
TEST(DataGameEconomyTest, ReduceLiveStopsAtZeroAndMarksTheLoss)
{
    DataGame game;
    game.m_nLives = 5;
    EXPECT_EQ(game.reduceLive(2), 3);
    EXPECT_TRUE(game.m_bLifeLost);
    EXPECT_EQ(game.reduceLive(10), 0);
    EXPECT_EQ(game.reduceLive(1), 0);
}

// Skill 2 is a bonus in percent, and the part below a whole coin is kept in hundredths. The first
// 7 gold earn 70 hundredths, which pay nothing yet. The next 7 make 140, so one coin is paid and
// 40 remain: 7 + 7 + 1 = 15.
TEST(DataGameEconomyTest, KillGoldBonusCarriesFractions)
{
    DataGame game;
    game.m_nHeroSkills[2] = 10;
    game.addGoldForKillingEnemy(7);
    EXPECT_EQ(game.getGold(), 7);
    EXPECT_EQ(game.m_nKillGoldCarry, 70);
    game.addGoldForKillingEnemy(7);
    EXPECT_EQ(game.getGold(), 15);
    EXPECT_EQ(game.m_nKillGoldCarry, 40);
    game.m_nHeroSkills[2] = 250; // more than a whole coin of bonus per coin
    game.addGoldForKillingEnemy(3);
    // 3 x 250 = 750, plus the 40 carried, is 790: seven coins and a carry of 90.
    EXPECT_EQ(game.getGold(), 15 + 3 + 7);
    EXPECT_EQ(game.m_nKillGoldCarry, 90);
}

// Regeneration is counted in thousandths of a mana point and paid once in four ticks. Eight ticks
// pay 2 x 600 = 1200, which is 1 mana and 200 left over. Forty more would add 6 mana, but the
// ceiling of 2 holds, and the fraction must stay below a whole point there too.
TEST(DataGameTickTest, ManaRegainsEveryFourthTickUpToTheCeiling)
{
    DataGame game;
    game.m_nTurnCounter = 0;
    game.m_nMaxMana = 2;
    game.m_nManaRegen = 600; // 0.6 per 4 ticks
    for (int i = 0; i < 8; ++i)
        game.tick();
    EXPECT_EQ(game.m_nTurnCounter, 8);
    EXPECT_EQ(game.m_nMana, 1);
    EXPECT_EQ(game.m_nManaFraction, 200);
    for (int i = 0; i < 40; ++i)
        game.tick();
    EXPECT_EQ(game.m_nMana, 2);
    EXPECT_LT(game.m_nManaFraction, 1000);
}

// The battle stands at turn 10, so a command stamped 10 is due at once and processUserInputs alone
// runs it. Slots 0 and 1 are 100 pixels apart and slot 2 is far from both, which the tests about
// nearby guilds use.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        b.buildPaths();
        b.addSlots({{100, 100}, {200, 100}, {600, 300}});
        game().m_nGold = 1000;
        game().m_nTurnCounter = 10;
    }
    DataGame& game() { return b.game(); }
    Battle b;
};

// A tick carries out the commands that are due and then advances the turn. Commands for turn 12
// therefore run in the third tick, the one that begins at 12. Queue order matters within a turn:
// the upgrade of slot 1 needs the build queued just before it.
TEST_F(CommandTest, CommandsRunAtTheirTurnInQueueOrder)
{
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 0, DataTowerType::ARCHER, 12, 0);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 1, DataTowerType::WARRIOR, 12, 0);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_UPGRADE, 1, 0, 12, 0);
    game().tick(); // turn 10 -> 11
    game().tick(); // 11 -> 12
    EXPECT_EQ(game().getTower(0)->m_nType, DataTowerType::EMPTY);
    game().tick(); // runs the turn-12 commands
    EXPECT_EQ(game().getTower(0)->m_nType, DataTowerType::ARCHER);
    EXPECT_EQ(game().getTower(1)->m_nType, DataTowerType::WARRIOR);
    EXPECT_EQ(game().getTower(1)->m_nLevel, 1);
    EXPECT_EQ(b.towerActor(1).m_Journal, (std::vector<std::string>{"build 4", "upgrade"}));
    // A new guild is level 0 and pays m_nCost[0]; the upgrade to level 1 pays m_nCost[1].
    const int nCost = game().m_TowerTypes[11].m_nCost[0] + game().m_TowerTypes[4].m_nCost[0] +
                      game().m_TowerTypes[4].m_nCost[1];
    EXPECT_EQ(game().getGold(), 1000 - nCost);
}

TEST_F(CommandTest, ACommandQueuedWhilePausedRunsBeforeTheTurnAdvances)
{
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 2, DataTowerType::MAGE, 10, 0);
    game().processUserInputs(); // the paused screen's call
    EXPECT_EQ(game().getTower(2)->m_nType, DataTowerType::MAGE);
    EXPECT_EQ(game().m_nTurnCounter, 10);
}

// A command is due when its turn is now or earlier. If only an exact match counted, this one,
// seven turns late, would wait forever at the head of the queue.
TEST_F(CommandTest, ACommandStampedInThePastIsCarriedOut)
{
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 0, DataTowerType::ARCHER, 3, 0);
    game().tick();
    EXPECT_EQ(game().getTower(0)->m_nType, DataTowerType::ARCHER);
    EXPECT_EQ(game().m_UserInputs.m_nNextIdx, 1);
}

// Commands with a bad slot, type or kind are still consumed, which the index of 4 shows. They must
// not hold up later commands, and they cost no gold.
TEST_F(CommandTest, CommandsNamingMissingSlotsOrTypesAreIgnored)
{
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 17, 4, 10, 0);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, -1, 4, 10, 0);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 0, 99, 10, 0);
    game().m_UserInputs.queueAtTime(7, 0, 0, 10, 0);
    game().tick();
    EXPECT_EQ(game().m_UserInputs.m_nNextIdx, 4);
    EXPECT_EQ(game().getGold(), 1000);
    EXPECT_TRUE(b.towerActor(0).m_Journal.empty());
}

TEST_F(CommandTest, SellMarksTheGuildSoldAndPotionsAndSpellsReachTheActor)
{
    game().m_nSpellPower = 150;
    game().m_nMana = 500;
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 0, 4, 10, 0);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_SELL, 0, 0, 10, 0);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_POTION, 1, 3029, 10, 0);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_POTION, 1, 3030, 10, 0);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_SPELL, 1, DataGame::SPELL_HEALING, 10, 20);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_SPELL, 1, DataGame::SPELL_ARMAGEDDON, 10, 20);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_SPELL, 1, 3033, 10, 0);
    // Seven commands run in one call, yet slot 1 logs two entries. Potion 3030 and spell 3033
    // leave no trace in its journal, and the Armageddon goes to the host instead. The mana total
    // shows that 3033 is not charged either.
    game().processUserInputs();
    EXPECT_TRUE(game().m_bGuildSold);
    // p = 150 x 20 / 100 = 30; the spells carry 10 p.
    EXPECT_EQ(b.towerActor(1).m_Journal, (std::vector<std::string>{"potion 3029", "spell 3032 300"}));
    ASSERT_EQ(b.host.m_Armageddons.size(), 1u);
    EXPECT_EQ(b.host.m_Armageddons[0].first, 300);
    EXPECT_EQ(game().m_nMana, 500 - 40 - 160);
}

TEST_F(CommandTest, ASpellsDamageIsWorkedOutWideAndStopsAtTheLargestInt)
{
    // With 100 percent the result would be 2,000,000,000 x 10, far beyond an int. The product has
    // to be formed in a wider type and cut to 2147483647 at the end; wrapping round could turn the
    // damage negative.
    game().m_nSpellPower = 2000000000;
    game().m_nMana = 500;
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_SPELL, 1, DataGame::SPELL_HEALING, 10, DataUserInput::MAX_PARAM2);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_SPELL, 1, DataGame::SPELL_ARMAGEDDON, 10, 100);
    game().processUserInputs();
    EXPECT_EQ(b.towerActor(1).m_Journal, (std::vector<std::string>{"spell 3032 2147483647"}));
    ASSERT_EQ(b.host.m_Armageddons.size(), 1u);
    EXPECT_EQ(b.host.m_Armageddons[0].first, 2147483647);
}

// Building at turn 10 schedules the free guilds for 10 + 240 = 250. Measured from slot 1, slot 0
// is 100 pixels away and slot 3 about 71, and both get one. Slots 2 and 4 lie more than 400 away
// and stay empty. The copies arrive at level 1, the level the first guild has after its upgrade.
TEST_F(CommandTest, FreeHalflingGuildsFollowTwoHundredFortyTicksLater)
{
    b.addSlots({{250, 150}, {700, 100}}); // slot 3 near slot 1, slot 4 far
    game().m_TowerTypes[DataTowerType::HALFLING].m_nSpecial[0] |= Special::FREE_HALFLINGS;
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 1, DataTowerType::HALFLING, 10, 0);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_UPGRADE, 1, 0, 10, 0);
    game().processUserInputs();
    ASSERT_EQ(game().m_FreeHalflingGuildToConstruct.size(), 1);
    EXPECT_EQ(game().m_nFreeHalflingGuildTime, 250);
    b.towerActor(0).m_bFocus = true;
    // The last tick moves the turn to 250 without building, so the slot is checked as empty for
    // every earlier turn. The processUserInputs call after the loop is what places the guilds.
    while (game().m_nTurnCounter < 250) {
        EXPECT_EQ(game().getTower(0)->m_nType, DataTowerType::EMPTY);
        game().tick();
    }
    game().processUserInputs();
    EXPECT_EQ(game().getTower(0)->m_nType, DataTowerType::HALFLING);
    EXPECT_EQ(game().getTower(0)->m_nLevel, 1);
    EXPECT_FALSE(b.towerActor(0).m_bFocus);
    EXPECT_EQ(game().getTower(3)->m_nType, DataTowerType::HALFLING);
    EXPECT_EQ(game().getTower(2)->m_nType, DataTowerType::EMPTY);
    EXPECT_EQ(game().getTower(4)->m_nType, DataTowerType::EMPTY);
    EXPECT_EQ(b.towerActor(1).m_nSellValue,
              game().m_TowerTypes[DataTowerType::HALFLING].getSellValue(0) + 38);
    EXPECT_TRUE(game().m_FreeHalflingGuildToConstruct.isEmpty());
}

TEST_F(CommandTest, ProvidePoisonReachesNearbyFightersOnly)
{
    // Slot 3 holds the provider. It is about 94 pixels from the archer in slot 0, 54 from the mage
    // and over 400 from the warrior. The mage is closest yet gets nothing, so the guild's type
    // decides as well as the distance.
    b.addSlots({{180, 150}});
    game().getTower(0)->m_nType = DataTowerType::ARCHER;
    game().getTower(1)->m_nType = DataTowerType::MAGE;
    game().getTower(2)->m_nType = DataTowerType::WARRIOR; // far away
    game().getTower(3)->m_nType = DataTowerType::GNOME;
    game().m_TowerTypes[DataTowerType::GNOME].m_nSpecial[0] |= Special::PROVIDE_POISON;
    // Poison is cleared from the receiving types first, so a set bit can only have come from the
    // neighbouring guild.
    game().m_TowerTypes[DataTowerType::ARCHER].m_nSpecial[0] &= ~Special::POISON;
    game().m_TowerTypes[DataTowerType::MAGE].m_nSpecial[0] &= ~Special::POISON;
    game().m_TowerTypes[DataTowerType::WARRIOR].m_nSpecial[0] &= ~Special::POISON;
    game().calcTowerSpecial();
    EXPECT_NE(game().getTower(0)->m_nSpecial & Special::POISON, 0u);
    EXPECT_EQ(game().getTower(1)->m_nSpecial & Special::POISON, 0u);
    EXPECT_EQ(game().getTower(2)->m_nSpecial & Special::POISON, 0u);
}

// Both achievements are armed by their flags beforehand. Archer and warrior alone give nothing;
// the mage completes the set. Comparing the whole list also proves that each one is reported once.
TEST_F(CommandTest, FirstGuildsAchievementNeedsOneArcherWarriorAndMageEarlyAboveVeteran)
{
    b.data.m_nDifficulty = 3;
    game().m_bAchievementFirstGuilds = true;
    game().m_bAchievementLevel6 = true;
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 0, DataTowerType::ARCHER, 10, 0);
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 1, DataTowerType::WARRIOR, 10, 0);
    game().processUserInputs();
    EXPECT_TRUE(b.host.m_Achievements.empty());
    game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 2, DataTowerType::MAGE, 10, 0);
    game().processUserInputs();
    EXPECT_EQ(b.host.m_Achievements, (std::vector<std::string>{"19243"}));
    // Levels count from 0, so five upgrades take the mage guild to level 5, its sixth.
    for (int i = 0; i < 5; ++i)
        game().m_UserInputs.queueAtTime(DataUserInput::KIND_UPGRADE, 2, 0, 10, 0);
    game().processUserInputs();
    EXPECT_EQ(b.host.m_Achievements, (std::vector<std::string>{"19243", "19303"}));
}

TEST_F(CommandTest, DestroyTowerTakesSlotsStrictlyInsideTheCircle)
{
    for (int i = 0; i < 3; ++i)
        game().getTower(i)->m_nType = DataTowerType::WARRIOR;
    game().destroyTower(100, 100, 100); // slot 1 lies exactly on the circle
    EXPECT_EQ(game().getTower(0)->m_nType, DataTowerType::EMPTY);
    EXPECT_EQ(game().getTower(1)->m_nType, DataTowerType::WARRIOR);
    // Slots 1 and 2 both still hold a warrior guild, and findTower returns the one with the higher
    // index.
    EXPECT_EQ(game().findTower(DataTowerType::WARRIOR), game().getTower(2));
    EXPECT_TRUE(game().hasTowerOfType(DataTowerType::WARRIOR));
    EXPECT_FALSE(game().hasTowerOfType(DataTowerType::ARCHER));
}

// Adds a walking enemy together with its actor. A group of -1 means that it belongs to no attack
// group.
DataWalker* addLiveWalker(DataGame& game, FakeHost& host, int nGroup)
{
    auto* p = new DataWalker();
    p->m_nAttackGroup = nGroup;
    p->m_nTodo = DataWalker::TODO_WALK_FORWARD;
    game.addWalker(p);
    p->m_pObject = host.createWalkerActor(game, *p, 1);
    return p;
}

// When the first of a group starts to attack, the group is noted and its other members are set to
// -1. The later call for c then counts one more attacker without announcing the group again. Group
// 2 moves the group number on but sounds no second horn.
TEST_F(CommandTest, AnAttackGroupCountsOnceAndTheFirstPlaysTheHorn)
{
    DataWalker* a = addLiveWalker(game(), b.host, 1);
    DataWalker* c = addLiveWalker(game(), b.host, 1);
    DataWalker* d = addLiveWalker(game(), b.host, 2);
    game().incAttackingWalkerCount(a);
    EXPECT_EQ(game().m_nAttackGroup, 1);
    EXPECT_EQ(c->m_nAttackGroup, -1);
    game().incAttackingWalkerCount(c);
    EXPECT_EQ(game().m_nAttackGroup, 1);
    game().incAttackingWalkerCount(d);
    EXPECT_EQ(game().m_nAttackGroup, 2);
    EXPECT_EQ(game().m_nAttackingWalkerCount, 3);
    EXPECT_EQ(std::count(b.host.m_Sounds.begin(), b.host.m_Sounds.end(), 34), 1);
}

// Arrows, ice bolts and meteors in flight lose their pointer to the removed enemy, while an arrow
// at another enemy keeps its own. A lightning bolt has already struck at launch and keeps the old
// pointer, which is compared with null here and not followed.
TEST_F(CommandTest, RemovingAnEnemyClearsEveryReferenceButTheLightning)
{
    DataWalker* a = addLiveWalker(game(), b.host, -1);
    DataWalker* other = addLiveWalker(game(), b.host, -1);
    game().incAttackingWalkerCount(a);
    game().addArrow(0, 0, 50, a, 108, 0);
    game().addFrost(0, 0, 50, a, 30, false);
    game().addMeteor(a, 50);
    game().addArrow(0, 0, 50, other, 108, 0);
    game().addLightning(nullptr, 0, 0, 1, a, false);
    game().m_ChainTargets.add(a);
    EXPECT_TRUE(game().removeWalker(a));
    // A second removal finds nothing and returns false. It also sends no further notice, as slot 0
    // has heard of the loss once.
    EXPECT_FALSE(game().removeWalker(a));
    EXPECT_EQ(game().m_nAttackingWalkerCount, 0);
    EXPECT_EQ(game().m_Arrows.at<DataArrow>(0)->m_pTarget, nullptr);
    EXPECT_EQ(game().m_Arrows.at<DataArrow>(1)->m_pTarget, other);
    EXPECT_EQ(game().m_Frosts.at<DataArrow>(0)->m_pTarget, nullptr);
    EXPECT_EQ(game().m_Meteors.at<DataArrow>(0)->m_pTarget, nullptr);
    EXPECT_NE(game().m_Lightnings.at<DataArrow>(0)->m_pTarget, nullptr);
    EXPECT_TRUE(game().m_ChainTargets.isEmpty());
    EXPECT_EQ(b.towerActor(0).m_Gone.size(), 1u);
}

struct StarCase {
    int nDifficulty;
    bool bSold;
    bool bLifeLost;
    int nStars;
};

// The difficulty gives 0, 1, 1, 2, 3, 4 or 4 stars for levels 0 to 6, and each of the two flags
// left unset adds one. Level 6 with both unset gives 4 + 2 = 6, level 5 with both set keeps 4, and
// level 1 with a life lost gives 1 + 1 = 2.
TEST(DataGameStarTest, RatingByDifficultyAndTheTwoFlags)
{
    const StarCase cases[] = {
        {0, true, true, 0}, {0, false, false, 2}, {1, false, true, 2}, {2, true, false, 2},
        {3, false, false, 4}, {4, false, false, 5}, {5, true, true, 4}, {6, false, false, 6},
    };
    for (const StarCase& c : cases) {
        Battle b;
        b.data.m_nDifficulty = c.nDifficulty;
        b.game().m_bGuildSold = c.bSold;
        b.game().m_bLifeLost = c.bLifeLost;
        EXPECT_EQ(b.game().getStarRating(), c.nStars) << c.nDifficulty << c.bSold << c.bLifeLost;
    }
}

// Pending waves, spawn objects and living enemies each hold the rating back on their own. The test
// clears one obstacle before it adds the next, so each -1 has a single cause. The value must
// differ from 0, which is a real rating.
TEST(DataGameStarTest, NoRatingWhileAnythingIsStillToCome)
{
    Battle b;
    b.game().addWave(100);
    EXPECT_EQ(b.game().getStarRating(), -1);
    b.game().m_nNextWave = 1;
    EXPECT_NE(b.game().getStarRating(), -1);
    b.game().m_SpawnObjects.add(new DataSpawn());
    EXPECT_EQ(b.game().getStarRating(), -1);
    b.game().removeAllSpawnObjects();
    addLiveWalker(b.game(), b.host, -1);
    EXPECT_EQ(b.game().getStarRating(), -1);
}

// The track changes at 40 and 75 percent of the cycle: turns 400 and 750 for a length of 1000.
// Past the end of the cycle the last track stays.
TEST(DataGameMusicTest, PhasesFollowTheCycle)
{
    Battle b;
    DataGame& g = b.game();
    g.m_nRepeatAdvanceTime = 1000;
    g.m_nCycleStart = 0;
    const std::pair<int, int> tracks[] = {{0, 0}, {399, 0}, {400, 1}, {749, 1}, {750, 2}, {5000, 2}};
    for (auto [nTurn, nTrack] : tracks) {
        g.m_nTurnCounter = nTurn;
        EXPECT_EQ(g.getMusicTrack(), nTrack) << nTurn;
    }
    // A change counts as the next one only if it is more than 10 turns away. At 389 the change at
    // 400 is 11 off and is returned; at 390 it is skipped in favour of 750.
    g.m_nTurnCounter = 389;
    EXPECT_EQ(g.getNextMusicTrackTime(), 400);
    g.m_nTurnCounter = 390;
    EXPECT_EQ(g.getNextMusicTrackTime(), 750);
    g.m_nTurnCounter = 740;
    // The change at 750 is too near, and outside endless mode nothing follows it, so a turn far
    // out of reach is returned. In endless mode the next change is the start of a new cycle at
    // 1000.
    EXPECT_EQ(g.getNextMusicTrackTime(), 1000000000);
    b.data.m_bEndless = true;
    EXPECT_EQ(g.getNextMusicTrackTime(), 1000);
}

// The counter is scaled to 75 percent on difficulties 0 and 1 and to 80 percent on 2. On 3 and 6
// it is shown as it is.
TEST(DataGameMusicTest, NormalisedTurnCounterByDifficulty)
{
    Battle b;
    b.game().m_nTurnCounter = 1000;
    const std::pair<int, int> cases[] = {{0, 750}, {1, 750}, {2, 800}, {3, 1000}, {6, 1000}};
    for (auto [nDifficulty, nShown] : cases) {
        b.data.m_nDifficulty = nDifficulty;
        EXPECT_EQ(b.game().getNormalizedTurnCounter(), nShown) << nDifficulty;
    }
}

// Hero 3 is the one that counts. On map 3 the campaign hides that hero, and switching the mode to
// freestyle on the same map brings it back, so map and mode are judged together.
TEST(DataGameMageHeroTest, OnlyTheMageHeroAndNotOnMapThreeOutsideExtendedOrFreestyle)
{
    Battle b;
    b.data.m_Profile.m_nActiveHero = 0;
    EXPECT_FALSE(b.game().isMageHeroExists());
    b.data.m_Profile.m_nActiveHero = 3;
    EXPECT_TRUE(b.game().isMageHeroExists());
    b.data.m_nMap = 3;
    b.data.m_nGameMode = Data::GAME_MODE_CAMPAIGN;
    EXPECT_FALSE(b.game().isMageHeroExists());
    b.data.m_nGameMode = Data::GAME_MODE_FREESTYLE;
    EXPECT_TRUE(b.game().isMageHeroExists());
}

} // namespace
