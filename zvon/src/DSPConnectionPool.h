// Connections of one system's mixer graph, handed out from blocks with preallocated level storage.
#pragma once

#include "DSPConnectionI.h"
#include "LinkedListNode.h"
#include "ZvonTypes.h"

#include <mutex>

namespace ZVON {

class DSPConnectionPool {
public:
    static constexpr int kMaxBlocks = 128;

    DSPConnectionPool() = default;
    ~DSPConnectionPool() { close(); }
    DSPConnectionPool(const DSPConnectionPool&) = delete;
    DSPConnectionPool& operator=(const DSPConnectionPool&) = delete;

    // count: connections wanted up front (the block size is the next multiple of 128 above it);
    // outputRows and inputColumns size every connection's level matrix. lock, when given, is the
    // graph's connection lock that alloc and free take when asked to (borrowed).
    ZVON_RESULT init(int count, int outputRows, int inputColumns, std::recursive_mutex* lock = nullptr);
    ZVON_RESULT alloc(DSPConnectionI** connection, bool lock);
    ZVON_RESULT free(DSPConnectionI* connection, bool lock);
    void close();

    int getBlockSize() const { return m_nBlockSize; }
    int getBlockCount() const;
    size_t getMemoryUsed() const;

private:
    struct Block {
        DSPConnectionI* m_pConnections = nullptr; // m_nBlockSize constructed connections
        LinkedListNode* m_pNodes = nullptr;          // one pool node per connection
        float* m_pLevels = nullptr;               // level storage of all connections
    };
    ZVON_RESULT addBlock(Block& block);

    Block m_aBlocks[kMaxBlocks];
    LinkedListNode m_oFreeList;
    LinkedListNode m_oUsedList;
    int m_nBlockSize = 0;   // connections per block
    int m_nRows = 2;        // level rows per connection
    int m_nColumns = 2;     // level columns per connection
    std::recursive_mutex* m_pLock = nullptr; // borrowed
};

} // namespace ZVON
