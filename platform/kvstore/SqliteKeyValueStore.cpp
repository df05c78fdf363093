// SqliteKeyValueStore: prepared statements over one table; reads run in their own implicit
// transaction, writes go through the kept writes and one explicit transaction.
#include "kvstore/SqliteKeyValueStore.h"

#include "files/OwnFile.h"
#include "kvstore/DamagedDatabase.h"
#include "kvstore/HoldWait.h"
#include "kvstore/OwnDatabase.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <set>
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

// The store's look at its table, once the file holds no table but "entries": another program's
// when "entries" has other columns than exactly the text primary key "key" and the value "value"
// this store makes (every read and write would fail, or, with a key that is not unique, keep
// several blocks under one key). No "entries" yet (a new file): ours, the table is made next.
OwnDatabase::Judgement judgeEntries(sqlite3* pDatabase)
{
    OwnDatabase::Judgement judgement;
    Statement statement(pDatabase, "PRAGMA table_info(entries)");
    if (!statement) {
        judgement.m_nResult = sqlite3_errcode(pDatabase);
        return judgement;
    }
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
    if (nResult != SQLITE_DONE) {
        judgement.m_nResult = nResult;
        return judgement;
    }
    if (nColumns > 0 && !(bKey && bValue && nColumns == 2)) {
        judgement.m_nKind = OwnDatabase::Judgement::FOREIGN;
        judgement.m_sWhy = "holds another program's table \"entries\" (its columns are not this store's)";
        return judgement;
    }
    judgement.m_nKind = OwnDatabase::Judgement::OURS;
    return judgement;
}

// Judges the file on an open connection and, once it is judged ours, makes the table. SQLITE_OK,
// or the failure; `damage` names what is wrong when the failure is the file's own (not a database,
// failing its integrity check, or another program's file where ours belongs), else empty. A file
// that could not be judged (another program holds it: busy) has nothing written into it.
int setUpDatabase(sqlite3* pDatabase, std::string& damage)
{
    damage.clear();
    const OwnDatabase::Judgement judgement = OwnDatabase::judge(pDatabase, {"entries"}, judgeEntries);
    switch (judgement.m_nKind) {
    case OwnDatabase::Judgement::FOREIGN:
    case OwnDatabase::Judgement::DAMAGED:
        damage = judgement.m_sWhy;
        return SQLITE_CORRUPT;
    case OwnDatabase::Judgement::NOT_JUDGED:
        return judgement.m_nResult != SQLITE_OK ? judgement.m_nResult : SQLITE_ERROR;
    case OwnDatabase::Judgement::OURS:
        break;
    }
    // Stated rather than left to SQLite's defaults: a rollback journal deleted at each commit and
    // a full sync, so a saved record survives a kill or a power cut whole.
    int nResult = sqlite3_exec(pDatabase, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (nResult == SQLITE_OK) {
        // The table is made on first use; a folder we may not write fails here.
        nResult = sqlite3_exec(pDatabase, "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)",
                               nullptr, nullptr, nullptr);
    }
    return nResult;
}

// Opens the file (OwnDatabase: what is not a file of ours is refused, the reason in pError) and
// sets it up (setUpDatabase). SQLITE_OK and the database, or the failure with the database when
// SQLite made one.
int openDatabase(const std::string& path, sqlite3*& pDatabase, std::string& damage, std::string* pError = nullptr)
{
    damage.clear();
    const int nResult = OwnDatabase::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, pDatabase, pError,
                                          SqliteKeyValueStore::BUSY_TIMEOUT_MS);
    if (nResult != SQLITE_OK)
        return nResult;
    return setUpDatabase(pDatabase, damage);
}

