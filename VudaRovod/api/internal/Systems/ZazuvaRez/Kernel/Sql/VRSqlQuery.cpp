// The offline store's statement wrapper over SQLite's C interface.
#include "Kernel/Sql/VRSqlQuery.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// The statements prepared now, over every connection. Never destroyed: statements held in
// static objects finalise themselves while the program exits, in any order.
struct PreparedStatements {
    // Guards the set as well as the message. It is not recursive, so code holding it must not call
    // noteFailure or destroyQueryNow.
    std::mutex mutex;
    // Holds a query from a successful prepare until its statement is finalised. Plain addresses
    // work as keys because a VRSqlQuery can be neither copied nor moved.
    std::unordered_set<VRSqlQuery*> queries;
    std::string lastFailure;  // guarded by mutex
};

PreparedStatements& prepared()
{
    static PreparedStatements* s_pPrepared = new PreparedStatements;
    return *s_pPrepared;
}

// Copies the text under the lock, so a message owned by SQLite only has to last for this call.
void noteFailure(const char* message)
{
    PreparedStatements& all = prepared();
    const std::lock_guard<std::mutex> lock(all.mutex);
    all.lastFailure = message;
}

} // namespace

// Ends either prepared and listed in the registry, or unprepared, with m_pDatabase and
// m_sPrepareFailure left for execute to explain why.
void VRSqlQuery::reset(sqlite3* database, const char* sql)
{
    // Must come first: it needs the old m_pStatement to finalise and unlist it, and it clears
    // m_pDatabase and m_pSql, which are set anew below.
    destroyQueryNow();
    m_pDatabase = database;
    m_pSql = sql;
    m_nLastResult = 0;
    m_columns.clear();
    m_sPrepareFailure.clear();
    if (database == nullptr || sql == nullptr)
        return;
    sqlite3_stmt* statement = nullptr;
    // The length counts the terminating zero, which spares SQLite a copy of the text. The tail
    // pointer is null, so only the first statement in the text is compiled.
    if (sqlite3_prepare_v2(database, sql, static_cast<int>(std::strlen(sql)) + 1, &statement, nullptr) != SQLITE_OK) {
        // Copied at once, because a later call on the connection may overwrite SQLite's message.
        m_sPrepareFailure = sqlite3_errmsg(database);
        noteFailure(m_sPrepareFailure.c_str());
        sqlite3_finalize(statement);
        return;
    }
    m_pStatement = statement;
    if (statement == nullptr)
        return;  // only white space or a comment
    {
        PreparedStatements& all = prepared();
        const std::lock_guard<std::mutex> lock(all.mutex);
        all.queries.insert(this);
    }
    const int count = sqlite3_column_count(statement);
    m_columns.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_columns.emplace_back(sqlite3_column_name(statement, i));
}

// For "id" this looks up ":id", since SQLite counts the colon as part of the name. Real indexes
// start at 1, which leaves 0 free to mean "not found".
int VRSqlQuery::parameterIndex(const char* name) const
{
    if (m_pStatement == nullptr)
        return 0;
    const std::string parameter = std::string(":") + name;
    return sqlite3_bind_parameter_index(m_pStatement, parameter.c_str());
}

// Bind before the first step or after a reset: SQLite refuses new bindings while the statement
// stands on a row.
void VRSqlQuery::bind(const char* name, const std::optional<std::string>& text)
{
    const int index = parameterIndex(name);
    if (index == 0)
        return;
    if (text)
        sqlite3_bind_text(m_pStatement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(m_pStatement, index);
}

void VRSqlQuery::bind(const char* name, const char* text)
{
    // The null check comes first because building a std::string from a null pointer is undefined.
    bind(name, text != nullptr ? std::optional<std::string>(text) : std::nullopt);
}

void VRSqlQuery::bind(const char* name, const void* bytes, size_t length)
{
    const int index = parameterIndex(name);
    if (index == 0)
        return;
    // A null pointer binds NULL, while a non-null one with length 0 binds an empty blob.
    if (bytes == nullptr)
        sqlite3_bind_null(m_pStatement, index);
    else
        sqlite3_bind_blob64(m_pStatement, index, bytes, length, SQLITE_TRANSIENT);
}

bool VRSqlQuery::execute()
{
    if (m_pStatement == nullptr) {
        // The reason a statement never became usable: the store was closed, or held by another
        // program (or unreadable) when the statement was prepared.
        noteFailure(m_pDatabase == nullptr ? "the store is not open"
                    : m_sPrepareFailure.empty() ? "the statement could not be prepared"
                                                : m_sPrepareFailure.c_str());
        // No step ran, but the code must be nonzero or succeeded() would report success.
        m_nLastResult = SQLITE_MISUSE;
        return false;
    }
    m_nLastResult = sqlite3_step(m_pStatement);
    // SQLITE_DONE (101) becomes 0 through resetQuery, so lastResult() is 100 on a row, 0 at the
    // end and SQLite's error code after a failure.
    if (m_nLastResult == SQLITE_DONE) {
        resetQuery();
    } else if (m_nLastResult != SQLITE_ROW) {
        // The message is read before the reset, which is itself a call on the connection.
        // resetQuery is not used here, as it would zero the result.
        noteFailure(sqlite3_errmsg(m_pDatabase));
        sqlite3_reset(m_pStatement);  // an error: leave the statement ready, keep the code
    }
    return m_nLastResult == SQLITE_ROW;
}

// A statement that gives a row counts as not written, since its result is 100 and not 0. The
// outcome is taken before resetQuery clears it; after a failure the code is gone, and lastFailure
// holds the reason.
bool VRSqlQuery::executeWrite()
{
    execute();
    const bool written = succeeded();
    resetQuery();
    return written;
}

void VRSqlQuery::resetQuery()
{
    if (m_pStatement != nullptr)
        sqlite3_reset(m_pStatement);
    // With the result at 0 the getters see no current row and return their empty values until a
    // step gives one.
    m_nLastResult = 0;
}

// Compares hashes in column order, so of two columns with the same name the first is read. With
// columns "id" and "name", asking for "name" gives 1 and asking for "age" gives 2.
int VRSqlQuery::columnIndex(std::string_view column) const
{
    const VRSdbmHashedString hashed(column);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i] == hashed)
            return static_cast<int>(i);
    }
    return static_cast<int>(m_columns.size());  // one past the last: SQLite reads it as NULL
}

