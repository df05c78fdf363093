// Waiting in tests for what another thread or process does (a local server's reply, a worker's
// round): the wait ends when the condition holds. Its deadline on the wall clock is only a safety
// net that a fault reaches, never a guess at how long the work takes, since a busy machine can
// take seconds for what an idle one does in milliseconds.
#pragma once

#include <chrono>

namespace testing_support {

inline constexpr std::chrono::seconds kWaitSafetyNet{60};

// Calls step() (one slice of waiting: a run-loop slice, a pump and a short sleep) until done()
// holds or the safety net is reached; returns done().
template <class Done, class Step>
bool waitUntil(Done&& done, Step&& step, std::chrono::steady_clock::duration safetyNet = kWaitSafetyNet)
{
    const auto deadline = std::chrono::steady_clock::now() + safetyNet;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        step();
    }
    return true;
}

} // namespace testing_support
