// The SQLite files a program keeps of its own (its key-value store, keychain and offline store)
// are opened through here, under the rule of files/OwnFile.h: the database and its journals are
// written only where their names hold nothing or regular files, and a file holding another
// program's tables is never written into.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace platform::OwnDatabase {

// The files SQLite keeps beside a database while it writes it, by the suffix of their names.
inline constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// Opens (nFlags, SQLITE_OPEN_CREATE among them to make a new one) the database file at the path.
// A name that OwnFile::check refuses, at the file or at one of its journals ("-journal", "-wal",
// "-shm"), is refused with its reason; the file is opened with SQLite's NOFOLLOW in its resolved
// folder, so that a link put at the name after the check is refused too. SQLITE_OK and the
// database; else the failure, the reason in *pError and no database.
int open(const std::string& path, int nFlags, sqlite3*& pDatabase, std::string* pError);

// Whether the file holds a table of another program's: the name of the first table (by name)
// that is not among `own` (SQLite's own "sqlite_" tables aside), or "" when every table is ours (a
// new file has none). Only the schema is read, nothing is written. Nothing when the schema cannot
// be read now (another program holds the file, or the file is no database): not judged.
std::optional<std::string> foreignTable(sqlite3* pDatabase, const std::vector<std::string>& own);

} // namespace platform::OwnDatabase
