// The SQLite store among rivals on its file: other stores on the same file and another program's
// connection, which writes, holds the file, or deletes and replaces it. The file itself, read
// through a connection of the test's own, is the oracle.
#include "../../support/SleepCountingVfs.h"
#include "kvstore/HoldWait.h"
#include "kvstore/SqliteKeyValueStore.h"

#include "../../support/StoreFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::SqliteKeyValueStore;
using Block = std::optional<std::vector<uint8_t>>;

using RivalFolder = testing_support::StoreFolder;

// Another program's connection to the store's file: it reads and writes the table as it likes
// and can hold the file.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& file)
    {
        EXPECT_EQ(sqlite3_open(file.c_str(), &m_pDatabase), SQLITE_OK);
        sqlite3_busy_timeout(m_pDatabase, 5000);
    }
    ~OtherProgram()
    {
        letGo();
        sqlite3_close(m_pDatabase);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // What the file holds under the key.
    Block blockOf(const std::string& key)
    {
        sqlite3_stmt* pStatement = nullptr;
        sqlite3_prepare_v2(m_pDatabase, "SELECT value FROM entries WHERE key = ?1", -1, &pStatement, nullptr);
        sqlite3_bind_text(pStatement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        Block block;
        const int nResult = sqlite3_step(pStatement);
        EXPECT_TRUE(nResult == SQLITE_ROW || nResult == SQLITE_DONE) << sqlite3_errmsg(m_pDatabase);
        if (nResult == SQLITE_ROW) {
            const auto* pBytes = static_cast<const uint8_t*>(sqlite3_column_blob(pStatement, 0));
            block.emplace(pBytes, pBytes + sqlite3_column_bytes(pStatement, 0));
        }
        sqlite3_finalize(pStatement);
        return block;
    }
    // Writes the block (nothing: removes the key).
    void write(const std::string& key, const Block& block)
    {
        sqlite3_stmt* pStatement = nullptr;
        sqlite3_prepare_v2(m_pDatabase, block ? "INSERT OR REPLACE INTO entries (key, value) VALUES (?1, ?2)"
                                              : "DELETE FROM entries WHERE key = ?1",
                           -1, &pStatement, nullptr);
        sqlite3_bind_text(pStatement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        static const uint8_t kNothing = 0;
        if (block)
            sqlite3_bind_blob(pStatement, 2, block->empty() ? &kNothing : block->data(), static_cast<int>(block->size()),
                              SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(pStatement), SQLITE_DONE) << sqlite3_errmsg(m_pDatabase);
        sqlite3_finalize(pStatement);
    }
    // "IMMEDIATE" holds the write lock (readers go on), "EXCLUSIVE" every lock.
    void hold(const char* pKind)
    {
        EXPECT_EQ(sqlite3_exec(m_pDatabase, (std::string("BEGIN ") + pKind).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        m_bHolding = true;
    }
    // Tries, without waiting, to take every lock: false when another connection holds the file.
    bool tryHoldEverything()
    {
        sqlite3_busy_timeout(m_pDatabase, 0);
        const bool bTaken = sqlite3_exec(m_pDatabase, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_busy_timeout(m_pDatabase, 5000);
        m_bHolding = bTaken;
        return bTaken;
    }
    void letGo()
    {
        if (m_bHolding)
            sqlite3_exec(m_pDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
        m_bHolding = false;
    }
    // Ends the hold keeping what was written in it.
    void commit()
    {
        EXPECT_EQ(sqlite3_exec(m_pDatabase, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(m_pDatabase);
        m_bHolding = false;
    }

private:
    sqlite3* m_pDatabase = nullptr;
    bool m_bHolding = false;
};

std::unique_ptr<SqliteKeyValueStore> openStore(const RivalFolder& folder)
{
    std::string error;
    auto pStore = SqliteKeyValueStore::openInDirectory(folder.m_path.string(), &error);
    EXPECT_NE(pStore, nullptr) << error;
    return pStore;
}

// The invariant as a property over seeded runs: two stores on one file (two copies of a program)
// and another program's connection read and write three keys in turn. A store's write goes in
// exactly when the file holds what it would write, or the block that store last handed out or
// wrote under the key, or the key is one it never read nor wrote (its write, made at once, is its
// own moment: what others wrote before it is no reason to refuse it); then the file holds it,
// else the file is left as it was and the refusal names the key. So whatever anybody wrote is in
// the file, or was written over by a later write of somebody who saw it, or the store that could
// not write it said so.
TEST(SqliteStoreRivalsTest, AWriteGoesInOnlyOverTheBlockItsWriterLastSaw)
{
    const std::vector<std::string> names = {"profile", "game_campaign", "userdefault.count"};
    int nRefused = 0;
    int nReplaced = 0;
    for (uint32_t nSeed = 1; nSeed <= 16; ++nSeed) {
        SCOPED_TRACE(nSeed);
        std::mt19937 random(nSeed);
        RivalFolder folder;
        openStore(folder).reset(); // the table
        OtherProgram other(folder.file());
        for (const std::string& key : names)
            if (random() % 2 == 0)
                other.write(key, std::vector<uint8_t>{uint8_t(random() % 3)});
        std::unique_ptr<SqliteKeyValueStore> stores[2] = {openStore(folder), openStore(folder)};
        // What each store handed out or wrote last, by key (none: a key it never read nor wrote).
        std::map<std::string, Block> seen[2];
        std::map<std::string, bool> refusing[2]; // the key's last write was refused (said then)
        for (int nStep = 0; nStep < 30; ++nStep) {
            const std::string& key = names[random() % names.size()];
            const int nWho = static_cast<int>(random() % 3); // 2: the other program
            const Block block = random() % 5 == 0 ? Block() : Block(std::vector<uint8_t>{uint8_t(random() % 3)});
            const Block before = other.blockOf(key);
            if (nWho == 2) {
                other.write(key, block);
                continue;
            }
            SqliteKeyValueStore& store = *stores[nWho];
            if (random() % 3 == 0) {
                bool bFailed = true;
                const Block got = store.read(key, bFailed);
                EXPECT_FALSE(bFailed);
                EXPECT_EQ(got, before) << key;
                seen[nWho][key] = got;
                continue;
            }
            testing::internal::CaptureStderr();
            const bool bDone = block ? store.put(key, *block) : store.remove(key);
            const std::string said = testing::internal::GetCapturedStderr();
            const Block after = other.blockOf(key);
            const bool bKnown = seen[nWho].count(key) > 0;
            EXPECT_EQ(bDone, !bKnown || before == block || before == seen[nWho][key]) << key << "\n" << said;
            if (bDone) {
                EXPECT_EQ(after, block) << key;
                seen[nWho][key] = block;
                refusing[nWho][key] = false;
                nReplaced += before.has_value() && before != block;
            } else {
                EXPECT_EQ(after, before) << key << ": a refused write changed the file";
                // Said once while the key's writes are refused (and named again as the store closes).
                EXPECT_TRUE(said.find("\"" + key + "\"") != std::string::npos || refusing[nWho][key]) << said;
                refusing[nWho][key] = true;
                nRefused++;
            }
        }
        testing::internal::CaptureStderr();
        for (auto& pStore : stores)
            pStore->close();
        testing::internal::GetCapturedStderr();
    }
    // The corpus reaches both sides of the rule.
    EXPECT_GT(nRefused, 40);
    EXPECT_GT(nReplaced, 25);
}

// A hold met once is waited for once: what follows while it lasts (a program reading its many
// values one after another, then writing some) tries once each and fails at once, instead of
// waiting the full time for each. Once the file is found free, the next hold is waited for again.
TEST(SqliteStoreRivalsTest, AHoldIsWaitedForOnceNotOncePerValue)
{
    RivalFolder folder;
    auto pStore = openStore(folder);
    ASSERT_TRUE(pStore->put("userdefault.a", std::vector<uint8_t>{1}));
    OtherProgram other(folder.file());
    other.hold("EXCLUSIVE");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 20; i++) {
        bool bFailed = false;
        pStore->read("userdefault." + std::to_string(i), bFailed);
        EXPECT_TRUE(bFailed);
    }
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(pStore->put("userdefault.w" + std::to_string(i), std::vector<uint8_t>{2}));
    EXPECT_EQ(pStore->keys(), (std::vector<std::string>{"userdefault.w0", "userdefault.w1", "userdefault.w2"}));
    EXPECT_EQ(pStore->getWaitsGivenUp(), 1);

    other.letGo();
    EXPECT_TRUE(pStore->flush(true));
    other.hold("EXCLUSIVE");
    bool bFailed = false;
    pStore->read("userdefault.a", bFailed);
    EXPECT_TRUE(bFailed);
    EXPECT_EQ(pStore->getWaitsGivenUp(), 2);
    other.letGo();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(other.blockOf("userdefault.w2"), (std::vector<uint8_t>{2}));
}

// A read begun by beginReading is a read that succeeded, not a look: while it lasts no other
// program can take the file, every read of the store succeeds, and the store's own writes wait
// for its end, when they are written.
TEST(SqliteStoreRivalsTest, AReadBegunKeepsTheStoreForItsReadsAndWritesItsSavesAsItEnds)
{
    RivalFolder folder;
    auto pStore = openStore(folder);
    ASSERT_TRUE(pStore->put("profile", std::vector<uint8_t>{1}));
    OtherProgram other(folder.file());
    other.hold("EXCLUSIVE");
    EXPECT_FALSE(pStore->beginReading(0));
    EXPECT_FALSE(pStore->beginReading(30));
    other.letGo();

    ASSERT_TRUE(pStore->beginReading(0));
    EXPECT_TRUE(pStore->beginReading(0)) << "nested";
    EXPECT_FALSE(other.tryHoldEverything()) << "the read keeps the file";
    bool bFailed = true;
    EXPECT_EQ(pStore->read("profile", bFailed), (std::vector<uint8_t>{1}));
    EXPECT_FALSE(bFailed);
    EXPECT_FALSE(pStore->put("profile", std::vector<uint8_t>{2}));
    EXPECT_EQ(pStore->unwrittenKeys(), std::vector<std::string>{"profile"});
    EXPECT_EQ(pStore->get("profile"), (std::vector<uint8_t>{2}));
    EXPECT_EQ(other.blockOf("profile"), (std::vector<uint8_t>{1}));
    pStore->endReading();
    EXPECT_TRUE(pStore->unwrittenKeys().empty());
    EXPECT_EQ(other.blockOf("profile"), (std::vector<uint8_t>{2}));
    EXPECT_TRUE(other.tryHoldEverything());
    other.letGo();
}

// A key the store never read nor wrote takes a write over whatever another program saved under it
// before the write was made (the write is the later one), and over a change of any other key; the
// store says nothing and loses nothing. A key it read is not written over another program's save
// made since the read: refused, said, and named lost as the store closes.
TEST(SqliteStoreRivalsTest, AKeyNeverReadTakesAWriteOverWhatWasSavedBeforeIt)
{
    RivalFolder folder;
    ASSERT_TRUE(openStore(folder)->put("a", std::vector<uint8_t>{1}));
    auto pStore = openStore(folder);
    bool bFailed = true;
    EXPECT_EQ(pStore->read("r", bFailed), std::nullopt);
    OtherProgram other(folder.file());
    other.write("a", std::vector<uint8_t>{2});
    other.write("b", std::vector<uint8_t>{3});
    other.write("r", std::vector<uint8_t>{9});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(pStore->put("a", std::vector<uint8_t>{4}));
    EXPECT_TRUE(pStore->remove("b"));
    EXPECT_TRUE(pStore->put("c", std::vector<uint8_t>{5}));
    EXPECT_FALSE(pStore->put("r", std::vector<uint8_t>{6}));
    EXPECT_FALSE(pStore->close());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"r\" in " + folder.file() + " is no longer what this program last read or wrote there: another "
                        "program changed it meanwhile"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("1 value(s) were not written over blocks of " + folder.file() + " that another program changed "
                        "or that could not be read, and are lost: \"r\""),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("\"a\""), std::string::npos) << said;
    EXPECT_EQ(other.blockOf("a"), (std::vector<uint8_t>{4}));
    EXPECT_EQ(other.blockOf("b"), std::nullopt);
    EXPECT_EQ(other.blockOf("c"), (std::vector<uint8_t>{5}));
    EXPECT_EQ(other.blockOf("r"), (std::vector<uint8_t>{9}));
}

// Another program holds the file as a key the store never read is written (the store opened in the
// hold, or before it): the write is kept, and goes in once the hold ends unless that same key was
// changed by the other program after the write was made. A change of any other key in the hold,
// committed or not, never refuses it (the player's answer is stored though another program changed
// a count meanwhile); one of that key is kept over it, said, and named lost; one that stores what
// the write would is no loss. The store learns what the file held under the key as the write was
// made by reading it then, through SQLite: a hold of the write lock lets that read through. A hold
// of every lock lets none through; the store then goes by the key's block at its last look at the
// file before the write. A store that never read the file before the hold (it opened in it) has
// nothing to go by: its write is made on the file as the store first finds it, which is said
// where that replaces a block.
TEST(SqliteStoreRivalsTest, AKeyWrittenInAHoldIsRefusedOnlyWhereTheHoldChangedThatKey)
{
    struct Case {
        const char* m_pHold;
        const char* m_pInTheHold; // what the other program writes in its hold, after the store's write
        uint8_t m_nValue;         // the value it writes there
        bool m_bCommitted;        // its hold ends with a commit (else it rolls back)
        bool m_bOursGoesIn;       // the store's write of "a" goes in
    };
    const Case cases[] = {
        {"EXCLUSIVE", "a", 2, true, false},
        {"EXCLUSIVE", "a", 2, false, true},
        {"EXCLUSIVE", "a", 4, true, true}, // what the store writes: nothing to lose
        {"EXCLUSIVE", "b", 2, true, true}, // another key: no reason to refuse
        {"EXCLUSIVE", "", 0, true, true},
        {"IMMEDIATE", "a", 2, true, false},
        {"IMMEDIATE", "b", 2, true, true},
    };
    // Nothing in the test waits for a hold: the store's waits are those of a frame thread.
    platform::HoldWait::FrameThread frameThread;
    for (const bool bOpenedInTheHold : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.m_pHold) + " writing \"" + c.m_pInTheHold + "\"" +
                         (c.m_bCommitted ? ", committed" : ", rolled back") +
                         (bOpenedInTheHold ? ", the store opened in the hold" : ", the store opened before it"));
            RivalFolder folder;
            ASSERT_TRUE(openStore(folder)->put("a", std::vector<uint8_t>{1}));
            OtherProgram other(folder.file());
            std::unique_ptr<SqliteKeyValueStore> pStore;
            if (!bOpenedInTheHold)
                pStore = openStore(folder);
            other.hold(c.m_pHold);
            testing::internal::CaptureStderr();
            if (bOpenedInTheHold)
                pStore = openStore(folder);
            ASSERT_NE(pStore, nullptr);
            EXPECT_FALSE(pStore->put("a", std::vector<uint8_t>{4})) << "kept";
            pStore->put("n", std::vector<uint8_t>{6}); // a key nobody had
            if (*c.m_pInTheHold != 0)
                other.write(c.m_pInTheHold, std::vector<uint8_t>{c.m_nValue});
            if (c.m_bCommitted)
                other.commit();
            else
                other.letGo();
            const bool bFlushed = pStore->flush(false);
            const bool bClosed = pStore->close();
            const std::string said = testing::internal::GetCapturedStderr();
            const bool bEveryLock = std::string(c.m_pHold) == "EXCLUSIVE";
            const bool bTheirsThere = c.m_bCommitted && std::string(c.m_pInTheHold) == "a";
            // Opened in a hold of every lock, the store never saw what "a" held before the hold.
            const bool bBlind = bOpenedInTheHold && bEveryLock;
            const bool bOursGoesIn = c.m_bOursGoesIn || bBlind;
            EXPECT_EQ(bFlushed, bOursGoesIn) << said;
            EXPECT_EQ(bClosed, bOursGoesIn) << said;
            EXPECT_EQ(other.blockOf("a"), (std::vector<uint8_t>{uint8_t(bOursGoesIn ? 4 : bTheirsThere ? c.m_nValue : 1)}))
                << said;
            EXPECT_EQ(other.blockOf("n"), (std::vector<uint8_t>{6})) << said;
            if (!bOursGoesIn) {
                EXPECT_NE(said.find("\"a\" in " + folder.file() + " was changed by another program " +
                                    (bEveryLock ? "since this program last read the file" : "after this program saved it")),
                          std::string::npos)
                    << said;
                EXPECT_NE(said.find("are lost: \"a\""), std::string::npos) << said;
            }
            // Where the blind write replaces a block, that is said (never as a loss).
            const bool bReplacesUnseen = bBlind && !(c.m_bCommitted && c.m_nValue == 4 && std::string(c.m_pInTheHold) == "a");
            EXPECT_EQ(said.find("\"a\" was saved while another program held " + folder.file() +
                                ", before this program could read it; it is written over the block the file held under "
                                "that key when this program first read it, which may have come after the save") !=
                          std::string::npos,
                      bReplacesUnseen)
                << said;
            EXPECT_EQ(said.find("\"n\" was saved while"), std::string::npos) << said;
            if (bOursGoesIn) {
                EXPECT_EQ(said.find("lost"), std::string::npos) << said;
            }
        }
    }
}

// A key whose last read failed (another program held the file) takes no write until it is read
// again, though it was read before: what the reader went on with was not read from the file (a
// counter read as 0 and written back as 1). The refusal is said; the block stays. Read again, the
// key is written as usual, and that later save is what the key keeps: nothing is lost at the end.
TEST(SqliteStoreRivalsTest, AKeyWhoseLastReadFailedTakesNoWriteUntilItIsReadAgain)
{
    platform::HoldWait::FrameThread frameThread;
    RivalFolder folder;
    auto pStore = openStore(folder);
    ASSERT_TRUE(pStore->put("count", std::vector<uint8_t>{41}));
    bool bFailed = true;
    EXPECT_EQ(pStore->read("count", bFailed), (std::vector<uint8_t>{41}));
    OtherProgram other(folder.file());
    other.hold("EXCLUSIVE");
    testing::internal::CaptureStderr();
    EXPECT_EQ(pStore->read("count", bFailed), std::nullopt);
    EXPECT_TRUE(bFailed);
    other.letGo();
    EXPECT_FALSE(pStore->put("count", std::vector<uint8_t>{1}));
    EXPECT_EQ(other.blockOf("count"), (std::vector<uint8_t>{41}));
    EXPECT_EQ(pStore->read("count", bFailed), (std::vector<uint8_t>{41}));
    EXPECT_FALSE(bFailed);
    EXPECT_TRUE(pStore->put("count", std::vector<uint8_t>{42}));
    EXPECT_TRUE(pStore->close());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"count\" could not be read from " + folder.file() + " before it was saved"), std::string::npos)
        << said;
    EXPECT_EQ(other.blockOf("count"), (std::vector<uint8_t>{42}));
}

// A write of what the file already holds has nothing to lose: it is done, said nowhere, lost
// nowhere, whatever the store knew of the key (another program wrote those very bytes since the
// store read it; the key's last read failed; the store's write waited for a hold in which the
// other program stored them), and the store closes whole.
TEST(SqliteStoreRivalsTest, AWriteOfWhatTheFileHoldsIsDone)
{
    platform::HoldWait::FrameThread frameThread;
    const std::vector<uint8_t> yes = {'s', 'Y', 'E', 'S'};
    for (const char* pWhat : {"changed to it", "unread", "kept through a hold that stored it"}) {
        SCOPED_TRACE(pWhat);
        const std::string what = pWhat;
        RivalFolder folder;
        auto pStore = openStore(folder);
        ASSERT_TRUE(pStore->put("approval", std::vector<uint8_t>{'s', 'N', 'O'}));
        OtherProgram other(folder.file());
        testing::internal::CaptureStderr();
        bool bDone = false;
        if (what == "changed to it") {
            other.write("approval", yes);
            bDone = pStore->put("approval", yes);
        } else if (what == "unread") {
            other.write("approval", yes);
            other.hold("EXCLUSIVE");
            bool bFailed = false;
            EXPECT_EQ(pStore->read("approval", bFailed), std::nullopt);
            EXPECT_TRUE(bFailed);
            other.letGo();
            bDone = pStore->put("approval", yes);
        } else {
            other.hold("EXCLUSIVE");
            EXPECT_FALSE(pStore->put("approval", yes));
            other.write("approval", yes);
            other.commit();
            bDone = pStore->flush(false);
        }
        const bool bClosed = pStore->close();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(bDone) << said;
        EXPECT_TRUE(bClosed) << said;
        EXPECT_EQ(said.find("\"approval\""), std::string::npos) << said;
        EXPECT_EQ(other.blockOf("approval"), yes);
    }
}

// After close() nothing is read: a read fails, said as the store being closed (not in the words a
// closed connection would give).
TEST(SqliteStoreRivalsTest, AReadAfterTheCloseSaysTheStoreIsClosed)
{
    RivalFolder folder;
    auto pStore = openStore(folder);
    ASSERT_TRUE(pStore->put("a", std::vector<uint8_t>{1}));
    EXPECT_TRUE(pStore->close());
    testing::internal::CaptureStderr();
    bool bFailed = false;
    EXPECT_EQ(pStore->read("a", bFailed), std::nullopt);
    EXPECT_TRUE(bFailed);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("saved data: cannot read " + folder.file() + ": the store is closed"), std::string::npos) << said;
    EXPECT_EQ(said.find("out of memory"), std::string::npos) << said;
}

