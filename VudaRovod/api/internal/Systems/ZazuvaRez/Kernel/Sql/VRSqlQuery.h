// A prepared statement of the offline store with named ":" parameters: bound texts and blobs are
// copied at bind time, a step that finishes resets the statement, and result columns are read by
// the hash of their name. A statement that failed to prepare (or a null connection) fails every
// step; it never hands a null handle to SQLite. Every prepared statement is known by its
// connection, so that whoever closes the connection can finalise them all first (finalizeAll):
// the statements then read as unprepared and the connection closes at once.
#pragma once

#include "Common/VRSdbmHashedString.h"
#include "Kernel/IO/VRData.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class VRSqlQuery {
public:
    VRSqlQuery() = default;
    // Prepares at once, as reset does. The flag is accepted and has no effect.
    VRSqlQuery(sqlite3* database, const char* sql) { reset(database, sql); }
    VRSqlQuery(sqlite3* database, const char* sql, bool) { reset(database, sql); }
    ~VRSqlQuery() { destroyQueryNow(); }
    VRSqlQuery(const VRSqlQuery&) = delete;
    VRSqlQuery& operator=(const VRSqlQuery&) = delete;

    // Finalises any previous statement and prepares the text (which must outlive the statement:
    // literals, or the caller's string while it is prepared); the column names are hashed.
    void reset(sqlite3* database, const char* sql);
    void reset(sqlite3* database, const char* sql, bool) { reset(database, sql); }

    // Binds to ":" + name; nothing binds NULL. Names the statement lacks are ignored.
    void bind(const char* name, const std::optional<std::string>& text);
    void bind(const char* name, const char* text);
    void bind(const char* name, const void* bytes, size_t length);

    // One step: true when it gave a row. A finished statement ("done") is reset at once, which
    // makes the stored result 0: a write succeeded when lastResult() is 0 afterwards.
    bool execute();
    bool execute(bool) { return execute(); }
    bool step() { return execute(); }
    bool hasReachedEnd() const { return m_nLastResult != kRow; }
    // Rewinds the statement; the bindings stay.
    void resetQuery();
    int lastResult() const { return m_nLastResult; }
    bool succeeded() const { return m_nLastResult == 0; }
    // One write: a step, then a reset; true when it succeeded.
    bool executeWrite();
    bool isPrepared() const { return m_pStatement != nullptr; }

    // The current row's value of the named column; a name the statement does not have reads
    // as NULL: no text, 0, false, an empty blob.
    std::optional<std::string> getText(std::string_view column) const;
    int getInt(std::string_view column) const;
    int64_t getInt64(std::string_view column) const;
    bool getBool(std::string_view column) const { return getInt(column) != 0; }
    // The bytes stay valid until the next step or reset.
    void getBlob(std::string_view column, const void*& bytes, size_t& length) const;
    // The column's bytes, or nothing when it is NULL or empty.
    std::optional<VRData> getBlobData(std::string_view column) const;
    // True when the column is NULL (or not a column of the statement).
    bool isNull(std::string_view column) const;
    // Text as SQLite formats it with "%s": "(null)" for NULL.
    std::string getFormattedText(std::string_view column) const;

    void destroyQueryNow();
    // Finalises every statement still prepared on the connection (each one becomes unprepared:
    // its steps fail and its reads are NULL until a reset prepares it again), so that sqlite3_close
    // succeeds. Returns how many there were.
    static int finalizeAll(sqlite3* database);

    // Runs one statement that takes no parameters and gives no rows; the SQLite result code
    // (0 on success).
    static int executeOnce(sqlite3* database, const char* sql);
    // SQLite's message for the last prepare or step that failed, on any statement ("database is
    // locked", "database or disk is full"): the reason for a caller that only learns that a
    // service's read or write failed (the connection's own message is overwritten by the rollback
    // that follows).
    static std::string lastFailure();

    static constexpr int kRow = 100;
    static constexpr int kDone = 101;

private:
    int columnIndex(std::string_view column) const;
    // The index of ":" + name, 0 when the statement has no such parameter (or none at all).
    int parameterIndex(const char* name) const;

    int m_nLastResult = 0;                       // result of the last step; 0 after a reset
    sqlite3* m_pDatabase = nullptr;              // borrowed: the facade owns the connection
    sqlite3_stmt* m_pStatement = nullptr;        // owned; null when unprepared
    const char* m_pSql = nullptr;                // borrowed text of the statement
    std::vector<VRSdbmHashedString> m_columns;  // hashed result column names, in column order
    std::string m_sPrepareFailure;               // SQLite's message when the prepare failed, else ""
};
