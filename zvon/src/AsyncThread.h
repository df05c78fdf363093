// The loader threads for non-blocking opens: requests queued from any thread run one at a time
// on the shared "ZVON thread for ZVON_NONBLOCKING", and registered callbacks run after each one;
// a request that waits on what the engine does not control runs alone on a thread of its own.
#pragma once

#include "LinkedListNode.h"
#include "Thread.h"
#include "ZvonResult.h"

#include <atomic>

namespace ZVON {

class AsyncThread;

// One piece of work for the loader thread (a sound's non-blocking open, say). The queue
// borrows it: the owner keeps it alive until it has run or been cancelled.
class AsyncRequest {
public:
    AsyncRequest() { m_oNode.setData(this); }
    virtual ~AsyncRequest() = default;
    AsyncRequest(const AsyncRequest&) = delete;
    AsyncRequest& operator=(const AsyncRequest&) = delete;

    // Runs on the loader thread; the result is kept in m_nResult.
    virtual ZVON_RESULT run() = 0;

    bool isDone() const { return m_bDone.load(std::memory_order_acquire); }
    ZVON_RESULT getResult() const { return m_nResult; }

private:
    friend class AsyncThread;
    LinkedListNode m_oNode;               // in the thread's queue while waiting
    // Borrowed; the thread it waits on, null once taken. Written under that thread's lock, read by
    // any loader thread's cancel under its own.
    std::atomic<AsyncThread*> m_pThread{nullptr};
    ZVON_RESULT m_nResult = ZVON_OK;      // valid once done
    std::atomic<bool> m_bDone{false};
};

class AsyncThread : public Thread {
public:
    using Callback = ZVON_RESULT (*)(void* param);

    // The shared loader thread, started on first use (ZVON_ERR_MEMORY, or the thread's start
    // failure).
    static ZVON_RESULT getAsyncThread(AsyncThread** thread);
    // Runs the request on a loader thread of its own, released once the request is done: for work
    // that waits on what the engine does not control (a server, a name lookup), which nothing
    // queued on the shared loader may wait behind. So such threads number the requests running
    // alone, and those done since the last update() or call here or to getAsyncThread.
    static ZVON_RESULT runAlone(AsyncRequest* request);
    // Releases threads marked release-when-done that have finished (called by system updates).
    static ZVON_RESULT update();
    // Stops and frees every loader thread (at the last system's close).
    static ZVON_RESULT shutDown();

    // Appends the request and wakes the thread.
    ZVON_RESULT queue(AsyncRequest* request);
    // Takes a request out of the queue if it has not started; true when it was removed.
    bool cancel(AsyncRequest* request);
    // The same on whichever loader thread the request waits for.
    static bool withdraw(AsyncRequest* request);
    // A function called after every request, in registration order; a failing one ends the walk.
    ZVON_RESULT addCallback(Callback callback, void* param);
    ZVON_RESULT removeCallback(Callback callback, void* param);

    bool isBusy() const { return m_bBusy.load(std::memory_order_acquire); }
    // The thread finishes its queue and is then freed by update(); getAsyncThread makes a new
    // one for later requests.
    void setReleaseWhenDone();

    ~AsyncThread() override;

protected:
    ZVON_RESULT threadFunc() override;

private:
    struct CallbackEntry;
    AsyncThread() = default;
    template <class T, class... Args>
    friend T* createInPool(int, const char*, int, Args&&...);
    template <class T>
    friend void destroyInPool(T*, const char*, int);

    // A started thread, not yet in the list of loader threads.
    static ZVON_RESULT start(AsyncThread** thread);
    // Under the list's lock: appends the thread to the list, and releases those that finished.
    void list();
    static void releaseFinished();
    ZVON_RESULT init();
    void reallyRelease();

    LinkedListNode m_oListNode;           // in the global list of loader threads
    LinkedListNode m_oQueue;              // sentinel of the waiting requests
    LinkedListNode m_oCallbacks;          // sentinel of the CallbackEntry list
    ZVON_OS_CRITICALSECTION* m_pCrit = nullptr;  // owned; guards the queue and the callbacks
    std::atomic<bool> m_bBusy{false};
    std::atomic<bool> m_bReleaseWhenDone{false};
    std::atomic<bool> m_bFinished{false};
};

} // namespace ZVON
