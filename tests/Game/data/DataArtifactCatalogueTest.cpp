// The item catalogue: base items by group, the enhancement chain and the purchasable items.
#include "model/DataArtifact.h"
#include "DataArtifactTestSupport.h"
#include "model/DataArtifactCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace cat = DataArtifactCatalogue;

namespace {

// Tallies the catalogue per group and compares the tallies with fixed facts, so adding an item or
// changing a threshold at the edge of its group's range has to be matched here.
TEST(DataArtifactCatalogue, HoldsTheBaseItemsOfEachGroupWithinTheirThresholds)
{
    struct GroupFacts {
        int nCount;
        int nLowest;
        int nHighest;
    };
    // The lowest and highest thresholds bound the draw weights of a group. A weight is 1000 minus
    // the threshold, so General items run from 701 for 299 down to 11 for 989.
    std::map<cat::Group, GroupFacts> expected = {
        {cat::Group::General, {46, 299, 989}},
        {cat::Group::Advanced, {33, 899, 997}},
        {cat::Group::Mage, {34, 499, 996}},
        {cat::Group::Potions, {4, 499, 989}},
    };
    std::map<cat::Group, GroupFacts> found;
    for (const cat::BaseItem& item : cat::baseItems()) {
        // try_emplace inserts the starting tally only for a group not seen before and otherwise
        // returns the existing one. Starting at 1000 and 0 lets the first item's threshold replace
        // both limits.
        GroupFacts& f = found.try_emplace(item.eGroup, GroupFacts{0, 1000, 0}).first->second;
        ++f.nCount;
        f.nLowest = std::min(f.nLowest, item.nThreshold);
        f.nHighest = std::max(f.nHighest, item.nThreshold);
        // Mage items are limited to users 4, the same value the Didora packs carry in the
        // purchasable item test.
        if (item.eGroup == cat::Group::Mage) {
            EXPECT_EQ(item.nUsers, 4) << item.sName;
        }
        EXPECT_GE(item.nSlot, 0);
        EXPECT_LE(item.nSlot, 3);
        EXPECT_GT(item.nValue, 0) << item.sName;
        // An item stores its icon relative to ICON_SPRITE_BASE, so the sum is what has to stay
        // inside the sprite range.
        EXPECT_LT(item.nIcon + DataArtifact::ICON_SPRITE_BASE, DataArtifact::SPRITE_COUNT);
    }
    // 46 + 33 + 34 + 4 = 117. The loop below looks only at the four expected groups, so this total
    // is what would reveal an item filed under any other.
    EXPECT_EQ(cat::baseItems().size(), 117u);
    for (const auto& [group, facts] : expected) {
        // If a group has no items, the index operator creates a zeroed entry, and the count then
        // fails as an ordinary mismatch.
        EXPECT_EQ(found[group].nCount, facts.nCount);
        EXPECT_EQ(found[group].nLowest, facts.nLowest);
        EXPECT_EQ(found[group].nHighest, facts.nHighest);
    }
}

TEST(DataArtifactCatalogue, NamesAnItemForEveryDrawNumberExceptTheGaps)
{
    // Draw numbers run from 0 to 149. These 7 and the 26 from 124 on name nothing, which leaves
    // 150 - 33 = 117, the size of the catalogue.
    std::set<int> gaps = {45, 46, 47, 48, 49, 59, 89};
    for (int k = 124; k < 150; ++k)
        gaps.insert(k);
    // Begins and ends one step outside the range, so that -1 and 150 are also shown to give null.
    for (int k = -1; k <= 150; ++k) {
        bool bNamed = cat::baseItemByDraw(k) != nullptr;
        bool bExpected = k >= 0 && k < 150 && !gaps.count(k);
        EXPECT_EQ(bNamed, bExpected) << "draw " << k;
        if (bNamed) {
            // The item found must carry the number it was asked for, which catches a lookup that
            // returns a neighbouring row.
            EXPECT_EQ(cat::baseItemByDraw(k)->nDraw, k);
        }
    }
}

// One expected catalogue row. The effects list holds just the real effects, without the zero code
// that can end the catalogue's own array.
struct TellingRow {
    int nDraw;
    const char* sName;
    int nSlot, nIcon, nValue, nUsers, nThreshold;
    std::vector<cat::Effect> effects;
};

// Looks rows up by draw number, because names repeat: 37 and 38 are both "Cloak of Invisibility"
// with different values and thresholds, and 60 and 61 are both "Overlord's Helm".
TEST(DataArtifactCatalogue, TellingRowsMatchTheirFixedValues)
{
    const std::vector<TellingRow> rows = {
        {0, "Cap", 0, 2, 2, 15, 599, {{2016, H, 1}}},
        {7, "Crown", 0, 3, 40, 15, 949, {{1007, H, 5}, {1008, H, 5}, {1010, H, 5}}},
        {10, "Iron Shortsword", 1, 6, 2, 3, 299, {{2013, H, 5}}},
        {19, "War Axe", 1, 5, 30, 1, 949, {{2013, H, 70}, {2019, H, -1}, {1004, H, 2}, {1006, H, 2}}},
        {21, "Leatherskin", 2, 12, 5, 15, 399, {{2016, H, 7}}},
        {28, "Adamantium Breastplate", 2, 8, 80, 3, 989, {{2016, H, 40}}},
        {29, "Iron Ring", 3, 14, 1, 15, 299, {}},
        {36, "Endless Purse of Gold", 3, 18, 17, 15, 949, {{2, N, 10}}},
        {37, "Cloak of Invisibility", 2, 19, 5, 15, 949, {{3025, N, 0}}},
        {38, "Cloak of Invisibility", 2, 19, 1, 15, 989, {{3025, H, 0}}},
        {39, "Vahn's Amulet", 3, 20, 33, 15, 989, {{2015, H, 1000}}},
        {40, "Juleck's Amulet", 3, 22, 22, 15, 989, {{2015, H, 600}}},
        {41, "Elixir of Forgetfulness", 3, 28, 50, 15, 899, {{3027, N, 0}}},
        {42, "Elixir of Humility", 3, 27, 60, 15, 969, {{3028, N, 0}}},
        {43, "Healing Potion", 3, 24, 5, 15, 499, {{3029, N, 0}}},
        {44, "Tahl Asel", 1, 29, 140, 1, 989, {{2013, H, 120}, {3026, H, 0}}},
        {52, "Captain's Cap", 0, 30, 8, 11, 989, {{2016, H, 4}, {1004, H, 1}}},
        {56, "Devil's Helm", 0, 33, 666, 3, 995,
         {{2016, H, 66}, {2013, H, 66}, {1003, H, 16}, {1004, H, -6}, {1006, H, 16}, {3021, H, 0}, {3023, H, 0}, {3022, H, 0}}},
        {60, "Overlord's Helm", 0, 32, 750, 3, 996,
         {{2016, H, 80}, {1003, H, 10}, {1004, H, 10}, {1007, H, 10}, {1008, H, 10}, {1010, H, 10}}},
        {61, "Overlord's Helm", 0, 32, 600, 3, 997,
         {{2016, H, 80}, {1003, H, 10}, {1004, H, 10}, {1007, H, 10}, {1008, H, 10}, {1010, H, 10}}},
        {77, "Adamantium Greatsword", 1, 38, 160, 1, 995, {{2013, H, 130}, {2019, H, -2}}},
        {79, "Orb of Healing", 3, 42, 10, 4, 799, {{3032, N, 100}, {2022, H, 10}}},
        {88, "Tiara", 0, 49, 10, 4, 699, {{2021, H, 30}}},
        {91, "Lightning Wand", 1, 55, 24, 4, 599, {{3030, N, 0}, {2013, H, 55}}},
        {95, "Ice Wand", 1, 54, 18, 4, 599, {{3031, N, 0}, {2013, H, 30}}},
        {104, "Leather Mantle", 2, 61, 4, 4, 499, {{2022, H, 6}}},
        {110, "Coronet of the Supreme Magi", 0, 52, 680, 4, 996,
         {{2021, H, 280}, {1012, H, 10}, {1013, H, 10}, {1007, H, 10}, {1008, H, 10}, {1010, H, 10}}},
        {117, "Dragon Hide Mantle", 2, 61, 4, 4, 899, {{2022, H, 6}, {2013, H, 20}}},
        {120, "Orb of Meteor Shower", 3, 42, 30, 4, 939, {{3037, N, 20}, {2022, H, 10}}},
        {123, "Talisman of Armageddon", 3, 46, 40, 4, 899, {{3034, N, 80}, {2021, H, 20}}},
    };
    for (const TellingRow& row : rows) {
        SCOPED_TRACE(row.sName);
        const cat::BaseItem* p = cat::baseItemByDraw(row.nDraw);
        // Stops the test before the pointer is used if the draw number names nothing.
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->sName, row.sName);
        EXPECT_EQ(p->nSlot, row.nSlot);
        EXPECT_EQ(p->nIcon, row.nIcon);
        EXPECT_EQ(p->nValue, row.nValue);
        EXPECT_EQ(p->nUsers, row.nUsers);
        EXPECT_EQ(p->nThreshold, row.nThreshold);
        size_t n = 0;
        // Counts effects up to the first zero code. The bound is tested first, so an item that
        // fills the whole array, with no zero code at its end, is not read past it.
        while (n < std::size(p->effects) && p->effects[n].nCode != 0)
            ++n;
        // The counts must agree before the loop starts, because n also bounds the reads from
        // row.effects.
        ASSERT_EQ(n, row.effects.size());
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(p->effects[i].nCode, row.effects[i].nCode);
            EXPECT_EQ(p->effects[i].nTarget, row.effects[i].nTarget);
            EXPECT_EQ(p->effects[i].nValue, row.effects[i].nValue);
        }
    }
}