// On the frame thread the store's end is the one wait a quit makes for another program's hold: its
// close, or its try before the program's last words (flushAtEnd) and then its close, together. A
// wait indeed (not a single try), bounded by FINAL_WAIT_MS in all, as counted from the sleeps it
// asks SQLite for; what it still could not write is named lost once (by the try, which gives it
// up: the close still answers false for it), a write made after the try is kept and named by the
// close, and the file keeps its block.
TEST(SqliteStoreRivalsTest, TheEndOnTheFrameThreadWaitsForAHoldOnceAndBriefly)
{
    testing_support::SleepCountingVfs::install();
    platform::HoldWait::FrameThread frameThread;
    for (const char* pHold : {"EXCLUSIVE", "IMMEDIATE"}) {
        for (const bool bTriedFirst : {false, true}) {
            SCOPED_TRACE(std::string(pHold) + (bTriedFirst ? ", the end's try, then the close" : ", the close alone"));
            RivalFolder folder;
            auto pStore = openStore(folder);
            ASSERT_TRUE(pStore->put("a", std::vector<uint8_t>{1}));
            OtherProgram other(folder.file());
            other.hold(pHold);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(pStore->put("a", std::vector<uint8_t>{2})) << "kept: the frame thread does not wait";
            const uint64_t nSleepsBefore = testing_support::SleepCountingVfs::sleepsHere();
            const uint64_t nMicrosBefore = testing_support::SleepCountingVfs::microsSleptHere();
            if (bTriedFirst) {
                EXPECT_FALSE(pStore->flushAtEnd());
                EXPECT_TRUE(pStore->unwrittenKeys().empty()) << "given up";
                EXPECT_FALSE(pStore->put("b", std::vector<uint8_t>{3})) << "kept after the try";
            }
            EXPECT_FALSE(pStore->close());
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_GT(testing_support::SleepCountingVfs::sleepsHere(), nSleepsBefore) << "no wait at the end\n" << said;
            EXPECT_LE(testing_support::SleepCountingVfs::microsSleptHere() - nMicrosBefore,
                      uint64_t{SqliteKeyValueStore::FINAL_WAIT_MS} * 1000)
                << said;
            const std::string lostA = "are lost (database is locked): \"a\"";
            const size_t nAt = said.find(lostA);
            EXPECT_NE(nAt, std::string::npos) << said;
            EXPECT_EQ(said.find(lostA, nAt + 1), std::string::npos) << "named twice\n" << said;
            EXPECT_EQ(said.find("are lost (database is locked): \"b\"") != std::string::npos, bTriedFirst) << said;
            EXPECT_EQ(other.blockOf("a"), (std::vector<uint8_t>{1}));
        }
    }
}

