// SqliteKeyValueStore: prepared statements over one table; each statement runs in its own
// implicit transaction.
#include "kvstore/SqliteKeyValueStore.h"

#include "kvstore/DamagedDatabase.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// A prepared statement finalised when it leaves scope.
struct Statement {
    sqlite3_stmt* m_pStatement = nullptr;
    Statement(sqlite3* pDatabase, const char* pSql) { sqlite3_prepare_v2(pDatabase, pSql, -1, &m_pStatement, nullptr); }
    ~Statement() { sqlite3_finalize(m_pStatement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return m_pStatement != nullptr; }
};

// Whether the table is another program's: its columns are not exactly the text primary key "key"
// and the value "value" this store makes, so that every read and write would fail (or, with a key
// that is not unique, keep several blocks under one key). A table that cannot be read now (another
// program holds the file locked) is not judged (false).
bool isForeignTable(sqlite3* pDatabase)
{
    Statement statement(pDatabase, "PRAGMA table_info(entries)");
    if (!statement)
        return false;
    bool bKey = false;
    bool bValue = false;
    int nColumns = 0;
    int nResult = SQLITE_ROW;
    while ((nResult = sqlite3_step(statement.m_pStatement)) == SQLITE_ROW) {
        const auto* pName = reinterpret_cast<const char*>(sqlite3_column_text(statement.m_pStatement, 1));
        const std::string name = pName != nullptr ? pName : "";
        const int nPrimaryKey = sqlite3_column_int(statement.m_pStatement, 5);
        bKey = bKey || (name == "key" && nPrimaryKey == 1);
        bValue = bValue || (name == "value" && nPrimaryKey == 0);
        nColumns++;
    }
    return nResult == SQLITE_DONE && !(bKey && bValue && nColumns == 2);
}

// Opens the file and makes the table. SQLITE_OK and the database, or the failure; pDamage names
// what is wrong when the failure is the file's own (not a database, failing its integrity check,
// or holding another program's table where ours belongs), else null.
int openDatabase(const std::string& path, sqlite3*& pDatabase, const char*& pDamage)
{
    pDatabase = nullptr;
    pDamage = nullptr;
    int nResult = sqlite3_open_v2(path.c_str(), &pDatabase, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (nResult == SQLITE_OK) {
        sqlite3_busy_timeout(pDatabase, 2000);
        // Stated rather than left to SQLite's defaults: a rollback journal deleted at each
        // commit and a full sync, so a saved record survives a kill or a power cut whole.
        nResult = sqlite3_exec(pDatabase, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    }
    if (nResult == SQLITE_OK) {
        // The table is made on first use; a folder we may not write fails here.
        nResult = sqlite3_exec(pDatabase, "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)",
                               nullptr, nullptr, nullptr);
    }
    if (nResult == SQLITE_OK && DamagedDatabase::isDamaged(pDatabase))
        nResult = SQLITE_CORRUPT;
    if (nResult != SQLITE_OK && DamagedDatabase::isDamageCode(nResult)) {
        pDamage = "is damaged";
    } else if (nResult == SQLITE_OK && isForeignTable(pDatabase)) {
        pDamage = "holds another program's table of entries";
        nResult = SQLITE_CORRUPT;
    }
    return nResult;
}

} // namespace

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::open(const std::string& path, std::string* pError)
{
    sqlite3* pDatabase = nullptr;
    const char* pDamage = nullptr;
    int nResult = openDatabase(path, pDatabase, pDamage);
    if (pDamage != nullptr) {
        // Saving must go on: the damaged file is kept whole beside a fresh one.
        sqlite3_close(pDatabase);
        pDatabase = nullptr;
        std::string aside;
        if (DamagedDatabase::setAside(path, &aside)) {
            std::fprintf(stderr, "saved data: %s %s; it is kept as %s and a fresh store is started\n", path.c_str(),
                         pDamage, aside.c_str());
            nResult = openDatabase(path, pDatabase, pDamage);
        } else {
            nResult = SQLITE_CORRUPT;
        }
    }
    if (nResult != SQLITE_OK) {
        if (pError != nullptr)
            *pError = "cannot open " + path + ": " + (pDatabase != nullptr ? sqlite3_errmsg(pDatabase) : sqlite3_errstr(nResult));
        sqlite3_close(pDatabase);
        return nullptr;
    }
    return std::unique_ptr<SqliteKeyValueStore>(new SqliteKeyValueStore(pDatabase, path));
}

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::openInDirectory(const std::string& directory, std::string* pError)
{
    if (directory.empty()) {
        if (pError != nullptr)
            *pError = "no data folder: neither XDG_DATA_HOME nor HOME is set";
        return nullptr;
    }
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        if (pError != nullptr)
            *pError = "cannot create " + directory + ": " + error.message();
        return nullptr;
    }
    return open(directory + "/" + FILE_NAME, pError);
}

SqliteKeyValueStore::~SqliteKeyValueStore()
{
    sqlite3_close(m_pDatabase);
}

void SqliteKeyValueStore::report(const char* pWhat)
{
    bool& bReported = pWhat[0] == 'r' ? m_bReportedRead : m_bReportedWrite;
    if (bReported)
        return;
    bReported = true;
    std::fprintf(stderr, "saved data: cannot %s %s: %s\n", pWhat, m_sPath.c_str(), sqlite3_errmsg(m_pDatabase));
}

std::optional<std::vector<uint8_t>> SqliteKeyValueStore::read(const std::string& key, bool& bFailed)
{
    bFailed = true;
    Statement statement(m_pDatabase, "SELECT value FROM entries WHERE key = ?1");
    if (!statement) {
        report("read");
        return std::nullopt;
    }
    sqlite3_bind_text(statement.m_pStatement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int nResult = sqlite3_step(statement.m_pStatement);
    if (nResult != SQLITE_DONE && nResult != SQLITE_ROW) {
        report("read");
        return std::nullopt;
    }
    bFailed = false;
    if (nResult == SQLITE_DONE)
        return std::nullopt;
    const auto* pBytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement.m_pStatement, 0));
    const int nSize = sqlite3_column_bytes(statement.m_pStatement, 0);
    if (pBytes == nullptr || nSize <= 0)
        return std::vector<uint8_t>();
    return std::vector<uint8_t>(pBytes, pBytes + nSize);
}

