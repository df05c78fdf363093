// The offline store's bounded wait for another program's hold.
#include "Kernel/Sql/VRSqlBusyWait.h"

#include "kvstore/HoldWait.h"
#include "runloop/RunLoop.h"

#include <sqlite3.h>

#include <limits>

namespace {

struct WaitState {
    int64_t m_nGaveUpAt = std::numeric_limits<int64_t>::min() / 2;  // main-loop ms of the last wait given up
};

WaitState g_state;  // main thread only

} // namespace

void VRSqlBusyWait::install(sqlite3* database)
{
    g_state = WaitState();
    sqlite3_busy_handler(database, &VRSqlBusyWait::onBusy, &g_state);
}

int VRSqlBusyWait::onBusy(void* state, int tries)
{
    // The frame thread never waits for a hold (HoldWait): the statement fails busy at once.
    if (platform::HoldWait::isFrameThread())
        return 0;
    auto& wait = *static_cast<WaitState*>(state);
    const int64_t now = platform::RunLoop::main().clock().monotonicMillis();
    if (tries == 0 && now - wait.m_nGaveUpAt < kWaitMillis) {
        wait.m_nGaveUpAt = now;  // still held: the statements behind this one fail at once too
        return 0;
    }
    // The time waited is counted from the sleeps, as SQLite's own busy timeout counts it.
    int waited = 0;
    for (int i = 0; i < tries; ++i)
        waited += platform::HoldWait::delayBefore(i);
    const int left = kWaitMillis - waited;
    if (left <= 0) {
        wait.m_nGaveUpAt = now;
        return 0;
    }
    sqlite3_sleep(platform::HoldWait::delayBefore(tries) < left ? platform::HoldWait::delayBefore(tries) : left);
    return 1;
}
