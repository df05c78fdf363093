// Work a test holds on another thread (a layout thread's, say) until it lets it go: work that
// takes long and looks at no flag telling it to stop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace testing_support {

struct HeldWork {
    std::mutex mutex;
    std::condition_variable released;
    bool bRelease = false;
    std::atomic<int> nRunning{0};  // the calls of hold() under way

    // Called by the work: returns once the test lets go.
    void hold()
    {
        ++nRunning;
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return bRelease; });
        --nRunning;
    }
    // Lets every hold() go, now and from now on.
    void release()
    {
        std::lock_guard lock(mutex);
        bRelease = true;
        released.notify_all();
    }
};

} // namespace testing_support
