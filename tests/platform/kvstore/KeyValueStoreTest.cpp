// The key-value store: both implementations keep whole blocks by key; the SQLite file outlives
// the process, can be read by the sqlite3 tool, and a folder that cannot hold it fails cleanly.
#include "kvstore/DamagedDatabase.h"
#include "kvstore/MemoryKeyValueStore.h"
#include "kvstore/SqliteKeyValueStore.h"

#include "../../support/CommandOutput.h"

#include "../../support/StoreFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::KeyValueStore;
using platform::MemoryKeyValueStore;
using platform::SqliteKeyValueStore;

using TempDir = testing_support::StoreFolder;


using Factory = std::function<std::unique_ptr<KeyValueStore>(const fs::path&)>;

class KeyValueStoreTest : public ::testing::TestWithParam<std::pair<const char*, Factory>> {
protected:
    void SetUp() override
    {
        m_pStore = GetParam().second(m_dir.m_path);
        ASSERT_NE(m_pStore, nullptr);
    }
    TempDir m_dir;
    std::unique_ptr<KeyValueStore> m_pStore;
};

TEST_P(KeyValueStoreTest, KeepsWholeBlocksByKey)
{
    const std::vector<uint8_t> profile = {0, 1, 2, 0, 255, 0};
    const std::vector<uint8_t> game = {9};
    EXPECT_FALSE(m_pStore->get("profile").has_value());
    ASSERT_TRUE(m_pStore->put("profile", profile));
    ASSERT_TRUE(m_pStore->put("game_campaign", game));
    EXPECT_EQ(m_pStore->get("profile"), profile);
    EXPECT_EQ(m_pStore->get("game_campaign"), game);
    EXPECT_EQ(m_pStore->keys(), (std::vector<std::string>{"game_campaign", "profile"}));
}

