// Shared host name lookups (IPv4), each on a detached thread; callers leave at once, few are left
// behind, and callers past the bounds wait in line for room.
#include "NameLookup.h"

#include "resolver/NameResolver.h"

#include <algorithm>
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
    NameLookup::Turn* pLine = nullptr; // borrowed; the turns waiting for room, first come first
    std::shared_ptr<platform::NameResolver> pResolver;  // null: the machine's

    static RunningLookups& get()
    {
        static RunningLookups* s_pRunning = new RunningLookups();
        return *s_pRunning;
    }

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

    // Lookups that may begin now.
    int room() const { return std::min(NameLookup::kMaxAbandoned - nAbandoned, NameLookup::kMaxRunning - nRunning); }

    // The turns in line before turn (all of them when it is not in line).
    int ahead(const NameLookup::Turn* turn) const
    {
        int count = 0;
        for (const NameLookup::Turn* t = pLine; t && t != turn; t = t->m_pNext) {
            ++count;
        }
        return count;
    }

    void putInLine(NameLookup::Turn* turn)
    {
        NameLookup::Turn** link = &pLine;
        while (*link) {
            link = &(*link)->m_pNext;
        }
        *link = turn;
        turn->m_pNext = nullptr;
        turn->m_bInLine = true;
    }

    void takeOutOfLine(NameLookup::Turn* turn)
    {
        for (NameLookup::Turn** link = &pLine; *link; link = &(*link)->m_pNext) {
            if (*link == turn) {
                *link = turn->m_pNext;
                break;
            }
        }
        turn->m_pNext = nullptr;
        turn->m_bInLine = false;
    }

    // Room, or a place nearer the front, may have come: every turn in line asks again (those that
    // still find none wait on).
    void wakeLine() const
    {
        const uint64_t one = 1;
        for (const NameLookup::Turn* t = pLine; t; t = t->m_pNext) {
            (void)!write(t->m_nEvent, &one, sizeof one);
        }
    }
};

NameLookup::Turn::~Turn()
{
    if (m_nEvent < 0) {
        return;
    }
    {
        RunningLookups& running = RunningLookups::get();
        std::lock_guard<std::mutex> lock(running.oLock);
        if (m_bInLine) {
            running.takeOutOfLine(this);
            running.wakeLine();
        }
    }
    close(m_nEvent);
}

void NameLookup::Turn::lower()
{
    uint64_t count = 0;
    (void)!read(m_nEvent, &count, sizeof count);  // empties it; nothing to read when lowered
}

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

int NameLookup::waiting()
{
    RunningLookups& running = RunningLookups::get();
    std::lock_guard<std::mutex> lock(running.oLock);
    return running.ahead(nullptr);
}

ZVON_RESULT NameLookup::join(const char* host, NameLookup** joined, Turn* turn)
{
    *joined = nullptr;
    RunningLookups& running = RunningLookups::get();
    std::lock_guard<std::mutex> lock(running.oLock);
    // A turn that goes on leaves the line, and those behind it move up.
    const auto leaveLine = [&] {
        if (turn && turn->m_bInLine) {
            running.takeOutOfLine(turn);
            running.wakeLine();
        }
    };
    for (NameLookup* lookup = running.pFirst; lookup; lookup = lookup->m_pNext) {
        if (std::strcmp(lookup->m_sHost, host) == 0) {
            if (lookup->m_nCallers++ == 0) {
                --running.nAbandoned;  // joined again: no longer left behind, and room for one more
                running.wakeLine();
            }
            leaveLine();
            *joined = lookup;
            return ZVON_OK;
        }
    }
    // The bounds, kept here: a caller may leave at any time, and never waits for a lookup to end.
    if (running.ahead(turn) >= running.room()) {
        if (turn && !turn->m_bInLine) {
            if (turn->m_nEvent < 0) {
                turn->m_nEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
                if (turn->m_nEvent < 0) {
                    return ZVON_ERR_MEMORY;
                }
            }
            running.putInLine(turn);
        }
        return ZVON_ERR_NET_TOO_MANY_LOOKUPS;
    }
    auto* lookup = new (std::nothrow) NameLookup();
    if (!lookup) {
        return ZVON_ERR_MEMORY;
    }
    lookup->m_sHost = strdup(host);
    lookup->m_nDone = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!lookup->m_sHost || lookup->m_nDone < 0) {
        lookup->destroy();
        return ZVON_ERR_MEMORY;
    }
    lookup->m_pResolver = running.pResolver;
    if (!lookup->m_pResolver) {
        lookup->m_pResolver = platform::SystemNameResolver::instance();
    }
    lookup->m_nCallers = 1;
    if (!lookup->start()) {
        lookup->destroy();
        return ZVON_ERR_MEMORY;
    }
    lookup->m_pNext = running.pFirst;
    running.pFirst = lookup;
    ++running.nRunning;
    if (turn && turn->m_bInLine) {
        running.takeOutOfLine(turn);
    }
    running.wakeLine();  // those behind move up, and a turn in line for the same name joins this lookup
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
    const std::optional<in_addr> address = lookup->m_pResolver->lookUp(lookup->m_sHost);
    RunningLookups& running = RunningLookups::get();
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(running.oLock);
        running.unlink(lookup);
        if (address) {
            lookup->m_oAddress = *address;
        }
        lookup->m_eAnswer = address ? Answer::kFound : Answer::kNotKnown;
        lookup->m_bDone = true;
        const uint64_t one = 1;
        (void)!write(lookup->m_nDone, &one, sizeof one);
        last = lookup->m_nCallers == 0;
        if (last) {
            --running.nAbandoned;
        }
        running.wakeLine();  // room for one more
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
