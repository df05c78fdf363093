// OwnDatabase: the names checked, then opened by the one resolved name without following links;
// the file judged by its table names, the store's own look and its integrity check, reading only.
// Every file is judged through SQLite: none of its bytes is looked at here.
#include "kvstore/OwnDatabase.h"

#include "files/OwnFile.h"
#include "kvstore/DamagedDatabase.h"
#include "kvstore/HoldWait.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::OwnDatabase {

namespace {

// The path as an SQLite URI ("file:" and the path, every byte but letters, digits and "/-._~"
// written as %XX), so that the file can be opened with URI parameters whatever its name holds. An
// absolute path follows an empty authority ("file://" and the path): a path that begins with "//"
// would otherwise name a host.
std::string uriOf(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = path.rfind('/', 0) == 0 ? "file://" : "file:";
    for (const char c : path) {
        const auto nByte = static_cast<unsigned char>(c);
        if (std::isalnum(nByte) != 0 || std::strchr("/-._~", c) != nullptr) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[nByte >> 4];
            uri += kHex[nByte & 0xF];
        }
    }
    return uri;
}

// Pages SQLite reads in the file as a database: 0 for an empty file, nothing (the failure in
// nResult, SQLITE_NOTADB for anything that is no database) when it reads none. Opened read-only as
// a file that cannot change: no lock taken, no journal of its own looked for, nothing written.
std::optional<int64_t> pagesAsDatabase(const std::string& path, int& nResult)
{
    sqlite3* pProbe = nullptr;
    nResult = sqlite3_open_v2((uriOf(path) + "?immutable=1").c_str(), &pProbe,
                              SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    std::optional<int64_t> nPages;
    if (nResult == SQLITE_OK) {
        sqlite3_stmt* pStatement = nullptr;
        // Reading the schema makes SQLite judge the file's first page.
        nResult = sqlite3_prepare_v2(pProbe, "SELECT (SELECT count(*) FROM sqlite_master), (SELECT page_count FROM pragma_page_count)",
                                     -1, &pStatement, nullptr);
        if (nResult == SQLITE_OK)
            nResult = sqlite3_step(pStatement);
        if (nResult == SQLITE_ROW) {
            nPages = sqlite3_column_int64(pStatement, 1);
            nResult = SQLITE_OK;
        }
        sqlite3_finalize(pStatement);
    }
    sqlite3_close(pProbe);
    return nPages;
}

// Past this many descriptors a process without /proc is not looked through one by one: whether it
// has a file open is then not known.
constexpr rlim_t kMostDescriptorsLookedAt = 65536;

// Whether this process has a descriptor open on the file at the path: any lock it holds there is
// held through one, and closing any other descriptor of the file would let go of them all. True,
// too, where that cannot be told: then no descriptor of the file is opened and closed here.
bool openInThisProcess(const std::string& path)
{
    struct stat file{};
    if (::lstat(path.c_str(), &file) != 0)
        return errno != ENOENT;
    const auto isTheFile = [&file](int fd) {
        struct stat status{};
        return ::fstat(fd, &status) == 0 && status.st_dev == file.st_dev && status.st_ino == file.st_ino;
    };
    if (DIR* pDescriptors = ::opendir("/proc/self/fd")) {
        const int nListing = ::dirfd(pDescriptors);
        bool bOpen = false;
        while (const dirent* pEntry = ::readdir(pDescriptors)) {
            char* pEnd = nullptr;
            const long nFd = std::strtol(pEntry->d_name, &pEnd, 10);
            if (pEnd != pEntry->d_name && *pEnd == '\0' && nFd != nListing && isTheFile(static_cast<int>(nFd))) {
                bOpen = true;
                break;
            }
        }
        ::closedir(pDescriptors);
        return bOpen;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kMostDescriptorsLookedAt)
        return true;
    for (rlim_t nFd = 0; nFd < limit.rlim_cur; ++nFd)
        if (isTheFile(static_cast<int>(nFd)))
            return true;
    return false;
}

bool refuse(std::string* pError, const std::string& text)
{
    if (pError != nullptr)
        *pError = text;
    return false;
}

// A judgement that a read failed: the file's own damage, or not judged.
Judgement failedRead(int nResult)
{
    Judgement judgement;
    judgement.m_nKind = DamagedDatabase::isDamageCode(nResult) ? Judgement::DAMAGED : Judgement::NOT_JUDGED;
    judgement.m_nResult = nResult;
    if (judgement.m_nKind == Judgement::DAMAGED)
        judgement.m_sWhy = "is damaged";
    return judgement;
}

} // namespace

bool isHeldCode(int nResult)
{
    const int nPrimary = nResult & 0xFF;
    return nPrimary == SQLITE_BUSY || nPrimary == SQLITE_LOCKED;
}

bool Judgement::isHeld() const
{
    return m_nKind == NOT_JUDGED && isHeldCode(m_nResult);
}

