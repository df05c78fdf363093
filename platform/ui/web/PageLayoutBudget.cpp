// The layout budget and the process's allocation functions that ask it. Without a budget on the
// thread an allocation costs one more load of a thread-local pointer; with one, a few additions
// and, every thousand or so, a look at the clock.
#include "ui/web/PageLayoutBudget.h"

#include "clock/Clock.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

namespace platform::ui {

namespace {

thread_local PageLayoutBudget* t_pBudget = nullptr;
std::atomic<bool> s_bStopAll{false};
std::atomic<uint64_t> s_nTreesHandedOver{0};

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
      m_pWallClock(limits.wallClock != nullptr ? limits.wallClock : &SystemClock::instance()),
      m_pStop(stop),
      m_pOuter(t_pBudget)
{
    if (limits.maxMicros > 0)
        m_nDeadline = m_pClock->monotonicMicros() + limits.maxMicros;
    if (limits.maxWallMicros > 0)
        m_nWallDeadline = m_pWallClock->monotonicMicros() + limits.maxWallMicros;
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
        // The engine freed the tree before it asked for what ends the read.
        budget->m_bParsing = false;
        budget->m_pTree = nullptr;
        budget->m_pReleaseTree = nullptr;
        budget->credit(std::exchange(budget->m_nTreeBytes, 0));
        budget->check();
    }
}

void PageLayoutBudget::abandonParse()
{
    PageLayoutBudget* budget = t_pBudget;
    if (budget == nullptr || !budget->m_bParsing)
        return;
    budget->m_bParsing = false;
    if (budget->m_pTree != nullptr)
        budget->m_pReleaseTree(std::exchange(budget->m_pTree, nullptr));
    budget->m_pReleaseTree = nullptr;
    budget->credit(std::exchange(budget->m_nTreeBytes, 0));
}

bool PageLayoutBudget::readsTree(void* tree, void (*release)(void*), int64_t bytes)
{
    PageLayoutBudget* budget = t_pBudget;
    if (budget == nullptr || !budget->m_bParsing || budget->m_pTree != nullptr || tree == nullptr)
        return false;
    budget->m_pTree = tree;
    budget->m_pReleaseTree = release;
    budget->m_nTreeBytes = bytes;
    s_nTreesHandedOver.fetch_add(1, std::memory_order_relaxed);
    // A budget spent while the parser ran ends the read here, before the engine makes anything.
    budget->check();
    return true;
}

uint64_t PageLayoutBudget::treesHandedOver()
{
    return s_nTreesHandedOver.load();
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

PageLayoutEnd PageLayoutBudget::within(const PageLayoutLimits& limits, const std::atomic<bool>* stop,
                                       const std::function<void()>& work, int64_t* peakBytes)
{
    PageLayoutBudget budget(limits, stop);
    PageLayoutEnd end = PageLayoutEnd::Finished;
    try {
        work();
    } catch (const PageLayoutOverrun& overrun) {
        end = overrun.end();
    } catch (const std::bad_alloc&) {
        end = PageLayoutEnd::OutOfMemory;
    }
    if (end == PageLayoutEnd::Finished)
        end = budget.end();
    if (peakBytes != nullptr)
        *peakBytes = budget.peakBytes();
    return end;
}

PageLayoutLimits PageLayoutBudget::remaining(PageLayoutLimits limits, int64_t spentMicros, int64_t spentWallMicros)
{
    // What is spent leaves a microsecond at least: a bound of 0 would be none.
    if (limits.maxMicros > 0 && limits.clock == nullptr)
        limits.maxMicros = std::max<int64_t>(1, limits.maxMicros - spentMicros);
    if (limits.maxWallMicros > 0 && limits.wallClock == nullptr)
        limits.maxWallMicros = std::max<int64_t>(1, limits.maxWallMicros - spentWallMicros);
    return limits;
}

void PageLayoutBudget::stopAll()
{
    s_bStopAll.store(true);
}

PageLayoutBudget* PageLayoutBudget::current()
{
    return t_pBudget;
}

bool PageLayoutBudget::admit(int64_t bytes) noexcept
{
    try {
        charge(bytes);
    } catch (const PageLayoutOverrun&) {
        // Kept in m_end: the caller gives its work up.
    }
    return m_end == PageLayoutEnd::Finished;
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
    if ((m_nDeadline != 0 || m_nWallDeadline != 0) && ++m_nTicks % kClockEvery == 0 &&
        ((m_nDeadline != 0 && m_pClock->monotonicMicros() >= m_nDeadline) ||
         (m_nWallDeadline != 0 && m_pWallClock->monotonicMicros() >= m_nWallDeadline)))
        spend(PageLayoutEnd::OutOfTime);
}

void PageLayoutBudget::spend(PageLayoutEnd end)
{
    if (m_end == PageLayoutEnd::Finished)
        m_end = end;
    // Not while the parser's tree cannot be freed, in a call into the toolkit, or while the
    // layout already unwinds (a destructor that allocates must not throw): the next step or
    // allocation does.
    if ((m_bParsing && m_pTree == nullptr) || m_nPaused > 0 || std::uncaught_exceptions() > 0)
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
