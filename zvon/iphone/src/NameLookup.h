// Host name lookups on threads of their own, so that the network layer's one wait (its cancels and
// its time) can end a caller's wait for a name server that does not answer.
#pragma once

#include <netinet/in.h>

#include <memory>

namespace platform {
class NameResolver;
}

namespace ZVON {

// The lookup of one host name, shared by every caller that waits for that name while it runs.
// Every name is looked up at once, however many lookups run: a caller's name is never kept from
// its resolver. A caller that gives up (a release, or its wait's end) leaves the lookup to end on
// its thread when the resolver returns: the lookup is then abandoned. The lookups released stay
// few: while kMaxAbandoned run, the last caller of a lookup that has not answered, released,
// waits in leave() for a place (one of them ending, or joined again by a caller of its name), for
// its own lookup's answer, or for another caller of its name, whichever comes first. A caller
// whose own wait ran out leaves at once, whatever runs: an open returns within its wait. So at
// most kMaxAbandoned released lookups run with no one waiting for them, besides those whose
// callers' waits ran out (each caller leaving at most one a wait, each ending with its resolver's
// own time); every other running lookup has a caller waiting for it.
// A lookup keeps to plain heap memory and touches nothing else: it may outlive every system.
class NameLookup {
public:
    static constexpr int kMaxAbandoned = 8;

    // What a caller has of its lookup.
    enum class Answer {
        kLookingUp,  // no answer yet
        kFound,
        kNotKnown,   // the resolver found no address
    };

    // The resolver every lookup begun from now on asks; null: the machine's. A lookup keeps its
    // resolver alive until it ends.
    static void setResolver(std::shared_ptr<platform::NameResolver> resolver);

    // Joins the lookup of host under way, or begins one. Null only when no memory, descriptor or
    // thread could be had.
    static NameLookup* join(const char* host);
    // Readable (for poll) once the answer is in, and from then on.
    int doneEvent() const { return m_nDone; }
    // Where the lookup stands; *address is set when it found one.
    Answer answer(in_addr* address) const;
    // How a caller leaves: released (it waits for a place, see above), or its wait ran out.
    enum class Leaving { kReleased, kWaitRanOut };
    // Ends the caller's share. The last caller of a lookup still running leaves it behind; one
    // released first waits while kMaxAbandoned lookups are left (see above). A lookup is freed with
    // its last caller once its answer is in, or by its thread when the answer comes after.
    void leave(Leaving how = Leaving::kReleased);

    // For tests: the lookups running with no caller, and the callers waiting in leave() for a
    // place to leave theirs behind.
    static int abandoned();
    static int callersWaitingToLeave();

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
