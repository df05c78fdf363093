// The engine's memory pool: block tagging, usage counters per thread, failure reports, the
// choice of memory source, shared blocks, accounting records, and concurrent use.
#include "Global.h"
#include "MemPool.h"
#include "MemoryTracker.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using ZVON::MemPool;

// Puts the library back on the system allocator, whatever a test chose.
class MemPoolTest : public testing::Test {
protected:
    // Restoring on both sides means a test starts from the system allocator even if something
    // before it in the process, such as the table test outside this fixture, left another source
    // in place.
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore()
    {
        // The callback is process-wide, so clearing it keeps a failure in a later test from
        // reaching `recordFailure`.
        ZVON_Global_SetCallback(nullptr);
        // No region and no callbacks selects the system allocator; the full mask lets every type
        // bit through.
        ASSERT_EQ(ZVON_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFF), ZVON_OK);
    }
};

// The usage counters add up requested sizes, without headers: 100 + 300 gives 400, and resizing
// the first block to 1000 replaces its share, giving 1300.
TEST_F(MemPoolTest, EveryBlockCarriesItsRequestedSizeAndIsCounted)
{
    MemPool& pool = ZVON::memPool();
    const int64_t before = pool.getCurrentBytes();
    void* a = ZVON_Memory_Alloc(100);
    void* b = ZVON_Memory_Calloc(300);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(MemPool::headerOf(a)->nSize, 100);
    EXPECT_EQ(MemPool::headerOf(b)->nSize, 300);
    // Reads the size by raw offset as well, which pins the header layout: the 32-bit size sits
    // exactly 16 bytes before the pointer the caller gets.
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(static_cast<char*>(a) - 16), 100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(static_cast<unsigned char*>(b)[i], 0) << i;
    }
    EXPECT_EQ(pool.getCurrentBytes(), before + 400);
    EXPECT_GE(pool.getPeakBytes(), before + 400);

    // The calling thread's own slot is charged too.
    int slot = 0;
    // An id of 0 stands for the calling thread; slot numbers handed out start at 1.
    ASSERT_EQ(pool.getCurrentThreadID(0, &slot), ZVON_OK);
    EXPECT_GE(slot, 1);
    // A lower bound, because the slot may still carry bytes this thread was charged for earlier.
    EXPECT_GE(pool.getThreadBytes(slot), 400);

    a = ZVON_Memory_ReAlloc(a, 1000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MemPool::headerOf(a)->nSize, 1000);
    EXPECT_EQ(pool.getCurrentBytes(), before + 1300);
    ZVON_Memory_Free(a);
    ZVON_Memory_Free(b);
    EXPECT_EQ(pool.getCurrentBytes(), before);
    EXPECT_EQ(ZVON_Memory_Free(nullptr), ZVON_OK);
}

TEST_F(MemPoolTest, ReallocOfNullIsAlloc)
{
    void* p = ZVON_Memory_ReAlloc(nullptr, 100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemPool::headerOf(p)->nSize, 100);
    ZVON_Memory_Free(p);
}

// The type flag decides which counter is charged, so it is passed to both `alloc` and `free`. The
// secondary figures are compared with exact values, not with a starting value, so this test relies
// on no other secondary memory being in use.
TEST_F(MemPoolTest, SecondaryMemoryIsCountedApart)
{
    MemPool& pool = ZVON::memPool();
    const int64_t total = pool.getCurrentBytes();
    void* p = pool.alloc(500, __FILE__, __LINE__, ZVON::ZVON_MEMORY_SECONDARY);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pool.getCurrentBytes(), total);
    EXPECT_EQ(pool.getSecondaryBytes(), 500);
    pool.free(p, __FILE__, __LINE__, ZVON::ZVON_MEMORY_SECONDARY);
    EXPECT_EQ(pool.getSecondaryBytes(), 0);
    EXPECT_EQ(pool.getSecondaryPeakBytes(), 500);
}

// The initial type differs from the one the test expects, so the later check passes only if the
// callback really stored it.
struct FailureReport {
    int calls = 0;
    ZVON_CALLBACK_TYPE type = ZVON_CALLBACK_DEVICE_LIST_CHANGED;
    std::string text;
    intptr_t size = 0;
};
FailureReport gReport;

