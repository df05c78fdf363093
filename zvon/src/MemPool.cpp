// The engine's memory pool: block headers, per-thread accounting, failure reports, and the
// choice of memory source.
#include "MemPool.h"

#include "Global.h"
#include "ZvonAssert.h"
#include "ZvonOS.h"
#include "zvon.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace ZVON {

namespace {

constexpr int kHeaderSize = static_cast<int>(sizeof(MemPool::BlockHeader));

// Holds the pool lock (the static recursive mutex) for one pool operation.
class PoolLock {
public:
    PoolLock()
    {
        // Passing true asks for the shared recursive lock. Being recursive, it lets an allocator
        // callback, which runs with the lock held, call the pool again on the same thread without
        // deadlock.
        ZVON_OS_CriticalSection_Create(&m_pCrit, true);
        ZVON_OS_CriticalSection_Enter(m_pCrit);
    }
    // Only leaves the lock: the section outlives this object and must not be freed here.
    ~PoolLock() { ZVON_OS_CriticalSection_Leave(m_pCrit); }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;

private:
    ZVON_OS_CRITICALSECTION* m_pCrit = nullptr;  // static storage
};

// "zvon/src/SystemI.cpp" -> "SystemI": allocation reports name the source by its stem.
void fileStem(const char* file, char* out, size_t outSize)
{
    const char* name = file ? file : "?";
    if (const char* slash = std::strrchr(name, '/')) {
        name = slash + 1;
    }
    size_t n = std::strlen(name);
    if (const char* dot = std::strrchr(name, '.')) {
        n = static_cast<size_t>(dot - name);
    }
    // A stem that does not fit is cut so that the terminator still has room.
    if (n >= outSize) {
        n = outSize - 1;
    }
    std::memcpy(out, name, n);
    out[n] = '\0';
}

unsigned int currentThreadId()
{
    unsigned int id = 0;
    ZVON_OS_Thread_GetCurrentID(&id);
    return id;
}

} // namespace

// Puts the pool on a caller's region. Bad arguments leave the pool as it was, but once close() has
// run a failure leaves it with neither region nor callbacks, so later blocks come from the system.
ZVON_RESULT MemPool::init(void* region, int length, int blockSize)
{
    if (!region || length <= 0 || blockSize <= 0) {
        return ZVON_ERR_MEMORY;
    }
    close();
    PoolLock lock;
    // Start on a 256-byte boundary and keep whole blocks.
    auto address = reinterpret_cast<uintptr_t>(region);
    // Rounds up to the next multiple of 256: a region at 0x1010 starts at 0x1100 and loses 240
    // bytes. Of a length of 1024, 784 bytes then remain, and with 256-byte blocks 768 are used.
    uintptr_t aligned = (address + 255) & ~uintptr_t(255);
    // Without this test the subtraction below would wrap when the region ends before its first
    // boundary.
    if (aligned - address >= static_cast<uintptr_t>(length)) {
        return ZVON_ERR_MEMORY;
    }
    size_t usable = static_cast<size_t>(length) - (aligned - address);
    usable -= usable % static_cast<size_t>(blockSize);
    if (!m_oRegion.init(reinterpret_cast<void*>(aligned), usable)) {
        return ZVON_ERR_MEMORY;
    }
    return ZVON_OK;
}

// Forgets the source and clears the counters, but does not free blocks still in use. With no
// region and no callbacks, rawAlloc falls back to the system.
void MemPool::close()
{
    PoolLock lock;
    m_oRegion.reset();
    for (auto& bytes : m_anThreadBytes) {
        bytes = 0;
    }
    for (auto& id : m_anThreadId) {
        id = 0;
    }
    m_nPeakBytes = 0;
    m_nSecondaryBytes = 0;
    m_nSecondaryPeakBytes = 0;
    m_nBlocksInUse = 0;
    m_nPeakBlocksInUse = 0;
    m_pfnAlloc = nullptr;
    m_pfnRealloc = nullptr;
    m_pfnFree = nullptr;
}

void MemPool::setCallbacks(AllocFn alloc, ReallocFn realloc, FreeFn free)
{
    PoolLock lock;
    m_pfnAlloc = alloc;
    m_pfnRealloc = realloc;
    m_pfnFree = free;
}

