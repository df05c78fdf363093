// The run loop: a locked queue of posted calls, an ordered timer queue on the loop's clock and a
// poll() over the watched descriptors plus an eventfd that wakes the loop from other threads.
#include "runloop/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform {

// Runs posted calls, timers and descriptor callbacks on one thread, while other threads may add
// work under m_mutex and interrupt poll() through the eventfd. A pass, runPass(), takes the queued
// calls first, then the due timers, then polls for as long as nothing else is due; runLoopUntil()
// repeats passes until a stop, a deadline or idleness. Callbacks are taken out under the lock and
// called without it, so they may use the loop freely. Timers sit in two containers, by id and by
// due time, which must change together.
struct RunLoop::Posted {
    Callback m_call;
    bool m_bWaited = false;  // a caller blocks in perform() until m_bDone
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_bDone = false;
    bool m_bRan = false;

    void finish(bool ran)
    {
        if (!m_bWaited)
            return;
        // The waiter in perform() reads both flags under this mutex, so it cannot miss the
        // notification between its check and its sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bRan = ran;
        m_bDone = true;
        m_done.notify_all();
    }
};

namespace {

thread_local RunLoop* t_pCurrent = nullptr;          // borrowed
thread_local std::unique_ptr<RunLoop> t_pOwnedLoop;  // the loop current() made for this thread
std::atomic<RunLoop*> s_pInstalledMain{nullptr};     // borrowed; set by installMain()

// A due time `delay` (0 or more) after `from`, held at the end of time rather than wrapping.
int64_t dueAfter(int64_t from, int64_t delay)
{
    // Compares by subtraction because the sum itself could overflow: with from at INT64_MAX - 5
    // and a delay of 10, the result is INT64_MAX.
    return delay > INT64_MAX - from ? INT64_MAX : from + delay;
}

// Used for run deadlines, apart from the loop's own clock, so runFor() ends on time even when that
// clock stands still. For example, 2 s and 500,000,000 ns give 2,500,000.
int64_t realMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// The id of the next loop made, on any thread.
uint64_t nextLoopId()
{
    static std::atomic<uint64_t> s_nNext{1};
    return s_nNext++;
}

} // namespace

// On the main thread the current loop is always main(), so a loop made there stays a side loop.
RunLoop::RunLoop(Clock& clock) : RunLoop(clock, gettid(), !isMainThread()) {}

// Binds the loop to a thread that need not be the calling one. A loop becomes current only if the
// calling thread has none yet; a later one stays a side loop and current() keeps returning the
// first.
RunLoop::RunLoop(Clock& clock, pid_t thread, bool becomeCurrent)
    : m_pClock(&clock), m_nThread(thread), m_nWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_bIsThreadCurrent(false), m_nId(nextLoopId())
{
    // Without the eventfd no other thread could interrupt poll(), so the loop cannot work at all.
    if (m_nWakeFd < 0) {
        std::perror("RunLoop.cpp: eventfd");
        std::abort();
    }
    if (becomeCurrent && t_pCurrent == nullptr) {
        t_pCurrent = this;
        m_bIsThreadCurrent = true;
    }
}

RunLoop::~RunLoop()
{
    // Attachments go first, newest first, while the loop still works: they may cancel their timers
    // and watches here. Destroyed outside the lock, which their clean-up takes again.
    for (;;) {
        std::shared_ptr<void> last;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_attachments.empty())
                break;
            last = std::move(m_attachments.back().second);
            m_attachments.pop_back();
        }
        last.reset();
    }
    std::deque<std::shared_ptr<Posted>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_posted);
    }
    // Releases callers blocked in perform(), which then return false because their call never ran.
    for (auto& posted : dropped)
        posted->finish(false);
    if (m_bIsThreadCurrent && t_pCurrent == this)
        t_pCurrent = nullptr;
    RunLoop* self = this;
    // Clears the installed main loop only if it is this one. The exchange overwrites its first
    // argument on failure, hence the copy of the pointer.
    s_pInstalledMain.compare_exchange_strong(self, nullptr);
    close(m_nWakeFd);
}

