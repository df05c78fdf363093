// Item basics: effects, user masks, enhancement words, ordering, names, prices, marks and the record.
#include "BXBuffer.h"
#include "DataArtifactTestSupport.h"
#include "model/DataArtifact.h"
#include "model/DataProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Exercises one item at a time in memory, mostly built with plainItem, then compares its public
// fields directly. An effect is one index across three parallel arrays (code, target and value),
// so the tests address effects by entry number and depend on the order in which they were added.
// Later tests check figures derived from those fields, such as prices, required reputation and
// mark colours. The record tests write an item with persistData(out, false), read it back with
// persistData(in, true), and then damage or shorten the bytes. The tests share no state, so they
// can run in any order.
TEST(DataArtifact, AddEffectSumsMatchingEntriesAndCancelsAtZero)
{
    DataArtifact item = plainItem(0, "Cap");
    ASSERT_TRUE(item.addEffect(1004, H, 1));
    ASSERT_TRUE(item.addEffect(1004, H, -1));
    EXPECT_EQ(item.m_nEffectTypes[0], -1);   // cancelled, keeps its place
    EXPECT_TRUE(item.hasEffect());
    // A cancelled entry is in use: the next effect takes the following entry.
    ASSERT_TRUE(item.addEffect(2016, H, 3));
    EXPECT_EQ(item.m_nEffectTypes[1], 2016);

    // An existing entry with value 0 is left alone.
    ASSERT_TRUE(item.addEffect(3021, H, 0));
    ASSERT_TRUE(item.addEffect(3021, H, 5));
    EXPECT_EQ(item.m_nEffectValues[2], 0);

    // Same code, other target: a new entry.
    ASSERT_TRUE(item.addEffect(2016, 4, 2));
    EXPECT_EQ(item.m_nEffectTargets[3], 4);
}

TEST(DataArtifact, AddEffectAndAddSpecialReportAFullItem)
{
    DataArtifact item = plainItem(3, "Ring");
    // Distinct codes keep the entries from merging, so the item really fills up. The accepted
    // calls below rely on 2003 and 2005 being among them, which needs EFFECT_COUNT to be at least
    // 6.
    for (int i = 0; i < DataArtifact::EFFECT_COUNT; ++i)
        ASSERT_TRUE(item.addEffect(2000 + i, H, 1));
    EXPECT_FALSE(item.addEffect(1003, H, 1));
    EXPECT_TRUE(item.addEffect(2003, H, 1));        // matches an entry, so still room
    EXPECT_FALSE(item.addSpecial(3021, H));
    EXPECT_TRUE(item.addSpecial(2005, H));          // already there
}

TEST(DataArtifact, LimitUsageReplacesTheMaskOnlyWhenABitIsShared)
{
    struct Case {
        int nMask, nLimit;
        bool bResult;
        int nAfter;
    };
    // A shared bit makes the mask become the limit itself, not the intersection: 3 and 5 share bit
    // 1, and the result is 5 rather than 1. Without a shared bit, as with 4 and 1, the mask stays
    // as it was and the call returns false.
    const Case cases[] = {{11, 1, true, 1}, {4, 1, false, 4}, {15, 4, true, 4}, {3, 5, true, 5}, {1, 4, false, 1}};
    for (const Case& c : cases) {
        DataArtifact item = plainItem(0, "Cap", 2, c.nMask);
        EXPECT_EQ(item.limitUsageTo(c.nLimit), c.bResult) << c.nMask << " " << c.nLimit;
        EXPECT_EQ(item.m_nUsers, c.nAfter);
    }
}

