// For tests of work judged by its own processor time: a clock that counts the work instead, the
// same on any machine, and two ways to starve a thread of processor time, a clock on which real
// time runs far ahead of the thread's processor time (what a thread waiting for a processor sees)
// and busy processes pinned to the processor the whole test process is pinned to. Starving says
// nothing of how long anything takes: what the starved work does must be the same as on a quiet
// machine, only later.
#pragma once

#include "clock/Clock.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The thread's processor time moves a fixed step at every reading of it (work judged by it reads
// it once in so many of its steps): the time a piece of work spends is the count of its
// readings, the same on any machine however loaded. readings() tells how many there were.
class TickingClock final : public platform::Clock {
public:
    explicit TickingClock(int64_t nStepMicros = 1'000) : m_nStep(nStepMicros) {}
    int64_t monotonicMicros() const override { return m_nReadings * m_nStep; }
    int64_t wallMicros() const override { return monotonicMicros(); }
    int64_t threadMicros() const override { return ++m_nReadings * m_nStep; }
    int64_t readings() const { return m_nReadings; }

private:
    const int64_t m_nStep;
    mutable std::atomic<int64_t> m_nReadings{0};
};

// Real time leaps a second at every reading of it, while the thread's processor time is the
// machine's count: a thread that works a millisecond between two readings has waited a second.
class StarvedClock final : public platform::Clock {
public:
    int64_t monotonicMicros() const override { return m_nMicros += 1'000'000; }
    int64_t wallMicros() const override { return 1'700'000'000'000'000 + monotonicMicros(); }

private:
    mutable std::atomic<int64_t> m_nMicros{0};
};

// While it lives, every thread of this process, and every thread it starts, runs on one processor
// only (one it was allowed), beside `count` processes that spin on that processor at the
// process's own priority; each is killed when it goes (or when the test process dies).
class BusyLoops {
public:
    explicit BusyLoops(int count)
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return;
        m_allowed = allowed;
        m_bRestore = true;
        int cpu = 0;
        while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed))
            ++cpu;
        CPU_ZERO(&m_one);
        CPU_SET(cpu, &m_one);
        m_bPinned = pinEveryThread(m_one);
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                sched_setaffinity(0, sizeof m_one, &m_one);
                volatile uint64_t spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~BusyLoops()
    {
        for (const pid_t child : m_children)
            kill(child, SIGKILL);
        for (const pid_t child : m_children)
            waitpid(child, nullptr, 0);
        if (m_bRestore)
            pinEveryThread(m_allowed);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

    // Whether the process is pinned beside every loop asked for.
    bool ready(int count) const { return m_bPinned && static_cast<int>(m_children.size()) == count; }

private:
    // Every thread the process has now (threads started later take their starter's processors).
    static bool pinEveryThread(const cpu_set_t& cpus)
    {
        bool bAll = true;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            const pid_t tid = static_cast<pid_t>(std::atoi(task.path().filename().c_str()));
            // A thread that ended meanwhile is no longer there to pin.
            if (sched_setaffinity(tid, sizeof cpus, &cpus) != 0 && errno != ESRCH)
                bAll = false;
        }
        return bAll && !error;
    }

    cpu_set_t m_allowed{};
    cpu_set_t m_one{};
    bool m_bRestore = false;  // m_allowed was read
    bool m_bPinned = false;
    std::vector<pid_t> m_children;
};

} // namespace testing_support
