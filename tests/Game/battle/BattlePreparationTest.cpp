// The player's side of a battle from the profile: defaults, hero skills, the items' effects in their
// two passes, set bonuses, clamps, the hero's marks, unlocks, the commanders, and damaged profiles.
#include "BattleTestSupport.h"

#include "model/AbilityBits.h"
#include "model/DataArtifact.h"
#include "model/DataHero.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace battletest;

// Checks how a player's profile turns into the numbers of a battle. A typical case clears the
// active hero with useHero(), fills skills and items directly or through equip(), and runs
// apply(). It then compares the battle's type table and hero values with an unmodified copy of the
// table or with fixed numbers. An Effect is one code, target and value for an item. One battle and
// one profile serve a whole test, so the loops over cases rely on useHero() to drop what the
// previous case left.
struct Effect {
    int nCode;
    // Either an index into the type table or one of DataArtifact's TARGET_HERO and TARGET_NONE.
    // The damaged-profile cases also pass indices outside the table.
    int nTarget;
    // Usually an amount to add, but some codes read it as a selector: 4013 takes a set number
    // here, and 3041 and 3042 pick an attack kind with it.
    int nValue;
};

class PreparationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Expectations are mostly written relative to this copy, which no test modifies, so they
        // hold when the table's numbers change.
        DataTowerType::loadTable(m_Base);
        useHero(DataHero::GENERAL);
    }

    DataProfile& profile() { return b.data.m_Profile; }
    DataGame& game() { return b.game(); }
    DataHero& hero() { return profile().getActiveHero(); }

    // The hero with no skills and nothing equipped.
    void useHero(int nHero)
    {
        // The hero is chosen before anything is cleared, because hero() looks up the active one;
        // in the other order the previous hero would be wiped instead. Profile fields outside the
        // hero, such as m_nGoodies, are not reset here.
        profile().m_nActiveHero = nHero;
        for (int& s : hero().m_nSkills)
            s = 0;
        for (DataArtifact& item : hero().m_Items)
            item = DataArtifact();
    }

    // An item in equipment slot nSlot carrying the effects.
    DataArtifact& equip(int nSlot, const std::vector<Effect>& effects, int nQuality = DataArtifact::QUALITY_REGULAR)
    {
        // The slot's earlier item is replaced whole, so a second call for the same slot does not
        // add to the first.
        DataArtifact& item = hero().m_Items[nSlot];
        item = DataArtifact();
        // The first argument follows the slot number up to 3 and stays 3 for higher slots.
        item.set(nSlot < 4 ? nSlot : 3, "Test Piece", 1, 10, 15);
        item.m_nQuality = nQuality;
        for (const Effect& e : effects)
            item.addEffect(e.nCode, e.nTarget, e.nValue);
        return item;
    }

    void apply()
    {
        // The order matters. Loading restores the plain table, so bonuses of an earlier run do not
        // pile up; the defaults come next, because applyProfile() builds on them: an Armageddon
        // cost of 160 with an item of -20 ends at 140. Defaults set last would erase that.
        game().loadTowerData();
        game().preparePlayerData();
        game().applyProfile(&profile(), m_nGold, m_nLives, m_bDoubleLives);
    }

    const DataTowerType& type(int t) { return game().m_TowerTypes[t]; }

    Battle b;
    DataTowerType m_Base[DataTowerType::TYPE_COUNT];
    // These three start away from 0 and false, so a test that expects 0 or false proves that
    // applyProfile() wrote the outputs and did not just leave them alone.
    int m_nGold = 123;
    int m_nLives = 456;
    bool m_bDoubleLives = true;
};

TEST_F(PreparationTest, PreparePlayerDataSetsTheBattleDefaults)
{
    // The fields are first given values that differ from the defaults, so the checks below cannot
    // pass on leftovers.
    game().m_nHeroMageAttack = 7;
    game().m_nMaxMana = 99;
    game().m_nArmageddonCost = 1;
    game().m_bAchievementFirstGuilds = false;
    game().preparePlayerData();
    EXPECT_EQ(game().m_nHeroMageAttack, 4);
    EXPECT_EQ(game().m_nHeroMageAttack2, -1);
    EXPECT_EQ(game().m_nMaxMana, 0);
    EXPECT_EQ(game().m_nMana, 0);
    EXPECT_EQ(game().m_nManaRegen, 10);
    EXPECT_EQ(game().m_nManaFraction, 0);
    EXPECT_EQ(game().m_nSpellPower, 0);
    EXPECT_EQ(game().m_nArchmageAttack, 2);
    EXPECT_EQ(game().m_nArmageddonCost, 160);
    EXPECT_EQ(game().m_nMeteorShowerCost, 100);
    EXPECT_EQ(game().m_nHealingCost, 40);
    EXPECT_TRUE(game().m_bAchievementFirstGuilds);
    EXPECT_TRUE(game().m_bAchievementLevel6);
}