// An item is unique when its sUnique is set. Adding or losing such a mark changes the collected
// list and fails the comparison.
TEST(DataArtifactCatalogue, OnlyTheListedItemsAreUnique)
{
    // A multiset keeps both cloaks, which share a name. A plain set would hide it if one of them
    // lost its mark.
    std::multiset<std::string> unique;
    for (const cat::BaseItem& item : cat::baseItems())
        if (item.sUnique != nullptr)
            unique.insert(item.sName);
    std::multiset<std::string> expected = {"Cloak of Invisibility", "Cloak of Invisibility", "Vahn's Amulet",
                                           "Juleck's Amulet", "Elixir of Forgetfulness", "Elixir of Humility",
                                           "Tahl Asel"};
    EXPECT_EQ(unique, expected);
}

// The chain has its own order, separate from the draw numbers, and chainIndexOfDraw translates
// from one to the other. The test fixes the size, both ends, the translation in both directions
// and the draw numbers that name no enhancement.
TEST(DataArtifactCatalogue, ChainHoldsEveryEnhancementOnceInItsOrder)
{
    auto chain = cat::enhancementChain();
    // Has to stop the test on a wrong size, since front and back may not be called on an empty
    // chain.
    ASSERT_EQ(chain.size(), 146u);
    EXPECT_EQ(chain.front().nDraw, 0);
    EXPECT_EQ(chain.back().nDraw, 87);
    std::set<std::string> words;
    for (size_t i = 0; i < chain.size(); ++i) {
        words.insert(chain[i].sWord);
        // Going from position to draw number and back must give the same position, so no two
        // entries can share a draw number.
        EXPECT_EQ(cat::chainIndexOfDraw(chain[i].nDraw), static_cast<int>(i));
    }
    // As many different words as entries, so no word occurs twice in the chain.
    EXPECT_EQ(words.size(), 146u);

    // These 12, the 12 from 88 to 99 and the 30 from 170 to 199 are empty: 200 - 54 = 146, the
    // length of the chain.
    std::set<int> empty = {12, 13, 14, 15, 28, 29, 30, 31, 36, 104, 108, 119};
    for (int k = 88; k <= 99; ++k)
        empty.insert(k);
    for (int k = 170; k < 200; ++k)
        empty.insert(k);
    // An empty draw number must give a negative index and any other a valid one. Both directions
    // are covered by comparing the two conditions.
    for (int k = 0; k < 200; ++k)
        EXPECT_EQ(cat::chainIndexOfDraw(k) < 0, empty.count(k) == 1) << "draw " << k;
}

