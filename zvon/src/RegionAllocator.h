// A boundary-tag allocator working inside one fixed memory region: the engine's memory source
// when the caller hands it a pool. Not thread-safe on its own; MemPool holds its lock around it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZVON {

class RegionAllocator {
public:
    // Every block handed out is aligned to this many bytes.
    static constexpr size_t kAlignment = 16;

    RegionAllocator() = default;
    RegionAllocator(const RegionAllocator&) = delete;
    RegionAllocator& operator=(const RegionAllocator&) = delete;

    // Takes over [base, base + length) (borrowed; the caller keeps it alive). The start is
    // aligned up to kAlignment. False when the region cannot hold a single block.
    bool init(void* base, size_t length);
    // Forgets the region; blocks still handed out become invalid.
    void reset();
    bool isActive() const { return m_pBase != nullptr; }

    // A block of at least `bytes` bytes, or null when no free stretch is large enough.
    void* alloc(size_t bytes);
    // Grows or shrinks in place when it can, else moves; null on failure (the block stays valid).
    void* realloc(void* block, size_t bytes);
    // Returns a block; null does nothing.
    void free(void* block);

    bool contains(const void* block) const;
    // Bytes a block can hold (at least what was asked for).
    size_t usableSize(const void* block) const;
    size_t bytesFree() const { return m_nBytesFree; }
    size_t capacity() const { return m_nLength; }

    // Walks every chunk and free list and checks the boundary tags agree; for tests and
    // debugging. True when the heap is consistent.
    bool verify() const;

private:
    struct Chunk;
    static constexpr int kBinCount = 64;

    static size_t chunkSizeFor(size_t bytes);
    static int binOf(size_t chunkSize);
    Chunk* nextChunk(Chunk* chunk) const;
    Chunk* prevChunk(Chunk* chunk) const;
    void insertFree(Chunk* chunk);
    void removeFree(Chunk* chunk);
    // Splits `chunk` (in use) to `size` bytes when the rest can stand as a chunk; the rest is
    // freed (and merged with a free neighbour).
    void splitUsed(Chunk* chunk, size_t size);
    void setSize(Chunk* chunk, size_t size, bool used);

    uint8_t* m_pBase = nullptr;    // borrowed region start, aligned
    size_t m_nLength = 0;          // bytes usable from m_pBase, sentinel included
    size_t m_nBytesFree = 0;       // bytes in free chunks, headers included
    uint64_t m_nBinMask = 0;       // bit b set: m_apBins[b] is not empty
    Chunk* m_apBins[kBinCount] = {};
};

} // namespace ZVON