TEST_F(PreparationTest, ApplyProfileResetsOutputsAndKeepsAchievementFlags)
{
    // With a bare hero the three outputs must come back as 0, 0 and false, whatever the caller
    // passed in.
    game().preparePlayerData();
    game().m_bAchievementLevel6 = false;
    game().m_nSpellPower = 500;
    apply();
    EXPECT_EQ(m_nGold, 0);
    EXPECT_EQ(m_nLives, 0);
    EXPECT_FALSE(m_bDoubleLives);
    EXPECT_EQ(game().m_nSpellPower, 0);
    // preparePlayerData ran in apply(), so set the flag again and apply the profile alone.
    game().m_bAchievementLevel6 = false;
    // The achievement flags belong to preparePlayerData(); applying the profile by itself must
    // leave a cleared flag cleared and a set one set.
    game().applyProfile(&profile(), m_nGold, m_nLives, m_bDoubleLives);
    EXPECT_FALSE(game().m_bAchievementLevel6);
    EXPECT_TRUE(game().m_bAchievementFirstGuilds);
}

// Code 1 changes the lives, code 2 the gold, and 3524 only raises the doubling flag: the reported
// lives stay 5 in that case, not 10.
TEST_F(PreparationTest, GoldAndLivesFromItemsAndMorale)
{
    struct Case {
        const char* pName;
        int nMorale;
        std::vector<Effect> effects;
        int nGold;
        int nLives;
        bool bDouble;
    };
    // Morale adds half its points, rounded down, after the items' lives are clamped. Morale 5 with
    // +3 gives 3 + 2 = 5; -20 is first held at -8 and morale 4 then lifts it to -6. Clamping last
    // would give -8. Morale 1 adds nothing.
    const std::vector<Case> cases = {
        {"morale 5 and +3 gate defense", 5, {{1, DataArtifact::TARGET_NONE, 3}}, 0, 5, false},
        {"double gate defense", 5, {{1, DataArtifact::TARGET_NONE, 3}, {3524, DataArtifact::TARGET_NONE, 1}}, 0, 5, true},
        {"-60 initial gold stops at -50", 0, {{2, DataArtifact::TARGET_NONE, -60}}, -50, 0, false},
        {"-20 lives stop at -8, then morale", 4, {{1, DataArtifact::TARGET_NONE, -20}}, 0, -6, false},
        {"gold adds up", 1, {{2, DataArtifact::TARGET_NONE, 30}, {2, DataArtifact::TARGET_HERO, 15}}, 45, 0, false},
    };
    for (const Case& c : cases) {
        useHero(DataHero::GENERAL);
        hero().m_nSkills[1] = c.nMorale;
        // Each effect goes on its own item, so the sums run across slots: 30 and 15 gold from two
        // pieces make 45, though one targets nothing and the other the hero.
        for (size_t i = 0; i < c.effects.size(); ++i)
            equip(static_cast<int>(i), {c.effects[i]});
        apply();
        EXPECT_EQ(m_nGold, c.nGold) << c.pName;
        EXPECT_EQ(m_nLives, c.nLives) << c.pName;
        EXPECT_EQ(m_bDoubleLives, c.bDouble) << c.pName;
    }
}

TEST_F(PreparationTest, MageHeroWisdomAndPower)
{
    useHero(DataHero::DIDORA);
    hero().m_nSkills[7] = 10;
    hero().m_nSkills[8] = 5;
    hero().m_nSkills[0] = 9; // combat means nothing to the mage hero
    apply();
    // A mage hero without skills has 40 mana and 100 spell power, as the sums in
    // SecondPassValuesAndSpellCosts show, so the two skills together bring 28 and 35 here.
    EXPECT_EQ(game().m_nMaxMana, 68);
    EXPECT_EQ(game().m_nMana, 68);
    EXPECT_EQ(game().m_nSpellPower, 135);
    // Pins the table's own value, so that the 2200 below stands for a gain of 200.
    EXPECT_EQ(m_Base[3].m_nHP[0], 2000);
    EXPECT_EQ(type(3).m_nHP[0], 2200);
    for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k)
        EXPECT_EQ(type(3).m_nResist[k], 200) << k;
    // The game's copy of a skill that the active hero cannot use is zero, even though the record
    // holds 9.
    EXPECT_EQ(game().m_nHeroSkills[0], 0);
    EXPECT_EQ(m_nLives, 0);
}

