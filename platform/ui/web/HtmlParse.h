// The HTML parser (gumbo) run within bounds. A parser may make far more elements than the page has
// tags (it reopens every formatting element left open in each new paragraph, hundreds at a time),
// so its work is counted where it is made: every allocation it makes goes through this parse,
// which counts it against the parse's share of what it reads (kTreeBytesPerByte for each byte and
// kTreeBaseBytes besides) and against the page budget of the thread (PageLayoutBudget: its bytes,
// its steps, its stop and its clocks; a script's time for a string it reads). The first
// allocation past either abandons the parse at once: the parser is left where it stands (jumped
// out of, never thrown through: it is C and holds nothing of its own beside the memory tracked
// here), and everything it had allocated is given back whole.
#pragma once

#include "ui/web/PageLayoutBudget.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct GumboInternalOptions;
struct GumboInternalOutput;

namespace platform::ui {

class HtmlParse {
public:
    // What the parser's tree may hold for each byte it reads, and besides. An ordinary page's tree
    // holds some 15 to 90 bytes a byte of the page (an element of every three bytes, as a run of
    // <br> or of <a> is, holds some 70), and a tree of 128 a byte of a page at the size the web
    // view reads (32 MB, 160,000 elements) is more than a page's layout can hold (192 MB at some
    // 1.3 KB an element); a page that makes the parser reopen hundreds of elements a paragraph
    // holds thousands of bytes a byte.
    static constexpr int64_t kTreeBytesPerByte = 128;
    static constexpr int64_t kTreeBaseBytes = 4ll << 20;

    // Parses the bytes with the options (their allocator, deallocator and userdata are this
    // parse's own) within the bounds; the bytes must outlive the tree.
    HtmlParse(const GumboInternalOptions& options, std::string_view html);
    // Frees the tree, whole, unless it was handed over.
    ~HtmlParse();
    HtmlParse(const HtmlParse&) = delete;
    HtmlParse& operator=(const HtmlParse&) = delete;

    // The tree; null when the parse was abandoned.
    GumboInternalOutput* output() const { return m_pOutput; }
    // Finished, or why the parse was abandoned: OutOfMemory past its share or the budget's bytes
    // (or when memory could not be had), OutOfTime past the budget's time, Stopped when the
    // budget's page is no longer wanted.
    PageLayoutEnd end() const { return m_end; }
    // The bytes the tree holds (those the parser freed as it went not counted); 0 once handed over.
    int64_t treeBytes() const { return m_nHeld; }
    // Hands the tree over to whoever frees it with gumbo_destroy_output and the default options
    // (its memory is the C library's, as theirs is); the thread's budget keeps counting its bytes
    // until it is told they are gone.
    GumboInternalOutput* release();

    // The allocations parsers have made on this thread so far, for tests counting the parser's
    // work.
    static uint64_t allocationsOnThisThread();

private:
    class Allocations;
    static void* allocate(void* userdata, size_t size);
    static void deallocate(void* userdata, void* p);
    // The parser's work; null when an allocation jumped out of it.
    GumboInternalOutput* run(const GumboInternalOptions& options, std::string_view html);
    // An allocation the parse admits, or null (its end set) when it is abandoned.
    void* take(size_t size) noexcept;
    void give(void* p) noexcept;
    // Frees every block the parser holds (on the layout threads when they are many and this is
    // the frames' thread); the tree is gone.
    void freeAll() noexcept;

    Allocations* m_pAllocations;   // owned; every block the parser holds
    PageLayoutBudget* m_pBudget;   // the thread's, borrowed; null when none
    int64_t m_nMaxHeld;            // bytes, the parse's share
    int64_t m_nHeld = 0;           // bytes of the blocks held now, as the allocator measures them
    int64_t m_nTableBytes = 0;     // of the set tracking them
    PageLayoutEnd m_end = PageLayoutEnd::Finished;
    GumboInternalOutput* m_pOutput = nullptr;
    std::jmp_buf m_abandon;
};

} // namespace platform::ui
