// A named engine thread that runs its work each time it is woken, or every period, until closed.
#pragma once

#include "ZvonOS.h"

#include <atomic>

namespace ZVON {

class Thread {
public:
    using Callback = void (*)(void* param);

    Thread() = default;
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread and returns once it runs. callback(param) is the work (null: the
    // virtual threadFunc). With withSemaphore the thread waits for wakeupThread between rounds;
    // periodMs > 0 sleeps that long after each round. Priority -2..3, else
    // ZVON_ERR_INVALID_PARAM with nothing started. The stack arguments are accepted and unused.
    ZVON_RESULT initThread(const char* name, Callback callback, void* param,
                           ZVON_THREAD_PRIORITY priority, void* stack, int stackSize,
                           bool withSemaphore, unsigned int periodMs);
    // Stops the loop, waits for the thread to leave it and frees its semaphore. Nothing to do
    // when not running.
    ZVON_RESULT closeThread();
    // Posts the wake semaphore (when there is one).
    ZVON_RESULT wakeupThread(bool wakeAll = false);

    bool isRunning() const { return m_bRunning.load(std::memory_order_acquire); }
    const char* getName() const { return m_sName; }
    ZVON_OS_THREAD* getHandle() const { return m_pThread; }

protected:
    // The work of a subclass that passes no callback.
    virtual ZVON_RESULT threadFunc() { return ZVON_OK; }

private:
    static void* callback(void* self);

    char m_sName[256] = {};
    ZVON_OS_THREAD* m_pThread = nullptr;       // owned
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bStopping{false};      // closeThread asked the loop to end
    void* m_pParam = nullptr;                  // borrowed; the callback's argument
    ZVON_OS_SEMAPHORE* m_pWakeSem = nullptr;   // owned; null unless asked for
    Callback m_pfnCallback = nullptr;
    unsigned int m_nPeriodMs = 0;              // 0: no sleep between rounds
};

} // namespace ZVON