// A store whose file is deleted, or replaced by another file renamed over it, while the store has
// it open cannot write to the file at that name: it says that this is what happened (SQLite's own
// words are "attempt to write a readonly database"), and names what it lost as it closes.
TEST(SqliteStoreRivalsTest, AFileDeletedOrReplacedUnderTheStoreIsSaidAsSuch)
{
    for (const bool bReplaced : {false, true}) {
        SCOPED_TRACE(bReplaced ? "replaced" : "deleted");
        RivalFolder folder;
        auto pStore = openStore(folder);
        ASSERT_TRUE(pStore->put("profile", std::vector<uint8_t>{1}));
        if (bReplaced) {
            const std::string copy = (folder.m_path / "copy.sqlite").string();
            fs::copy_file(folder.file(), copy);
            fs::rename(copy, folder.file());
        } else {
            fs::remove(folder.file());
        }
        testing::internal::CaptureStderr();
        EXPECT_FALSE(pStore->put("profile", std::vector<uint8_t>{2}));
        EXPECT_FALSE(pStore->close());
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string what = "it was deleted or replaced by another program while this program had it open";
        EXPECT_NE(said.find("cannot write " + folder.file() + ": " + what), std::string::npos) << said;
        EXPECT_NE(said.find("1 value(s) could not be written to " + folder.file() + " and are lost (" + what +
                            "): \"profile\""),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("readonly"), std::string::npos) << said;
    }
}

