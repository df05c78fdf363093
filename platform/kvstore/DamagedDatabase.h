// A database file SQLite cannot use (not a database, or failing its integrity check) is moved
// aside whole, so that a fresh one can take its place and nothing of the old one is lost.
#pragma once

#include <string>

struct sqlite3;

namespace platform::DamagedDatabase {

// Whether an open database reads as damaged: its integrity check answers anything but "ok", or
// fails for a damaged file. A database another program holds busy or locked is not judged (false).
bool isDamaged(sqlite3* pDatabase);
// Runs the integrity check: SQLITE_OK with bSound telling whether it answered "ok", else the
// failure of the read (busy when another program holds the file; damage codes for a bad file).
int checkIntegrity(sqlite3* pDatabase, bool& bSound);
// Whether an SQLite result code says the file itself is damaged (rather than, say, unreadable
// for want of permission).
bool isDamageCode(int nResult);
// Renames the file to "<path>.damaged", or ".damaged.2", ".damaged.3", ... whichever is free
// first (an earlier copy is never overwritten); journal files beside it go with it. The new name
// in *pAside. False (nothing moved) when no name is free or the rename fails.
bool setAside(const std::string& path, std::string* pAside);

} // namespace platform::DamagedDatabase
