// The saved data beside another program in each journal mode SQLite has: that program's choice
// (a journal kept between its writes, a write-ahead log, no journal at all) is valid input, never
// a reason to turn the saved data off or to wait; a value it changes after the store's write is
// kept over that write, said and named lost, in every mode; and a write the file holds already is
// never named lost, however long the other program holds the file past the store's end. The
// other program is the sqlite3 tool in a process of its own; the file, read through a connection
// of the test's own once that program is gone, is the oracle.
#include "kvstore/HoldWait.h"
#include "kvstore/SqliteKeyValueStore.h"

#include "../../support/SqliteShell.h"

#include "../../support/StoreFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace journal_modes_test {

namespace fs = std::filesystem;
using platform::SqliteKeyValueStore;
using testing_support::SqliteShell;
using Bytes = std::vector<uint8_t>;

const char* const kModes[] = {"DELETE", "TRUNCATE", "PERSIST", "MEMORY", "OFF", "WAL"};

using Folder = testing_support::StoreFolder;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Every entry of the file, read by a connection of the test's own (none is then open elsewhere).
std::map<std::string, Bytes> entriesOf(const std::string& file)
{
    std::map<std::string, Bytes> entries;
    sqlite3* pDatabase = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &pDatabase, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* pStatement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(pDatabase, "SELECT key, value FROM entries", -1, &pStatement, nullptr), SQLITE_OK);
    while (sqlite3_step(pStatement) == SQLITE_ROW) {
        const auto* pKey = static_cast<const char*>(sqlite3_column_blob(pStatement, 0));
        const auto* pValue = static_cast<const uint8_t*>(sqlite3_column_blob(pStatement, 1));
        entries[std::string(pKey, static_cast<size_t>(sqlite3_column_bytes(pStatement, 0)))] =
            Bytes(pValue, pValue + sqlite3_column_bytes(pStatement, 1));
    }
    sqlite3_finalize(pStatement);
    sqlite3_close(pDatabase);
    return entries;
}

