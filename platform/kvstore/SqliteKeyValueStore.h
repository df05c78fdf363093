// The key-value store in an SQLite file: one table "entries" of key (text, primary key) to value
// (blob). Every write is one transaction, so a block is either wholly stored or not at all. A
// write the file does not take (another program holds it longer than the store waits, a full
// disk) is kept in memory, seen by reads, and written with the next write or flush; whatever is
// still kept when the store closes is said on stderr, naming the keys lost. A write of a key whose
// read failed is checked against the file as it is written (WriteGuard). A store is used from one
// thread at a time (the game's main thread).
#pragma once

#include "kvstore/HoldWait.h"
#include "kvstore/KeyValueStore.h"
#include "kvstore/WriteGuard.h"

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
    std::vector<std::string> keys() override;
    bool flush(bool bWait) override;
    std::vector<std::string> unwrittenKeys() const override;
    bool isHeld(int nWaitMillis) override;
    bool close() override;

    const std::string& getPath() const { return m_sPath; }

    // How long a write, a read or a waiting flush waits for another program's hold on the file;
    // on the frame thread nothing waits (HoldWait) but isHeld's wait asked for by name.
    static constexpr int BUSY_TIMEOUT_MS = 2000;

private:
    SqliteKeyValueStore(sqlite3* pDatabase, std::string path) : m_pDatabase(pDatabase), m_sPath(std::move(path)) {}
    // A write the file has not taken yet: the block to store (none for a remove) and, for a
    // blind write, what it must find there.
    struct Kept {
        WriteGuard::Block m_Block;
        std::optional<WriteGuard::Expectation> m_Expected;
    };

    // Judges the file and makes the table, once, when the open could not (another program held
    // it); true once done. It waits for the file up to nWaitMillis, where HoldWait lets it.
    bool finishSetUp(int nWaitMillis, HoldWait::Where where = HoldWait::Where::OFF_THE_FRAME_THREAD);
    // Keeps the write and writes what is kept; true when this one is in the file.
    bool keep(const std::string& key, WriteGuard::Block block);
    // In the open transaction: whether a blind write may go in; a refusal is said and noted.
    // SQLITE_OK, or the failure of the read it takes.
    int checkBlind(const std::string& key, const Kept& kept, bool& bAllowed);
    // Logs an SQLite read failure once.
    void report(const char* pWhat);
    // Writes every kept put and remove in one transaction; true when none is left. A block the
    // file can never take (larger than SQLite's limit) is dropped, said, and not kept.
    bool writeUnwritten(bool bWait);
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
    std::set<std::string> m_Refused; // keys whose blind write found a block it may not replace
    WriteGuard m_Guard;
    bool m_bClosed = false; // close() ran: nothing is read or written any more
    std::string m_sWriteFailure; // SQLite's words for the last failed write; empty once one succeeds
    bool m_bReportedRead = false;
    bool m_bReportedWrite = false; // the kept writes were said; said again once written
};

} // namespace platform