TEST_F(PreparationTest, WarriorCombatSkillAndNoMageSkills)
{
    hero().m_nSkills[0] = 10;
    hero().m_nSkills[7] = 10;
    apply();
    // Ten points of combat add 70 percent. The product is divided last and truncated, so the
    // expectation has to use the same order of operations to match for values that are not
    // multiples of 10.
    EXPECT_EQ(type(0).m_nHP[0], m_Base[0].m_nHP[0] + m_Base[0].m_nHP[0] * 70 / 100);
    EXPECT_EQ(type(0).m_nAttack[0], m_Base[0].m_nAttack[0] + m_Base[0].m_nAttack[0] * 70 / 100);
    EXPECT_EQ(game().m_nHeroSkills[7], 0);
    EXPECT_EQ(game().m_nMaxMana, 0);
    EXPECT_EQ(game().m_nSpellPower, 0);
}

TEST_F(PreparationTest, ItemsOnUnitTypes)
{
    // +2 attack on Rangers reaches Orrin too.
    equip(0, {{2013, DataTowerType::RANGER, 2}});
    // Attack from an item is scaled by ten: a value of 2 adds 20 to the table at each level. The
    // effect names one type but lands on the pair 12 and 13, while 11 stays as it was.
    apply();
    for (int t : {12, 13})
        for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k)
            EXPECT_EQ(type(t).m_nAttack[k], m_Base[t].m_nAttack[k] + 20) << t << " " << k;
    EXPECT_EQ(type(11).m_nAttack[0], m_Base[11].m_nAttack[0]);

    // +7 movement on Warriors (speed 5) leaves 9.
    useHero(DataHero::GENERAL);
    // The cap is only reached from a known start: 5 + 7 would be 12, and 9 is the limit.
    ASSERT_EQ(m_Base[DataTowerType::WARRIOR].m_nMoveSpeed, 5);
    equip(1, {{2019, DataTowerType::WARRIOR, 7}});
    apply();
    EXPECT_EQ(type(DataTowerType::WARRIOR).m_nMoveSpeed, 9);

    // Big negative values stop at the floors of every level.
    useHero(DataHero::GENERAL);
    // One item carries all five effects, aimed at the mage type, and the pair 15 and 16 must both
    // hit the floors. HP stops at 10 and speed at 1, where the other values may fall to 0.
    equip(2, {{2013, DataTowerType::MAGE, -5000}, {2015, DataTowerType::MAGE, -5000},
              {2016, DataTowerType::MAGE, -5000}, {2024, DataTowerType::MAGE, -5000}, {2019, DataTowerType::MAGE, -20}});
    apply();
    for (int t : {15, 16}) {
        for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k) {
            EXPECT_EQ(type(t).m_nAttack[k], 0);
            EXPECT_EQ(type(t).m_nHP[k], 10);
            EXPECT_EQ(type(t).m_nArmor[k], 0);
            EXPECT_EQ(type(t).m_nResist[k], 0);
        }
        EXPECT_EQ(type(t).m_nMoveSpeed, 1);
    }

    // A recruit-cost item on a guild; never below 10.
    useHero(DataHero::GENERAL);
    // Unlike attack, a recruit cost is not scaled: -5 takes exactly 5 off level 0.
    equip(0, {{2011, DataTowerType::ARCHER, -5}});
    equip(1, {{2011, DataTowerType::MAGE, -1000}});
    apply();
    EXPECT_EQ(type(DataTowerType::ARCHER).m_nCost[0], m_Base[DataTowerType::ARCHER].m_nCost[0] - 5);
    EXPECT_EQ(type(DataTowerType::MAGE).m_nCost[0], 10);
}

