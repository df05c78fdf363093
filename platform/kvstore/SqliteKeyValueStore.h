// The key-value store in an SQLite file: one table "entries" of key (text, primary key) to value
// (blob). Every write is one transaction, so a block is either wholly stored or not at all. A
// write the file does not take (another program holds it longer than the store waits, a full
// disk) is kept in memory, seen by reads, and written with the next write or flush; whatever is
// still kept when the store closes is said on stderr, naming the keys lost. A store is used from
// one thread at a time (the game's main thread).
#pragma once

#include "kvstore/KeyValueStore.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

class SqliteKeyValueStore final : public KeyValueStore {
public:
    static constexpr const char* FILE_NAME = "userdefaults.sqlite";

    // Opens or creates the database file at the path. A file that is no database, fails the
    // integrity check or holds another program's tables (a table besides "entries", or a table of
    // entries with other columns) is moved aside (DamagedDatabase) before anything is written into
    // it, and a fresh one started, said once on stderr. A file another program holds (longer than
    // the store waits) still opens, said once: its set-up, reads and writes wait until it is free,
    // writes kept as when it is held after the open. Null, with the reason in pError, when the file
    // cannot be opened or created, or when what stands at its name is not a file of ours (a
    // symbolic link, a folder, a pipe: OwnDatabase), left as it is.
    static std::unique_ptr<SqliteKeyValueStore> open(const std::string& path, std::string* pError = nullptr);
    // Creates the folder (and its parents) when missing and opens FILE_NAME in it. A symbolic link
    // on the way that points nowhere is named as such.
    static std::unique_ptr<SqliteKeyValueStore> openInDirectory(const std::string& directory,
                                                                std::string* pError = nullptr);
    ~SqliteKeyValueStore() override;

    using KeyValueStore::get;
    std::optional<std::vector<uint8_t>> read(const std::string& key, bool& bFailed) override;
    using KeyValueStore::put;
    bool put(const std::string& key, const uint8_t* pBytes, size_t nSize) override;
    bool remove(const std::string& key) override;
    std::vector<std::string> keys() override;
    bool flush(bool bWait) override;
    std::vector<std::string> unwrittenKeys() const override;

    const std::string& getPath() const { return m_sPath; }

    // How long a write, a read or a waiting flush waits for another program's hold on the file.
    static constexpr int BUSY_TIMEOUT_MS = 2000;

private:
    SqliteKeyValueStore(sqlite3* pDatabase, std::string path) : m_pDatabase(pDatabase), m_sPath(std::move(path)) {}
    // Makes the table and checks the file, once, when the open could not (another program held
    // it); true once done. Without bWait it does not wait for the file.
    bool finishSetUp(bool bWait);
    // Logs an SQLite read failure once.
    void report(const char* pWhat);
    // Writes every kept put and remove in one transaction; true when none is left. A block the
    // file can never take (larger than SQLite's limit) is dropped, said, and not kept.
    bool writeUnwritten(bool bWait);
    // Runs one kept put or remove in the open transaction: SQLITE_DONE, or the failure.
    int writeOne(const std::string& key, const std::optional<std::vector<uint8_t>>& block);

    sqlite3* m_pDatabase; // owned; closed by the destructor
    bool m_bSetUp = true; // the table is made and the file checked (false: another program held it)
    std::string m_sPath;
    // Writes the file has not taken yet, by key: the block to store, or none for a remove. Only
    // the last one of each key is kept, as only the last one would remain in the file.
    std::map<std::string, std::optional<std::vector<uint8_t>>> m_Unwritten;
    std::set<std::string> m_Dropped; // keys the last writeUnwritten() dropped as too large
    std::string m_sWriteFailure; // SQLite's words for the last failed write; empty once one succeeds
    bool m_bReportedRead = false;
    bool m_bReportedWrite = false; // the kept writes were said; said again once written
};

} // namespace platform
