// The SQLite keychain file.
#include "keychain/FileKeychain.h"

#include "device/DeviceInfo.h"
#include "files/OwnFile.h"
#include "kvstore/DamagedDatabase.h"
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

// Creates the file private to its owner, or tightens an existing one; false when it cannot.
bool makePrivateFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "Keychain: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat status{};
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (ok && (status.st_mode & 077) != 0)
        ok = fchmod(fd, 0600) == 0;
    if (!ok)
        std::fprintf(stderr, "Keychain: cannot make %s private to its owner\n", path.c_str());
    close(fd);
    return ok;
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
    // what stands at the name that is not a file of ours (a link, a pipe, a folder) is refused by
    // name and left as it is, and a link put there meanwhile is refused by the open.
    std::string file;
    if (std::string reason; !OwnFile::resolve(path, file, &reason)) {
        std::fprintf(stderr, "Keychain: not kept in a file: %s\n", reason.c_str());
        return nullptr;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!makePrivateFile(file))
            return nullptr;
        sqlite3* db = nullptr;
        if (std::string reason; OwnDatabase::open(file, SQLITE_OPEN_READWRITE, db, &reason) != SQLITE_OK) {
            std::fprintf(stderr, "Keychain: not kept in a file: %s\n", reason.c_str());
            return nullptr;
        }
        sqlite3_busy_timeout(db, 2000);
        // Another program's database is judged before anything is written into it.
        const std::optional<std::string> foreign = OwnDatabase::foreignTable(db, {"items"});
        const char* schema =
            "CREATE TABLE IF NOT EXISTS items ("
            " security_domain TEXT NOT NULL, server TEXT NOT NULL, account TEXT NOT NULL,"
            " item_type INTEGER NOT NULL, value BLOB NOT NULL,"
            " PRIMARY KEY (security_domain, server, account))";
        int result = foreign && !foreign->empty() ? SQLITE_CORRUPT : sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
        if (result == SQLITE_OK && DamagedDatabase::isDamaged(db))
            result = SQLITE_CORRUPT;
        if (result == SQLITE_OK)
            return std::unique_ptr<FileKeychain>(new FileKeychain(db, path));
        if (attempt > 0 || !DamagedDatabase::isDamageCode(result)) {
            logFailure(db, ("reading " + path).c_str());
            sqlite3_close(db);
            return nullptr;
        }
        // A damaged file, or another program's, is kept whole beside a fresh keychain; the
        // secrets in it are lost to this run but not destroyed.
        sqlite3_close(db);
        const char* what = foreign && !foreign->empty() ? "is another program's database" : "is damaged";
        std::string aside;
        if (!DamagedDatabase::setAside(file, &aside)) {
            std::fprintf(stderr, "Keychain: %s %s and cannot be moved aside\n", path.c_str(), what);
            return nullptr;
        }
        std::fprintf(stderr, "Keychain: %s %s; it is kept as %s and a fresh keychain is started\n", path.c_str(), what,
                     aside.c_str());
    }
    return nullptr;
}

FileKeychain::~FileKeychain()
{
    sqlite3_close(m_pDb);
}

std::optional<std::string> FileKeychain::find(const KeychainItemKey& key)
{
    Statement statement(m_pDb, "SELECT value FROM items WHERE security_domain = ?1 AND server = ?2 AND account = ?3");
    if (!statement.ok()) {
        logFailure(m_pDb, "find");
        m_Unread.insert(key);
        return std::nullopt;
    }
    statement.bindKey(key);
    const int step = sqlite3_step(statement.get());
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
    if (m_Unread.count(key) > 0)
        return refuseUnread(key, "written over");
    Statement statement(m_pDb,
                        "INSERT INTO items (security_domain, server, account, item_type, value) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!statement.ok()) {
        logFailure(m_pDb, "add");
        return KeychainStatus::Failed;
    }
    statement.bindKey(key);
    sqlite3_bind_int64(statement.get(), 4, itemType);
    sqlite3_bind_blob(statement.get(), 5, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE)
        return KeychainStatus::Ok;
    if (step == SQLITE_CONSTRAINT || sqlite3_extended_errcode(m_pDb) == SQLITE_CONSTRAINT_PRIMARYKEY)
        return KeychainStatus::Duplicate;
    logFailure(m_pDb, "add");
    return KeychainStatus::Failed;
}

KeychainStatus FileKeychain::remove(const KeychainItemKey& key)
{
    if (m_Unread.count(key) > 0)
        return refuseUnread(key, "removed");
    Statement statement(m_pDb, "DELETE FROM items WHERE security_domain = ?1 AND server = ?2 AND account = ?3");
    if (!statement.ok()) {
        logFailure(m_pDb, "delete");
        return KeychainStatus::Failed;
    }
    statement.bindKey(key);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        logFailure(m_pDb, "delete");
        return KeychainStatus::Failed;
    }
    return sqlite3_changes(m_pDb) > 0 ? KeychainStatus::Ok : KeychainStatus::NotFound;
}

} // namespace platform
