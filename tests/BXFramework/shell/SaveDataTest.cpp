// The save-data scrambling and the saved records of the system object: round trips, the exact
// bytes of a known record, the blocks that must not descramble, damaged blocks kept aside, and a
// store that is missing or refuses writes, and blocks that could not be read, which no save replaces.
#include "GLSystem.h"
#include "ShellSupport.h"

#include "clock/Clock.h"
#include "kvstore/MemoryKeyValueStore.h"
#include "kvstore/SqliteKeyValueStore.h"

#include "../../support/StoreFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

struct SaveFixture {
    SaveFixture(platform::KeyValueStore* pStore, uint32_t nSeed = 11)
    {
        GLSystemServices services;
        services.m_pClock = &m_clock;
        services.m_pStore = pStore;
        services.m_nSeed = nSeed;
        m_pSystem = std::make_unique<GLSystem>(std::make_unique<shelltest::RecordingApp>(), GLSystem::MODE_LANDSCAPE,
                                               services);
    }
    platform::FakeClock m_clock;
    std::unique_ptr<GLSystem> m_pSystem;
};

// A load whose read succeeds (a test that fails reads asks the system object itself).
std::unique_ptr<uint8_t[]> load(GLSystem& system, const char* pKey, int& nSize, bool bScramble)
{
    bool bFailed = false;
    std::unique_ptr<uint8_t[]> pRecord = system.loadData(pKey, nSize, bScramble, bFailed);
    EXPECT_FALSE(bFailed) << pKey;
    return pRecord;
}

// The size is read by reference, after the call that fills it has run.
Bytes toBytes(const std::unique_ptr<uint8_t[]>& p, const int& nSize)
{
    return p ? Bytes(p.get(), p.get() + nSize) : Bytes();
}

Bytes scramble(const Bytes& record, uint32_t nSeed)
{
    int nSize = 0;
    auto pBlock = BXSystem::encryptData(record.data(), static_cast<int>(record.size()), nSize, nSeed);
    return toBytes(pBlock, nSize);
}

std::optional<Bytes> descramble(const Bytes& block)
{
    int nSize = -1;
    auto pRecord = BXSystem::decryptData(block.data(), static_cast<int>(block.size()), nSize);
    if (!pRecord) {
        EXPECT_EQ(nSize, 0);
        return std::nullopt;
    }
    return toBytes(pRecord, nSize);
}

Bytes patterned(size_t n)
{
    Bytes record(n);
    for (size_t i = 0; i < n; i++)
        record[i] = static_cast<uint8_t>(i * 37 + 11);
    return record;
}

using DatabaseFolder = testing_support::StoreFolder;

// The profile record a new system on the folder's database loads (empty for none).
Bytes profileLoadedAnew(const DatabaseFolder& folder)
{
    auto pStore = platform::SqliteKeyValueStore::openInDirectory(folder.m_path.string());
    EXPECT_NE(pStore, nullptr);
    if (!pStore)
        return {};
    SaveFixture fixture(pStore.get(), 2);
    int nSize = 0;
    return toBytes(load(*fixture.m_pSystem, "profile", nSize, true), nSize);
}

TEST(ScramblingTest, RoundTripsRecordsOfEverySizeClass)
{
    for (size_t n : {2u, 3u, 4u, 63u, 64u, 255u, 256u, 257u, 4096u, 65534u}) {
        const Bytes record = patterned(n);
        const Bytes block = scramble(record, static_cast<uint32_t>(n));
        ASSERT_EQ(block.size(), 4 * n + 8);
        EXPECT_EQ(descramble(block), record) << n;
    }
}

TEST(ScramblingTest, TwoScramblingsOfOneRecordDifferButBothRestoreIt)
{
    SaveFixture fixture(nullptr);
    const Bytes record = {1, 2, 3, 4, 5, 6, 7, 8};
    int nFirst = 0, nSecond = 0;
    const Bytes first = toBytes(fixture.m_pSystem->encryptData(record.data(), 8, nFirst), nFirst);
    const Bytes second = toBytes(fixture.m_pSystem->encryptData(record.data(), 8, nSecond), nSecond);
    EXPECT_NE(first, second);
    EXPECT_EQ(descramble(first), record);
    EXPECT_EQ(descramble(second), record);
}

