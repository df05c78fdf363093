// The shared layout threads: a queue and up to two detached threads that take from it and end
// when it is empty, so no thread lingers (nor is joined) at the process's end.
#include "ui/web/PageLayoutRunner.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::ui {

namespace {

class ThreadLayoutRunner final : public PageLayoutRunner {
public:
    void start(std::function<void()> work) override
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
        if (m_nThreads >= kThreads || m_nThreads >= static_cast<int>(m_queue.size()) + m_nBusy)
            return;
        try {
            std::thread([this] { serve(); }).detach();
            ++m_nThreads;
        } catch (const std::system_error& e) {
            // The threads that run take the work; with none, the next start tries again.
            std::fprintf(stderr, "web: no thread to lay pages out on: %s\n", e.what());
        }
    }

private:
    void serve()
    {
        // Layouts give way to the frame's thread on a machine with few cores.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        std::unique_lock lock(m_mutex);
        while (!m_queue.empty()) {
            std::function<void()> work = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_nBusy;
            lock.unlock();
            work();
            work = nullptr;  // what it held goes here, off the frame's thread
            lock.lock();
            --m_nBusy;
        }
        --m_nThreads;
    }

    std::mutex m_mutex;  // guards everything below
    std::deque<std::function<void()>> m_queue;
    int m_nThreads = 0;  // threads started and not ended
    int m_nBusy = 0;     // of them, those running a work
};

} // namespace

std::shared_ptr<PageLayoutRunner> PageLayoutRunner::shared()
{
    // Never destroyed: detached threads may still be serving when the process ends.
    static ThreadLayoutRunner* const s_pRunner = new ThreadLayoutRunner();
    static const std::shared_ptr<PageLayoutRunner> s_shared(s_pRunner, [](PageLayoutRunner*) {});
    return s_shared;
}

} // namespace platform::ui
