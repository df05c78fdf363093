// The non-blocking loader thread: a queue of requests run in order, with callbacks after each.
#include "AsyncThread.h"

#include "MemPool.h"

#include <mutex>

namespace ZVON {

namespace {
// Guards the list of loader threads; a plain static mutex so its first use cannot race.
std::mutex& listMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Head of a circular list: it holds no thread itself, and a walk ends on coming back to it. Every
// use needs listMutex() held.
LinkedListNode& threadList()
{
    static LinkedListNode head;
    return head;
}

// Holds a critical section for the length of a scope, so early returns release it too. Copying is
// disabled because a copy would leave the lock a second time.
class Locked {
public:
    explicit Locked(ZVON_OS_CRITICALSECTION* crit) : m_pCrit(crit) { ZVON_OS_CriticalSection_Enter(m_pCrit); }
    ~Locked() { ZVON_OS_CriticalSection_Leave(m_pCrit); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    ZVON_OS_CRITICALSECTION* m_pCrit;  // borrowed
};
} // namespace

// Allocated by addCallback and owned by the thread's callback list; removeCallback or the thread's
// destructor frees it.
struct AsyncThread::CallbackEntry {
    LinkedListNode oNode;
    Callback pfnCallback = nullptr;
    void* pParam = nullptr;  // borrowed
};

ZVON_RESULT AsyncThread::getAsyncThread(AsyncThread** thread)
{
    if (!thread) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Held across the search and the start, so two callers arriving together cannot each create a
    // shared loader.
    std::lock_guard<std::mutex> lock(listMutex());
    LinkedListNode& list = threadList();
    for (LinkedListNode* node = list.getNext(); node != &list; node = node->getNext()) {
        auto* candidate = static_cast<AsyncThread*>(node->getData());
        if (!candidate->m_bReleaseWhenDone.load()) {
            // Only threads marked for release are ever flagged finished, so this sweep passes over
            // an unmarked candidate. The walk ends here, so it never steps from a node the sweep
            // freed.
            releaseFinished();
            *thread = candidate;
            return ZVON_OK;
        }
    }
    AsyncThread* created = nullptr;
    if (ZVON_RESULT r = start(&created); r != ZVON_OK) {
        return r;
    }
    created->list();
    *thread = created;
    return ZVON_OK;
}

ZVON_RESULT AsyncThread::runAlone(AsyncRequest* request)
{
    if (!request) {
        return ZVON_ERR_INVALID_PARAM;
    }
    AsyncThread* alone = nullptr;
    if (ZVON_RESULT r = start(&alone); r != ZVON_OK) {
        return r;
    }
    // Marked before its first wake (the queueing's): it is never taken for the shared loader, and
    // finishes once this request is done or withdrawn.
    alone->m_bReleaseWhenDone.store(true, std::memory_order_release);
    // A failed wake leaves the request in the queue. It is taken out before the thread is freed,
    // and the caller keeps the request.
    if (ZVON_RESULT r = alone->queue(request); r != ZVON_OK) {
        alone->cancel(request);
        ZVON_Object_Free(alone);
        return r;
    }
    // Listed before the caller can withdraw the request (it has not yet got the sound that holds
    // it).
    std::lock_guard<std::mutex> lock(listMutex());
    alone->list();
    return ZVON_OK;
}

ZVON_RESULT AsyncThread::start(AsyncThread** thread)
{
    auto* created = ZVON_Object_Alloc(AsyncThread);
    if (!created) {
        return ZVON_ERR_MEMORY;
    }
    if (ZVON_RESULT r = created->init(); r != ZVON_OK) {
        ZVON_Object_Free(created);
        return r;
    }
    *thread = created;
    return ZVON_OK;
}

void AsyncThread::list()
{
    releaseFinished();
    m_oListNode.setData(this);
    m_oListNode.addBefore(&threadList());
}

void AsyncThread::releaseFinished()
{
    LinkedListNode& list = threadList();
    for (LinkedListNode* node = list.getNext(); node != &list;) {
        auto* thread = static_cast<AsyncThread*>(node->getData());
        // Step on before releasing, because the node lives inside the thread object that
        // reallyRelease frees.
        node = node->getNext();
        if (thread->m_bFinished.load(std::memory_order_acquire)) {
            thread->reallyRelease();
        }
    }
}

ZVON_RESULT AsyncThread::init()
{
    if (ZVON_RESULT r = ZVON_OS_CriticalSection_Create(&m_pCrit); r != ZVON_OK) {
        return r;
    }
    // Sound creation keeps a 16 KB buffer on this thread's stack; the default stack is larger.
    return initThread("ZVON thread for ZVON_NONBLOCKING", nullptr, nullptr, ZVON_THREAD_PRIORITY_HIGH,
                      nullptr, 48 * 1024, true, 0);
}

AsyncThread::~AsyncThread()
{
    // Stop the loop before this object's parts go, then drop what is left.
    closeThread();
    // Null when init could not create the lock; nothing can have been queued or registered then.
    if (m_pCrit) {
        // Requests belong to their owners, so they are only unlinked. They never ran, and isDone()
        // stays false for them.
        while (!m_oQueue.isEmpty()) {
            auto* request = static_cast<AsyncRequest*>(m_oQueue.getNext()->getData());
            request->m_oNode.removeNode();
            request->m_pThread = nullptr;
        }
        while (!m_oCallbacks.isEmpty()) {
            auto* entry = static_cast<CallbackEntry*>(m_oCallbacks.getNext()->getData());
            entry->oNode.removeNode();
            ZVON_Object_Free(entry);
        }
        ZVON_OS_CriticalSection_Free(m_pCrit);
    }
}

// Resets the request's state and appends it under the lock, then wakes the thread once. Queueing a
// request that is still waiting here moves it to the end: it runs once, and the spare wake finds
// no request for it.
ZVON_RESULT AsyncThread::queue(AsyncRequest* request)
{
    if (!request) {
        return ZVON_ERR_INVALID_PARAM;
    }
    {
        Locked lock(m_pCrit);
        request->m_bDone.store(false, std::memory_order_release);
        request->m_nResult = ZVON_OK;
        request->m_pThread = this;
        request->m_oNode.removeNode();
        request->m_oNode.addBefore(&m_oQueue);
    }
    return wakeupThread();
}

bool AsyncThread::cancel(AsyncRequest* request)
{
    Locked lock(m_pCrit);
    // m_pThread is cleared when the loop takes a request, so false also means that it has started,
    // has finished or waits on another thread. The caller must not free it on false without
    // checking isDone().
    if (!request || request->m_pThread != this) {
        return false;
    }
    request->m_oNode.removeNode();
    request->m_pThread = nullptr;
    return true;
}

// Takes the list mutex first and each thread's own lock inside it. Code that already holds a
// thread's lock, such as a callback, must not call this, or the two orders can deadlock.
bool AsyncThread::withdraw(AsyncRequest* request)
{
    std::lock_guard<std::mutex> lock(listMutex());
    LinkedListNode& list = threadList();
    for (LinkedListNode* node = list.getNext(); node != &list; node = node->getNext()) {
        if (static_cast<AsyncThread*>(node->getData())->cancel(request)) {
            return true;
        }
    }
    return false;
}

ZVON_RESULT AsyncThread::addCallback(Callback callback, void* param)
{
    if (!callback) {
        return ZVON_ERR_INVALID_PARAM;
    }
    auto* entry = ZVON_Object_Alloc(CallbackEntry);
    if (!entry) {
        return ZVON_ERR_MEMORY;
    }
    entry->pfnCallback = callback;
    entry->pParam = param;
    entry->oNode.setData(entry);
    Locked lock(m_pCrit);
    entry->oNode.addBefore(&m_oCallbacks);
    return ZVON_OK;
}

// Both the function and its parameter must match. If a pair was registered twice, one call removes
// only the earlier entry.
ZVON_RESULT AsyncThread::removeCallback(Callback callback, void* param)
{
    Locked lock(m_pCrit);
    for (LinkedListNode* node = m_oCallbacks.getNext(); node != &m_oCallbacks; node = node->getNext()) {
        auto* entry = static_cast<CallbackEntry*>(node->getData());
        if (entry->pfnCallback == callback && entry->pParam == param) {
            entry->oNode.removeNode();
            ZVON_Object_Free(entry);
            return ZVON_OK;
        }
    }
    return ZVON_ERR_INVALID_PARAM;
}

// One round of the loader loop: takes the oldest request, runs it, then runs the callbacks and
// checks whether the thread may end. A round without a request still runs the callbacks.
ZVON_RESULT AsyncThread::threadFunc()
{
    // One wake, one request: queue() posts once per request.
    AsyncRequest* request = nullptr;
    {
        Locked lock(m_pCrit);
        if (!m_oQueue.isEmpty()) {
            request = static_cast<AsyncRequest*>(m_oQueue.getNext()->getData());
            request->m_oNode.removeNode();
            // Cleared under the same lock that cancel takes, so a request is either cancelled or
            // run, never both.
            request->m_pThread = nullptr;
            m_bBusy.store(true, std::memory_order_release);
        }
    }
    if (request) {
        // Runs without the lock, so other threads can queue and cancel during a long load.
        request->m_nResult = request->run();
        m_bBusy.store(false, std::memory_order_release);
        // Stored last: the release pairs with the acquire in isDone(), so an owner that sees true
        // also sees m_nResult. The request must not be touched after this line, and the callbacks
        // have yet to run.
        request->m_bDone.store(true, std::memory_order_release);  // the owner may free it now
    }
    ZVON_RESULT result = ZVON_OK;
    {
        // The callbacks run with the lock held, so a slow one holds up queue() and cancel() on
        // other threads. The lock is recursive, so a callback may itself queue a request on this
        // thread.
        Locked lock(m_pCrit);
        for (LinkedListNode* node = m_oCallbacks.getNext(); node != &m_oCallbacks && result == ZVON_OK;
             node = node->getNext()) {
            auto* entry = static_cast<CallbackEntry*>(node->getData());
            result = entry->pfnCallback(entry->pParam);
        }
        // A marked thread with requests still waiting is not finished yet; the round that empties
        // the queue sets the flag, and a later sweep frees the thread.
        if (m_bReleaseWhenDone.load(std::memory_order_acquire) && m_oQueue.isEmpty()) {
            m_bFinished.store(true, std::memory_order_release);
        }
    }
    return result;
}

void AsyncThread::setReleaseWhenDone()
{
    m_bReleaseWhenDone.store(true, std::memory_order_release);
    wakeupThread();  // one more round notices an empty queue and marks the thread finished
}

// Needs the list mutex held, as it unlinks the thread from the shared list. The object is gone on
// return.
void AsyncThread::reallyRelease()
{
    m_oListNode.removeNode();
    ZVON_Object_Free(this);
}

ZVON_RESULT AsyncThread::update()
{
    std::lock_guard<std::mutex> lock(listMutex());
    releaseFinished();
    return ZVON_OK;
}

ZVON_RESULT AsyncThread::shutDown()
{
    std::lock_guard<std::mutex> lock(listMutex());
    LinkedListNode& list = threadList();
    // Each release removes the front node, so the loop takes the new front every time instead of
    // stepping from a freed one. Unlike update(), it does not wait for the finished flag, so
    // queued requests may be dropped without running.
    while (!list.isEmpty()) {
        static_cast<AsyncThread*>(list.getNext()->getData())->reallyRelease();
    }
    return ZVON_OK;
}

} // namespace ZVON