// `data1` is a C string, copied here so the text outlives the call. `data2` is not an address to
// follow: the requested size travels in the pointer value itself. The system is null because the
// pool belongs to no single system.
ZVON_RESULT recordFailure(ZVON::System* system, ZVON_CALLBACK_TYPE type, void* data1, void* data2)
{
    EXPECT_EQ(system, nullptr);
    ++gReport.calls;
    gReport.type = type;
    gReport.text = static_cast<const char*>(data1);
    gReport.size = reinterpret_cast<intptr_t>(data2);
    return ZVON_OK;
}

TEST_F(MemPoolTest, ExhaustionReturnsNullAndReportsTheSourceStemAndLine)
{
    // Static, because the pool keeps using this memory until `TearDown` restores the system
    // allocator, after the test body has returned. The length, 64 times 256, meets the
    // multiple-of-256 rule.
    alignas(256) static unsigned char region[16 * 1024];
    ASSERT_EQ(ZVON_Memory_Initialize(region, sizeof region, nullptr, nullptr, nullptr, 0xFFFFFFFF), ZVON_OK);
    gReport = {};
    ZVON_Global_SetCallback(&recordFailure);

    const int line = __LINE__ + 1;
    void* p = ZVON::memPool().alloc(64 * 1024, "/src/zvon/src/zvon_systemi.cpp", line);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(gReport.calls, 1);
    EXPECT_EQ(gReport.type, ZVON_CALLBACK_MEMORY_ALLOCATION_FAILED);
    EXPECT_EQ(gReport.text, "zvon_systemi (" + std::to_string(line) + ")");
    EXPECT_EQ(gReport.size, 64 * 1024);

    // A failed realloc reports too and leaves the old block valid.
    auto* q = static_cast<unsigned char*>(ZVON_Memory_Alloc(100));
    ASSERT_NE(q, nullptr);
    std::memset(q, 7, 100);
    EXPECT_EQ(ZVON_Memory_ReAlloc(q, 64 * 1024), nullptr);
    EXPECT_EQ(gReport.calls, 2);
    // Byte 99 is the last one of the old block, so its full length must have survived.
    EXPECT_EQ(q[99], 7);
    EXPECT_EQ(MemPool::headerOf(q)->nSize, 100);
    ZVON_Memory_Free(q);

    // A negative size yields null; whether it is reported is left unchecked.
    EXPECT_EQ(ZVON::memPool().alloc(-1, __FILE__, __LINE__), nullptr);
}

TEST_F(MemPoolTest, RegionSourceHandsOutMemoryInsideTheRegion)
{
    alignas(256) static unsigned char region[64 * 1024];
    ASSERT_EQ(ZVON_Memory_Initialize(region, sizeof region, nullptr, nullptr, nullptr, 0xFFFFFFFF), ZVON_OK);
    EXPECT_TRUE(ZVON::memPool().usesRegion());
    std::vector<unsigned char*> blocks;
    // 100 blocks of 200 bytes take 20,000 of the 65,536, leaving ample room for the pool's own
    // overhead.
    for (int i = 0; i < 100; ++i) {
        auto* p = static_cast<unsigned char*>(ZVON_Memory_Alloc(200));
        ASSERT_NE(p, nullptr);
        // Checks the end of the block as well as its start, so a block running past the region
        // would be caught.
        EXPECT_TRUE(p >= region && p + 200 <= region + sizeof region);
        blocks.push_back(p);
    }
    for (unsigned char* p : blocks) {
        ZVON_Memory_Free(p);
    }
    EXPECT_EQ(ZVON::memPool().getCurrentBytes(), 0);
}

struct CallbackCounts {
    std::atomic<int> allocs{0};
    std::atomic<int> reallocs{0};
    std::atomic<int> frees{0};
    std::atomic<unsigned int> lastType{0};
};
// Shared by the three callbacks below, which are plain functions and have no other place to keep
// their counts.
CallbackCounts gCounts;

void* countingAlloc(unsigned int size, unsigned int type)
{
    ++gCounts.allocs;
    gCounts.lastType = type;
    return std::malloc(size);
}
void* countingRealloc(void* block, unsigned int size, unsigned int)
{
    ++gCounts.reallocs;
    return std::realloc(block, size);
}
void countingFree(void* block, unsigned int)
{
    ++gCounts.frees;
    std::free(block);
}

