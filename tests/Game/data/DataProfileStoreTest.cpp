// The profile in the key-value store: save and load, conversion, and unreadable records kept aside.
#include "BXBuffer.h"
#include "BXSystem.h"
#include "model/DataProfile.h"
#include "model/DataProfileStore.h"
#include "../support/MemoryStoreSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The in-memory system object with random numbers fixed to the low end.
class StoreSystem : public MemoryStoreSystem {
public:
    // An n of 1 or less gives 0, which keeps the result below n for every positive n. With no real
    // randomness, repeated runs build the same items.
    int rand(int n) override { return n > 1 ? 1 : 0; }
    int rand(int nLow, int) override { return nLow; }
    int randBit(int nMask) override { return nMask & 1; }
};

// The store is built from the system object, so m_System has to be declared before m_Store. Each
// test gets its own pair and starts with nothing stored.
class DataProfileStoreTest : public ::testing::Test {
protected:
    StoreSystem m_System;
    DataProfileStore m_Store{m_System};
};

TEST_F(DataProfileStoreTest, NothingStoredGivesANewProfile)
{
    DataProfile profile;
    EXPECT_EQ(m_Store.load(profile), DataProfileStore::Result::Fresh);
    EXPECT_TRUE(profile.m_bNewProfile);
    EXPECT_EQ(profile.m_nTokens, 20);
}

// Saving clears the new profile flag in the profile itself as well as in the record. The second
// save must produce the stored bytes again, which covers the fields that are not compared one by
// one.
TEST_F(DataProfileStoreTest, ASavedProfileLoadsWithTheSameFields)
{
    DataProfile profile;
    profile.reset();
    profile.m_nTokens = 999;
    profile.m_Storage[7].createIAPItem(11);
    ASSERT_TRUE(m_Store.save(profile));
    EXPECT_FALSE(profile.m_bNewProfile);
    const Bytes saved = m_System.m_Store["profile"];

    DataProfile loaded;
    EXPECT_EQ(m_Store.load(loaded), DataProfileStore::Result::Loaded);
    EXPECT_FALSE(loaded.m_bNewProfile);
    EXPECT_EQ(loaded.m_nTokens, 999);
    EXPECT_STREQ(loaded.m_Storage[7].m_strName.getText(), "Archangel Statue");
    ASSERT_TRUE(m_Store.save(loaded));
    EXPECT_EQ(m_System.m_Store["profile"], saved);
}

TEST_F(DataProfileStoreTest, AnOlderOrLaterVersionIsConverted)
{
    DataProfile profile;
    profile.reset();
    ASSERT_TRUE(m_Store.save(profile));
    // Version 12 has to come first: it needs the full record, and the version 8 step then cuts the
    // same stored block for good.
    for (uint8_t nVersion : {12, 8}) {
        Bytes& stored = m_System.m_Store["profile"];
        if (nVersion == 8) {
            // A version 8 record holds 48 storage slots: drop the last 48 empty ones (157 bytes each).
            const size_t nEvents = 4 + 4 + 4 + std::strlen("A new quest appeared at Dariviruvo") + 2;
            // The log stands behind the storage, so the cut ends 48 bytes before the end (count 4,
            // version 4, kind 4, text 34, two zeros) and takes out 48 * 157 = 7536 bytes.
            stored.erase(stored.end() - static_cast<long>(nEvents + 48 * 157), stored.end() - static_cast<long>(nEvents));
        }
        stored[0] = nVersion;
        DataProfile loaded;
        EXPECT_EQ(m_Store.load(loaded), DataProfileStore::Result::Converted) << int(nVersion);
        // The log is the last part of the record, so finding its one entry shows that everything
        // before it was read at the right length.
        EXPECT_EQ(loaded.getEventCount(), 1);
        // A converted profile is not written back by loading.
        EXPECT_EQ(m_System.m_Store["profile"][0], nVersion);
    }
}

