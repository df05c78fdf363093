// The shared layout threads: a queue and up to two detached threads that take from it and end
// when it is empty (more while some finish work told to stop). At the process's end the queue is
// dropped and the work running is told to stop, as a page left tells it (every budget spent, every
// task's flag set, which its decoders watch too); it is waited for a second at most, before the
// statics it touches (the fonts', the layout engine's) are destroyed.
#include "ui/web/PageLayoutRunner.h"

#include "files/StandardOutput.h"

#include "ui/Font.h"
#include "ui/web/PageLayoutBudget.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::ui {

namespace {

// How long the process's end waits for the layouts running then to stop. A layout stops at its
// next allocation or step, in microseconds, and unwinds what it made in some milliseconds.
constexpr auto kExitWait = std::chrono::seconds(1);

class ThreadLayoutRunner final : public PageLayoutRunner {
public:
    void start(std::function<void()> work) override { startStoppable(std::move(work), nullptr); }

    void startStoppable(std::function<void()> work, std::shared_ptr<std::atomic<bool>> stop) override
    {
        std::call_once(m_exitHook, [] {
            // The statics the work touches are made before the hook is set, so that they are
            // destroyed after it has run.
            Font::hasFallbackFace();
            on_exit([](int status, void*) { static_cast<ThreadLayoutRunner&>(*shared()).close(status); }, nullptr);
        });
        std::unique_lock lock(m_mutex);
        if (m_bClosed) {
            lock.unlock();
            return;  // the work goes here, unrun
        }
        m_queue.push_back({std::move(work), std::move(stop)});
        // Threads running work told to stop serve the queue no more once it ends, and hold no place.
        const int abandoned = abandonedLocked();
        const int serving = m_nThreads - abandoned;
        if (serving >= kThreads || serving >= static_cast<int>(m_queue.size()) + m_nBusy - abandoned ||
            m_nThreads >= kThreads + kSpareThreads)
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
        // Layouts run at the priority of the thread that started them: a page is judged by its
        // own processor time, so a smaller share of a processor only shows it later, and a lower
        // priority left it a tenth of a core beside a single busy program. The frame's thread,
        // asleep for most of each frame, gets a processor first when it wakes; as batch work, a
        // layout thread that wakes never takes a processor from a thread running.
        const sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
        std::unique_lock lock(m_mutex);
        while (!m_queue.empty()) {
            Item item = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_nBusy;
            // The running list shares the flag: the work may hold its last other owner, and
            // dropping the work (below) must not free what abandonedLocked() reads.
            const auto running = m_running.insert(m_running.end(), std::move(item.stop));
            lock.unlock();
            item.work();
            item.work = nullptr;  // what it held goes here, off the frame's thread
            lock.lock();
            m_running.erase(running);
            --m_nBusy;
            // A thread started beside one whose work was told to stop: of those serving once
            // that work ends, one too many.
            if (m_nThreads - abandonedLocked() > kThreads)
                break;
        }
        --m_nThreads;
        m_idle.notify_all();
    }

    // The threads whose work was told to stop while it runs.
    int abandonedLocked() const
    {
        return static_cast<int>(std::count_if(m_running.begin(), m_running.end(), [](const StopFlag& stop) {
            return stop != nullptr && stop->load(std::memory_order_relaxed);
        }));
    }

    // The process ends with that status: nothing more runs, the work running is told to stop (its
    // budget spent and its task's flag set, the one every stage of a task watches: its layout's
    // budget and its pictures' decoders alike) and waited for. Left running, it would go on into the statics the process's end destroys
    // next and could crash the process as it ends; work that does not stop within the wait (none
    // of the layouts', which stop at their next step) ends with the process, which then ends at
    // once, its statics left as they are.
    void close(int status)
    {
        PageLayoutBudget::stopAll();
        std::deque<Item> dropped;
        std::unique_lock lock(m_mutex);
        m_bClosed = true;
        dropped.swap(m_queue);
        for (const StopFlag& stop : m_running)
            if (stop != nullptr)
                stop->store(true);
        if (m_idle.wait_for(lock, kExitWait, [this] { return m_nBusy == 0; }))
            return;
        std::fprintf(stderr, "web: a page's layout did not stop; exiting without it\n");
        endProcessAtOnce(status);
    }

    std::once_flag m_exitHook;
    std::mutex m_mutex;  // guards everything below
    std::condition_variable m_idle;  // a thread ended
    bool m_bClosed = false;
    using StopFlag = std::shared_ptr<std::atomic<bool>>;
    struct Item {
        std::function<void()> work;
        StopFlag stop;  // shared with the work's task; null for work that cannot be told to stop
    };
    std::deque<Item> m_queue;
    std::list<StopFlag> m_running;  // the stop flags of the work running, one a busy thread
    int m_nThreads = 0;  // threads started and not ended
    int m_nBusy = 0;     // of them, those running a work
};

} // namespace

std::shared_ptr<PageLayoutRunner> PageLayoutRunner::shared()
{
    // Never destroyed: detached threads may still be serving when the process ends, and views
    // destroyed by the statics' destructors still hand their layouts over.
    static const auto* const s_pShared = new std::shared_ptr<PageLayoutRunner>(std::make_shared<ThreadLayoutRunner>());
    return *s_pShared;
}

} // namespace platform::ui
