// Host name lookups on threads of their own, so that the network layer's one wait (its cancels and
// its time) can end a caller's wait for a name server that does not answer.
#pragma once

#include <netinet/in.h>

namespace ZVON {

// The lookup of one host name, shared by every caller that waits for that name while it runs.
// A caller that gives up (a release) leaves the lookup to end on its thread when the system's
// resolver returns; at most kMaxRunning lookups run at once in the process, so callers that give up
// leave at most that many threads behind, however many releases come. A lookup keeps to plain heap
// memory and touches nothing else: it may outlive every system.
class NameLookup {
public:
    static constexpr int kMaxRunning = 8;

    // Looks host up on the calling thread, waiting as long as the system's resolver does.
    static bool lookUpNow(const char* host, in_addr* address);
    // Joins the lookup of host running now, or begins one. Null when kMaxRunning other names are
    // being looked up (*atLimit true), or when no memory, descriptor or thread could be had.
    static NameLookup* join(const char* host, bool* atLimit);
    // Readable (for poll) once the answer is in, and from then on.
    int doneEvent() const { return m_nDone; }
    // Once the answer is in: whether the name was found, and its address.
    bool found(in_addr* address) const;
    // Ends the caller's share: the lookup is freed with the last share (its thread holds one).
    void leave();

private:
    NameLookup() = default;
    static void* threadMain(void* param);
    void destroy();

    char* m_sHost = nullptr;         // owned (malloc)
    int m_nDone = -1;                // eventfd, raised when the answer is in
    int m_nShares = 0;               // the thread's and each waiting caller's; under the lookups' lock
    bool m_bFound = false;           // under the lookups' lock
    in_addr m_oAddress{};            // under the lookups' lock
    NameLookup* m_pNext = nullptr;   // the next running lookup; under the lookups' lock
};

} // namespace ZVON