TEST(ScramblingTest, EveryRecordByteLandsInExactlyOneCell)
{
    // Read straight from the layout: header, cells by selector, trailer, all masked by offset.
    const Bytes record = patterned(300);
    const int n = 300;
    Bytes block = scramble(record, 1234);
    for (size_t k = 0; k < block.size(); k++)
        block[k] ^= static_cast<uint8_t>(k & 0xFF);
    const unsigned nChecksum = std::accumulate(record.begin(), record.end(), 43361u) & 0xFFFF;
    EXPECT_EQ(block[0] | (block[1] << 8), static_cast<int>(nChecksum ^ n));
    EXPECT_EQ(block[2], 0xB1);
    EXPECT_EQ(block[3], 0xD0);
    EXPECT_EQ(block[4 + 4 * n], 0xDC);
    EXPECT_EQ(block[5 + 4 * n], 0x86);
    EXPECT_EQ(block[6 + 4 * n] | (block[7 + 4 * n] << 8), static_cast<int>(nChecksum ^ 0x38BC));
    std::set<int> positions;
    std::set<int> selectorKinds;
    for (int i = 0; i < n; i++) {
        const uint8_t* c = &block[4 + 4 * i];
        const int s = c[0];
        int p = 0, v = 0;
        if ((s & 3) == 0) {
            v = c[1];
            p = c[2] | (c[3] << 8);
        } else if ((s & 3) == 1) {
            p = c[1] | (c[3] << 8);
            v = c[2];
        } else {
            p = c[1] | (c[2] << 8);
            v = c[3];
        }
        selectorKinds.insert(s & 3);
        ASSERT_LT(p, n);
        EXPECT_EQ(v ^ s, record[static_cast<size_t>(p)]) << "cell " << i;
        positions.insert(p);
    }
    EXPECT_EQ(positions.size(), static_cast<size_t>(n)); // a permutation
    EXPECT_EQ(selectorKinds.size(), 4u);                 // every cell layout is exercised
}

TEST(ScramblingTest, AKnownRecordGivesAKnownBlock)
{
    // Seed 4660 and the record "Ravel" followed by 0x00 0xFF: the block is fixed forever, as
    // stored profiles depend on it.
    const Bytes record = {'R', 'a', 'v', 'e', 'l', 0x00, 0xFF};
    // Header: (0xA961 + 761) XOR 7 = 0xAC5D and the magic; trailer 0xDC 0x86 and 0xAC5A XOR
    // 0x38BC; every byte masked by its offset.
    const Bytes expected = {
        0x5D, 0xAD, 0xB3, 0xD3, 0x67, 0x01, 0x06, 0x08, 0xC6, 0x0C, 0x0A, 0xC5,
        0xAF, 0x0E, 0x0E, 0xC9, 0x83, 0x17, 0x12, 0x7F, 0xA0, 0xF3, 0x16, 0x17,
        0x68, 0x1F, 0x18, 0x1B, 0x9C, 0xFC, 0x1F, 0x1F, 0xFC, 0xA7, 0xC4, 0xB7,
    };
    EXPECT_EQ(scramble(record, 4660), expected);
    EXPECT_EQ(descramble(expected), record);
}