// Finds the calling thread's loop, making one on first use. The made loop is thread-local and goes
// when the thread ends, so references to it must not outlive the thread.
RunLoop& RunLoop::current()
{
    if (t_pCurrent != nullptr)
        return *t_pCurrent;
    if (isMainThread())
        return main();
    t_pOwnedLoop.reset(new RunLoop(SystemClock::instance(), gettid(), true));
    return *t_pOwnedLoop;
}

RunLoop& RunLoop::main()
{
    // An installed loop takes precedence, and the built-in one is not even made while one is
    // installed.
    if (RunLoop* installed = s_pInstalledMain.load())
        return *installed;
    // Bound to the main thread whichever thread asks first; it lives until exit.
    static RunLoop s_mainLoop(SystemClock::instance(), getpid(), false);
    return s_mainLoop;
}

// Returns the loop installed before, so a caller can put it back; null returns to the built-in
// loop. Ownership stays with the caller.
RunLoop* RunLoop::installMain(RunLoop* loop)
{
    return s_pInstalledMain.exchange(loop);
}

bool RunLoop::isMainThread()
{
    // On Linux the first thread's id equals the process id.
    return gettid() == getpid();
}

bool RunLoop::isCurrentThread() const
{
    return gettid() == m_nThread;
}

void RunLoop::wake()
{
    const uint64_t one = 1;
    // A full counter (never in practice) still leaves the loop readable, so a failure is harmless.
    [[maybe_unused]] ssize_t written = write(m_nWakeFd, &one, sizeof one);
}

// One read returns the whole counter and sets it to zero, so three wakes before a pass cost a
// single drain. The descriptor is non-blocking, so an empty counter does not stall.
void RunLoop::drainWake()
{
    uint64_t count = 0;
    [[maybe_unused]] ssize_t got = read(m_nWakeFd, &count, sizeof count);
}

void RunLoop::post(Callback call)
{
    auto posted = std::make_shared<Posted>();
    posted->m_call = std::move(call);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back(std::move(posted));
    }
    // Wakes only after the call is queued; the other way round the loop could look, find nothing
    // and sleep again.
    wake();
}

// With wait, the result tells whether the call ran; without it, true only means the call was
// queued or ran at once.
bool RunLoop::perform(Callback call, bool wait)
{
    // On the loop's own thread the call runs at once, ahead of anything queued. Waiting here would
    // deadlock, since only this thread could run it.
    if (isCurrentThread()) {
        call();
        return true;
    }
    auto posted = std::make_shared<Posted>();
    posted->m_call = std::move(call);
    posted->m_bWaited = wait;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back(posted);
    }
    wake();
    if (!wait)
        return true;
    std::unique_lock<std::mutex> lock(posted->m_mutex);
    // The predicate also covers a call that finished before the wait began.
    posted->m_done.wait(lock, [&] { return posted->m_bDone; });
    return posted->m_bRan;
}

RunLoop::TimerId RunLoop::callAfter(int64_t delayMicros, Callback call, const void* target)
{
    assert(delayMicros >= 0 && "RunLoop.cpp: delayMicros >= 0");
    std::lock_guard<std::mutex> lock(m_mutex);
    const TimerId id = m_nNextId++;
    // A negative delay counts as 0 where assertions are compiled out.
    const int64_t due = dueAfter(m_pClock->monotonicMicros(), delayMicros < 0 ? 0 : delayMicros);
    m_timers.emplace(id, Timer{due, 0, target, std::make_shared<Callback>(std::move(call))});
    // Ordered by due time, then by id, so timers due at the same moment fire in the order they
    // were added.
    m_timerQueue.emplace(std::make_pair(due, id), id);
    // The loop may be asleep with a time-out worked out before this timer existed. On its own
    // thread it is not in poll() and will work the wait out again.
    if (!isCurrentThread())
        wake();
    return id;
}