TEST_F(DataProfileStoreTest, AnUnreadableRecordIsKeptAsideAsStoredBeforeTheFreshProfileIsSaved)
{
    // The version is a valid 9, but the record breaks off after three of the next four bytes. That
    // gives Unreadable, while the block of 0x5A bytes below, whose version is not 9, gives
    // UnreadableOtherVersion.
    const Bytes garbage = {9, 0, 0, 0, 1, 2, 3};
    m_System.m_Store["profile"] = garbage;
    // The stored bytes as they were when the system is asked to keep them.
    std::vector<Bytes> kept;
    // The copy is made during the call, so it shows what was stored at that moment even if the
    // block were replaced later.
    m_System.m_OnKeep = [&](const std::string& key) { kept.push_back(m_System.m_Store[key]); };
    DataProfile profile;
    EXPECT_EQ(m_Store.load(profile), DataProfileStore::Result::Unreadable);
    EXPECT_TRUE(profile.m_bNewProfile);
    EXPECT_EQ(profile.m_nTokens, 20);
    EXPECT_EQ(m_System.m_KeptDamaged, std::vector<std::string>{"profile"});
    EXPECT_EQ(kept, std::vector<Bytes>{garbage});
    EXPECT_EQ(m_System.m_Log.size(), 1u);
    // Nothing is written by the store itself: no scrambled copy, which a profile's size may not allow.
    EXPECT_EQ(m_System.m_Store.size(), 1u);

    // A record far above the scrambler's limit is handed over the same way.
    const Bytes big(95000, 0x5A);
    m_System.m_Store["profile"] = big;
    EXPECT_EQ(m_Store.load(profile), DataProfileStore::Result::UnreadableOtherVersion);
    EXPECT_EQ(m_System.m_KeptDamaged, (std::vector<std::string>{"profile", "profile"}));
    EXPECT_EQ(kept.back(), big);
}

