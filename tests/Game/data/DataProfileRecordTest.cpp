// The profile record: version 9 written and read back byte for byte, the older layouts 3 to 8
// built here from their documented layouts and converted, and damaged records rejected.
#include "BXBuffer.h"
#include "HeroTestSupport.h"
#include "model/DataProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes records item by item, independently of the profile's own code.
class RecordWriter {
public:
    // Writes the lowest byte first. The cast to unsigned makes the shift of a negative value well
    // defined, so -1 becomes four bytes of 0xFF.
    void i(int v)
    {
        for (int k = 0; k < 4; ++k)
            m_Bytes.push_back(static_cast<uint8_t>(static_cast<unsigned>(v) >> (8 * k)));
    }
    void ints(int n, int v)
    {
        for (int k = 0; k < n; ++k)
            i(v);
    }
    // The terminating zero belongs to the record, so an empty string still takes one byte.
    void s(const char* p)
    {
        m_Bytes.insert(m_Bytes.end(), p, p + std::strlen(p) + 1);
    }
    // An empty item has slot -1 and no name. Its size is 4 + 4 + 1 + 28 + 120 = 157 bytes, the
    // figure that the size and offset sums further down rely on.
    void emptyItem()
    {
        i(1);
        i(-1);
        s("");
        ints(7, 0);
        ints(30, 0);
    }
    // Only the first effect is filled in. Its code, target and value are the first three of the 30
    // closing ints, and the other 27 stay zero. The length is 157 bytes plus that of the name.
    void item(int nSlot, const char* pName, int nIcon, int nValue, int nCode, int nTarget, int nEffectValue)
    {
        i(1);
        i(nSlot);
        s(pName);
        i(nIcon);
        i(nValue);
        i(0);   // prefixes
        i(0);   // suffixes
        i(1);   // quality Regular
        i(0);   // rank Common
        i(15);  // users
        i(nCode);
        i(nTarget);
        i(nEffectValue);
        ints(27, 0);
    }
    // Hero record items 1-8 (version 9 and version 5 forms).
    void heroHead(const char* pName, int nLevel, int nExp, int nReserved, int nPoints, int nSkillBase)
    {
        i(1);
        s(pName);
        i(nLevel);
        i(nExp);
        i(nReserved);
        i(nPoints);
        // Nine skills with rising values, such as 10 to 18 for a base of 10, so that two skills
        // read in the wrong order would not go unnoticed.
        for (int k = 0; k < 9; ++k)
            i(nSkillBase + k);
        for (int k = 0; k < 7; ++k)
            emptyItem();
    }
    // Stars and ultimate level alternate map by map instead of forming two separate blocks: 20
    // pairs, 160 bytes. The first nine maps carry values and the rest are zero.
    void hero9(const char* pName, int nLevel, int nStars, int nUltimate)
    {
        heroHead(pName, nLevel, 300, -1, 2, 10);
        for (int k = 0; k < 20; ++k) {
            i(k < 9 ? nStars : 0);
            i(k < 9 ? nUltimate : 0);
        }
    }
    // The same head as hero9, followed by 20 star values alone. With no ultimate levels in it, the
    // record is 80 bytes shorter.
    void hero5(const char* pName, int nLevel, int nStars)
    {
        heroHead(pName, nLevel, 300, -1, 2, 10);
        for (int k = 0; k < 20; ++k)
            i(k < 9 ? nStars : 0);
    }
    // The version 3 form has eight skill ints, of which the third and seventh are skipped, leaving
    // 31 to 36 for skills 0 to 5. It holds no stars; the General's stand elsewhere in a version 3
    // record.
    void hero3(const char* pName, int nLevel)
    {
        i(1);
        s(pName);
        i(nLevel);
        i(400);
        i(-1);
        i(6);
        i(31);   // skill 0
        i(32);   // skill 1
        i(999);  // ignored
        i(33);
        i(34);
        i(35);
        i(999);  // ignored
        i(36);   // skill 5
        for (int k = 0; k < 7; ++k)
            emptyItem();
    }
    // Each entry has its record version, its kind and two texts. Only the odd entries have a
    // second text, so both the filled and the empty form are read.
    void events(int n)
    {
        i(n);
        for (int k = 0; k < n; ++k) {
            i(1);
            i(k);
            s(("event " + std::to_string(k)).c_str());
            s(k % 2 ? "second" : "");
        }
    }
    // Tracker: flag, then 400 counters numbered by position.
    void tracker()
    {
        i(1);
        for (int k = 0; k < 400; ++k)
            i(k);
    }
    // Tokens to events of versions 4 to 9; heroes in the given form, storage of nStorage slots.
    void body(bool bHeroes9, int nStorage, int nOption567)
    {
        // The order of the writes from here on is the layout itself; moving one shifts every field
        // behind it.
        i(777);          // tokens
        s("note");
        i(0);            // options 0-4
        i(0x10000);
        i(0);
        i(0x10000);
        i(1);
        ints(3, nOption567);
        i(0x2000);       // option 8
        i(5);            // option 9
        i(3);            // active hero
        const char* const kNames[4] = {"General", "Elwin", "Lovell", "Didora"};
        for (int h = 0; h < 4; ++h) {
            if (bHeroes9)
                hero9(kNames[h], 10 + h, 5, 2);
            else
                hero5(kNames[h], 10 + h, 5);
        }
        for (int k = 0; k < 45; ++k)
            i(k % 3);
        for (int k = 0; k < 100; ++k)
            i(1000 - k);
        for (int k = 0; k < 50; ++k)
            i(k == 13 ? 2 : 1);
        item(0, "Cap", 2, 2, 2016, -2, 1);
        for (int k = 1; k < 6; ++k)
            emptyItem();
        // The named item sits in slot 47, the last one that a 48-slot storage has. A reader that
        // stops early or starts at the wrong place would miss it.
        for (int k = 0; k < nStorage; ++k) {
            if (k == 47)
                item(3, "Iron Ring", 14, 1, 1, -1, 1);
            else
                emptyItem();
        }
        events(3);
    }