// Finds the accounting slot of a thread, claiming one on first sight. An id of 0 means the calling
// thread, which works because 0 also marks a free slot in the table.
ZVON_RESULT MemPool::getCurrentThreadID(unsigned int id, int* slot)
{
    if (!slot) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (id == 0) {
        id = currentThreadId();
    }
    PoolLock lock;
    int empty = 0;
    // Starts at 1 because entry 0 of the byte counters is the total over all threads.
    for (int i = 1; i < kThreadSlots; ++i) {
        if (m_anThreadId[i] == id) {
            *slot = i;
            return ZVON_OK;
        }
        // Only remembers the first free slot: the id may still turn up further on, and claiming at
        // once would give one thread two slots.
        if (empty == 0 && m_anThreadId[i] == 0) {
            empty = i;
        }
    }
    // When every slot is taken, the thread gets index kThreadSlots, a shared entry with no thread
    // id of its own.
    if (empty != 0) {
        m_anThreadId[empty] = id;
        m_anThreadBytes[empty] = 0;
        *slot = empty;
    } else {
        *slot = kThreadSlots;
    }
    return ZVON_OK;
}

void MemPool::releaseThreadSlot(unsigned int id)
{
    PoolLock lock;
    for (int i = 1; i < kThreadSlots; ++i) {
        if (m_anThreadId[i] == id) {
            m_anThreadId[i] = 0;
            m_anThreadBytes[i] = 0;
        }
    }
}

// Charges (sign +1) or credits (sign -1) one block; the caller holds the pool lock. Sizes are
// those asked for, without the header. A primary block of 100 bytes made in slot 3 adds 100 to
// both entry 0 and entry 3, while a secondary block touches only the secondary counters.
void MemPool::account(BlockHeader* header, int size, int slot, unsigned int type, int sign)
{
    int64_t delta = static_cast<int64_t>(size) * sign;
    if (type & ZVON_MEMORY_SECONDARY) {
        m_nSecondaryBytes += delta;
        if (m_nSecondaryBytes > m_nSecondaryPeakBytes) {
            m_nSecondaryPeakBytes = m_nSecondaryBytes;
        }
    } else {
        m_anThreadBytes[0] += delta;
        if (slot > 0) {
            m_anThreadBytes[slot] += delta;
        }
        if (m_anThreadBytes[0] > m_nPeakBytes) {
            m_nPeakBytes = m_anThreadBytes[0];
        }
    }
    m_nBlocksInUse += sign;
    if (m_nBlocksInUse > m_nPeakBlocksInUse) {
        m_nPeakBlocksInUse = m_nBlocksInUse;
    }
    // The header is written only when charging. realloc relies on this, as it credits the old
    // block after its memory may have been given back. nIndex is left to the caller, which knows
    // the source.
    if (sign > 0) {
        header->nSize = size;
        header->nBlocks = 0;
        header->nThreadSlot = slot;
    }
}

// alloc and realloc call this after leaving their own lock scope, so the user's callback does not
// run inside it.
void MemPool::reportFailure(const char* file, int line, int size)
{
    char stem[64];
    fileStem(file, stem, sizeof stem);
    char text[96];
    std::snprintf(text, sizeof text, "%s (%d)", stem, line);
    ZVON_OS_Log("zvon: out of memory allocating %d bytes at %s", size, text);
    // No system is involved, hence the null. The text lives on this stack frame, so a callback
    // that wants to keep it must copy it; the size travels as a pointer value.
    gGlobal->callback(nullptr, ZVON_CALLBACK_MEMORY_ALLOCATION_FAILED, text,
                      reinterpret_cast<void*>(static_cast<intptr_t>(size)));
}

// Tries region, callbacks and system in that order and records which one served. The choice is
// final: a region or callback that returns null makes the allocation fail and does not pass it on
// to the next source.
void* MemPool::rawAlloc(unsigned int total, unsigned int type, int* source)
{
    if (m_oRegion.isActive()) {
        *source = kSourceRegion;
        return m_oRegion.alloc(total);
    }
    if (m_pfnAlloc) {
        *source = kSourceCallbacks;
        return m_pfnAlloc(total, type & gGlobal->m_nMemoryTypeMask);
    }
    *source = kSourceSystem;
    return ZVON_OS_Memory_Alloc(total, type);
}

void MemPool::rawFree(BlockHeader* header, unsigned int type)
{
    // Goes by the source stored in the block and not by the pool's present one, since the source
    // may have been changed while the block was in use.
    switch (header->nIndex) {
    case kSourceRegion:
        // A region given up by close() is the caller's memory again: nothing to return.
        if (m_oRegion.contains(header)) {
            m_oRegion.free(header);
        }
        break;
    case kSourceCallbacks:
        if (m_pfnFree) {
            m_pfnFree(header, type & gGlobal->m_nMemoryTypeMask);
        } else {
            ZVON_OS_Log("zvon: a block of the caller's allocator outlived its callbacks; leaked");
        }
        break;
    default:
        ZVON_OS_Memory_Free(header, type);
        break;
    }
}

int MemPool::slotForBlock(int size, const char* file, int line)
{
    // Keeps size + kHeaderSize within int, so the total computed by the callers cannot overflow.
    // Size 0 passes and yields a block that is only a header.
    if (size < 0 || size > INT_MAX - kHeaderSize) {
        reportFailure(file, line, size);
        return -1;
    }
    int slot = 0;
    // Slots handed out start at 1, so the callers can take a negative value as refusal.
    getCurrentThreadID(0, &slot);
    return slot;
}

