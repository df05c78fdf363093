// The key-value store in an SQLite file: one table "entries" of key (text, primary key) to value
// (blob). Every write is one transaction, so a block is either wholly stored or not at all. A
// write the file does not take (another program holds it longer than the store waits, a full
// disk) is kept in memory, seen by reads, and written with the next write or flush; whatever is
// still kept when the store closes is said on stderr, naming the keys lost. Every write is checked
// against the file inside its transaction (WriteGuard): it goes in only where the file holds what
// it would put there, or the block this process last read or wrote under the key, or, under a key
// it never read nor wrote, what the file held as the write was made (learned, for a write the file
// did not take at once, from the file as last committed, read past the other program's hold). A
// change (a counter raised) is made inside its write, of what the file holds then. A store is used
// from one thread at a time (the game's main thread).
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
    // file at a journal's name: OwnDatabase), left as it is.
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
    // How long the store's end waits in all, on the frame thread too, for another program's hold
    // before it names what it could not write: a quit is not held up for another program, and
    // still outlasts a hold of a moment (another program's own write).
    static constexpr int FINAL_WAIT_MS = 250;
    // How often beginReading looks again while another program holds the file.
    static constexpr int READ_POLL_MS = 5;
    // The largest file read past another program's hold to learn what a key held as a write was
    // made, in bytes (a larger one is not read: its writes of keys never read are judged by its
    // change counter alone).
    static constexpr int64_t MAX_COMMITTED_READ = int64_t{256} << 20;

private:
    SqliteKeyValueStore(sqlite3* pDatabase, std::string path) : m_pDatabase(pDatabase), m_sPath(std::move(path)) {}
    // A write the file has not taken yet: a put or remove, with the block to store (none for a
    // remove) and what it must find there, as this process knew the key when it made the write;
    // or a change, made of what the file holds as it is written (m_Block then its result).
    struct Kept {
        WriteGuard::Block m_Block;
        Change m_Change;
        WriteGuard::Expectation m_Expected;
        // A put or remove of a key never read nor written (AS_MADE): the file's change counter as
        // it was made, when it could be looked at; while the counter is the same, the file holds
        // under the key what it held then.
        std::optional<uint32_t> m_nCounterAtWrite;
        bool m_bNow = false; // such a write, made in the put or remove under way: its write is its moment
    };

    // Judges the file and makes the table, once, when the open could not (another program held
    // it); true once done. It waits for the file up to nWaitMillis, where HoldWait lets it.
    bool finishSetUp(int nWaitMillis, HoldWait::Where where = HoldWait::Where::OFF_THE_FRAME_THREAD);
    // Keeps the write and writes what is kept; true when this one is in the file.
    bool keep(const std::string& key, WriteGuard::Block block);
    // Writes what is kept, and learns what the file held as the key's write was made when it is
    // still kept; true when the key's write is in the file.
    bool writeKept(const std::string& key);
    // In the open transaction: whether the write may go in, with what the file holds under the
    // key; a refusal is said and noted. SQLITE_OK, or the failure of the read it takes.
    int checkWrite(const std::string& key, const Kept& kept, bool& bAllowed, WriteGuard::Block& stored);
    // What the file held under the key as last committed while its change counter was nCounter,
    // read past any lock another program holds (the bytes through the connection's own
    // descriptor, taken while no transaction could write into the file, read from a copy in
    // memory); nothing when that cannot be known.
    std::optional<WriteGuard::Block> committedBlock(const std::string& key, std::optional<uint32_t> nCounter) const;
    // The file's change counter (its header's, which every transaction that changes the file
    // moves on), read from the file as it is, without a lock; nothing when it cannot be read.
    std::optional<uint32_t> changeCounter() const;
    // How long the next read or waiting write may wait for another program: BUSY_TIMEOUT_MS, or 0
    // while a hold was met less than that long ago and nothing found the file free since.
    int patience() const;
    // How an operation given nWaited ms to wait ended (its SQLite result): a hold met, or the file free.
    void noteWait(int nResult, int nWaited);
    // Logs an SQLite read failure once.
    void report(const char* pWhat);
    // Writes every kept put and remove in one transaction; true when none is left. It waits for
    // another program's hold up to nWaitMillis in all (its set-up, the write lock and the commit
    // share that time), on the frame thread only where asked for by name. A block the file can
    // never take (larger than SQLite's limit) is dropped, said, and not kept.
    bool writeUnwritten(int nWaitMillis, HoldWait::Where where = HoldWait::Where::OFF_THE_FRAME_THREAD);
    // Runs one kept put or remove in the open transaction: SQLITE_DONE, or the failure.
    int writeOne(const std::string& key, const WriteGuard::Block& block);
    // Reads the key's block from the file: SQLITE_DONE with it (or nothing), or the failure.
    int readOne(const std::string& key, WriteGuard::Block& block);

    sqlite3* m_pDatabase; // owned; closed by close() (the destructor closes a store not closed)
    bool m_bSetUp = true; // the table is made and the file checked (false: another program held it)
    std::string m_sPath;
    // Writes the file has not taken yet, by key. Only the last one of each key is kept, as only
    // the last one would remain in the file.
    std::map<std::string, Kept> m_Unwritten;
    std::set<std::string> m_Dropped; // keys the last writeUnwritten() dropped as too large
    std::set<std::string> m_Refused; // keys whose write found a block it may not replace
    WriteGuard m_Guard;
    bool m_bReading = false; // a read transaction begun by beginReading is open
    HoldWait::Patience m_Patience{BUSY_TIMEOUT_MS};
    int m_nWaitsGivenUp = 0;
    bool m_bClosed = false; // close() ran: nothing is read or written any more
    std::string m_sWriteFailure; // SQLite's words for the last failed write; empty once one succeeds
    bool m_bReportedRead = false;
    bool m_bReportedWrite = false; // the kept writes were said; said again once written
};

} // namespace platform
