// Clocks behind one interface so that every timer in the system can run on a virtual clock.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time in microseconds since an arbitrary start; never wraps, never goes back.
    virtual int64_t monotonicMicros() const = 0;
    // Wall-clock time in microseconds since 1970-01-01 UTC.
    virtual int64_t wallMicros() const = 0;
    // The processor time the calling thread has used, in microseconds since an arbitrary start:
    // what a budget of one thread's work counts (a web page's layout), since a thread waiting for
    // a processor spends none of it however loaded the machine is. The machine's count of the
    // thread, unless the clock keeps its own; readings mean something only on one thread.
    virtual int64_t threadMicros() const;

    int64_t monotonicMillis() const { return monotonicMicros() / 1000; }
};

// The real clocks of the machine.
class SystemClock final : public Clock {
public:
    int64_t monotonicMicros() const override;
    int64_t wallMicros() const override;

    // The process-wide instance for code that is not handed a clock.
    static SystemClock& instance();
};

// The processor time the calling thread has used as its monotonic time, for budgets of work (a
// web page's script time) that the machine's load should not eat: a thread that waits for a
// processor spends none of it. Its readings mean something only on one thread.
class ThreadTimeClock final : public Clock {
public:
    int64_t monotonicMicros() const override;
    // The machine's wall clock.
    int64_t wallMicros() const override;

    static ThreadTimeClock& instance();
};

// A clock that moves only when told; safe to read from any thread. Its threads work all the time
// it moves: their processor time is its monotonic time.
class FakeClock final : public Clock {
public:
    explicit FakeClock(int64_t monotonicStart = 0, int64_t wallStart = 1'700'000'000'000'000)
        : m_nMonotonic(monotonicStart), m_nWallOffset(wallStart - monotonicStart) {}

    int64_t monotonicMicros() const override { return m_nMonotonic.load(); }
    int64_t wallMicros() const override { return m_nMonotonic.load() + m_nWallOffset.load(); }
    int64_t threadMicros() const override { return m_nMonotonic.load(); }

    void advanceMicros(int64_t micros) { m_nMonotonic += micros; }
    void advanceMillis(int64_t millis) { m_nMonotonic += millis * 1000; }
    // Moves the wall clock alone (the monotonic clock never goes back).
    void setWallMicros(int64_t wall) { m_nWallOffset = wall - m_nMonotonic.load(); }

private:
    std::atomic<int64_t> m_nMonotonic;  // microseconds
    std::atomic<int64_t> m_nWallOffset; // wall minus monotonic, microseconds
};

} // namespace platform