// Gets room for header and data in one piece, charges it to the calling thread and returns the
// address just past the header. free and realloc step back by one header from that address, so
// they accept only pointers made here.
void* MemPool::alloc(int size, const char* file, int line, unsigned int type, bool clear)
{
    const int slot = slotForBlock(size, file, line);
    if (slot < 0) {
        return nullptr;
    }
    void* raw = nullptr;
    {
        PoolLock lock;
        int source = kSourceSystem;
        raw = rawAlloc(static_cast<unsigned int>(size + kHeaderSize), type, &source);
        if (raw) {
            account(static_cast<BlockHeader*>(raw), size, slot, type, +1);
            // Set after account, which fills the other header fields; rawFree later picks the
            // matching release by it.
            static_cast<BlockHeader*>(raw)->nIndex = source;
        }
    }
    if (!raw) {
        reportFailure(file, line, size);
        return nullptr;
    }
    void* block = static_cast<BlockHeader*>(raw) + 1;
    // Done outside the lock, as no other thread knows this block yet and a large clear would hold
    // up the pool.
    if (clear) {
        std::memset(block, 0, static_cast<size_t>(size));
    }
    return block;
}

// Resizes a block, moving it to the pool's present source if it came from another one. Null
// allocates a fresh block. Size 0 does not free: it resizes to an empty block.
void* MemPool::realloc(void* block, int size, const char* file, int line, unsigned int type)
{
    if (!block) {
        return alloc(size, file, line, type, false);
    }
    const int slot = slotForBlock(size, file, line);
    if (slot < 0) {
        return nullptr;
    }
    void* moved = nullptr;
    {
        PoolLock lock;
        auto* header = static_cast<BlockHeader*>(block) - 1;
        // Read now, because the header may no longer be readable once the block has moved.
        int oldSize = header->nSize;
        int oldSlot = header->nThreadSlot;
        int oldSource = header->nIndex;
        unsigned int total = static_cast<unsigned int>(size + kHeaderSize);
        int source = kSourceSystem;
        // Same order of preference as rawAlloc, to learn where a new block would come from.
        if (m_oRegion.isActive()) {
            source = kSourceRegion;
        } else if (m_pfnRealloc) {
            source = kSourceCallbacks;
        }
        // The second test catches a block from an earlier region: its source still says region,
        // but it lies outside the one now in use, which therefore cannot resize it.
        if (source != oldSource || (source == kSourceRegion && !m_oRegion.contains(header))) {
            // The source changed since the block was made: move it by hand.
            moved = rawAlloc(total, type, &source);
            if (moved) {
                // Copies the smaller of the two sizes: going from 100 to 40 bytes copies 40, and
                // from 40 to 100 also 40, leaving the rest unset.
                std::memcpy(static_cast<BlockHeader*>(moved) + 1, block,
                            static_cast<size_t>(oldSize < size ? oldSize : size));
                // Released only after the copy, and only if the new block was obtained, so a
                // failed move leaves the old block usable.
                rawFree(header, type);
            }
        } else if (source == kSourceRegion) {
            moved = m_oRegion.realloc(header, total);
        } else if (source == kSourceCallbacks) {
            moved = m_pfnRealloc(header, total, type & gGlobal->m_nMemoryTypeMask);
        } else {
            moved = ZVON_OS_Memory_Realloc(header, total, type);
        }
        if (moved) {
            // The old bytes leave the counters they were charged to; the new size is charged
            // to the calling thread like a fresh block.
            account(header, oldSize, oldSlot, 0, -1);
            // Charged after the old size was credited, so growing from 100 to 150 raises the peak
            // by at most 50 and never counts both copies. The number of blocks in use ends
            // unchanged.
            account(static_cast<BlockHeader*>(moved), size, slot, 0, +1);
            static_cast<BlockHeader*>(moved)->nIndex = source;
        }
    }
    if (!moved) {
        reportFailure(file, line, size);
        return nullptr;
    }
    return static_cast<BlockHeader*>(moved) + 1;
}

// Null is accepted and does nothing. The type chooses which counters are credited, as the header
// does not store it.
ZVON_RESULT MemPool::free(void* block, const char* /*file*/, int /*line*/, unsigned int type)
{
    if (!block) {
        return ZVON_OK;
    }
    PoolLock lock;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    ZVON_ASSERT(header->nSize >= 0);
    // Must come before rawFree, since the size and slot are read from the header that rawFree
    // gives up.
    account(header, header->nSize, header->nThreadSlot, type, -1);
    header->nThreadSlot = 0;
    rawFree(header, type);
    return ZVON_OK;
}

