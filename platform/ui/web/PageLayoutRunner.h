// Where web pages are laid out: on threads of their own, never on the frame's thread. A page's
// layout may take seconds (a page nested hundreds deep); the frame goes on meanwhile.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace platform::ui {

class PageLayoutRunner {
public:
    virtual ~PageLayoutRunner() = default;
    // Runs the work later on another thread than the caller's, never inline. The work owns
    // everything it touches; it may run after whoever started it is gone.
    virtual void start(std::function<void()> work) = 0;
    // The same for work that stop, when set, tells to end (a page's task dropped): set while the
    // work runs, the work no longer holds its thread's place, and work started after it may take
    // another thread rather than wait for it to end. Whoever reads the flag holds it: the runner
    // keeps its share of it for as long as it looks at it, which may be after the work and all it
    // held are gone. The runner sets it too when the process ends. A runner that does not tell
    // such work apart runs it as any other.
    virtual void startStoppable(std::function<void()> work, std::shared_ptr<std::atomic<bool>> stop)
    {
        (void)stop;
        start(std::move(work));
    }

    // The process's runner: at most kThreads threads, started as work comes and ending when none
    // is left, running the work in the order it came, as batch work at the priority of the thread
    // that started them. A thread whose work was told to stop while it ran (a page left) counts
    // for none of them: the next page's work never waits behind the page before's, even work
    // that stops late. Up to kSpareThreads such threads may be finishing at once; past them, new
    // work waits for the first to end.
    // A thread that cannot be had leaves the work for the threads that run.
    static std::shared_ptr<PageLayoutRunner> shared();
    static constexpr int kThreads = 2;
    static constexpr int kSpareThreads = 6;
};

} // namespace platform::ui
