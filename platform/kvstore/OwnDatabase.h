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

// Opens (nFlags, SQLITE_OPEN_CREATE among them to make a new one) the database file `file`: the
// name OwnFile::resolve gave for the store's path, its folder's real name. Every file of the store
// is reached by that one name: the database, its journals (SQLite names them after it) and every
// later look at them, so that a folder reached through links is used where it really is, as its
// real name is. A name that OwnFile::check refuses, at the file or at one of its journals
// ("-journal", "-wal", "-shm"), is refused with its reason, and so is a journal's name where SQLite
// reads a database (another program's, say): SQLite would play it back into the database or
// delete it. The file is opened with SQLite's NOFOLLOW, which refuses a link anywhere on the way,
// so that a link put at the name, or at a folder on its way, after the name was resolved is
// refused too; it waits for another program's hold as HoldWait says (nWaitMillis off the frame
// thread). SQLITE_OK and the database; else the failure, the reason in *pError and no database.
// Nothing is written by the open but a new, empty file.
int open(const std::string& file, int nFlags, sqlite3*& pDatabase, std::string* pError, int nWaitMillis = 2000);

// When the journals are looked at: before this program's connection to the database is open, or
// while it is. Then "-shm" is judged by its name alone: SQLite keeps its locks in that file, and a
// descriptor of our own on it, once closed, would let go of every lock this process holds there.
// Before the open it is judged so too wherever this process has it open already (another
// connection of the process to the same database uses it: SQLite's own index, judged as that
// connection opened).
enum class Journals {
    BEFORE_OPEN,
    WHILE_OPEN,
};

// Whether the files at the journals' names of `file` (the name the store was opened by, as
// OwnFile::resolve gave it) may be SQLite's own, as SQLite itself judges them: each name holds
// nothing, or a regular file of one name (OwnFile::check) that SQLite does not read as a database
// of a page or more. Its journals, logs and index are no database to it (it answers "not a
// database"), and an empty file is one of its own left empty. False with the reason naming the
// file otherwise, or when SQLite cannot read it. Nothing is written, no lock is taken, and no
// descriptor this process may hold locks through is closed.
bool checkJournals(const std::string& file, std::string* pError, Journals when = Journals::BEFORE_OPEN);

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

// A column of a table of ours: its name, and its place in the table's primary key (1 the first; 0
// for a column outside it).
struct Column {
    const char* m_pName;
    int m_nPrimaryKey;
};

// The TableCheck of a table of ours that holds exactly these columns: FOREIGN when the table has
// any other set of columns, names or primary key (another program's table of that name: every read
// and write of ours would fail, or keep several rows under one key); OURS when it has these, or
// does not exist yet (a new file: it is made next); NOT_JUDGED when it cannot be read now.
TableCheck hasColumns(const std::string& table, std::vector<Column> columns);

// Judges the file: FOREIGN when it holds a table that is not among `own` (SQLite's own "sqlite_"
// tables aside) or fails tableCheck; DAMAGED when it is no database or fails its integrity check;
// NOT_JUDGED when any of this cannot be read now; else OURS. Nothing is written.
Judgement judge(sqlite3* pDatabase, const std::vector<std::string>& own, const TableCheck& tableCheck = {});

} // namespace platform::OwnDatabase
