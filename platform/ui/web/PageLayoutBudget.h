// What one page's layout may take, as a whole, whatever the page holds: the bytes the layout
// thread holds at once, the processor time it spends, and whether it is still wanted. The layout
// engine's allocations on that thread ask the budget (the process's allocation functions are
// replaced), as do its steps that need not allocate (an element matched against a selector, an
// element laid out) and the document container's calls; once the budget is spent, the next of them
// throws PageLayoutOverrun, which unwinds the layout engine's work (it frees what it made as a
// bad_alloc unwinds it) up to the caller, who gets the reason.
#pragma once

#include <algorithm>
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
    // Microseconds of processor time the thread doing the work may spend on it; 0 for no bound.
    // Only the page's own work counts: a thread waiting for a processor (a loaded machine, the
    // frame's thread running first) spends none, so waiting shows a page later, never refuses it.
    int64_t maxMicros = kDefaultMaxMicros;
    // The clock whose threadMicros() the time is read on (borrowed, read on the working thread);
    // null for the machine's count of the thread.
    const Clock* clock = nullptr;

    // Microseconds more for each word or space of the page's long texts
    // (PageDocument::layoutWords()), up to kMaxMicrosFactor times maxMicros in all (see
    // forWords()); 0 for none.
    int64_t microsPerWord = kDefaultMicrosPerWord;

    // An ordinary page at the size the web view reads lays out in some 40 MB and half a second
    // of a processor, up to twice or three times that on a loaded machine (whose other work
    // shares the processors' caches, or the host's processors under a virtual machine: a real
    // page took 1.04 s there), one nested as deep as the document goes in some 100 MB and 10 to
    // 15 s (it is refused). A page's scripts may grow its texts further (to 4 MB), and the layout
    // engine makes an element of each of their words and spaces, a few microseconds each on a
    // fast machine: 4,000 paragraphs of 32 words take 0.4 s there and nearly 2 s on a loaded one.
    // So each word of a long text brings its time, some times what it takes; nodes bring none, as
    // the work that grows faster than a page (selectors matched against deep nesting, tables laid
    // out within tables) is theirs. A page costs the machine 6 s of a processor at most. A
    // sanitizer's build does the same work up to 16 times slower.
    static constexpr int64_t kDefaultMaxBytes = 192ll << 20;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr int64_t kDefaultMaxMicros = 48'000'000;
    static constexpr int64_t kDefaultMicrosPerWord = 400;
#else
    static constexpr int64_t kDefaultMaxMicros = 3'000'000;
    static constexpr int64_t kDefaultMicrosPerWord = 25;
#endif
    static constexpr int64_t kMaxMicrosFactor = 2;
    static PageLayoutLimits unbounded() { return {0, 0, nullptr, 0}; }

    // These limits for a page whose long texts hold that many words and spaces: maxMicros, and
    // microsPerWord for each, at most kMaxMicrosFactor times maxMicros (no bound stays none).
    PageLayoutLimits forWords(int64_t words) const
    {
        PageLayoutLimits limits = *this;
        if (maxMicros > 0 && words > 0 && microsPerWord > 0)
            limits.maxMicros += std::min(words, (kMaxMicrosFactor - 1) * maxMicros / microsPerWord) * microsPerWord;
        return limits;
    }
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

    // How the budget ended (Finished while it is not spent); the most bytes it held at once; the
    // processor time its thread has spent since it began, on the limits' clock.
    PageLayoutEnd end() const { return m_end; }
    int64_t peakBytes() const { return m_nPeak; }
    int64_t spentMicros() const;

    // Runs the work on this thread under a budget of those limits (stop as for the constructor):
    // how it ended, an overrun caught; the most bytes it held at once in peakBytes and the
    // processor time it spent in spentMicros, when given.
    static PageLayoutEnd within(const PageLayoutLimits& limits, const std::atomic<bool>* stop,
                                const std::function<void()>& work, int64_t* peakBytes = nullptr,
                                int64_t* spentMicros = nullptr);
    // The limits, less the processor time a stage before spent of them on this page: the stages
    // of one page's load share one bound.
    static PageLayoutLimits remaining(PageLayoutLimits limits, int64_t spentMicros);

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
    const Clock* m_pClock;     // read for the thread's processor time
    int64_t m_nStart;          // the thread's processor time when the budget began
    int64_t m_nDeadline = 0;   // the processor time it ends at, 0 for none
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