RunLoop::TimerId RunLoop::addTimer(int64_t intervalMicros, Callback call, const void* target)
{
    assert(intervalMicros > 0 && "RunLoop.cpp: intervalMicros > 0");
    // A zero interval would mark the timer as one-shot, because runDueTimers() repeats only
    // intervals above 0.
    if (intervalMicros <= 0)
        intervalMicros = 1;
    std::lock_guard<std::mutex> lock(m_mutex);
    const TimerId id = m_nNextId++;
    const int64_t due = dueAfter(m_pClock->monotonicMicros(), intervalMicros);
    m_timers.emplace(id, Timer{due, intervalMicros, target, std::make_shared<Callback>(std::move(call))});
    m_timerQueue.emplace(std::make_pair(due, id), id);
    if (!isCurrentThread())
        wake();
    return id;
}

// Keeps at most one pending call per slot. The timer holds a reference to slot, so slot must stay
// alive until the call has fired or been cancelled.
void RunLoop::restartAfter(TimerId& slot, int64_t delayMicros, Callback call, const void* target)
{
    if (slot != 0)
        cancelTimer(slot);
    slot = callAfter(
        delayMicros,
        [&slot, call = std::move(call)] {
            // Cleared before the call, so the call can restart the same slot without its new id
            // being wiped afterwards.
            slot = 0;
            call();
        },
        target);
}

// Unknown, fired and already cancelled ids are ignored.
void RunLoop::cancelTimer(TimerId id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    // The queue key is rebuilt from the stored due time, so it must go before the timer record is
    // erased.
    m_timerQueue.erase(std::make_pair(it->second.m_nDue, id));
    m_timers.erase(it);
}

// Cancels timers only: calls queued by post() or perform() carry no target and still run. Returns
// how many were cancelled.
size_t RunLoop::cancelCalls(const void* target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t count = 0;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->second.m_pTarget == target) {
            m_timerQueue.erase(std::make_pair(it->second.m_nDue, it->first));
            it = m_timers.erase(it);
            ++count;
        } else {
            ++it;
        }
    }
    return count;
}

bool RunLoop::isTimerActive(TimerId id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timers.count(id) != 0;
}

size_t RunLoop::pendingCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_posted.size();
}

int64_t RunLoop::microsUntilNextTimer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // -1 means no timer, which runPass() must tell apart from 0, a timer already due.
    if (m_timerQueue.empty())
        return -1;
    const int64_t wait = m_timerQueue.begin()->first.first - m_pClock->monotonicMicros();
    return wait < 0 ? 0 : wait;
}

// The pointer is borrowed; replacing the attachment or destroying the loop may end the object.
void* RunLoop::attachment(const void* key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [owner, object] : m_attachments) {
        if (owner == key)
            return object.get();
    }
    return nullptr;
}

void RunLoop::attach(const void* key, std::shared_ptr<void> object)
{
    std::shared_ptr<void> replaced;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& entry : m_attachments) {
            if (entry.first == key) {
                replaced = std::move(entry.second);
                entry.second = std::move(object);
                return;  // the replaced object dies after the lock is released
            }
        }
        // New keys go to the back and replacements keep their place, which gives the destructor
        // its newest-first order.
        m_attachments.emplace_back(key, std::move(object));
    }
}

RunLoop::WatchId RunLoop::watch(int fd, unsigned events, WatchCallback callback)
{
    assert(fd >= 0 && "RunLoop.cpp: fd >= 0");
    std::lock_guard<std::mutex> lock(m_mutex);
    const WatchId id = m_nNextId++;
    // Shared so that pollWatches() can hold the callback while it runs, even if it unwatches
    // itself.
    m_watches.emplace(id, Watch{fd, events, std::make_shared<WatchCallback>(std::move(callback))});
    if (!isCurrentThread())
        wake();
    return id;
}

void RunLoop::changeWatch(WatchId id, unsigned events)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_watches.find(id);
    if (it != m_watches.end())
        it->second.m_nEvents = events;
    // A poll() in progress works on a copy of the old events, so it has to be interrupted to
    // notice the change.
    if (!isCurrentThread())
        wake();
}