TEST_F(PreparationTest, AbilityEffectsAndTheirPairedTypes)
{
    struct Case {
        int nCode;
        int nTarget;
        std::vector<int> gaining;  // types that gain the bit
        uint32_t nBit;
        bool bSecond;              // the bit is in m_nSpecial2
    };
    // A code aimed at the first type of a pair can reach the second as well: 3323 on 5 also marks
    // 6, and 3325 on 15 also marks 16. The two hero effects land on type 0.
    const std::vector<Case> cases = {
        {3021, 7, {7}, Special::RAGE, false},
        {3022, 20, {20}, Special::GREED, false},
        {3023, 11, {11}, Special::POISON, false},
        {3024, 23, {23}, Special::POISON_IMMUNITY, false},
        {3025, 14, {14}, Special::INVISIBILITY, false},
        {3026, 9, {9}, Special::GOLEM_SLAYER, false},
        {3323, 5, {5, 6}, Special::ALPHA_RAGE, false},
        {3324, 5, {5}, Special::ETERNAL_RAGE, false},
        {3325, 15, {15, 16}, Special2::VAMPIRIC, true},
        {3326, 10, {10}, Special::SPECTRAL, false},
        {3327, 24, {24}, Special2::BLOCKING, true},
        {3525, DataArtifact::TARGET_HERO, {0}, Special2::DOUBLE_TOKENS, true},
        {3526, DataArtifact::TARGET_HERO, {0}, Special2::DOUBLE_EXPERIENCE, true},
    };
    for (const Case& c : cases) {
        useHero(DataHero::GENERAL);
        equip(0, {{c.nCode, c.nTarget, 1}});
        apply();
        for (int t : c.gaining) {
            const uint32_t* pBits = c.bSecond ? type(t).m_nSpecial2 : type(t).m_nSpecial;
            for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k)
                EXPECT_NE(pBits[k] & c.nBit, 0u) << c.nCode << " type " << t << " level " << k;
        }
        // Nothing else changes: a neighbour type keeps its bits.
        const int nOther = c.gaining.back() == 24 ? 23 : c.gaining.back() + 1;
        // The neighbour is the type after the last gaining one, or 23 when that is 24. Only its
        // level 0 is compared, and the two codes that reach a pair are left out.
        if (c.nCode != 3323 && c.nCode != 3325) {
            EXPECT_EQ(type(nOther).m_nSpecial[0], m_Base[nOther].m_nSpecial[0]) << c.nCode;
            EXPECT_EQ(type(nOther).m_nSpecial2[0], m_Base[nOther].m_nSpecial2[0]) << c.nCode;
        }
    }

    // Cowardice removed, one unit then two from level 2.
    useHero(DataHero::GENERAL);
    int nCoward = -1;
    // Takes the first type from 4 up that has the bit in the table, so the test does not depend on
    // which unit that is. The assertion after it guards the index: a -1 must not reach the table.
    for (int t = 4; t < DataTowerType::TYPE_COUNT && nCoward < 0; ++t)
        if ((m_Base[t].m_nSpecial[0] & Special::COWARDICE) != 0)
            nCoward = t;
    ASSERT_GE(nCoward, 0);
    equip(0, {{3331, nCoward, 1}, {3332, DataTowerType::KNIGHT, 1}});
    apply();
    for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k)
        EXPECT_EQ(type(nCoward).m_nSpecial[k] & Special::COWARDICE, 0u);
    // The second unit arrives at index 2, and indices 0 and 1 keep a single one.
    const int16_t expected[] = {1, 1, 2, 2, 2, 2};
    for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k)
        EXPECT_EQ(type(DataTowerType::KNIGHT).m_nUnitCount[k], expected[k]);
}

