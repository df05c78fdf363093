// The engine thread wrapper: start, loop on a semaphore or a period, and a clean stop.
#include "Thread.h"

#include "Global.h"

#include <cstring>

namespace ZVON {

// Runs a piece of work on its own thread, round after round, until it is closed. initThread stores
// the settings, starts the loop in callback and waits until it is up; wakeupThread posts the
// semaphore the loop waits on; closeThread raises the stop flag, wakes the loop and joins it.
// After a close the object can be started again. A subclass that overrides threadFunc has to call
// closeThread before its own part is destroyed, because this destructor runs after that.
Thread::~Thread()
{
    closeThread();
}

ZVON_RESULT Thread::initThread(const char* name, Callback callback, void* param,
                               ZVON_THREAD_PRIORITY priority, void* stack, int stackSize,
                               bool withSemaphore, unsigned int periodMs)
{
    if (priority < ZVON_THREAD_PRIORITY_VERY_LOW || priority > ZVON_THREAD_PRIORITY_CRITICAL) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_pThread) {
        return ZVON_ERR_ALREADY_INITIALISED;
    }
    m_pfnCallback = callback;
    m_pParam = param;
    m_nPeriodMs = periodMs;
    // Both flags are reset before the thread exists: a leftover running flag would end the wait
    // below too early, and a leftover stop flag would end the loop before its first round.
    m_bRunning.store(false);
    m_bStopping.store(false);
    if (withSemaphore) {
        if (ZVON_RESULT r = ZVON_OS_Semaphore_Create(&m_pWakeSem); r != ZVON_OK) {
            return r;
        }
    }
    const char* shown = name ? name : "?????";
    std::strncpy(m_sName, shown, sizeof m_sName - 1);
    // strncpy writes no terminator when the name fills the space, so names are cut to 255
    // characters and ended here.
    m_sName[sizeof m_sName - 1] = '\0';

    ZVON_RESULT r = ZVON_OS_Thread_Create(m_sName, &Thread::callback, this, priority, stack, stackSize,
                                          &m_pThread);
    if (r != ZVON_OK) {
        ZVON_OS_Semaphore_Free(m_pWakeSem);
        m_pWakeSem = nullptr;
        return r;
    }
    while (!m_bRunning.load(std::memory_order_acquire)) {
        ZVON_OS_Time_Sleep(1);
    }
    return ZVON_OK;
}

void* Thread::callback(void* self)
{
    auto* thread = static_cast<Thread*>(self);
    int slot = 0;
    memPool().getCurrentThreadID(0, &slot);
    thread->m_bRunning.store(true, std::memory_order_release);
    while (!thread->m_bStopping.load(std::memory_order_acquire)) {
        if (thread->m_pWakeSem) {
            ZVON_OS_Semaphore_Wait(thread->m_pWakeSem);
            // closeThread also posts the semaphore, so a wake may mean stop rather than work.
            if (thread->m_bStopping.load(std::memory_order_acquire)) {
                break;
            }
        }
        if (thread->m_pfnCallback) {
            thread->m_pfnCallback(thread->m_pParam);
        } else {
            thread->threadFunc();
        }
        // The sleep is not cut short by a close, so closeThread can wait for a whole period on top
        // of the current round.
        if (thread->m_nPeriodMs) {
            ZVON_OS_Time_Sleep(thread->m_nPeriodMs);
        }
    }
    unsigned int id = 0;
    ZVON_OS_Thread_GetCurrentID(&id);
    memPool().releaseThreadSlot(id);
    return nullptr;
}

ZVON_RESULT Thread::closeThread()
{
    if (!m_pThread) {
        return ZVON_OK;
    }
    // The flag must be set before the signal; a thread woken first could miss it and go back to
    // waiting.
    m_bStopping.store(true, std::memory_order_release);
    if (m_pWakeSem) {
        ZVON_OS_Semaphore_Signal(m_pWakeSem);
    }
    // Joining (not just waiting for a signal) guarantees the thread no longer touches this
    // object or its semaphore when they go.
    ZVON_RESULT r = ZVON_OS_Thread_Destroy(m_pThread);
    m_pThread = nullptr;
    m_bRunning.store(false, std::memory_order_release);
    if (m_pWakeSem) {
        ZVON_OS_Semaphore_Free(m_pWakeSem);
        m_pWakeSem = nullptr;
    }
    return r;
}

ZVON_RESULT Thread::wakeupThread(bool wakeAll)
{
    if (!m_pWakeSem) {
        return ZVON_OK;
    }
    return ZVON_OS_Semaphore_Signal(m_pWakeSem, wakeAll);
}

} // namespace ZVON
