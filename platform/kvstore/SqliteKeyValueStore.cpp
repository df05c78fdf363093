// SqliteKeyValueStore: prepared statements over one table; reads run in their own implicit
// transaction, writes go through the kept writes and one explicit transaction.
#include "kvstore/SqliteKeyValueStore.h"

#include "files/OwnFile.h"
#include "kvstore/DamagedDatabase.h"
#include "kvstore/HoldWait.h"
#include "kvstore/OwnDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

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

// SQLite's words for the last failure; but a file deleted or renamed over while the store has it
// open, which SQLite answers "attempt to write a readonly database", is said as what happened.
std::string failureOf(sqlite3* pDatabase)
{
    if (sqlite3_extended_errcode(pDatabase) == SQLITE_READONLY_DBMOVED)
        return "it was deleted or replaced by another program while this program had it open";
    return sqlite3_errmsg(pDatabase);
}

// Judges the file on an open connection and, once it is judged ours, makes the table. SQLITE_OK,
// or the failure; `damage` names what is wrong when the failure is the file's own (not a database,
// failing its integrity check, or another program's file where ours belongs), else empty. A file
// that could not be judged (another program holds it: busy) has nothing written into it.
int setUpDatabase(sqlite3* pDatabase, std::string& damage)
{
    damage.clear();
    // A table of entries of other columns is another program's (a key that is not unique would keep
    // several blocks under one key).
    const OwnDatabase::Judgement judgement =
        OwnDatabase::judge(pDatabase, {"entries"}, OwnDatabase::hasColumns("entries", {{"key", 1}, {"value", 0}}));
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
    // A full sync at each commit, so that a saved record survives a kill or a power cut whole. The
    // journal mode is the file's: SQLite's rollback journal, deleted at each commit, for a file
    // this store makes, and whatever another program chose for one it uses too (a write-ahead log
    // it turned the file to stays one: changing it back would wait for every other connection to
    // close, and would undo that program's choice). Nothing here takes a lock.
    int nResult = sqlite3_exec(pDatabase, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (nResult == SQLITE_OK) {
        // The table is made on first use; a folder we may not write fails here.
        nResult = sqlite3_exec(pDatabase, "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)",
                               nullptr, nullptr, nullptr);
    }
    return nResult;
}

// Opens the file by its resolved name (OwnDatabase: what is not a file of ours is refused, the
// reason in pError) and sets it up (setUpDatabase). SQLITE_OK and the database, or the failure with
// the database when SQLite made one.
int openDatabase(const std::string& file, sqlite3*& pDatabase, std::string& damage, std::string* pError = nullptr)
{
    damage.clear();
    const int nResult = OwnDatabase::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, pDatabase, pError,
                                          SqliteKeyValueStore::BUSY_TIMEOUT_MS);
    if (nResult != SQLITE_OK)
        return nResult;
    return setUpDatabase(pDatabase, damage);
}

