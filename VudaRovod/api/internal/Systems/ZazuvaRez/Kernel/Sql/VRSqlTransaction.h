// The offline store's two kinds of atomic write: a transaction ("BEGIN TRANSACTION" ... "COMMIT")
// around a list synchronisation, and a savepoint around one rule's writes, which also nests
// inside a transaction. Either ends whole or not at all: a failed COMMIT is rolled back, so the
// connection never stays inside a transaction whose later writes would vanish with it.
#pragma once

#include <string>

struct sqlite3;

class VRSqlTransaction {
public:
    // Runs "BEGIN TRANSACTION"; nothing when the connection is null.
    explicit VRSqlTransaction(sqlite3* database);
    // Rolls back when neither commit nor rollback was called.
    ~VRSqlTransaction();
    VRSqlTransaction(const VRSqlTransaction&) = delete;
    VRSqlTransaction& operator=(const VRSqlTransaction&) = delete;

    bool began() const { return m_bBegan; }
    // Begun and not ended, by us or by SQLite (which rolls a transaction back on some errors).
    bool isOpen() const;
    // "COMMIT"; when it fails, the transaction is rolled back. True when the writes are kept.
    bool commit();
    void rollback();

private:
    sqlite3* m_pDatabase;  // borrowed
    bool m_bBegan = false;
    bool m_bEnded = false;
};

class VRSqlSavepoint {
public:
    // "SAVEPOINT name".
    VRSqlSavepoint(sqlite3* database, const char* name);
    // Rolls back to the savepoint when release was not called.
    ~VRSqlSavepoint();
    VRSqlSavepoint(const VRSqlSavepoint&) = delete;
    VRSqlSavepoint& operator=(const VRSqlSavepoint&) = delete;

    bool began() const { return m_bBegan; }
    // "RELEASE name"; when it fails the writes since the savepoint are undone. True when kept.
    bool release();
    // Undoes the writes since the savepoint and ends it.
    void rollback();

private:
    sqlite3* m_pDatabase;  // borrowed
    std::string m_sName;
    bool m_bOutermost = false;  // no transaction was open: the savepoint is one
    bool m_bBegan = false;
    bool m_bEnded = false;
};
