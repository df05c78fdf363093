// Recursive mutexes and unnamed counting semaphores of the audio engine's platform layer.
#include "ZvonOS.h"

#include "MemPool.h"

#include <cerrno>
#include <new>
#include <pthread.h>
#include <semaphore.h>

// Wraps pthread mutexes and unnamed semaphores in handles taken from the memory pool, and turns
// their failures into ZVON_RESULT codes. Each create call writes the caller's pointer only after
// the primitive is initialised, so a failure leaves that pointer untouched; the matching free
// destroys the primitive before giving its memory back. The pool's own lock is the exception: one
// static object that creation hands out and freeing leaves alone.
struct ZVON_OS_CRITICALSECTION {
    pthread_mutex_t oMutex;
    bool bStatic;  // the pool's own lock: never destroyed or freed
};

struct ZVON_OS_SEMAPHORE {
    sem_t oSem;
};

namespace {
// The memory pool's lock exists before any pool memory, so it is statically initialised.
ZVON_OS_CRITICALSECTION gMemoryCrit = {PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP, true};
} // namespace

ZVON_RESULT ZVON_OS_CriticalSection_Create(ZVON_OS_CRITICALSECTION** crit, bool staticStorage)
{
    if (!crit) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (staticStorage) {
        *crit = &gMemoryCrit;
        return ZVON_OK;
    }
    auto* c = static_cast<ZVON_OS_CRITICALSECTION*>(ZVON_Memory_Calloc(sizeof(ZVON_OS_CRITICALSECTION)));
    if (!c) {
        return ZVON_ERR_MEMORY;
    }
    pthread_mutexattr_t attr;
    bool made = pthread_mutexattr_init(&attr) == 0;
    // Mutexes are not recursive by default, so the type has to be set before the mutex is
    // initialised; otherwise a thread entering twice could block on itself.
    made = made && pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
           pthread_mutex_init(&c->oMutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (!made) {
        ZVON_Memory_Free(c);
        return ZVON_ERR_MEMORY;
    }
    c->bStatic = false;
    *crit = c;
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_CriticalSection_Free(ZVON_OS_CRITICALSECTION* crit)
{
    if (!crit) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (crit->bStatic) {
        return ZVON_OK;
    }
    pthread_mutex_destroy(&crit->oMutex);
    ZVON_Memory_Free(crit);
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_CriticalSection_Enter(ZVON_OS_CRITICALSECTION* crit)
{
    if (!crit) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return pthread_mutex_lock(&crit->oMutex) == 0 ? ZVON_OK : ZVON_ERR_MEMORY;
}

// Each Enter needs its own Leave on the same thread: after two Enters, the first Leave still keeps
// the lock held.
ZVON_RESULT ZVON_OS_CriticalSection_Leave(ZVON_OS_CRITICALSECTION* crit)
{
    if (!crit) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return pthread_mutex_unlock(&crit->oMutex) == 0 ? ZVON_OK : ZVON_ERR_MEMORY;
}

ZVON_RESULT ZVON_OS_Semaphore_Create(ZVON_OS_SEMAPHORE** sema)
{
    if (!sema) {
        return ZVON_ERR_INVALID_PARAM;
    }
    auto* s = static_cast<ZVON_OS_SEMAPHORE*>(ZVON_Memory_Calloc(sizeof(ZVON_OS_SEMAPHORE)));
    if (!s) {
        return ZVON_ERR_MEMORY;
    }
    // The count starts at 0, so a wait blocks until somebody signals.
    if (sem_init(&s->oSem, 0, 0) != 0) {
        ZVON_Memory_Free(s);
        return ZVON_ERR_MEMORY;
    }
    *sema = s;
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Semaphore_Free(ZVON_OS_SEMAPHORE* sema)
{
    if (!sema) {
        return ZVON_ERR_INVALID_PARAM;
    }
    sem_destroy(&sema->oSem);
    ZVON_Memory_Free(sema);
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_Semaphore_Wait(ZVON_OS_SEMAPHORE* sema)
{
    if (!sema) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // A signal handler can interrupt sem_wait before it takes a count. Returning on EINTR would
    // report a wake that nobody posted, so the wait starts again.
    while (sem_wait(&sema->oSem) != 0) {
        if (errno != EINTR) {
            return ZVON_ERR_MEMORY;
        }
    }
    return ZVON_OK;
}

// Adds one to the count whatever the flag says: three calls made before any wait let three waits
// pass without blocking.
ZVON_RESULT ZVON_OS_Semaphore_Signal(ZVON_OS_SEMAPHORE* sema, bool /*wakeAll*/)
{
    if (!sema) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return sem_post(&sema->oSem) == 0 ? ZVON_OK : ZVON_ERR_MEMORY;
}
