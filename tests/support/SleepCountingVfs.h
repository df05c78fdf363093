// Counts, by thread, the sleeps SQLite makes: every wait for another program's hold (SQLite's own
// busy timeout, or a busy handler's sqlite3_sleep) sleeps through the VFS, whichever handler the
// connection has. Installed once, as the default VFS, before the connections it is to see open: a
// wrapper of the system's VFS that differs from it in its name and its sleep alone.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace testing_support {

class SleepCountingVfs {
public:
    static void install()
    {
        static std::once_flag s_once;
        std::call_once(s_once, [] {
            sqlite3_vfs* pSystem = sqlite3_vfs_find(nullptr);
            state().m_pSystem = pSystem;
            state().m_Vfs = *pSystem;
            state().m_Vfs.zName = "sleep-counting";
            state().m_Vfs.pNext = nullptr;
            state().m_Vfs.xSleep = &sleep;
            sqlite3_vfs_register(&state().m_Vfs, 1);
        });
    }
    // Sleeps SQLite made on the given thread so far.
    static uint64_t sleepsOf(std::thread::id thread)
    {
        std::lock_guard<std::mutex> lock(state().m_Mutex);
        const auto found = state().m_Sleeps.find(thread);
        return found == state().m_Sleeps.end() ? 0 : found->second;
    }
    // Sleeps SQLite made on the calling thread so far.
    static uint64_t sleepsHere()
    {
        std::lock_guard<std::mutex> lock(state().m_Mutex);
        const auto found = state().m_Sleeps.find(std::this_thread::get_id());
        return found != state().m_Sleeps.end() ? found->second : 0;
    }
    // The time those sleeps asked for, in microseconds: what the waits cost, whatever the clock
    // of a busy machine made of them.
    static uint64_t microsSleptHere()
    {
        std::lock_guard<std::mutex> lock(state().m_Mutex);
        const auto found = state().m_Micros.find(std::this_thread::get_id());
        return found != state().m_Micros.end() ? found->second : 0;
    }

    // Runs the action once, at the next sleep SQLite makes on the calling thread, before that sleep:
    // what happens during a wait (another program letting go), whenever that wait comes.
    static void atNextSleepHere(std::function<void()> action)
    {
        std::lock_guard<std::mutex> lock(state().m_Mutex);
        state().m_Actions[std::this_thread::get_id()] = std::move(action);
    }

private:
    struct State {
        sqlite3_vfs* m_pSystem = nullptr;
        sqlite3_vfs m_Vfs{};
        std::mutex m_Mutex;
        std::map<std::thread::id, uint64_t> m_Sleeps;
        std::map<std::thread::id, uint64_t> m_Micros;
        std::map<std::thread::id, std::function<void()>> m_Actions; // atNextSleepHere, by thread
    };
    static State& state()
    {
        static State s_state;
        return s_state;
    }
    static int sleep(sqlite3_vfs*, int nMicros)
    {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(state().m_Mutex);
            state().m_Sleeps[std::this_thread::get_id()]++;
            state().m_Micros[std::this_thread::get_id()] += nMicros > 0 ? static_cast<uint64_t>(nMicros) : 0;
            if (const auto found = state().m_Actions.find(std::this_thread::get_id()); found != state().m_Actions.end()) {
                action = std::move(found->second);
                state().m_Actions.erase(found);
            }
        }
        if (action)
            action();
        return state().m_pSystem->xSleep(state().m_pSystem, nMicros);
    }
};

} // namespace testing_support
