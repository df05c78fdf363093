// Keychain: items survive a restart, the file is private to its owner, the add/find/delete rules
// hold for the file and its in-memory twin, and a foreign file is refused untouched.
#include "device/DeviceInfo.h"
#include "keychain/FileKeychain.h"
#include "keychain/MemoryKeychain.h"

#include "../../support/ForeignFolder.h"
#include "../../support/SleepCountingVfs.h"
#include "../../support/SqliteShell.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

using namespace platform;

namespace {

constexpr uint32_t kOAuthType = 0x6F617574;  // 'oaut'

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/ravelmoor-keychain-XXXXXX";
        m_sPath = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(m_sPath); }
    const std::string& path() const { return m_sPath; }

private:
    std::string m_sPath;
};

unsigned modeOf(const std::string& path)
{
    struct stat status{};
    return stat(path.c_str(), &status) == 0 ? (status.st_mode & 0777) : 0xFFFF;
}

std::string contentsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

KeychainItemKey item(const char* account, const char* domain = "api.test", const char* server = "api.test")
{
    return KeychainItemKey{domain, server, account};
}

// The add/find/delete rules every keychain keeps.
void checkItemRules(Keychain& keychain)
{
    EXPECT_FALSE(keychain.find(item("oauth_token_access")).has_value());
    EXPECT_EQ(keychain.add(item("oauth_token_access"), "token-1", kOAuthType), KeychainStatus::Ok);
    EXPECT_EQ(keychain.add(item("oauth_token_access"), "token-2", kOAuthType), KeychainStatus::Duplicate);
    EXPECT_EQ(keychain.find(item("oauth_token_access")).value_or("-"), "token-1");

    // Domain, server and account together are the identity.
    EXPECT_EQ(keychain.add(item("oauth_token_access", "other.test"), "elsewhere", kOAuthType), KeychainStatus::Ok);
    EXPECT_EQ(keychain.add(item("oauth_token_access", "api.test", "other.test"), "other server", kOAuthType), KeychainStatus::Ok);
    EXPECT_EQ(keychain.find(item("oauth_token_access")).value_or("-"), "token-1");
    EXPECT_EQ(keychain.find(item("oauth_token_access", "other.test")).value_or("-"), "elsewhere");

    const std::string binary("a\0b\xff", 4);
    EXPECT_EQ(keychain.add(item("binary"), binary, kOAuthType), KeychainStatus::Ok);
    EXPECT_EQ(keychain.find(item("binary")).value_or("-"), binary);
    EXPECT_EQ(keychain.add(item("empty"), "", kOAuthType), KeychainStatus::Ok);
    EXPECT_EQ(keychain.find(item("empty")).value_or("-"), "") << "an empty value is a value";

    EXPECT_EQ(keychain.remove(item("oauth_token_access")), KeychainStatus::Ok);
    EXPECT_EQ(keychain.remove(item("oauth_token_access")), KeychainStatus::NotFound);
    EXPECT_FALSE(keychain.find(item("oauth_token_access")).has_value());
    EXPECT_EQ(keychain.add(item("oauth_token_access"), "token-2", kOAuthType), KeychainStatus::Ok);
    EXPECT_EQ(keychain.find(item("oauth_token_access")).value_or("-"), "token-2");
}

} // namespace

TEST(FileKeychain, KeepsTheItemRules)
{
    TempFolder folder;
    auto keychain = FileKeychain::open(folder.path() + "/keychain.sqlite");
    ASSERT_TRUE(keychain);
    checkItemRules(*keychain);
}

TEST(MemoryKeychain, KeepsTheItemRulesAndCanActBroken)
{
    MemoryKeychain keychain;
    checkItemRules(keychain);
    keychain.setBroken(true);
    EXPECT_FALSE(keychain.find(item("binary")).has_value());
    EXPECT_EQ(keychain.add(item("new"), "x", kOAuthType), KeychainStatus::Failed);
}