// A damaged file is kept whole beside a fresh one, said once; the fresh one is opened in its place.
int startAfresh(const std::string& path, sqlite3*& pDatabase, std::string& damage)
{
    sqlite3_close(pDatabase);
    pDatabase = nullptr;
    std::string aside;
    if (!DamagedDatabase::setAside(path, &aside))
        return SQLITE_CORRUPT;
    std::fprintf(stderr, "saved data: %s %s; it is kept as %s and a fresh store is started\n", path.c_str(), damage.c_str(),
                 aside.c_str());
    return openDatabase(path, pDatabase, damage);
}

} // namespace

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::open(const std::string& path, std::string* pError)
{
    sqlite3* pDatabase = nullptr;
    std::string damage;
    std::string refusal;
    int nResult = openDatabase(path, pDatabase, damage, &refusal);
    if (!damage.empty())
        nResult = startAfresh(path, pDatabase, damage);
    if (pDatabase != nullptr && OwnDatabase::isHeldCode(nResult)) {
        // Another program holds the file for now: the store opens, and its judging and set-up
        // (and every read and write) wait until the file is free; nothing is written into it
        // before it is judged the store's own.
        std::fprintf(stderr, "saved data: %s is held by another program (%s); it is read and written once it is free\n",
                     path.c_str(), sqlite3_errstr(nResult));
        auto pStore = std::unique_ptr<SqliteKeyValueStore>(new SqliteKeyValueStore(pDatabase, path));
        pStore->m_bSetUp = false;
        pStore->m_sWriteFailure = sqlite3_errstr(nResult);
        return pStore;
    }
    if (nResult != SQLITE_OK) {
        if (pError != nullptr && !refusal.empty())
            *pError = refusal;
        else if (pError != nullptr)
            *pError = "cannot open " + path + ": " + (pDatabase != nullptr ? sqlite3_errmsg(pDatabase) : sqlite3_errstr(nResult));
        sqlite3_close(pDatabase);
        return nullptr;
    }
    return std::unique_ptr<SqliteKeyValueStore>(new SqliteKeyValueStore(pDatabase, path));
}

bool SqliteKeyValueStore::finishSetUp(int nWaitMillis, HoldWait::Where where)
{
    if (m_bClosed)
        return false;
    if (m_bSetUp)
        return true;
    if (m_pDatabase == nullptr &&
        OwnDatabase::open(m_sPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, m_pDatabase, &m_sWriteFailure,
                          BUSY_TIMEOUT_MS) != SQLITE_OK)
        return false;
    // The names are looked at again: they may have changed while another program held the file.
    if (std::string refusal; !OwnFile::check(m_sPath, &refusal) || !OwnDatabase::checkJournals(m_sPath, &refusal)) {
        m_sWriteFailure = refusal;
        return false;
    }
    HoldWait::set(m_pDatabase, nWaitMillis, where);
    std::string damage;
    int nResult = setUpDatabase(m_pDatabase, damage);
    if (!damage.empty()) {
        // When nothing could be set aside the connection is gone: the next try opens the file again.
        nResult = startAfresh(m_sPath, m_pDatabase, damage);
    }
    HoldWait::set(m_pDatabase, BUSY_TIMEOUT_MS);
    m_bSetUp = nResult == SQLITE_OK;
    if (!m_bSetUp)
        m_sWriteFailure = sqlite3_errstr(nResult);
    return m_bSetUp;
}

namespace {
// The first folder on the way to the directory (itself included) that is a symbolic link pointing
// nowhere, with where it points: the folder cannot be made, and the system's own words for that
// ("File exists") would send the player looking for a file. Empty when there is none.
std::string danglingLink(const std::filesystem::path& directory)
{
    for (std::filesystem::path at = directory; !at.empty(); at = at.parent_path()) {
        std::error_code error;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(at, error)) &&
            !std::filesystem::exists(std::filesystem::status(at, error))) {
            const std::filesystem::path target = std::filesystem::read_symlink(at, error);
            return at.string() + " is a symbolic link to " + (error ? std::string("a place") : target.string()) +
                   ", which does not exist";
        }
        if (at == at.parent_path())
            break;
    }
    return {};
}
} // namespace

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
        const std::string link = danglingLink(directory);
        if (pError != nullptr)
            *pError = "cannot create " + directory + ": " + (link.empty() ? error.message() : link);
        return nullptr;
    }
    return open(directory + "/" + FILE_NAME, pError);
}