TEST(DataArtifact, EnhancementWordsFollowTheirRules)
{
    DataArtifact cap = plainItem(0, "Cap", 2);
    // The third argument is a mask of slot kinds, with bit n standing for slot n. 15 admits slots
    // 0 to 3, while 6 has only bits 1 and 2, so it refuses the helmet in slot 0 but takes the
    // dagger in slot 1.
    EXPECT_TRUE(cap.addEnhancement("the Bear", 7, 15, false));
    EXPECT_STREQ(cap.m_strName.getText(), "Cap of the Bear");
    EXPECT_FALSE(cap.addEnhancement("the Hero", 7, 15, false));   // a second suffix
    EXPECT_TRUE(cap.addEnhancement("Might", 5, 15, true));
    EXPECT_STREQ(cap.m_strName.getText(), "Might Cap of the Bear");
    EXPECT_FALSE(cap.addEnhancement("Might", 5, 15, true));       // already in the name
    EXPECT_FALSE(cap.addEnhancement("Clumsy", -5, 6, true));      // helmets are not in mask 6
    EXPECT_EQ(cap.m_nPrefixCount, 1);
    EXPECT_EQ(cap.m_nSuffixCount, 1);
    // The starting value 2 plus 7 for the suffix and 5 for the prefix; the refused words added
    // nothing.
    EXPECT_EQ(cap.m_nValue, 14);

    DataArtifact sword = plainItem(1, "Dagger", 3);
    EXPECT_TRUE(sword.addEnhancement("Puny", -5, 6, true));
    // 3 - 5 would be -2, so the value is raised to 1.
    EXPECT_EQ(sword.m_nValue, 1);   // never below 1
}

TEST(DataArtifact, SortEffectsOrdersByCodeThenTargetAndKeepsSpellsInPlace)
{
    DataArtifact item = plainItem(1, "Wand");
    item.addEffect(3030, N, 0);
    item.addEffect(2013, H, 55);
    item.addEffect(1003, 4, 1);
    item.addEffect(1003, H, 2);
    // The 3030 entry holds index 0 although its code is the highest, and the rest are ordered from
    // index 1 on. Target and value must move together with their code: 2 stays with the hero's
    // 1003 entry and 55 with 2013.
    item.sortEffects();
    EXPECT_EQ(item.m_nEffectTypes[0], 3030);
    EXPECT_EQ(item.m_nEffectTypes[1], 1003);
    EXPECT_EQ(item.m_nEffectTargets[1], H);
    EXPECT_EQ(item.m_nEffectValues[1], 2);
    EXPECT_EQ(item.m_nEffectTypes[2], 1003);
    EXPECT_EQ(item.m_nEffectTargets[2], 4);
    EXPECT_EQ(item.m_nEffectTypes[3], 2013);
    EXPECT_EQ(item.m_nEffectValues[3], 55);
    for (int i = 4; i < DataArtifact::EFFECT_COUNT; ++i)
        EXPECT_EQ(item.m_nEffectTypes[i], 0);
}

TEST(DataArtifact, ShortNameNarrowsUntilItFits)
{
    struct Case {
        const char* sName;
        int nWidth;
        const char* sShort;
    };
    // Spaces are dropped and words are cut to a common length, shorter words staying whole. In the
    // first row four letters a word would give 25 characters and three give 20. The width does not
    // bound the whole result: 20 characters are accepted for width 10 and 12 for width 3.
    const Case cases[] = {
        {"Exceptional Elite Iron Helm of the Bear", 10, "ExcEliIroHeloftheBea"},
        {"Iron Helm", 10, "IronHelm"},
        {"Cap", 10, "Cap"},
        {"Cap", 2, "Ca"},
        {"Ultimate Demigod Adamantium Greatsword", 3, "UltDemAdaGre"},
    };
    for (const Case& c : cases) {
        DataArtifact item = plainItem(0, c.sName);
        EXPECT_EQ(item.getShortName(c.nWidth), c.sShort) << c.sName;
    }
}