// The store as the game makes it: opened, one value saved, closed.
void seasoned(const Folder& folder)
{
    auto pStore = SqliteKeyValueStore::openInDirectory(folder.m_path.string());
    ASSERT_NE(pStore, nullptr);
    ASSERT_TRUE(pStore->put("profile", bytesOf("first")));
    ASSERT_TRUE(pStore->close());
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The other program's hold committed, then the store's flush as a frame makes it and its close:
// what each answered, and what the store said since the test began to capture it.
struct HoldEnd {
    std::string committed;
    bool bFlushed = false;
    bool bClosed = false;
    std::string said;
};
HoldEnd endHold(SqliteShell& other, SqliteKeyValueStore& store)
{
    HoldEnd end;
    end.committed = joined(other.run("COMMIT;"));
    end.bFlushed = store.flush(false);
    end.bClosed = store.close();
    end.said = testing::internal::GetCapturedStderr();
    other.close();
    return end;
}

// Another program writes into the store in each journal mode, then closes or stays open, idle:
// what it leaves beside the file (a journal zeroed in place, an empty one, a log and its index)
// is SQLite's own. The store opens without a word, reads, saves and closes whole, and the file
// holds every save of both programs.
TEST(JournalModesTest, WhatAnotherProgramLeavesInAnyJournalModeIsValid)
{
    // As the game runs it: on the frame thread, where a hold would be met at once, never waited for.
    platform::HoldWait::FrameThread frameThread;
    for (const char* pMode : kModes) {
        for (const bool bStaysOpen : {false, true}) {
            SCOPED_TRACE(std::string(pMode) + (bStaysOpen ? ", its connection open and idle" : ", closed"));
            Folder folder;
            seasoned(folder);
            SqliteShell other(folder.file());
            const std::string answer = joined(other.run(std::string("PRAGMA journal_mode = ") + pMode + ";\n"
                                                        "INSERT OR REPLACE INTO entries VALUES ('other.note', CAST('s1' AS BLOB));"));
            ASSERT_EQ(answer.find("rror"), std::string::npos) << answer;
            if (!bStaysOpen)
                other.close();

            testing::internal::CaptureStderr();
            std::string error;
            auto pStore = SqliteKeyValueStore::openInDirectory(folder.m_path.string(), &error);
            bool bFailed = true;
            std::optional<Bytes> profile;
            bool bSaved = false;
            bool bNew = false;
            bool bClosed = false;
            if (pStore) {
                profile = pStore->read("profile", bFailed);
                bSaved = pStore->put("profile", bytesOf("second"));
                bNew = pStore->put("game_campaign", bytesOf("battle"));
                bClosed = pStore->close();
            }
            const std::string said = testing::internal::GetCapturedStderr();
            ASSERT_NE(pStore, nullptr) << error;
            EXPECT_FALSE(bFailed) << said;
            EXPECT_EQ(profile, bytesOf("first")) << said;
            EXPECT_TRUE(bSaved) << said;
            EXPECT_TRUE(bNew) << said;
            EXPECT_TRUE(bClosed) << said;
            EXPECT_EQ(said, "");

            other.close();
            const std::map<std::string, Bytes> entries = entriesOf(folder.file());
            EXPECT_EQ(entries, (std::map<std::string, Bytes>{
                                   {"profile", bytesOf("second")}, {"game_campaign", bytesOf("battle")}, {"other.note", bytesOf("s1")}}));
        }
    }
}

// What another program leaves beside the file after its commit of "other.note" in a journal mode:
// closed (nothing, an empty journal, one zeroed in place, a file in write-ahead mode), or killed in
// the middle of a later write, too large for its cache, that reached the file (a hot journal to roll
// back, or a log with frames never committed and its index). Each left state checked as it stands.
void leaveBeside(const std::string& file, const char* pMode, bool bKilled)
{
    SqliteShell other(file);
    const std::string answer = joined(other.run(std::string("PRAGMA journal_mode = ") + pMode + ";\n"
                                                "INSERT OR REPLACE INTO entries VALUES ('other.note', CAST('s1' AS BLOB));"));
    ASSERT_EQ(answer.find("rror"), std::string::npos) << answer;
    if (!bKilled)
        return;
    const std::string began = joined(other.run("PRAGMA cache_size = 10;\nBEGIN;\n"
                                               "INSERT OR REPLACE INTO entries VALUES ('other.killed', zeroblob(400000));"));
    ASSERT_EQ(began, "");
    other.kill();
    const bool bWal = std::string(pMode) == "WAL";
    for (const char* pSuffix : {"-journal", "-wal", "-shm"})
        ASSERT_EQ(fs::exists(file + pSuffix), bWal ? std::string(pSuffix) != "-journal" : std::string(pSuffix) == "-journal")
            << pSuffix;
}

// A folder of any name holds the saved data, whatever another program left beside the file (in
// each journal mode, closed or killed in the middle of a write): one reached by its real name, one
// through a path that begins with "//" (as a home of "/" makes the default folder's), and one
// through a symbolic link on the way (a data folder or a home kept on another disk), each named
// plainly or with "?", "#", "%" and a space. The store rolls back what a killed program left half
// written: the file, read afterwards by a connection that could roll nothing back (read-only), holds
// the committed values and not the killed write. (A path that began with "//" was read as naming a
// host, and a journal beside a folder reached through a link could not be judged: the saved data
// was off on every run, and a hot journal was never rolled back.)
TEST(JournalModesTest, AFolderOfAnyNameHoldsTheSavedData)
{
    platform::HoldWait::FrameThread frameThread;
    enum class Reach { AS_NAMED, THROUGH_DOUBLE_SLASH, THROUGH_A_LINK };
    for (const char* pName : {"plain", "what?#%20 now"}) {
        for (const Reach reach : {Reach::AS_NAMED, Reach::THROUGH_DOUBLE_SLASH, Reach::THROUGH_A_LINK}) {
            for (const char* pMode : {"DELETE", "TRUNCATE", "PERSIST", "WAL"}) {
                for (const bool bKilled : {false, true}) {
                    SCOPED_TRACE(std::string(pName) +
                                 (reach == Reach::THROUGH_DOUBLE_SLASH ? ", reached through //"
                                  : reach == Reach::THROUGH_A_LINK     ? ", reached through a link on the way"
                                                                       : "") +
                                 ", " + pMode + (bKilled ? ", the other program killed mid-write" : ""));
                    Folder folder;
                    const fs::path inner = folder.m_path / pName;
                    fs::create_directory(inner);
                    fs::permissions(inner, fs::perms::owner_all, fs::perm_options::replace);
                    fs::create_directory_symlink(folder.m_path, folder.m_path / "way");
                    const std::string reached = reach == Reach::THROUGH_DOUBLE_SLASH ? "/" + inner.string()
                                                : reach == Reach::THROUGH_A_LINK     ? (folder.m_path / "way" / pName).string()
                                                                                     : inner.string();
                    std::string error;
                    testing::internal::CaptureStderr();
                    {
                        auto pStore = SqliteKeyValueStore::openInDirectory(reached, &error);
                        ASSERT_NE(pStore, nullptr) << error << testing::internal::GetCapturedStderr();
                        EXPECT_TRUE(pStore->put("profile", bytesOf("first")));
                        EXPECT_TRUE(pStore->close());
                    }
                    const std::string file = (inner / SqliteKeyValueStore::FILE_NAME).string();
                    leaveBeside(file, pMode, bKilled);
                    if (HasFatalFailure()) {
                        testing::internal::GetCapturedStderr();
                        return;
                    }
                    auto pStore = SqliteKeyValueStore::openInDirectory(reached, &error);
                    ASSERT_NE(pStore, nullptr) << error << testing::internal::GetCapturedStderr();
                    bool bFailed = true;
                    EXPECT_EQ(pStore->read("profile", bFailed), bytesOf("first"));
                    EXPECT_FALSE(bFailed);
                    EXPECT_TRUE(pStore->put("profile", bytesOf("second")));
                    EXPECT_TRUE(pStore->close());
                    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
                    EXPECT_EQ(entriesOf(file),
                              (std::map<std::string, Bytes>{{"profile", bytesOf("second")}, {"other.note", bytesOf("s1")}}));
                }
            }
        }
    }
}

// A store another program holds as it opens, in a folder reached through a link on the way, that
// program's journal beside the file (an empty one, or one zeroed in place): the store opens, its
// judging and set-up waiting for the hold to end, and is set up then (the journals looked at again,
// by the name the store was opened by); the value saved meanwhile is stored, nothing named lost.
TEST(JournalModesTest, AStoreHeldAsItOpensInAFolderReachedThroughALinkIsSetUpOnceLetGo)
{
    platform::HoldWait::FrameThread frameThread;
    for (const char* pMode : {"TRUNCATE", "PERSIST"}) {
        SCOPED_TRACE(pMode);
        Folder folder;
        const fs::path real = folder.m_path / "data";
        fs::create_directory(real);
        fs::create_directory_symlink(folder.m_path, folder.m_path / "way");
        const std::string reached = (folder.m_path / "way" / "data").string();
        const std::string file = (real / SqliteKeyValueStore::FILE_NAME).string();
        testing::internal::CaptureStderr();
        {
            auto pStore = SqliteKeyValueStore::openInDirectory(real.string());
            ASSERT_NE(pStore, nullptr) << testing::internal::GetCapturedStderr();
            EXPECT_TRUE(pStore->put("profile", bytesOf("first")));
            EXPECT_TRUE(pStore->close());
        }
        SqliteShell other(file);
        const std::string held = joined(other.run(std::string("PRAGMA journal_mode = ") + pMode + ";\n"
                                                  "INSERT OR REPLACE INTO entries VALUES ('other.note', CAST('s1' AS BLOB));\n"
                                                  "BEGIN EXCLUSIVE;"));
        std::string error;
        auto pStore = SqliteKeyValueStore::openInDirectory(reached, &error);
        const bool bAtOnce = pStore && pStore->put("profile", bytesOf("second"));
        const std::string committed = joined(other.run("COMMIT;"));
        other.close();
        const bool bFlushed = pStore && pStore->flush(false);
        const bool bClosed = pStore && pStore->close();
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(pStore, nullptr) << error << said;
        EXPECT_EQ(held, std::string(pMode) == "TRUNCATE" ? "truncate\n" : "persist\n");
        EXPECT_EQ(committed, "");
        EXPECT_FALSE(bAtOnce) << "kept while the other program holds the file\n" << said;
        EXPECT_TRUE(bFlushed) << said;
        EXPECT_TRUE(bClosed) << said;
        EXPECT_NE(said.find("is held by another program"), std::string::npos) << said;
        EXPECT_EQ(said.find("lost"), std::string::npos) << said;
        EXPECT_EQ(entriesOf(file), (std::map<std::string, Bytes>{{"profile", bytesOf("second")}, {"other.note", bytesOf("s1")}}));
    }
}

// A write of a key the store never read, kept while another program (in each journal mode, chosen
// after the store opened) holds the file's write lock or every lock: when that program then saves
// the same key, its value is kept, the store's refusal is said, and the value is named lost at the
// end (status false). When it saves another key, or nothing, the store's write goes in with
// nothing said. The store reads its saved data as the game does at its start, before the hold.
TEST(JournalModesTest, ASameKeyChangeAfterAKeptWriteIsRefusedInEveryJournalMode)
{
    platform::HoldWait::FrameThread frameThread;
    for (const char* pMode : kModes) {
        for (const char* pHold : {"IMMEDIATE", "EXCLUSIVE"}) {
            for (const char* pTheirKey : {"userdefault.approval", "userdefault.count", ""}) {
                const std::string theirKey = pTheirKey;
                SCOPED_TRACE(std::string(pMode) + ", " + pHold + ", the other program saves \"" + theirKey + "\"");
                Folder folder;
                seasoned(folder);
                testing::internal::CaptureStderr();
                auto pStore = SqliteKeyValueStore::openInDirectory(folder.m_path.string());
                SqliteShell other(folder.file());
                other.run(std::string("PRAGMA journal_mode = ") + pMode + ";\n"
                          "INSERT OR REPLACE INTO entries VALUES ('userdefault.approval', CAST('sYES' AS BLOB));");
                if (!pStore)
                    testing::internal::GetCapturedStderr();
                ASSERT_NE(pStore, nullptr);
                EXPECT_TRUE(pStore->beginReading(0));
                pStore->endReading();
                other.run(std::string("BEGIN ") + pHold + ";");
                const bool bAtOnce = pStore->put("userdefault.approval", bytesOf("sNO"));
                if (!theirKey.empty())
                    other.run("INSERT OR REPLACE INTO entries VALUES ('" + theirKey + "', CAST('sMAYBE' AS BLOB));");
                const auto [committed, bFlushed, bClosed, said] = endHold(other, *pStore);
                EXPECT_EQ(committed, "");
                EXPECT_FALSE(bAtOnce) << "kept while the other program holds the file\n" << said;
                const bool bSameKey = theirKey == "userdefault.approval";
                EXPECT_EQ(bFlushed, !bSameKey) << said;
                EXPECT_EQ(bClosed, !bSameKey) << said;
                const std::map<std::string, Bytes> entries = entriesOf(folder.file());
                EXPECT_EQ(entries.at("userdefault.approval"), bytesOf(bSameKey ? "sMAYBE" : "sNO")) << said;
                if (theirKey == "userdefault.count") {
                    EXPECT_EQ(entries.at("userdefault.count"), bytesOf("sMAYBE")) << said;
                }
                if (bSameKey) {
                    EXPECT_NE(said.find("\"userdefault.approval\" in " + folder.file() + " was changed by another program"),
                              std::string::npos)
                        << said;
                    EXPECT_NE(said.find("are lost: \"userdefault.approval\""), std::string::npos) << said;
                } else {
                    EXPECT_EQ(said.find("lost"), std::string::npos) << said;
                    EXPECT_EQ(said.find("was changed"), std::string::npos) << said;
                }
            }
        }
    }
}

// Another program changes a value, and later holds every lock of the file; the store saves the
// same value in that hold, and the hold commits nothing of it. The frame's flush, nothing kept,
// looked at the file between the change and the hold: the save is judged by what the file held
// then, and goes in once the hold ends, nothing named lost. (It was judged by the store's look as it
// began reading, before the change, and refused as a change that may have come after the save.)
TEST(JournalModesTest, AChangeAFramesLookSawBeforeTheSaveIsNoReasonToRefuseIt)
{
    platform::HoldWait::FrameThread frameThread;
    for (const char* pMode : kModes) {
        SCOPED_TRACE(pMode);
        Folder folder;
        seasoned(folder);
        testing::internal::CaptureStderr();
        auto pStore = SqliteKeyValueStore::openInDirectory(folder.m_path.string());
        if (!pStore)
            testing::internal::GetCapturedStderr();
        ASSERT_NE(pStore, nullptr);
        EXPECT_TRUE(pStore->beginReading(0));
        pStore->endReading();
        SqliteShell other(folder.file());
        other.run(std::string("PRAGMA journal_mode = ") + pMode + ";\n"
                  "INSERT OR REPLACE INTO entries VALUES ('game_campaign', CAST('theirs' AS BLOB));");
        const bool bLooked = pStore->flush(false);
        other.run("BEGIN EXCLUSIVE;");
        const bool bAtOnce = pStore->put("game_campaign", bytesOf("ours"));
        other.run("INSERT OR REPLACE INTO entries VALUES ('other.note', CAST('s1' AS BLOB));");
        const auto [committed, bFlushed, bClosed, said] = endHold(other, *pStore);
        EXPECT_EQ(committed, "");
        EXPECT_TRUE(bLooked) << said;
        EXPECT_FALSE(bAtOnce) << "kept while the other program holds the file\n" << said;
        EXPECT_TRUE(bFlushed) << said;
        EXPECT_TRUE(bClosed) << said;
        EXPECT_EQ(said.find("was changed"), std::string::npos) << said;
        EXPECT_EQ(said.find("lost"), std::string::npos) << said;
        const std::map<std::string, Bytes> entries = entriesOf(folder.file());
        EXPECT_EQ(entries.at("game_campaign"), bytesOf("ours"));
        EXPECT_EQ(entries.at("other.note"), bytesOf("s1"));
    }
}

// A value saved while another program holds every lock of the file (the player's answer given as
// the game starts), before the store could read the file at all. That program lets go; the store
// then looks at the file (its commit kept out by another hold, of the read or the write lock); then
// the other program changes the very same value and commits. That change came after the store's
// look, and so after the save: it stays, the save is refused, said and named lost. Where the other
// program changes nothing, the save goes in, said once (it went over a block the store first read
// after the save). In write-ahead mode a hold of every lock lets reads through: the save is read
// against the file as it is made, and judged the same way.
TEST(JournalModesTest, AValueSavedBeforeTheStoreCouldReadTheFileYieldsToAChangeMadeAfterItsFirstLook)
{
    platform::HoldWait::FrameThread frameThread;
    const std::string approval = "userdefault.approval";
    for (const char* pMode : kModes) {
        const bool bWal = std::string(pMode) == "WAL";
        for (const char* pSecondHold : {"BEGIN;\nSELECT count(*) FROM entries;", "BEGIN IMMEDIATE;"}) {
            if (bWal && std::string(pSecondHold) != "BEGIN IMMEDIATE;")
                continue; // a reader keeps no write out of a write-ahead log
            for (const bool bTheyChangeIt : {true, false}) {
                SCOPED_TRACE(std::string(pMode) + ", then held by \"" + pSecondHold + "\"" +
                             (bTheyChangeIt ? ", the other program changes the value" : ", nothing changed"));
                Folder folder;
                seasoned(folder);
                SqliteShell other(folder.file());
                other.run(std::string("PRAGMA journal_mode = ") + pMode + ";\n"
                          "INSERT OR REPLACE INTO entries VALUES ('" + approval + "', CAST('sNO' AS BLOB));\n"
                          "BEGIN EXCLUSIVE;");
                testing::internal::CaptureStderr();
                auto pStore = SqliteKeyValueStore::openInDirectory(folder.m_path.string());
                if (!pStore)
                    testing::internal::GetCapturedStderr();
                ASSERT_NE(pStore, nullptr);
                const bool bAtOnce = pStore->put(approval, bytesOf("sYES"));
                other.run(std::string("COMMIT;\n") + pSecondHold);
                // The store looks at the file (finding "sNO"); its write is kept out.
                const bool bFirstFlush = pStore->flush(false);
                const std::string changed = joined(other.run(
                    bTheyChangeIt ? "INSERT OR REPLACE INTO entries VALUES ('" + approval + "', CAST('sMAYBE' AS BLOB));\nCOMMIT;"
                                  : std::string("COMMIT;")));
                const bool bFlushed = pStore->flush(false);
                const bool bClosed = pStore->close();
                const std::string said = testing::internal::GetCapturedStderr();
                other.close();
                EXPECT_EQ(changed, "");
                EXPECT_FALSE(bAtOnce) << said;
                EXPECT_FALSE(bFirstFlush) << said;
                EXPECT_EQ(bFlushed, !bTheyChangeIt) << said;
                EXPECT_EQ(bClosed, !bTheyChangeIt) << said;
                EXPECT_EQ(entriesOf(folder.file()).at(approval), bytesOf(bTheyChangeIt ? "sMAYBE" : "sYES")) << said;
                const std::string overUnseen = "\"" + approval + "\" was saved while another program held";
                size_t nOverUnseen = 0;
                for (size_t at = said.find(overUnseen); at != std::string::npos; at = said.find(overUnseen, at + 1))
                    nOverUnseen++;
                if (bTheyChangeIt) {
                    EXPECT_NE(said.find("\"" + approval + "\" in " + folder.file() + " was changed by another program after "
                                        "this program saved it"),
                              std::string::npos)
                        << said;
                    EXPECT_NE(said.find("are lost: \"" + approval + "\""), std::string::npos) << said;
                    EXPECT_EQ(nOverUnseen, 0u) << "nothing was written over anything\n" << said;
                } else {
                    EXPECT_EQ(said.find("lost"), std::string::npos) << said;
                    EXPECT_EQ(nOverUnseen, bWal ? 0u : 1u) << said;
                }
            }
        }
    }
}

// In write-ahead mode a read begun by beginReading sees the file as it was when the read began,
// while another program commits beside it. A value saved in that read (of a key the store never
// read) is judged by the file as it was when the save was made: a change the other program
// committed before the save is no reason to refuse it, one committed after it is.
TEST(JournalModesTest, AValueSavedInAReadIsJudgedByTheFileAsTheSaveWasMade)
{
    platform::HoldWait::FrameThread frameThread;
    for (const bool bTheirsFirst : {true, false}) {
        SCOPED_TRACE(bTheirsFirst ? "the other program's change before the save" : "the other program's change after the save");
        Folder folder;
        seasoned(folder);
        SqliteShell other(folder.file());
        other.run("PRAGMA journal_mode = WAL;\nINSERT OR REPLACE INTO entries VALUES ('K', CAST('a' AS BLOB));");
        testing::internal::CaptureStderr();
        auto pStore = SqliteKeyValueStore::openInDirectory(folder.m_path.string());
        if (!pStore)
            testing::internal::GetCapturedStderr();
        ASSERT_NE(pStore, nullptr);
        const bool bReading = pStore->beginReading(0);
        const std::string change = "INSERT OR REPLACE INTO entries VALUES ('K', CAST('b' AS BLOB));";
        std::string committed;
        if (bTheirsFirst)
            committed = joined(other.run(change));
        pStore->put("K", bytesOf("c"));
        if (!bTheirsFirst)
            committed = joined(other.run(change));
        pStore->endReading();
        const bool bClosed = pStore->close();
        const std::string said = testing::internal::GetCapturedStderr();
        other.close();
        EXPECT_TRUE(bReading) << said;
        EXPECT_EQ(committed, "");
        EXPECT_EQ(bClosed, bTheirsFirst) << said;
        EXPECT_EQ(entriesOf(folder.file()).at("K"), bytesOf(bTheirsFirst ? "c" : "b")) << said;
        if (bTheirsFirst) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find("\"K\" in " + folder.file() + " was changed by another program after this program saved it"),
                      std::string::npos)
                << said;
        }
    }
}