SqliteKeyValueStore::~SqliteKeyValueStore()
{
    close();
}

bool SqliteKeyValueStore::close()
{
    if (m_bClosed)
        return m_Unwritten.empty() && m_Refused.empty();
    writeUnwritten(true);
    m_bClosed = true;
    if (!m_Unwritten.empty()) {
        std::string keys;
        for (const auto& entry : m_Unwritten)
            keys += (keys.empty() ? "\"" : ", \"") + entry.first + "\"";
        std::fprintf(stderr, "saved data: %zu value(s) could not be written to %s and are lost (%s): %s\n",
                     m_Unwritten.size(), m_sPath.c_str(), m_sWriteFailure.c_str(), keys.c_str());
    }
    if (!m_Refused.empty()) {
        std::string keys;
        for (const std::string& key : m_Refused)
            keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
        std::fprintf(stderr, "saved data: %zu value(s) were not written over blocks of %s that could not be read, "
                     "and are lost: %s\n", m_Refused.size(), m_sPath.c_str(), keys.c_str());
    }
    sqlite3_close(m_pDatabase);
    m_pDatabase = nullptr;
    return m_Unwritten.empty() && m_Refused.empty();
}

bool SqliteKeyValueStore::isHeld(int nWaitMillis)
{
    if (m_bClosed)
        return false;
    // A wait asked for by name: the frame thread waits too.
    if (!finishSetUp(nWaitMillis, HoldWait::Where::EVEN_ON_THE_FRAME_THREAD))
        return m_pDatabase != nullptr && OwnDatabase::isHeldCode(sqlite3_errcode(m_pDatabase));
    // A read of the table takes the lock every read needs.
    HoldWait::set(m_pDatabase, nWaitMillis, HoldWait::Where::EVEN_ON_THE_FRAME_THREAD);
    int nResult = SQLITE_OK;
    {
        Statement statement(m_pDatabase, "SELECT 1 FROM entries LIMIT 1");
        nResult = statement ? sqlite3_step(statement.m_pStatement) : sqlite3_errcode(m_pDatabase);
    }
    HoldWait::set(m_pDatabase, BUSY_TIMEOUT_MS);
    return OwnDatabase::isHeldCode(nResult);
}

void SqliteKeyValueStore::report(const char* pWhat)
{
    if (m_bReportedRead)
        return;
    m_bReportedRead = true;
    std::fprintf(stderr, "saved data: cannot %s %s: %s\n", pWhat, m_sPath.c_str(), sqlite3_errmsg(m_pDatabase));
}

std::optional<std::vector<uint8_t>> SqliteKeyValueStore::read(const std::string& key, bool& bFailed)
{
    // A kept write is what the key holds for this process, whatever the file says.
    if (auto kept = m_Unwritten.find(key); kept != m_Unwritten.end()) {
        bFailed = false;
        return kept->second.m_Block;
    }
    WriteGuard::Block block;
    const int nResult = finishSetUp(BUSY_TIMEOUT_MS) ? readOne(key, block) : SQLITE_ERROR;
    bFailed = nResult != SQLITE_DONE;
    if (bFailed) {
        report("read");
        m_Guard.readFailed(key);
        return std::nullopt;
    }
    m_Guard.read(key, block);
    return block;
}

int SqliteKeyValueStore::readOne(const std::string& key, WriteGuard::Block& block)
{
    block.reset();
    Statement statement(m_pDatabase, "SELECT value FROM entries WHERE key = ?1");
    if (!statement)
        return sqlite3_errcode(m_pDatabase);
    sqlite3_bind_text(statement.m_pStatement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int nResult = sqlite3_step(statement.m_pStatement);
    if (nResult != SQLITE_ROW)
        return nResult;
    const auto* pBytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement.m_pStatement, 0));
    const int nSize = sqlite3_column_bytes(statement.m_pStatement, 0);
    block.emplace();
    if (pBytes != nullptr && nSize > 0)
        block->assign(pBytes, pBytes + nSize);
    return SQLITE_DONE;
}