// Whether another process finds a lock standing on the file: a process of its own asks for a
// write lock over the whole of it (F_GETLK, which takes nothing) and answers.
bool lockedForOthers(const std::string& path)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock{};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_GETLK, &lock) != 0)
            ::_exit(2);
        ::_exit(lock.l_type == F_UNLCK ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "cannot ask about the locks of " << path;
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// Two stores on one file in write-ahead mode, in one process: the second one's open leaves the
// first one's locks in the log's index standing, as another program sees them (a close of any
// descriptor of a file lets go of every lock the process holds there, so the index is not opened
// to be judged while the process has it open). Were that lock gone, another program opening the
// file would take itself for the only one on it and start the index afresh under the first store.
// Both stores read and write on, and the file holds what each wrote.
TEST(SqliteStoreRivalsTest, ASecondStoreOnTheFileLeavesTheLocksOfTheFirstInTheLogsIndex)
{
    RivalFolder folder;
    ASSERT_TRUE(openStore(folder)->put("a", std::vector<uint8_t>{1}));
    {
        sqlite3* pOther = nullptr;
        ASSERT_EQ(sqlite3_open(folder.file().c_str(), &pOther), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(pOther, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(pOther);
    }
    const std::string index = folder.file() + "-shm";
    auto pFirst = openStore(folder);
    ASSERT_NE(pFirst, nullptr);
    bool bFailed = true;
    EXPECT_EQ(pFirst->read("a", bFailed), Block(std::vector<uint8_t>{1}));
    ASSERT_TRUE(lockedForOthers(index)) << "the first store holds no lock in the index to keep";
    auto pSecond = openStore(folder);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_TRUE(lockedForOthers(index)) << "the second store's open let go of the first store's locks";
    EXPECT_TRUE(pSecond->put("b", std::vector<uint8_t>{2}));
    EXPECT_TRUE(pFirst->put("c", std::vector<uint8_t>{3}));
    EXPECT_TRUE(lockedForOthers(index));
    EXPECT_TRUE(pFirst->close());
    EXPECT_TRUE(pSecond->close());
    OtherProgram other(folder.file());
    EXPECT_EQ(other.blockOf("a"), Block(std::vector<uint8_t>{1}));
    EXPECT_EQ(other.blockOf("b"), Block(std::vector<uint8_t>{2}));
    EXPECT_EQ(other.blockOf("c"), Block(std::vector<uint8_t>{3}));
}

} // namespace
