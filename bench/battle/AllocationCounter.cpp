// The program's operator new and delete on malloc and free, counting while switched on.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so allocations made before main can already read it.
std::atomic<bool> g_bCounting{false};
std::atomic<long long> g_nAllocations{0};

} // namespace

namespace allocations {

void start()
{
    // Zeroed before the flag goes up, so no allocation counted after it is wiped.
    g_nAllocations = 0;
    g_bCounting = true;
}

long long stop()
{
    g_bCounting = false;
    return g_nAllocations.load();
}

} // namespace allocations

void* operator new(std::size_t n)
{
    if (g_bCounting.load(std::memory_order_relaxed))
        g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for exhausted memory, so size 0 asks for 1 byte.
    if (void* p = std::malloc(n != 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t n)
{
    // Counted once, by the scalar form.
    return operator new(n);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

// free needs no size, so it is dropped.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
