// The layout budget and the process's allocation functions that ask it. Without a budget on the
// thread an allocation costs one more load of a thread-local pointer; with one, a few additions
// and, every thousand or so, a look at the clock.
#include "ui/web/PageLayoutBudget.h"

#include "clock/Clock.h"

#include <malloc.h>

#include <cstdlib>
#include <exception>

namespace platform::ui {

namespace {

thread_local PageLayoutBudget* t_pBudget = nullptr;
std::atomic<bool> s_bStopAll{false};

// The clock is read once in so many steps and allocations: reading a thread's processor time
// is a system call, an allocation a few nanoseconds.
constexpr uint32_t kClockEvery = 1024;

} // namespace

const char* PageLayoutOverrun::what() const noexcept
{
    switch (m_end) {
    case PageLayoutEnd::OutOfMemory:
        return "the page's layout took more memory than a page may";
    case PageLayoutEnd::OutOfTime:
        return "the page's layout took longer than a page may";
    case PageLayoutEnd::Stopped:
        return "the page's layout was no longer wanted";
    case PageLayoutEnd::Finished:
        break;
    }
    return "the page's layout ended early";
}

PageLayoutBudget::PageLayoutBudget(const PageLayoutLimits& limits, const std::atomic<bool>* stop)
    : m_nMaxBytes(limits.maxBytes),
      m_pClock(limits.clock != nullptr ? limits.clock : &ThreadTimeClock::instance()),
      m_pStop(stop),
      m_pOuter(t_pBudget)
{
    if (limits.maxMicros > 0)
        m_nDeadline = m_pClock->monotonicMicros() + limits.maxMicros;
    t_pBudget = this;
}

PageLayoutBudget::~PageLayoutBudget()
{
    t_pBudget = m_pOuter;
}

void PageLayoutBudget::step()
{
    if (PageLayoutBudget* budget = t_pBudget)
        budget->check();
}

void PageLayoutBudget::beginParse()
{
    if (PageLayoutBudget* budget = t_pBudget)
        budget->m_bParsing = true;
}

void PageLayoutBudget::endParse()
{
    if (PageLayoutBudget* budget = t_pBudget; budget != nullptr && budget->m_bParsing) {
        budget->m_bParsing = false;
        budget->check();
    }
}

PageLayoutBudget::Pause::Pause()
{
    if (t_pBudget != nullptr)
        ++t_pBudget->m_nPaused;
}

PageLayoutBudget::Pause::~Pause()
{
    if (t_pBudget != nullptr)
        --t_pBudget->m_nPaused;
}

void PageLayoutBudget::stopAll()
{
    s_bStopAll.store(true);
}

void PageLayoutBudget::charge(int64_t bytes)
{
    check();
    if (m_nMaxBytes > 0 && m_nBytes + bytes > m_nMaxBytes)
        spend(PageLayoutEnd::OutOfMemory);
}

void PageLayoutBudget::check()
{
    if (m_end != PageLayoutEnd::Finished) {
        spend(m_end);
        return;
    }
    if (s_bStopAll.load(std::memory_order_relaxed) || (m_pStop != nullptr && m_pStop->load(std::memory_order_relaxed))) {
        spend(PageLayoutEnd::Stopped);
        return;
    }
    if (m_nDeadline != 0 && ++m_nTicks % kClockEvery == 0 && m_pClock->monotonicMicros() >= m_nDeadline)
        spend(PageLayoutEnd::OutOfTime);
}

void PageLayoutBudget::spend(PageLayoutEnd end)
{
    if (m_end == PageLayoutEnd::Finished)
        m_end = end;
    // Not while the page is read, in a call into the toolkit, or while the layout already
    // unwinds (a destructor that allocates must not throw): the next step or allocation does.
    if (m_bParsing || m_nPaused > 0 || std::uncaught_exceptions() > 0)
        return;
    throw PageLayoutOverrun(m_end);
}

} // namespace platform::ui

// The process's allocation functions: malloc and free, with the thread's layout budget asked.
// Weak, so that a test program counting allocations with its own keeps them.
using platform::ui::PageLayoutBudget;
using platform::ui::t_pBudget;

namespace {

void* allocate(std::size_t size)
{
    PageLayoutBudget* budget = t_pBudget;
    if (budget != nullptr)
        budget->charge(static_cast<int64_t>(size));
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    if (budget != nullptr)
        budget->add(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}

void release(void* p) noexcept
{
    if (p == nullptr)
        return;
    if (PageLayoutBudget* budget = t_pBudget)
        budget->credit(static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}

} // namespace

[[gnu::weak]] void* operator new(std::size_t size)
{
    return allocate(size);
}
[[gnu::weak]] void* operator new[](std::size_t size)
{
    return allocate(size);
}
[[gnu::weak]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
[[gnu::weak]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
[[gnu::weak]] void operator delete(void* p) noexcept
{
    release(p);
}
[[gnu::weak]] void operator delete[](void* p) noexcept
{
    release(p);
}
[[gnu::weak]] void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
[[gnu::weak]] void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
[[gnu::weak]] void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
[[gnu::weak]] void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