TEST(FileKeychain, ItemsSurviveARestartInAPrivateFileInAPrivateFolder)
{
    TempFolder folder;
    const std::string path = folder.path() + "/data/ravelmoor/keychain.sqlite";
    {
        auto keychain = FileKeychain::open(path);
        ASSERT_TRUE(keychain);
        ASSERT_EQ(keychain->add(item("oauth_token_access"), "tok", kOAuthType), KeychainStatus::Ok);
        ASSERT_EQ(keychain->add(item("oauth_token_access_secret"), "sec", kOAuthType), KeychainStatus::Ok);
        ASSERT_EQ(keychain->remove(item("oauth_token_access_secret")), KeychainStatus::Ok);
    }
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder.path() + "/data/ravelmoor"), 0700u);
    auto reopened = FileKeychain::open(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->find(item("oauth_token_access")).value_or("-"), "tok");
    EXPECT_FALSE(reopened->find(item("oauth_token_access_secret")).has_value());
}

// A secret that could not be read (another program holds the file) is no missing one: the client
// cannot remove it or add over it until it reads, so that the session it made without it does
// not replace it; read again, it is the client's to change.
TEST(FileKeychain, AnItemThatCouldNotBeReadIsNeitherRemovedNorReplaced)
{
    TempFolder folder;
    const std::string path = folder.path() + "/keychain.sqlite";
    auto keychain = FileKeychain::open(path);
    ASSERT_TRUE(keychain);
    ASSERT_EQ(keychain->add(item("secret"), "old", kOAuthType), KeychainStatus::Ok);
    sqlite3* pOther = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &pOther), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pOther, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(keychain->find(item("secret")).has_value());
    sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(pOther);
    EXPECT_EQ(keychain->remove(item("secret")), KeychainStatus::Failed);
    EXPECT_EQ(keychain->add(item("secret"), "new", kOAuthType), KeychainStatus::Failed);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"secret\" could not be read from " + path), std::string::npos) << said;
    EXPECT_EQ(keychain->find(item("secret")).value_or("-"), "old");
    EXPECT_EQ(keychain->remove(item("secret")), KeychainStatus::Ok);
    EXPECT_EQ(keychain->add(item("secret"), "new", kOAuthType), KeychainStatus::Ok);
}

// A hold is waited for once: the client reads and writes a few secrets in a row (a tool's run
// finds each of its items), and a keychain another program holds, as it opens or after, costs one
// wait, not one for each item. What the statements ask SQLite to sleep is counted: one wait of
// WAIT_MS at most for all of them, and a wait indeed (not a single try). Once the file is found
// free the items read again.
TEST(FileKeychain, AHoldIsWaitedForOnceNotOncePerItem)
{
    testing_support::SleepCountingVfs::install();
    for (const bool bHeldAtOpen : {true, false}) {
        SCOPED_TRACE(bHeldAtOpen ? "held as it opens" : "held after it opened");
        TempFolder folder;
        const std::string path = folder.path() + "/keychain.sqlite";
        ASSERT_TRUE(FileKeychain::open(path)) << "made";
        std::unique_ptr<FileKeychain> keychain;
        if (!bHeldAtOpen) {
            keychain = FileKeychain::open(path);
            ASSERT_TRUE(keychain);
            ASSERT_EQ(keychain->add(item("secret"), "old", kOAuthType), KeychainStatus::Ok);
        }
        sqlite3* pOther = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &pOther), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(pOther, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        testing::internal::CaptureStderr();
        const uint64_t nSleepsBefore = testing_support::SleepCountingVfs::sleepsHere();
        const uint64_t nMicrosBefore = testing_support::SleepCountingVfs::microsSleptHere();
        if (bHeldAtOpen)
            keychain = FileKeychain::open(path);
        ASSERT_TRUE(keychain);
        for (int i = 0; i < 8; i++)
            EXPECT_FALSE(keychain->find(item(("item" + std::to_string(i)).c_str())).has_value());
        EXPECT_EQ(keychain->add(item("other"), "x", kOAuthType), KeychainStatus::Failed);
        EXPECT_EQ(keychain->remove(item("another")), KeychainStatus::Failed);
        const uint64_t nMicros = testing_support::SleepCountingVfs::microsSleptHere() - nMicrosBefore;
        EXPECT_GT(testing_support::SleepCountingVfs::sleepsHere(), nSleepsBefore) << "no wait for the hold";
        EXPECT_LE(nMicros, uint64_t{FileKeychain::WAIT_MS} * 1000) << "waited for the hold more than once";
        sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(pOther);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(keychain->add(item("secret2"), "new", kOAuthType), KeychainStatus::Ok);
        EXPECT_EQ(keychain->find(item("secret2")).value_or("-"), "new");
    }
}