bool SqliteKeyValueStore::put(const std::string& key, const uint8_t* pBytes, size_t nSize)
{
    if (nSize > static_cast<size_t>(INT32_MAX))
        return false;
    Statement statement(m_pDatabase, "INSERT OR REPLACE INTO entries (key, value) VALUES (?1, ?2)");
    if (!statement) {
        report("write");
        return false;
    }
    sqlite3_bind_text(statement.m_pStatement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // A zero-length blob needs a non-null pointer, or SQLite stores NULL.
    static const uint8_t kEmpty = 0;
    sqlite3_bind_blob(statement.m_pStatement, 2, nSize > 0 ? pBytes : &kEmpty, static_cast<int>(nSize), SQLITE_STATIC);
    if (sqlite3_step(statement.m_pStatement) != SQLITE_DONE) {
        report("write");
        return false;
    }
    return true;
}

bool SqliteKeyValueStore::remove(const std::string& key)
{
    Statement statement(m_pDatabase, "DELETE FROM entries WHERE key = ?1");
    if (!statement) {
        report("write");
        return false;
    }
    sqlite3_bind_text(statement.m_pStatement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement.m_pStatement) != SQLITE_DONE) {
        report("write");
        return false;
    }
    return true;
}

std::vector<std::string> SqliteKeyValueStore::keys()
{
    std::vector<std::string> result;
    Statement statement(m_pDatabase, "SELECT key FROM entries ORDER BY key");
    if (!statement) {
        report("read");
        return result;
    }
    int nResult;
    while ((nResult = sqlite3_step(statement.m_pStatement)) == SQLITE_ROW) {
        // Taken by length: a key may hold a 0 byte, as put() and get() allow.
        const auto* pText = reinterpret_cast<const char*>(sqlite3_column_text(statement.m_pStatement, 0));
        const int nBytes = sqlite3_column_bytes(statement.m_pStatement, 0);
        result.emplace_back(pText != nullptr ? std::string(pText, static_cast<size_t>(nBytes)) : std::string());
    }
    if (nResult != SQLITE_DONE)
        report("read"); // the list stops short
    return result;
}

} // namespace platform