    Bytes m_Bytes;
};

// Returns a copy of the bytes, so the result outlives the buffer. A failed write is reported but
// does not stop the test that called it.
Bytes write(DataProfile& profile)
{
    BXBuffer out;
    EXPECT_TRUE(profile.persistData(out, false));
    return {out.getData(), out.getData() + out.getSize()};
}

// Returns whether the record was accepted. Bytes left over at the end do not count as a failure,
// which the test of a later version relies on.
bool read(DataProfile& profile, const Bytes& bytes)
{
    BXBuffer in = BXBuffer::copyOf(bytes.data(), static_cast<int>(bytes.size()));
    return profile.persistData(in, true);
}

// A profile with something in every part of the record.
void fillProfile(DataProfile& profile)
{
    // The reset must come first, since it would wipe the values set below. It also leaves one log
    // entry, which makes three with the two added at the end.
    profile.reset();
    profile.m_bNewProfile = false;
    profile.m_nTokens = 123456;
    profile.m_Text.set("a note");
    profile.m_nActiveHero = 3;
    profile.m_Tracker.m_bFlag = true;
    profile.m_Tracker.m_nCounters[3][53] = 17;
    profile.m_nOptions[8] = 0x3000;
    profile.m_nGoodies[13] = 2;
    profile.m_nHighscores[47] = 99 * 256 + 4;
    profile.m_Heroes[0].m_nStars[4] = 6;
    profile.m_Heroes[3].m_nUltimate[2] = 40;
    profile.m_Heroes[3].m_nLevel = 12;
    profile.m_Heroes[3].m_Items[1].createIAPItem(9);
    profile.m_Inventory[5].createSpecialItem(1);
    profile.m_Storage[95].createIAPItem(3);
    profile.addEventNewUnit("Berserker");
    profile.addEventMapComplete("Siria", 7, 6, 5000, 12, 33, 0, false, 1);
}