// Describes an enhancement by its conditions and its first effect. Further effects are left to the
// skill prefix test.
struct EnhancementRow {
    int nDraw;
    const char* sWord;
    bool bPrefix;
    int nDelta, nMask, nUsers;
    bool bGuard;
    cat::EffectOp eOp;
    int nCode, nTarget, nValue;
};

TEST(DataArtifactCatalogue, EnhancementsCarryTheirRoleAndEffect)
{
    const cat::EffectOp A = cat::EffectOp::Add;
    const cat::EffectOp S = cat::EffectOp::Special;
    // In nMask the bit 1 << slot allows a slot: "Knight's" has 2 and fits only slot 1, the
    // weapons, "the Basilisk" has 8 for slot 3, and 15 allows all four.
    const std::vector<EnhancementRow> rows = {
        {0, "Defender", true, 5, 15, 0, false, A, 1, N, 1},
        {1, "Clumsy", true, -5, 6, 0, false, A, 1, N, -1},
        {100, "the Archangel", false, 25, 8, 0, true, A, 1, N, 3},
        {7, "Titan", false, 15, 15, 1, false, A, 1003, H, 2},
        {124, "the Phoenix", false, 25, 8, 4, true, A, 1011, H, 3},
        {46, "the Mammoth", false, 7, 15, 0, false, A, 2015, H, 25},
        {47, "the Collossus", false, 15, 15, 1, false, A, 2015, H, 50},
        {112, "the Basilisk", false, 25, 8, 1, true, A, 2016, H, 15},
        {168, "the Force", false, 15, 15, 4, false, A, 2024, H, 10},
        {169, "the Serpent", false, 25, 8, 4, true, A, 2016, H, 15},
        {156, "the Oracle", false, 25, 8, 4, true, A, 2014, H, 10},
        {101, "the Leprechaun", false, 25, 8, 0, true, A, 2, N, 2},
        {37, "Knight's", true, 8, 2, 1, false, A, 1003, H, 1},
        {151, "Willpower", false, 7, 7, 4, false, A, 2023, H, 5},
        {52, "Bulky", true, -5, 7, 0, false, A, 2019, H, -1},
        {57, "Avarice", false, 7, 9, 1, false, S, 3022, H, 0},
        {68, "the Cure", false, 15, 15, 0, false, S, 3024, 4, 0},
        {114, "Merciless", true, 25, 8, 0, true, A, 2013, 5, 5},
        {164, "the Troll", false, 10, 15, 0, true, A, 2015, 15, 20},
    };
    for (const EnhancementRow& row : rows) {
        SCOPED_TRACE(row.sWord);
        int nPos = cat::chainIndexOfDraw(row.nDraw);
        // A negative position must not get past this line, because the cast to size_t would turn
        // it into a huge index.
        ASSERT_GE(nPos, 0);
        const cat::Enhancement& e = cat::enhancementChain()[static_cast<size_t>(nPos)];
        EXPECT_STREQ(e.sWord, row.sWord);
        EXPECT_EQ(e.bPrefix, row.bPrefix);
        EXPECT_EQ(e.nValueDelta, row.nDelta);
        EXPECT_EQ(e.nSlotMask, row.nMask);
        EXPECT_EQ(e.nUsers, row.nUsers);
        EXPECT_EQ(e.bTierGuard, row.bGuard);
        // Guarantees that effects[0] is a real entry before it is read.
        ASSERT_GE(e.nEffectCount, 1);
        EXPECT_EQ(e.effects[0].eOp, row.eOp);
        EXPECT_EQ(e.effects[0].nCode, row.nCode);
        EXPECT_EQ(e.effects[0].nTarget, row.nTarget);
        // The amount is compared for added effects only. For Special ones the code and target are
        // what this test fixes.
        if (row.eOp == A) {
            EXPECT_EQ(e.effects[0].nValue, row.nValue);
        }
    }
}