// Home folders often lie behind a symbolic link (a linked /home, a data folder moved to another
// disk): links on the way to the folder are followed and the keychain is kept where they lead. A
// link at the file itself is refused, and what it points at is left alone.
TEST(FileKeychain, LinksOnTheWayToTheFolderAreFollowedAndALinkAtTheFileRefused)
{
    TempFolder folder;
    const std::string real = folder.path() + "/disk/home";
    std::filesystem::create_directories(real + "/player/data");
    std::filesystem::create_directory_symlink(real, folder.path() + "/home");
    std::filesystem::create_directory_symlink(real + "/player/data", folder.path() + "/data-link");
    for (const std::string& path : {folder.path() + "/home/player/data/keychain.sqlite", folder.path() + "/data-link/keychain.sqlite"}) {
        SCOPED_TRACE(path);
        std::filesystem::remove(real + "/player/data/keychain.sqlite");
        {
            auto keychain = FileKeychain::open(path);
            ASSERT_TRUE(keychain);
            ASSERT_EQ(keychain->add(item("oauth_token_access"), "tok", kOAuthType), KeychainStatus::Ok);
        }
        EXPECT_EQ(modeOf(real + "/player/data/keychain.sqlite"), 0600u);
        auto reopened = FileKeychain::open(path);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->find(item("oauth_token_access")).value_or("-"), "tok");
    }

    const std::string elsewhere = folder.path() + "/elsewhere.sqlite";
    { std::ofstream(elsewhere) << "someone else's file"; }
    const std::string linked = real + "/player/data/linked.sqlite";
    std::filesystem::create_symlink(elsewhere, linked);
    EXPECT_FALSE(FileKeychain::open(linked));
    EXPECT_FALSE(FileKeychain::open(folder.path() + "/home/player/data/linked.sqlite"));
    EXPECT_EQ(contentsOf(elsewhere), "someone else's file");
    EXPECT_TRUE(std::filesystem::is_symlink(linked));
}

TEST(FileKeychain, LooserPermissionsOfAnExistingFileAreTightened)
{
    TempFolder folder;
    const std::string path = folder.path() + "/keychain.sqlite";
    { ASSERT_TRUE(FileKeychain::open(path)); }
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    auto keychain = FileKeychain::open(path);
    ASSERT_TRUE(keychain);
    EXPECT_EQ(modeOf(path), 0600u);
}