bool SqliteKeyValueStore::put(const std::string& key, const uint8_t* pBytes, size_t nSize)
{
    if (nSize > static_cast<size_t>(INT32_MAX))
        return false;
    return keep(key, std::vector<uint8_t>(pBytes, pBytes + nSize));
}

bool SqliteKeyValueStore::remove(const std::string& key)
{
    return keep(key, std::nullopt);
}

bool SqliteKeyValueStore::keep(const std::string& key, WriteGuard::Block block)
{
    if (m_bClosed) {
        std::fprintf(stderr, "saved data: \"%s\" is not saved: %s is closed\n", key.c_str(), m_sPath.c_str());
        return false;
    }
    // A write replacing a blind one still waiting is as blind as it was: nothing was read since.
    m_Unwritten.insert_or_assign(key, Kept{std::move(block), m_Guard.expectationOf(key)});
    writeUnwritten(true);
    return m_Unwritten.count(key) == 0 && m_Dropped.count(key) == 0 && m_Refused.count(key) == 0;
}

bool SqliteKeyValueStore::flush(bool bWait)
{
    return writeUnwritten(bWait) && m_Refused.empty();
}

std::vector<std::string> SqliteKeyValueStore::unwrittenKeys() const
{
    std::vector<std::string> keys;
    for (const auto& entry : m_Unwritten)
        keys.push_back(entry.first);
    return keys;
}