TEST_F(PreparationTest, WandsAndArchmageAttackKinds)
{
    struct Case {
        int nCode;
        int nValue;
        int nQuality;
        int nHeroKind;
        int nArchmageKind;
    };
    // For 3030 and 3031 the item's quality picks the hero's attack: 3031 gives 4, 5, 6 and 7 for
    // qualities 0, 2, 3 and 5. For 3041 and 3042 the value picks the archmage's: 3041 maps 1 to 0
    // and 4 to 3, 3042 maps 1 to 4 and 4 to 7. Values outside the range, such as 5, 0 or -1, leave
    // the default 2.
    const std::vector<Case> cases = {
        {3030, 1, 3, 2, 2}, {3030, 1, 0, 0, 2}, {3030, 1, 1, 0, 2}, {3030, 1, 6, 3, 2},
        {3031, 1, 0, 4, 2}, {3031, 1, 2, 5, 2}, {3031, 1, 3, 6, 2}, {3031, 1, 5, 7, 2},
        {3039, 1, 1, 3, 2}, {3040, 1, 1, 7, 2},
        {3041, 1, 1, 4, 0}, {3041, 4, 1, 4, 3}, {3041, 5, 1, 4, 2}, {3041, 0, 1, 4, 2},
        {3042, 1, 1, 4, 4}, {3042, 4, 1, 4, 7}, {3042, -1, 1, 4, 2},
    };
    for (const Case& c : cases) {
        useHero(DataHero::DIDORA);
        equip(1, {{c.nCode, DataArtifact::TARGET_HERO, c.nValue}}, c.nQuality);
        apply();
        EXPECT_EQ(game().m_nHeroMageAttack, c.nHeroKind) << c.nCode << " q" << c.nQuality << " v" << c.nValue;
        EXPECT_EQ(game().m_nArchmageAttack, c.nArchmageKind) << c.nCode << " q" << c.nQuality << " v" << c.nValue;
    }
}

TEST_F(PreparationTest, SecondPassValuesAndSpellCosts)
{
    useHero(DataHero::DIDORA);
    equip(0, {{2021, DataArtifact::TARGET_HERO, 25}, {2022, DataArtifact::TARGET_HERO, 30},
              {2023, DataArtifact::TARGET_HERO, 5}});
    // The amounts are added to the default costs, so a negative value makes a spell cheaper: 160 -
    // 20, 40 - 10 and 100 + 15.
    equip(1, {{3328, DataArtifact::TARGET_NONE, -20}, {3329, DataArtifact::TARGET_NONE, -10},
              {3330, DataArtifact::TARGET_NONE, 15}});
    apply();
    EXPECT_EQ(game().m_nSpellPower, 125);   // 100 + 25
    EXPECT_EQ(game().m_nMaxMana, 70);       // 40 + 30
    // Current mana must equal the maximum including the item's 30, so it is filled after the
    // item's bonus is counted.
    EXPECT_EQ(game().m_nMana, 70);
    EXPECT_EQ(game().m_nManaRegen, 15);
    EXPECT_EQ(game().m_nArmageddonCost, 140);
    EXPECT_EQ(game().m_nHealingCost, 30);
    EXPECT_EQ(game().m_nMeteorShowerCost, 115);
}

TEST_F(PreparationTest, SetBonusNeedsThreePiecesInARow)
{
    const int W = DataTowerType::WARRIOR;
    struct Case {
        const char* pName;
        std::vector<int> sets; // one piece per slot, in slot order
        int nCost;
    };
    // Only an unbroken run counts, and a piece of another set restarts it. In 3, 2, 2, 2 the run
    // of three ends on the last slot and the bonus holds; in 2, 2, 2, 3 the final piece breaks a
    // run that was already complete, and the cost stays 20.
    const std::vector<Case> cases = {
        {"three of set 2", {2, 2, 2}, 10},
        {"two of set 2", {2, 2}, 20},
        {"broken by set 3", {2, 3, 2}, 20},
        {"three of set 2 after set 3", {3, 2, 2, 2}, 10},
        {"the last set counts", {2, 2, 2, 3}, 20},
    };
    ASSERT_EQ(m_Base[W].m_nCost[0], 20);
    for (const Case& c : cases) {
        useHero(DataHero::GENERAL);
        for (size_t i = 0; i < c.sets.size(); ++i)
            equip(static_cast<int>(i), {{4013, DataArtifact::TARGET_NONE, c.sets[i]}});
        apply();
        EXPECT_EQ(type(W).m_nCost[0], c.nCost) << c.pName;
    }
    useHero(DataHero::GENERAL);
    for (int i = 0; i < 3; ++i)
        equip(i, {{4013, DataArtifact::TARGET_NONE, 2}});
    apply();
    // Literal numbers for all six levels, so a change to the table's own costs shows up here too.
    // The first is the recruit cost, 20 halved.
    const int16_t upgrades[] = {10, 5, 10, 15, 20, 25};
    for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k)
        EXPECT_EQ(type(W).m_nCost[k], upgrades[k]) << k;
}