// Checks enhancements with more than one effect, draw 39 with three skills and draw 158 with two,
// including the order in which the effects are stored.
TEST(DataArtifactCatalogue, SkillPrefixesAddOneToThreeSkills)
{
    // The reference outlives the object returned by enhancementChain, so the chain must refer to
    // entries in lasting storage and not hold copies of them.
    const cat::Enhancement& king = cat::enhancementChain()[static_cast<size_t>(cat::chainIndexOfDraw(39))];
    // Stops before effects[2] is read if the entry has fewer effects.
    ASSERT_EQ(king.nEffectCount, 3);
    EXPECT_EQ(king.effects[0].nCode, 1003);
    EXPECT_EQ(king.effects[1].nCode, 1004);
    EXPECT_EQ(king.effects[2].nCode, 1006);
    const cat::Enhancement& master = cat::enhancementChain()[static_cast<size_t>(cat::chainIndexOfDraw(158))];
    ASSERT_EQ(master.nEffectCount, 2);
    EXPECT_EQ(master.effects[0].nCode, 1011);
    EXPECT_EQ(master.effects[1].nCode, 1012);
}

TEST(DataArtifactCatalogue, PurchasableItemsAreRegularExtrasWithOneEffect)
{
    // The position in this list is the number passed to createIAPItem, so the order matters as
    // much as the names.
    const char* const kNames[] = {"General Red Pack", "General Blue Pack", "General Guardian Pack",
                                  "General Destroyer Pack", "Didora Red Pack", "Didora Blue Pack",
                                  "Didora Industrious Pack", "Didora Avarice Pack", "Book of War", "Golden Goose",
                                  "Imperial Seal", "Archangel Statue", "Token Pack Silver", "Token Pack Gold",
                                  "Token Pack Platinum", "Token Pack Diamond"};
    for (int n = 0; n < 16; ++n) {
        DataArtifact item;
        ASSERT_TRUE(item.createIAPItem(n));
        EXPECT_STREQ(item.m_strName.getText(), kNames[n]);
        EXPECT_EQ(item.m_nSlot, 3);
        EXPECT_EQ(item.m_nQuality, DataArtifact::QUALITY_REGULAR);
        EXPECT_EQ(item.m_nRank, DataArtifact::RANK_COMMON);
        // The four token packs, 12 to 15, carry -3 and the others -2, so no purchasable item has
        // an ordinary positive value.
        EXPECT_EQ(item.m_nValue, n >= 12 ? -3 : -2);
        // The General packs 0 to 3 have users 1, the Didora packs 4 to 7 have users 4, and the
        // remaining items have 15.
        EXPECT_EQ(item.m_nUsers, n < 4 ? 1 : n < 8 ? 4 : 15);
        EXPECT_NE(item.m_nEffectTypes[0], 0);
        // A zero type in the second place, after a non-zero one in the first, shows that the item
        // has exactly one effect.
        EXPECT_EQ(item.m_nEffectTypes[1], 0);
    }
    DataArtifact outside;
    // 16 is the first number past the list. The call must report failure and leave the item empty,
    // not half filled.
    EXPECT_FALSE(outside.createIAPItem(16));
    EXPECT_TRUE(outside.isEmpty());
}

} // namespace
