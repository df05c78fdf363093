// The boundary-tag region allocator: alignment, reuse after merging, in-place growth, and a
// seeded random workload checked against the heap's own invariants and the block contents.
#include "RegionAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using ZVON::RegionAllocator;

// Runs a heap that serves blocks out of a plain byte array owned by the fixture. The fixture is
// built anew for each of its tests, and SetUp hands the array to the heap, so no blocks carry over
// from one test to the next. The tests judge the heap from outside: by the addresses it returns,
// by byte patterns written into the blocks and read back, and by verify(). One test works without
// the fixture, on a tiny array of its own, to find the smallest region that init accepts.
class RegionAllocatorTest : public testing::Test {
protected:
    // The start lies 3 bytes past a 16-byte boundary, so init has to cope with a misaligned
    // region. The size drops by the same 3 bytes to end exactly at the array's end.
    void SetUp() override { ASSERT_TRUE(m_oHeap.init(m_aRegion + 3, sizeof m_aRegion - 3)); }

    // Declared before the heap, so the storage is still there when the heap is destroyed.
    alignas(16) unsigned char m_aRegion[64 * 1024];
    RegionAllocator m_oHeap;
};

TEST_F(RegionAllocatorTest, BlocksAreAlignedInsideTheRegionAndDisjoint)
{
    std::vector<unsigned char*> blocks;
    // 15, 16 and 17 sit around a rounding step, and a request for 0 bytes must yield a real block
    // too.
    for (size_t size : {1u, 15u, 16u, 17u, 100u, 1000u, 0u}) {
        auto* p = static_cast<unsigned char*>(m_oHeap.alloc(size));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % RegionAllocator::kAlignment, 0u);
        EXPECT_GE(p, m_aRegion);
        EXPECT_LE(p + size, m_aRegion + sizeof m_aRegion);
        EXPECT_GE(m_oHeap.usableSize(p), size);
        // Fills all of the usable size, not just the requested part, so an overstated size would
        // spill into what follows before verify() runs.
        std::memset(p, 0xAB, m_oHeap.usableSize(p));
        blocks.push_back(p);
    }
    EXPECT_TRUE(m_oHeap.verify());
    // Pairs each block with the next one allocated, which relies on a fresh heap handing out
    // rising addresses.
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
        EXPECT_GE(blocks[i + 1], blocks[i] + m_oHeap.usableSize(blocks[i]));
    }
}

TEST_F(RegionAllocatorTest, FreedNeighboursMergeBackIntoOneStretch)
{
    const size_t freeAtStart = m_oHeap.bytesFree();
    void* a = m_oHeap.alloc(1000);
    void* b = m_oHeap.alloc(2000);
    void* c = m_oHeap.alloc(3000);
    ASSERT_TRUE(a && b && c);
    // Free the middle last, so it has to merge with a free chunk on either side.
    m_oHeap.free(a);
    m_oHeap.free(c);
    m_oHeap.free(b);
    EXPECT_TRUE(m_oHeap.verify());
    EXPECT_EQ(m_oHeap.bytesFree(), freeAtStart);
    // The whole region is one stretch again: nearly all of it can be had in one block.
    void* big = m_oHeap.alloc(freeAtStart - 64);
    // The 64 bytes held back leave room for bookkeeping. Had the three freed blocks stayed
    // separate, no single chunk would be this large.
    EXPECT_NE(big, nullptr);
}

TEST_F(RegionAllocatorTest, ExhaustionReturnsNullAndLeavesTheHeapIntact)
{
    std::vector<void*> blocks;
    while (void* p = m_oHeap.alloc(1000)) {
        blocks.push_back(p);
    }
    // 65533 bytes hold at most 65 payloads of 1000, so a bound of 50 leaves ample room for
    // overhead.
    EXPECT_GT(blocks.size(), 50u);
    EXPECT_EQ(m_oHeap.alloc(1000), nullptr);
    // Adding a header to SIZE_MAX or rounding it up would wrap to a small number, so the size has
    // to be refused before such arithmetic.
    EXPECT_EQ(m_oHeap.alloc(SIZE_MAX), nullptr);
    EXPECT_TRUE(m_oHeap.verify());
    for (void* p : blocks) {
        m_oHeap.free(p);
    }
    EXPECT_TRUE(m_oHeap.verify());
}

