// The library-wide memory pool every engine allocation goes through: tags each block with a
// 16-byte header, counts bytes in use per thread, reports failures through the global callback,
// and draws memory from a fixed region, three caller callbacks or the system allocator.
#pragma once

#include "RegionAllocator.h"
#include "ZvonResult.h"

#include <cstdint>
#include <new>
#include <utility>

struct ZVON_OS_CRITICALSECTION;

namespace ZVON {

// Allocation type bits.
enum : unsigned int {
    ZVON_MEMORY_NORMAL = 0,
    ZVON_MEMORY_SECONDARY = 0x400000,  // counted apart from the rest
};

class MemPool {
public:
    // Header in front of every block; the caller gets the address right after it.
    struct BlockHeader {
        int32_t nSize;        // requested bytes
        int32_t nBlocks;      // pool blocks used (0: header layout)
        int32_t nIndex;       // where the block came from: kSource*
        int32_t nThreadSlot;  // slot charged, 0..kThreadSlots
    };
    static_assert(sizeof(BlockHeader) == 16);

    static constexpr int kThreadSlots = 32;  // slots 1..31 per thread, 32 shared by later ones

    using AllocFn = void* (*)(unsigned int size, unsigned int type);
    using ReallocFn = void* (*)(void* block, unsigned int size, unsigned int type);
    using FreeFn = void (*)(void* block, unsigned int type);

    constexpr MemPool() = default;
    MemPool(const MemPool&) = delete;
    MemPool& operator=(const MemPool&) = delete;

    // Manages [region, region + length) with a region allocator; the region is borrowed and must
    // outlive every block. ZVON_ERR_MEMORY for a null or too small region.
    ZVON_RESULT init(void* region, int length, int blockSize);
    // Forgets the region and counters and restores the system allocator.
    void close();
    void setCallbacks(AllocFn alloc, ReallocFn realloc, FreeFn free);
    bool usesRegion() const { return m_oRegion.isActive(); }

    // file is the allocating source (__FILE__; only its stem is reported) and line its line;
    // they appear only in the failure report. Null when memory is exhausted or size < 0.
    void* alloc(int size, const char* file, int line, unsigned int type = 0, bool clear = false);
    void* calloc(int size, const char* file, int line, unsigned int type = 0)
    {
        return alloc(size, file, line, type, true);
    }
    // A null block is alloc. On failure null, and the old block stays valid.
    void* realloc(void* block, int size, const char* file, int line, unsigned int type = 0);
    // Null does nothing.
    ZVON_RESULT free(void* block, const char* file, int line, unsigned int type = 0);

    // Slot of thread `id` (0: the calling thread), claiming a free slot on first use.
    ZVON_RESULT getCurrentThreadID(unsigned int id, int* slot);
    // Gives a finished thread's slot back (identifier and counter cleared).
    void releaseThreadSlot(unsigned int id);

    int64_t getCurrentBytes() const;
    int64_t getPeakBytes() const;
    int64_t getSecondaryBytes() const;
    int64_t getSecondaryPeakBytes() const;
    // Bytes charged to a slot (0 = the total).
    int64_t getThreadBytes(int slot) const;

    // The header of a block handed out by this pool.
    static const BlockHeader* headerOf(const void* block)
    {
        return static_cast<const BlockHeader*>(block) - 1;
    }

private:
    // Memory sources a block header records, so a block is always returned where it came from.
    enum : int32_t { kSourceSystem = 0, kSourceCallbacks = 1, kSourceRegion = 2 };
    void* rawAlloc(unsigned int total, unsigned int type, int* source);
    void rawFree(BlockHeader* header, unsigned int type);
    void account(BlockHeader* header, int size, int slot, unsigned int type, int sign);
    void reportFailure(const char* file, int line, int size);
    // The calling thread's counter slot for a new block of size bytes; -1, reported as a failure
    // at file and line, for a size no block can have.
    int slotForBlock(int size, const char* file, int line);

    // m_o: an embedded object.
    RegionAllocator m_oRegion;
    int64_t m_anThreadBytes[kThreadSlots + 1] = {};  // [0] total, [1..31] per thread, [32] shared
    unsigned int m_anThreadId[kThreadSlots] = {};     // [1..31]: owner thread of the slot, 0 free
    int64_t m_nPeakBytes = 0;
    int64_t m_nSecondaryBytes = 0;
    int64_t m_nSecondaryPeakBytes = 0;
    int m_nBlocksInUse = 0;
    int m_nPeakBlocksInUse = 0;
    AllocFn m_pfnAlloc = nullptr;      // null: the system allocator
    ReallocFn m_pfnRealloc = nullptr;
    FreeFn m_pfnFree = nullptr;
};

// A block shared by several holders: the first alloc makes it, the last free releases it.
class MemSingleton {
public:
    void* alloc(int size, const char* file, int line);
    void free(const char* file, int line);
    void* get() const { return m_pBlock; }
    int getRefCount() const { return m_nRefCount; }

private:
    void* m_pBlock = nullptr;  // owned (pool memory)
    int m_nRefCount = 0;
};

// The library pool (inside the global state).
MemPool& memPool();

// Constructs a T in pool memory of at least `bytes` bytes (zeroed first); null when out of
// memory. Free it with destroyInPool.
template <class T, class... Args>
T* createInPool(int bytes, const char* file, int line, Args&&... args)
{
    int size = bytes > static_cast<int>(sizeof(T)) ? bytes : static_cast<int>(sizeof(T));
    void* memory = memPool().calloc(size, file, line);
    if (!memory) {
        return nullptr;
    }
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void destroyInPool(T* object, const char* file, int line)
{
    if (object) {
        object->~T();
        memPool().free(object, file, line);
    }
}

} // namespace ZVON

// Allocation entry points of the engine: every site passes its file and line.
#define ZVON_Memory_Alloc(size) ::ZVON::memPool().alloc((size), __FILE__, __LINE__)
#define ZVON_Memory_Calloc(size) ::ZVON::memPool().calloc((size), __FILE__, __LINE__)
#define ZVON_Memory_ReAlloc(block, size) ::ZVON::memPool().realloc((block), (size), __FILE__, __LINE__)
#define ZVON_Memory_Free(block) ::ZVON::memPool().free((block), __FILE__, __LINE__)
// Frees the block a pointer holds and sets the pointer to null.
#define ZVON_Memory_FreeAndClear(pointer) (ZVON_Memory_Free(pointer), (pointer) = nullptr)
#define ZVON_Object_Alloc(T, ...) ::ZVON::createInPool<T>(0, __FILE__, __LINE__ __VA_OPT__(,) __VA_ARGS__)
#define ZVON_Object_Free(object) ::ZVON::destroyInPool((object), __FILE__, __LINE__)

// Plain entry points for the decoding libraries (type 0).
extern "C" {
void* ZVON_Memory_allocC(int size, const char* file, int line);
void* ZVON_Memory_callocC(int size, const char* file, int line);
void* ZVON_Memory_reallocC(void* block, int size, const char* file, int line);
void ZVON_Memory_freeC(void* block, const char* file, int line);
}
