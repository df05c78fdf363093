// A page's work on a runner's thread, and its way back to the loop that asked for it.
#include "ui/web/PageTask.h"

#include "runloop/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform::ui {

namespace {

// The way into one run loop from the layout threads, closed when the loop goes: the loop keeps
// the closing guard among its attachments (destroyed first of all when it goes), the threads
// keep the mailbox.
class TaskMailbox {
public:
    explicit TaskMailbox(RunLoop& loop) : m_pLoop(&loop) {}
    // False when the loop has gone (the call is then dropped here).
    bool post(RunLoop::Callback call)
    {
        std::lock_guard lock(m_mutex);
        if (m_pLoop == nullptr)
            return false;
        m_pLoop->post(std::move(call));
        return true;
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_pLoop = nullptr;
    }
    bool isOpen() const
    {
        std::lock_guard lock(m_mutex);
        return m_pLoop != nullptr;
    }

private:
    mutable std::mutex m_mutex;
    RunLoop* m_pLoop;  // borrowed while open
};

struct MailboxGuard {
    std::shared_ptr<TaskMailbox> pMailbox;
    ~MailboxGuard() { pMailbox->close(); }
};

std::shared_ptr<TaskMailbox> mailboxOf(RunLoop& loop)
{
    static const char s_key = 0;
    if (auto* guard = static_cast<MailboxGuard*>(loop.attachment(&s_key)))
        return guard->pMailbox;
    auto guard = std::make_shared<MailboxGuard>();
    guard->pMailbox = std::make_shared<TaskMailbox>(loop);
    std::shared_ptr<TaskMailbox> mailbox = guard->pMailbox;
    loop.attach(&s_key, std::move(guard));
    return mailbox;
}

// Tasks counted as running, for PageTask::awaitAll().
std::mutex s_countMutex;
std::condition_variable s_countChanged;
int s_nRunning = 0;
PageTask::AwaitTally s_awaitTally;  // guarded by s_countMutex

thread_local const std::atomic<bool>* t_pStop = nullptr;

} // namespace

struct PageTask::Shared {
    // Set once the task is dropped (or the process ends), read by its work and by the runner,
    // which shares it: the runner may look at it after the work and this state are gone.
    const std::shared_ptr<std::atomic<bool>> m_pStop = std::make_shared<std::atomic<bool>>(false);
    std::mutex m_mutex;  // guards everything below
    bool m_bDropped = false;
    bool m_bCounted = true;  // in s_nRunning
    HandOver m_handOver;     // made, its call not run yet
    std::shared_ptr<TaskMailbox> m_pMailbox;

    void uncountLocked()
    {
        if (!m_bCounted)
            return;
        m_bCounted = false;
        std::lock_guard lock(s_countMutex);
        --s_nRunning;
        s_countChanged.notify_all();
    }
};

PageTask::PageTask(std::shared_ptr<PageLayoutRunner> runner, Work work) : m_pShared(std::make_shared<Shared>())
{
    m_pShared->m_pMailbox = mailboxOf(RunLoop::current());
    {
        std::lock_guard lock(s_countMutex);
        ++s_nRunning;
    }
    std::shared_ptr<std::atomic<bool>> stop = m_pShared->m_pStop;
    runner->startStoppable([shared = m_pShared, work = std::move(work)] {
        {
            std::lock_guard lock(shared->m_mutex);
            if (shared->m_bDropped)
                return;
        }
        t_pStop = shared->m_pStop.get();
        HandOver made = work();
        t_pStop = nullptr;
        HandOver unwanted;
        std::lock_guard lock(shared->m_mutex);
        if (shared->m_bDropped) {
            unwanted = std::move(made);
        } else {
            shared->m_handOver = std::move(made);
            const bool bPosted = shared->m_pMailbox->post([shared] {
                HandOver handOver;
                {
                    std::lock_guard held(shared->m_mutex);
                    if (shared->m_bDropped)
                        return;
                    handOver = std::move(shared->m_handOver);
                    shared->m_handOver = nullptr;
                }
                // May destroy the task (and so drop it): the shared state lives on in this call.
                if (handOver)
                    handOver();
            });
            if (!bPosted) {
                unwanted = std::move(shared->m_handOver);
                shared->m_handOver = nullptr;
            }
        }
        shared->uncountLocked();
        // What nobody wants goes here, after the lock, on this thread.
    }, std::move(stop));
}

PageTask::~PageTask()
{
    HandOver unwanted;
    {
        std::lock_guard lock(m_pShared->m_mutex);
        m_pShared->m_bDropped = true;
        m_pShared->m_pStop->store(true);
        m_pShared->uncountLocked();
        unwanted = std::move(m_pShared->m_handOver);
        m_pShared->m_handOver = nullptr;
    }
    // A result made and not taken is thrown away off this thread too.
    if (unwanted)
        PageLayoutRunner::shared()->start([gone = std::move(unwanted)] {});
}

bool PageTask::isLost() const
{
    return !m_pShared->m_pMailbox->isOpen();
}

const std::atomic<bool>* PageTask::currentStop()
{
    return t_pStop;
}

bool PageTask::awaitAll(int64_t maxMicros)
{
    std::unique_lock lock(s_countMutex);
    const int64_t asked = std::max<int64_t>(0, maxMicros);
    ++s_awaitTally.calls;
    s_awaitTally.askedMicros += static_cast<uint64_t>(asked);
    return s_countChanged.wait_for(lock, std::chrono::microseconds(asked), [] { return s_nRunning == 0; });
}

PageTask::AwaitTally PageTask::awaitTally()
{
    std::lock_guard lock(s_countMutex);
    return s_awaitTally;
}

} // namespace platform::ui
