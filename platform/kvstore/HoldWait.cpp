// HoldWait: SQLite's busy handler, with the connection's time to wait in its argument.
#include "kvstore/HoldWait.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace platform::HoldWait {

namespace {

std::atomic<std::thread::id> g_frameThread{}; // no thread's id: no frame thread

// The handler's argument: the time to wait in ms, doubled, plus 1 when the frame thread waits too.
void* argumentOf(int nMillis, Where where)
{
    const intptr_t nWait = std::max(nMillis, 0);
    return reinterpret_cast<void*>(nWait * 2 + (where == Where::EVEN_ON_THE_FRAME_THREAD ? 1 : 0));
}

// SQLite's busy handler: nonzero to try again after a sleep, 0 to fail as busy.
int onBusy(void* pArgument, int nTries)
{
    const auto nArgument = reinterpret_cast<intptr_t>(pArgument);
    if ((nArgument & 1) == 0 && isFrameThread())
        return 0;
    // The time waited is counted from the sleeps, as SQLite's own busy timeout counts it.
    int64_t nWaited = 0;
    for (int i = 0; i < nTries; ++i)
        nWaited += delayBefore(i);
    const int64_t nLeft = nArgument / 2 - nWaited;
    if (nLeft <= 0)
        return 0;
    sqlite3_sleep(static_cast<int>(std::min<int64_t>(delayBefore(nTries), nLeft)));
    return 1;
}

} // namespace

int delayBefore(int nTries)
{
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kCount = static_cast<int>(sizeof kDelays / sizeof kDelays[0]);
    return nTries < kCount ? kDelays[nTries] : kDelays[kCount - 1];
}

void set(sqlite3* pDatabase, int nMillis, Where where)
{
    if (pDatabase != nullptr)
        sqlite3_busy_handler(pDatabase, &onBusy, argumentOf(nMillis, where));
}

bool isFrameThread()
{
    return g_frameThread.load() == std::this_thread::get_id();
}

FrameThread::FrameThread() : m_Previous(g_frameThread.exchange(std::this_thread::get_id())) {}

FrameThread::~FrameThread()
{
    g_frameThread.store(m_Previous);
}

} // namespace platform::HoldWait
