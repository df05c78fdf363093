// A page's layout on a runner's thread, and its way back to the loop that asked for it.
#include "ui/web/PageLayoutTask.h"

#include "runloop/RunLoop.h"
#include "ui/web/PageLayoutRunner.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>

namespace platform::ui {

namespace {

// The way into one run loop from the layout threads, closed when the loop goes: the loop keeps
// the closing guard among its attachments (destroyed first of all when it goes), the threads
// keep the mailbox.
class LayoutMailbox {
public:
    explicit LayoutMailbox(RunLoop& loop) : m_pLoop(&loop) {}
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
    std::shared_ptr<LayoutMailbox> pMailbox;
    ~MailboxGuard() { pMailbox->close(); }
};

std::shared_ptr<LayoutMailbox> mailboxOf(RunLoop& loop)
{
    static const char s_key = 0;
    if (auto* guard = static_cast<MailboxGuard*>(loop.attachment(&s_key)))
        return guard->pMailbox;
    auto guard = std::make_shared<MailboxGuard>();
    guard->pMailbox = std::make_shared<LayoutMailbox>(loop);
    std::shared_ptr<LayoutMailbox> mailbox = guard->pMailbox;
    loop.attach(&s_key, std::move(guard));
    return mailbox;
}

// Tasks counted as running, for awaitAll().
std::mutex s_countMutex;
std::condition_variable s_countChanged;
int s_nRunning = 0;

} // namespace

struct PageLayoutTask::Shared {
    std::mutex m_mutex;  // guards the flags and the result
    bool m_bDropped = false;
    bool m_bCounted = true;  // in s_nRunning
    std::optional<PageLayoutResult> m_result;  // finished, its call not run yet
    std::shared_ptr<PageLayoutRunner> m_pRunner;
    std::shared_ptr<LayoutMailbox> m_pMailbox;
    Done m_done;  // called on the loop's thread only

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

PageLayoutTask::PageLayoutTask(std::shared_ptr<PageLayoutRunner> runner, PageLayoutRequest request, Done done)
    : m_pShared(std::make_shared<Shared>())
{
    m_pShared->m_pRunner = std::move(runner);
    m_pShared->m_pMailbox = mailboxOf(RunLoop::current());
    m_pShared->m_done = std::move(done);
    {
        std::lock_guard lock(s_countMutex);
        ++s_nRunning;
    }
    m_pShared->m_pRunner->start([shared = m_pShared, request = std::move(request)]() mutable {
        {
            std::lock_guard lock(shared->m_mutex);
            if (shared->m_bDropped)
                return;
        }
        PageLayoutResult result = layOut(std::move(request));
        std::optional<PageLayoutResult> unwanted;
        std::lock_guard lock(shared->m_mutex);
        if (shared->m_bDropped) {
            unwanted = std::move(result);
        } else {
            shared->m_result = std::move(result);
            const bool bPosted = shared->m_pMailbox->post([shared] {
                PageLayoutResult delivered;
                {
                    std::lock_guard held(shared->m_mutex);
                    if (shared->m_bDropped || !shared->m_result)
                        return;
                    delivered = std::move(*shared->m_result);
                    shared->m_result.reset();
                }
                // May destroy the task (and so drop it): the shared state lives on in this call.
                shared->m_done(std::move(delivered));
            });
            if (!bPosted)
                unwanted = std::move(shared->m_result);
        }
        shared->uncountLocked();
        // An unwanted layout is destroyed here, after the lock, on this thread.
    });
}

PageLayoutTask::~PageLayoutTask()
{
    std::optional<PageLayoutResult> unwanted;
    {
        std::lock_guard lock(m_pShared->m_mutex);
        m_pShared->m_bDropped = true;
        m_pShared->uncountLocked();
        unwanted = std::move(m_pShared->m_result);
        m_pShared->m_result.reset();
    }
    // A finished layout nobody will draw is destroyed off this thread too.
    if (unwanted)
        discard(std::move(unwanted->layout));
}

void PageLayoutTask::discard(std::unique_ptr<PageLayout> layout)
{
    if (layout != nullptr)
        PageLayoutRunner::shared()->start([gone = std::shared_ptr<PageLayout>(std::move(layout))] {});
}

bool PageLayoutTask::isLost() const
{
    return !m_pShared->m_pMailbox->isOpen();
}

bool PageLayoutTask::awaitAll(int64_t maxMicros)
{
    std::unique_lock lock(s_countMutex);
    return s_countChanged.wait_for(lock, std::chrono::microseconds(std::max<int64_t>(0, maxMicros)),
                                   [] { return s_nRunning == 0; });
}

int PageLayoutTask::running()
{
    std::lock_guard lock(s_countMutex);
    return s_nRunning;
}

PageLayoutResult PageLayoutTask::layOut(PageLayoutRequest request)
{
    // The pictures known and those asked for beyond them: the layout's alone, read by its
    // drawing later on the asking thread.
    struct Pictures {
        std::map<std::string, Ref<Image>> known;
        std::set<std::string> missing;
    };
    auto pictures = std::make_shared<Pictures>();
    pictures->known = std::move(request.images);
    PageLayoutResult result;
    result.layout = std::make_unique<PageLayout>([pictures](const std::string& url) {
        if (const auto it = pictures->known.find(url); it != pictures->known.end())
            return it->second;
        pictures->missing.insert(url);
        return Ref<Image>();
    });
    result.layout->layout(request.html, request.baseUrl, request.width, request.viewportHeight);
    result.missingImages.assign(pictures->missing.begin(), pictures->missing.end());
    return result;
}

} // namespace platform::ui