// Does not close the descriptor, which stays the caller's. No wake is needed to keep the callback
// from starting later: pollWatches() looks the id up again before each call.
void RunLoop::unwatch(WatchId id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_watches.erase(id);
}

int RunLoop::runPosted()
{
    // Only the calls queued before this pass run now, so a call that posts again cannot starve
    // the timers and descriptors.
    size_t count;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        count = m_posted.size();
    }
    int ran = 0;
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<Posted> posted;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A call that pumps this loop itself may already have taken the rest.
            if (m_posted.empty())
                break;
            posted = std::move(m_posted.front());
            m_posted.pop_front();
        }
        posted->m_call();
        // Only now may a blocked perform() return, once the effects of the call are complete.
        posted->finish(true);
        ++ran;
        std::lock_guard<std::mutex> lock(m_mutex);
        // After a stop request the remaining calls stay queued for a later run, or are dropped
        // with the loop.
        if (m_bStopRequested)
            break;
    }
    return ran;
}

int RunLoop::runDueTimers()
{
    int ran = 0;
    // Read once, so slow callbacks do not make further timers due within this pass.
    const int64_t now = m_pClock->monotonicMicros();
    // Fire in due order; a timer added by a callback for "now" waits for the next pass.
    std::vector<TimerId> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& entry : m_timerQueue) {
            if (entry.first.first > now)
                break;
            // Ids are collected rather than iterators, since callbacks may add or cancel timers
            // while the list is worked through.
            due.push_back(entry.second);
        }
    }
    for (TimerId id : due) {
        std::shared_ptr<Callback> call;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bStopRequested)
                break;
            auto it = m_timers.find(id);
            if (it == m_timers.end())
                continue;  // cancelled by an earlier callback
            Timer& timer = it->second;
            // This share keeps the callback alive when the record is erased below or the callback
            // cancels its own timer.
            call = timer.m_pCall;
            m_timerQueue.erase(std::make_pair(timer.m_nDue, id));
            if (timer.m_nInterval > 0) {
                // Repeats count from the due time, not from now, so lateness does not add up.
                // Missed rounds are skipped: due 100, interval 10 and now 135 give 110, then 110 +
                // (25 / 10 + 1) * 10 = 140.
                int64_t next = dueAfter(timer.m_nDue, timer.m_nInterval);
                if (next <= now)
                    next = dueAfter(next, ((now - next) / timer.m_nInterval + 1) * timer.m_nInterval);
                timer.m_nDue = next;
                // Queued again before the call, so the callback can cancel its own timer by id.
                m_timerQueue.emplace(std::make_pair(next, id), id);
            } else {
                // A one-shot is gone before its call, so isTimerActive() is already false inside
                // it.
                m_timers.erase(it);
            }
        }
        (*call)();
        ++ran;
    }
    return ran;
}

