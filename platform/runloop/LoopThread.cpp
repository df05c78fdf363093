// The loop thread.
#include "runloop/LoopThread.h"

#include <pthread.h>

#include <cassert>
#include <future>

namespace platform {

// Runs a RunLoop that lives on the new thread's own stack. The constructor waits on a promise for
// its address, and stop() ends run() before joining, after which the pointer is dead.
LoopThread::LoopThread(const std::string& name, Clock& clock)
{
    std::promise<RunLoop*> ready;
    std::future<RunLoop*> loop = ready.get_future();
    m_thread = std::thread([&ready, &clock, name] {
        // Linux refuses thread names longer than 15 characters.
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        RunLoop own(clock);
        ready.set_value(&own);  // the constructor's locals are not touched after this
        own.run();
    });
    m_pLoop = loop.get();
}

LoopThread::~LoopThread()
{
    stop();
}

void LoopThread::stop()
{
    // A second stop() returns here, before touching the dead loop.
    if (!m_thread.joinable())
        return;
    assert(!m_pLoop->isCurrentThread() && "LoopThread.cpp: !m_pLoop->isCurrentThread()");
    m_pLoop->stop();
    m_thread.join();
}

} // namespace platform
