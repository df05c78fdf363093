// Heroes: the experience curve, levels, reputation, equipping rules and skill resets.
#include "DataArtifactTestSupport.h"
#include "HeroTestSupport.h"
#include "model/DataHero.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

namespace {

// Checks how a hero's experience turns into levels and skill points, how stars turn into
// reputation, and how reputation and an item's user mask decide what can be worn. calcExpNeed is
// the shared base: it gives the cost of the next level, which addExpAndGainLevel subtracts for
// each level gained and resetSkills uses to limit the experience that remains. Resets take a
// random source, so the tests script the draw where the number of lost levels matters. Extreme
// levels and counters are tried as well, since they must stop at INT_MAX.
TEST(DataHero, ExperienceNeededFollowsTheCurve)
{
    const std::pair<int, int> cases[] = {{0, 500},   {1, 520},     {2, 540},     {3, 562},    {10, 740},
                                         {50, 3552}, {99, 24276}, {100, 24331}, {101, 24381}};
    for (auto [nLevel, nNeed] : cases)
        EXPECT_EQ(DataHero::calcExpNeed(nLevel), nNeed) << "level " << nLevel;
}

TEST(DataHero, ExperienceRaisesLevelsAndGivesTwoSkillPointsEach)
{
    DataHero hero;
    hero.resetTo("General", 1, 3, 0, 0, 0, 0);
    hero.m_nExp = 0;
    // 1100 pays 500 for the first level and 520 for the second, leaving 80, which is short of the
    // 540 for a third.
    EXPECT_EQ(hero.addExpAndGainLevel(1100), 2);
    EXPECT_EQ(hero.m_nLevel, 2);
    EXPECT_EQ(hero.m_nExp, 80);
    EXPECT_EQ(hero.m_nSkillPoints, 4);
    EXPECT_EQ(hero.addExpAndGainLevel(10), 0);
    EXPECT_EQ(hero.m_nExp, 90);
}

// A damaged save can hold any level or skill-point count; the curve and the counters must stay
// in range rather than wrap (a wrapped, negative need made experience raise levels endlessly).
TEST(DataHero, HugeLevelsFromADamagedSaveStayInRange)
{
    EXPECT_EQ(DataHero::calcExpNeed(INT_MAX), INT_MAX);
    // Past level 100 each level costs 50 more, so this would be about 2.5 billion and is held at
    // INT_MAX.
    EXPECT_EQ(DataHero::calcExpNeed(50'000'000), INT_MAX);
    // Still fits in an int: 24331 + 50 * (42000000 - 100).
    EXPECT_EQ(DataHero::calcExpNeed(42'000'000), 2'100'019'331);

    struct Case {
        int nLevel, nSkillPoints, nExpBefore, nExpAdded, nGained, nSkillPointsAfter;
    };
    // In the second row the sum would pass INT_MAX but still pays for one level. In the third,
    // 25000 covers the 24331 needed, and the two new points stop at INT_MAX. In the last the
    // experience suffices, yet the level cannot rise, so no points are given.
    const Case cases[] = {
        {50'000'000, 0, 0, 1000, 0, 0},
        {50'000'000, 0, INT_MAX - 10, 100, 1, 2},
        {100, INT_MAX - 1, 24'000, 1000, 1, INT_MAX},
        {INT_MAX, 5, INT_MAX, 1, 0, 5},
    };
    for (const Case& c : cases) {
        DataHero hero;
        hero.m_nLevel = c.nLevel;
        hero.m_nSkillPoints = c.nSkillPoints;
        hero.m_nExp = c.nExpBefore;
        EXPECT_EQ(hero.addExpAndGainLevel(c.nExpAdded), c.nGained) << "level " << c.nLevel;
        EXPECT_EQ(hero.m_nSkillPoints, c.nSkillPointsAfter) << "level " << c.nLevel;
        EXPECT_GE(hero.m_nExp, 0) << "level " << c.nLevel;
    }

    DataHero hero;
    hero.m_nLevel = INT_MAX;
    ScriptedRandom random({0});
    hero.resetSkills(DataHero::GENERAL, random);
    // A draw of 0 costs one level. Two points for each remaining level would overflow, so the
    // points stop at INT_MAX, and experience already below the limit is not raised to it.
    EXPECT_EQ(hero.m_nLevel, INT_MAX - 1);
    EXPECT_EQ(hero.m_nSkillPoints, INT_MAX);
    EXPECT_EQ(hero.m_nExp, 0);
}

TEST(DataHero, ExperienceFromScore)
{
    struct Case {
        int nScore;
        bool bEndless;
        int nExp;
    };
    // Outside endless play the rows fit one point per 150 of score, rounded to the nearest: 75 is
    // half a point and gives 1, 74 gives 0, 15000 gives 100. Endless play pays less, 1 for a score
    // of 300.
    const Case cases[] = {{74, false, 0}, {75, false, 1}, {300, true, 1}, {0, false, 0}, {15000, false, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(DataHero::calcExpGainedFromScore(c.nScore, 999, c.bEndless), c.nExp) << c.nScore;
}

TEST(DataHero, ReputationComesFromStarsAndUltimateLevels)
{
    DataHero hero;
    hero.resetTo("General", 1, 3, 0, 0, 0, 0);
    for (int i = 0; i < DataHero::PLAYED_MAPS; ++i)
        hero.m_nStars[i] = 7;
    hero.m_nStars[12] = 7;   // maps past the ninth do not count
    // Nine maps with 7 stars make 63, and 9 stars are worth 100 percent. Each full 100 percent is
    // one rank, hence 7.
    EXPECT_EQ(hero.getReputationInPercent(), 700);
    EXPECT_EQ(hero.getReputation(), 7);
    EXPECT_STREQ(hero.getOwnReputationName(), "Legend");
    // -1 names the hero's own reputation; 0..10 name that rank whatever the hero has.
    const std::pair<int, const char*> names[] = {{-1, "Legend"}, {0, "Unknown"}, {3, "Distinguished"}, {10, "Demigod"}};
    for (const auto& [nReputation, pName] : names)
        EXPECT_STREQ(hero.getReputationName(nReputation), pName) << nReputation;
    for (int i = 0; i < DataHero::PLAYED_MAPS; ++i)
        hero.m_nUltimate[i] = 100;
    // 1200 percent would be rank 12, so the next check shows the cap at 10.
    EXPECT_EQ(hero.getReputationInPercent(), 700 + 500);
    EXPECT_EQ(hero.getReputation(), 10);   // at most Demigod, however far the ultimate levels go
    hero.m_nUltimate[0] = 100000;
    EXPECT_EQ(hero.getReputation(), 10);
    EXPECT_STREQ(DataHero::getRankName(0), "Unknown");
    EXPECT_STREQ(DataHero::getRankName(10), "Demigod");
}

// The assertion names the source file relative to the project root, whatever the build
// machine's checkout path, so messages are the same on every machine.
TEST(DataHeroDeathTest, AReputationOutOfRangeNamesTheFileFromTheProjectRoot)
{
    // The anchor ^ makes the message begin with the relative path, so any directory in front of it
    // fails the test. 11 is the first value past the highest rank.
    EXPECT_DEATH(DataHero::getRankName(11), "^Game/model/DataHero\\.cpp:[0-9]+: assertion failed: .*Impossible path");
    EXPECT_DEATH(DataHero::getRankName(-2), "^Game/model/DataHero\\.cpp:[0-9]+: ");
}

TEST(DataHero, CanEquipChecksReputationThenTheActiveHerosBit)
{
    DataHero hero;
    hero.resetTo("General", 1, 3, 0, 0, 0, 0);
    DataArtifact empty;
    EXPECT_TRUE(hero.canEquip(empty, 0));

    DataArtifact generalOnly;
    generalOnly.set(1, "War Axe", 5, 30, 1);
    EXPECT_TRUE(hero.canEquip(generalOnly, 0));
    // Mask 1 admits hero 0 only, and the second argument says which hero is active.
    EXPECT_FALSE(hero.canEquip(generalOnly, 3));

    DataArtifact superior;
    // Mask 15 leaves reputation as the only reason for the refusal: quality 2 needs 1, and the
    // hero still has 0.
    superior.set(0, "Superior Cap", 2, 5, 15);
    superior.m_nQuality = 2;
    EXPECT_FALSE(hero.canEquip(superior, 0));
    hero.m_nStars[0] = hero.m_nStars[1] = 5;   // 10 stars: 111 percent
    EXPECT_TRUE(hero.canEquip(superior, 0));
}

TEST(DataHero, ResetSkillsLosesOneToThreeLevelsAndRestoresStartingSkills)
{
    struct Case {
        int nHero, nDraw, nLevelBefore, nLevelAfter;
        int nSkill0, nSkill6;
    };
    // A draw of n costs n + 1 levels, so 5 becomes 4 with draw 0 and 2 with draw 2. The level
    // stops at 0: in the third row 1 - 2 would be negative. The starting skills depend on the
    // hero.
    const Case cases[] = {{0, 0, 5, 4, 1, 0}, {0, 2, 5, 2, 1, 0}, {3, 1, 1, 0, 0, 3}, {1, 2, 9, 6, 0, 0}};
    for (const Case& c : cases) {
        DataHero hero;
        hero.resetTo("Hero", 0, 0, 0, 0, 0, 0);
        hero.m_nLevel = c.nLevelBefore;
        hero.m_nExp = 100000;
        for (int& nSkill : hero.m_nSkills)
            nSkill = 9;
        ScriptedRandom random({c.nDraw});
        hero.resetSkills(c.nHero, random);
        EXPECT_EQ(random.m_Asked, (std::vector<int>{3}));
        EXPECT_EQ(hero.m_nLevel, c.nLevelAfter);
        EXPECT_EQ(hero.m_nSkillPoints, 2 * c.nLevelAfter);
        // The 100000 set above exceeds the need, so it is cut to one point short of the next
        // level, for example 499 at level 0.
        EXPECT_EQ(hero.m_nExp, DataHero::calcExpNeed(c.nLevelAfter) - 1);
        EXPECT_EQ(hero.m_nSkills[0], c.nSkill0);
        EXPECT_EQ(hero.m_nSkills[6], c.nSkill6);
        EXPECT_EQ(hero.m_nSkills[4], 0);
    }
}

TEST(DataHero, ResetLevelStartsOver)
{
    DataHero didora;
    didora.resetTo("Didora", 0, 0, 0, 3, 1, 0);
    // Level 30 is far more than resetSkills could take away with its one to three levels, so only
    // a full restart passes the check below.
    didora.m_nLevel = 30;
    didora.m_nSkills[8] = 12;
    SeededRandom random(1);
    didora.resetLevel(3, random);
    expectStartingDidora(didora);
}

} // namespace