TEST_F(RegionAllocatorTest, ReallocGrowsInPlaceKeepsContentsAndFailsSafely)
{
    auto* p = static_cast<unsigned char*>(m_oHeap.alloc(100));
    // Every byte differs from its neighbours, so a copy that is shifted or cut short shows up.
    for (int i = 0; i < 100; ++i) {
        p[i] = static_cast<unsigned char>(i);
    }
    // Nothing follows: growth takes the free space behind it without moving.
    auto* grown = static_cast<unsigned char*>(m_oHeap.realloc(p, 5000));
    EXPECT_EQ(grown, p);
    // Pin the block, then grow past its neighbour: it has to move and keep its bytes.
    void* pin = m_oHeap.alloc(16);
    auto* moved = static_cast<unsigned char*>(m_oHeap.realloc(grown, 9000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, grown);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(moved[i], i);
    }
    // Too large: null, and the block is untouched.
    EXPECT_EQ(m_oHeap.realloc(moved, sizeof m_aRegion), nullptr);
    // The refused request was for 65536 bytes, more than the 65533 the heap was given, so it can't
    // succeed however free the heap is.
    EXPECT_EQ(moved[99], 99);
    // Shrinking stays in place.
    EXPECT_EQ(m_oHeap.realloc(moved, 10), moved);
    m_oHeap.free(pin);
    m_oHeap.free(moved);
    EXPECT_TRUE(m_oHeap.verify());
}

TEST(RegionAllocator, RefusesRegionsTooSmallForOneBlock)
{
    alignas(16) unsigned char tiny[48];
    RegionAllocator heap;
    EXPECT_FALSE(heap.init(tiny, 40));
    EXPECT_FALSE(heap.init(nullptr, 4096));
    // After a refused init the heap must answer null, and the same object can still be initialised
    // below.
    EXPECT_EQ(heap.alloc(1), nullptr);
    EXPECT_TRUE(heap.init(tiny, sizeof tiny));
    EXPECT_NE(heap.alloc(1), nullptr);
}

TEST_F(RegionAllocatorTest, RandomWorkloadKeepsEveryBlockIntact)
{
    struct Live {
        unsigned char* p;
        size_t size;
        unsigned char fill;
    };
    // The fixed seed gives the same sequence on every run, so a reported step number can be
    // reproduced.
    std::mt19937 rng(20240613);
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step) {
        int op = static_cast<int>(rng() % 3);
        // An empty list forces an allocation, which keeps the modulo by live.size() below from
        // dividing by zero.
        if (op == 0 || live.empty()) {
            size_t size = rng() % 700;
            auto* p = static_cast<unsigned char*>(m_oHeap.alloc(size));
            if (p) {
                auto fill = static_cast<unsigned char>(rng());
                std::memset(p, fill, size);
                live.push_back({p, size, fill});
            }
        } else if (op == 1) {
            size_t i = rng() % live.size();
            size_t size = rng() % 1400;
            auto* p = static_cast<unsigned char*>(m_oHeap.realloc(live[i].p, size));
            if (p) {
                // Only the smaller size survives a realloc: growing 300 to 900 or shrinking 900 to
                // 300 both check 300 bytes.
                size_t kept = std::min(size, live[i].size);
                for (size_t k = 0; k < kept; ++k) {
                    ASSERT_EQ(p[k], live[i].fill) << "step " << step;
                }
                // Bytes beyond the kept part have no defined content, so the whole block is
                // refilled before its new size is recorded.
                std::memset(p, live[i].fill, size);
                live[i].p = p;
                live[i].size = size;
            }
        } else {
            size_t i = rng() % live.size();
            for (size_t k = 0; k < live[i].size; ++k) {
                ASSERT_EQ(live[i].p[k], live[i].fill) << "step " << step;
            }
            m_oHeap.free(live[i].p);
            // The last entry fills the gap, since the order of the list doesn't matter.
            live[i] = live.back();
            live.pop_back();
        }
        if (step % 1000 == 0) {
            ASSERT_TRUE(m_oHeap.verify()) << "step " << step;
        }
    }
    for (const Live& l : live) {
        m_oHeap.free(l.p);
    }
    EXPECT_TRUE(m_oHeap.verify());
}

} // namespace
