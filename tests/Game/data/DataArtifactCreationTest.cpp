// Random item creation: base item draws by shop and tier, the enhancement chain walk, quality and rank.
#include "BXBuffer.h"
#include "model/DataArtifact.h"
#include "model/DataArtifactCatalogue.h"
#include "DataArtifactTestSupport.h"
#include "model/DataProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace cat = DataArtifactCatalogue;

namespace {

// Turns an item into the bytes persistData writes, so that two items can be compared in everything
// that is saved without listing the fields.
std::vector<uint8_t> recordOf(DataArtifact& item)
{
    BXBuffer out;
    item.persistData(out, false);
    // The bytes are copied into the returned vector, because the buffer is destroyed when the
    // function ends.
    return {out.getData(), out.getData() + out.getSize()};
}

// A count drawn with probability p out of n lies within five standard deviations.
void expectFrequency(int nCount, int nTotal, double p, const std::string& what)
{
    // Mean and deviation of a binomial count. For 20000 draws at p = 0.5 they are 10000 and about
    // 70.7, so the count may be off by about 355. The extra 1 keeps some margin when p is 0 or 1
    // and the deviation vanishes.
    double mean = nTotal * p;
    double sigma = std::sqrt(nTotal * p * (1 - p));
    EXPECT_NEAR(nCount, mean, 5 * sigma + 1) << what;
}

// Weights by rank and, below, by quality. Each table adds up to 128, the bound setQuality draws
// against, so a weight of 70 means 70 chances in 128.
const int kShopRanks[6] = {70, 10, 24, 12, 8, 4};
const int kShopQualities[7] = {10, 60, 26, 16, 8, 5, 3};

TEST(DataArtifactCreation, AFixedSeedGivesTheSameItems)
{
    // Builds a stock from a fresh profile and a fresh generator on each call, so the seed is the
    // only thing that can differ between two stocks.
    auto makeStock = [](uint32_t nSeed) {
        DataProfile profile;
        profile.reset();
        SeededRandom random(nSeed);
        std::vector<std::vector<uint8_t>> stock;
        for (int i = 0; i < 40; ++i) {
            DataArtifact item;
            bool bPriceLimited = false;
            // The first argument, shop and tier all follow i, which gives four combinations that
            // repeat every four items, ten times each in a stock. The -1 leaves the slot open.
            EXPECT_TRUE(item.createItem(i % 4, i % 2, (i / 2) % 2, kShopRanks, kShopQualities, bPriceLimited, -1,
                                        &profile, random));
            stock.push_back(recordOf(item));
        }
        return stock;
    };
    auto first = makeStock(20260101);
    EXPECT_EQ(first, makeStock(20260101));
    // Guards against a generator that is ignored: without this, items that never vary would pass
    // the comparison above.
    EXPECT_NE(first, makeStock(7));
}

// Runs the whole creation path 400 times, 100 for each pairing of shop and tier, and checks the
// rules that hold whatever is drawn.
TEST(DataArtifactCreation, EveryCreatedItemIsValidAndHasAnEffect)
{
    DataProfile profile;
    profile.reset();
    SeededRandom random(99);
    for (int i = 0; i < 400; ++i) {
        DataArtifact item;
        bool bPriceLimited = false;
        int nShop = i % 2;
        int nTier = (i / 2) % 2;
        ASSERT_TRUE(item.createItem(i % 4, nShop, nTier, kShopRanks, kShopQualities, bPriceLimited, -1, &profile,
                                    random));
        EXPECT_TRUE(item.isValid()) << item.m_strName.getText();
        EXPECT_TRUE(item.hasEffect()) << item.m_strName.getText();
        EXPECT_GE(item.m_nValue, 1);
        // One suffix at most, since the name has room for a single "of ..." part.
        EXPECT_LE(item.m_nSuffixCount, 1);
        // At tier 0 nothing above Superior and no rank above Exceptional.
        if (nTier == 0) {
            EXPECT_LE(item.m_nQuality, 2) << item.m_strName.getText();
            EXPECT_LE(item.m_nRank, 2) << item.m_strName.getText();
        }
    }
}

// Draws 600 base items and reports which catalogue groups they came from. The seed depends on shop
// and tier alone, so a call always repeats the same draws.
std::set<cat::Group> groupsDrawn(int nShop, int nTier, int nSlot = -1, const DataProfile* pProfile = nullptr)
{
    SeededRandom random(static_cast<uint32_t>(nShop * 10 + nTier + 1));
    std::set<cat::Group> groups;
    for (int i = 0; i < 600; ++i) {
        DataArtifact item;
        // Starts at -1 so that the comparison below shows createBaseItem has filled it in with the
        // tier of the group it drew from.
        int nEnhancementTier = -1;
        bool bPriceLimited = false;
        EXPECT_TRUE(item.createBaseItem(nShop, nTier, nEnhancementTier, bPriceLimited, nSlot, pProfile, random));
        for (const cat::BaseItem& base : cat::baseItems()) {
            // An item does not record its group, so it is found again by name and value. The name
            // alone is not enough where rows share one, such as the two Overlord's Helms at 750
            // and 600.
            if (std::strcmp(base.sName, item.m_strName.getText()) == 0 && base.nValue == item.m_nValue) {
                groups.insert(base.eGroup);
                EXPECT_EQ(nEnhancementTier, cat::groupEnhancementTier(base.eGroup));
            }
        }
        if (nSlot >= 0) {
            EXPECT_EQ(item.m_nSlot, nSlot);
        }
    }
    return groups;
}

// Compares complete sets, so a group that should be absent fails just as a missing one does. Shop
// 1 switches from Potions to Mage with the tier, while shop 0 keeps General and adds Advanced.
TEST(DataArtifactCreation, ShopAndTierChooseTheStock)
{
    using G = cat::Group;
    EXPECT_EQ(groupsDrawn(0, 0), (std::set<G>{G::General}));
    EXPECT_EQ(groupsDrawn(1, 0), (std::set<G>{G::Potions}));
    EXPECT_EQ(groupsDrawn(1, 1), (std::set<G>{G::Mage}));
    EXPECT_EQ(groupsDrawn(0, 1), (std::set<G>{G::General, G::Advanced}));
    // Asking for slot 3 must still reach both groups, and groupsDrawn also checks that each item
    // has that slot.
    EXPECT_EQ(groupsDrawn(0, 1, 3), (std::set<G>{G::General, G::Advanced}));
}

TEST(DataArtifactCreation, BaseItemsAreDrawnByTheirThresholdWeights)
{
    // The four potions and relics: weights 1000 - T = 101, 31, 501 and 11.
    SeededRandom random(5);
    std::map<std::string, int> counts;
    const int nTotal = 20000;
    for (int i = 0; i < nTotal; ++i) {
        DataArtifact item;
        int nEnhancementTier = 0;
        bool bPriceLimited = true;
        // The null profile means no owned items are known, so the unique ones stay drawable and
        // the weights remain the same for all 20000 draws.
        item.createBaseItem(1, 0, nEnhancementTier, bPriceLimited, -1, nullptr, random);
        ++counts[item.m_strName.getText()];
        // Drawing Tahl Asel clears the price limit flag. The other three leave it as it was passed
        // in, which is why it is set to true before each draw.
        EXPECT_EQ(bPriceLimited, item.m_strName.contains("Tahl Asel") ? false : true);
    }
    // The total is 644, so the Healing Potion should come up about 20000 x 501 / 644 = 15559 times
    // and Tahl Asel about 342 times.
    const double sum = 101 + 31 + 501 + 11;
    expectFrequency(counts["Elixir of Forgetfulness"], nTotal, 101 / sum, "Forgetfulness");
    expectFrequency(counts["Elixir of Humility"], nTotal, 31 / sum, "Humility");
    expectFrequency(counts["Healing Potion"], nTotal, 501 / sum, "Healing Potion");
    expectFrequency(counts["Tahl Asel"], nTotal, 11 / sum, "Tahl Asel");
}

// Unique items the player already holds must be left out, whether they lie in the inventory or are
// worn by a hero. One item is placed in each.
TEST(DataArtifactCreation, OwnedUniqueItemsAreNotDrawnAgain)
{
    DataProfile profile;
    profile.reset();
    // The stored name carries a quality word, so the owned item has to be recognised inside a
    // longer name. This one cloak must rule out both catalogue rows of that name.
    profile.m_Inventory[2].set(2, "Superior Cloak of Invisibility", 19, 5, 15);
    profile.m_Heroes[0].m_Items[4].set(3, "Vahn's Amulet", 20, 33, 15);
    SeededRandom random(11);
    for (int i = 0; i < 3000; ++i) {
        DataArtifact item;
        int nEnhancementTier = 0;
        bool bPriceLimited = true;
        item.createBaseItem(0, 0, nEnhancementTier, bPriceLimited, -1, &profile, random);
        EXPECT_FALSE(item.m_strName.contains("Invisibility"));
        EXPECT_FALSE(item.m_strName.contains("Vahn's Amulet"));
    }
}

// Covers two ways to have nothing to draw: a tier for which the shop has no stock, and a slot that
// no item of the stock fits.
TEST(DataArtifactCreation, AStockThatCanHoldNoItemFailsInsteadOfDrawingForever)
{
    SeededRandom random(1);
    DataArtifact item;
    int nEnhancementTier = 0;
    bool bPriceLimited = true;
    EXPECT_FALSE(item.createBaseItem(1, 2, nEnhancementTier, bPriceLimited, -1, nullptr, random));
    EXPECT_FALSE(item.createBaseItem(1, 0, nEnhancementTier, bPriceLimited, 0, nullptr, random));   // no potion helmet
    EXPECT_TRUE(item.isEmpty());
    // No number was asked for, so the empty stock is recognised before the first draw and not by
    // giving up after many.
    EXPECT_EQ(random.m_nDraws, 0);
}

// The Iron Ring has no effect in the catalogue. With slot 3 requested in shop 0 at tier 0, the
// finished items are limited to those that have one, the purses and amulets.
TEST(DataArtifactCreation, PlainExtrasOnlyComeOutWithAnEffect)
{
    SeededRandom random(3);
    for (int i = 0; i < 200; ++i) {
        DataArtifact item;
        bool bPriceLimited = false;
        ASSERT_TRUE(item.createItem(0, 0, 0, kShopRanks, kShopQualities, bPriceLimited, 3, nullptr, random));
        EXPECT_TRUE(item.hasEffect()) << item.m_strName.getText();
        EXPECT_TRUE(item.m_strName.contains("Purse") || item.m_strName.contains("Amulet")) << item.m_strName.getText();
    }
}

// An empty draw number costs a draw but not the enhancement: the method asks again until it gets a
// number that names one.
TEST(DataArtifactCreation, EmptyEnhancementDrawsAreDrawnAgain)
{
    DataArtifact cap = plainItem(0, "Cap", 2);
    // 12 and 170 are empty in the enhancement table, and 0 is "Defender", which fits any slot.
    ScriptedRandom random({12, 170, 0});
    ASSERT_TRUE(cap.addRandomEnhancement(0, random));
    EXPECT_STREQ(cap.m_strName.getText(), "Defender Cap");
    // The base value 2 plus the 5 that "Defender" adds.
    EXPECT_EQ(cap.m_nValue, 7);
    EXPECT_EQ(cap.m_nEffectTypes[0], 1);
    EXPECT_EQ(cap.m_nEffectValues[0], 1);
    // Each attempt asks for a number below 200, the full range of draw numbers, and there are
    // exactly three attempts.
    EXPECT_EQ(random.m_Asked, (std::vector<int>{200, 200, 200}));
}

TEST(DataArtifactCreation, ARestrictionNarrowsTheUsersEvenWhenTheAttemptFails)
{
    // "Knight's" and its followers fit only weapons; "Apprentice's" wants Didora and ends the attempt.
    DataArtifact cap = plainItem(0, "Cap", 2, 15);
    ScriptedRandom random({37, 0});
    ASSERT_TRUE(cap.addRandomEnhancement(0, random));
    // "Knight's" has users 1, so 15 is cut down to 1 even though its weapon slot does not suit a
    // cap. The narrowing stays when the next attempt succeeds with "Defender".
    EXPECT_EQ(cap.m_nUsers, 1);
    EXPECT_STREQ(cap.m_strName.getText(), "Defender Cap");
    // Moving from "Knight's" to its followers takes no random number. The second draw is the new
    // attempt after the first one ended.
    EXPECT_EQ(random.m_Asked.size(), 2u);
}

// The same guarded entry is tried at tier 0 and at tier 1. Checking the guard before the users is
// what keeps a refused item open to everybody.
TEST(DataArtifactCreation, ATierGuardEndsTheAttemptBeforeItsRestriction)
{
    DataArtifact ring = plainItem(3, "Iron Ring", 1, 15);
    ScriptedRandom random({112, 0});   // "the Basilisk": advanced, General only
    ASSERT_TRUE(ring.addRandomEnhancement(0, random));
    // Still 15: if the users were narrowed before the guard was checked, this would be 1.
    EXPECT_EQ(ring.m_nUsers, 15);
    EXPECT_STREQ(ring.m_strName.getText(), "Defender Iron Ring");

    DataArtifact advancedRing = plainItem(3, "Iron Ring", 1, 15);
    ScriptedRandom advanced({112});
    ASSERT_TRUE(advancedRing.addRandomEnhancement(1, advanced));
    // At tier 1 the guard lets the entry through and its restriction applies, which leaves 1 of
    // the 15.
    EXPECT_EQ(advancedRing.m_nUsers, 1);
    EXPECT_STREQ(advancedRing.m_strName.getText(), "Iron Ring of the Basilisk");
    EXPECT_EQ(advancedRing.m_nEffectTypes[0], 2016);
    EXPECT_EQ(advancedRing.m_nEffectValues[0], 15);
}

TEST(DataArtifactCreation, AFailedEntryPassesOnAlongTheChain)
{
    // The item has a suffix, so "Guardian" fails; the chain moves on to "the Archangel" (a suffix
    // too), then to "the Leprechaun" (a suffix), then to "Might", which fits.
    DataArtifact cap = plainItem(0, "Cap", 2, 15);
    // Takes the suffix place in advance, so that further suffixes are refused and a prefix still
    // fits.
    ASSERT_TRUE(cap.addEnhancement("the Bear", 7, 15, false));
    // 3 is the draw number of "Guardian", where the walk along the chain begins.
    ScriptedRandom random({3});
    ASSERT_TRUE(cap.addRandomEnhancement(1, random));
    EXPECT_STREQ(cap.m_strName.getText(), "Might Cap of the Bear");
    EXPECT_EQ(cap.m_nUsers, 1);
}

// Works the scaling through with scripted numbers, so the rounding and the order of the draws are
// both fixed.
TEST(DataArtifactCreation, QualityScalesEffectsAndValueByItsFactors)
{
    // With all 128 chances on one entry, any number drawn selects it: quality 3 here and rank 0 in
    // the table below.
    const int kElite[7] = {0, 0, 0, 128, 0, 0, 0};
    const int kCommon[6] = {128, 0, 0, 0, 0, 0};
    DataArtifact item = plainItem(1, "Sword", 10);
    item.addEffect(2013, H, 10);
    item.addEffect(1004, H, -6);
    // The two fives pick from the weight tables, 150 and 0 are the spreads of the two effects, and
    // the last 0 is the price spread.
    ScriptedRandom random({5, 5, 150, 0, 0});
    item.setQuality(1, kCommon, kElite, random);
    EXPECT_STREQ(item.m_strName.getText(), "Elite Sword");
    EXPECT_EQ(item.m_nEffectValues[0], 32);    // (10 x 300 + 50 + 150) / 100
    // Integer division gives -1750 / 100 = -17, whereas rounding down would give -18.
    EXPECT_EQ(item.m_nEffectValues[1], -17);   // (-6 x 300 + 50 + 0) / 100, toward zero
    EXPECT_EQ(item.m_nValue, 54);              // 10 x 600 / 100 = 60, then 60 + 0 - 6
    // The last bound comes from the price: a tenth of 60 is 6, and 2 x 6 + 1 = 13 numbers cover -6
    // to +6. Adding or reordering a draw changes this list.
    EXPECT_EQ(random.m_Asked, (std::vector<int>{128, 128, 301, 101, 13}));

    // Only fixed properties: value + value x (V - 100) / 1000.
    DataArtifact boots = plainItem(3, "Boots", 10);
    boots.addEffect(2019, H, 1);
    // There are just three numbers, because an effect that is not scaled asks for no spread: two
    // choose from the tables and the 1 goes to the price.
    ScriptedRandom fixed({0, 0, 1});
    boots.setQuality(1, kCommon, kElite, fixed);
    EXPECT_EQ(boots.m_nValue, 15);   // 10 + 5, then + 1 - 1
}

// The full order is rank, quality, prefix, base name. The prefix is already part of the name when
// setQuality runs, so both words must be put in front of it.
TEST(DataArtifactCreation, RankAndQualityWordsGoBeforeTheName)
{
    const int kLegendary[7] = {0, 0, 0, 0, 128, 0, 0};
    const int kFlawless[6] = {0, 0, 0, 128, 0, 0};
    DataArtifact cap = plainItem(0, "Might Cap", 2);
    SeededRandom random(1);
    cap.setQuality(1, kFlawless, kLegendary, random);
    EXPECT_STREQ(cap.m_strName.getText(), "Flawless Legendary Might Cap");
}

// Counts qualities at both tiers and compares them with the weights that remain drawable under the
// cap.
TEST(DataArtifactCreation, QualityDrawsFollowTheirWeightsUnderTheCap)
{
    // Puts all the weight on rank 0, so just the quality varies between the items.
    const int kRanks[6] = {128, 0, 0, 0, 0, 0};
    const int kQualities[7] = {8, 40, 30, 20, 15, 10, 5};
    const int nTotal = 20000;
    for (int nHighTier : {1, 0}) {
        SeededRandom random(static_cast<uint32_t>(42 + nHighTier));
        int counts[7] = {};
        for (int i = 0; i < nTotal; ++i) {
            DataArtifact item = plainItem(0, "Cap", 2);
            item.setQuality(nHighTier, kRanks, kQualities, random);
            ++counts[item.m_nQuality];
        }
        // Tier 0 caps the quality at Superior: the draws above it are drawn again.
        const int nCap = nHighTier == 0 ? 2 : 6;
        // Only the weights up to the cap count. At tier 0 they add up to 78, which raises quality
        // 1 from 40 / 128 to 40 / 78, about 31 to 51 per cent.
        double sum = 0;
        for (int q = 0; q <= nCap; ++q)
            sum += kQualities[q];
        for (int q = 0; q < 7; ++q) {
            // Qualities above the cap have probability 0, so drawing them again, and not lowering
            // them to the cap, is what the counts must show.
            double p = q <= nCap ? kQualities[q] / sum : 0.0;
            expectFrequency(counts[q], nTotal, p, "tier " + std::to_string(nHighTier) + " quality " + std::to_string(q));
        }
    }
}

TEST(DataArtifactCreation, RankDrawsFollowTheirWeightsAndDefectiveNeedsALowQuality)
{
    const int kRanks[6] = {40, 20, 30, 20, 10, 8};
    // Holds the quality at 0 or 1, where rank 1 is allowed, so that the rank counts follow their
    // plain weights out of 128.
    const int kLowQualities[7] = {64, 64, 0, 0, 0, 0, 0};
    const int nTotal = 20000;
    SeededRandom random(77);
    int counts[6] = {};
    for (int i = 0; i < nTotal; ++i) {
        DataArtifact item = plainItem(0, "Cap", 2);
        item.setQuality(1, kRanks, kLowQualities, random);
        ++counts[item.m_nRank];
    }
    for (int r = 0; r < 6; ++r)
        expectFrequency(counts[r], nTotal, kRanks[r] / 128.0, "rank " + std::to_string(r));

    // Most of the weight lies on quality 2 and above, so the forbidden pairing with rank 1 gets
    // many chances to appear.
    const int kHighQualities[7] = {0, 28, 30, 20, 20, 20, 10};
    for (int i = 0; i < 5000; ++i) {
        DataArtifact item = plainItem(0, "Cap", 2);
        item.setQuality(1, kRanks, kHighQualities, random);
        if (item.m_nQuality >= 2) {
            ASSERT_NE(item.m_nRank, 1) << item.m_strName.getText();
        }
    }
}

// When no entry of a table is allowed, setQuality must still return and fall back to the plain
// choice, not go on drawing.
TEST(DataArtifactCreation, TablesWithNothingDrawableKeepThePlainItem)
{
    const int kOnlyHighQuality[7] = {0, 0, 0, 0, 0, 0, 128};
    const int kOnlyDefective[6] = {0, 128, 0, 0, 0, 0};
    const int kSuperior[7] = {0, 0, 128, 0, 0, 0, 0};
    DataArtifact cap = plainItem(0, "Cap", 2);
    SeededRandom random(1);
    // Tier 0 stops at quality 2 and the table offers only 6, so the item stays regular. That
    // quality is low enough for rank 1.
    cap.setQuality(0, kOnlyDefective, kOnlyHighQuality, random);
    EXPECT_EQ(cap.m_nQuality, DataArtifact::QUALITY_REGULAR);
    EXPECT_EQ(cap.m_nRank, 1);

    DataArtifact helm = plainItem(0, "Helm", 2);
    // Quality 2 is allowed at tier 0 but rules out rank 1, the only rank on offer, so the rank
    // falls back to common.
    helm.setQuality(0, kOnlyDefective, kSuperior, random);
    EXPECT_EQ(helm.m_nQuality, 2);
    EXPECT_EQ(helm.m_nRank, DataArtifact::RANK_COMMON);
}

TEST(DataArtifactCreation, CheapAndExpensiveWordsChangeThePrice)
{
    // Cheap: x 8 / 10; Expensive: x 12 / 10, after the quality's own price spread.
    SeededRandom random(8);
    int nCheap = 0;
    int nExpensive = 0;
    // Stops as soon as both words have turned up, with 3000 items as the limit. The word counts
    // are checked after the loop.
    for (int i = 0; i < 3000 && (nCheap == 0 || nExpensive == 0); ++i) {
        DataArtifact item;
        bool bPriceLimited = false;
        item.createItem(3, 0, 0, kShopRanks, kShopQualities, bPriceLimited, 1, nullptr, random);
        nCheap += item.m_strName.contains("Cheap") ? 1 : 0;
        nExpensive += item.m_strName.contains("Expensive") ? 1 : 0;
        EXPECT_GE(item.m_nValue, 1);
    }
    EXPECT_GT(nCheap, 0);
    EXPECT_GT(nExpensive, 0);
}

// Sets the words directly in the name, so the price rule is tested without any random draw.
// "Cheap" and "Unfashionable" share the lower factor, "Expensive" and "Designer" the higher one.
TEST(DataArtifactCreation, PriceWordsOfTheNameAreTwoRules)
{
    struct Case {
        const char* pName;
        int nValue;
        int nPrice;
    };
    // Each division drops its remainder before the next step, so 13 x 8 / 10 is 10 and not 10.4.
    const Case cases[] = {
        {"Ring", 100, 100},
        {"Cheap Ring", 100, 80},
        {"Unfashionable Ring", 1, 1},              // never below 1
        {"Expensive Ring", 100, 120},
        {"Designer Ring", 55, 66},
        {"Cheap Expensive Ring", 100, 96},         // 100 x 8 / 10 = 80, then x 12 / 10
        {"Unfashionable Designer Ring", 13, 12},   // 10, then 12
        {"Expensive Ring of the Cheap", 7, 6},     // order in the name does not matter: 5, then 6
    };
    for (const Case& c : cases) {
        DataArtifact item = plainItem(3, c.pName, c.nValue);
        // Takes no arguments: the words are read from the item's own name and the value is changed
        // in place.
        item.applyNamePrice();
        EXPECT_EQ(item.m_nValue, c.nPrice) << c.pName;
    }
}

} // namespace
