// A memory source for ZVON_Memory_Initialize that fails every allocation from a chosen one on
// and counts the blocks not given back, for tests of running out of memory.
#pragma once

#include "zvon.h"

#include <climits>
#include <cstdlib>

namespace zvontest {

struct FailingAllocator {
    static inline int sCalls = 0;        // allocations asked for since the counters were reset
    static inline int sFailAt = INT_MAX; // the allocation (counted from 0) from which all fail
    static inline int sOutstanding = 0;  // blocks handed out and not yet freed

    static void* alloc(unsigned int size, unsigned int)
    {
        if (sCalls++ >= sFailAt) {
            return nullptr;
        }
        ++sOutstanding;
        return std::malloc(size);
    }
    static void* realloc(void* block, unsigned int size, unsigned int)
    {
        if (sCalls++ >= sFailAt) {
            return nullptr;
        }
        if (!block) {
            ++sOutstanding;
        }
        return std::realloc(block, size);
    }
    static void free(void* block, unsigned int)
    {
        if (block) {
            --sOutstanding;
        }
        std::free(block);
    }
    // Counters reset and this source in force (only while no system exists); failAt as above.
    static ZVON_RESULT install(int failAt = INT_MAX)
    {
        sCalls = 0;
        sFailAt = failAt;
        sOutstanding = 0;
        return ZVON_Memory_Initialize(nullptr, 0, &alloc, &realloc, &free, 0xFFFFFFFF);
    }
    // The platform's allocator again (only while no system exists).
    static ZVON_RESULT uninstall() { return ZVON_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFF); }
};

} // namespace zvontest
