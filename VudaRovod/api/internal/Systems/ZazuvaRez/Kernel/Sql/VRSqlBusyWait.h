// How the offline store waits for another program that holds its file (a second copy of the game,
// the sqlite3 tool): each statement waits up to 2 s, as the keychain and the saved data do, and
// then fails as busy. A hold that outlasted a whole wait makes the statements that meet it again
// within the next 2 s fail at once, so that a store that stays held costs one wait and not one
// per statement: starting the client runs dozens of them, all on the main thread. On the game's
// frame thread nothing waits (kvstore/HoldWait.h): a statement there that meets a hold fails at once.
#pragma once

#include <cstdint>

struct sqlite3;

class VRSqlBusyWait {
public:
    static constexpr int kWaitMillis = 2000;

    // Makes the connection wait this way; the quiet between holds is timed on the main run loop's
    // clock. One store is open at a time: installing starts afresh.
    static void install(sqlite3* database);

private:
    // SQLite's busy handler: nonzero to try again after a sleep, 0 to give up.
    static int onBusy(void* state, int tries);
};
