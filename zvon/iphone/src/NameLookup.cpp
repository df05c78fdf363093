// Shared, bounded host name lookups (IPv4), each on a detached thread.
#include "NameLookup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <new>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ZVON {

namespace {

// The lookups running now. Never destroyed: a lookup's thread may still end after the process
// has begun to exit.
struct RunningLookups {
    std::mutex oLock;
    NameLookup* pFirst = nullptr;  // borrowed; each lookup leaves the list as its answer comes
    int nCount = 0;
};

RunningLookups& runningLookups()
{
    static RunningLookups* s_pRunning = new RunningLookups();
    return *s_pRunning;
}

} // namespace

bool NameLookup::lookUpNow(const char* host, in_addr* address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        return false;
    }
    *address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

NameLookup* NameLookup::join(const char* host, bool* atLimit)
{
    *atLimit = false;
    RunningLookups& running = runningLookups();
    std::lock_guard<std::mutex> lock(running.oLock);
    for (NameLookup* lookup = running.pFirst; lookup; lookup = lookup->m_pNext) {
        if (std::strcmp(lookup->m_sHost, host) == 0) {
            ++lookup->m_nShares;
            return lookup;
        }
    }
    if (running.nCount >= kMaxRunning) {
        *atLimit = true;
        return nullptr;
    }
    auto* lookup = new (std::nothrow) NameLookup();
    if (!lookup) {
        return nullptr;
    }
    lookup->m_sHost = strdup(host);
    lookup->m_nDone = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    lookup->m_nShares = 2;  // the thread and the caller
    pthread_t thread{};
    pthread_attr_t attributes;
    bool started = false;
    if (lookup->m_sHost && lookup->m_nDone >= 0 && pthread_attr_init(&attributes) == 0) {
        started = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                  pthread_create(&thread, &attributes, threadMain, lookup) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) {
        lookup->destroy();
        return nullptr;
    }
    lookup->m_pNext = running.pFirst;
    running.pFirst = lookup;
    ++running.nCount;
    return lookup;
}

void* NameLookup::threadMain(void* param)
{
    auto* lookup = static_cast<NameLookup*>(param);
    in_addr address{};
    const bool found = lookUpNow(lookup->m_sHost, &address);
    RunningLookups& running = runningLookups();
    {
        std::lock_guard<std::mutex> lock(running.oLock);
        for (NameLookup** link = &running.pFirst; *link; link = &(*link)->m_pNext) {
            if (*link == lookup) {
                *link = lookup->m_pNext;
                --running.nCount;
                break;
            }
        }
        lookup->m_bFound = found;
        lookup->m_oAddress = address;
        const uint64_t one = 1;
        (void)!write(lookup->m_nDone, &one, sizeof one);
    }
    lookup->leave();
    return nullptr;
}

bool NameLookup::found(in_addr* address) const
{
    std::lock_guard<std::mutex> lock(runningLookups().oLock);
    *address = m_oAddress;
    return m_bFound;
}

void NameLookup::leave()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(runningLookups().oLock);
        last = --m_nShares == 0;
    }
    if (last) {
        destroy();
    }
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