TEST(DataArtifact, SellValueIsThreeQuartersOrNineTenthsWithTheSeal)
{
    DataProfile profile;
    profile.reset();
    struct Case {
        int nValue, nPlain, nSealed;
    };
    // Fractions are dropped: 7 sells for 5 (from 5.25) or 6 (from 6.3), and 1 sells for nothing.
    // Negative values give 0 instead of a negative price.
    const Case cases[] = {{100, 75, 90}, {1, 0, 0}, {7, 5, 6}, {-1, 0, 0}, {-2, 0, 0}, {-3, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(plainItem(0, "Cap", c.nValue).calcSellValue(&profile), c.nPlain) << c.nValue;
    // The seal stays in the profile from here on, so the plain prices have to be checked first.
    profile.m_Storage[40].createIAPItem(10);   // the Imperial Seal
    for (const Case& c : cases)
        EXPECT_EQ(plainItem(0, "Cap", c.nValue).calcSellValue(&profile), c.nSealed) << c.nValue;
}

TEST(DataArtifact, RequiredReputationFollowsQualityAndSpecialNames)
{
    struct Case {
        const char* sName;
        int nQuality, nReputation;
    };
    // From quality 2 up, "Cap" needs twice the quality minus 3, so quality 4 needs 5. The special
    // names matter at the lower qualities; "Tahl Asel" at quality 2 needs 1 like any other item,
    // not 5.
    const Case cases[] = {
        {"Cap", 0, 0}, {"Cap", 1, 0}, {"Cap", 2, 1}, {"Cap", 3, 3}, {"Cap", 4, 5}, {"Cap", 5, 7}, {"Cap", 6, 9},
        {"Tahl Asel", 1, 5}, {"Regalia of Dominion", 1, 6}, {"Merry Roper's Ale Bottle", 0, 7}, {"Tahl Asel", 2, 1},
    };
    for (const Case& c : cases) {
        DataArtifact item = plainItem(0, c.sName);
        item.m_nQuality = c.nQuality;
        EXPECT_EQ(item.getRequiredReputation(), c.nReputation) << c.sName << " " << c.nQuality;
    }
}

TEST(DataArtifact, MarkColourTakesTheFirstMatchingRow)
{
    struct Case {
        int nRank, nQuality, nWords, nColour;
    };
    // Several conditions can hold at once, and the earlier one wins: quality 6 alone gives
    // 0xFFFFA0, but together with rank 5 it gives 0xA0FFFF. The last row meets none and gets 0,
    // meaning no mark.
    const Case cases[] = {
        {5, 5, 2, 0xFFA0FF}, {5, 6, 1, 0xA0FFFF}, {5, 1, 0, 0xA0FFFF}, {0, 6, 0, 0xFFFFA0}, {3, 3, 2, 0xFFC0C0},
        {0, 4, 1, 0xC0FFC0}, {0, 1, 2, 0xA0A0FF}, {2, 2, 1, 0},
    };
    for (const Case& c : cases) {
        DataArtifact item = plainItem(0, "Cap");
        item.m_nRank = c.nRank;
        item.m_nQuality = c.nQuality;
        // One word is stored as a suffix only, two as a prefix and a suffix.
        item.m_nPrefixCount = c.nWords > 1 ? 1 : 0;
        item.m_nSuffixCount = c.nWords > 0 ? 1 : 0;
        EXPECT_EQ(item.getMarkColour(), c.nColour) << c.nRank << " " << c.nQuality << " " << c.nWords;
    }
}

TEST(DataArtifact, BrokenAmuletLosesItsEffects)
{
    DataArtifact amulet = plainItem(3, "Vahn's Amulet", 33);
    amulet.addEffect(2015, H, 1000);
    // Breaking overwrites the icon 2 and the value 33 given above as well as the name, and drops
    // the effect just added.
    amulet.setBroken(225, 22);
    EXPECT_STREQ(amulet.m_strName.getText(), "Vahn's Amulet (broken)");
    EXPECT_EQ(amulet.m_nIcon, 21);
    EXPECT_EQ(amulet.m_nValue, 22);
    EXPECT_FALSE(amulet.hasEffect());
}

TEST(DataArtifact, SwapExchangesEveryField)
{
    DataArtifact a = plainItem(0, "Cap", 2);
    a.addEffect(2016, H, 1);
    DataArtifact b = plainItem(2, "Leatherskin", 5, 3);
    b.m_nQuality = 4;
    // Each side has something the other lacks, an effect on a and a quality on b, so a field left
    // behind would show up on one of them.
    a.swap(b);
    EXPECT_STREQ(a.m_strName.getText(), "Leatherskin");
    EXPECT_EQ(a.m_nQuality, 4);
    EXPECT_FALSE(a.hasEffect());
    EXPECT_STREQ(b.m_strName.getText(), "Cap");
    EXPECT_EQ(b.m_nEffectValues[0], 1);
}

TEST(DataArtifact, RecordIs157BytesPlusTheNameAndRoundTrips)
{
    DataArtifact item = plainItem(1, "Might War Axe", 30, 1);
    item.m_nPrefixCount = 1;
    item.m_nQuality = 3;
    item.m_nRank = 2;
    item.addEffect(2013, H, 70);
    item.addEffect(2019, H, -1);
    item.addEffect(3021, 5, 0);
    BXBuffer out;
    ASSERT_TRUE(item.persistData(out, false));
    // The name has 13 characters; its closing NUL is already counted in the 157.
    EXPECT_EQ(out.getSize(), 157 + 13);

    BXBuffer in = BXBuffer::copyOf(out.getData(), out.getSize());
    DataArtifact back;
    ASSERT_TRUE(back.persistData(in, true));
    // Nothing may be left over, so the reader consumes exactly what the writer produced.
    EXPECT_EQ(in.getRemaining(), 0);
    BXBuffer again;
    back.persistData(again, false);
    ASSERT_EQ(again.getSize(), out.getSize());
    // Writing the loaded item again compares every stored field at once, including those no test
    // line names. A field missing from the record altogether would not be noticed here.
    EXPECT_EQ(0, std::memcmp(again.getData(), out.getData(), static_cast<size_t>(out.getSize())));
}

// Offsets of the ints in an item record named "Cap" (the name is 4 bytes with its NUL).
enum { OFF_VERSION = 0, OFF_SLOT = 4, OFF_ICON = 12, OFF_QUALITY = 28, OFF_RANK = 32, OFF_TARGET0 = 44 };

TEST(DataArtifact, RecordReaderRejectsOutOfRangeFields)
{
    struct Case {
        const char* sWhat;
        int nOffset;
        int nValue;
    };
    const Case cases[] = {
        {"version", OFF_VERSION, 2},   {"slot kind", OFF_SLOT, 4},     {"slot kind", OFF_SLOT, -2},
        {"quality", OFF_QUALITY, 7},   {"rank", OFF_RANK, -1},         {"icon", OFF_ICON, 400},
        {"target", OFF_TARGET0, 25},   {"target", OFF_TARGET0, -3},
    };
    // The offsets above hold only for a three-letter name, because the name is stored before the
    // icon and a longer one would shift all later fields.
    DataArtifact item = plainItem(0, "Cap", 2);
    item.addEffect(2016, H, 1);
    BXBuffer out;
    item.persistData(out, false);
    for (const Case& c : cases) {
        // A fresh copy for each case, so exactly one field is wrong at a time.
        std::vector<uint8_t> bytes(out.getData(), out.getData() + out.getSize());
        // Ints are stored lowest byte first: 400 becomes 0x90, 0x01, 0, 0. The cast to unsigned
        // makes the shift well defined for negative values, and -1 becomes four 0xFF bytes.
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(c.nOffset + i)] = static_cast<uint8_t>(static_cast<unsigned>(c.nValue) >> (8 * i));
        BXBuffer in = BXBuffer::copyOf(bytes.data(), static_cast<int>(bytes.size()));
        DataArtifact back;
        EXPECT_FALSE(back.persistData(in, true)) << c.sWhat << " " << c.nValue;
    }
    // Cut short anywhere: rejected, never read past the end.
    for (int n = 0; n < out.getSize(); ++n) {
        BXBuffer in = BXBuffer::copyOf(out.getData(), n);
        DataArtifact back;
        EXPECT_FALSE(back.persistData(in, true)) << n;
    }
}

TEST(DataArtifact, SpecialItemsAreQuestItems)
{
    DataArtifact regalia;
    regalia.createSpecialItem(1);
    EXPECT_STREQ(regalia.m_strName.getText(), "Regalia of Dominion");
    EXPECT_EQ(regalia.m_nSlot, 0);
    EXPECT_EQ(regalia.m_nIcon, 50);
    // A negative value also means the item sells for 0, as the price table above shows.
    EXPECT_EQ(regalia.m_nValue, -1);
    EXPECT_EQ(regalia.m_nEffectTypes[0], 3035);
    // The 6 comes from the name, as in the reputation table above.
    EXPECT_EQ(regalia.getRequiredReputation(), 6);
    DataArtifact bottle;
    bottle.createSpecialItem(2);
    EXPECT_EQ(bottle.m_nSlot, 3);
    EXPECT_EQ(bottle.m_nEffectTypes[0], 3036);
    EXPECT_EQ(bottle.m_nEffectTargets[0], H);
}

} // namespace
