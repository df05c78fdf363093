// Block allocation of connections so that connecting never allocates level arrays one by one.
#include "DSPConnectionPool.h"

#include "MemPool.h"
#include "Global.h"
#include "PoolBytes.h"

#include <algorithm>
#include <new>

namespace ZVON {

// Hands out mixer connections from blocks that each hold three arrays: connections, their pool
// nodes and their level floats. init sizes the level matrices and builds the first block. alloc
// moves a node from the free list to the used list, building another block when none is free, and
// free cuts the edge from both units' lists and returns its node. Blocks are given back only by
// close, which init also calls, so a second init invalidates every connection handed out before
// it.
ZVON_RESULT DSPConnectionPool::init(int count, int outputRows, int inputColumns, std::recursive_mutex* lock)
{
    if (count < 0)
        return ZVON_ERR_INVALID_PARAM;
    close();
    m_pLock = lock;
    // The result is larger than count even at an exact multiple: 0 gives 128, 127 gives 128 and
    // 128 gives 256.
    m_nBlockSize = (count / 128 + 1) * 128;
    m_nRows = std::clamp(std::max(outputRows, 2), 1, DSPConnectionI::kMaxRows);
    // Columns never fall below rows, because a connection carves max(rows, columns) floats per row
    // and addBlock sizes the level storage as rows x columns.
    m_nColumns = std::max(m_nRows, std::min(inputColumns, DSPConnectionI::kMaxColumns));
    return addBlock(m_aBlocks[0]);
}

ZVON_RESULT DSPConnectionPool::addBlock(Block& block)
{
    const size_t n = size_t(m_nBlockSize);
    // The 3 stands for the level, current and delta rows; 2 rows of 6 columns take 36 floats per
    // connection.
    const size_t levelFloats = n * size_t(m_nRows) * size_t(m_nColumns) * 3;
    block.m_pConnections = static_cast<DSPConnectionI*>(ZVON_Memory_Alloc(poolBytes(n, sizeof(DSPConnectionI))));
    block.m_pNodes = static_cast<LinkedListNode*>(ZVON_Memory_Alloc(poolBytes(n, sizeof(LinkedListNode))));
    block.m_pLevels = static_cast<float*>(ZVON_Memory_Calloc(poolBytes(levelFloats, sizeof(float))));
    if (!block.m_pConnections || !block.m_pNodes || !block.m_pLevels) {
        ZVON_Memory_Free(block.m_pConnections);
        ZVON_Memory_Free(block.m_pNodes);
        ZVON_Memory_Free(block.m_pLevels);
        // Emptying the record keeps the slot usable: alloc finds free slots by a null
        // m_pConnections, so a later call can try again.
        block = Block{};
        return ZVON_ERR_MEMORY;
    }
    float* cursor = block.m_pLevels;
    for (size_t i = 0; i < n; ++i) {
        DSPConnectionI* c = new (&block.m_pConnections[i]) DSPConnectionI();
        // Each init advances the cursor past its own rows, so the connections share the level
        // array without overlapping.
        c->init(cursor, m_nRows, m_nColumns);
        c->reset();
        LinkedListNode* node = new (&block.m_pNodes[i]) LinkedListNode();
        node->setData(c);
        c->m_pPoolNode = node;
        node->addBefore(&m_oFreeList);
    }
    return ZVON_OK;
}

ZVON_RESULT DSPConnectionPool::alloc(DSPConnectionI** connection, bool lock)
{
    if (!connection)
        return ZVON_ERR_INVALID_PARAM;
    std::unique_lock<std::recursive_mutex> guard;
    // The guard stays empty when lock is false or no mutex was given; the caller must then keep
    // other threads out itself.
    if (lock && m_pLock)
        guard = std::unique_lock<std::recursive_mutex>(*m_pLock);
    if (m_nBlockSize == 0)
        return ZVON_ERR_UNINITIALISED;
    if (m_oFreeList.isEmpty()) {
        Block* slot = nullptr;
        for (Block& b : m_aBlocks) {
            if (!b.m_pConnections) {
                slot = &b;
                break;
            }
        }
        if (!slot)
            return ZVON_ERR_INTERNAL;
        const ZVON_RESULT r = addBlock(*slot);
        if (r != ZVON_OK)
            return r;
    }
    LinkedListNode* node = m_oFreeList.getNext();
    node->removeNode();
    node->addBefore(&m_oUsedList);
    DSPConnectionI* c = static_cast<DSPConnectionI*>(node->getData());
    c->m_oInputNode.setData(c);
    c->m_oOutputNode.setData(c);
    *connection = c;
    return ZVON_OK;
}

ZVON_RESULT DSPConnectionPool::free(DSPConnectionI* connection, bool lock)
{
    if (!connection)
        return ZVON_ERR_INVALID_PARAM;
    std::unique_lock<std::recursive_mutex> guard;
    if (lock && m_pLock)
        guard = std::unique_lock<std::recursive_mutex>(*m_pLock);
    connection->m_oInputNode.removeNode();
    connection->m_oOutputNode.removeNode();
    connection->m_oInputNode.setData(nullptr);
    connection->m_oOutputNode.setData(nullptr);
    connection->m_pInputUnit = nullptr;
    connection->m_pOutputUnit = nullptr;
    if (connection->m_pPoolNode) {
        connection->m_pPoolNode->removeNode();
        connection->m_pPoolNode->addBefore(&m_oFreeList);
    }
    return ZVON_OK;
}

void DSPConnectionPool::close()
{
    for (Block& b : m_aBlocks) {
        if (!b.m_pConnections)
            continue;
        // The loop needs the block size that built the blocks, so it is zeroed only after all
        // blocks are gone.
        for (int i = 0; i < m_nBlockSize; ++i) {
            b.m_pNodes[i].~LinkedListNode();
            b.m_pConnections[i].~DSPConnectionI();
        }
        ZVON_Memory_Free(b.m_pConnections);
        ZVON_Memory_Free(b.m_pNodes);
        ZVON_Memory_Free(b.m_pLevels);
        b = Block{};
    }
    // The list heads still point at nodes that were just freed, so both are made empty again.
    m_oFreeList.initNode();
    m_oUsedList.initNode();
    m_nBlockSize = 0;
}

int DSPConnectionPool::getBlockCount() const
{
    return int(std::count_if(std::begin(m_aBlocks), std::end(m_aBlocks), [](const Block& b) { return b.m_pConnections != nullptr; }));
}

size_t DSPConnectionPool::getMemoryUsed() const
{
    const size_t perBlock = size_t(m_nBlockSize) *
        (sizeof(DSPConnectionI) + sizeof(LinkedListNode) + size_t(m_nRows) * size_t(m_nColumns) * 3 * sizeof(float));
    return perBlock * size_t(getBlockCount());
}

} // namespace ZVON
