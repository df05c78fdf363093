// A run loop per thread: calls posted from any thread, delayed calls, repeating timers and
// file-descriptor watches, all timed by an injectable clock.
#pragma once

#include "clock/Clock.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// A run loop belongs to one thread (the one that created it, or the process's main thread for
// the main loop). Everything it runs - posted calls, timers, descriptor callbacks - runs on that
// thread, one at a time, while the thread is inside run(), runFor(), runWhileBusy() or pump().
// Every public operation may be called from any thread.
//
// Timers are measured on the loop's clock: with a FakeClock nothing fires until the test moves
// the clock and pumps the loop. A repeating timer that falls behind fires once and is then
// rescheduled to the next multiple of its interval after now (no burst of missed ticks).
class RunLoop {
public:
    using Callback = std::function<void()>;
    using TimerId = uint64_t;  // 0 is never a valid id
    using WatchId = uint64_t;  // 0 is never a valid id

    // Events of a descriptor watch, combinable.
    enum Events : unsigned { kReadable = 1, kWritable = 2, kError = 4 };
    using WatchCallback = std::function<void(unsigned events)>;

    // A loop bound to the calling thread; off the main thread it becomes that thread's current()
    // loop when the thread has none yet (on the main thread current() is always main()). The clock is borrowed and must outlive the loop.
    explicit RunLoop(Clock& clock = SystemClock::instance());
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The calling thread's loop; created (on the system clock, owned by the thread) on first use.
    // On the process's main thread this is main().
    static RunLoop& current();
    // The main thread's loop, created on first use from any thread. The game's frame loop pumps
    // it every frame.
    static RunLoop& main();
    // Replaces the main loop (a test's loop on a fake clock, say); null restores the default.
    // Returns the loop that was installed before. The loop is borrowed.
    static RunLoop* installMain(RunLoop* loop);
    // True on the process's main thread.
    static bool isMainThread();

    bool isCurrentThread() const;
    Clock& clock() const { return *m_pClock; }

    // Queues a call; it runs on the loop's thread after the calls queued before it. Never runs
    // inline. Calls posted from one thread run in the order they were posted.
    void post(Callback call);
    // Runs the call now when the caller is on the loop's thread; otherwise queues it and, when
    // wait is true, blocks until it has run (or the loop is destroyed without running it).
    // Returns false only when a waited-for call was dropped by the loop's destruction.
    bool perform(Callback call, bool wait);

    // One-shot call after delayMicros (0 or more) on the loop's clock. The target only labels the
    // call for cancelCalls(); it is never dereferenced.
    TimerId callAfter(int64_t delayMicros, Callback call, const void* target = nullptr);
    // A timer firing every intervalMicros (above 0) until cancelled; first fire after one interval.
    TimerId addTimer(int64_t intervalMicros, Callback call, const void* target = nullptr);
    // Cancels a delayed call or timer; a cancelled or fired id is ignored. Safe from its own callback.
    void cancelTimer(TimerId id);
    // Starts the delayed call afresh: the call whose id the slot holds is cancelled (when it has not
    // run yet) and the new one's id goes into the slot, which is 0 again when the call runs. For
    // "wait this long after the last request". The slot is the caller's and must outlive the call:
    // cancel it (or the target's calls) before the slot goes.
    void restartAfter(TimerId& slot, int64_t delayMicros, Callback call, const void* target = nullptr);
    // Cancels every delayed call and timer labelled with the target; returns how many.
    size_t cancelCalls(const void* target);
    bool isTimerActive(TimerId id) const;
    // Calls queued by post() or perform() that have not run yet.
    size_t pendingCalls() const;
    // Microseconds until the earliest timer is due (0 when overdue), or -1 when there is none.
    int64_t microsUntilNextTimer() const;
    // Passes finished so far: each pump() is one, and run(), runFor() and runWhileBusy() make one
    // per wake-up. The main loop is pumped once per frame, after the frame's input: from the end
    // of one pass to the end of the next (the input, then the pass) is one frame, and the count
    // numbers it. Work shared out per frame (a web page's script time) starts afresh when it moves.
    uint64_t passes() const { return m_nPasses.load(); }
    // A number no other loop of the process has had, before or since: a loop made where another
    // was (a test's loop on the stack) counts its passes from 0 again, and the two are told apart
    // by it. Work shared out per frame knows its frame by the loop's id and its passes.
    uint64_t id() const { return m_nId; }

    // Objects kept for the loop's life under a key (any address, never dereferenced), such as a
    // thread's URL loader: destroyed when the loop is, first of all, while the loop still works,
    // so they may unwatch and cancel on it. attachment() gives the object of a key, or null.
    // Attaching under a key that has an object replaces (and destroys) it.
    void* attachment(const void* key) const;
    void attach(const void* key, std::shared_ptr<void> object);

    // Watches a descriptor (not owned) for the given events; the callback gets what happened.
    WatchId watch(int fd, unsigned events, WatchCallback callback);
    void changeWatch(WatchId id, unsigned events);
    void unwatch(WatchId id);

    // Runs what is ready without blocking: the calls queued before the pump, the due timers and
    // the ready descriptors. Returns the number of callbacks run. For the main thread's frame.
    int pump();
    // Runs until stop(), waiting for work in between.
    void run();
    // Runs until stop() or until maxMicros of real time have passed, whichever comes first.
    void runFor(int64_t maxMicros);
    // Runs until stop() or until nothing is left to serve: no queued call, timer or watch.
    void runWhileBusy();
    // Makes the innermost run(), runFor() or runWhileBusy() return after the current callback.
    // Callable from any thread; a stop made while the loop is not running makes the next run
    // return at once, so a stop sent to a thread that has not started its loop yet is not lost.
    void stop();

private:
    struct Posted;
    struct Timer {
        int64_t m_nDue;          // clock microseconds
        int64_t m_nInterval;     // microseconds; 0 for a one-shot call
        const void* m_pTarget;   // label for cancelCalls, never dereferenced
        std::shared_ptr<Callback> m_pCall;
    };
    struct Watch {
        int m_nFd;
        unsigned m_nEvents;
        std::shared_ptr<WatchCallback> m_pCall;
    };

    RunLoop(Clock& clock, pid_t thread, bool becomeCurrent);
    void wake();
    void drainWake();
    // One pass: posted calls, due timers, descriptors (waiting at most waitMicros, -1 forever).
    int runPass(int64_t waitMicros);
    int runPosted();
    int runDueTimers();
    int pollWatches(int64_t waitMicros);
    bool busyLocked() const;
    void runLoopUntil(int64_t realDeadline, bool whileBusy);

    Clock* m_pClock;          // borrowed
    pid_t m_nThread;          // kernel thread id of the owning thread
    int m_nWakeFd;            // eventfd that interrupts a wait; owned
    bool m_bIsThreadCurrent;  // registered as its thread's current() loop
    std::atomic<uint64_t> m_nPasses{0};
    const uint64_t m_nId;     // from 1, one for each loop the process makes

    mutable std::mutex m_mutex;  // guards everything below
    std::deque<std::shared_ptr<Posted>> m_posted;
    std::map<std::pair<int64_t, TimerId>, TimerId> m_timerQueue;  // (due, id) -> id
    std::map<TimerId, Timer> m_timers;
    std::map<WatchId, Watch> m_watches;
    uint64_t m_nNextId = 1;
    bool m_bStopRequested = false;  // set by stop(), consumed by the run it ends
    std::vector<std::pair<const void*, std::shared_ptr<void>>> m_attachments;  // in attach order
};

} // namespace platform
