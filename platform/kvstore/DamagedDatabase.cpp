// Setting a damaged SQLite file aside.
#include "kvstore/DamagedDatabase.h"

#include "kvstore/OwnDatabase.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace platform::DamagedDatabase {

namespace {
// Tells a damaged SQLite file from one that merely could not be read, and renames a file with its
// journals to a free name. The caller decides when to do so; the keychain closes its connection
// first.
constexpr int MAX_COPIES = 99;
} // namespace

bool isDamageCode(int nResult)
{
    // Extended codes carry the primary code in their low byte: 267 (SQLITE_CORRUPT_VTAB) masks to
    // 11, SQLITE_CORRUPT.
    const int nPrimary = nResult & 0xFF;
    return nPrimary == SQLITE_NOTADB || nPrimary == SQLITE_CORRUPT;
}

int checkIntegrity(sqlite3* pDatabase, bool& bSound)
{
    bSound = false;
    sqlite3_stmt* pStatement = nullptr;
    int nResult = sqlite3_prepare_v2(pDatabase, "PRAGMA integrity_check(1)", -1, &pStatement, nullptr);
    if (nResult == SQLITE_OK) {
        nResult = sqlite3_step(pStatement);
        if (nResult == SQLITE_ROW) {
            const auto* pText = reinterpret_cast<const char*>(sqlite3_column_text(pStatement, 0));
            bSound = pText != nullptr && std::string(pText) == "ok";
            // A row means the check ran; the verdict is in bSound alone.
            nResult = SQLITE_OK;
        }
    }
    sqlite3_finalize(pStatement);
    return nResult;
}

bool isDamaged(sqlite3* pDatabase)
{
    bool bSound = false;
    const int nResult = checkIntegrity(pDatabase, bSound);
    // A busy or locked result is no damage code, so a held file gives false.
    return nResult == SQLITE_OK ? !bSound : isDamageCode(nResult);
}

bool setAside(const std::string& path, std::string* pAside)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (int i = 1; i <= MAX_COPIES; ++i) {
        const std::string aside = path + ".damaged" + (i > 1 ? "." + std::to_string(i) : std::string());
        // symlink_status does not follow links, so even a dangling link counts as taken.
        if (fs::symlink_status(aside, error).type() != fs::file_type::not_found)
            continue;
        bool bJournalTaken = false;
        // A stray journal at the new name would be overwritten or paired with the wrong database.
        for (const char* pSuffix : OwnDatabase::kJournalSuffixes)
            bJournalTaken = bJournalTaken || fs::symlink_status(aside + pSuffix, error).type() != fs::file_type::not_found;
        if (bJournalTaken)
            continue;
        // The database moves first: if this fails, its journals are still beside it.
        fs::rename(path, aside, error);
        if (error)
            return false;
        // A journal left behind would be played back into the fresh database.
        for (const char* pSuffix : OwnDatabase::kJournalSuffixes)
            if (fs::exists(path + pSuffix, error))
                fs::rename(path + pSuffix, aside + pSuffix, error);
        if (pAside != nullptr)
            *pAside = aside;
        return true;
    }
    return false;
}

} // namespace platform::DamagedDatabase