TEST(ScramblingTest, BrokenBlocksDoNotDescramble)
{
    const Bytes good = scramble(patterned(16), 99);
    constexpr int n = 16;
    struct Case {
        const char* pWhat;
        std::function<Bytes(Bytes)> change;
    };
    const Case cases[] = {
        {"size not a multiple of 4", [](Bytes b) { b.push_back(0); return b; }},
        {"a byte short", [](Bytes b) { b.pop_back(); return b; }},
        {"no cells", [](Bytes b) { b.resize(8); return b; }},
        {"empty", [](Bytes) { return Bytes(); }},
        {"magic", [](Bytes b) { b[2] ^= 1; return b; }},
        {"trailer", [](Bytes b) { b[4 + 4 * n] ^= 0x40; return b; }},
        {"header checksum", [](Bytes b) { b[0] ^= 1; return b; }},
        {"trailer checksum", [](Bytes b) { b[7 + 4 * n] ^= 1; return b; }},
        {"a value byte", [](Bytes b) {
             // Find the value byte of cell 0 through its selector, and change it.
             const uint8_t s = b[4] ^ 4;
             const size_t nAt = (s & 3) == 0 ? 5 : (s & 3) == 1 ? 6 : 7;
             b[nAt] ^= 0x10;
             return b;
         }},
        {"a position past the end", [](Bytes b) {
             const uint8_t s = b[4] ^ 4;
             const size_t nHigh = (s & 3) == 0 ? 7 : (s & 3) == 1 ? 7 : 6;
             b[nHigh] ^= 0x01; // the high byte of cell 0's position: now >= 256 > n
             return b;
         }},
    };
    ASSERT_TRUE(descramble(good).has_value());
    for (const Case& c : cases)
        EXPECT_FALSE(descramble(c.change(good)).has_value()) << c.pWhat;
    int nSize = 5;
    EXPECT_EQ(BXSystem::decryptData(nullptr, 40, nSize), nullptr);
    EXPECT_EQ(nSize, 0);
}

// The header holds the record length in 16 bits, so a block of more than 65,535 cells can
// never pass its check honestly. Built here as a valid block in every other respect: cells
// 0..n-1 in order, with the header's length cut to 16 bits.
TEST(ScramblingTest, ABlockLongerThanTheLengthCheckCanHoldIsRefused)
{
    for (const int n : {65534, 65535, 65536, 65537, 131073}) {
        Bytes block(4 * static_cast<size_t>(n) + 8);
        Bytes record(static_cast<size_t>(n));   // what the cells write, positions cut to 16 bits
        for (int i = 0; i < n; i++) {
            const uint8_t v = static_cast<uint8_t>(i * 7);
            uint8_t* c = &block[4 + 4 * static_cast<size_t>(i)];
            c[0] = 0;   // selector 0: value, then the position low and high
            c[1] = v;
            c[2] = static_cast<uint8_t>(i);
            c[3] = static_cast<uint8_t>(i >> 8);
            record[static_cast<size_t>(i & 0xFFFF)] = v;
        }
        unsigned nChecksum = std::accumulate(record.begin(), record.end(), 43361u);
        nChecksum &= 0xFFFF;
        const unsigned nHeader = nChecksum ^ (static_cast<unsigned>(n) & 0xFFFF);
        block[0] = static_cast<uint8_t>(nHeader);
        block[1] = static_cast<uint8_t>(nHeader >> 8);
        block[2] = 0xB1;
        block[3] = 0xD0;
        const size_t t = 4 + 4 * static_cast<size_t>(n);
        block[t] = 0xDC;
        block[t + 1] = 0x86;
        block[t + 2] = static_cast<uint8_t>(nChecksum ^ 0x38BC);
        block[t + 3] = static_cast<uint8_t>((nChecksum ^ 0x38BC) >> 8);
        for (size_t k = 0; k < block.size(); k++)
            block[k] ^= static_cast<uint8_t>(k & 0xFF);
        EXPECT_EQ(descramble(block).has_value(), n <= 0xFFFF) << n;
    }
}

TEST(SavedDataTest, ScrambledAndPlainRecordsRoundTrip)
{
    platform::MemoryKeyValueStore store;
    SaveFixture fixture(&store);
    const Bytes record = patterned(100);
    ASSERT_TRUE(fixture.m_pSystem->saveData("profile", record.data(), 100, true));
    ASSERT_TRUE(fixture.m_pSystem->saveData("plain", record.data(), 100, false));
    EXPECT_EQ(store.get("profile")->size(), 408u);
    EXPECT_EQ(store.get("plain"), record);
    int nSize = 0;
    EXPECT_EQ(toBytes(load(*fixture.m_pSystem, "profile", nSize, true), nSize), record);
    EXPECT_EQ(toBytes(load(*fixture.m_pSystem, "plain", nSize, false), nSize), record);
    EXPECT_EQ(load(*fixture.m_pSystem, "missing", nSize, true), nullptr);
    EXPECT_EQ(nSize, 0);
}