TEST_F(MemPoolTest, CallbackSourceGetsTheMaskedType)
{
    // Reset field by field, since a struct of atomics cannot be assigned as a whole the way
    // `gReport` is.
    gCounts.allocs = gCounts.reallocs = gCounts.frees = 0;
    ASSERT_EQ(ZVON_Memory_Initialize(nullptr, 0, countingAlloc, countingRealloc, countingFree, 0xFF), ZVON_OK);
    void* p = ZVON::memPool().alloc(10, __FILE__, __LINE__, 0x1234);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(gCounts.allocs, 1);
    // The callback sees the type after the mask: 0x1234 & 0xFF = 0x34.
    EXPECT_EQ(gCounts.lastType, 0x34u);
    p = ZVON_Memory_ReAlloc(p, 20);
    EXPECT_EQ(gCounts.reallocs, 1);
    ZVON_Memory_Free(p);
    EXPECT_EQ(gCounts.frees, 1);
}

TEST_F(MemPoolTest, BlocksGoBackToTheSourceTheyCameFrom)
{
    // A block made by the system allocator survives a switch to a region and back.
    auto* early = static_cast<unsigned char*>(ZVON_Memory_Alloc(64));
    std::memset(early, 5, 64);
    // Static storage also matters after the switch back: `regional` and `moved` are freed then,
    // and their memory must still be readable.
    alignas(256) static unsigned char region[16 * 1024];
    ASSERT_EQ(ZVON_Memory_Initialize(region, sizeof region, nullptr, nullptr, nullptr, 0xFFFFFFFF), ZVON_OK);
    // The old block belongs to the system allocator and the new one must come from the region, so
    // the resize has to copy the contents across. Byte 63 is the last of the original 64.
    auto* moved = static_cast<unsigned char*>(ZVON_Memory_ReAlloc(early, 128));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved >= region && moved < region + sizeof region);
    EXPECT_EQ(moved[63], 5);
    void* regional = ZVON_Memory_Alloc(32);
    // Switches the source while two region blocks are still outstanding, which is the situation
    // under test.
    restore();
    ZVON_Memory_Free(regional);  // the region is gone: nothing to return, nothing to crash
    ZVON_Memory_Free(moved);
}

// The flags say which arguments are passed and which are null, while `length` is passed as it
// stands, even without a region. `what` labels a failing row.
struct InitCase {
    const char* what;
    bool pool;
    int length;
    bool alloc, realloc, free;
    ZVON_RESULT expected;
};

class MemoryInitializeTable : public testing::TestWithParam<InitCase> {};

TEST_P(MemoryInitializeTable, AcceptsOnlyConsistentArguments)
{
    // The extra 256 bytes keep the row with length 0x200000 + 1 within the array.
    alignas(256) static unsigned char region[0x200000 + 256];
    const InitCase& c = GetParam();
    ZVON_RESULT r = ZVON_Memory_Initialize(c.pool ? region : nullptr, c.length, c.alloc ? countingAlloc : nullptr,
                                           c.realloc ? countingRealloc : nullptr,
                                           c.free ? countingFree : nullptr, 0xFFFFFFFF);
    // Not an ASSERT, so the cleanup below still runs after a mismatch. This suite does not use the
    // `MemPoolTest` fixture and must restore the allocator itself.
    EXPECT_EQ(r, c.expected) << c.what;
    ZVON_Global_SetCallback(nullptr);
    ZVON_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFF);
}

// Each rejected row breaks one rule and is otherwise well formed: 512 and -256 are multiples of
// 256, so those rows cannot be refused for their granularity.
INSTANTIATE_TEST_SUITE_P(
    Arguments, MemoryInitializeTable,
    testing::Values(InitCase{"2 MB region", true, 0x200000, false, false, false, ZVON_OK},
                    InitCase{"length not a multiple of 256", true, 0x200000 + 1, false, false, false,
                             ZVON_ERR_INVALID_PARAM},
                    InitCase{"region with a free callback", true, 512, false, false, true, ZVON_ERR_INVALID_PARAM},
                    InitCase{"only an alloc callback", false, 0, true, false, false, ZVON_ERR_INVALID_PARAM},
                    InitCase{"length without region", false, 512, false, false, false, ZVON_ERR_INVALID_PARAM},
                    InitCase{"region without length", true, 0, false, false, false, ZVON_ERR_INVALID_PARAM},
                    InitCase{"negative length", true, -256, false, false, false, ZVON_ERR_INVALID_PARAM},
                    InitCase{"three callbacks", false, 0, true, true, true, ZVON_OK},
                    InitCase{"nothing: the system allocator", false, 0, false, false, false, ZVON_OK}));