// Comparing the bytes of a second write covers every field that the record holds, while the single
// checks after it show that the values also arrived in the right members.
TEST(DataProfileRecord, Version9RoundTripsByteForByte)
{
    DataProfile profile;
    fillProfile(profile);
    Bytes first = write(profile);
    DataProfile back;
    ASSERT_TRUE(read(back, first));
    EXPECT_EQ(back.getReadVersion(), 9);
    EXPECT_EQ(write(back), first);
    EXPECT_EQ(back.m_nTokens, 123456);
    EXPECT_STREQ(back.m_Heroes[3].m_Items[1].m_strName.getText(), "Golden Goose");
    EXPECT_EQ(back.getEventCount(), 3);
    EXPECT_STREQ(back.getEvent(2).m_Text2.getText(), "Token: 12   Score: 5,000   Exp: 33");
}

// The size is summed from the layout: 1661 bytes up to the heroes, 5288 for the four heroes with
// their names, 780 for the three int tables, 16014 for 102 empty items and 48 for the event count
// and one event. That makes 23791 bytes.
TEST(DataProfileRecord, NewProfileRecordHasTheDocumentedSize)
{
    DataProfile profile;
    profile.reset();
    Bytes bytes = write(profile);
    const size_t nItem = 157;   // an empty item: 157 bytes plus a name of length 0
    const size_t nNames = std::strlen("General") + std::strlen("Elwin") + std::strlen("Lovell") + std::strlen("Didora");
    const size_t nHeroes = 4 * (4 + 1 + 16 + 36 + 7 * nItem + 160) + nNames;
    const size_t nEvent = 4 + 4 + std::strlen("A new quest appeared at Dariviruvo") + 1 + 1;
    const size_t nExpected = 4 + 4 + 4 + 1600 + 4 + 1 + 40 + 4 + nHeroes + 180 + 400 + 200 + 6 * nItem +
                             96 * nItem + 4 + nEvent;
    EXPECT_EQ(bytes.size(), nExpected);
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes[4], 1);   // new profile flag as written by persistData
}

// A round trip alone would pass if reading and writing shared the same mistake. Here the bytes
// come from RecordWriter, so the profile's reader and writer are both held to a layout stated
// separately.
TEST(DataProfileRecord, AnIndependentlyWrittenVersion9RecordReadsAndWritesBackUnchanged)
{
    RecordWriter w;
    w.i(9);
    w.i(0);
    w.tracker();
    w.body(true, 96, 0);
    DataProfile profile;
    ASSERT_TRUE(read(profile, w.m_Bytes));
    EXPECT_EQ(write(profile), w.m_Bytes);
    // The counters were numbered by position with 100 to a row, so row 2, column 5 holds 2 * 100 +
    // 5 = 205.
    EXPECT_EQ(profile.m_Tracker.m_nCounters[2][5], 205);
    EXPECT_EQ(profile.m_nActiveHero, 3);
    EXPECT_EQ(profile.m_Heroes[1].m_nLevel, 11);
    EXPECT_EQ(profile.m_Heroes[1].m_nSkillPoints, 2);
    EXPECT_EQ(profile.m_Heroes[1].m_nReserved, -1);
    EXPECT_EQ(profile.m_Heroes[1].m_nUltimate[8], 2);
    EXPECT_STREQ(profile.m_Storage[47].m_strName.getText(), "Iron Ring");
}

// What sets the older versions apart. The tracker is there from version 5 and the ultimate levels
// from version 7. Options 5 to 7 are taken from the record in version 8, while lower versions get
// fixed values in their place.
struct OlderCase {
    int nVersion;
    bool bTracker;
    bool bHeroes9;
    int nOption567;
    int nExpectedAutoFlip, nExpectedExtraAnim, nExpectedNotices;
};

