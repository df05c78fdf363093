// The HTML parser's allocations, counted and tracked so that a parse can be abandoned anywhere.
#include "ui/web/HtmlParse.h"

#include "runloop/RunLoop.h"
#include "ui/web/PageLayoutRunner.h"

#include <gumbo.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace platform::ui {

namespace {

thread_local uint64_t t_nAllocations = 0;

// The blocks of an abandoned tree the frames' thread frees itself, at most (a few hundred
// microseconds).
constexpr size_t kFreedInFrame = 4'096;

} // namespace

// The blocks the parser holds: a set of addresses, open addressing with linear probing, in memory
// of its own from the C library (nothing here may throw, the parser being on the stack).
class HtmlParse::Allocations {
public:
    ~Allocations() { std::free(m_pSlots); }

    // False when the set could not grow.
    bool insert(void* p) noexcept
    {
        if ((m_nSize + 1) * 4 > m_nCapacity * 3 && !grow())
            return false;
        place(p);
        ++m_nSize;
        return true;
    }

    void erase(void* p) noexcept
    {
        if (m_nCapacity == 0)
            return;
        const size_t mask = m_nCapacity - 1;
        size_t i = slotOf(p);
        while (m_pSlots[i] != p) {
            if (m_pSlots[i] == nullptr)
                return;
            i = (i + 1) & mask;
        }
        // Backward shift: the entries after the hole that may move into it do.
        for (size_t j = (i + 1) & mask; m_pSlots[j] != nullptr; j = (j + 1) & mask) {
            const size_t home = slotOf(m_pSlots[j]);
            const bool bBetween = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!bBetween) {
                m_pSlots[i] = m_pSlots[j];
                i = j;
            }
        }
        m_pSlots[i] = nullptr;
        --m_nSize;
    }

    template <class F>
    void forEach(const F& f) const noexcept
    {
        for (size_t i = 0; i < m_nCapacity; ++i)
            if (m_pSlots[i] != nullptr)
                f(m_pSlots[i]);
    }

    void clear() noexcept
    {
        if (m_pSlots != nullptr)
            std::memset(m_pSlots, 0, m_nCapacity * sizeof(void*));
        m_nSize = 0;
    }

    size_t size() const { return m_nSize; }
    // The bytes of the set's own table.
    size_t tableBytes() const { return m_nCapacity * sizeof(void*); }

private:
    size_t slotOf(const void* p) const noexcept
    {
        uint64_t x = reinterpret_cast<uintptr_t>(p);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        return static_cast<size_t>(x) & (m_nCapacity - 1);
    }

    void place(void* p) noexcept
    {
        size_t i = slotOf(p);
        while (m_pSlots[i] != nullptr)
            i = (i + 1) & (m_nCapacity - 1);
        m_pSlots[i] = p;
    }

    bool grow() noexcept
    {
        const size_t capacity = m_nCapacity == 0 ? 256 : m_nCapacity * 2;
        void** slots = static_cast<void**>(std::calloc(capacity, sizeof(void*)));
        if (slots == nullptr)
            return false;
        void** old = std::exchange(m_pSlots, slots);
        const size_t oldCapacity = std::exchange(m_nCapacity, capacity);
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i] != nullptr)
                place(old[i]);
        std::free(old);
        return true;
    }

    void** m_pSlots = nullptr;
    size_t m_nCapacity = 0;  // a power of two, or 0
    size_t m_nSize = 0;
};

HtmlParse::HtmlParse(const GumboOptions& options, std::string_view html)
    : m_pAllocations(new Allocations),
      m_pBudget(PageLayoutBudget::current()),
      m_nMaxHeld(kTreeBaseBytes + kTreeBytesPerByte * static_cast<int64_t>(html.size()))
{
    GumboOptions own = options;
    own.allocator = &HtmlParse::allocate;
    own.deallocator = &HtmlParse::deallocate;
    own.userdata = this;
    m_pOutput = run(own, html);
    if (m_pOutput == nullptr)
        freeAll();
}

