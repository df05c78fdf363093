// The profile in the key-value store: save and load, conversion, and unreadable records kept aside.
#include "BXBuffer.h"
#include "BXSystem.h"
#include "model/DataProfile.h"
#include "model/DataProfileStore.h"
#include "../support/MemoryStoreSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The in-memory system object with random numbers fixed to the low end.
class StoreSystem : public MemoryStoreSystem {
public:
    int rand(int n) override { return n > 1 ? 1 : 0; }
    int rand(int nLow, int) override { return nLow; }
    int randBit(int nMask) override { return nMask & 1; }
};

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
    for (uint8_t nVersion : {12, 8}) {
        Bytes& stored = m_System.m_Store["profile"];
        if (nVersion == 8) {
            // A version 8 record holds 48 storage slots: drop the last 48 empty ones (157 bytes each).
            const size_t nEvents = 4 + 4 + 4 + std::strlen("A new quest appeared at Dariviruvo") + 2;
            stored.erase(stored.end() - static_cast<long>(nEvents + 48 * 157), stored.end() - static_cast<long>(nEvents));
        }
        stored[0] = nVersion;
        DataProfile loaded;
        EXPECT_EQ(m_Store.load(loaded), DataProfileStore::Result::Converted) << int(nVersion);
        EXPECT_EQ(loaded.getEventCount(), 1);
        // A converted profile is not written back by loading.
        EXPECT_EQ(m_System.m_Store["profile"][0], nVersion);
    }
}

TEST_F(DataProfileStoreTest, AnUnreadableRecordIsKeptAsideAndNeverOverwritten)
{
    const Bytes garbage = {9, 0, 0, 0, 1, 2, 3};
    m_System.m_Store["profile"] = garbage;
    DataProfile profile;
    EXPECT_EQ(m_Store.load(profile), DataProfileStore::Result::Unreadable);
    EXPECT_TRUE(profile.m_bNewProfile);
    EXPECT_EQ(profile.m_nTokens, 20);
    EXPECT_EQ(m_System.m_Store["profile.unreadable.1"], garbage);
    EXPECT_EQ(m_System.m_Log.size(), 1u);

    // The fresh profile is saved over the key, the damaged record stays where it was put.
    ASSERT_TRUE(m_Store.save(profile));
    EXPECT_EQ(m_System.m_Store["profile.unreadable.1"], garbage);

    // A second unreadable record goes to the next free key.
    const Bytes other = {200, 1};
    m_System.m_Store["profile"] = other;
    EXPECT_EQ(m_Store.load(profile), DataProfileStore::Result::Unreadable);
    EXPECT_EQ(m_System.m_Store["profile.unreadable.1"], garbage);
    EXPECT_EQ(m_System.m_Store["profile.unreadable.2"], other);
}

TEST_F(DataProfileStoreTest, AFullStoreReportsTheSaveAsFailed)
{
    DataProfile profile;
    profile.reset();
    m_System.m_bFull = true;
    EXPECT_FALSE(m_Store.save(profile));
    EXPECT_FALSE(profile.unlockIAP(9, [this, &profile] { return m_Store.save(profile); }));
}

} // namespace