bool checkJournals(const std::string& file, std::string* pError, Journals when)
{
    for (const char* pSuffix : kJournalSuffixes) {
        const std::string journal = file + pSuffix;
        if (!OwnFile::check(journal, pError))
            return false;
        // The index is opened here only where no connection of this process can hold locks in it.
        if (std::strcmp(pSuffix, "-shm") == 0 && (when == Journals::WHILE_OPEN || openInThisProcess(journal)))
            continue;
        int nResult = SQLITE_OK;
        const std::optional<int64_t> nPages = pagesAsDatabase(journal, nResult);
        if ((nResult & 0xFF) == SQLITE_CANTOPEN && access(journal.c_str(), F_OK) != 0 && errno == ENOENT)
            continue; // nothing there
        if (nPages && *nPages == 0)
            continue; // an empty file
        if (!nPages && (nResult & 0xFF) == SQLITE_NOTADB)
            continue; // SQLite's own kind of file, or nothing SQLite would take for a database
        if (!nPages && !DamagedDatabase::isDamageCode(nResult))
            return refuse(pError, "cannot read " + journal + ": " + sqlite3_errstr(nResult));
        return refuse(pError, journal + " holds a database, not SQLite's " + pSuffix + " file of " + file +
                                  ": another program's file, not one of this program's own");
    }
    return true;
}

int open(const std::string& file, int nFlags, sqlite3*& pDatabase, std::string* pError, int nWaitMillis)
{
    pDatabase = nullptr;
    if (!OwnFile::check(file, pError) || !checkJournals(file, pError, Journals::BEFORE_OPEN))
        return SQLITE_CANTOPEN;
    const int nResult = sqlite3_open_v2(file.c_str(), &pDatabase, nFlags | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (nResult != SQLITE_OK) {
        if (pError != nullptr)
            *pError = "cannot open " + file + ": " + (pDatabase != nullptr ? sqlite3_errmsg(pDatabase) : sqlite3_errstr(nResult));
        sqlite3_close(pDatabase);
        pDatabase = nullptr;
        return nResult;
    }
    HoldWait::set(pDatabase, nWaitMillis);
    return nResult;
}

namespace {

// The rows of a query (its one parameter bound to `parameter` where given), each given to `row`
// with its first column as text, until `row` says to stop: SQLITE_DONE once read, else the
// failure.
int eachRow(sqlite3* pDatabase, const char* pQuery, const char* parameter,
            const std::function<bool(const std::string&, sqlite3_stmt*)>& row)
{
    sqlite3_stmt* pStatement = nullptr;
    int nResult = sqlite3_prepare_v2(pDatabase, pQuery, -1, &pStatement, nullptr);
    if (nResult == SQLITE_OK && parameter != nullptr)
        nResult = sqlite3_bind_text(pStatement, 1, parameter, -1, SQLITE_TRANSIENT);
    while (nResult == SQLITE_OK || nResult == SQLITE_ROW) {
        nResult = sqlite3_step(pStatement);
        if (nResult != SQLITE_ROW)
            break;
        const auto* pName = reinterpret_cast<const char*>(sqlite3_column_text(pStatement, 0));
        if (!row(pName != nullptr ? pName : "", pStatement))
            nResult = SQLITE_DONE;
    }
    sqlite3_finalize(pStatement);
    return nResult;
}

} // namespace

TableCheck hasColumns(const std::string& table, std::vector<Column> columns)
{
    return [table, columns = std::move(columns)](sqlite3* pDatabase) {
        Judgement judgement;
        size_t nFound = 0;
        size_t nMatching = 0;
        const int nResult = eachRow(pDatabase, "SELECT name, pk FROM pragma_table_info(?1)", table.c_str(),
                                    [&](const std::string& name, sqlite3_stmt* pStatement) {
                                        const int nPrimaryKey = sqlite3_column_int(pStatement, 1);
                                        nFound++;
                                        nMatching += static_cast<size_t>(
                                            std::count_if(columns.begin(), columns.end(), [&](const Column& column) {
                                                return name == column.m_pName && nPrimaryKey == column.m_nPrimaryKey;
                                            }));
                                        return true;
                                    });
        if (nResult != SQLITE_DONE)
            return failedRead(nResult);
        if (nFound > 0 && !(nFound == columns.size() && nMatching == columns.size())) {
            judgement.m_nKind = Judgement::FOREIGN;
            judgement.m_sWhy = "holds another program's table \"" + table + "\" (its columns are not this program's)";
            return judgement;
        }
        judgement.m_nKind = Judgement::OURS;
        return judgement;
    };
}

Judgement judge(sqlite3* pDatabase, const std::vector<std::string>& own, const TableCheck& tableCheck)
{
    std::optional<std::string> foreign;
    int nResult = eachRow(pDatabase, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", nullptr,
                          [&](const std::string& name, sqlite3_stmt*) {
                              if (name.rfind("sqlite_", 0) != 0 && std::find(own.begin(), own.end(), name) == own.end())
                                  foreign = name;
                              return !foreign;
                          });
    if (nResult != SQLITE_DONE)
        return failedRead(nResult);
    Judgement judgement;
    if (foreign) {
        judgement.m_nKind = Judgement::FOREIGN;
        judgement.m_sWhy = "holds another program's table \"" + *foreign + "\"";
        return judgement;
    }
    if (tableCheck) {
        judgement = tableCheck(pDatabase);
        if (judgement.m_nKind != Judgement::OURS)
            return judgement;
    }
    // The whole file read, as every read and write of ours will.
    bool bSound = false;
    nResult = DamagedDatabase::checkIntegrity(pDatabase, bSound);
    if (nResult != SQLITE_OK)
        return failedRead(nResult);
    judgement.m_nKind = bSound ? Judgement::OURS : Judgement::DAMAGED;
    judgement.m_sWhy = bSound ? "" : "is damaged";
    return judgement;
}

} // namespace platform::OwnDatabase