// Another program holds the file past the store's end. A kept write whose bytes the file holds
// already (written so by the other program, or never different) is not named lost, and the store
// ends whole where nothing else was kept; one the file does not hold is named. Where the other
// program holds every lock of a file kept with a rollback journal, nothing can be read at the end:
// what is kept is named, as it cannot be known to be in the file.
TEST(JournalModesTest, AHoldPastTheEndNamesLostNothingTheFileHolds)
{
    platform::HoldWait::FrameThread frameThread;
    for (const char* pMode : {"DELETE", "PERSIST", "WAL"}) {
        for (const char* pHold : {"IMMEDIATE", "EXCLUSIVE"}) {
            SCOPED_TRACE(std::string(pMode) + ", " + pHold);
            Folder folder;
            seasoned(folder);
            SqliteShell other(folder.file());
            other.run(std::string("PRAGMA journal_mode = ") + pMode + ";\n"
                      "INSERT OR REPLACE INTO entries VALUES ('userdefault.approval', CAST('sNO' AS BLOB));\n"
                      "INSERT OR REPLACE INTO entries VALUES ('userdefault.count', CAST('i1' AS BLOB));");
            testing::internal::CaptureStderr();
            auto pStore = SqliteKeyValueStore::openInDirectory(folder.m_path.string());
            ASSERT_NE(pStore, nullptr);
            bool bFailed = true;
            EXPECT_EQ(pStore->read("userdefault.count", bFailed), bytesOf("i1"));
            // The count saved while the other program holds the write lock, which then saves the
            // very same bytes and holds the file again, now past the end.
            other.run("BEGIN IMMEDIATE;");
            EXPECT_FALSE(pStore->put("userdefault.count", bytesOf("i2")));
            other.run("INSERT OR REPLACE INTO entries VALUES ('userdefault.count', CAST('i2' AS BLOB));\nCOMMIT;");
            other.run(std::string("BEGIN ") + pHold + ";");
            // The approval the file holds already, and a value it does not.
            const bool bApproval = pStore->put("userdefault.approval", bytesOf("sNO"));
            EXPECT_FALSE(pStore->put("userdefault.note", bytesOf("sNEW")));
            const bool bClosed = pStore->close();
            const std::string said = testing::internal::GetCapturedStderr();
            other.close();
            EXPECT_FALSE(bClosed) << said;
            const bool bReadable = std::string(pHold) == "IMMEDIATE" || std::string(pMode) == "WAL";
            if (bReadable) {
                EXPECT_TRUE(bApproval) << "the file holds it already\n" << said;
                EXPECT_NE(said.find("1 value(s) could not be written to " + folder.file() + " and are lost (database is "
                                    "locked): \"userdefault.note\"\n"),
                          std::string::npos)
                    << said;
            } else {
                EXPECT_NE(said.find("are lost (database is locked): \"userdefault.approval\", \"userdefault.count\", "
                                    "\"userdefault.note\""),
                          std::string::npos)
                    << said;
            }
            const std::map<std::string, Bytes> entries = entriesOf(folder.file());
            EXPECT_EQ(entries.at("userdefault.count"), bytesOf("i2"));
            EXPECT_EQ(entries.at("userdefault.approval"), bytesOf("sNO"));
            EXPECT_EQ(entries.count("userdefault.note"), 0u);
        }
    }
}