int64_t MemPool::getCurrentBytes() const
{
    PoolLock lock;
    // Entry 0 is the total of primary memory; secondary bytes are counted apart.
    return m_anThreadBytes[0];
}

int64_t MemPool::getPeakBytes() const
{
    PoolLock lock;
    return m_nPeakBytes;
}

int64_t MemPool::getSecondaryBytes() const
{
    PoolLock lock;
    return m_nSecondaryBytes;
}

int64_t MemPool::getSecondaryPeakBytes() const
{
    PoolLock lock;
    return m_nSecondaryPeakBytes;
}

int64_t MemPool::getThreadBytes(int slot) const
{
    // The upper bound is inclusive because kThreadSlots is the shared entry for threads that found
    // no free slot.
    ZVON_ASSERT(slot >= 0 && slot <= kThreadSlots);
    PoolLock lock;
    return m_anThreadBytes[slot];
}

// The first user allocates and later ones share the block, so size matters only while the count is
// 0. A failed allocation leaves the count at 0, and the next call tries again.
void* MemSingleton::alloc(int size, const char* file, int line)
{
    if (m_nRefCount == 0) {
        m_pBlock = memPool().alloc(size, file, line);
        if (!m_pBlock) {
            return nullptr;
        }
    }
    ++m_nRefCount;
    return m_pBlock;
}

void MemSingleton::free(const char* file, int line)
{
    if (m_nRefCount > 0) {
        --m_nRefCount;
    }
    // The last user gives the block back. A surplus call finds the count at 0 and the pointer
    // null, and does nothing.
    if (m_nRefCount == 0 && m_pBlock) {
        memPool().free(m_pBlock, file, line);
        m_pBlock = nullptr;
    }
}

} // namespace ZVON

// Chooses the memory source: a caller's region, a full set of callbacks, or the system when
// neither is given. Region and callbacks exclude each other.
ZVON_RESULT ZVON_Memory_Initialize(void* pool, int length, ZVON_MEMORY_ALLOCCALLBACK alloc,
                                   ZVON_MEMORY_REALLOCCALLBACK realloc, ZVON_MEMORY_FREECALLBACK free,
                                   unsigned int typeMask)
{
    ZVON::Global& global = *ZVON::gGlobal;
    // Refused while a system exists, since its blocks came from the present source and close()
    // would reset the counters under them.
    if (global.hasSystems()) {
        return ZVON_ERR_ALREADY_INITIALISED;
    }
    // A length of 1000 is refused, 1024 accepted. This applies before the kind of source is known.
    if (length < 0 || length % 256 != 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    bool anyCallback = alloc || realloc || free;
    bool allCallbacks = alloc && realloc && free;
    ZVON::MemPool& pool_ = global.m_oMemPool;
    if (pool && length) {
        if (anyCallback || length < 256) {
            return ZVON_ERR_INVALID_PARAM;
        }
        global.m_nMemoryTypeMask = typeMask;
        global.m_nFlags |= ZVON::Global::kFlagMemoryChosen;
        // init clears the callbacks with everything else.
        return pool_.init(pool, length, 256);
    }
    // Reached with only one of the two given: a region without a length, or a length without a
    // region.
    if (pool || length) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (anyCallback && !allCallbacks) {
        return ZVON_ERR_INVALID_PARAM;
    }
    global.m_nMemoryTypeMask = typeMask;
    global.m_nFlags |= ZVON::Global::kFlagMemoryChosen;
    // Must precede setCallbacks, because close() clears the callbacks too.
    pool_.close();
    if (allCallbacks) {
        pool_.setCallbacks(alloc, realloc, free);
    }
    return ZVON_OK;
}

// Either pointer may be null. The two figures are read under separate locks, so another thread may
// allocate between them.
ZVON_RESULT ZVON_Memory_GetStats(int64_t* currentBytes, int64_t* peakBytes)
{
    if (currentBytes) {
        *currentBytes = ZVON::memPool().getCurrentBytes();
    }
    if (peakBytes) {
        *peakBytes = ZVON::memPool().getPeakBytes();
    }
    return ZVON_OK;
}

void* ZVON_Memory_allocC(int size, const char* file, int line)
{
    return ZVON::memPool().alloc(size, file, line);
}

void* ZVON_Memory_callocC(int size, const char* file, int line)
{
    return ZVON::memPool().calloc(size, file, line);
}

// Null allocates, as in C, but size 0 returns an empty block that still has to be freed.
void* ZVON_Memory_reallocC(void* block, int size, const char* file, int line)
{
    return ZVON::memPool().realloc(block, size, file, line);
}

void ZVON_Memory_freeC(void* block, const char* file, int line)
{
    ZVON::memPool().free(block, file, line);
}
