// What every service's part of the offline store shares: the facade's connection, "now" in the
// store's terms, one-off statements and the table versions.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace VROfflineStore {

// The facade's connection, or null while there is no usable store.
sqlite3* database();
// Whole Unix seconds of the main loop's wall clock.
int64_t nowSeconds();
// Decimal text of a number, as the statements bind it.
std::string decimal(int64_t value);
// Runs a statement without parameters or rows; true when it succeeded. Failures are expected
// (a column that exists, a table that does not) and are not reported.
bool run(const char* sql);
// True when the store has a table of that name.
bool tableExists(const char* name);
// Whether the table has a column of that name (false for a missing table).
bool columnExists(const char* table, const char* column);

} // namespace VROfflineStore