// The scrambling names positions in 16 bits: a record it cannot take (a long battle's commands)
// is stored as it is and reads back whole; bytes that would read back as another record, and
// calls without a key or with a negative size, are refused.
TEST(SavedDataTest, RecordsTheScramblingCannotTakeAreStoredAsTheyAre)
{
    platform::MemoryKeyValueStore store;
    SaveFixture fixture(&store);
    for (const size_t n : {1u, 65535u, 65536u, 200001u}) {
        SCOPED_TRACE(n);
        const std::string key = "record" + std::to_string(n);
        const Bytes record = patterned(n);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(fixture.m_pSystem->saveData(key.c_str(), record.data(), static_cast<int>(n), true));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(store.get(key), record);
        int nSize = -1;
        EXPECT_EQ(toBytes(load(*fixture.m_pSystem, key.c_str(), nSize, true), nSize), record);
    }

    // A scrambled block of a shorter record, handed in as a record too long to scramble.
    const Bytes lookalike = scramble(patterned(20000), 3);
    ASSERT_GT(lookalike.size(), static_cast<size_t>(BXSystem::SCRAMBLE_MAX));
    const Bytes big(65535, 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fixture.m_pSystem->saveData("lookalike", lookalike.data(), static_cast<int>(lookalike.size()), true));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"lookalike\""), std::string::npos) << said;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fixture.m_pSystem->saveData("neg", big.data(), -1, false));
    EXPECT_FALSE(fixture.m_pSystem->saveData(nullptr, big.data(), 4, false));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.contains("lookalike"));
    EXPECT_FALSE(store.contains("neg"));
}

TEST(SavedDataTest, ABlockThatDoesNotDescrambleIsHandedOnAsStored)
{
    platform::MemoryKeyValueStore store;
    SaveFixture fixture(&store);
    Bytes damaged = scramble(patterned(40), 5);
    damaged[20] ^= 0xFF;
    const Bytes plain = patterned(13);   // a record saved without scrambling
    store.put("profile", damaged);
    store.put("plain", plain);

    testing::internal::CaptureStderr();
    int nSize = 7;
    EXPECT_EQ(toBytes(load(*fixture.m_pSystem, "profile", nSize, true), nSize), damaged);
    EXPECT_EQ(toBytes(load(*fixture.m_pSystem, "plain", nSize, true), nSize), plain);
    // Nothing is kept aside until a reader refuses the block.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(store.contains("profile.damaged"));
    EXPECT_FALSE(store.contains("plain.damaged"));
}

TEST(SavedDataTest, ARefusedBlockIsKeptAsideForGood)
{
    platform::MemoryKeyValueStore store;
    SaveFixture fixture(&store);
    Bytes damaged = scramble(patterned(40), 5);
    damaged[20] ^= 0xFF;
    store.put("profile", damaged);
    int nSize = 0;

    // Only a block a reader was handed is kept aside.
    testing::internal::CaptureStderr();
    fixture.m_pSystem->keepDamagedData("profile");
    EXPECT_FALSE(store.contains("profile.damaged"));
    load(*fixture.m_pSystem, "profile", nSize, true);
    fixture.m_pSystem->keepDamagedData("profile");
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("profile.damaged"), std::string::npos) << message;
    EXPECT_EQ(store.get("profile.damaged"), damaged);

    // Refusing the same block again keeps no second copy.
    testing::internal::CaptureStderr();
    fixture.m_pSystem->keepDamagedData("profile");
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.contains("profile.damaged.2"));

    // The next save replaces the record but never the kept copy.
    const Bytes fresh = patterned(10);
    ASSERT_TRUE(fixture.m_pSystem->saveData("profile", fresh.data(), 10, true));
    EXPECT_EQ(store.get("profile.damaged"), damaged);
    EXPECT_EQ(toBytes(load(*fixture.m_pSystem, "profile", nSize, true), nSize), fresh);

    // A different refused block goes beside the first.
    Bytes other = damaged;
    other[30] ^= 0x01;
    store.put("profile", other);
    testing::internal::CaptureStderr();
    load(*fixture.m_pSystem, "profile", nSize, true);
    fixture.m_pSystem->keepDamagedData("profile");
    load(*fixture.m_pSystem, "missing", nSize, true);
    fixture.m_pSystem->keepDamagedData("missing");   // nothing stored: nothing kept
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.get("profile.damaged"), damaged);
    EXPECT_EQ(store.get("profile.damaged.2"), other);
    EXPECT_FALSE(store.contains("missing.damaged"));
}

