// Work for a web page done off the frame's thread (its parse, its layout): the work runs on a
// layout runner and what it made comes back on the run loop of the thread that asked, unless the
// task was dropped first (a newer page, the view gone). A dropped task is never waited for: its
// work ends on its own thread and what it made is thrown away there.
#pragma once

#include "ui/web/PageLayoutRunner.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::ui {

class PageTask {
public:
    // What the work made, handed over: called on the asking thread, it gives the asker the
    // result; destroyed uncalled when the task was dropped. It holds the result by value or
    // shared pointer (it is copied), and the asker by a plain pointer only ever used in the call.
    using HandOver = std::function<void()>;
    using Work = std::function<HandOver()>;

    // Starts the work on the runner; its hand-over is called on the calling thread's run loop, in
    // a call of its own, unless this task is destroyed before. Results come back through the loop
    // only while it lives: a task whose loop has gone is lost.
    PageTask(std::shared_ptr<PageLayoutRunner> runner, Work work);
    // Drops the task without waiting: the hand-over is never called after this.
    ~PageTask();
    PageTask(const PageTask&) = delete;
    PageTask& operator=(const PageTask&) = delete;

    // Whether the loop that was to get the result has gone, so that it will never come.
    bool isLost() const;

    // While a task's work runs on a thread: the flag set when the task is dropped or the process
    // ends, so that long work (a layout, a picture's decoding) may end early; null on a thread
    // running no task's work. Every stage of the work watches this one flag.
    static const std::atomic<bool>* currentStop();

    // Waits (in real time, maxMicros at most) until every task not dropped has finished its work
    // and handed it to its loop, to be taken there in the loop's next pass; true when none is
    // left. For a host whose clock stands still between frames: a page is then drawn at the same
    // frame whatever the machine's speed.
    static bool awaitAll(int64_t maxMicros);
    // The calls of awaitAll so far and the real microseconds they asked to wait at most, the
    // process's threads together: for tests counting a host's waits (not the time they took).
    struct AwaitTally {
        uint64_t calls = 0;
        uint64_t askedMicros = 0;
    };
    static AwaitTally awaitTally();

    // Destroys an object on the process's layout threads (a large page's document or layout
    // takes a while to go).
    template <class T>
    static void discard(std::unique_ptr<T> object)
    {
        if (object != nullptr)
            PageLayoutRunner::shared()->start([gone = std::shared_ptr<T>(std::move(object))] {});
    }

private:
    struct Shared;
    std::shared_ptr<Shared> m_pShared;
};

} // namespace platform::ui