// One field out of range costs only itself: the value is cleared or the item emptied, the rest of
// the profile loads, the matter is logged once and the stored block is kept aside as it was.
TEST_F(DataProfileStoreTest, OneFieldOutOfRangeIsClearedAndTheProfileKept)
{
    // damage spoils one field before saving, and check looks at that field, and in some cases its
    // neighbours, after loading.
    struct Case {
        const char* pWhat;
        std::function<void(DataProfile&)> damage;
        std::function<void(const DataProfile&)> check;
    };
    // How much is lost depends on the field. A bad suffix count or slot empties the whole item, a
    // bad effect target removes just that effect, and a bad number becomes 0. The sword thus keeps
    // its first effect, 2013 with value 5, and loses the second.
    const Case cases[] = {
        {"a stored item's suffix count", [](DataProfile& p) { p.m_Storage[3].m_nSuffixCount = 5; },
         [](const DataProfile& p) { EXPECT_TRUE(p.m_Storage[3].isEmpty()); }},
        {"an inventory item's slot", [](DataProfile& p) { p.m_Inventory[0].m_nSlot = 9; },
         [](const DataProfile& p) { EXPECT_TRUE(p.m_Inventory[0].isEmpty()); }},
        {"an equipped item's effect target",
         [](DataProfile& p) {
             p.m_Heroes[0].m_Items[1].m_nEffectTargets[1] = 999;
         },
         [](const DataProfile& p) {
             const DataArtifact& sword = p.m_Heroes[0].m_Items[1];
             EXPECT_STREQ(sword.m_strName.getText(), "Sword");
             EXPECT_EQ(sword.m_nEffectTypes[0], 2013);
             EXPECT_EQ(sword.m_nEffectValues[0], 5);
             EXPECT_EQ(sword.m_nEffectTypes[1], 0);
         }},
        {"a star value", [](DataProfile& p) { p.m_Heroes[3].m_nStars[4] = 99; },
         [](const DataProfile& p) {
             EXPECT_EQ(p.m_Heroes[3].m_nStars[4], 0);
             EXPECT_EQ(p.m_Heroes[3].m_nStars[5], 6);
         }},
        {"an ultimate level", [](DataProfile& p) { p.m_Heroes[0].m_nUltimate[2] = -4; },
         [](const DataProfile& p) { EXPECT_EQ(p.m_Heroes[0].m_nUltimate[2], 0); }},
        {"a hero's level", [](DataProfile& p) { p.m_Heroes[1].m_nLevel = -1; },
         [](const DataProfile& p) { EXPECT_EQ(p.m_Heroes[1].m_nLevel, 0); }},
        {"the active hero", [](DataProfile& p) { p.m_nActiveHero = 2; },
         [](const DataProfile& p) { EXPECT_EQ(p.m_nActiveHero, DataHero::GENERAL); }},
    };
    for (const Case& c : cases) {
        // All cases share one fixture, so the store and the log are emptied for each; otherwise
        // the count of one log line would fail from the second case on.
        m_System.m_Store.clear();
        m_System.m_Log.clear();
        DataProfile profile;
        profile.reset();
        profile.m_nTokens = 4321;
        // The slots that get damaged are filled first. Without that, the checks for an emptied
        // item would pass on slots that had been empty all along.
        profile.m_Storage[3].createIAPItem(10);
        profile.m_Storage[7].createIAPItem(11);
        profile.m_Inventory[0].createIAPItem(9);
        DataArtifact& sword = profile.m_Heroes[0].m_Items[1];
        sword.reset();
        sword.set(1, "Sword", 4, 10, 15);
        sword.addEffect(2013, DataArtifact::TARGET_HERO, 5);
        sword.addEffect(2016, DataArtifact::TARGET_HERO, 7);
        profile.m_Heroes[3].m_nStars[4] = 3;
        profile.m_Heroes[3].m_nStars[5] = 6;
        // The damage comes after all the setup, which would otherwise overwrite it. Saving then
        // writes the bad value as it stands, leaving it to the load to find.
        c.damage(profile);
        ASSERT_TRUE(m_Store.save(profile)) << c.pWhat;
        const Bytes stored = m_System.m_Store["profile"];

        DataProfile loaded;
        // A repaired record still counts as Loaded, so a caller learns of the repair from
        // getRepairCount and not from the result.
        EXPECT_EQ(m_Store.load(loaded), DataProfileStore::Result::Loaded) << c.pWhat;
        EXPECT_FALSE(loaded.m_bNewProfile) << c.pWhat;
        EXPECT_EQ(loaded.m_nTokens, 4321) << c.pWhat;
        EXPECT_STREQ(loaded.m_Storage[7].m_strName.getText(), "Archangel Statue") << c.pWhat;
        c.check(loaded);
        EXPECT_GT(loaded.getRepairCount(), 0) << c.pWhat;
        EXPECT_EQ(m_System.m_Log.size(), 1u) << c.pWhat;
        EXPECT_EQ(m_System.m_KeptDamaged, std::vector<std::string>{"profile"}) << c.pWhat;
        // Emptied here so that the next case, too, can expect exactly one key.
        m_System.m_KeptDamaged.clear();
        EXPECT_EQ(m_System.m_Store["profile"], stored) << c.pWhat;   // loading writes nothing back
    }

    // A sound record mends nothing and sets nothing aside.
    m_System.m_Store.clear();
    m_System.m_Log.clear();
    DataProfile profile;
    profile.reset();
    ASSERT_TRUE(m_Store.save(profile));
    // The counterpart to the cases above: with no field damaged, the repair count, the log and the
    // list of kept records must all stay empty.
    DataProfile loaded;
    EXPECT_EQ(m_Store.load(loaded), DataProfileStore::Result::Loaded);
    EXPECT_EQ(loaded.getRepairCount(), 0);
    EXPECT_TRUE(m_System.m_Log.empty());
    EXPECT_TRUE(m_System.m_KeptDamaged.empty());
}

TEST_F(DataProfileStoreTest, AFullStoreReportsTheSaveAsFailed)
{
    DataProfile profile;
    profile.reset();
    m_System.m_bFull = true;
    EXPECT_FALSE(m_Store.save(profile));
    // unlockIAP is handed the save as a callback and must pass its failure on, so an unlock that
    // could not be stored is not reported as done.
    EXPECT_FALSE(profile.unlockIAP(9, [this, &profile] { return m_Store.save(profile); }));
}

} // namespace