HtmlParse::~HtmlParse()
{
    freeAll();
    delete m_pAllocations;
    if (m_pBudget != nullptr)
        m_pBudget->credit(m_nTableBytes);
}

GumboOutput* HtmlParse::run(const GumboOptions& options, std::string_view html)
{
    // Nothing here or in the allocator between this and the jump back has a destructor to run.
    if (setjmp(m_abandon) != 0)
        return nullptr;
    return gumbo_parse_with_options(&options, html.data(), html.size());
}

GumboOutput* HtmlParse::release()
{
    m_pAllocations->clear();
    m_nHeld = 0;
    return std::exchange(m_pOutput, nullptr);
}

uint64_t HtmlParse::allocationsOnThisThread()
{
    return t_nAllocations;
}

void* HtmlParse::allocate(void* userdata, size_t size)
{
    auto* parse = static_cast<HtmlParse*>(userdata);
    void* p = parse->take(size);
    if (p == nullptr)
        std::longjmp(parse->m_abandon, 1);
    return p;
}

void HtmlParse::deallocate(void* userdata, void* p)
{
    static_cast<HtmlParse*>(userdata)->give(p);
}

void* HtmlParse::take(size_t size) noexcept
{
    ++t_nAllocations;
    const int64_t bytes = static_cast<int64_t>(size);
    if (m_nHeld + m_nTableBytes + bytes > m_nMaxHeld) {
        m_end = PageLayoutEnd::OutOfMemory;
        return nullptr;
    }
    if (m_pBudget != nullptr && !m_pBudget->admit(bytes)) {
        m_end = m_pBudget->end();
        return nullptr;
    }
    const size_t table = m_pAllocations->tableBytes();
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr || !m_pAllocations->insert(p)) {
        std::free(p);
        m_end = PageLayoutEnd::OutOfMemory;
        return nullptr;
    }
    // The set's table grows with the blocks: its bytes are the parse's too. The share holds the
    // bytes as the allocator measures them.
    const int64_t block = static_cast<int64_t>(malloc_usable_size(p));
    const int64_t grown = static_cast<int64_t>(m_pAllocations->tableBytes() - table);
    m_nTableBytes += grown;
    if (m_pBudget != nullptr)
        m_pBudget->add(grown);
    if (m_nHeld + m_nTableBytes + block > m_nMaxHeld) {
        m_pAllocations->erase(p);
        std::free(p);
        m_end = PageLayoutEnd::OutOfMemory;
        return nullptr;
    }
    m_nHeld += block;
    if (m_pBudget != nullptr)
        m_pBudget->add(block);
    return p;
}

void HtmlParse::give(void* p) noexcept
{
    if (p == nullptr)
        return;
    const int64_t bytes = static_cast<int64_t>(malloc_usable_size(p));
    m_nHeld -= bytes;
    if (m_pBudget != nullptr)
        m_pBudget->credit(bytes);
    m_pAllocations->erase(p);
    std::free(p);
}

void HtmlParse::freeAll() noexcept
{
    m_pOutput = nullptr;
    if (m_nHeld == 0)
        return;
    if (RunLoop::isMainThread() && m_pAllocations->size() > kFreedInFrame) {
        // Given back on the layout threads: a tree the parser was stopped in may hold a hundred
        // thousand blocks, some milliseconds to free. What it asks here is this parse's (a
        // budget spent meanwhile throws nothing).
        const PageLayoutBudget::Pause unthrown;
        std::shared_ptr<Allocations> gone(std::exchange(m_pAllocations, new Allocations), [](Allocations* blocks) {
            blocks->forEach([](void* p) { std::free(p); });
            delete blocks;
        });
        PageLayoutRunner::shared()->start([gone] {});
    } else {
        m_pAllocations->forEach([](void* p) { std::free(p); });
        m_pAllocations->clear();
    }
    if (m_pBudget != nullptr)
        m_pBudget->credit(m_nHeld);
    m_nHeld = 0;
}

} // namespace platform::ui