TEST(SavedDataTest, WithoutAStoreNothingIsSavedAndNothingMoreIsSaid)
{
    // The shell reports the missing store once; every save then quietly fails.
    SaveFixture fixture(nullptr);
    const Bytes record = patterned(8);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fixture.m_pSystem->saveData("profile", record.data(), 8, true));
    EXPECT_FALSE(fixture.m_pSystem->saveData("game_campaign", record.data(), 8, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    int nSize = 0;
    EXPECT_EQ(load(*fixture.m_pSystem, "profile", nSize, true), nullptr);
    fixture.m_pSystem->keepDamagedData("profile");
}

// A block the store failed to read is no absent block: the reader is told the read failed, no
// save made meanwhile goes over it, nothing is kept aside for it, and the refusal is said; so for
// a key that holds nothing, whose absence the reader could not see. A key read again is saved as
// usual.
TEST(SavedDataTest, ABlockThatCouldNotBeReadIsNeverSavedOver)
{
    platform::MemoryKeyValueStore store;
    SaveFixture fixture(&store);
    const Bytes progress = scramble(patterned(40), 5);
    store.writeFromOutside("profile", progress); // stored at an earlier start
    const Bytes fresh = patterned(12);
    int nSize = 0;
    bool bFailed = false;

    store.setFailReads(true);
    EXPECT_EQ(fixture.m_pSystem->loadData("profile", nSize, true, bFailed), nullptr);
    EXPECT_TRUE(bFailed);
    EXPECT_EQ(fixture.m_pSystem->loadData("game_custom", nSize, true, bFailed), nullptr);
    EXPECT_TRUE(bFailed);
    fixture.m_pSystem->keepDamagedData("profile"); // nothing was read: nothing to keep
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fixture.m_pSystem->saveData("profile", fresh.data(), 12, true));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"profile\""), std::string::npos) << said;
    store.setFailReads(false);
    EXPECT_EQ(store.entries().at("profile"), progress); // looked at past the guard

    // Readable again, but the save was made without it: refused all the same.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fixture.m_pSystem->saveData("profile", fresh.data(), 12, true));
    EXPECT_FALSE(fixture.m_pSystem->saveData("game_custom", fresh.data(), 12, true));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.entries().at("profile"), progress); // looked at past the guard
    EXPECT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(fixture.m_pSystem->loadData("game_custom", nSize, true, bFailed), nullptr);
    EXPECT_FALSE(bFailed);
    EXPECT_TRUE(fixture.m_pSystem->saveData("game_custom", fresh.data(), 12, true));

    // Once the reader has seen it, the key is saved as usual.
    EXPECT_EQ(toBytes(load(*fixture.m_pSystem, "profile", nSize, true), nSize), patterned(40));
    const Bytes later = patterned(14);
    EXPECT_TRUE(fixture.m_pSystem->saveData("profile", later.data(), 14, true));
    EXPECT_EQ(toBytes(load(*fixture.m_pSystem, "profile", nSize, true), nSize), later);
    EXPECT_EQ(store.entries().count("profile.damaged"), 0u);
}

