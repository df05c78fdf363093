// The key-value store in an SQLite file: one table "entries" of key (text, primary key) to value
// (blob). Every write is one transaction, so a block is either wholly stored or not at all. A
// write the file does not take (another program holds it longer than the store waits, a full
// disk) is kept in memory, seen by reads, and written with the next write or flush; whatever is
// still kept after the end's try (flushAtEnd) or when the store closes, and the file does not hold
// already, is said on stderr, naming the keys lost. Every write is checked against the file inside its transaction (WriteGuard): it
// goes in only where the file holds what it would put there, or the block this process last read
// or wrote under the key, or, under a key it never read nor wrote, what the file held as the write
// was made (read as it was made, when the write could not go in at once, and within a read begun by
// beginReading through a connection of its own, since that read still sees the file as it began;
// where another program's hold of every lock keeps even that read out, what the key held at the
// store's last look at the file; a write made before the store could read the file at all, what
// the key holds at the store's first look after it, said where the write goes in over a block). A change (a counter raised) is made inside its
// write, of what the file holds then. The store works in whatever journal mode the file is in, and
// asks SQLite alone what the file holds and whether it changed (its transactions, its data
// version): no byte of SQLite's files is read here. A store is used from one thread at a time (the
// game's main thread).
#pragma once

#include "kvstore/HoldWait.h"
#include "kvstore/KeyValueStore.h"
#include "kvstore/WriteGuard.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

class SqliteKeyValueStore final : public KeyValueStore {
public:
    static constexpr const char* FILE_NAME = "userdefaults.sqlite";

    // Opens or creates the database file at the path. A file that is no database, fails the
    // integrity check or holds another program's tables (a table besides "entries", or a table of
    // entries with other columns) is moved aside (DamagedDatabase) before anything is written into
    // it, and a fresh one started, said once on stderr. A file another program holds (longer than
    // the store waits; on the frame thread, at all: HoldWait) still opens, said once: nothing is
    // written into it until it is free and judged the store's own, and until then its reads fail
    // and its writes are kept, as when it is held after the open. Null, with the reason in pError,
    // when the file cannot be opened or created, or when what stands at its name or its journals'
    // is not a file of ours (a symbolic link, a hard link, a folder, a pipe, another program's
    // file at a journal's name: OwnDatabase), left as it is. The path is resolved once, here
    // (OwnFile::resolve): its folder may be reached through links (a data folder kept on another
    // disk, a home that is a link), and every file of the store is reached by that folder's real
    // name from then on; a link at the file itself is refused.
    static std::unique_ptr<SqliteKeyValueStore> open(const std::string& path, std::string* pError = nullptr);
    // Creates the folder (and its parents) when missing and opens FILE_NAME in it. A symbolic link
    // on the way that points nowhere is named as such.
    static std::unique_ptr<SqliteKeyValueStore> openInDirectory(const std::string& directory,
                                                                std::string* pError = nullptr);
    ~SqliteKeyValueStore() override;

    using KeyValueStore::get;
    std::optional<std::vector<uint8_t>> read(const std::string& key, bool& bFailed) override;
    using KeyValueStore::put;
    bool put(const std::string& key, const uint8_t* pBytes, size_t nSize) override;
    bool remove(const std::string& key) override;
    bool change(const std::string& key, Change change) override;
    std::vector<std::string> keys() override;
    bool flush(bool bWait) override;
    std::vector<std::string> unwrittenKeys() const override;
    bool isHeld(int nWaitMillis) override;
    bool beginReading(int nWaitMillis) override;
    void endReading() override;
    bool flushAtEnd() override;
    bool close() override;

    const std::string& getPath() const { return m_sPath; }
    // Waits for another program's hold that ran out (each lost BUSY_TIMEOUT_MS).
    int getWaitsGivenUp() const { return m_nWaitsGivenUp; }

    // How long a write, a read or a waiting flush waits for another program's hold on the file;
    // on the frame thread nothing waits (HoldWait) but beginReading's and isHeld's waits asked for
    // by name. Once a wait has run out, what follows within that time does not wait again (one try
    // each) until something finds the file free: a program reading or writing many values one
    // after another waits for a hold once, not once for each value.
    static constexpr int BUSY_TIMEOUT_MS = 2000;
    // How long the store's end (flushAtEnd and close together) waits in all, on the frame thread
    // too, for another program's hold before it names what it could not write: a quit is not held
    // up for another program, and still outlasts a hold of a moment (another program's own write).
    static constexpr int FINAL_WAIT_MS = 250;
    // How often beginReading looks again while another program holds the file.
    static constexpr int READ_POLL_MS = 5;

private:
    SqliteKeyValueStore(sqlite3* pDatabase, std::string path, std::string file)
        : m_pDatabase(pDatabase), m_sPath(std::move(path)), m_sFile(std::move(file))
    {
    }
    // A write the file has not taken yet: a put or remove, with the block to store (none for a
    // remove) and what it must find there, as this process knew the key when it made the write;
    // or a change, made of what the file holds as it is written (m_Block then its result).
    struct Kept {
        WriteGuard::Block m_Block;
        Change m_Change;
        WriteGuard::Expectation m_Expected;
        // A put or remove of a key never read nor written (AS_MADE), made in the put or remove
        // under way: its write is its moment.
        bool m_bNow = false;
        // Such a write whose moment's block could not be read (another program held every lock):
        // m_Expected holds the key's block at the store's last look at the file, before the write.
        bool m_bAsLastSeen = false;
        // Such a write made before the store could read the file at all: nothing tells what the
        // file held as it was made. The store's first look at the file, after it, gives it the
        // block it may replace (m_bFirstFound), and it is blind no more: a change another program
        // makes after that look is refused as any later change is.
        bool m_bBlind = false;
        // A blind write given the key's block at the store's first look: where it goes in over a
        // block, that is said once, as it is committed.
        bool m_bFirstFound = false;
        // The write under way (checkWrite) replaces a block the store first found after it was made.
        bool m_bOverUnseen = false;
    };

