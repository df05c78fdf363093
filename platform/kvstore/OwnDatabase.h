// The SQLite files a program keeps of its own (its key-value store, keychain and offline store)
// are opened through here, under the rule of files/OwnFile.h: the database and its journals are
// written only where their names hold nothing or regular files of no other name, and a file is
// written into only once it has been judged the program's own. A file holding another program's
// tables is never written into, and neither is one that could not be judged (another program
// holds it, or it cannot be read): that is neither ours nor free.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace platform::OwnDatabase {

// The files SQLite keeps beside a database while it writes it, by the suffix of their names.
inline constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// Opens (nFlags, SQLITE_OPEN_CREATE among them to make a new one) the database file at the path.
// A name that OwnFile::check refuses, at the file or at one of its journals ("-journal", "-wal",
// "-shm"), is refused with its reason, and so is a journal that holds anything but what SQLite
// writes there (another program's database, say): SQLite would play it back into the database or
// delete it. The file is opened with SQLite's NOFOLLOW in its resolved folder, so that a link put
// at the name after the check is refused too, and waits for another program's hold as HoldWait
// says (nWaitMillis off the frame thread). SQLITE_OK and the database; else the failure, the
// reason in *pError and no database. Nothing is written by the open but a new, empty file.
int open(const std::string& path, int nFlags, sqlite3*& pDatabase, std::string* pError, int nWaitMillis = 2000);

// Whether the journals beside the database may be SQLite's own: each name holds nothing, or a
// regular file of one name that is empty or begins as SQLite begins that kind of file. False with
// the reason naming the file otherwise.
bool checkJournals(const std::string& path, std::string* pError);

// Whether an SQLite result says another program holds the file (busy or locked): a store to
// wait for, not a failure.
bool isHeldCode(int nResult);

// What a look at an open database found, reading only.
struct Judgement {
    enum Kind {
        OURS,       // every table is one of ours (a new file has none) and the file reads whole
        FOREIGN,    // it holds another program's table
        DAMAGED,    // it is no database, or fails its integrity check
        NOT_JUDGED, // it could not be read now (another program holds it, a read error)
    };
    Kind m_nKind = NOT_JUDGED;
    std::string m_sWhy;        // FOREIGN: the table, as "holds another program's table \"photos\""
    int m_nResult = 0;         // NOT_JUDGED: SQLite's failure (SQLITE_BUSY: another program holds it)

    bool isHeld() const;       // not judged because another program holds the file
};

// The store's own look at the tables it knows, after their names passed (the columns it needs):
// OURS, or FOREIGN with the reason; NOT_JUDGED when it cannot be read now.
using TableCheck = std::function<Judgement(sqlite3*)>;

// Judges the file: FOREIGN when it holds a table that is not among `own` (SQLite's own "sqlite_"
// tables aside) or fails tableCheck; DAMAGED when it is no database or fails its integrity check;
// NOT_JUDGED when any of this cannot be read now; else OURS. Nothing is written.
Judgement judge(sqlite3* pDatabase, const std::vector<std::string>& own, const TableCheck& tableCheck = {});

} // namespace platform::OwnDatabase