int SqliteKeyValueStore::writeOne(const std::string& key, const WriteGuard::Block& block)
{
    Statement statement(m_pDatabase, block ? "INSERT OR REPLACE INTO entries (key, value) VALUES (?1, ?2)"
                                           : "DELETE FROM entries WHERE key = ?1");
    if (!statement)
        return sqlite3_errcode(m_pDatabase);
    const int nKey = sqlite3_bind_text(statement.m_pStatement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (nKey != SQLITE_OK)
        return nKey;
    if (block) {
        // A zero-length blob needs a non-null pointer, or SQLite stores NULL.
        static const uint8_t kEmpty = 0;
        const int nBound = sqlite3_bind_blob(statement.m_pStatement, 2, block->empty() ? &kEmpty : block->data(),
                                             static_cast<int>(block->size()), SQLITE_STATIC);
        if (nBound != SQLITE_OK)
            return nBound;
    }
    return sqlite3_step(statement.m_pStatement);
}

int SqliteKeyValueStore::checkBlind(const std::string& key, const Kept& kept, bool& bAllowed)
{
    bAllowed = true;
    if (!kept.m_Expected)
        return SQLITE_OK;
    WriteGuard::Block stored;
    const int nResult = readOne(key, stored);
    if (nResult != SQLITE_DONE)
        return nResult;
    bAllowed = kept.m_Expected->allows(stored);
    if (!bAllowed && m_Refused.insert(key).second) {
        std::fprintf(stderr, "saved data: \"%s\" could not be read from %s before it was saved; the save is not "
                     "written over the block stored there, which stays as it was\n", key.c_str(), m_sPath.c_str());
    }
    return SQLITE_OK;
}

bool SqliteKeyValueStore::writeUnwritten(bool bWait)
{
    m_Dropped.clear();
    if (m_Unwritten.empty())
        return true;
    // A store opened while another program held it is set up first; until then all is kept.
    const bool bSetUp = finishSetUp(bWait ? BUSY_TIMEOUT_MS : 0);
    if (!bWait && bSetUp)
        HoldWait::set(m_pDatabase, 0);
    // One transaction for all of them: the file holds every kept write or none. IMMEDIATE takes
    // the write lock at once, so a busy file fails here, before anything is half done; a blind
    // write's check reads the file under that lock, so nothing changes between it and the write.
    int nResult = bSetUp ? sqlite3_exec(m_pDatabase, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : SQLITE_BUSY;
    bool bBegun = nResult == SQLITE_OK;
    for (auto it = m_Unwritten.begin(); nResult == SQLITE_OK && it != m_Unwritten.end();) {
        bool bAllowed = true;
        nResult = checkBlind(it->first, it->second, bAllowed);
        if (nResult != SQLITE_OK)
            break;
        if (!bAllowed) {
            it = m_Unwritten.erase(it);
            continue;
        }
        nResult = writeOne(it->first, it->second.m_Block);
        if (nResult == SQLITE_TOOBIG) {
            // No later try can store it: dropped, so that it holds back none of the others.
            std::fprintf(stderr, "saved data: \"%s\" (a key of %zu bytes, a block of %zu) is too large for %s; it is not saved\n",
                         it->first.c_str(), it->first.size(), it->second.m_Block ? it->second.m_Block->size() : size_t{0},
                         m_sPath.c_str());
            m_Dropped.insert(it->first);
            it = m_Unwritten.erase(it);
            nResult = SQLITE_OK;
            continue;
        }
        nResult = nResult == SQLITE_DONE ? SQLITE_OK : nResult;
        ++it;
    }
    if (nResult == SQLITE_OK)
        nResult = sqlite3_exec(m_pDatabase, "COMMIT", nullptr, nullptr, nullptr);
    const bool bWrites = !m_Unwritten.empty(); // some were not refused
    if (nResult == SQLITE_OK) {
        bBegun = false;
        for (const auto& [key, kept] : m_Unwritten) {
            m_Guard.wrote(key, kept.m_Block);
            m_Refused.erase(key); // the key's last save is in the file
        }
        m_Unwritten.clear();
    } else if (bSetUp) {
        m_sWriteFailure = sqlite3_errmsg(m_pDatabase);  // else the set-up said why
    }
    if (bBegun)
        sqlite3_exec(m_pDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
    if (!bWait && bSetUp)
        HoldWait::set(m_pDatabase, BUSY_TIMEOUT_MS);
    if (m_Unwritten.empty()) {
        if (m_bReportedWrite && bWrites)
            std::fprintf(stderr, "saved data: the values kept for %s are written now\n", m_sPath.c_str());
        m_bReportedWrite = false;
        m_sWriteFailure.clear();
        return true;
    }
    if (!m_bReportedWrite) {
        m_bReportedWrite = true;
        std::fprintf(stderr, "saved data: cannot write %s: %s; what it did not take is kept and written when it can\n",
                     m_sPath.c_str(), m_sWriteFailure.c_str());
    }
    return false;
}

std::vector<std::string> SqliteKeyValueStore::keys()
{
    std::set<std::string> result;
    if (!finishSetUp(BUSY_TIMEOUT_MS)) {
        report("read");
    } else if (Statement statement(m_pDatabase, "SELECT key FROM entries ORDER BY key"); !statement) {
        report("read");
    } else {
        int nResult;
        while ((nResult = sqlite3_step(statement.m_pStatement)) == SQLITE_ROW) {
            // Taken by length: a key may hold a 0 byte, as put() and get() allow.
            const auto* pText = reinterpret_cast<const char*>(sqlite3_column_text(statement.m_pStatement, 0));
            const int nBytes = sqlite3_column_bytes(statement.m_pStatement, 0);
            result.emplace(pText != nullptr ? std::string(pText, static_cast<size_t>(nBytes)) : std::string());
        }
        if (nResult != SQLITE_DONE)
            report("read"); // the list stops short
    }
    for (const auto& [key, kept] : m_Unwritten) {
        if (kept.m_Block)
            result.insert(key);
        else
            result.erase(key);
    }
    return {result.begin(), result.end()};
}

} // namespace platform
