// Another program's SQLite database where one of our stores or its journals belongs: a hard link
// to it or a copy of it, at the saved data's and the keychain's names and their journals' ("-journal",
// "-wal", "-shm"), not held, held by its program while the store opens and works, let go after the
// open, or let go in the middle of the store's wait for it. In every case the other program's file
// is never written: its bytes and its mode are what they were, under its own name or under the
// name it was set aside to. A file that could not be judged is not written until it is judged.
#include "keychain/FileKeychain.h"
#include "kvstore/HoldWait.h"
#include "kvstore/SqliteKeyValueStore.h"

#include "../../support/StoreHolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace foreign_database_test {

namespace fs = std::filesystem;

// A folder of the user's own (mode 0700, as the data folder must be), removed at the end.
class Folder {
public:
    Folder()
    {
        char pattern[] = "/tmp/ravelmoor-foreign-XXXXXX";
        m_Path = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(m_Path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // A data folder in it, of the user's own.
    fs::path dataFolder() const
    {
        const fs::path data = m_Path / "data";
        fs::create_directory(data);
        fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
        return data;
    }
    fs::path m_Path;
};

std::string bytesAt(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A file as the test sees it: where it is (its inode), its mode and its bytes.
struct Seen {
    ino_t m_nInode = 0;
    mode_t m_nMode = 0;
    std::string m_Bytes;
    bool operator==(const Seen&) const = default;
};

std::optional<Seen> seenAt(const fs::path& path)
{
    struct stat status{};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return Seen{status.st_ino, status.st_mode & 07777, bytesAt(path)};
}

// The file of that inode under the folders (its own name, or the one it was set aside to).
std::optional<Seen> findInode(ino_t nInode, const std::vector<fs::path>& folders)
{
    for (const fs::path& folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            std::optional<Seen> seen = seenAt(entry.path());
            if (seen && seen->m_nInode == nInode)
                return seen;
        }
    }
    return std::nullopt;
}

// Another program's database: its own tables and rows, mode 0644.
void makeForeign(const fs::path& path)
{
    sqlite3* pDatabase = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &pDatabase), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pDatabase,
                           "CREATE TABLE photos (id INTEGER PRIMARY KEY, name TEXT);"
                           "INSERT INTO photos (name) VALUES ('lake'), ('hill'), ('harbour');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(pDatabase);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
}

// One of our stores at work in the data folder: opened, then (after `between`) read and written
// as the program does, then closed.
struct Store {
    const char* m_pName;
    const char* m_pFile;
    std::function<void(const fs::path& folder, const std::function<void()>& between)> m_Use;
};

const Store kStores[] = {
    {"saved data", platform::SqliteKeyValueStore::FILE_NAME,
     [](const fs::path& folder, const std::function<void()>& between) {
         std::string error;
         auto pStore = platform::SqliteKeyValueStore::openInDirectory(folder.string(), &error);
         between();
         if (!pStore) {
             std::fprintf(stderr, "saved data is off: %s\n", error.c_str()); // as the game says it
             return;
         }
         bool bFailed = false;
         pStore->read("profile", bFailed);
         pStore->put("profile", std::vector<uint8_t>{1, 2, 3});
         pStore->keys();
         pStore->flush(true);
         pStore->close();
     }},
    {"keychain", "keychain.sqlite",
     [](const fs::path& folder, const std::function<void()>& between) {
         auto pKeychain = platform::FileKeychain::open((folder / "keychain.sqlite").string());
         between();
         if (!pKeychain)
             return;
         const platform::KeychainItemKey key{"api.test", "api.test", "oauth_token_access"};
         pKeychain->find(key);
         pKeychain->add(key, "secret", 0x6F617574);
         pKeychain->remove(key);
         pKeychain->add(key, "secret", 0x6F617574);
     }},
};

enum class Hold {
    NONE,               // the other program is not running
    THROUGHOUT,         // it holds its file (EXCLUSIVE) all the while
    SHARED_THROUGHOUT,  // it reads its file all the while
    LET_GO_AFTER_OPEN,  // it holds its file while the store opens, then lets go
    LET_GO_IN_THE_WAIT, // it lets go 2.5 s into the open, while a store off the frame thread waits
};

const char* nameOf(Hold hold)
{
    switch (hold) {
    case Hold::NONE: return "not held";
    case Hold::THROUGHOUT: return "held throughout";
    case Hold::SHARED_THROUGHOUT: return "read throughout";
    case Hold::LET_GO_AFTER_OPEN: return "let go after the open";
    case Hold::LET_GO_IN_THE_WAIT: return "let go in the store's wait";
    }
    return "";
}

void runCase(const Store& store, const char* pSuffix, bool bHardLink, Hold hold)
{
    Folder root;
    const fs::path data = root.m_Path / "data";
    const fs::path elsewhere = root.m_Path / "elsewhere";
    fs::create_directory(data);
    fs::create_directory(elsewhere);
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path name = data / (std::string(store.m_pFile) + pSuffix);
    if (*pSuffix != '\0') {
        // A store of ours stands in the folder already; the other program's file is at its journal's name.
        store.m_Use(data, [] {});
    }
    const fs::path original = elsewhere / "photos.db";
    makeForeign(original);
    if (bHardLink) {
        fs::create_hard_link(original, name);
    } else {
        fs::copy_file(original, name);
        ASSERT_EQ(::chmod(name.c_str(), 0644), 0);
    }
    // The other program's file: its original (a hard link shares it) or the copy at our name.
    const fs::path theirs = bHardLink ? original : name;
    const std::optional<Seen> before = seenAt(theirs);
    ASSERT_TRUE(before);

    std::unique_ptr<testing_support::StoreHolder> pHolder;
    if (hold != Hold::NONE) {
        pHolder = std::make_unique<testing_support::StoreHolder>(theirs.string(),
                                                                 hold == Hold::SHARED_THROUGHOUT ? "SHARED" : "EXCLUSIVE");
        ASSERT_TRUE(pHolder->held());
    }
    std::thread letGo;
    testing::internal::CaptureStderr();
    {
        // The game's frame thread, where nothing waits; the store's wait is tried off it.
        std::optional<platform::HoldWait::FrameThread> frameThread;
        if (hold != Hold::LET_GO_IN_THE_WAIT)
            frameThread.emplace();
        else
            letGo = std::thread([&pHolder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                pHolder->release();
            });
        store.m_Use(data, [&] {
            if (hold == Hold::LET_GO_AFTER_OPEN)
                pHolder->release();
        });
    }
    if (letGo.joinable())
        letGo.join();
    if (pHolder)
        pHolder->release();
    // And a run after it, with nothing held.
    store.m_Use(data, [] {});
    const std::string said = testing::internal::GetCapturedStderr();

    const std::optional<Seen> after = findInode(before->m_nInode, {data, elsewhere});
    ASSERT_TRUE(after) << "the other program's file is gone\n" << said;
    EXPECT_EQ(after->m_nMode, before->m_nMode) << said;
    EXPECT_TRUE(after->m_Bytes == before->m_Bytes) << "the other program's file was written\n" << said;
}

TEST(ForeignDatabase, AnotherProgramsDatabaseAtAStoresNameIsNeverWritten)
{
    for (const Store& store : kStores) {
        for (const char* pSuffix : {"", "-journal", "-wal", "-shm"}) {
            for (const bool bHardLink : {true, false}) {
                for (const Hold hold : {Hold::NONE, Hold::THROUGHOUT, Hold::SHARED_THROUGHOUT, Hold::LET_GO_AFTER_OPEN}) {
                    SCOPED_TRACE(std::string(store.m_pName) + " at " + store.m_pFile + pSuffix + ", " +
                                 (bHardLink ? "a hard link" : "a copy") + ", " + nameOf(hold));
                    runCase(store, pSuffix, bHardLink, hold);
                }
            }
        }
    }
}

// The hold that once got through: the store waited for the file, found it held and took that for
// "ours", and its next statement, waiting on, went in once the other program let go.
TEST(ForeignDatabase, ACopyLetGoInTheMiddleOfTheStoresWaitIsNeverWritten)
{
    for (const Store& store : kStores) {
        SCOPED_TRACE(store.m_pName);
        runCase(store, "", false, Hold::LET_GO_IN_THE_WAIT);
    }
}

// The name judged, not only the bytes: an empty file of another name (a hard link to a file
// elsewhere) is no new store of ours, and nothing is written into it.
TEST(ForeignDatabase, AnEmptyFileWithAnotherNameIsNotAStoreOfOurs)
{
    for (const Store& store : kStores) {
        SCOPED_TRACE(store.m_pName);
        Folder root;
        const fs::path data = root.dataFolder();
        const fs::path other = root.m_Path / "notes.txt";
        { std::ofstream touch(other); }
        fs::create_hard_link(other, data / store.m_pFile);
        platform::HoldWait::FrameThread frameThread;
        testing::internal::CaptureStderr();
        store.m_Use(data, [] {});
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fs::file_size(other), 0u) << said;
        EXPECT_NE(said.find((data / store.m_pFile).string() + " is a hard link"), std::string::npos) << said;
    }
}