TEST(DataProfileRecord, OlderLayoutsFourToEightConvert)
{
    // The record holds 0 for options 5 to 7 in every row, so an expected value other than 0 can
    // only come from the conversion.
    const OlderCase cases[] = {
        {8, true, true, 0, 0, 0, 0},
        {7, true, true, 0, 0x10000, 0x10000, 1},
        {6, true, false, 0, 0x10000, 0x10000, 1},
        {5, true, false, 0, 0x10000, 0x10000, 1},
        {4, false, false, 0, 0x10000, 0x10000, 1},
    };
    for (const OlderCase& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.nVersion));
        RecordWriter w;
        w.i(c.nVersion);
        w.i(0);
        if (c.bTracker)
            w.tracker();
        w.body(c.bHeroes9, 48, c.nOption567);
        DataProfile profile;
        // The target is a used profile on purpose: whatever the older record lacks has to be
        // cleared, not left over from before.
        profile.reset();
        profile.m_Tracker.m_nCounters[1][1] = 55;   // must not survive a version 4 read
        profile.m_Storage[60].createIAPItem(10);    // slots 48-95 are emptied
        ASSERT_TRUE(read(profile, w.m_Bytes));
        EXPECT_EQ(profile.getReadVersion(), c.nVersion);
        EXPECT_EQ(profile.m_nOptions[5], c.nExpectedAutoFlip);
        EXPECT_EQ(profile.m_nOptions[6], c.nExpectedExtraAnim);
        EXPECT_EQ(profile.m_nOptions[7], c.nExpectedNotices);
        EXPECT_EQ(profile.m_nOptions[8], 0x2000);
        EXPECT_EQ(profile.m_nTokens, 777);
        EXPECT_STREQ(profile.m_Storage[47].m_strName.getText(), "Iron Ring");
        for (int k = 48; k < 96; ++k)
            EXPECT_TRUE(profile.m_Storage[k].isEmpty()) << k;
        // With a tracker in the record the counter is 1 * 100 + 1 = 101; without one, the 55 set
        // above must give way to 0.
        EXPECT_EQ(profile.m_Tracker.m_nCounters[1][1], c.bTracker ? 101 : 0);
        EXPECT_EQ(profile.m_Heroes[2].m_nStars[3], 5);
        EXPECT_EQ(profile.m_Heroes[2].m_nUltimate[3], c.bHeroes9 ? 2 : 0);
        EXPECT_EQ(profile.m_nGoodies[13], 2);
        ASSERT_EQ(profile.getEventCount(), 3);
        EXPECT_STREQ(profile.getEvent(1).m_Text2.getText(), "second");
        // Saved again, it becomes a version 9 record that reads back the same.
        Bytes again = write(profile);
        EXPECT_EQ(again[0], 9);
        DataProfile reread;
        ASSERT_TRUE(read(reread, again));
        EXPECT_EQ(write(reread), again);
    }
}

