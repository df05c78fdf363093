// OwnDatabase: the names checked, then opened without following links; the file judged by its
// table names, the store's own look and its integrity check, reading only.
#include "kvstore/OwnDatabase.h"

#include "files/OwnFile.h"
#include "kvstore/DamagedDatabase.h"
#include "kvstore/HoldWait.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::OwnDatabase {

namespace {

uint32_t bigEndianAt(const unsigned char* pBytes)
{
    return (uint32_t{pBytes[0]} << 24) | (uint32_t{pBytes[1]} << 16) | (uint32_t{pBytes[2]} << 8) | pBytes[3];
}

bool isPowerOfTwoWithin(uint32_t nValue, uint32_t nLow, uint32_t nHigh)
{
    return nValue >= nLow && nValue <= nHigh && (nValue & (nValue - 1)) == 0;
}

// Bytes of a file beside the database that are looked at: a rollback journal's header.
constexpr size_t kHeadBytes = 28;

// How SQLite begins each kind of file it keeps beside a database. A rollback journal begins with
// its eight magic bytes once its pages are on disk; while a writer fills it (and in a journal a
// crash left before any page of the database was written) those bytes and the record count are
// still 0, followed by the journal's sector and page sizes, powers of two. A write-ahead log
// begins with one of two big-endian words; the log's index with its version, 3007000, in the
// machine's byte order, or 0 before it is first filled in.
bool beginsAsSqliteDoes(const char* pSuffix, const unsigned char* pHead, size_t nHead)
{
    if (std::strcmp(pSuffix, "-journal") == 0) {
        static const unsigned char kMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
        if (nHead >= sizeof kMagic && std::memcmp(pHead, kMagic, sizeof kMagic) == 0)
            return true;
        static const unsigned char kUnsynced[12] = {};
        return nHead >= kHeadBytes && std::memcmp(pHead, kUnsynced, sizeof kUnsynced) == 0 &&
               isPowerOfTwoWithin(bigEndianAt(pHead + 20), 32, 65536) &&
               isPowerOfTwoWithin(bigEndianAt(pHead + 24), 512, 65536);
    }
    if (nHead < 4)
        return false;
    if (std::strcmp(pSuffix, "-wal") == 0)
        return bigEndianAt(pHead) == 0x377f0682 || bigEndianAt(pHead) == 0x377f0683;
    uint32_t nVersion = 0;
    std::memcpy(&nVersion, pHead, sizeof nVersion);
    return nVersion == 3007000 || nVersion == 0;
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

bool checkJournals(const std::string& path, std::string* pError)
{
    for (const char* pSuffix : kJournalSuffixes) {
        const std::string journal = path + pSuffix;
        if (!OwnFile::check(journal, pError))
            return false;
        // Read without following a link put there since, and without waiting for a writer.
        const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            return refuse(pError, "cannot read " + journal + ": " + std::strerror(errno));
        }
        unsigned char head[kHeadBytes] = {};
        ssize_t nRead = 0;
        size_t nHead = 0;
        do {
            nRead = ::read(fd, head + nHead, sizeof head - nHead);
            nHead += nRead > 0 ? static_cast<size_t>(nRead) : 0;
        } while ((nRead < 0 && errno == EINTR) || (nRead > 0 && nHead < sizeof head));
        const int nErrno = errno;
        ::close(fd);
        if (nRead < 0)
            return refuse(pError, "cannot read " + journal + ": " + std::strerror(nErrno));
        if (nHead > 0 && !beginsAsSqliteDoes(pSuffix, head, nHead))
            return refuse(pError, journal + " holds something other than SQLite's " + pSuffix + " file of " + path +
                                      ", not a file of this program's own");
    }
    return true;
}

int open(const std::string& path, int nFlags, sqlite3*& pDatabase, std::string* pError, int nWaitMillis)
{
    pDatabase = nullptr;
    std::string resolved;
    if (!OwnFile::resolve(path, resolved, pError) || !checkJournals(path, pError))
        return SQLITE_CANTOPEN;
    const int nResult = sqlite3_open_v2(resolved.c_str(), &pDatabase, nFlags | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (nResult != SQLITE_OK) {
        if (pError != nullptr)
            *pError = "cannot open " + path + ": " + (pDatabase != nullptr ? sqlite3_errmsg(pDatabase) : sqlite3_errstr(nResult));
        sqlite3_close(pDatabase);
        pDatabase = nullptr;
        return nResult;
    }
    HoldWait::set(pDatabase, nWaitMillis);
    return nResult;
}

Judgement judge(sqlite3* pDatabase, const std::vector<std::string>& own, const TableCheck& tableCheck)
{
    sqlite3_stmt* pStatement = nullptr;
    int nResult = sqlite3_prepare_v2(pDatabase, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                                     &pStatement, nullptr);
    std::optional<std::string> foreign;
    while (nResult == SQLITE_OK || nResult == SQLITE_ROW) {
        nResult = sqlite3_step(pStatement);
        if (nResult != SQLITE_ROW)
            break;
        const auto* pName = reinterpret_cast<const char*>(sqlite3_column_text(pStatement, 0));
        const std::string name = pName != nullptr ? pName : "";
        if (name.rfind("sqlite_", 0) != 0 && std::find(own.begin(), own.end(), name) == own.end()) {
            foreign = name;
            nResult = SQLITE_DONE;
        }
    }
    sqlite3_finalize(pStatement);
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