std::optional<std::string> VRSqlQuery::getText(std::string_view column) const
{
    if (m_pStatement == nullptr || m_nLastResult != SQLITE_ROW)
        return std::nullopt;
    const int index = columnIndex(column);
    // The text is fetched before its length: this call may convert the value to UTF-8, and the
    // byte count must be that of the converted form.
    const unsigned char* text = sqlite3_column_text(m_pStatement, index);
    if (text == nullptr)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(m_pStatement, index)));
}

// Gives 0 for no current row, for NULL and for a stored 0; isNull tells the last from the other
// two.
int VRSqlQuery::getInt(std::string_view column) const
{
    if (m_pStatement == nullptr || m_nLastResult != SQLITE_ROW)
        return 0;
    return sqlite3_column_int(m_pStatement, columnIndex(column));
}

int64_t VRSqlQuery::getInt64(std::string_view column) const
{
    if (m_pStatement == nullptr || m_nLastResult != SQLITE_ROW)
        return 0;
    return sqlite3_column_int64(m_pStatement, columnIndex(column));
}

void VRSqlQuery::getBlob(std::string_view column, const void*& bytes, size_t& length) const
{
    bytes = nullptr;
    length = 0;
    if (m_pStatement == nullptr || m_nLastResult != SQLITE_ROW)
        return;
    const int index = columnIndex(column);
    // SQLite returns a null pointer for a zero-length blob too, so NULL and an empty blob both
    // come out as null and 0.
    bytes = sqlite3_column_blob(m_pStatement, index);
    length = bytes != nullptr ? static_cast<size_t>(sqlite3_column_bytes(m_pStatement, index)) : 0;
}

std::optional<VRData> VRSqlQuery::getBlobData(std::string_view column) const
{
    const void* bytes = nullptr;
    size_t length = 0;
    getBlob(column, bytes, length);
    if (length == 0)
        return std::nullopt;
    const auto* begin = static_cast<const uint8_t*>(bytes);
    // Copies the bytes, so the result outlives the next step, unlike the pointer from getBlob.
    return VRData(begin, begin + length);
}

bool VRSqlQuery::isNull(std::string_view column) const
{
    if (m_pStatement == nullptr || m_nLastResult != SQLITE_ROW)
        return true;
    return sqlite3_column_type(m_pStatement, columnIndex(column)) == SQLITE_NULL;
}

std::string VRSqlQuery::getFormattedText(std::string_view column) const
{
    return getText(column).value_or("(null)");
}

void VRSqlQuery::destroyQueryNow()
{
    if (m_pStatement != nullptr) {
        PreparedStatements& all = prepared();
        const std::lock_guard<std::mutex> lock(all.mutex);
        // Unlisting and finalising share one lock, so finalizeAll cannot find a listed query whose
        // statement is already gone.
        all.queries.erase(this);
        sqlite3_finalize(m_pStatement);
    }
    m_pStatement = nullptr;
    m_pDatabase = nullptr;
    m_pSql = nullptr;
}

// Clears each query field by field, because destroyQueryNow would lock the mutex already held
// here.
int VRSqlQuery::finalizeAll(sqlite3* database)
{
    if (database == nullptr)
        return 0;
    PreparedStatements& all = prepared();
    const std::lock_guard<std::mutex> lock(all.mutex);
    int finalized = 0;
    for (auto it = all.queries.begin(); it != all.queries.end();) {
        VRSqlQuery* query = *it;
        if (query->m_pDatabase != database) {
            ++it;
            continue;
        }
        it = all.queries.erase(it);
        sqlite3_finalize(query->m_pStatement);
        // The null handle keeps the query's destructor from finalising it a second time, and the
        // null connection makes execute report that the store is not open.
        query->m_pStatement = nullptr;
        query->m_pDatabase = nullptr;
        query->m_pSql = nullptr;
        query->m_nLastResult = 0;
        query->m_columns.clear();
        ++finalized;
    }
    return finalized;
}

// A success does not clear the message, so it means something only right after a failed call. It
// is returned as a copy because another failure may replace it once the lock is released.
std::string VRSqlQuery::lastFailure()
{
    PreparedStatements& all = prepared();
    const std::lock_guard<std::mutex> lock(all.mutex);
    return all.lastFailure;
}

int VRSqlQuery::executeOnce(sqlite3* database, const char* sql)
{
    VRSqlQuery query(database, sql);
    // The local query finalises its statement on return, after the result has been read.
    query.execute();
    return query.lastResult();
}
