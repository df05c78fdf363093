// A thread that owns a run loop and runs it until stopped, for work that must leave the main thread.
#pragma once

#include "runloop/RunLoop.h"

#include <string>
#include <thread>

namespace platform {

class LoopThread {
public:
    // Starts the thread and returns once its loop exists. The name (up to 15 characters shown)
    // labels the thread for debuggers; the clock is borrowed.
    explicit LoopThread(const std::string& name, Clock& clock = SystemClock::instance());
    // Stops the loop and joins the thread; calls still queued are dropped.
    ~LoopThread();
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;

    RunLoop& loop() const { return *m_pLoop; }
    // Stops the loop and joins the thread. Idempotent; not from the thread itself.
    void stop();

private:
    RunLoop* m_pLoop = nullptr;  // owned by the thread, alive until it ends
    std::thread m_thread;
};

} // namespace platform