// Version 3 has no tracker, active hero, storage or log of ultimate levels, and only three
// options. The profile is given an active hero and a stored item first, to show that reading
// replaces them with defaults.
TEST(DataProfileRecord, Version3HasItsOwnLayout)
{
    RecordWriter w;
    w.i(3);
    w.i(4242);            // read and ignored
    w.i(0);               // new profile
    w.i(900);             // tokens
    w.s("old");
    w.i(0);               // options 0-2
    w.i(0x10000);
    w.i(0x10000);
    w.hero3("Sir Bob", 7);
    w.hero3("Elwin", 1);
    w.hero3("Lovell", 2);
    w.hero3("Mage", 15);
    w.ints(45, 1);
    // The stars run from 0 to 7 and repeat. The ignored ints are 77, which is no valid star value,
    // so a reader taking too many of them would not find plausible data.
    for (int k = 0; k < 56; ++k)
        w.i(k < 20 ? (k % 8) : 77);   // the General's stars, then 36 ignored ints
    w.ints(100, 5);
    w.ints(50, 1);
    w.item(1, "Dagger", 4, 1, 2013, -2, 3);
    for (int k = 1; k < 6; ++k)
        w.emptyItem();
    w.events(2);

    DataProfile profile;
    profile.reset();
    profile.m_nActiveHero = 3;
    profile.m_Storage[3].createIAPItem(8);
    ASSERT_TRUE(read(profile, w.m_Bytes));
    EXPECT_EQ(profile.getReadVersion(), 3);
    EXPECT_EQ(profile.m_nActiveHero, 0);
    EXPECT_EQ(profile.m_nTokens, 900);
    // The first three options come from the record, and 5 to 7 get the same fixed values as in
    // versions 4 to 7. The others are zero.
    const int kOptions[10] = {0, 0x10000, 0x10000, 0, 0, 0x10000, 0x10000, 1, 0, 0};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(profile.m_nOptions[k], kOptions[k]) << "option " << k;
    // The stored names "Sir Bob" and "Mage" give way to the current ones.
    EXPECT_STREQ(profile.m_Heroes[0].m_Name.getText(), "General");
    EXPECT_STREQ(profile.m_Heroes[3].m_Name.getText(), "Didora");
    const DataHero& general = profile.m_Heroes[0];
    EXPECT_EQ(general.m_nLevel, 7);
    EXPECT_EQ(general.m_nExp, 400);
    EXPECT_EQ(general.m_nSkillPoints, 6);
    const int kSkills[9] = {31, 32, 33, 34, 35, 36, 0, 0, 0};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(general.m_nSkills[k], kSkills[k]) << "skill " << k;
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(general.m_nStars[k], k % 8) << "map " << k;
        EXPECT_EQ(profile.m_Heroes[1].m_nStars[k], 0);
        EXPECT_EQ(general.m_nUltimate[k], 0);
    }
    // The fourth hero is compared with a starting Didora, not with the level 15 "Mage" that the
    // record holds.
    expectStartingDidora(profile.m_Heroes[3]);
    for (const DataArtifact& item : profile.m_Storage)
        EXPECT_TRUE(item.isEmpty());
    EXPECT_STREQ(profile.m_Inventory[0].m_strName.getText(), "Dagger");
    EXPECT_EQ(profile.getEventCount(), 2);
    for (int n = 0; n < 4; ++n)
        for (int k = 0; k < 100; ++k)
            EXPECT_EQ(profile.m_Tracker.m_nCounters[n][k], 0);
}

// The number read is kept for getReadVersion, but writing puts version 9 back. The changed first
// byte and the extra last byte are therefore undone before the comparison.
TEST(DataProfileRecord, ALaterVersionIsReadAsVersion9)
{
    DataProfile profile;
    fillProfile(profile);
    Bytes bytes = write(profile);
    bytes[0] = 12;
    bytes.push_back(0xAB);   // whatever a later version adds at the end stays unread
    DataProfile back;
    ASSERT_TRUE(read(back, bytes));
    EXPECT_EQ(back.getReadVersion(), 12);
    bytes[0] = 9;
    bytes.pop_back();
    EXPECT_EQ(write(back), bytes);
}

TEST(DataProfileRecord, EveryTruncationIsRejected)
{
    DataProfile profile;
    fillProfile(profile);
    Bytes bytes = write(profile);
    // Each length below 2000 is tried, then each seventh one, which keeps the number of reads down
    // for the long rest of the record.
    for (size_t n = 0; n < bytes.size(); n += (n < 2000 ? 1 : 7)) {
        DataProfile back;
        EXPECT_FALSE(read(back, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)))) << n;
    }
}

