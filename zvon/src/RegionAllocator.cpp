// Boundary-tag allocation inside a fixed region: chunks carry their own and their predecessor's
// size, free chunks sit in size-class bins, and neighbours merge when freed.
#include "RegionAllocator.h"

#include "ZvonAssert.h"

#include <bit>
#include <cstring>

namespace ZVON {

// Every chunk starts with this header; a free chunk also keeps its bin links in its payload.
struct RegionAllocator::Chunk {
    // Kept up to date whether the chunk before is used or free, so free can always step back to
    // it.
    size_t nPrevSize;   // bytes of the chunk before, 0 for the first chunk
    size_t nSizeFlags;  // bytes of this chunk (header included, multiple of 16) | kUsed
    // These links overlap the first 16 payload bytes of a used chunk, so they may be read only
    // while the chunk is in a bin.
    Chunk* pNextFree;   // bin links, only while free
    Chunk* pPrevFree;

    static constexpr size_t kUsed = 1;
    // Sizes are multiples of 16, which leaves the low four bits free for flags: a stored 49 is a
    // used chunk of 48 bytes.
    size_t size() const { return nSizeFlags & ~size_t(15); }
    bool used() const { return (nSizeFlags & kUsed) != 0; }
};

namespace {
constexpr size_t kHeader = 16;  // nPrevSize + nSizeFlags
// Header plus the two bin links; anything smaller could not be put in a bin once freed.
constexpr size_t kMinChunk = 32;
// Fails the build where pointers are not 8 bytes wide, since the payload offset and the 16-byte
// alignment rest on this size.
static_assert(sizeof(void*) * 2 == kHeader, "chunk header is two words");
} // namespace

// Adds the header and rounds up to 16: 0 to 16 bytes need a chunk of 32, 17 bytes need 48. Returns
// 0 for sizes so large that the sum could wrap; callers treat that as failure.
size_t RegionAllocator::chunkSizeFor(size_t bytes)
{
    if (bytes > SIZE_MAX / 2) {
        return 0;
    }
    size_t size = (bytes + kHeader + kAlignment - 1) & ~(kAlignment - 1);
    return size < kMinChunk ? kMinChunk : size;
}

// Bin 5 holds chunks of 32 to 63 bytes, bin 6 those of 64 to 127, and so on.
int RegionAllocator::binOf(size_t chunkSize)
{
    return std::bit_width(chunkSize) - 1;  // floor(log2), chunkSize >= 32
}

bool RegionAllocator::init(void* base, size_t length)
{
    // Done before any check, so a failed init leaves the allocator inactive instead of on its old
    // region.
    reset();
    if (!base) {
        return false;
    }
    auto address = reinterpret_cast<uintptr_t>(base);
    uintptr_t aligned = (address + kAlignment - 1) & ~uintptr_t(kAlignment - 1);
    size_t skip = aligned - address;
    if (length < skip + kMinChunk + kHeader) {
        return false;
    }
    // With a base at 0x1008 and a length of 200, skip is 8 and usable is 192: a free chunk of 176
    // bytes, then the 16-byte sentinel.
    size_t usable = (length - skip) & ~(kAlignment - 1);
    m_pBase = reinterpret_cast<uint8_t*>(aligned);
    m_nLength = usable;

    // One free chunk covering everything but the end sentinel, a used header of size 0.
    auto* first = reinterpret_cast<Chunk*>(m_pBase);
    first->nPrevSize = 0;
    setSize(first, usable - kHeader, false);
    auto* sentinel = reinterpret_cast<Chunk*>(m_pBase + usable - kHeader);
    sentinel->nPrevSize = usable - kHeader;
    // Always marked used, so merging forward stops here and nothing reads past the region.
    sentinel->nSizeFlags = Chunk::kUsed;
    m_nBytesFree = 0;
    insertFree(first);
    return true;
}

void RegionAllocator::reset()
{
    m_pBase = nullptr;
    m_nLength = 0;
    m_nBytesFree = 0;
    m_nBinMask = 0;
    for (Chunk*& bin : m_apBins) {
        bin = nullptr;
    }
}

// Writes both tags of a chunk: its own size and the copy in the following header. The following
// header must lie inside the region, which the sentinel ensures for the last chunk.
void RegionAllocator::setSize(Chunk* chunk, size_t size, bool used)
{
    chunk->nSizeFlags = size | (used ? Chunk::kUsed : 0);
    reinterpret_cast<Chunk*>(reinterpret_cast<uint8_t*>(chunk) + size)->nPrevSize = size;
}

RegionAllocator::Chunk* RegionAllocator::nextChunk(Chunk* chunk) const
{
    return reinterpret_cast<Chunk*>(reinterpret_cast<uint8_t*>(chunk) + chunk->size());
}

RegionAllocator::Chunk* RegionAllocator::prevChunk(Chunk* chunk) const
{
    if (chunk->nPrevSize == 0) {
        return nullptr;
    }
    return reinterpret_cast<Chunk*>(reinterpret_cast<uint8_t*>(chunk) - chunk->nPrevSize);
}

// Pushes at the front of the bin, so the chunk freed last is tried first. The size must already be
// set, as it picks the bin and is added to the free total.
void RegionAllocator::insertFree(Chunk* chunk)
{
    int bin = binOf(chunk->size());
    chunk->pPrevFree = nullptr;
    chunk->pNextFree = m_apBins[bin];
    if (m_apBins[bin]) {
        m_apBins[bin]->pPrevFree = chunk;
    }
    m_apBins[bin] = chunk;
    m_nBinMask |= uint64_t(1) << bin;
    m_nBytesFree += chunk->size();
}

// Must run before the chunk's size changes, because the bin and the amount taken off the free
// total are worked out from it.
void RegionAllocator::removeFree(Chunk* chunk)
{
    int bin = binOf(chunk->size());
    if (chunk->pPrevFree) {
        chunk->pPrevFree->pNextFree = chunk->pNextFree;
    } else {
        m_apBins[bin] = chunk->pNextFree;
    }
    if (chunk->pNextFree) {
        chunk->pNextFree->pPrevFree = chunk->pPrevFree;
    }
    if (!m_apBins[bin]) {
        m_nBinMask &= ~(uint64_t(1) << bin);
    }
    m_nBytesFree -= chunk->size();
}

void* RegionAllocator::alloc(size_t bytes)
{
    if (!m_pBase) {
        return nullptr;
    }
    size_t need = chunkSizeFor(bytes);
    if (need == 0 || need > m_nLength) {
        return nullptr;
    }
    int bin = binOf(need);
    Chunk* found = nullptr;
    // First fit within the request's own size class...
    for (Chunk* c = m_apBins[bin]; c; c = c->pNextFree) {
        if (c->size() >= need) {
            found = c;
            break;
        }
    }
    // ...else any chunk of a larger class fits.
    if (!found && bin + 1 < kBinCount) {
        // Clears the bits up to and including the request's own bin. For a need of 48 the bin is
        // 5, the mask drops bits 0 to 5, and the lowest bit left names the smallest larger class,
        // whose chunks are all at least 64 bytes.
        uint64_t larger = m_nBinMask & ~((uint64_t(2) << bin) - 1);
        if (larger) {
            found = m_apBins[std::countr_zero(larger)];
        }
    }
    if (!found) {
        return nullptr;
    }
    removeFree(found);
    // Marks the whole chunk used first; splitUsed then works on a used chunk and gives back what
    // is too much.
    setSize(found, found->size(), true);
    splitUsed(found, need);
    return reinterpret_cast<uint8_t*>(found) + kHeader;
}

void RegionAllocator::splitUsed(Chunk* chunk, size_t size)
{
    size_t have = chunk->size();
    // A rest under 32 bytes cannot stand alone and stays with the block: a 64-byte chunk cut to 48
    // keeps all 64.
    if (have < size + kMinChunk) {
        return;
    }
    setSize(chunk, size, true);
    auto* rest = reinterpret_cast<Chunk*>(reinterpret_cast<uint8_t*>(chunk) + size);
    size_t restSize = have - size;
    Chunk* after = reinterpret_cast<Chunk*>(reinterpret_cast<uint8_t*>(rest) + restSize);
    // Matters when realloc shrinks a block in front of a free chunk; without this merge two free
    // neighbours would lie side by side, which verify rejects.
    if (!after->used()) {
        removeFree(after);
        restSize += after->size();
    }
    setSize(rest, restSize, false);
    insertFree(rest);
}

void RegionAllocator::free(void* block)
{
    if (!block) {
        return;
    }
    ZVON_ASSERT(contains(block));
    auto* chunk = reinterpret_cast<Chunk*>(static_cast<uint8_t*>(block) - kHeader);
    ZVON_ASSERT(chunk->used());
    size_t size = chunk->size();
    // Looks at both neighbours before the chunk goes into a bin. A 48-byte chunk between free ones
    // of 32 and 64 becomes one chunk of 144 in bin 7.
    Chunk* next = nextChunk(chunk);
    if (!next->used()) {
        removeFree(next);
        size += next->size();
    }
    Chunk* prev = prevChunk(chunk);
    if (prev && !prev->used()) {
        removeFree(prev);
        size += prev->size();
        chunk = prev;
    }
    setSize(chunk, size, false);
    insertFree(chunk);
}

// Tries in order: keep the block and split off the excess, absorb a free chunk right after it,
// then move. Zero bytes shrinks the block to the smallest chunk and does not free it.
void* RegionAllocator::realloc(void* block, size_t bytes)
{
    if (!block) {
        return alloc(bytes);
    }
    ZVON_ASSERT(contains(block));
    auto* chunk = reinterpret_cast<Chunk*>(static_cast<uint8_t*>(block) - kHeader);
    ZVON_ASSERT(chunk->used());
    size_t need = chunkSizeFor(bytes);
    if (need == 0) {
        return nullptr;
    }
    size_t have = chunk->size();
    if (need <= have) {
        splitUsed(chunk, need);
        return block;
    }
    Chunk* next = nextChunk(chunk);
    if (!next->used() && have + next->size() >= need) {
        removeFree(next);
        setSize(chunk, have + next->size(), true);
        splitUsed(chunk, need);
        return block;
    }
    void* moved = alloc(bytes);
    if (!moved) {
        return nullptr;
    }
    // Copies the whole old payload; it fits because this point is reached only when the new chunk
    // is larger than the old one.
    std::memcpy(moved, block, have - kHeader);
    free(block);
    return moved;
}

// A range check only: it does not tell whether the address is the start of a block.
bool RegionAllocator::contains(const void* block) const
{
    auto* p = static_cast<const uint8_t*>(block);
    return m_pBase && p >= m_pBase + kHeader && p < m_pBase + m_nLength;
}

size_t RegionAllocator::usableSize(const void* block) const
{
    auto* chunk = reinterpret_cast<const Chunk*>(static_cast<const uint8_t*>(block) - kHeader);
    return chunk->size() - kHeader;
}

// First walks the chunks by address, checking sizes, back tags and merging, then walks the bins.
// Count and byte totals from both walks must match, which catches a free chunk missing from its
// bin.
bool RegionAllocator::verify() const
{
    if (!m_pBase) {
        return true;
    }
    size_t freeBytes = 0;
    size_t freeChunks = 0;
    size_t prevSize = 0;
    bool prevFree = false;
    const uint8_t* end = m_pBase + m_nLength - kHeader;
    const uint8_t* p = m_pBase;
    while (p < end) {
        auto* c = reinterpret_cast<const Chunk*>(p);
        size_t size = c->size();
        // The size test comes before the step, so a zero size cannot make the walk loop forever.
        if (size < kMinChunk || size % kAlignment != 0 || p + size > end || c->nPrevSize != prevSize) {
            return false;
        }
        if (!c->used()) {
            if (prevFree) {
                return false;  // two free neighbours should have merged
            }
            freeBytes += size;
            ++freeChunks;
        }
        prevFree = !c->used();
        prevSize = size;
        p += size;
    }
    auto* sentinel = reinterpret_cast<const Chunk*>(end);
    if (p != end || sentinel->nSizeFlags != Chunk::kUsed || sentinel->nPrevSize != prevSize) {
        return false;
    }
    size_t listed = 0;
    size_t listedBytes = 0;
    for (int bin = 0; bin < kBinCount; ++bin) {
        bool empty = m_apBins[bin] == nullptr;
        bool marked = ((m_nBinMask >> bin) & 1) != 0;
        if (empty == marked) {
            return false;
        }
        for (const Chunk* c = m_apBins[bin]; c; c = c->pNextFree) {
            if (c->used() || binOf(c->size()) != bin) {
                return false;
            }
            ++listed;
            listedBytes += c->size();
        }
    }
    return listed == freeChunks && listedBytes == freeBytes && freeBytes == m_nBytesFree;
}

} // namespace ZVON
