// Host name lookups on threads of their own, so that the network layer's one wait (its cancels and
// its time) can end a caller's wait for a name server that does not answer.
#pragma once

#include "ZvonResult.h"

#include <netinet/in.h>

#include <memory>

namespace platform {
class NameResolver;
}

namespace ZVON {

// The lookup of one host name, shared by every caller that waits for that name while it runs.
// Many names are looked up at once: a name is never kept waiting behind another's lookup. A caller
// that gives up (a release, or its wait's end) leaves at once, whatever the resolver does; a lookup
// whose callers all left runs on alone until its resolver returns: it is left behind, and no one
// waits for it. Lookups are bounded where one begins, never where one is left: a name not being
// looked up is looked up only while fewer than kMaxAbandoned lookups run with no caller and fewer
// than kMaxRunning run in all; otherwise join() refuses it (ZVON_ERR_NET_TOO_MANY_LOOKUPS), and
// the open that asked fails with that at once, until a lookup ends (its resolver's own time) or
// one left behind is joined again. Joining a lookup under way is never refused. So at most
// kMaxRunning lookup threads run, however callers leave, and no new one begins while kMaxAbandoned
// are left behind (more are left only when more opens than that, waiting for names at once, were
// given up together).
// A lookup keeps to plain heap memory and touches nothing else: it may outlive every system.
class NameLookup {
public:
    static constexpr int kMaxAbandoned = 8;
    static constexpr int kMaxRunning = 32;

    // What a caller has of its lookup.
    enum class Answer {
        kLookingUp,  // no answer yet
        kFound,
        kNotKnown,   // the resolver found no address
    };

    // The resolver every lookup begun from now on asks; null: the machine's. A lookup keeps its
    // resolver alive until it ends.
    static void setResolver(std::shared_ptr<platform::NameResolver> resolver);

    // Joins the lookup of host under way, or begins one. ZVON_ERR_NET_TOO_MANY_LOOKUPS when host
    // is not being looked up while kMaxAbandoned lookups run with no caller or kMaxRunning in all;
    // ZVON_ERR_MEMORY when no memory, descriptor or thread could be had.
    static ZVON_RESULT join(const char* host, NameLookup** lookup);
    // Readable (for poll) once the answer is in, and from then on.
    int doneEvent() const { return m_nDone; }
    // Where the lookup stands; *address is set when it found one.
    Answer answer(in_addr* address) const;
    // Ends the caller's share at once. The last caller of a lookup still running leaves it behind.
    // A lookup is freed with its last caller once its answer is in, or by its thread when the
    // answer comes after.
    void leave();

    // For tests: the lookups running with no caller.
    static int abandoned();

private:
    friend struct RunningLookups;

    NameLookup() = default;
    static void* threadMain(void* param);
    // Under the lookups' lock: gives the lookup its thread; false when none could be made.
    bool start();
    void destroy();

    char* m_sHost = nullptr;                               // owned (malloc)
    std::shared_ptr<platform::NameResolver> m_pResolver;   // what the lookup asks
    int m_nDone = -1;                                      // eventfd, raised when the answer is in
    // The fields below are under the lookups' lock.
    int m_nCallers = 0;            // callers of the lookup (joined and not yet left)
    bool m_bDone = false;          // the answer is in; the thread no longer touches the lookup
    Answer m_eAnswer = Answer::kLookingUp;
    in_addr m_oAddress{};
    NameLookup* m_pNext = nullptr; // the next running lookup
};

} // namespace ZVON
