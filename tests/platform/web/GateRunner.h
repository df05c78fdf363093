// A layout runner the web view's tests hold, for a view given it (HtmlWebView::setLayoutRunner).
#pragma once

#include "ui/web/PageLayoutRunner.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace webtest {

// A layout runner the test holds: the work waits until the test runs it, on a thread of the
// runner's own, in the order the test picks.
class GateRunner final : public platform::ui::PageLayoutRunner {
public:
    ~GateRunner() override { join(); }
    void start(std::function<void()> work) override
    {
        std::lock_guard lock(m_mutex);
        m_held.push_back(std::move(work));
        ++m_nStarted;
    }
    size_t held() const
    {
        std::lock_guard lock(m_mutex);
        return m_held.size();
    }
    int started() const
    {
        std::lock_guard lock(m_mutex);
        return m_nStarted;
    }
    // Runs the held work at that place (0 the oldest) on the runner's thread and waits for it.
    void runOne(size_t index)
    {
        release(index);
        join();
    }
    // Runs all that is held, oldest first, and waits for it.
    void runAll()
    {
        while (held() > 0)
            runOne(0);
    }
    // Starts the held work at that place on the runner's thread without waiting for it.
    void release(size_t index)
    {
        std::function<void()> work;
        {
            std::lock_guard lock(m_mutex);
            ASSERT_LT(index, m_held.size());
            work = std::move(m_held[index]);
            m_held.erase(m_held.begin() + static_cast<std::ptrdiff_t>(index));
        }
        join();
        m_thread = std::thread([work = std::move(work)]() mutable {
            work();
            work = nullptr;
        });
    }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_held;
    int m_nStarted = 0;
    std::thread m_thread;
};

} // namespace webtest
