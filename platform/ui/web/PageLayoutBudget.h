// What one page's layout may take, as a whole, whatever the page holds: the bytes the layout
// thread holds at once, the time it runs, and whether it is still wanted. The layout engine's
// allocations on that thread ask the budget (the process's allocation functions are replaced),
// as do its steps that need not allocate (an element matched against a selector, an element
// laid out) and the document container's calls; once the budget is spent, the next of them
// throws PageLayoutOverrun, which unwinds the layout engine's work (it frees what it made as a
// bad_alloc unwinds it) up to the caller, who gets the reason.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <new>

namespace platform {
class Clock;
}

namespace platform::ui {

struct PageLayoutLimits {
    // The bytes the layout may hold at once beyond what its thread held when it started; 0 for
    // no bound.
    int64_t maxBytes = kDefaultMaxBytes;
    // Microseconds of the clock the layout may run; 0 for no bound.
    int64_t maxMicros = kDefaultMaxMicros;
    // The clock the time is read on (borrowed, read on the layout's thread); null for the layout
    // thread's own processor time, which a loaded machine does not eat.
    const Clock* clock = nullptr;
    // Microseconds of real time the layout may run, whatever share of the processor its thread
    // gets (a layout thread gives way to the frame's, and a loaded machine runs it slowly); 0 for
    // no bound.
    int64_t maxWallMicros = kDefaultMaxWallMicros;
    // The clock the real time is read on (borrowed, read on the layout's thread); null for the
    // system's monotonic clock.
    const Clock* wallClock = nullptr;

    // An ordinary page at the size the web view reads lays out in some 40 MB and half a second,
    // one nested as deep as the document goes in some 100 MB and 10 to 15 s (it is refused): a
    // page costs whoever waits for it (a host drawing each page at the same frame) a few seconds
    // at most. A sanitizer's build does the same work some times slower.
    static constexpr int64_t kDefaultMaxBytes = 192ll << 20;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr int64_t kDefaultMaxMicros = 12'000'000;
    static constexpr int64_t kDefaultMaxWallMicros = 16'000'000;
#else
    static constexpr int64_t kDefaultMaxMicros = 1'500'000;
    static constexpr int64_t kDefaultMaxWallMicros = 2'000'000;
#endif
    static PageLayoutLimits unbounded() { return {0, 0, nullptr, 0, nullptr}; }
};

// Why a layout ended before its end.
enum class PageLayoutEnd { Finished, OutOfMemory, OutOfTime, Stopped };

// Thrown into the layout engine when the budget is spent.
class PageLayoutOverrun final : public std::bad_alloc {
public:
    explicit PageLayoutOverrun(PageLayoutEnd end) : m_end(end) {}
    PageLayoutEnd end() const { return m_end; }
    const char* what() const noexcept override;

private:
    PageLayoutEnd m_end;
};

class PageLayoutBudget {
public:
    // From now until it goes, the calling thread's work counts against the limits; stop, when
    // given, is a flag another thread sets when the layout is no longer wanted. One at a time
    // on a thread.
    PageLayoutBudget(const PageLayoutLimits& limits, const std::atomic<bool>* stop);
    ~PageLayoutBudget();
    PageLayoutBudget(const PageLayoutBudget&) = delete;
    PageLayoutBudget& operator=(const PageLayoutBudget&) = delete;

    // A step of the layout that allocates nothing; throws PageLayoutOverrun when the budget of
    // the thread's layout is spent. Nothing without a budget on the thread.
    static void step();
    // The engine's read of the page into its elements, from beginParse() to endParse(), counts
    // as the rest of the layout: each element it makes allocates, and so asks the budget. The
    // read goes through the HTML parser's tree, C memory an unwinding does not free: until the
    // tree is handed over (readsTree(), by the parser's entry point as the engine calls it), an
    // overrun is not thrown but kept for the next allocation; once it is, an overrun unwinds the
    // read, and whoever catches it calls abandonParse(), which frees the tree. The parser itself
    // (C) is never thrown through: its allocations ask the budget through admit() (HtmlParse).
    static void beginParse();
    static void endParse();
    static void abandonParse();
    // During the read on this thread, the parser's tree, how to free it and the bytes it holds
    // (counted as held until the read ends); false when no read is under way (the tree is then
    // the caller's to free).
    static bool readsTree(void* tree, void (*release)(void*), int64_t bytes);
    // Reads seen so far on any thread that handed their tree over: a read that did not could not
    // be stopped before its end.
    static uint64_t treesHandedOver();

    // While one lives on the thread, nothing is thrown from its allocations (they still count):
    // for calls into shared parts of the toolkit (the fonts' caches), which are not written to
    // be unwound.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
    };

    // How the budget ended (Finished while it is not spent); the most bytes it held at once.
    PageLayoutEnd end() const { return m_end; }
    int64_t peakBytes() const { return m_nPeak; }

    // Runs the work on this thread under a budget of those limits (stop as for the constructor):
    // how it ended, an overrun caught; the most bytes it held at once in peakBytes when given.
    static PageLayoutEnd within(const PageLayoutLimits& limits, const std::atomic<bool>* stop,
                                const std::function<void()>& work, int64_t* peakBytes = nullptr);
    // The limits, less what a stage before spent of them on this page (microseconds of the
    // thread's processor time and of real time; clocks of the limits' own are left as they are):
    // the stages of one page's load share one bound.
    static PageLayoutLimits remaining(PageLayoutLimits limits, int64_t spentMicros, int64_t spentWallMicros);

    // Every budget of the process is spent as stopped, now and from now on: the process ends.
    static void stopAll();

    // The budget of this thread's work; null when none.
    static PageLayoutBudget* current();
    // An allocation of C code that cannot be thrown through (the HTML parser's): asked as the
    // allocation functions ask, throwing nothing; false once the budget is spent (end() says
    // why), and the caller then gives up its work. The bytes it gets are add()ed, those it gives
    // back credit()ed.
    bool admit(int64_t bytes) noexcept;

    // Used by the allocation functions.
    void charge(int64_t bytes);
    void credit(int64_t bytes) { m_nBytes -= bytes; }
    void add(int64_t bytes)
    {
        m_nBytes += bytes;
        if (m_nBytes > m_nPeak)
            m_nPeak = m_nBytes;
    }
    void check();

private:
    void spend(PageLayoutEnd end);

    int64_t m_nMaxBytes;
    int64_t m_nDeadline = 0;  // on the clock, 0 for none
    const Clock* m_pClock;
    int64_t m_nWallDeadline = 0;  // on the wall clock, 0 for none
    const Clock* m_pWallClock;
    const std::atomic<bool>* m_pStop;
    int64_t m_nBytes = 0;
    int64_t m_nPeak = 0;
    uint32_t m_nTicks = 0;
    int m_nPaused = 0;
    bool m_bParsing = false;
    void* m_pTree = nullptr;                 // the parser's tree while the engine reads it
    void (*m_pReleaseTree)(void*) = nullptr;  // frees it
    int64_t m_nTreeBytes = 0;                 // the bytes it holds, credited when the read ends
    PageLayoutEnd m_end = PageLayoutEnd::Finished;
    PageLayoutBudget* m_pOuter;

    friend class Pause;
};

} // namespace platform::ui