// Waits for the watched descriptors or a wake, then runs the callbacks of those that reported. A
// negative wait has no limit.
int RunLoop::pollWatches(int64_t waitMicros)
{
    std::vector<pollfd> fds;
    std::vector<WatchId> ids;
    // Entry 0 is the loop's own wake descriptor. The two vectors run in parallel, so its id is a
    // filler and the callback loop starts at 1.
    fds.push_back(pollfd{m_nWakeFd, POLLIN, 0});
    ids.push_back(0);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [id, watch] : m_watches) {
            short events = 0;
            if (watch.m_nEvents & kReadable)
                events |= POLLIN;
            if (watch.m_nEvents & kWritable)
                events |= POLLOUT;
            fds.push_back(pollfd{watch.m_nFd, events, 0});
            ids.push_back(id);
        }
    }
    int timeoutMs = -1;
    // Rounded up to whole milliseconds: 1 gives 1, 1500 gives 2 and 0 stays 0. Rounding down would
    // spin with zero time-outs just before a timer is due. The cap of 60 s keeps the value within
    // int; the run loop then simply makes another pass.
    if (waitMicros >= 0)
        timeoutMs = static_cast<int>((std::min<int64_t>(waitMicros, 60'000'000) + 999) / 1000);
    const int ready = poll(fds.data(), fds.size(), timeoutMs);
    if (ready <= 0)
        return 0;  // time-out or EINTR: the caller's next pass looks again
    if (fds[0].revents & POLLIN)
        drainWake();
    int ran = 0;
    for (size_t i = 1; i < fds.size(); ++i) {
        const short revents = fds[i].revents;
        if (revents == 0)
            continue;
        unsigned events = 0;
        // A hang-up also counts as readable, so a reader gets to see the end of the stream.
        if (revents & (POLLIN | POLLHUP))
            events |= kReadable;
        if (revents & POLLOUT)
            events |= kWritable;
        if (revents & (POLLERR | POLLHUP | POLLNVAL))
            events |= kError;
        std::shared_ptr<WatchCallback> call;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_watches.find(ids[i]);
            if (it == m_watches.end())
                continue;  // removed by an earlier callback of this pass
            // An earlier callback may have changed what this watch asks for, so only events still
            // wanted pass. Errors are delivered whether asked for or not.
            events &= it->second.m_nEvents | kError;
            if (events == 0)
                continue;
            call = it->second.m_pCall;
        }
        (*call)(events);
        ++ran;
        if (revents & POLLNVAL) {
            // A closed descriptor would report forever; its owner forgot to unwatch it.
            std::fprintf(stderr, "RunLoop: descriptor %d closed while watched; watch dropped\n", fds[i].fd);
            unwatch(ids[i]);
        }
    }
    return ran;
}

// Makes one pass on the loop's thread and returns how many callbacks ran. waitMicros limits the
// sleep: 0 does not sleep, a negative value sets no limit.
int RunLoop::runPass(int64_t waitMicros)
{
    assert(isCurrentThread() && "RunLoop.cpp: isCurrentThread()");
    int ran = runPosted();
    ran += runDueTimers();
    int64_t wait = waitMicros;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Work just done may have posted calls, asked to stop or left the loop idle, so
        // descriptors are only glanced at and the caller gets to check again.
        if (ran > 0 || !m_posted.empty() || m_bStopRequested)
            wait = 0;
    }
    if (wait != 0) {
        const int64_t untilTimer = microsUntilNextTimer();
        // The shorter wait wins: no limit with a timer in 3000 gives 3000, while a limit of 2000
        // stays 2000.
        if (untilTimer >= 0 && (wait < 0 || untilTimer < wait))
            wait = untilTimer;
    }
    ran += pollWatches(wait);
    ++m_nPasses;
    return ran;
}

int RunLoop::pump()
{
    return runPass(0);
}

// The caller must hold m_mutex. A repeating timer or a watch keeps the loop busy until it is
// removed.
bool RunLoop::busyLocked() const
{
    return !m_posted.empty() || !m_timers.empty() || !m_watches.empty();
}

// A negative realDeadline means none. With whileBusy the loop also ends once no calls, timers or
// watches remain.
void RunLoop::runLoopUntil(int64_t realDeadline, bool whileBusy)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bStopRequested) {
                // The request is used up here, so the loop can be run again; a stop() made before
                // a run ends that run at once.
                m_bStopRequested = false;
                return;
            }
            if (whileBusy && !busyLocked())
                return;
        }
        int64_t wait = -1;
        if (realDeadline >= 0) {
            // Worked out anew for each pass, since a pass can return early.
            wait = realDeadline - realMicros();
            if (wait <= 0)
                return;
        }
        runPass(wait);
    }
}

void RunLoop::run() { runLoopUntil(-1, false); }
void RunLoop::runFor(int64_t maxMicros) { runLoopUntil(realMicros() + maxMicros, false); }
void RunLoop::runWhileBusy() { runLoopUntil(-1, true); }

// Works from any thread and from callbacks. A callback already running finishes first.
void RunLoop::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopRequested = true;
    }
    wake();
}

} // namespace platform
