// User defaults: every kind of value survives reopening the SQLite store, registered defaults
// answer only for keys without a value, conversions between kinds, damaged blocks, the twin.
#include "defaults/UserDefaults.h"
#include "kvstore/HoldWait.h"
#include "kvstore/MemoryKeyValueStore.h"
#include "kvstore/SqliteKeyValueStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using platform::UserDefaults;

namespace {

// A folder of the test's own for an SQLite store, gone with the test whether it passed or not.
struct StoreFolder {
    StoreFolder()
    {
        char pattern[] = "/tmp/ravelmoor-defaults-XXXXXX";
        const char* pPath = mkdtemp(pattern);
        m_sPath = pPath != nullptr ? pPath : "";
    }
    ~StoreFolder()
    {
        if (!m_sPath.empty())
            std::filesystem::remove_all(m_sPath);
    }
    StoreFolder(const StoreFolder&) = delete;
    StoreFolder& operator=(const StoreFolder&) = delete;
    std::string m_sPath;  // empty when the folder could not be made
};

} // namespace

TEST(UserDefaults, EveryKindOfValueSurvivesReopeningTheStore)
{
    const StoreFolder made;
    ASSERT_FALSE(made.m_sPath.empty()) << "no folder for the store";
    const std::string& folder = made.m_sPath;
    const double expiry = 787'654'321.125;  // seconds since 2001
    {
        std::string error;
        auto store = platform::SqliteKeyValueStore::openInDirectory(folder, &error);
        ASSERT_TRUE(store) << error;
        UserDefaults defaults(*store);
        defaults.setString("text", "Grüße & <tags>");
        defaults.setBool("flag", true);
        defaults.setInteger("count", -9'007'199'254'740'993LL);
        defaults.setDouble("ratio", 0.1);
        defaults.setDate("ZROAuthAutomaticTokenRefreshLastExpiryDate", UserDefaults::Date{expiry});
        defaults.setData("bytes", std::string("\0\xFF\x01", 3));
        defaults.setString("gone", "x");
        defaults.remove("gone");
        EXPECT_TRUE(defaults.synchronize());
    }
    std::string error;
    auto store = platform::SqliteKeyValueStore::openInDirectory(folder, &error);
    ASSERT_TRUE(store) << error;
    UserDefaults defaults(*store);
    EXPECT_EQ(defaults.string("text"), "Grüße & <tags>");
    EXPECT_EQ(defaults.boolValue("flag"), true);
    EXPECT_EQ(defaults.integer("count"), -9'007'199'254'740'993LL);
    EXPECT_EQ(defaults.doubleValue("ratio"), 0.1) << "doubles round-trip exactly";
    ASSERT_TRUE(defaults.date("ZROAuthAutomaticTokenRefreshLastExpiryDate").value().has_value());
    EXPECT_EQ(defaults.date("ZROAuthAutomaticTokenRefreshLastExpiryDate").value()->m_fSeconds, expiry);
    EXPECT_EQ(defaults.data("bytes"), std::string("\0\xFF\x01", 3));
    EXPECT_FALSE(defaults.object("gone").value().has_value());
    EXPECT_TRUE(store->contains("userdefault.text")) << "kept in the store beside the game's records";
}

// A value set while another program holds the store is not lost: it reads back at once, the
// store keeps it, and synchronize() writes it once the store is free (false while it is not).
TEST(UserDefaults, AValueSetWhileAnotherProgramHoldsTheStoreReadsBackAndIsWrittenLater)
{
    const StoreFolder made;
    ASSERT_FALSE(made.m_sPath.empty()) << "no folder for the store";
    const std::string& folder = made.m_sPath;
    {
        std::string error;
        auto store = platform::SqliteKeyValueStore::openInDirectory(folder, &error);
        ASSERT_TRUE(store) << error;
        UserDefaults defaults(*store);
        defaults.setString("VudaRovodUserOptionLocalUser", "41");
        sqlite3* pOther = nullptr;
        ASSERT_EQ(sqlite3_open((folder + "/" + platform::SqliteKeyValueStore::FILE_NAME).c_str(), &pOther), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(pOther, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        testing::internal::CaptureStderr();
        defaults.setString("VudaRovodUserOptionLocalUser", "42");
        EXPECT_EQ(defaults.string("VudaRovodUserOptionLocalUser"), "42");
        EXPECT_FALSE(defaults.synchronize());
        sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(pOther);
        EXPECT_TRUE(defaults.synchronize());
        testing::internal::GetCapturedStderr();
    }
    std::string error;
    auto store = platform::SqliteKeyValueStore::openInDirectory(folder, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(UserDefaults(*store).string("VudaRovodUserOptionLocalUser"), "42");
}

TEST(UserDefaults, RegisteredDefaultsAnswerOnlyForKeysWithoutAValue)
{
    UserDefaults defaults;
    defaults.registerDefaults({{"approved", false}, {"limit", int64_t{25}}});
    EXPECT_EQ(defaults.boolValue("approved"), false);
    EXPECT_EQ(defaults.integer("limit"), 25);
    defaults.setBool("approved", true);
    EXPECT_EQ(defaults.boolValue("approved"), true);
    defaults.remove("approved");
    EXPECT_EQ(defaults.boolValue("approved"), false) << "the default is back";
    EXPECT_EQ(defaults.integer("missing"), 0);
    EXPECT_FALSE(defaults.string("missing").value().has_value());
}

TEST(UserDefaults, ReadersConvertBetweenNumbersTextAndTruthValues)
{
    UserDefaults defaults;
    const struct {
        UserDefaults::Value value;
        bool asBool;
        int64_t asInteger;
        double asDouble;
        const char* asString;  // null: no text
    } cases[] = {
        {true, true, 1, 1.0, nullptr},
        {int64_t{0}, false, 0, 0.0, "0"},
        {int64_t{-7}, true, -7, -7.0, "-7"},
        {2.75, true, 2, 2.75, "2.75"},
        {1e300, true, INT64_MAX, 1e300, "1.0000000000000001e+300"},
        {std::string("YES"), true, 0, 0.0, "YES"},
        {std::string("42"), true, 42, 42.0, "42"},
        {std::string("no"), false, 0, 0.0, "no"},
        {UserDefaults::Data{"1"}, false, 0, 0.0, nullptr},
    };
    for (const auto& c : cases) {
        defaults.setObject("k", c.value);
        const std::string block = UserDefaults::encode(c.value);
        EXPECT_EQ(defaults.boolValue("k"), c.asBool) << block;
        EXPECT_EQ(defaults.integer("k"), c.asInteger) << block;
        EXPECT_EQ(defaults.doubleValue("k"), c.asDouble) << block;
        EXPECT_EQ(defaults.string("k"), c.asString ? std::optional<std::string>(c.asString) : std::nullopt) << block;
    }
}

TEST(UserDefaults, ADamagedBlockReadsAsNoValue)
{
    platform::MemoryKeyValueStore store;
    UserDefaults defaults(store);
    defaults.registerDefaults({{"n", int64_t{5}}});
    for (const char* block : {"", "i", "i12x", "i99999999999999999999", "b2", "dabc", "q1"}) {
        store.put("userdefault.n", reinterpret_cast<const uint8_t*>(block), std::strlen(block));
        EXPECT_EQ(defaults.integer("n"), 5) << '"' << block << '"';
    }
}

TEST(UserDefaults, TheStandardSetIsTheInstalledOneElseInMemory)
{
    UserDefaults& memory = UserDefaults::standard();
    platform::MemoryKeyValueStore store;
    UserDefaults mine(store);
    EXPECT_EQ(UserDefaults::install(&mine), nullptr);
    EXPECT_EQ(&UserDefaults::standard(), &mine);
    UserDefaults::standard().setInteger("x", 3);
    EXPECT_TRUE(store.contains("userdefault.x"));
    EXPECT_EQ(UserDefaults::install(nullptr), &mine);
    EXPECT_EQ(&UserDefaults::standard(), &memory);
}

// A value that could not be read is a failure, never an answer in its place: every typed reader
// says so, and answers neither the registered default nor its kind's empty value; the fallback a
// reader that only shows the value asks for is its own.
TEST(UserDefaults, AValueThatCouldNotBeReadIsAFailureNotItsDefault)
{
    platform::MemoryKeyValueStore store;
    UserDefaults defaults(store);
    defaults.registerDefaults({{"count", int64_t{25}}});
    defaults.setInteger("count", 41);
    store.setFailReads(true);
    EXPECT_TRUE(defaults.object("count").failed());
    EXPECT_TRUE(defaults.integer("count").failed());
    EXPECT_TRUE(defaults.boolValue("count").failed());
    EXPECT_TRUE(defaults.doubleValue("count").failed());
    EXPECT_TRUE(defaults.string("count").failed());
    EXPECT_TRUE(defaults.date("count").failed());
    EXPECT_TRUE(defaults.data("count").failed());
    EXPECT_FALSE(defaults.integer("count") == 25);
    EXPECT_FALSE(defaults.integer("count") == 0);
    EXPECT_EQ(defaults.integer("count").valueOr(-1), -1);
    store.setFailReads(false);
    EXPECT_EQ(defaults.integer("count").valueOr(-1), 41);
}

// A change is made of what the store holds as it is written: kept through another program's hold
// of every lock (the integer then unreadable, not 0), and made once the hold ends of the value the
// other program stored in it; of the registered default where nothing is stored; held at the
// ends of the range; a change of 0 reads and writes nothing, so it is made even while the store
// is held.
TEST(UserDefaults, AChangeIsMadeOfWhatTheStoreHoldsAsItIsWritten)
{
    const StoreFolder made;
    ASSERT_FALSE(made.m_sPath.empty()) << "no folder for the store";
    const std::string& folder = made.m_sPath;
    {
        std::string error;
        auto store = platform::SqliteKeyValueStore::openInDirectory(folder, &error);
        ASSERT_TRUE(store) << error;
        UserDefaults defaults(*store);
        defaults.registerDefaults({{"fresh", int64_t{100}}});
        defaults.setInteger("count", 5);
        defaults.setInteger("big", INT64_MAX - 1);
        sqlite3* pOther = nullptr;
        ASSERT_EQ(sqlite3_open((folder + "/" + platform::SqliteKeyValueStore::FILE_NAME).c_str(), &pOther), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(pOther, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        testing::internal::CaptureStderr();
        {
            platform::HoldWait::FrameThread frameThread; // nothing waits for the hold
            EXPECT_FALSE(defaults.addToInteger("count", 3));
            EXPECT_TRUE(defaults.integer("count").failed());
            EXPECT_TRUE(defaults.addToInteger("count", 0));
            EXPECT_FALSE(defaults.synchronize());
        }
        ASSERT_EQ(sqlite3_exec(pOther, "UPDATE entries SET value = CAST('i10' AS BLOB) WHERE key = 'userdefault.count'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(pOther, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(pOther);
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_EQ(defaults.integer("count"), 13);
        EXPECT_TRUE(defaults.addToInteger("fresh", 1));
        EXPECT_EQ(defaults.integer("fresh"), 101);
        EXPECT_TRUE(defaults.addToInteger("big", 5));
        EXPECT_EQ(defaults.integer("big"), INT64_MAX);
        EXPECT_TRUE(store->close());
        testing::internal::GetCapturedStderr();
    }
}
