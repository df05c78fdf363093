// OwnDatabase: the names checked, then opened without following links; the schema judged by its
// table names alone.
#include "kvstore/OwnDatabase.h"

#include "files/OwnFile.h"

#include <sqlite3.h>

#include <algorithm>

namespace platform::OwnDatabase {

int open(const std::string& path, int nFlags, sqlite3*& pDatabase, std::string* pError)
{
    pDatabase = nullptr;
    std::string resolved;
    if (!OwnFile::resolve(path, resolved, pError))
        return SQLITE_CANTOPEN;
    for (const char* pSuffix : kJournalSuffixes) {
        if (!OwnFile::check(path + pSuffix, pError))
            return SQLITE_CANTOPEN;
    }
    const int nResult = sqlite3_open_v2(resolved.c_str(), &pDatabase, nFlags | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (nResult != SQLITE_OK) {
        if (pError != nullptr)
            *pError = "cannot open " + path + ": " + (pDatabase != nullptr ? sqlite3_errmsg(pDatabase) : sqlite3_errstr(nResult));
        sqlite3_close(pDatabase);
        pDatabase = nullptr;
    }
    return nResult;
}

std::optional<std::string> foreignTable(sqlite3* pDatabase, const std::vector<std::string>& own)
{
    sqlite3_stmt* pStatement = nullptr;
    if (sqlite3_prepare_v2(pDatabase, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &pStatement,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(pStatement);
        return std::nullopt;
    }
    std::optional<std::string> foreign = std::string();
    int nResult = SQLITE_ROW;
    while (foreign->empty() && (nResult = sqlite3_step(pStatement)) == SQLITE_ROW) {
        const auto* pName = reinterpret_cast<const char*>(sqlite3_column_text(pStatement, 0));
        const std::string name = pName != nullptr ? pName : "";
        if (name.rfind("sqlite_", 0) != 0 && std::find(own.begin(), own.end(), name) == own.end())
            foreign = name.empty() ? std::string("\"\"") : name;
    }
    if (foreign->empty() && nResult != SQLITE_DONE)
        foreign.reset();
    sqlite3_finalize(pStatement);
    return foreign;
}

} // namespace platform::OwnDatabase
