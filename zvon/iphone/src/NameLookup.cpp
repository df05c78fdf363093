// Shared host name lookups (IPv4), each on a detached thread; callers leave at once, and few are
// left behind.
#include "NameLookup.h"

#include "resolver/NameResolver.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace ZVON {

// The lookups running now. Never destroyed: a lookup's thread may still end after the process has
// begun to exit.
struct RunningLookups {
    std::mutex oLock;
    NameLookup* pFirst = nullptr;      // borrowed; each lookup leaves the list as its answer comes
    int nRunning = 0;                  // lookups in the list
    int nAbandoned = 0;                // running lookups without callers
    std::shared_ptr<platform::NameResolver> pResolver;  // null: the machine's

    // The first call builds the object. The language lets only one thread run that initialization
    // while others wait, so nothing has to be set up before the first join().
    static RunningLookups& get()
    {
        static RunningLookups* s_pRunning = new RunningLookups();
        return *s_pRunning;
    }

    // Call with oLock held. The walk follows the links themselves rather than the lookups, so
    // removing the first lookup rewrites pFirst with no case of its own. A lookup that is not in
    // the list changes nothing, nRunning included.
    void unlink(NameLookup* lookup)
    {
        for (NameLookup** link = &pFirst; *link; link = &(*link)->m_pNext) {
            if (*link == lookup) {
                *link = lookup->m_pNext;
                --nRunning;
                return;
            }
        }
    }
};

void NameLookup::setResolver(std::shared_ptr<platform::NameResolver> resolver)
{
    RunningLookups& running = RunningLookups::get();
    std::lock_guard<std::mutex> lock(running.oLock);
    running.pResolver = std::move(resolver);
}

int NameLookup::abandoned()
{
    RunningLookups& running = RunningLookups::get();
    std::lock_guard<std::mutex> lock(running.oLock);
    return running.nAbandoned;
}

ZVON_RESULT NameLookup::join(const char* host, NameLookup** joined)
{
    *joined = nullptr;
    RunningLookups& running = RunningLookups::get();
    // Held until join() returns, so the search, the bounds and the insertion are one step: two
    // callers asking for the same new name cannot both begin a lookup.
    std::lock_guard<std::mutex> lock(running.oLock);
    for (NameLookup* lookup = running.pFirst; lookup; lookup = lookup->m_pNext) {
        if (std::strcmp(lookup->m_sHost, host) == 0) {
            // The old count is tested: 0 means leave() had counted this lookup as abandoned, so
            // that count is taken back as the callers go from 0 to 1.
            if (lookup->m_nCallers++ == 0) {
                --running.nAbandoned;  // joined again: no longer left behind
            }
            *joined = lookup;
            return ZVON_OK;
        }
    }
    // The bounds, kept here: a caller may leave at any time, and never waits.
    if (running.nAbandoned >= kMaxAbandoned || running.nRunning >= kMaxRunning) {
        return ZVON_ERR_NET_TOO_MANY_LOOKUPS;
    }
    auto* lookup = new (std::nothrow) NameLookup();
    if (!lookup) {
        return ZVON_ERR_MEMORY;
    }
    lookup->m_sHost = strdup(host);
    lookup->m_nDone = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // destroy() copes with a half-built lookup: a descriptor still at -1 is not closed, and
    // freeing a null name does nothing.
    if (!lookup->m_sHost || lookup->m_nDone < 0) {
        lookup->destroy();
        return ZVON_ERR_MEMORY;
    }
    // Copied under the lock, so a later setResolver() affects only lookups that begin after it.
    lookup->m_pResolver = running.pResolver;
    if (!lookup->m_pResolver) {
        lookup->m_pResolver = platform::SystemNameResolver::instance();
    }
    lookup->m_nCallers = 1;
    // The thread may answer before the lookup is in the list, but threadMain() needs the lock held
    // here, so it cannot unlink before the insertion below. When start() fails there is no thread,
    // and the lookup is freed here.
    if (!lookup->start()) {
        lookup->destroy();
        return ZVON_ERR_MEMORY;
    }
    lookup->m_pNext = running.pFirst;
    running.pFirst = lookup;
    ++running.nRunning;
    *joined = lookup;
    return ZVON_OK;
}

bool NameLookup::start()
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_t thread{};
    const bool started = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                         pthread_create(&thread, &attributes, threadMain, this) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

void* NameLookup::threadMain(void* param)
{
    auto* lookup = static_cast<NameLookup*>(param);
    // Runs without the lock, so a slow resolver holds up neither other lookups nor callers that
    // join or leave.
    const std::optional<in_addr> address = lookup->m_pResolver->lookUp(lookup->m_sHost);
    RunningLookups& running = RunningLookups::get();
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(running.oLock);
        // Off the list before the answer is set: a later join() for the same host begins a fresh
        // lookup instead of getting a finished one.
        running.unlink(lookup);
        if (address) {
            lookup->m_oAddress = *address;
        }
        lookup->m_eAnswer = address ? Answer::kFound : Answer::kNotKnown;
        lookup->m_bDone = true;
        const uint64_t one = 1;
        (void)!write(lookup->m_nDone, &one, sizeof one);
        // Decided under the lock, so exactly one side frees the lookup. If callers remain, the
        // last of them may free it as soon as the lock is released, and this thread must not touch
        // it again.
        last = lookup->m_nCallers == 0;
        if (last) {
            --running.nAbandoned;
        }
    }
    if (last) {
        lookup->destroy();
    }
    return nullptr;
}

NameLookup::Answer NameLookup::answer(in_addr* address) const
{
    std::lock_guard<std::mutex> lock(RunningLookups::get().oLock);
    if (m_bDone && m_eAnswer == Answer::kFound) {
        *address = m_oAddress;
    }
    return m_bDone ? m_eAnswer : Answer::kLookingUp;
}

void NameLookup::leave()
{
    RunningLookups& running = RunningLookups::get();
    std::unique_lock<std::mutex> lock(running.oLock);
    if (--m_nCallers > 0) {
        return;
    }
    // The lookup stays in the list, so a later join() can still pick it up before its answer
    // comes.
    if (!m_bDone) {
        ++running.nAbandoned;  // its thread frees it
        return;
    }
    lock.unlock();
    destroy();  // its thread has ended
}

void NameLookup::destroy()
{
    if (m_nDone >= 0) {
        close(m_nDone);
    }
    std::free(m_sHost);
    delete this;
}

} // namespace ZVON
