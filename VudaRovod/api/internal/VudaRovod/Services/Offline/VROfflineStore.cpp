// The offline store's shared helpers.
#include "Services/Offline/VROfflineStore.h"

#include "VudaRovod.h"

#include "Kernel/Sql/VRSqlQuery.h"

#include "runloop/RunLoop.h"

namespace VROfflineStore {

// Thin helpers that ask the facade for the connection on every call and keep no state of their
// own.
sqlite3* database()
{
    return VudaRovod::getOfflineDatabaseHandle();
}

int64_t nowSeconds()
{
    // Integer division drops the fraction: 1,999,999 microseconds give 1.
    return platform::RunLoop::main().clock().wallMicros() / 1'000'000;
}

std::string decimal(int64_t value)
{
    return std::to_string(value);
}

bool run(const char* sql)
{
    // Zero is SQLite's success code.
    return VRSqlQuery::executeOnce(database(), sql) == 0;
}

bool tableExists(const char* name)
{
    VRSqlQuery query(database(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name = :name");
    query.bind("name", name);
    const bool found = query.execute();
    query.resetQuery();
    return found;
}

bool columnExists(const char* table, const char* column)
{
    VRSqlQuery query(database(), "SELECT name FROM pragma_table_info(:table) WHERE name = :column");
    query.bind("table", table);
    query.bind("column", column);
    const bool found = query.execute();
    query.resetQuery();
    return found;
}

} // namespace VROfflineStore