TEST_P(KeyValueStoreTest, PutReplacesAndRemoveForgets)
{
    ASSERT_TRUE(m_pStore->put("k", std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(m_pStore->put("k", std::vector<uint8_t>{4}));
    EXPECT_EQ(m_pStore->get("k"), (std::vector<uint8_t>{4}));
    EXPECT_TRUE(m_pStore->remove("k"));
    EXPECT_FALSE(m_pStore->contains("k"));
    EXPECT_TRUE(m_pStore->remove("never there"));
}

TEST_P(KeyValueStoreTest, AnEmptyBlockIsStoredAndDiffersFromNone)
{
    ASSERT_TRUE(m_pStore->put("empty", std::vector<uint8_t>{}));
    ASSERT_TRUE(m_pStore->get("empty").has_value());
    EXPECT_TRUE(m_pStore->get("empty")->empty());
}

TEST_P(KeyValueStoreTest, KeysAreTakenLiterally)
{
    // Quotes and SQL wildcards are part of the key, not of any statement.
    const std::vector<std::string> keys = {"a'b", "a%", "a_", "x\"; DROP TABLE entries; --", ""};
    for (size_t i = 0; i < keys.size(); i++)
        ASSERT_TRUE(m_pStore->put(keys[i], std::vector<uint8_t>{static_cast<uint8_t>(i)}));
    for (size_t i = 0; i < keys.size(); i++)
        EXPECT_EQ(m_pStore->get(keys[i]), (std::vector<uint8_t>{static_cast<uint8_t>(i)})) << keys[i];
    EXPECT_FALSE(m_pStore->contains("ab"));
}

TEST_P(KeyValueStoreTest, KeysListsEveryKeyWholeAndSorted)
{
    // A key may hold any byte, a 0 byte too: the list gives back exactly the keys that get() finds.
    const std::string withZero("save\0slot", 9);
    const std::vector<std::string> keys = {"b", withZero, "a", std::string("save", 4)};
    for (const std::string& key : keys)
        ASSERT_TRUE(m_pStore->put(key, std::vector<uint8_t>{1}));
    const std::vector<std::string> expected = {"a", "b", std::string("save", 4), withZero};
    EXPECT_EQ(m_pStore->keys(), expected);
    for (const std::string& key : m_pStore->keys())
        EXPECT_TRUE(m_pStore->contains(key)) << key.size();
}

INSTANTIATE_TEST_SUITE_P(
    Stores, KeyValueStoreTest,
    ::testing::Values(std::make_pair("Sqlite",
                                     Factory([](const fs::path& dir) -> std::unique_ptr<KeyValueStore> {
                                         return SqliteKeyValueStore::openInDirectory(dir.string());
                                     })),
                      std::make_pair("Memory", Factory([](const fs::path&) -> std::unique_ptr<KeyValueStore> {
                                         return std::make_unique<MemoryKeyValueStore>();
                                     }))),
    [](const auto& testInfo) { return std::string(testInfo.param.first); });

TEST(SqliteKeyValueStoreTest, BlocksSurviveReopeningAndReadWithTheSqliteTool)
{
    TempDir dir;
    const fs::path folder = dir.m_path / "deep" / "ravelmoor";
    {
        auto pStore = SqliteKeyValueStore::openInDirectory(folder.string());
        ASSERT_NE(pStore, nullptr);
        ASSERT_TRUE(pStore->put("profile", std::vector<uint8_t>{0xDE, 0xAD, 0x00, 0xBE, 0xEF}));
    }
    auto pStore = SqliteKeyValueStore::openInDirectory(folder.string());
    ASSERT_NE(pStore, nullptr);
    EXPECT_EQ(pStore->get("profile"), (std::vector<uint8_t>{0xDE, 0xAD, 0x00, 0xBE, 0xEF}));
    const std::string file = (folder / SqliteKeyValueStore::FILE_NAME).string();
    EXPECT_EQ(capture("sqlite3 '" + file + "' \"SELECT key, hex(value) FROM entries\""), "profile|DEAD00BEEF\n");
}

TEST(SqliteKeyValueStoreTest, AFolderThatCannotBeMadeFailsWithItsReason)
{
    TempDir dir;
    // A plain file where a folder should be: even root cannot create a folder below it.
    const fs::path blocker = dir.m_path / "file";
    std::ofstream(blocker) << "x";
    std::string error;
    EXPECT_EQ(SqliteKeyValueStore::openInDirectory((blocker / "ravelmoor").string(), &error), nullptr);
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_EQ(SqliteKeyValueStore::openInDirectory("", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A real store of several pages, cut to nKeep bytes.
std::string truncatedDatabase(const fs::path& file, size_t nKeep)
{
    {
        auto pStore = SqliteKeyValueStore::open(file.string());
        EXPECT_NE(pStore, nullptr);
        for (int i = 0; i < 40; ++i)
            pStore->put("key" + std::to_string(i), std::vector<uint8_t>(3000, static_cast<uint8_t>(i)));
    }
    fs::resize_file(file, nKeep);
    return bytesOf(file);
}

// A sound database whose table of entries another program made, with the statements' bytes.
std::string foreignTable(const fs::path& file, const char* pSql)
{
    sqlite3* pDatabase = nullptr;
    EXPECT_EQ(sqlite3_open(file.string().c_str(), &pDatabase), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(pDatabase, pSql, nullptr, nullptr, nullptr), SQLITE_OK) << pSql;
    sqlite3_close(pDatabase);
    return bytesOf(file);
}

// A damaged store, or another program's database (a table besides ours, or a table of entries
// unlike ours, on which every read and write of ours would fail), is moved aside byte for byte
// before anything is written into it (never over an earlier copy), a fresh one takes its place,
// this is said once on stderr, and saving works as usual.
TEST(SqliteKeyValueStoreTest, ADamagedFileIsSetAsideAndAFreshStoreStarted)
{
    struct Case {
        const char* pWhat;
        std::function<std::string(const fs::path&)> damage;   // writes the file, returns its bytes
        int nEarlierCopies;                                    // ".damaged" files already there
    };
    const Case cases[] = {
        {"garbage", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << std::string(4096, 'j'); return bytesOf(f); }, 0},
        {"a short garbage file", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "not sqlite"; return bytesOf(f); }, 0},
        {"a truncated database", [](const fs::path& f) { return truncatedDatabase(f, 40000); }, 0},
        {"a database cut inside its header", [](const fs::path& f) { return truncatedDatabase(f, 60); }, 0},
        {"garbage beside two earlier copies", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << std::string(5000, 'q'); return bytesOf(f); }, 2},
        {"another program's table of entries",
         [](const fs::path& f) {
             return foreignTable(f, "CREATE TABLE entries (id INTEGER PRIMARY KEY, data TEXT); INSERT INTO entries VALUES (1, 'x')");
         },
         0},
        {"a table of entries whose key is not unique",
         [](const fs::path& f) { return foreignTable(f, "CREATE TABLE entries (key TEXT, value BLOB)"); }, 0},
        {"another program's database (no table of entries)",
         [](const fs::path& f) { return foreignTable(f, "CREATE TABLE photos (id INTEGER PRIMARY KEY, name TEXT)"); }, 0},
        {"another program's database in write-ahead mode beside a table of entries like ours",
         [](const fs::path& f) {
             return foreignTable(f, "PRAGMA journal_mode = WAL; CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value "
                                    "BLOB NOT NULL); CREATE TABLE photos (id INTEGER PRIMARY KEY)");
         },
         0},
        {"a table of entries with a column more",
         [](const fs::path& f) {
             return foreignTable(f, "CREATE TABLE entries (key TEXT PRIMARY KEY, value BLOB, stamp INTEGER NOT NULL)");
         },
         1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir.m_path / SqliteKeyValueStore::FILE_NAME;
        const std::string damaged = c.damage(file);
        for (int i = 1; i <= c.nEarlierCopies; ++i)
            std::ofstream(file.string() + ".damaged" + (i > 1 ? "." + std::to_string(i) : "")) << "earlier " << i;
        const std::string expectedAside = file.string() + ".damaged" +
                                          (c.nEarlierCopies > 0 ? "." + std::to_string(c.nEarlierCopies + 1) : "");

        testing::internal::CaptureStderr();
        std::string error;
        auto pStore = SqliteKeyValueStore::openInDirectory(dir.m_path.string(), &error);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(pStore, nullptr) << c.pWhat << ": " << error;
        EXPECT_EQ(bytesOf(expectedAside), damaged) << c.pWhat;
        EXPECT_NE(said.find(expectedAside), std::string::npos) << c.pWhat << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.pWhat << ": " << said;
        for (int i = 1; i <= c.nEarlierCopies; ++i)
            EXPECT_EQ(bytesOf(file.string() + ".damaged" + (i > 1 ? "." + std::to_string(i) : "")), "earlier " + std::to_string(i))
                << c.pWhat;

        // Saving works, and the next run opens the fresh store without a word.
        ASSERT_TRUE(pStore->put("profile", std::vector<uint8_t>{1, 2, 3})) << c.pWhat;
        pStore.reset();
        testing::internal::CaptureStderr();
        pStore = SqliteKeyValueStore::openInDirectory(dir.m_path.string());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.pWhat;
        ASSERT_NE(pStore, nullptr) << c.pWhat;
        EXPECT_EQ(pStore->get("profile"), (std::vector<uint8_t>{1, 2, 3})) << c.pWhat;
        if (std::system("command -v sqlite3 >/dev/null 2>&1") == 0) {
            EXPECT_EQ(capture("sqlite3 '" + file.string() + "' 'PRAGMA integrity_check'"), "ok\n") << c.pWhat;
        }
    }
}

// A block the store cannot read while another connection holds the file locked is told apart
// from a key that holds none: a reader must not take it for nothing stored.
TEST(SqliteKeyValueStoreTest, AReadThatFailsIsToldApartFromAMissingKey)
{
    TempDir dir;
    auto pStore = SqliteKeyValueStore::openInDirectory(dir.m_path.string());
    ASSERT_NE(pStore, nullptr);
    ASSERT_TRUE(pStore->put("profile", std::vector<uint8_t>{4, 5, 6}));
    bool bFailed = true;
    EXPECT_FALSE(pStore->read("missing", bFailed).has_value());
    EXPECT_FALSE(bFailed);
    EXPECT_EQ(pStore->read("profile", bFailed), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_FALSE(bFailed);

    sqlite3* pOther = nullptr;
    ASSERT_EQ(sqlite3_open((dir.m_path / SqliteKeyValueStore::FILE_NAME).string().c_str(), &pOther), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pOther, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pStore->read("profile", bFailed).has_value());
    EXPECT_TRUE(bFailed);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot read"), std::string::npos) << said;
    ASSERT_EQ(sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(pOther);

    EXPECT_EQ(pStore->read("profile", bFailed), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_FALSE(bFailed);
}

// Another program's connection holding the file's write lock (BEGIN IMMEDIATE: readers go on)
// until release() or the end of its scope.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const fs::path& file)
    {
        EXPECT_EQ(sqlite3_open(file.string().c_str(), &m_pOther), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_pOther, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLockHolder() { release(); }
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;
    void release()
    {
        if (m_pOther == nullptr)
            return;
        sqlite3_exec(m_pOther, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_pOther);
        m_pOther = nullptr;
    }

private:
    sqlite3* m_pOther = nullptr;
};

// What the file holds under the key, read by the sqlite3 tool ("" for nothing).
std::string inFile(const fs::path& file, const std::string& key)
{
    return capture("sqlite3 '" + file.string() + "' \"SELECT hex(value) FROM entries WHERE key = '" + key + "'\"");
}

// A write the file does not take while another program holds it is kept, not lost: reads of the
// store see it at once, the file keeps what it had, and the next write or flush once the file is
// free stores every kept write in one go. A flush that must not wait (the frame loop's) returns
// at once.
TEST(SqliteKeyValueStoreTest, AWriteTheFileCannotTakeIsKeptSeenAndWrittenWhenItFrees)
{
    TempDir dir;
    const fs::path file = dir.m_path / SqliteKeyValueStore::FILE_NAME;
    auto pStore = SqliteKeyValueStore::openInDirectory(dir.m_path.string());
    ASSERT_NE(pStore, nullptr);
    ASSERT_TRUE(pStore->put("profile", std::vector<uint8_t>{1}));
    ASSERT_TRUE(pStore->put("game_custom", std::vector<uint8_t>{7}));
    EXPECT_TRUE(pStore->unwrittenKeys().empty());

    WriteLockHolder other(file);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pStore->put("profile", std::vector<uint8_t>{2})); // waits for the store, then keeps it
    EXPECT_FALSE(pStore->remove("game_custom"));
    EXPECT_FALSE(pStore->put("game_campaign", std::vector<uint8_t>{3}));
    EXPECT_FALSE(pStore->flush(false));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot write " + file.string() + ": database is locked"), std::string::npos) << said;
    EXPECT_EQ(pStore->unwrittenKeys(), (std::vector<std::string>{"game_campaign", "game_custom", "profile"}));
    EXPECT_EQ(pStore->get("profile"), (std::vector<uint8_t>{2}));
    EXPECT_FALSE(pStore->get("game_custom").has_value());
    EXPECT_EQ(pStore->keys(), (std::vector<std::string>{"game_campaign", "profile"}));
    EXPECT_EQ(inFile(file, "profile"), "01\n") << "the file keeps what it had";
    EXPECT_EQ(inFile(file, "game_custom"), "07\n");

    other.release();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(pStore->flush(false));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("written now"), std::string::npos);
    EXPECT_TRUE(pStore->unwrittenKeys().empty());
    EXPECT_EQ(inFile(file, "profile"), "02\n");
    EXPECT_EQ(inFile(file, "game_custom"), "");
    EXPECT_EQ(inFile(file, "game_campaign"), "03\n");
}

// Another program holding the file as the store opens (when its table is made and the file
// checked) loses nothing for the run: the store opens, saying so once; while the file is held its
// reads fail (told apart from a missing key) and its writes are kept; once the other program lets
// go, the store reads the file and writes what it kept.
TEST(SqliteKeyValueStoreTest, AFileHeldAsTheStoreOpensIsWaitedForAndWrittenOnceFree)
{
    TempDir dir;
    const fs::path file = dir.m_path / SqliteKeyValueStore::FILE_NAME;
    ASSERT_TRUE(SqliteKeyValueStore::open(file.string())->put("profile", std::vector<uint8_t>{1}));

    sqlite3* pOther = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &pOther), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pOther, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    std::string error;
    auto pStore = SqliteKeyValueStore::openInDirectory(dir.m_path.string(), &error);
    bool bFailed = false;
    const bool bOpened = pStore != nullptr;
    if (bOpened) {
        EXPECT_FALSE(pStore->read("profile", bFailed).has_value());
        EXPECT_TRUE(bFailed);
        EXPECT_FALSE(pStore->put("game_campaign", std::vector<uint8_t>{3}));
        EXPECT_FALSE(pStore->flush(false));
        EXPECT_EQ(pStore->unwrittenKeys(), std::vector<std::string>{"game_campaign"});
    }
    const std::string said = testing::internal::GetCapturedStderr();
    sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(pOther);
    ASSERT_TRUE(bOpened) << error;
    EXPECT_NE(said.find(file.string() + " is held by another program (database is locked)"), std::string::npos) << said;
    EXPECT_EQ(inFile(file, "game_campaign"), "");

    EXPECT_EQ(pStore->read("profile", bFailed), (std::vector<uint8_t>{1}));
    EXPECT_FALSE(bFailed);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(pStore->flush(false));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("written now"), std::string::npos);
    EXPECT_EQ(inFile(file, "game_campaign"), "03\n");
    EXPECT_EQ(pStore->keys(), (std::vector<std::string>{"game_campaign", "profile"}));
}

// A data folder that is a symbolic link pointing nowhere is named as such, not as "File exists".
TEST(SqliteKeyValueStoreTest, ADataFolderLinkedToNowhereIsSaidToPointNowhere)
{
    TempDir dir;
    for (const fs::path& link : {dir.m_path / "ravelmoor", dir.m_path / "home"}) {
        SCOPED_TRACE(link.string());
        fs::create_directory_symlink(dir.m_path / "gone", link);
        std::string error;
        const fs::path data = link.filename() == "home" ? link / "share" / "ravelmoor" : link;
        EXPECT_EQ(SqliteKeyValueStore::openInDirectory(data.string(), &error), nullptr);
        EXPECT_NE(error.find(link.string() + " is a symbolic link to " + (dir.m_path / "gone").string() +
                             ", which does not exist"),
                  std::string::npos)
            << error;
        EXPECT_EQ(error.find("File exists"), std::string::npos) << error;
    }
}

// The next write takes the kept ones along; what is still kept when the store closes is named on
// stderr as lost, and the file keeps what it had.
TEST(SqliteKeyValueStoreTest, KeptWritesGoWithTheNextOneAndThoseLeftAtTheEndAreNamed)
{
    TempDir dir;
    const fs::path file = dir.m_path / SqliteKeyValueStore::FILE_NAME;
    auto pStore = SqliteKeyValueStore::openInDirectory(dir.m_path.string());
    ASSERT_NE(pStore, nullptr);
    {
        WriteLockHolder other(file);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(pStore->put("profile", std::vector<uint8_t>{4}));
        testing::internal::GetCapturedStderr();
    }
    EXPECT_TRUE(pStore->put("settings", std::vector<uint8_t>{5}));
    EXPECT_TRUE(pStore->unwrittenKeys().empty());
    EXPECT_EQ(inFile(file, "profile"), "04\n");
    EXPECT_EQ(inFile(file, "settings"), "05\n");

    WriteLockHolder other(file);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pStore->put("profile", std::vector<uint8_t>{6}));
    pStore.reset();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("1 value(s) could not be written to " + file.string() + " and are lost (database is locked): \"profile\""),
              std::string::npos)
        << said;
    other.release();
    EXPECT_EQ(inFile(file, "profile"), "04\n");
}

// The one judgement both stores make of a file before setting it aside: damaged only when the file
// itself is; a sound file another program holds locked is not judged.
TEST(DamagedDatabaseTest, OnlyADamagedFileIsJudgedDamaged)
{
    struct Case {
        const char* pWhat;
        std::function<void(const fs::path&)> make;
        bool bLockedByAnother;
        bool bDamaged;
    };
    const auto sound = [](const fs::path& f) {
        sqlite3* pDatabase = nullptr;
        ASSERT_EQ(sqlite3_open(f.string().c_str(), &pDatabase), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(pDatabase, "CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(pDatabase);
    };
    const Case cases[] = {
        {"a sound database", sound, false, false},
        {"a sound database another connection holds locked", sound, true, false},
        {"garbage", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << std::string(4096, 'j'); }, false, true},
        {"a truncated database", [](const fs::path& f) { truncatedDatabase(f, 40000); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        TempDir dir;
        const fs::path file = dir.m_path / "judged.sqlite";
        c.make(file);
        const std::string before = bytesOf(file);
        sqlite3* pOther = nullptr;
        if (c.bLockedByAnother) {
            ASSERT_EQ(sqlite3_open(file.string().c_str(), &pOther), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(pOther, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3* pDatabase = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &pDatabase, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(platform::DamagedDatabase::isDamaged(pDatabase), c.bDamaged);
        sqlite3_close(pDatabase);
        if (pOther != nullptr) {
            sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(pOther);
        }
        EXPECT_EQ(bytesOf(file), before);
    }
}

TEST(KeyValueStoreDirectoryTest, FollowsXdgDataHomeThenHome)
{
    struct Case {
        const char* pXdg;  // null: unset
        const char* pHome; // null: unset
        const char* pExpected;
    };
    const Case cases[] = {
        {"/xdg", "/home/u", "/xdg/ravelmoor"},
        {nullptr, "/home/u", "/home/u/.local/share/ravelmoor"},
        {"", "/home/u", "/home/u/.local/share/ravelmoor"},
        {"relative/path", "/home/u", "/home/u/.local/share/ravelmoor"},
        {nullptr, nullptr, ""},
    };
    const char* pOldXdg = std::getenv("XDG_DATA_HOME");
    const char* pOldHome = std::getenv("HOME");
    const std::string oldXdg = pOldXdg ? pOldXdg : "";
    const std::string oldHome = pOldHome ? pOldHome : "";
    for (const Case& c : cases) {
        c.pXdg ? setenv("XDG_DATA_HOME", c.pXdg, 1) : unsetenv("XDG_DATA_HOME");
        c.pHome ? setenv("HOME", c.pHome, 1) : unsetenv("HOME");
        EXPECT_EQ(platform::defaultDataDirectory(), c.pExpected) << (c.pXdg ? c.pXdg : "(unset)");
    }
    pOldXdg ? setenv("XDG_DATA_HOME", oldXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    pOldHome ? setenv("HOME", oldHome.c_str(), 1) : unsetenv("HOME");
}

// The guard as a property over seeded runs of reads (some failing), writes, removes and another
// program's writes, against a model of the store kept by the test: a write goes in where the store
// holds what it would put there, or the block the process last read or wrote under the key, or,
// under a key it never read nor wrote, anything (the write is made at once, its own moment); never
// where the key's last read failed, nor while its reads fail; a refused write changes nothing.
TEST(MemoryKeyValueStoreTest, NoWriteReplacesABlockOtherThanTheOneLastSeen)
{
    using Block = std::optional<std::vector<uint8_t>>;
    const std::vector<std::string> names = {"profile", "game_campaign", "userdefault.id"};
    int nRefused = 0;
    int nReplaced = 0;
    for (uint32_t nSeed = 1; nSeed <= 200; ++nSeed) {
        SCOPED_TRACE(nSeed);
        std::mt19937 random(nSeed);
        MemoryKeyValueStore store;
        std::map<std::string, Block> model;  // what the store holds
        std::map<std::string, Block> seen;   // what the process last read or wrote, by key
        std::set<std::string> unread;        // keys whose last read failed, none written since
        std::set<std::string> failing;
        for (const std::string& key : names) {
            if (random() % 2 == 0) {
                store.writeFromOutside(key, std::vector<uint8_t>{uint8_t(random())});
                model[key] = store.entries().at(key);
            }
        }
        store.setFailReadsOf([&failing](const std::string& key) { return failing.count(key) > 0; });
        testing::internal::CaptureStderr();
        for (int nStep = 0; nStep < 40; ++nStep) {
            const std::string& key = names[random() % names.size()];
            const Block block = random() % 4 == 0 ? Block() : Block(std::vector<uint8_t>{uint8_t(random() % 3)});
            switch (random() % 5) {
            case 0: // the key's reads start or stop failing
                if (failing.erase(key) == 0)
                    failing.insert(key);
                break;
            case 1: { // a read
                bool bFailed = false;
                const Block got = store.read(key, bFailed);
                EXPECT_EQ(bFailed, failing.count(key) > 0);
                if (bFailed) {
                    EXPECT_FALSE(got.has_value());
                    seen.erase(key);
                    unread.insert(key);
                } else {
                    EXPECT_EQ(got, model[key]);
                    seen[key] = got;
                    unread.erase(key);
                }
                break;
            }
            case 2: // another program writes
                store.writeFromOutside(key, block);
                model[key] = block;
                break;
            default: { // this process writes
                bool bMayReplace = true;
                if (failing.count(key) > 0)
                    bMayReplace = false;
                else if (block == model[key])
                    bMayReplace = true;
                else if (seen.count(key) > 0)
                    bMayReplace = seen[key] == model[key];
                else
                    bMayReplace = unread.count(key) == 0;
                const bool bDone = block ? store.put(key, *block) : store.remove(key);
                if (bDone) {
                    EXPECT_TRUE(bMayReplace) << key << ": a block the process did not know was replaced";
                    nReplaced += model[key].has_value() && model[key] != block;
                    model[key] = block;
                    seen[key] = block;
                    unread.erase(key);
                } else {
                    EXPECT_FALSE(bMayReplace) << key << ": a write was refused";
                    nRefused++;
                }
                break;
            }
            }
            for (const std::string& name : names) {
                const auto it = store.entries().find(name);
                EXPECT_EQ(it != store.entries().end() ? Block(it->second) : Block(), model[name]) << name;
            }
        }
        testing::internal::GetCapturedStderr();
    }
    // The corpus reaches both sides of the rule.
    EXPECT_GT(nRefused, 50);
    EXPECT_GT(nReplaced, 50);
}

TEST(MemoryKeyValueStoreTest, FailingWritesChangeNothing)
{
    MemoryKeyValueStore store;
    ASSERT_TRUE(store.put("k", std::vector<uint8_t>{1}));
    store.setFailWrites(true);
    EXPECT_FALSE(store.put("k", std::vector<uint8_t>{2}));
    EXPECT_FALSE(store.remove("k"));
    EXPECT_EQ(store.get("k"), (std::vector<uint8_t>{1}));
}

} // namespace
