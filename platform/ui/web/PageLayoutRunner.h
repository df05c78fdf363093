// Where web pages are laid out: on threads of their own, never on the frame's thread. A page's
// layout may take seconds (a page nested hundreds deep); the frame goes on meanwhile.
#pragma once

#include <functional>
#include <memory>

namespace platform::ui {

class PageLayoutRunner {
public:
    virtual ~PageLayoutRunner() = default;
    // Runs the work later on another thread than the caller's, never inline. The work owns
    // everything it touches; it may run after whoever started it is gone.
    virtual void start(std::function<void()> work) = 0;

    // The process's runner: at most kThreads threads, started as work comes and ending when none
    // is left, running the work in the order it came, as batch work at the priority of the thread
    // that started them.
    // A thread that cannot be had leaves the work for the threads that run.
    static std::shared_ptr<PageLayoutRunner> shared();
    static constexpr int kThreads = 2;
};

} // namespace platform::ui