    // Judges the file and makes the table, once, when the open could not (another program held
    // it); true once done. It waits for the file up to nWaitMillis, where HoldWait lets it.
    bool finishSetUp(int nWaitMillis, HoldWait::Where where = HoldWait::Where::OFF_THE_FRAME_THREAD);
    // Keeps the write and writes what is kept; true when this one is in the file.
    bool keep(const std::string& key, WriteGuard::Block block);
    // Writes what is kept; when the key's put or remove is still kept, reads what the file holds
    // under the key as it is made: a write of what the file holds already is done, and one of a
    // key never read learns what it may replace. True when the key's write is in the file.
    bool writeKept(const std::string& key);
    // In the open transaction: whether the write may go in, with what the file holds under the
    // key; a refusal is said and noted. SQLITE_OK, or the failure of the read it takes.
    int checkWrite(const std::string& key, Kept& kept, bool& bAllowed, WriteGuard::Block& stored);
    // Takes a new look at the whole file (m_LastLook) when another program committed anything
    // since the last one, or there is none: in the transaction open on the connection, else in one
    // of its own. SQLite's data version says whether anything was committed. False when the file
    // could not be read now (the last look stays as it was). Each blind write learns from it what
    // it may replace.
    bool look();
    // Drops the kept writes the file holds already, as read now (a change that would leave its
    // block as it is too): nothing of theirs is lost. Stops at the first read that fails.
    void dropWritesTheFileHolds();
    // How long the next read or waiting write may wait for another program: BUSY_TIMEOUT_MS, or 0
    // while a hold was met less than that long ago and nothing found the file free since.
    int patience() const;
    // How an operation given nWaited ms to wait ended (its SQLite result): a hold met, or the file free.
    void noteWait(int nResult, int nWaited);
    // Logs an SQLite read failure once.
    void report(const char* pWhat);
    // Writes what is kept as the store's end does, a read begun ended first: on the frame thread
    // waiting for what is left of FINAL_WAIT_MS (the time each of the end's writes takes is
    // counted against it), elsewhere as a write waits; then drops the kept writes the file holds.
    void writeKeptAtEnd();
    // Names on stderr, as lost, the kept writes left.
    void sayUnwrittenLost() const;
    // Nothing kept, given up, refused or not made.
    bool nothingLost() const;
    // Writes every kept put and remove in one transaction; true when none is left. It waits for
    // another program's hold up to nWaitMillis in all (its set-up, the write lock and the commit
    // share that time), on the frame thread only where asked for by name. A block the file can
    // never take (larger than SQLite's limit) is dropped, said, and not kept.
    bool writeUnwritten(int nWaitMillis, HoldWait::Where where = HoldWait::Where::OFF_THE_FRAME_THREAD);
    // Runs one kept put or remove in the open transaction: SQLITE_DONE, or the failure.
    int writeOne(const std::string& key, const WriteGuard::Block& block);
    // Reads the key's block from the file: SQLITE_DONE with it (or nothing), or the failure.
    int readOne(const std::string& key, WriteGuard::Block& block);
    // The same through a connection of its own, opened for this read alone and waiting for
    // nothing: what the file holds at this moment, while the store's read begun by beginReading
    // still sees the file as it was when that read began (in write-ahead mode another program
    // commits meanwhile).
    int readNow(const std::string& key, WriteGuard::Block& block);

    sqlite3* m_pDatabase; // owned; closed by close() (the destructor closes a store not closed)
    bool m_bSetUp = true; // the table is made and the file checked (false: another program held it)
    std::string m_sPath;  // as the store was opened by its caller: what the store's words name
    // The one name every file of the store is reached by (OwnFile::resolve of m_sPath, once, as
    // the store opened): the database, reopened and read again, its journals looked at, and a
    // damaged file set aside, all where the first open found them.
    std::string m_sFile;
    // Writes the file has not taken yet, by key. Only the last one of each key is kept, as only
    // the last one would remain in the file.
    std::map<std::string, Kept> m_Unwritten;
    std::set<std::string> m_Dropped; // keys the last writeUnwritten() dropped as too large
    std::set<std::string> m_Refused; // keys whose write found a block it may not replace
    std::set<std::string> m_GivenUp; // keys whose kept write flushAtEnd gave up (named lost)
    int m_nEndWaitLeft = FINAL_WAIT_MS; // ms the store's end may still wait on the frame thread
    WriteGuard m_Guard;
    bool m_bReading = false; // a read transaction begun by beginReading is open
    // The store's last look at the file: every block of the table as one transaction read it,
    // with SQLite's data version then, and this store's own commits since (which do not move the
    // version). None before the file was first read. A write of a key never read, made while
    // another program holds every lock, may replace the block the key held here: a change that
    // other program made to any other key is no reason to refuse it.
    struct Look {
        int64_t m_nVersion = 0;
        std::map<std::string, std::vector<uint8_t>> m_Blocks;
    };
    std::optional<Look> m_LastLook;
    HoldWait::Patience m_Patience{BUSY_TIMEOUT_MS};
    int m_nWaitsGivenUp = 0;
    bool m_bClosed = false; // close() ran: nothing is read or written any more
    std::string m_sWriteFailure; // SQLite's words for the last failed write; empty once one succeeds
    bool m_bReportedRead = false;
    bool m_bReportedWrite = false; // the kept writes were said; said again once written
};

} // namespace platform