// The other program's idle connection is no hold: while it stays open in write-ahead mode (its
// log in use: it has read and written through it) the store opens, reads and writes at once, as
// often as it likes, waiting for nothing.
TEST(JournalModesTest, AnIdleConnectionInWriteAheadModeIsNoHold)
{
    platform::HoldWait::FrameThread frameThread;
    Folder folder;
    seasoned(folder);
    SqliteShell other(folder.file());
    other.run("PRAGMA journal_mode = WAL;\nINSERT OR REPLACE INTO entries VALUES ('other.note', CAST('s1' AS BLOB));");
    testing::internal::CaptureStderr();
    auto pStore = SqliteKeyValueStore::openInDirectory(folder.m_path.string());
    ASSERT_NE(pStore, nullptr);
    EXPECT_FALSE(pStore->isHeld(0));
    EXPECT_TRUE(pStore->beginReading(0));
    pStore->endReading();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(pStore->put("userdefault.count", bytesOf("i" + std::to_string(i))));
    EXPECT_EQ(joined(other.run("SELECT CAST(value AS TEXT) FROM entries WHERE key = 'userdefault.count';")), "i4\n");
    EXPECT_TRUE(pStore->close());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pStore->getWaitsGivenUp(), 0);
}

} // namespace journal_modes_test
