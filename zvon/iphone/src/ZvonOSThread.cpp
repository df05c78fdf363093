// Platform threads of the audio engine with their scheduling priorities.
#include "ZvonOS.h"

#include "Global.h"
#include "MemPool.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

// Starts pthreads for the engine and keeps a pool-allocated handle for each. Creation starts the
// thread first, then tries to raise it to real-time scheduling, names it and reports it through
// the global callback, so ZVON::gGlobal must be set by then. Destruction waits for the thread to
// end and frees the handle, which must not be used afterwards.
struct ZVON_OS_THREAD {
    pthread_t oThread;
    ZVON_THREAD_PRIORITY nPriority;  // what the thread runs with (0 when real time was refused)
};

namespace {
// Set by the first refusal. exchange returns the old value, so only one message is logged even
// when several threads are refused at once.
std::atomic<bool> gRealtimeRefusalLogged{false};

int realtimePriority(ZVON_THREAD_PRIORITY priority)
{
    switch (priority) {
    case ZVON_THREAD_PRIORITY_HIGH: return 90;
    case ZVON_THREAD_PRIORITY_VERY_HIGH: return 94;
    case ZVON_THREAD_PRIORITY_CRITICAL: return 99;
    // Normal and lower priorities map to 0, which means no real-time request; a thread created
    // with a low priority therefore reports ZVON_THREAD_PRIORITY_NORMAL.
    default: return 0;
    }
}
} // namespace

ZVON_RESULT ZVON_OS_Thread_Create(const char* name, void* (*func)(void*), void* param,
                                  ZVON_THREAD_PRIORITY priority, void* /*stack*/, int /*stackSize*/,
                                  ZVON_OS_THREAD** handle)
{
    if (!handle || !func) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (priority < ZVON_THREAD_PRIORITY_VERY_LOW || priority > ZVON_THREAD_PRIORITY_CRITICAL) {
        return ZVON_ERR_INVALID_PARAM;
    }
    auto* t = static_cast<ZVON_OS_THREAD*>(ZVON_Memory_Calloc(sizeof(ZVON_OS_THREAD)));
    if (!t) {
        return ZVON_ERR_MEMORY;
    }
    // The thread may be running func from here on, before its priority, its name and *handle are
    // set, so func must not count on them.
    if (pthread_create(&t->oThread, nullptr, func, param) != 0) {
        ZVON_Memory_Free(t);
        return ZVON_ERR_MEMORY;
    }
    t->nPriority = ZVON_THREAD_PRIORITY_NORMAL;
    int rt = realtimePriority(priority);
    if (rt > 0) {
        sched_param sp{};
        sp.sched_priority = rt;
        int err = pthread_setschedparam(t->oThread, SCHED_FIFO, &sp);
        if (err == 0) {
            t->nPriority = priority;
        } else if (!gRealtimeRefusalLogged.exchange(true)) {
            ZVON_OS_Log("zvon: real-time priority %d refused (%s); threads run time-shared", rt,
                        std::strerror(err));
        }
    }
    if (name) {
        // Longer names would be refused, so they are cut: "ZVON thread for ZVON_NONBLOCKING"
        // becomes "ZVON thread for". strncpy adds no terminator when the name fills the space,
        // hence the explicit one.
        char shortName[16];  // the kernel keeps 15 characters
        std::strncpy(shortName, name, sizeof shortName - 1);
        shortName[sizeof shortName - 1] = '\0';
        pthread_setname_np(t->oThread, shortName);
    }
    *handle = t;
    ZVON::gGlobal->callback(nullptr, ZVON_CALLBACK_THREAD_CREATED, t, const_cast<char*>(name));
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Thread_Destroy(ZVON_OS_THREAD* handle)
{
    if (!handle) {
        return ZVON_OK;
    }
    // A thread cannot join itself, so it detaches and its resources go when it exits. Any other
    // caller blocks until func returns.
    if (pthread_equal(handle->oThread, pthread_self())) {
        pthread_detach(handle->oThread);
    } else {
        pthread_join(handle->oThread, nullptr);
    }
    ZVON_Memory_Free(handle);
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Thread_GetCurrentID(unsigned int* id)
{
    if (!id) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Initialised once per thread, so later calls on that thread skip the system call.
    static thread_local unsigned int tid = static_cast<unsigned int>(syscall(SYS_gettid));
    *id = tid;
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Thread_GetPriority(ZVON_OS_THREAD* handle, ZVON_THREAD_PRIORITY* priority)
{
    if (!handle || !priority) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *priority = handle->nPriority;
    return ZVON_OK;
}