TEST_F(PreparationTest, EachSetBonus)
{
    const int infantry[] = {4, 5, 6, 7, 20, 21, 23, 24};
    for (int nSet = 0; nSet < 8; ++nSet) {
        // Sets 4 and 5 are checked through the hero's second magic attack, so they are worn by the
        // mage hero. That field defaults to -1, which makes 4 and 1 clear signs of the bonus.
        useHero(nSet == 4 || nSet == 5 ? DataHero::DIDORA : DataHero::GENERAL);
        for (int i = 0; i < 3; ++i)
            equip(i, {{4013, DataArtifact::TARGET_NONE, nSet}});
        apply();
        switch (nSet) {
        case 0:
            for (int t : infantry)
                EXPECT_NE(type(t).m_nSpecial[3] & Special::RAGE, 0u) << t;
            break;
        case 1:
            for (int t : infantry)
                EXPECT_NE(type(t).m_nSpecial2[5] & Special2::VAMPIRIC, 0u) << t;
            break;
        case 2: EXPECT_EQ(type(4).m_nCost[0], m_Base[4].m_nCost[0] / 2); break;
        // The price falls to 67 percent, truncated: a cost of 50 would become 33.
        case 3: EXPECT_EQ(type(12).m_nCost[0], m_Base[12].m_nCost[0] * 67 / 100); break;
        case 4: EXPECT_EQ(game().m_nHeroMageAttack2, 4); break;
        case 5: EXPECT_EQ(game().m_nHeroMageAttack2, 1); break;
        case 6:
            for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k)
                EXPECT_EQ(type(24).m_nHP[k], 2 * m_Base[24].m_nHP[k]) << k;
            break;
        case 7: EXPECT_NE(type(16).m_nSpecial[0] & Special::GREED, 0u); break;
        }
    }
}

TEST_F(PreparationTest, CommandersByHero)
{
    struct Case {
        int nHero;
        int nSkill;     // 3 infantry, 4 bowmen, 5 mage
        int nType;
        bool bRadius;   // the radius grows too
    };
    // The same skill favours a different type under each hero, and only two of the six pairs also
    // gain range.
    const std::vector<Case> cases = {
        {DataHero::GENERAL, 3, 7, false},  {DataHero::DIDORA, 3, 21, false},
        {DataHero::GENERAL, 4, 11, true},  {DataHero::DIDORA, 4, 14, false},
        {DataHero::GENERAL, 5, 15, false}, {DataHero::DIDORA, 5, 22, true},
    };
    for (const Case& c : cases) {
        useHero(c.nHero);
        hero().m_nSkills[c.nSkill] = 10;
        apply();
        const DataTowerType& base = m_Base[c.nType];
        for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k) {
            // Ten points add 10 percent of the base, truncated: 55 would become 55 + 5 = 60.
            EXPECT_EQ(type(c.nType).m_nAttack[k], base.m_nAttack[k] + base.m_nAttack[k] * 10 / 100) << c.nType;
            // The range bonus is a flat amount, 10 for bowmen and 20 for mages; the other pairs
            // must keep the table's radius exactly.
            const int nRadius = base.m_nRadius[k] + (c.bRadius ? (c.nSkill == 4 ? 10 : 20) : 0);
            EXPECT_EQ(type(c.nType).m_nRadius[k], nRadius) << c.nType << " level " << k;
        }
    }
}