// A damaged keychain file is moved aside byte for byte (never over an earlier copy), its mode as it
// was (a file not judged the keychain's own is never made private: it may be anybody's, as a
// keychain's own was made private when it was made), and a fresh keychain file takes its place
// instead of secrets living in memory.
TEST(FileKeychain, ADamagedFileIsSetAsideAndAFreshKeychainStarted)
{
    struct Case {
        const char* pWhat;
        bool bTruncatedDatabase;   // else garbage
        bool bEarlierCopy;         // a ".damaged" file is there already
    };
    const Case cases[] = {
        {"garbage", false, false},
        {"a truncated keychain", true, false},
        {"garbage beside an earlier copy", false, true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.path() + "/keychain.sqlite";
        if (c.bTruncatedDatabase) {
            {
                auto keychain = FileKeychain::open(path);
                ASSERT_TRUE(keychain) << c.pWhat;
                for (int i = 0; i < 60; ++i)
                    keychain->add(item(("account" + std::to_string(i)).c_str()), std::string(2000, char('a' + i % 26)), kOAuthType);
            }
            std::filesystem::resize_file(path, 30000);
        } else {
            std::ofstream file(path, std::ios::binary);
            file << "this is a saved game, not a keychain\n" << std::string(5000, 'x');
        }
        const std::string damaged = contentsOf(path);
        const unsigned nMode = modeOf(path);
        if (c.bEarlierCopy)
            std::ofstream(path + ".damaged") << "earlier";
        const std::string aside = path + (c.bEarlierCopy ? ".damaged.2" : ".damaged");

        testing::internal::CaptureStderr();
        auto keychain = FileKeychain::open(path);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(keychain) << c.pWhat << ": " << said;
        EXPECT_EQ(contentsOf(aside), damaged) << c.pWhat;
        EXPECT_EQ(modeOf(aside), nMode) << c.pWhat;
        EXPECT_NE(said.find(aside), std::string::npos) << c.pWhat << ": " << said;
        if (c.bEarlierCopy) {
            EXPECT_EQ(contentsOf(path + ".damaged"), "earlier") << c.pWhat;
        }
        EXPECT_EQ(modeOf(path), 0600u) << c.pWhat;
        checkItemRules(*keychain);
        keychain.reset();
        // The fresh file keeps what was stored in it.
        keychain = FileKeychain::open(path);
        ASSERT_TRUE(keychain) << c.pWhat;
        EXPECT_EQ(keychain->find(item("oauth_token_access")).value_or("-"), "token-2") << c.pWhat;
    }
}

// Another program writes into the keychain's file in each journal mode SQLite has, then closes
// or stays open, idle: what it leaves beside the file (a journal zeroed in place, an empty one, a
// log and its index) is SQLite's own. The keychain opens, finds its items and changes them, and
// the file holds both programs' rows.
TEST(FileKeychain, WhatAnotherProgramLeavesInAnyJournalModeIsValid)
{
    for (const char* pMode : {"DELETE", "TRUNCATE", "PERSIST", "MEMORY", "OFF", "WAL"}) {
        for (const bool bStaysOpen : {false, true}) {
            SCOPED_TRACE(std::string(pMode) + (bStaysOpen ? ", its connection open and idle" : ", closed"));
            TempFolder folder;
            const std::string path = folder.path() + "/keychain.sqlite";
            {
                std::unique_ptr<FileKeychain> keychain = FileKeychain::open(path);
                ASSERT_TRUE(keychain);
                ASSERT_EQ(keychain->add(item("oauth_token_access"), "token-1", kOAuthType), KeychainStatus::Ok);
            }
            testing_support::SqliteShell other(path);
            other.run(std::string("PRAGMA journal_mode = ") + pMode + ";\n"
                      "INSERT INTO items VALUES ('other.test', 'other.test', 'note', 0, CAST('s1' AS BLOB));");
            if (!bStaysOpen)
                other.close();
            testing::internal::CaptureStderr();
            {
                std::unique_ptr<FileKeychain> keychain = FileKeychain::open(path);
                ASSERT_TRUE(keychain) << testing::internal::GetCapturedStderr();
                EXPECT_EQ(keychain->find(item("oauth_token_access")).value_or("-"), "token-1");
                EXPECT_EQ(keychain->remove(item("oauth_token_access")), KeychainStatus::Ok);
                EXPECT_EQ(keychain->add(item("oauth_token_access"), "token-2", kOAuthType), KeychainStatus::Ok);
                EXPECT_EQ(keychain->failedChanges(), 0u);
            }
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            other.close();
            EXPECT_EQ(testing_support::SqliteShell(path).run("SELECT account, CAST(value AS TEXT) FROM items ORDER BY account;"),
                      (std::vector<std::string>{"note|s1", "oauth_token_access|token-2"}));
        }
    }
}

// Another program that opens the keychain's file, reads it and closes while the keychain has it
// open leaves the keychain's connection as it was, in a rollback journal's mode and in
// write-ahead mode: what the keychain changes after that, a third program reads while the
// keychain stays open. (Making the file private let go of the connection's locks; in write-ahead
// mode the other program, closing as if it were the last, removed the log and its index under
// the keychain, whose later changes no other program saw.)
TEST(FileKeychain, AnotherProgramOpeningAndClosingTheFileLeavesTheKeychainsConnectionAsItWas)
{
    for (const char* pMode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(pMode);
        TempFolder folder;
        const std::string path = folder.path() + "/keychain.sqlite";
        {
            std::unique_ptr<FileKeychain> keychain = FileKeychain::open(path);
            ASSERT_TRUE(keychain);
            ASSERT_EQ(keychain->add(item("oauth_token_access"), "token-1", kOAuthType), KeychainStatus::Ok);
        }
        testing_support::SqliteShell(path).run(std::string("PRAGMA journal_mode = ") + pMode + ";");
        // Readable by the group: the keychain makes it private as it opens.
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        std::unique_ptr<FileKeychain> keychain = FileKeychain::open(path);
        ASSERT_TRUE(keychain);
        EXPECT_EQ(keychain->find(item("oauth_token_access")).value_or("-"), "token-1");
        EXPECT_EQ(testing_support::SqliteShell(path).run("SELECT count(*) FROM items;"), std::vector<std::string>{"1"});
        EXPECT_EQ(keychain->add(item("oauth_token_secret"), "secret-2", kOAuthType), KeychainStatus::Ok);
        EXPECT_EQ(testing_support::SqliteShell(path).run("SELECT account FROM items ORDER BY account;"),
                  (std::vector<std::string>{"oauth_token_access", "oauth_token_secret"}));
        struct stat status{};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
}

TEST(FileKeychain, StoredItemsReadBackThroughTheSqliteTool)
{
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the sqlite3 tool is not installed";
    TempFolder folder;
    const std::string path = folder.path() + "/keychain.sqlite";
    {
        auto keychain = FileKeychain::open(path);
        ASSERT_TRUE(keychain);
        ASSERT_EQ(keychain->add(item("kZROAuthCredentialConsumerKey"), "consumer", kOAuthType), KeychainStatus::Ok);
    }
    const std::string out = folder.path() + "/out.txt";
    const std::string command = "sqlite3 " + path +
                                " \"SELECT security_domain, server, account, item_type, CAST(value AS TEXT) FROM items\" > " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(contentsOf(out), "api.test|api.test|kZROAuthCredentialConsumerKey|1868658036|consumer\n");
}

TEST(FileKeychain, DefaultPathIsInTheDataFolder)
{
    DeviceInfo info = DeviceInfo::current();
    info.m_sDataDirectory = "/home/player/.local/share/ravelmoor";
    DeviceInfo::install(info);
    EXPECT_EQ(FileKeychain::defaultPath(), "/home/player/.local/share/ravelmoor/keychain.sqlite");
}

// Secrets are never kept where another user could read them or put a keychain of their own: a
// folder another user owns or others may write is refused, and nothing is written into it. With
// no data folder at all (no home) there is no default path, never one under /tmp.
TEST(FileKeychain, AFolderThatIsNotTheUsersOwnIsRefused)
{
    TempFolder folder;
    const std::string shared = folder.path() + "/shared";
    std::filesystem::create_directory(shared);
    chmod(shared.c_str(), 0777);
    const std::string loose = folder.path() + "/loose";
    std::filesystem::create_directories(loose + "/data");
    chmod(loose.c_str(), 0777);
    for (const std::string& data : {shared, makeForeignFolder(folder.path() + "/nobodys", 0777), loose + "/data"}) {
        SCOPED_TRACE(data);
        EXPECT_FALSE(FileKeychain::open(data + "/keychain.sqlite"));
        EXPECT_FALSE(std::filesystem::exists(data + "/keychain.sqlite"));
    }
    DeviceInfo info = DeviceInfo::current();
    info.setDataDirectory("");
    DeviceInfo::install(info);
    EXPECT_EQ(FileKeychain::defaultPath(), "");
    EXPECT_FALSE(FileKeychain::open(""));
}

TEST(SharedKeychain, InstalledKeychainServesUntilRemoved)
{
    MemoryKeychain fake;
    Keychain* previous = Keychain::install(&fake);
    EXPECT_EQ(&Keychain::shared(), &fake);
    EXPECT_EQ(Keychain::shared().add(item("oauth_session_handle"), "h", kOAuthType), KeychainStatus::Ok);
    EXPECT_EQ(fake.size(), 1u);
    EXPECT_EQ(Keychain::install(previous), &fake);
}

// The default keychain is made once per run, whatever this process ran before: the check is of
// what it is made from.
TEST(SharedKeychain, UnusableFileFallsBackToMemory)
{
    TempFolder folder;
    const std::string path = folder.path() + "/ravelmoor/keychain.sqlite";
    std::filesystem::create_directories(path);  // a folder where the file should be
    DeviceInfo info = DeviceInfo::current();
    info.m_sDataDirectory = folder.path() + "/ravelmoor";
    DeviceInfo::install(info);
    std::unique_ptr<Keychain> keychain = Keychain::openDefault();
    ASSERT_TRUE(keychain);
    EXPECT_TRUE(dynamic_cast<MemoryKeychain*>(keychain.get()));
    EXPECT_EQ(keychain->add(item("oauth_token_access"), "tok", kOAuthType), KeychainStatus::Ok);
    EXPECT_EQ(keychain->find(item("oauth_token_access")).value_or("-"), "tok");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(std::filesystem::directory_iterator(path), std::filesystem::directory_iterator());
}
