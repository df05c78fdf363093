// The SQLite keychain file.
#include "keychain/FileKeychain.h"

#include "device/DeviceInfo.h"
#include "files/OwnFile.h"
#include "kvstore/DamagedDatabase.h"
#include "kvstore/HoldWait.h"
#include "kvstore/OwnDatabase.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

namespace platform {

namespace {

// A prepared statement that finalises itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_pStatement, nullptr) != SQLITE_OK)
            m_pStatement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_pStatement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_pStatement != nullptr; }
    sqlite3_stmt* get() const { return m_pStatement; }
    void bindKey(const KeychainItemKey& key)
    {
        sqlite3_bind_text(m_pStatement, 1, key.m_sSecurityDomain.data(), static_cast<int>(key.m_sSecurityDomain.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_pStatement, 2, key.m_sServer.data(), static_cast<int>(key.m_sServer.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_pStatement, 3, key.m_sAccount.data(), static_cast<int>(key.m_sAccount.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* m_pStatement = nullptr;  // owned
};

void logFailure(sqlite3* db, const char* what)
{
    std::fprintf(stderr, "Keychain: %s failed: %s\n", what, db != nullptr ? sqlite3_errmsg(db) : "no database");
}

// Creates the file new, private to its owner, where nothing stands at its name (a file there is
// left as it is until it is judged); false, said, when it cannot.
bool createPrivateFile(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    if (errno == EEXIST)
        return true;
    std::fprintf(stderr, "Keychain: cannot create %s: %s\n", file.c_str(), std::strerror(errno));
    return false;
}

// Tightens a file judged the keychain's own to its owner alone; false, said, when it cannot. The
// file is reached through a descriptor of its place alone (O_PATH): closing any other descriptor
// of a file lets go of every lock this process holds on it, the open connection's among them, and
// another program closing the file as if it were the last would then remove the log and index of
// write-ahead mode under that connection. Its mode is changed through the descriptor's name in
// /proc; where there is none, through the file's own name (in the data folder, which is the
// owner's alone), and the descriptor tells whether that file took it.
bool makePrivate(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
    struct stat status{};
    bool ok = fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
    if (ok && (status.st_mode & 077) != 0) {
        ok = chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), 0600) == 0;
        if (!ok && errno == ENOENT)
            ok = chmod(file.c_str(), 0600) == 0 && fstat(fd, &status) == 0 && (status.st_mode & 0777) == 0600;
    }
    if (!ok)
        std::fprintf(stderr, "Keychain: cannot make %s private to its owner\n", file.c_str());
    if (fd >= 0)
        close(fd);
    return ok;
}

enum class SetUp {
    DONE,   // judged the keychain's own, private to its owner, its table made
    HELD,   // another program holds the file: not judged, nothing written; tried again later
    FAILED, // said; the connection is closed
};

// Opens the file when it is not open (made new and private where nothing stands), judges it and,
// once it is the keychain's own, makes it private and makes the table. A damaged file, or another
// program's, is kept whole beside a fresh keychain. Nothing is written into a file, nor its mode
// changed, before it is judged the keychain's own.
SetUp setUpFile(sqlite3*& db, const std::string& file, const std::string& path, int nWaitMillis)
{
    const auto fail = [&db] {
        sqlite3_close(db);
        db = nullptr;
        return SetUp::FAILED;
    };
    // Open while another program held it: the names are looked at again, as they may have changed.
    if (std::string reason; db != nullptr && (!OwnFile::check(file, &reason) ||
                                              !OwnDatabase::checkJournals(file, &reason, OwnDatabase::Journals::WHILE_OPEN))) {
        std::fprintf(stderr, "Keychain: not kept in a file: %s\n", reason.c_str());
        return fail();
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (db == nullptr) {
            if (!createPrivateFile(file))
                return SetUp::FAILED;
            if (std::string reason; OwnDatabase::open(file, SQLITE_OPEN_READWRITE, db, &reason, nWaitMillis) != SQLITE_OK) {
                std::fprintf(stderr, "Keychain: not kept in a file: %s\n", reason.c_str());
                return SetUp::FAILED;
            }
        }
        // A table of items of other columns is another program's: every find would fail.
        const OwnDatabase::Judgement judgement = OwnDatabase::judge(
            db, {"items"},
            OwnDatabase::hasColumns("items", {{"security_domain", 1}, {"server", 2}, {"account", 3}, {"item_type", 0}, {"value", 0}}));
        if (judgement.isHeld())
            return SetUp::HELD;
        if (judgement.m_nKind == OwnDatabase::Judgement::NOT_JUDGED) {
            std::fprintf(stderr, "Keychain: cannot read %s: %s\n", path.c_str(), sqlite3_errstr(judgement.m_nResult));
            return fail();
        }
        if (judgement.m_nKind == OwnDatabase::Judgement::OURS) {
            if (!makePrivate(file))
                return fail();
            const char* schema =
                "CREATE TABLE IF NOT EXISTS items ("
                " security_domain TEXT NOT NULL, server TEXT NOT NULL, account TEXT NOT NULL,"
                " item_type INTEGER NOT NULL, value BLOB NOT NULL,"
                " PRIMARY KEY (security_domain, server, account))";
            const int result = sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
            if (result == SQLITE_OK)
                return SetUp::DONE;
            if (OwnDatabase::isHeldCode(result))
                return SetUp::HELD;
            logFailure(db, ("reading " + path).c_str());
            return fail();
        }
        // A damaged file, or another program's, is kept whole beside a fresh keychain; the
        // secrets in it are lost to this run but not destroyed.
        const std::string what = judgement.m_nKind == OwnDatabase::Judgement::FOREIGN ? "is another program's database"
                                                                                       : judgement.m_sWhy;
        sqlite3_close(db);
        db = nullptr;
        if (attempt > 0) {
            std::fprintf(stderr, "Keychain: the fresh keychain %s %s\n", path.c_str(), what.c_str());
            return SetUp::FAILED;
        }
        std::string aside;
        if (!DamagedDatabase::setAside(file, &aside)) {
            std::fprintf(stderr, "Keychain: %s %s and cannot be moved aside\n", path.c_str(), what.c_str());
            return SetUp::FAILED;
        }
        std::fprintf(stderr, "Keychain: %s %s; it is kept as %s and a fresh keychain is started\n", path.c_str(),
                     what.c_str(), aside.c_str());
    }
    return SetUp::FAILED;
}

} // namespace

std::string FileKeychain::defaultPath()
{
    const std::string& folder = DeviceInfo::current().m_sDataDirectory;
    return folder.empty() ? std::string() : folder + "/keychain.sqlite";
}

std::unique_ptr<FileKeychain> FileKeychain::open(const std::string& path)
{
    // Secrets only in a folder of the user's own: in one another user owns or may write, that
    // user could read them or put a keychain of their choosing in place.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = std::filesystem::path(".");
    if (std::string reason; !DeviceInfo::makePrivateDirectory(path.empty() ? std::string() : folder.string(), &reason)) {
        std::fprintf(stderr, "Keychain: not kept in a file: %s\n", reason.c_str());
        return nullptr;
    }
    // The folder was judged where it really is; the file is opened there, through OwnDatabase:
    // what stands at the name that is not a file of ours (a link, a hard link, a pipe, a folder)
    // is refused by name and left as it is, and a link put there meanwhile is refused by the open.
    std::string file;
    if (std::string reason; !OwnFile::resolve(path, file, &reason)) {
        std::fprintf(stderr, "Keychain: not kept in a file: %s\n", reason.c_str());
        return nullptr;
    }
    sqlite3* db = nullptr;
    switch (setUpFile(db, file, path, WAIT_MS)) {
    case SetUp::DONE:
        return std::unique_ptr<FileKeychain>(new FileKeychain(db, path, file, true));
    case SetUp::HELD:
        std::fprintf(stderr, "Keychain: %s is held by another program; its items are read and written once it is free\n",
                     path.c_str());
    {
        auto keychain = std::unique_ptr<FileKeychain>(new FileKeychain(db, path, file, false));
        keychain->m_Patience.note(true); // the open waited for the hold: what follows at once does not
        return keychain;
    }
    case SetUp::FAILED:
        break;
    }
    return nullptr;
}

bool FileKeychain::setUp()
{
    if (m_bSetUp)
        return true;
    const SetUp result = setUpFile(m_pDb, m_sFile, m_sPath, patience());
    m_bSetUp = result == SetUp::DONE;
    m_Patience.note(result == SetUp::HELD);
    return m_bSetUp;
}

int FileKeychain::patience()
{
    const int nWait = m_Patience.millis();
    HoldWait::set(m_pDb, nWait);
    return nWait;
}

void FileKeychain::noteWait(int nResult)
{
    m_Patience.note(OwnDatabase::isHeldCode(nResult));
}

FileKeychain::~FileKeychain()
{
    sqlite3_close(m_pDb);
}

std::optional<std::string> FileKeychain::find(const KeychainItemKey& key)
{
    if (!setUp()) {
        logFailure(m_pDb, "find");
        m_Unread.insert(key);
        return std::nullopt;
    }
    patience();
    Statement statement(m_pDb, "SELECT value FROM items WHERE security_domain = ?1 AND server = ?2 AND account = ?3");
    if (!statement.ok()) {
        noteWait(sqlite3_errcode(m_pDb));
        logFailure(m_pDb, "find");
        m_Unread.insert(key);
        return std::nullopt;
    }
    statement.bindKey(key);
    const int step = sqlite3_step(statement.get());
    noteWait(step);
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        logFailure(m_pDb, "find");
        m_Unread.insert(key);
        return std::nullopt;
    }
    m_Unread.erase(key);
    if (step == SQLITE_DONE)
        return std::nullopt;
    const void* bytes = sqlite3_column_blob(statement.get(), 0);
    const int size = sqlite3_column_bytes(statement.get(), 0);
    return std::string(static_cast<const char*>(bytes), bytes != nullptr ? static_cast<size_t>(size) : 0);
}

KeychainStatus FileKeychain::refuseUnread(const KeychainItemKey& key, const char* pWhat)
{
    std::fprintf(stderr, "Keychain: the item \"%s\" could not be read from %s; it is not %s until it is\n",
                 key.m_sAccount.c_str(), m_sPath.c_str(), pWhat);
    return KeychainStatus::Failed;
}

KeychainStatus FileKeychain::add(const KeychainItemKey& key, const std::string& value, uint32_t itemType)
{
    return counted(addItem(key, value, itemType));
}

KeychainStatus FileKeychain::remove(const KeychainItemKey& key)
{
    return counted(removeItem(key));
}

KeychainStatus FileKeychain::counted(KeychainStatus status)
{
    if (status == KeychainStatus::Failed)
        ++m_nFailedChanges;
    return status;
}

KeychainStatus FileKeychain::addItem(const KeychainItemKey& key, const std::string& value, uint32_t itemType)
{
    if (m_Unread.count(key) > 0)
        return refuseUnread(key, "written over");
    if (!setUp()) {
        logFailure(m_pDb, "add");
        return KeychainStatus::Failed;
    }
    patience();
    Statement statement(m_pDb,
                        "INSERT INTO items (security_domain, server, account, item_type, value) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!statement.ok()) {
        noteWait(sqlite3_errcode(m_pDb));
        logFailure(m_pDb, "add");
        return KeychainStatus::Failed;
    }
    statement.bindKey(key);
    sqlite3_bind_int64(statement.get(), 4, itemType);
    sqlite3_bind_blob(statement.get(), 5, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    const int step = sqlite3_step(statement.get());
    noteWait(step);
    if (step == SQLITE_DONE)
        return KeychainStatus::Ok;
    if (step == SQLITE_CONSTRAINT || sqlite3_extended_errcode(m_pDb) == SQLITE_CONSTRAINT_PRIMARYKEY)
        return KeychainStatus::Duplicate;
    logFailure(m_pDb, "add");
    return KeychainStatus::Failed;
}

KeychainStatus FileKeychain::removeItem(const KeychainItemKey& key)
{
    if (m_Unread.count(key) > 0)
        return refuseUnread(key, "removed");
    if (!setUp()) {
        logFailure(m_pDb, "delete");
        return KeychainStatus::Failed;
    }
    patience();
    Statement statement(m_pDb, "DELETE FROM items WHERE security_domain = ?1 AND server = ?2 AND account = ?3");
    if (!statement.ok()) {
        noteWait(sqlite3_errcode(m_pDb));
        logFailure(m_pDb, "delete");
        return KeychainStatus::Failed;
    }
    statement.bindKey(key);
    const int step = sqlite3_step(statement.get());
    noteWait(step);
    if (step != SQLITE_DONE) {
        logFailure(m_pDb, "delete");
        return KeychainStatus::Failed;
    }
    return sqlite3_changes(m_pDb) > 0 ? KeychainStatus::Ok : KeychainStatus::NotFound;
}

} // namespace platform
