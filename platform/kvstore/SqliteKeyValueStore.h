// The key-value store in an SQLite file: one table "entries" of key (text, primary key) to value
// (blob). Every write is its own transaction, so a block is either wholly stored or not at all.
#pragma once

#include "kvstore/KeyValueStore.h"

#include <memory>

struct sqlite3;

namespace platform {

class SqliteKeyValueStore final : public KeyValueStore {
public:
    static constexpr const char* FILE_NAME = "userdefaults.sqlite";

    // Opens or creates the database file at the path. A file that is no database, fails the
    // integrity check or holds another program's table of entries (other columns) is moved aside
    // (DamagedDatabase) and a fresh one started, said once on stderr. Null, with the reason in pError, when the file cannot be opened or created.
    static std::unique_ptr<SqliteKeyValueStore> open(const std::string& path, std::string* pError = nullptr);
    // Creates the folder (and its parents) when missing and opens FILE_NAME in it.
    static std::unique_ptr<SqliteKeyValueStore> openInDirectory(const std::string& directory,
                                                                std::string* pError = nullptr);
    ~SqliteKeyValueStore() override;

    using KeyValueStore::get;
    std::optional<std::vector<uint8_t>> read(const std::string& key, bool& bFailed) override;
    using KeyValueStore::put;
    bool put(const std::string& key, const uint8_t* pBytes, size_t nSize) override;
    bool remove(const std::string& key) override;
    std::vector<std::string> keys() override;

    const std::string& getPath() const { return m_sPath; }

private:
    SqliteKeyValueStore(sqlite3* pDatabase, std::string path) : m_pDatabase(pDatabase), m_sPath(std::move(path)) {}
    // Logs an SQLite failure once per kind of operation.
    void report(const char* pWhat);

    sqlite3* m_pDatabase; // owned; closed by the destructor
    std::string m_sPath;
    bool m_bReportedRead = false;
    bool m_bReportedWrite = false;
};

} // namespace platform