TEST_F(PreparationTest, HeroMarksAndUnlocks)
{
    // The ultimate mark on the warrior hero opens the sixth level of his guilds.
    equip(0, {{3035, DataArtifact::TARGET_HERO, 1}});
    apply();
    EXPECT_EQ(type(4).m_nAttack[2], 2 * m_Base[4].m_nAttack[2]);
    // The extra unit belongs to type 4 alone; type 6 shares the raised level limit but not the
    // larger squad.
    EXPECT_EQ(type(4).m_nUnitCount[5], m_Base[4].m_nUnitCount[5] + 1);
    EXPECT_EQ(type(6).m_nUnitCount[5], m_Base[6].m_nUnitCount[5]);
    for (int t : {4, 5, 6, 21, 24})
        EXPECT_EQ(type(t).m_nMaxLevel, 6) << t;
    EXPECT_EQ(type(15).m_nMaxLevel, 5);

    // On the mage hero: resistance for the mages.
    useHero(DataHero::DIDORA);
    equip(0, {{3035, DataArtifact::TARGET_HERO, 1}});
    apply();
    EXPECT_EQ(type(15).m_nResist[0], m_Base[15].m_nResist[0] + 1000);
    EXPECT_EQ(type(16).m_nResist[0], m_Base[16].m_nResist[0] + 1000);
    EXPECT_EQ(type(4).m_nMaxLevel, 5);

    // Spectral doubles the hero's level-0 HP; the Halfling lord mark gives free Halflings.
    useHero(DataHero::GENERAL);
    // On the hero 3326 doubles HP, whereas AbilityEffectsAndTheirPairedTypes shows it setting an
    // ability bit when aimed at a unit type.
    equip(0, {{3326, DataArtifact::TARGET_HERO, 1}, {3036, DataArtifact::TARGET_HERO, 1}});
    apply();
    EXPECT_EQ(type(0).m_nHP[0], 2 * m_Base[0].m_nHP[0]);
    for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k)
        EXPECT_NE(type(21).m_nSpecial[k] & Special::FREE_HALFLINGS, 0u);

    // The library secret gives the Halflings Provide Poison from level 4.
    useHero(DataHero::GENERAL);
    profile().m_nGoodies[6] = 2;
    apply();
    // Index 3 is compared with the table instead of with zero, so the check holds whether or not
    // the bit is there from the start.
    EXPECT_EQ(type(21).m_nSpecial[3] & Special::PROVIDE_POISON, m_Base[21].m_nSpecial[3] & Special::PROVIDE_POISON);
    EXPECT_NE(type(21).m_nSpecial[4] & Special::PROVIDE_POISON, 0u);
    EXPECT_NE(type(21).m_nSpecial[5] & Special::PROVIDE_POISON, 0u);
    // useHero() does not touch this field, so it is cleared by hand before the next part.
    profile().m_nGoodies[6] = 0;

    // Unlocked types become available.
    for (int t = 0; t < DataTowerType::TYPE_COUNT; ++t)
        profile().m_nUnitUnlocked[t] = t == 22 ? 1 : 0;
    apply();
    EXPECT_TRUE(type(22).m_bAvailable);
    // A zero flag does not lock a type: 19 keeps whatever availability the table gives it.
    EXPECT_EQ(type(19).m_bAvailable, m_Base[19].m_bAvailable);
}

TEST_F(PreparationTest, RepeatedDisplayRunsAgreeAndTouchNothingElse)
{
    useHero(DataHero::DIDORA);
    hero().m_nSkills[5] = 6;
    hero().m_nSkills[7] = 3;
    equip(0, {{2013, DataTowerType::MAGE, 3}, {4013, DataArtifact::TARGET_NONE, 1}});
    equip(1, {{3325, DataTowerType::MAGE, 1}, {2022, DataArtifact::TARGET_HERO, 11}});
    // These are the running battle's own fields, not the fixture's outputs of the same names. They
    // are set before the first run, so none of the three preparation calls may disturb them.
    game().m_nGold = 77;
    game().m_nLives = 12;
    game().m_nScore = 900;
    game().m_nTurnCounter = 345;
    apply();
    DataTowerType first[DataTowerType::TYPE_COUNT];
    for (int t = 0; t < DataTowerType::TYPE_COUNT; ++t)
        first[t] = type(t);
    const int nMana = game().m_nMaxMana;
    for (int n = 0; n < 3; ++n) {
        // The table is reloaded each time but the defaults are not set again, so applyProfile()
        // has to start its mana sum afresh. Without the reload the +3 attack would be added once
        // more on each pass.
        game().loadTowerData();
        game().applyProfile(&profile(), m_nGold, m_nLives, m_bDoubleLives);
        for (int t = 0; t < DataTowerType::TYPE_COUNT; ++t) {
            EXPECT_EQ(std::memcmp(type(t).m_nAttack, first[t].m_nAttack, sizeof first[t].m_nAttack), 0) << t;
            EXPECT_EQ(std::memcmp(type(t).m_nHP, first[t].m_nHP, sizeof first[t].m_nHP), 0) << t;
            EXPECT_EQ(std::memcmp(type(t).m_nRadius, first[t].m_nRadius, sizeof first[t].m_nRadius), 0) << t;
            EXPECT_EQ(std::memcmp(type(t).m_nSpecial2, first[t].m_nSpecial2, sizeof first[t].m_nSpecial2), 0) << t;
        }
        EXPECT_EQ(game().m_nMaxMana, nMana);
    }
    EXPECT_EQ(game().m_nGold, 77);
    EXPECT_EQ(game().m_nLives, 12);
    EXPECT_EQ(game().m_nScore, 900);
    EXPECT_EQ(game().m_nTurnCounter, 345);
}