// Byte offsets into the record of a new profile.
constexpr size_t OFF_ACTIVE_HERO = 4 + 4 + 4 + 1600 + 4 + 1 + 40;
// 1657 + 4 = 1661. The sum counts one byte for the note, so it holds only while the note is empty,
// as in a new profile.
constexpr size_t OFF_HERO0 = OFF_ACTIVE_HERO + 4;

// Overwrites four bytes in place, lowest first, without changing the length. All four must lie
// inside the record.
void putInt(Bytes& bytes, size_t nOffset, int nValue)
{
    for (int k = 0; k < 4; ++k)
        bytes[nOffset + static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<unsigned>(nValue) >> (8 * k));
}

TEST(DataProfileRecord, DamagedRecordsAreRejectedAndOutOfRangeFieldsCleared)
{
    DataProfile profile;
    profile.reset();
    const Bytes good = write(profile);
    // The single event takes 44 bytes and its count the 4 before it, so the count starts 48 bytes
    // from the end.
    const size_t nEventCount = good.size() - (4 + 4 + 35 + 1) - 4;
    // Skips the record version, "General" with its zero, four ints, nine skills and seven empty
    // items: 1661 + 1163 = 2824.
    const size_t nHero0Stars = OFF_HERO0 + 4 + 8 + 16 + 36 + 7 * 157;
    struct Case {
        const char* sWhat;
        size_t nOffset;
        int nValue;
    };
    // The record's structure is damaged: nothing after it can be trusted.
    const Case damaged[] = {
        {"hero record version", OFF_HERO0, 2},
        {"event count 21", nEventCount, 21},
        {"event count -1", nEventCount, -1},
        {"event record version", nEventCount + 4, 0},
    };
    for (const Case& c : damaged) {
        Bytes bad = good;
        putInt(bad, c.nOffset, c.nValue);
        DataProfile back;
        EXPECT_FALSE(read(back, bad)) << c.sWhat;
    }
    // One value out of range: read, that value cleared and counted.
    struct Cleared {
        const char* sWhat;
        size_t nOffset;
        int nValue;
        std::function<int(const DataProfile&)> field;
        int nCleared;
    };
    // The active hero may be 0 or 3, so 1 is refused although it is a valid index. Stars end at 7.
    // The ultimate level lies 4 bytes behind the stars because the two alternate.
    const Cleared cleared[] = {
        {"active hero 1", OFF_ACTIVE_HERO, 1, [](const DataProfile& p) { return p.m_nActiveHero; }, 0},
        {"active hero -1", OFF_ACTIVE_HERO, -1, [](const DataProfile& p) { return p.m_nActiveHero; }, 0},
        {"active hero 4", OFF_ACTIVE_HERO, 4, [](const DataProfile& p) { return p.m_nActiveHero; }, 0},
        {"stars 8", nHero0Stars, 8, [](const DataProfile& p) { return p.m_Heroes[0].m_nStars[0]; }, 0},
        {"stars -1", nHero0Stars, -1, [](const DataProfile& p) { return p.m_Heroes[0].m_nStars[0]; }, 0},
        {"ultimate -5", nHero0Stars + 4, -5, [](const DataProfile& p) { return p.m_Heroes[0].m_nUltimate[0]; }, 0},
        {"level -1", OFF_HERO0 + 4 + 8, -1, [](const DataProfile& p) { return p.m_Heroes[0].m_nLevel; }, 0},
    };
    for (const Cleared& c : cleared) {
        Bytes bad = good;
        putInt(bad, c.nOffset, c.nValue);
        DataProfile back;
        EXPECT_TRUE(read(back, bad)) << c.sWhat;
        // Exactly one repair shows that the bad value did not disturb the fields after it.
        EXPECT_EQ(back.getRepairCount(), 1) << c.sWhat;
        EXPECT_EQ(c.field(back), c.nCleared) << c.sWhat;
    }
    // The unchanged record is accepted, so the refusals above are due to the patched values.
    DataProfile back;
    EXPECT_TRUE(read(back, good));
}

} // namespace
