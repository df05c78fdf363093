// The end of a tool's run on its data folder's saved data: the run's status is the store's close's
// own word, whenever another program lets go of the store. A save the store had to keep (another
// program held the file) is written by the close when the hold ends during the close's wait, or
// named lost when it outlasts it; the status, what the store says on standard error and what the
// file holds (read by a connection of the test's own) agree in either case.
#include "../../support/SleepCountingVfs.h"
#include "../../support/StoreHolder.h"
#include "SavedDataEnd.h"
#include "kvstore/HoldWait.h"
#include "kvstore/SqliteKeyValueStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::SqliteKeyValueStore;

// A folder of the test's own, removed with it.
struct DataFolder {
    fs::path m_path;
    DataFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "ravelmoor-saved-data-end-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~DataFolder() { fs::remove_all(m_path); }
    std::string file() const { return (m_path / SqliteKeyValueStore::FILE_NAME).string(); }
};

// What the file holds under the key, read as another program would.
std::optional<std::vector<uint8_t>> inFile(const std::string& file, const std::string& key)
{
    sqlite3* pDatabase = nullptr;
    std::optional<std::vector<uint8_t>> block;
    if (sqlite3_open_v2(file.c_str(), &pDatabase, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* pStatement = nullptr;
        sqlite3_prepare_v2(pDatabase, "SELECT value FROM entries WHERE key = ?1", -1, &pStatement, nullptr);
        sqlite3_bind_text(pStatement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(pStatement) == SQLITE_ROW) {
            const auto* pBytes = static_cast<const uint8_t*>(sqlite3_column_blob(pStatement, 0));
            block.emplace(pBytes, pBytes + sqlite3_column_bytes(pStatement, 0));
        }
        sqlite3_finalize(pStatement);
    }
    sqlite3_close(pDatabase);
    return block;
}

struct EndCase {
    const char* m_pName;
    const char* m_pHold;    // the other program's lock: "IMMEDIATE" or "EXCLUSIVE"
    bool m_bLetGoInClose;   // it lets go at the close's first wait (else it holds past the close)
    int m_nStatusBefore;    // the run's status before its end
    int m_nStatus;          // the run's status after it
};

// On the frame thread, where nothing but the close waits for another program (HoldWait): a save
// made while the store is held is kept, and the hold is let go, if at all, while the close waits.
TEST(SavedDataEndTest, TheStatusIsTheClosesWordWheneverTheHoldEnds)
{
    testing_support::SleepCountingVfs::install();
    platform::HoldWait::FrameThread frameThread;
    const EndCase cases[] = {
        {"let go during the close", "IMMEDIATE", true, 0, 0},
        {"every lock let go during the close", "EXCLUSIVE", true, 0, 0},
        {"held past the close", "IMMEDIATE", false, 0, 1},
        {"a run failed already, let go during the close", "IMMEDIATE", true, 1, 1},
        {"a run failed already, held past the close", "EXCLUSIVE", false, 1, 1},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.m_pName);
        DataFolder folder;
        std::string error;
        std::unique_ptr<SqliteKeyValueStore> pStore = SqliteKeyValueStore::openInDirectory(folder.m_path.string(), &error);
        ASSERT_NE(pStore, nullptr) << error;
        ASSERT_TRUE(pStore->put("userdefault.user", std::vector<uint8_t>{1}));
        testing_support::StoreHolder holder(folder.file(), c.m_pHold);
        ASSERT_TRUE(holder.held());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(pStore->put("userdefault.user", std::vector<uint8_t>{2})) << "kept: the frame thread does not wait";
        if (c.m_bLetGoInClose)
            testing_support::SleepCountingVfs::atNextSleepHere([&holder] { holder.release(); });
        const int nStatus = tools::closeSavedData(*pStore, c.m_nStatusBefore);
        testing_support::SleepCountingVfs::atNextSleepHere({});
        holder.release();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(nStatus, c.m_nStatus) << said;
        const std::vector<uint8_t> stored = c.m_bLetGoInClose ? std::vector<uint8_t>{2} : std::vector<uint8_t>{1};
        EXPECT_EQ(inFile(folder.file(), "userdefault.user"), stored) << said;
        const bool bNamedLost = said.find("are lost") != std::string::npos;
        EXPECT_EQ(bNamedLost, !c.m_bLetGoInClose) << said;
        if (c.m_bLetGoInClose) {
            EXPECT_NE(said.find("saved data: the values kept for " + folder.file() + " are written now"), std::string::npos)
                << said;
        }
    }
}

} // namespace
