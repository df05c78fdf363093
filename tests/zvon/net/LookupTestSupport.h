// For tests of the engine's name lookups: a resolver of the test's own, blocking opens on threads
// of their own, and network waits long enough for a loaded machine.
#pragma once

#include "../../support/WaitUntil.h"
#include "ZvonOS.h"
#include "resolver/FakeNameResolver.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace zvontest {

// The engine's name lookups answered by a resolver of the test's own while a FakeNames lives:
// every name finds 127.0.0.1 unless the test holds it (as a name server that does not answer,
// until the test lets it go) or makes it unknown. At its end every held name answers, the
// machine's resolver is back, and the lookups that asked the fake have ended.
class FakeNames {
public:
    FakeNames() : m_pResolver(std::make_shared<platform::FakeNameResolver>()) { ZVON_OS_Net_SetResolver(m_pResolver); }
    ~FakeNames()
    {
        m_pResolver->letAllGo();
        ZVON_OS_Net_SetResolver(nullptr);
        // Each lookup holds its resolver until it is freed.
        testing_support::waitUntil([this] { return m_pResolver.use_count() == 1; },
                                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    }
    FakeNames(const FakeNames&) = delete;
    FakeNames& operator=(const FakeNames&) = delete;

    platform::FakeNameResolver* operator->() const { return m_pResolver.get(); }

    // A name no lookup has been asked for yet in this process (callers of a name being looked up
    // share its lookup), under tag.
    static std::string freshName(const std::string& tag)
    {
        static std::atomic<int> s_nNext{0};
        return std::to_string(s_nNext++) + "." + tag + ".lookup.test";
    }

private:
    std::shared_ptr<platform::FakeNameResolver> m_pResolver;
};

// Lets every held name go at the end of its scope, however it ends: declared after the opens that
// wait for the names, it lets those end before they are waited for.
class LetNamesGoAtExit {
public:
    explicit LetNamesGoAtExit(const FakeNames& names) : m_oNames(names) {}
    ~LetNamesGoAtExit() { m_oNames->letAllGo(); }
    LetNamesGoAtExit(const LetNamesGoAtExit&) = delete;
    LetNamesGoAtExit& operator=(const LetNamesGoAtExit&) = delete;

private:
    const FakeNames& m_oNames;
};

// The engine's network waits (its connect and reply time-out) set to a test's own length while it
// lives.
class NetworkWaits {
public:
    explicit NetworkWaits(int milliseconds) : m_nBefore(ZVON_Net_Timeout.exchange(milliseconds)) {}
    ~NetworkWaits() { ZVON_Net_Timeout.store(m_nBefore); }
    NetworkWaits(const NetworkWaits&) = delete;
    NetworkWaits& operator=(const NetworkWaits&) = delete;

private:
    int m_nBefore;
};

// The engine's network waits as long as a loaded machine may need while it lives: a test's waits
// end by what the test does, never by the clock.
class LongNetworkWaits : public NetworkWaits {
public:
    LongNetworkWaits() : NetworkWaits(10 * 60 * 1000) {}
};

// A blocking open on a thread of its own, joined at the latest at the end of its scope (so the
// system must outlive it, or be released first: that ends the open).
class OpenOnThread {
public:
    OpenOnThread(ZVON::System* system, const std::string& url, ZVON_MODE mode)
        : m_oThread([this, system, url, mode] {
              m_eResult = system->createSound(url.c_str(), mode, nullptr, &m_pSound);
              m_bDone = true;
          })
    {
    }
    ~OpenOnThread() { join(); }
    OpenOnThread(const OpenOnThread&) = delete;
    OpenOnThread& operator=(const OpenOnThread&) = delete;

    bool done() const { return m_bDone.load(); }
    // Waits for the open to end: its result.
    ZVON_RESULT join()
    {
        if (m_oThread.joinable()) {
            m_oThread.join();
        }
        return m_eResult;
    }
    // Once joined: the sound opened, or null.
    ZVON::Sound* sound() const { return m_pSound; }

private:
    ZVON_RESULT m_eResult = ZVON_OK;
    ZVON::Sound* m_pSound = nullptr;
    std::atomic<bool> m_bDone{false};
    std::thread m_oThread;  // last: it starts once the fields it sets are made
};

// Threads of this process, as the system counts them.
inline int processThreads()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            count += entry->d_name[0] != '.';
        }
        closedir(tasks);
    }
    return count;
}

// Whether a sound opened without blocking has settled: opened, or failed.
inline bool settled(ZVON::Sound* sound)
{
    int state = -1;
    sound->getOpenState(&state, nullptr, nullptr);
    return state == 0 || state == 2;
}

// A settled sound's open: its result.
inline ZVON_RESULT openResult(ZVON::Sound* sound)
{
    return sound->getOpenState(nullptr, nullptr, nullptr);
}

// Waits (in short sleeps) until the sound opened without blocking has settled.
inline bool waitSettled(ZVON::Sound* sound)
{
    return testing_support::waitUntil([&] { return settled(sound); },
                                      [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
}

// How long a release beside held names may take before it counts as waiting for one: far past
// what a busy machine takes to return from a release that waits on nothing.
inline constexpr std::chrono::seconds kHeldReleaseLimit{10};

// Runs release (of a sound, of a system) beside the test while the names it could wait for stay
// held, and says whether it returned within kHeldReleaseLimit. None of them answers in that time,
// so only a release that waits for a lookup reaches the limit; such a release is then let go
// (every name answers) and waited for, so that the test goes on to its end.
template <class Names, class Release>
bool returnsWhileNamesAreHeld(Names& names, Release&& release)
{
    std::atomic<bool> bDone{false};
    std::thread releaser([&] {
        release();
        bDone = true;
    });
    const bool bReturned = testing_support::waitUntil(
        [&] { return bDone.load(); }, [] { std::this_thread::sleep_for(std::chrono::microseconds(500)); },
        kHeldReleaseLimit);
    if (!bReturned) {
        names->letAllGo();
    }
    releaser.join();
    return bReturned;
}

// An open of a name the test holds until the name's lookup is seen to begin: the name must be
// looked up at once, beside the lookups left behind; then it is let go and the open's result
// given.
template <class Names>
ZVON_RESULT lookedUpAtOnceThenLetGo(Names& names, const std::string& name, OpenOnThread& open)
{
    testing_support::waitUntil([&] { return names->begun(name) == 1 || open.done(); },
                               [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
    EXPECT_EQ(names->begun(name), 1) << "not looked up beside the lookups left behind";
    names->letGo(name);
    return open.join();
}

} // namespace zvontest