// A save the store kept for later (another program held it) as the key's read failed is checked
// against the file as it is written: over the block nobody read it is refused, said, and named
// lost at the store's end, which then answers false; the block stays.
TEST(SavedDataTest, AKeptSaveOfAnUnreadKeyNeverDisplacesTheBlockNobodyRead)
{
    const DatabaseFolder folder;
    const Bytes progress = scramble(patterned(40), 5);
    const std::string file = (folder.m_path / platform::SqliteKeyValueStore::FILE_NAME).string();
    // Saved at an earlier start.
    ASSERT_TRUE(platform::SqliteKeyValueStore::openInDirectory(folder.m_path.string())->put("profile", progress));
    auto pStore = platform::SqliteKeyValueStore::openInDirectory(folder.m_path.string());
    ASSERT_NE(pStore, nullptr);
    sqlite3* pOther = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &pOther), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pOther, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    {
        SaveFixture fixture(pStore.get());
        EXPECT_FALSE(fixture.m_pSystem->beginReadingSavedData());
        bool bFailed = false;
        int nSize = 0;
        EXPECT_EQ(fixture.m_pSystem->loadData("profile", nSize, true, bFailed), nullptr);
        EXPECT_TRUE(bFailed);
        const Bytes fresh = patterned(12);
        EXPECT_FALSE(fixture.m_pSystem->saveData("profile", fresh.data(), 12, true));
        EXPECT_TRUE(fixture.m_pSystem->isSaveKept("profile"));
        sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(pOther);
        EXPECT_TRUE(fixture.m_pSystem->beginReadingSavedData());
        fixture.m_pSystem->endReadingSavedData();
        EXPECT_FALSE(fixture.m_pSystem->flushSavedData(false)) << "the save was refused";
        EXPECT_FALSE(fixture.m_pSystem->hasUnsavedData());
    }
    EXPECT_FALSE(pStore->close());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"profile\" could not be read from " + file + " before it was saved"), std::string::npos) << said;
    EXPECT_NE(said.find("were not written over blocks of " + file + " that another program changed or that could not "
                        "be read, and are lost: \"profile\""),
              std::string::npos) << said;
    pStore.reset();
    auto pAfter = platform::SqliteKeyValueStore::openInDirectory(folder.m_path.string());
    EXPECT_EQ(pAfter->get("profile"), progress);
    EXPECT_EQ(pAfter->keys(), std::vector<std::string>{"profile"});
}

TEST(SavedDataTest, AStoreThatRefusesWritesFailsTheSave)
{
    platform::MemoryKeyValueStore store;
    store.setFailWrites(true);
    SaveFixture fixture(&store);
    const Bytes record = patterned(8);
    EXPECT_FALSE(fixture.m_pSystem->saveData("profile", record.data(), 8, true));
}

// Records survive a new system on the same database; so does one saved while another program
// held the store, which the game reads back at once and the next flush writes once it is free.
TEST(SavedDataTest, RecordsSurviveANewSystemOnTheSameDatabase)
{
    const DatabaseFolder folder;
    const Bytes record = patterned(33);
    const Bytes later = patterned(35);
    auto pStore = platform::SqliteKeyValueStore::openInDirectory(folder.m_path.string());
    ASSERT_NE(pStore, nullptr);
    SaveFixture fixture(pStore.get(), 1);
    ASSERT_TRUE(fixture.m_pSystem->saveData("profile", record.data(), 33, true));
    EXPECT_EQ(profileLoadedAnew(folder), record);

    sqlite3* pOther = nullptr;
    ASSERT_EQ(sqlite3_open((folder.m_path / platform::SqliteKeyValueStore::FILE_NAME).string().c_str(), &pOther),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pOther, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fixture.m_pSystem->saveData("profile", later.data(), 35, true));
    EXPECT_TRUE(fixture.m_pSystem->hasUnsavedData());
    EXPECT_FALSE(fixture.m_pSystem->flushSavedData(false));
    int nSize = 0;
    EXPECT_EQ(toBytes(load(*fixture.m_pSystem, "profile", nSize, true), nSize), later);
    EXPECT_EQ(profileLoadedAnew(folder), record) << "not in the file yet";
    sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(pOther);
    EXPECT_TRUE(fixture.m_pSystem->flushSavedData(false));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fixture.m_pSystem->hasUnsavedData());
    EXPECT_EQ(profileLoadedAnew(folder), later);
}

} // namespace