// Another program's table of items at the keychain's name (a table of that name with other
// columns, or another primary key): another program's database, set aside whole as any other is,
// and a fresh keychain started, which keeps and finds its item. The keychain's own table, made by
// another tool with the keychain's statement, is let through, its item found.
TEST(ForeignDatabase, AKeychainWhoseTableOfItemsIsAnotherProgramsIsSetAside)
{
    const std::string kOwnColumns = "security_domain TEXT NOT NULL, server TEXT NOT NULL, account TEXT NOT NULL, "
                                    "item_type INTEGER NOT NULL, value BLOB NOT NULL";
    struct Shape {
        const char* m_pName;
        std::string m_sStatements;
        bool m_bForeign;
    };
    const Shape shapes[] = {
        {"two columns of its own", "CREATE TABLE items (a, b); INSERT INTO items VALUES (1, 2);", true},
        {"no value column",
         "CREATE TABLE items (security_domain TEXT NOT NULL, server TEXT NOT NULL, account TEXT NOT NULL, item_type "
         "INTEGER NOT NULL, PRIMARY KEY (security_domain, server, account)); INSERT INTO items VALUES ('d', 's', 'a', 1);",
         true},
        {"a column more",
         "CREATE TABLE items (" + kOwnColumns + ", stamp INTEGER, PRIMARY KEY (security_domain, server, account));"
         "INSERT INTO items VALUES ('d', 's', 'a', 1, 'v', 7);",
         true},
        {"keyed by the account alone",
         "CREATE TABLE items (security_domain TEXT NOT NULL, server TEXT NOT NULL, account TEXT PRIMARY KEY NOT NULL, "
         "item_type INTEGER NOT NULL, value BLOB NOT NULL); INSERT INTO items VALUES ('d', 's', 'a', 1, 'v');",
         true},
        {"no primary key", "CREATE TABLE items (" + kOwnColumns + "); INSERT INTO items VALUES ('d', 's', 'a', 1, 'v');", true},
        {"the keychain's own table",
         "CREATE TABLE items (" + kOwnColumns + ", PRIMARY KEY (security_domain, server, account));"
         "INSERT INTO items VALUES ('api.test', 'api.test', 'oauth_token_secret', 1, CAST('kept' AS BLOB));",
         false},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.m_pName);
        Folder root;
        const fs::path data = root.dataFolder();
        const fs::path file = data / "keychain.sqlite";
        sqlite3* pDatabase = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &pDatabase), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(pDatabase, shape.m_sStatements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(pDatabase);
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        const std::optional<Seen> before = seenAt(file);
        ASSERT_TRUE(before);

        platform::HoldWait::FrameThread frameThread;
        testing::internal::CaptureStderr();
        std::optional<std::string> kept;
        std::optional<std::string> found;
        platform::KeychainStatus added = platform::KeychainStatus::Failed;
        if (auto pKeychain = platform::FileKeychain::open(file.string())) {
            kept = pKeychain->find({"api.test", "api.test", "oauth_token_secret"});
            const platform::KeychainItemKey key{"api.test", "api.test", "oauth_token_access"};
            added = pKeychain->add(key, "secret", 0x6F617574);
            found = pKeychain->find(key);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(added, platform::KeychainStatus::Ok) << said;
        EXPECT_EQ(found, "secret") << said;
        const std::optional<Seen> theirs = findInode(before->m_nInode, {data});
        ASSERT_TRUE(theirs) << said;
        EXPECT_TRUE(theirs->m_Bytes == before->m_Bytes || !shape.m_bForeign) << "the other program's file was written\n" << said;
        if (shape.m_bForeign) {
            EXPECT_NE(said.find("Keychain: " + file.string() + " is another program's database; it is kept as "), std::string::npos)
                << said;
            EXPECT_NE(seenAt(file)->m_nInode, before->m_nInode) << said;
            EXPECT_EQ(kept, std::nullopt) << said;
        } else {
            EXPECT_EQ(said, "");
            EXPECT_EQ(seenAt(file)->m_nInode, before->m_nInode);
            EXPECT_EQ(kept, "kept");
        }
    }
}

} // namespace foreign_database_test