TEST_F(MemPoolTest, InitializeIsRefusedWhileASystemExists)
{
    // A system links itself into the global list for its whole life.
    ZVON::LinkedListNode fakeSystem;
    // A non-empty system list is enough to make initialization refuse, so a bare node can stand in
    // for a system. The 4096-byte region is valid in itself, leaving the list as the reason for
    // the refusal.
    fakeSystem.addBefore(&ZVON::gGlobal->m_oSystemHead);
    alignas(256) static unsigned char region[4096];
    EXPECT_EQ(ZVON_Memory_Initialize(region, sizeof region, nullptr, nullptr, nullptr, 0xFFFFFFFF),
              ZVON_ERR_ALREADY_INITIALISED);
    EXPECT_FALSE(ZVON::memPool().usesRegion());
    // The node lives on the stack: left linked, it would dangle in the global list, and the
    // restore in `TearDown` would be refused too.
    fakeSystem.removeNode();
}

// The ids are made up and belong to no running thread, so the test controls when slots are claimed
// and released.
TEST_F(MemPoolTest, ThreadSlotsAreClaimedOnceAndSharedWhenFull)
{
    MemPool& pool = ZVON::memPool();
    int first = 0;
    int again = 0;
    ASSERT_EQ(pool.getCurrentThreadID(0x70000001, &first), ZVON_OK);
    ASSERT_EQ(pool.getCurrentThreadID(0x70000001, &again), ZVON_OK);
    EXPECT_EQ(first, again);
    std::vector<unsigned int> ids;
    int slot = 0;
    // Claims 40 more ids, 0x70000002 to 0x70000029, enough to run out of slots. The last id then
    // gets slot number `kThreadSlots`.
    for (unsigned int id = 0x70000002; id < 0x70000002 + 40; ++id) {
        pool.getCurrentThreadID(id, &slot);
        ids.push_back(id);
    }
    EXPECT_EQ(slot, MemPool::kThreadSlots);  // every per-thread slot is taken by now
    // With the table full, this release opens the one slot the next new id can claim.
    pool.releaseThreadSlot(0x70000001);
    pool.getCurrentThreadID(0x7000FFFF, &slot);
    EXPECT_EQ(slot, first);  // the freed slot is reused
    pool.releaseThreadSlot(0x7000FFFF);
    // The pool outlives this test, so slots left claimed by made-up ids would be missing for real
    // threads later.
    for (unsigned int id : ids) {
        pool.releaseThreadSlot(id);
    }
}