TEST_F(PreparationTest, DamagedProfilesPrepareWithoutStopping)
{
    struct Case {
        const char* pName;
        std::vector<Effect> effects;
        bool bLogged;
    };
    // Unused codes, targets outside the table and costs without a unit type must leave a log
    // entry. Invisibility on no target and extreme amounts must pass silently, the latter held
    // within limits: a plain sum with INT_MAX could overflow, and a wrapped result would show as a
    // negative value below.
    const std::vector<Case> cases = {
        {"unused 2012", {{2012, 4, 1}}, true},
        {"unused 2017", {{2017, 4, 1}}, true},
        {"unused 2018", {{2018, DataArtifact::TARGET_HERO, 1}}, true},
        {"unused 2020", {{2020, DataArtifact::TARGET_NONE, 1}}, true},
        {"cost on the hero", {{2011, DataArtifact::TARGET_HERO, -5}}, true},
        {"target 25", {{2013, 25, 5}}, true},
        {"target -7", {{3021, -7, 1}}, true},
        {"cost on no target", {{2011, DataArtifact::TARGET_NONE, 5}}, true},
        {"invisibility on no target", {{3025, DataArtifact::TARGET_NONE, 1}}, false},
        {"huge values", {{2013, 4, INT_MAX}, {2015, 4, INT_MAX}, {2014, 4, INT_MAX}, {2019, 4, INT_MAX},
                         {2011, 4, INT_MAX}, {2021, DataArtifact::TARGET_HERO, INT_MAX},
                         {2022, DataArtifact::TARGET_HERO, INT_MAX}, {1, DataArtifact::TARGET_NONE, INT_MAX},
                         {2, DataArtifact::TARGET_NONE, INT_MIN}}, false},
    };
    for (int nHero : {DataHero::GENERAL, DataHero::DIDORA}) {
        for (const Case& c : cases) {
            useHero(nHero);
            equip(0, c.effects);
            // The log is shared by the whole loop; an entry from the previous case would otherwise
            // count for this one.
            b.system.m_Log.clear();
            apply();
            EXPECT_EQ(!b.system.m_Log.empty(), c.bLogged) << c.pName;
            for (int t = 0; t < DataTowerType::TYPE_COUNT; ++t) {
                for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k) {
                    EXPECT_GE(type(t).m_nHP[k], 10) << c.pName;
                    EXPECT_GE(type(t).m_nRadius[k], 0) << c.pName << " type " << t;
                    EXPECT_GE(type(t).m_nCost[k], 0) << c.pName << " type " << t;
                    // The total is checked as well as the single costs, since adding up several
                    // huge levels can overflow even when each one fits.
                    EXPECT_GE(type(t).m_nTotalCost[k], 0) << c.pName << " type " << t;
                }
            }
            EXPECT_GE(game().m_nMaxMana, 0) << c.pName;
        }
    }

    // Skills near INT_MAX, from the record and from items, in both heroes.
    for (int nHero : {DataHero::GENERAL, DataHero::DIDORA}) {
        useHero(nHero);
        // One point more still fits in an int and two do not, so the items' INT_MAX on top tests
        // the addition itself. The two marks then add their own bonuses to the already extreme
        // results.
        for (int& s : hero().m_nSkills)
            s = INT_MAX - 1;
        equip(0, {{1012, DataArtifact::TARGET_HERO, INT_MAX}, {1004, DataArtifact::TARGET_HERO, INT_MAX},
                  {1007, DataArtifact::TARGET_HERO, INT_MAX}, {3326, DataArtifact::TARGET_HERO, 1},
                  {3035, DataArtifact::TARGET_HERO, 1}});
        apply();
        // Mana must stay positive for the mage hero and exactly absent for the warrior, whose mage
        // skills are ignored however large they are.
        EXPECT_EQ(game().m_nMaxMana > 0, nHero == DataHero::DIDORA);
        EXPECT_GE(game().m_nSpellPower, 0);
        EXPECT_GE(m_nLives, 0);
        for (int t = 0; t < DataTowerType::TYPE_COUNT; ++t)
            for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k) {
                EXPECT_GE(type(t).m_nHP[k], 10) << t;
                EXPECT_GE(type(t).m_nAttack[k], 0) << t;
                EXPECT_GE(type(t).m_nRadius[k], 0) << t;
            }
    }
}

} // namespace