// A damaged file is kept whole beside a fresh one, said once (naming the store by the path it was
// given); the fresh one is opened in its place. Both by the resolved name.
int startAfresh(const std::string& path, const std::string& file, sqlite3*& pDatabase, std::string& damage)
{
    sqlite3_close(pDatabase);
    pDatabase = nullptr;
    std::string aside;
    if (!DamagedDatabase::setAside(file, &aside))
        return SQLITE_CORRUPT;
    std::fprintf(stderr, "saved data: %s %s; it is kept as %s and a fresh store is started\n", path.c_str(), damage.c_str(),
                 aside.c_str());
    return openDatabase(file, pDatabase, damage);
}

} // namespace

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::open(const std::string& path, std::string* pError)
{
    // The one name every file of the store is reached by from now on: the folder's real name.
    std::string file;
    if (!OwnFile::resolve(path, file, pError))
        return nullptr;
    sqlite3* pDatabase = nullptr;
    std::string damage;
    std::string refusal;
    int nResult = openDatabase(file, pDatabase, damage, &refusal);
    if (!damage.empty())
        nResult = startAfresh(path, file, pDatabase, damage);
    if (pDatabase != nullptr && OwnDatabase::isHeldCode(nResult)) {
        // Another program holds the file for now: the store opens, and its judging and set-up
        // (and every read and write) wait until the file is free; nothing is written into it
        // before it is judged the store's own.
        std::fprintf(stderr, "saved data: %s is held by another program (%s); it is read and written once it is free\n",
                     path.c_str(), sqlite3_errstr(nResult));
        auto pStore = std::unique_ptr<SqliteKeyValueStore>(new SqliteKeyValueStore(pDatabase, path, file));
        pStore->m_bSetUp = false;
        pStore->m_sWriteFailure = sqlite3_errstr(nResult);
        pStore->noteWait(nResult, BUSY_TIMEOUT_MS);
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
    auto pStore = std::unique_ptr<SqliteKeyValueStore>(new SqliteKeyValueStore(pDatabase, path, file));
    pStore->look();
    return pStore;
}

bool SqliteKeyValueStore::finishSetUp(int nWaitMillis, HoldWait::Where where)
{
    if (m_bClosed)
        return false;
    if (m_bSetUp)
        return true;
    if (m_pDatabase == nullptr &&
        OwnDatabase::open(m_sFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, m_pDatabase, &m_sWriteFailure,
                          BUSY_TIMEOUT_MS) != SQLITE_OK)
        return false;
    // The names are looked at again: they may have changed while another program held the file.
    if (std::string refusal; !OwnFile::check(m_sFile, &refusal) ||
                             !OwnDatabase::checkJournals(m_sFile, &refusal, OwnDatabase::Journals::WHILE_OPEN)) {
        m_sWriteFailure = refusal;
        return false;
    }
    HoldWait::set(m_pDatabase, nWaitMillis, where);
    std::string damage;
    int nResult = setUpDatabase(m_pDatabase, damage);
    if (!damage.empty()) {
        // When nothing could be set aside the connection is gone: the next try opens the file again.
        nResult = startAfresh(m_sPath, m_sFile, m_pDatabase, damage);
    }
    HoldWait::set(m_pDatabase, BUSY_TIMEOUT_MS);
    m_bSetUp = nResult == SQLITE_OK;
    if (!m_bSetUp)
        m_sWriteFailure = sqlite3_errstr(nResult);
    else
        look();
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

void SqliteKeyValueStore::writeKeptAtEnd()
{
    endReading();
    // The end's writes get one wait in all, bounded, even on the frame thread (asked for by name
    // there: a quit ends within FINAL_WAIT_MS); elsewhere the store waits as a write does.
    if (HoldWait::isFrameThread()) {
        const auto start = std::chrono::steady_clock::now();
        writeUnwritten(m_nEndWaitLeft, HoldWait::Where::EVEN_ON_THE_FRAME_THREAD);
        const auto nTook = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        m_nEndWaitLeft = static_cast<int>(std::max<int64_t>(m_nEndWaitLeft - nTook.count(), 0));
    } else {
        writeUnwritten(patience());
    }
    // What the file holds already is not lost, though the hold outlasts the end's wait.
    dropWritesTheFileHolds();
}

void SqliteKeyValueStore::sayUnwrittenLost() const
{
    if (m_Unwritten.empty())
        return;
    std::string keys;
    for (const auto& entry : m_Unwritten)
        keys += (keys.empty() ? "\"" : ", \"") + entry.first + "\"";
    std::fprintf(stderr, "saved data: %zu value(s) could not be written to %s and are lost (%s): %s\n",
                 m_Unwritten.size(), m_sPath.c_str(), m_sWriteFailure.c_str(), keys.c_str());
}

bool SqliteKeyValueStore::nothingLost() const
{
    return m_Unwritten.empty() && m_GivenUp.empty() && m_Refused.empty() && changesNotMade().empty();
}

bool SqliteKeyValueStore::flushAtEnd()
{
    if (m_bClosed)
        return nothingLost();
    writeKeptAtEnd();
    // Given up, and said so, now: whatever the program prints next may hold it for good, and the
    // file then holds what was said.
    sayUnwrittenLost();
    for (const auto& entry : m_Unwritten)
        m_GivenUp.insert(entry.first);
    m_Unwritten.clear();
    m_bReportedWrite = false;
    return nothingLost();
}

bool SqliteKeyValueStore::close()
{
    if (m_bClosed)
        return nothingLost();
    writeKeptAtEnd();
    m_bClosed = true;
    sayUnwrittenLost();
    if (!m_Refused.empty()) {
        std::string keys;
        for (const std::string& key : m_Refused)
            keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
        std::fprintf(stderr, "saved data: %zu value(s) were not written over blocks of %s that another program "
                     "changed or that could not be read, and are lost: %s\n", m_Refused.size(), m_sPath.c_str(),
                     keys.c_str());
    }
    sayChangesNotMade(m_sPath);
    sqlite3_close(m_pDatabase);
    m_pDatabase = nullptr;
    return nothingLost();
}

bool SqliteKeyValueStore::isHeld(int nWaitMillis)
{
    if (m_bClosed)
        return false;
    if (m_bReading)
        return false; // this store's own read holds it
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

bool SqliteKeyValueStore::beginReading(int nWaitMillis)
{
    if (m_bClosed)
        return false;
    if (m_bReading)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMillis);
    // Tried without SQLite's own waiting, which sleeps ever longer between its looks and so misses
    // the short moments a holder that comes back lets go: a look every few milliseconds instead,
    // each pause a wait asked for by name (the frame thread waits only when given time to wait).
    for (;;) {
        if (finishSetUp(0)) {
            HoldWait::set(m_pDatabase, 0);
            int nResult = sqlite3_exec(m_pDatabase, "BEGIN", nullptr, nullptr, nullptr);
            if (nResult == SQLITE_OK) {
                // The first step takes the file's shared lock, which the transaction keeps.
                Statement statement(m_pDatabase, "SELECT 1 FROM entries LIMIT 1");
                nResult = statement ? sqlite3_step(statement.m_pStatement) : sqlite3_errcode(m_pDatabase);
            }
            m_bReading = nResult == SQLITE_ROW || nResult == SQLITE_DONE;
            if (!m_bReading && !sqlite3_get_autocommit(m_pDatabase))
                sqlite3_exec(m_pDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
            HoldWait::set(m_pDatabase, BUSY_TIMEOUT_MS);
            if (m_bReading) {
                look();
                m_Patience.note(false);
                return true;
            }
            if (!OwnDatabase::isHeldCode(nResult)) {
                report("read");
                return false;
            }
        } else if (m_pDatabase == nullptr || !OwnDatabase::isHeldCode(sqlite3_errcode(m_pDatabase))) {
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline ||
            !HoldWait::pause(READ_POLL_MS, HoldWait::Where::EVEN_ON_THE_FRAME_THREAD))
            return false;
    }
}

void SqliteKeyValueStore::endReading()
{
    if (!m_bReading)
        return;
    m_bReading = false;
    // Nothing was written in it: its end only lets the shared lock go.
    sqlite3_exec(m_pDatabase, "COMMIT", nullptr, nullptr, nullptr);
    if (!sqlite3_get_autocommit(m_pDatabase))
        sqlite3_exec(m_pDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
    // The writes made while it was open, as a put makes them.
    writeUnwritten(patience());
}

bool SqliteKeyValueStore::look()
{
    if (!m_bSetUp || m_pDatabase == nullptr)
        return false;
    const bool bOwn = sqlite3_get_autocommit(m_pDatabase) != 0;
    if (bOwn && sqlite3_exec(m_pDatabase, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // The first statement of a transaction takes the file's shared lock, which it keeps: the
    // version and the blocks are those of one moment.
    bool bLooked = false;
    std::optional<int64_t> nVersion;
    if (Statement version(m_pDatabase, "PRAGMA data_version"); version && sqlite3_step(version.m_pStatement) == SQLITE_ROW)
        nVersion = sqlite3_column_int64(version.m_pStatement, 0);
    if (nVersion && m_LastLook && m_LastLook->m_nVersion == *nVersion) {
        bLooked = true; // nobody else committed anything since
    } else if (Statement blocks(m_pDatabase, "SELECT key, value FROM entries"); nVersion && blocks) {
        Look seen;
        seen.m_nVersion = *nVersion;
        int nResult = SQLITE_ROW;
        while ((nResult = sqlite3_step(blocks.m_pStatement)) == SQLITE_ROW) {
            const auto* pKey = static_cast<const char*>(sqlite3_column_blob(blocks.m_pStatement, 0));
            const auto nKey = static_cast<size_t>(sqlite3_column_bytes(blocks.m_pStatement, 0));
            const auto* pBytes = static_cast<const uint8_t*>(sqlite3_column_blob(blocks.m_pStatement, 1));
            const auto nBytes = static_cast<size_t>(sqlite3_column_bytes(blocks.m_pStatement, 1));
            seen.m_Blocks.emplace(pKey != nullptr ? std::string(pKey, nKey) : std::string(),
                                  pBytes != nullptr ? std::vector<uint8_t>(pBytes, pBytes + nBytes) : std::vector<uint8_t>());
        }
        bLooked = nResult == SQLITE_DONE;
        if (bLooked)
            m_LastLook = std::move(seen);
    }
    if (bLooked) {
        // A write made before the store could read the file at all was made before this look: it
        // may replace what the key holds here, and nothing another program commits after it.
        for (auto& [key, kept] : m_Unwritten) {
            if (!kept.m_bBlind)
                continue;
            const auto seen = m_LastLook->m_Blocks.find(key);
            kept.m_Expected.m_Known = seen != m_LastLook->m_Blocks.end() ? WriteGuard::Block(seen->second) : WriteGuard::Block();
            kept.m_Expected.m_bLearned = true;
            kept.m_bBlind = false;
            kept.m_bFirstFound = true;
        }
    }
    if (bOwn) {
        sqlite3_exec(m_pDatabase, "COMMIT", nullptr, nullptr, nullptr);
        if (!sqlite3_get_autocommit(m_pDatabase))
            sqlite3_exec(m_pDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return bLooked;
}

int SqliteKeyValueStore::patience() const
{
    return m_Patience.millis();
}

void SqliteKeyValueStore::noteWait(int nResult, int nWaited)
{
    const bool bHeld = OwnDatabase::isHeldCode(nResult);
    if (bHeld && nWaited > 0 && !HoldWait::isFrameThread()) // the frame thread did not wait (HoldWait)
        m_nWaitsGivenUp++;
    m_Patience.note(bHeld);
}

void SqliteKeyValueStore::report(const char* pWhat)
{
    if (m_bReportedRead)
        return;
    m_bReportedRead = true;
    // A closed store has no connection, whose words would be SQLite's for a null handle.
    std::fprintf(stderr, "saved data: cannot %s %s: %s\n", pWhat, m_sPath.c_str(),
                 m_bClosed ? "the store is closed" : sqlite3_errmsg(m_pDatabase));
}

std::optional<std::vector<uint8_t>> SqliteKeyValueStore::read(const std::string& key, bool& bFailed)
{
    if (m_bClosed) {
        bFailed = true;
        report("read");
        return std::nullopt;
    }
    // A kept put or remove is what the key holds for this process, whatever the file says; a kept
    // change is made of what the file holds.
    if (auto kept = m_Unwritten.find(key); kept != m_Unwritten.end() && !kept->second.m_Change) {
        bFailed = false;
        return kept->second.m_Block;
    }
    WriteGuard::Block block;
    const int nWait = patience();
    int nResult = SQLITE_ERROR;
    if (finishSetUp(nWait)) {
        HoldWait::set(m_pDatabase, nWait);
        nResult = readOne(key, block);
        HoldWait::set(m_pDatabase, BUSY_TIMEOUT_MS);
    } else if (m_pDatabase != nullptr) {
        nResult = sqlite3_errcode(m_pDatabase);
    }
    noteWait(nResult, nWait);
    bFailed = nResult != SQLITE_DONE;
    if (bFailed) {
        report("read");
        m_Guard.readFailed(key);
        return std::nullopt;
    }
    m_Guard.read(key, block);
    if (auto kept = m_Unwritten.find(key); kept != m_Unwritten.end())
        return kept->second.m_Change(block);
    return block;
}

namespace {
// The key's block as the connection reads it: SQLITE_DONE with it (or nothing), or the failure.
int readBlock(sqlite3* pDatabase, const std::string& key, WriteGuard::Block& block)
{
    block.reset();
    Statement statement(pDatabase, "SELECT value FROM entries WHERE key = ?1");
    if (!statement)
        return sqlite3_errcode(pDatabase);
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
} // namespace

int SqliteKeyValueStore::readOne(const std::string& key, WriteGuard::Block& block)
{
    return readBlock(m_pDatabase, key, block);
}

int SqliteKeyValueStore::readNow(const std::string& key, WriteGuard::Block& block)
{
    block.reset();
    // The name the store's own connection was opened by, a link put there since refused. Opened
    // read-only: it takes no lock but a reader's, for the one statement, and writes nothing.
    sqlite3* pNow = nullptr;
    int nResult = sqlite3_open_v2(m_sFile.c_str(), &pNow, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (nResult == SQLITE_OK) {
        HoldWait::set(pNow, 0);
        nResult = readBlock(pNow, key, block);
    }
    sqlite3_close(pNow);
    return nResult;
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
    // A write replacing a put or remove still waiting expects what that one did: nothing was read
    // since (a read sees the kept block, not the file's). One replacing a kept change is made now.
    auto waiting = m_Unwritten.find(key);
    if (waiting != m_Unwritten.end() && !waiting->second.m_Change) {
        waiting->second.m_Block = std::move(block);
    } else {
        Kept kept;
        kept.m_Block = std::move(block);
        kept.m_Expected = m_Guard.expectationOf(key);
        if (kept.m_Expected.m_nKind == WriteGuard::Expectation::Kind::AS_MADE) {
            kept.m_bNow = true;
        }
        m_Unwritten.insert_or_assign(key, std::move(kept));
    }
    return writeKept(key);
}

bool SqliteKeyValueStore::change(const std::string& key, Change change)
{
    if (m_bClosed) {
        std::fprintf(stderr, "saved data: \"%s\" is not changed: %s is closed\n", key.c_str(), m_sPath.c_str());
        return false;
    }
    auto waiting = m_Unwritten.find(key);
    if (waiting == m_Unwritten.end()) {
        Kept kept;
        kept.m_Change = std::move(change);
        m_Unwritten.emplace(key, std::move(kept));
    } else if (waiting->second.m_Change) {
        waiting->second.m_Change = [first = std::move(waiting->second.m_Change), then = std::move(change)](
                                       const WriteGuard::Block& stored) { return then(first(stored)); };
    } else {
        // A put or remove still waiting: its block is what the key holds for this process.
        waiting->second.m_Block = change(waiting->second.m_Block);
    }
    return writeKept(key);
}

bool SqliteKeyValueStore::writeKept(const std::string& key)
{
    // Within a read begun by beginReading it waits for the read's end.
    if (!m_bReading)
        writeUnwritten(patience());
    // A put or remove still kept: what the file holds under the key is read now, as the write is
    // made (in a read begun by beginReading, through a connection of its own: that read sees the
    // file as it began, and in write-ahead mode another program may have committed since).
    // Another program holding the write lock lets this read through (SQLite's readers go on
    // beside a writer in every journal mode); one holding every lock, or committing this moment,
    // does not, and nothing is learned.
    auto kept = m_Unwritten.find(key);
    if (kept == m_Unwritten.end())
        return m_Dropped.count(key) == 0 && m_Refused.count(key) == 0;
    Kept& waiting = kept->second;
    const bool bNow = std::exchange(waiting.m_bNow, false); // its moment has passed
    if (waiting.m_Change || m_bClosed)
        return false;
    WriteGuard::Block held;
    int nResult = SQLITE_ERROR;
    if (m_bSetUp && m_bReading) {
        nResult = readNow(key, held);
    } else if (m_bSetUp) {
        HoldWait::set(m_pDatabase, patience());
        // Not noted as the file found free: a read that goes on beside another program's write
        // lock says nothing of when a write may go in.
        nResult = readOne(key, held);
        HoldWait::set(m_pDatabase, BUSY_TIMEOUT_MS);
    }
    if (nResult == SQLITE_DONE && held == waiting.m_Block) {
        // The file holds this very block: the write has nothing left to do, and nothing to lose.
        m_Guard.read(key, held);
        m_Refused.erase(key);
        m_Unwritten.erase(kept);
        return m_Dropped.count(key) == 0;
    }
    if (!bNow)
        return false;
    // A key never read: what the file held as the write was made, which the write may replace.
    if (nResult == SQLITE_DONE) {
        waiting.m_Expected.m_Known = std::move(held);
        waiting.m_Expected.m_bLearned = true;
    } else if (m_LastLook) {
        // Not to be read now: what the key held at the store's last look, before the write. A
        // change another program made since to any other key is no reason to refuse the write,
        // nor one of this key that leaves it as it was then.
        const auto seen = m_LastLook->m_Blocks.find(key);
        waiting.m_Expected.m_Known = seen != m_LastLook->m_Blocks.end() ? WriteGuard::Block(seen->second) : WriteGuard::Block();
        waiting.m_Expected.m_bLearned = true;
        waiting.m_bAsLastSeen = true;
    } else {
        // The store never read the file: nothing tells what it held as the write was made. Its
        // first look tells what the write may replace (look).
        waiting.m_bBlind = true;
    }
    return false;
}

void SqliteKeyValueStore::dropWritesTheFileHolds()
{
    if (m_Unwritten.empty() || !m_bSetUp || m_pDatabase == nullptr || m_bReading)
        return;
    // A look, not a wait: the end has had its wait already.
    HoldWait::set(m_pDatabase, 0);
    for (auto it = m_Unwritten.begin(); it != m_Unwritten.end();) {
        WriteGuard::Block held;
        if (readOne(it->first, held) != SQLITE_DONE)
            break;
        const bool bHeld = it->second.m_Change ? it->second.m_Change(held) == held : it->second.m_Block == held;
        if (!bHeld) {
            ++it;
            continue;
        }
        m_Guard.read(it->first, held);
        it = m_Unwritten.erase(it);
    }
    HoldWait::set(m_pDatabase, BUSY_TIMEOUT_MS);
}

bool SqliteKeyValueStore::flush(bool bWait)
{
    // A frame's flush with nothing kept looks at the file (at no cost where nobody committed
    // anything since): a write that later meets a hold of every lock is judged by what the file
    // held a moment before, not by a look long past, which a change another program made in
    // between, before the write, would contradict. (A change in that moment stays one nothing can
    // place before or after the write.)
    if (!bWait && m_Unwritten.empty() && !m_bReading && m_bSetUp && m_pDatabase != nullptr) {
        HoldWait::set(m_pDatabase, 0);
        look();
        HoldWait::set(m_pDatabase, BUSY_TIMEOUT_MS);
    }
    return writeUnwritten(bWait ? patience() : 0) && m_Refused.empty() && changesNotMade().empty();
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

int SqliteKeyValueStore::checkWrite(const std::string& key, Kept& kept, bool& bAllowed, WriteGuard::Block& stored)
{
    bAllowed = true;
    const int nResult = readOne(key, stored);
    if (nResult != SQLITE_DONE)
        return nResult;
    if (kept.m_Change)
        return SQLITE_OK; // made of what the file holds now
    const WriteGuard::Expectation& expected = kept.m_Expected;
    bAllowed = expected.allows(stored, kept.m_Block);
    if (!bAllowed && expected.m_nKind == WriteGuard::Expectation::Kind::AS_MADE && !expected.m_bLearned) {
        // What the file held as the write was made is not known: it holds it still when the write
        // is under way as it is made. (A blind write is never judged before a look gave it a block.)
        bAllowed = kept.m_bNow && !kept.m_bBlind;
    }
    // A write made before the store could read the file, going in over the block its first look
    // found: said once it is committed.
    kept.m_bOverUnseen = bAllowed && kept.m_bFirstFound && stored && stored != kept.m_Block;
    if (bAllowed || !m_Refused.insert(key).second)
        return SQLITE_OK;
    switch (expected.m_nKind) {
    case WriteGuard::Expectation::Kind::KNOWN:
        std::fprintf(stderr, "saved data: \"%s\" in %s is no longer what this program last read or wrote there: "
                     "another program changed it meanwhile; this save is not written over it, which stays as it was\n",
                     key.c_str(), m_sPath.c_str());
        break;
    case WriteGuard::Expectation::Kind::AS_MADE:
        if (kept.m_bAsLastSeen) {
            std::fprintf(stderr, "saved data: \"%s\" in %s was changed by another program since this program last read "
                         "the file, and this program saved it while another program held every lock on the file, so "
                         "the change may have come after the save; the other program's value stays, and this save is "
                         "not written\n", key.c_str(), m_sPath.c_str());
        } else {
            std::fprintf(stderr, "saved data: \"%s\" in %s was changed by another program after this program saved it, "
                         "while the save waited for the file; the other program's value stays, and this save is not "
                         "written\n", key.c_str(), m_sPath.c_str());
        }
        break;
    case WriteGuard::Expectation::Kind::READ_FAILED:
        std::fprintf(stderr, "saved data: \"%s\" could not be read from %s before it was saved; the save is not "
                     "written over the block stored there, which stays as it was\n", key.c_str(), m_sPath.c_str());
        break;
    }
    return SQLITE_OK;
}

bool SqliteKeyValueStore::writeUnwritten(int nWaitMillis, HoldWait::Where where)
{
    m_Dropped.clear();
    if (m_Unwritten.empty())
        return true;
    if (m_bReading)
        return false; // written as the read ends
    // Each statement below is given what is left of the wait: together they wait no longer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(nWaitMillis, 0));
    const auto left = [&deadline] {
        const auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<int64_t>(nLeft.count(), 0));
    };
    // A store opened while another program held it is set up first; until then all is kept.
    const bool bSetUp = finishSetUp(nWaitMillis, where);
    if (bSetUp)
        HoldWait::set(m_pDatabase, left(), where);
    // One transaction for all of them: the file holds every kept write or none. IMMEDIATE takes
    // the write lock at once, so a busy file fails here, before anything is half done; each
    // write's check reads the file under that lock, so nothing changes between it and the write.
    int nResult = bSetUp ? sqlite3_exec(m_pDatabase, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : SQLITE_BUSY;
    if (bSetUp || m_pDatabase != nullptr)
        noteWait(bSetUp ? nResult : sqlite3_errcode(m_pDatabase), nWaitMillis);
    bool bBegun = nResult == SQLITE_OK;
    // A look at the file in this transaction: nobody else commits until it ends, and what it
    // commits is noted in the look below.
    const bool bLooked = bBegun && look();
    if (bBegun && !bLooked) {
        // The file cannot be read in the write's own transaction: nothing can be judged.
        const int nCode = sqlite3_errcode(m_pDatabase);
        nResult = nCode != SQLITE_OK ? nCode : SQLITE_ERROR;
    }
    for (auto it = m_Unwritten.begin(); nResult == SQLITE_OK && it != m_Unwritten.end();) {
        bool bAllowed = true;
        WriteGuard::Block stored;
        nResult = checkWrite(it->first, it->second, bAllowed, stored);
        if (nResult != SQLITE_OK)
            break;
        if (!bAllowed) {
            it = m_Unwritten.erase(it);
            continue;
        }
        if (it->second.m_Change)
            it->second.m_Block = it->second.m_Change(stored);
        if (it->second.m_Block == stored) {
            ++it; // the file holds it already: nothing to write, nothing to lose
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
    if (nResult == SQLITE_OK) {
        // The commit waits for readers to let go (a read another program keeps open).
        HoldWait::set(m_pDatabase, left(), where);
        nResult = sqlite3_exec(m_pDatabase, "COMMIT", nullptr, nullptr, nullptr);
    }
    const bool bWrites = !m_Unwritten.empty(); // some were not refused
    if (nResult == SQLITE_OK) {
        bBegun = false;
        for (const auto& [key, kept] : m_Unwritten) {
            if (kept.m_bOverUnseen)
                std::fprintf(stderr, "saved data: \"%s\" was saved while another program held %s, before this program "
                             "could read it; it is written over the block the file held under that key when this "
                             "program first read it, which may have come after the save\n", key.c_str(), m_sPath.c_str());
            m_Guard.wrote(key, kept.m_Block);
            m_Refused.erase(key); // the key's last save is in the file
            m_GivenUp.erase(key);
            if (bLooked && kept.m_Block)
                m_LastLook->m_Blocks.insert_or_assign(key, *kept.m_Block);
            else if (bLooked)
                m_LastLook->m_Blocks.erase(key);
        }
        m_Unwritten.clear();
    } else if (bSetUp) {
        m_sWriteFailure = failureOf(m_pDatabase);  // else the set-up said why
    }
    if (bBegun)
        sqlite3_exec(m_pDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
    if (bSetUp)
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
        std::fprintf(stderr, "saved data: cannot write %s: %s; what it did not take is kept, tried again, and named "
                     "at the end if it is never written\n", m_sPath.c_str(), m_sWriteFailure.c_str());
    }
    return false;
}

std::vector<std::string> SqliteKeyValueStore::keys()
{
    if (m_bClosed) {
        report("read");
        return {};
    }
    std::set<std::string> result;
    const int nWait = patience();
    if (!finishSetUp(nWait)) {
        if (m_pDatabase != nullptr)
            noteWait(sqlite3_errcode(m_pDatabase), nWait);
        report("read");
    } else {
        // Set before the statement is made: making it reads the file's schema, which waits too.
        HoldWait::set(m_pDatabase, nWait);
        int nResult = SQLITE_ERROR;
        if (Statement statement(m_pDatabase, "SELECT key FROM entries ORDER BY key"); !statement) {
            nResult = sqlite3_errcode(m_pDatabase);
        } else {
            while ((nResult = sqlite3_step(statement.m_pStatement)) == SQLITE_ROW) {
                // Taken by length: a key may hold a 0 byte, as put() and get() allow.
                const auto* pText = reinterpret_cast<const char*>(sqlite3_column_text(statement.m_pStatement, 0));
                const int nBytes = sqlite3_column_bytes(statement.m_pStatement, 0);
                result.emplace(pText != nullptr ? std::string(pText, static_cast<size_t>(nBytes)) : std::string());
            }
        }
        HoldWait::set(m_pDatabase, BUSY_TIMEOUT_MS);
        noteWait(nResult, nWait);
        if (nResult != SQLITE_DONE)
            report("read"); // the list stops short
    }
    for (const auto& [key, kept] : m_Unwritten) {
        if (kept.m_Change || kept.m_Block) // a change is taken to leave a block
            result.insert(key);
        else
            result.erase(key);
    }
    return {result.begin(), result.end()};
}

} // namespace platform