// The first `alloc` creates the block and the second returns the same one with the count at 2. The
// first `free` lowers the count; the second gives the memory back and clears the pointer. A
// further `free` leaves the count at 0 instead of going negative.
TEST_F(MemPoolTest, SharedBlockLivesUntilItsLastHolderLetsGo)
{
    ZVON::MemSingleton shared;
    const int64_t before = ZVON::memPool().getCurrentBytes();
    void* a = shared.alloc(256, __FILE__, __LINE__);
    void* b = shared.alloc(256, __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(shared.getRefCount(), 2);
    shared.free(__FILE__, __LINE__);
    EXPECT_EQ(shared.get(), a);
    shared.free(__FILE__, __LINE__);
    EXPECT_EQ(shared.get(), nullptr);
    EXPECT_EQ(ZVON::memPool().getCurrentBytes(), before);
    shared.free(__FILE__, __LINE__);  // once more: harmless
    EXPECT_EQ(shared.getRefCount(), 0);
}

TEST(MemoryTracker, SumsTheCountersTheMasksSelect)
{
    ZVON::MemoryTracker tracker;
    for (int i = 0; i < ZVON::MemoryTracker::kCount; ++i) {
        // Powers of two let a sum show which counters went into it; they repeat every 16, so
        // counter 21 holds 32, counter 22 holds 64 and counter 47 holds 32768.
        tracker.add(i, 1u << (i % 16));
    }
    EXPECT_EQ(tracker.getMemUsedFromBits(0x3, 0), 1u + 2u);
    // Bit n of the second mask selects counter 22 + n, following on from bits 0 to 21 of the
    // first. Bit 25 is therefore counter 47, and the next check sums 32 + 32768 = 32800.
    EXPECT_EQ(tracker.getMemUsedFromBits(0, 0x1), tracker.get(22));
    EXPECT_EQ(tracker.getMemUsedFromBits(1u << 21, 1u << 25), tracker.get(21) + tracker.get(47));
    EXPECT_EQ(tracker.getMemUsedFromBits(0, 0), 0u);
    ZVON::trackerAdd(nullptr, ZVON::MemoryTracker::kDSP, 100);  // a null tracker is skipped
    tracker.clear();
    EXPECT_EQ(tracker.getMemUsedFromBits(0xFFFFFFFF, 0xFFFFFFFF), 0u);
}

// Many threads allocating, resizing and freeing at once: the counters must come back to where
// they started and no block may be handed to two threads. Clean under ThreadSanitizer:
//   cmake -S . -B build-tsan -G Ninja -DRAVELMOOR_SANITIZER=thread && ninja -C build-tsan zvon_tests
//   ctest --test-dir build-tsan -L audio -R MemPool
void stress(bool useRegion)
{
    // At most 8 threads hold 64 blocks of up to 512 bytes, 256 KB in all, so 4 MB leaves wide
    // room. The loops still tolerate a null result.
    alignas(256) static unsigned char region[4 * 1024 * 1024];
    if (useRegion) {
        ASSERT_EQ(ZVON_Memory_Initialize(region, sizeof region, nullptr, nullptr, nullptr, 0xFFFFFFFF), ZVON_OK);
    }
    const int64_t before = ZVON::memPool().getCurrentBytes();
    constexpr int kThreads = 8;
    // Threads only count damage here; the check is made on the main thread after the joins.
    std::atomic<int> corrupt{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &corrupt] {
            // A fixed seed per thread repeats the same random sequence on each run, though the
            // interleaving of threads still varies.
            std::mt19937 rng(1000 + t);
            std::vector<std::pair<unsigned char*, int>> mine;
            // Marks run from 1 to 8, so they differ between threads and from zeroed memory.
            const auto mark = static_cast<unsigned char>(t + 1);
            for (int step = 0; step < 4000; ++step) {
                int size = static_cast<int>(rng() % 512) + 1;
                // At 64 blocks the thread stops allocating and only resizes or frees. With no
                // blocks and a losing coin toss, the step does nothing.
                if (mine.size() < 64 && rng() % 2 == 0) {
                    auto* p = static_cast<unsigned char*>(ZVON_Memory_Alloc(size));
                    if (p) {
                        std::memset(p, mark, static_cast<size_t>(size));
                        mine.push_back({p, size});
                    }
                } else if (!mine.empty()) {
                    size_t i = rng() % mine.size();
                    // Copies the pointer and size, so both keep their old values when `mine[i]` is
                    // overwritten below.
                    auto [p, n] = mine[i];
                    // The block is checked before it is resized or freed: a foreign mark means
                    // another thread wrote into memory this one still owns. The break counts a
                    // damaged block once.
                    for (int k = 0; k < n; ++k) {
                        if (p[k] != mark) {
                            ++corrupt;
                            break;
                        }
                    }
                    if (rng() % 2 == 0) {
                        auto* q = static_cast<unsigned char*>(ZVON_Memory_ReAlloc(p, size));
                        // When the resize fails the old block stays valid, so the entry keeps its
                        // old pointer and size.
                        if (q) {
                            std::memset(q, mark, static_cast<size_t>(size));
                            mine[i] = {q, size};
                        }
                    } else {
                        ZVON_Memory_Free(p);
                        // The last entry fills the gap, since the order of blocks does not matter.
                        mine[i] = mine.back();
                        mine.pop_back();
                    }
                }
            }
            // Whatever is still held must be freed, or the final byte count could not match the
            // starting one.
            for (auto [p, n] : mine) {
                ZVON_Memory_Free(p);
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_EQ(ZVON::memPool().getCurrentBytes(), before);
}

TEST_F(MemPoolTest, ConcurrentUseOnTheSystemAllocator)
{
    stress(false);
}

TEST_F(MemPoolTest, ConcurrentUseInsideARegion)
{
    stress(true);
}

} // namespace
