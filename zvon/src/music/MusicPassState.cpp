// A song's playback state as bytes in pool memory.
#include "music/MusicPassState.h"

#include "MemPool.h"
#include "PoolBytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ZVON {

// Holds a growing run of bytes in pool memory that can be filled, compared with another and
// swapped. append() copies in place while the bytes fit and otherwise hands them to grow().
// clear() keeps the block for the next filling, and after a failed allocation further bytes are
// dropped until it is called.
MusicPassState::~MusicPassState()
{
    ZVON_Memory_Free(m_pData);
}

void MusicPassState::grow(const void* data, size_t bytes)
{
    if (m_bFailed) {
        return;
    }
    if (m_nSize + bytes > m_nCapacity) {
        // Twice what is needed, at least 4096: 3000 bytes held and 2000 more give 10000.
        const size_t capacity = std::max<size_t>(4096, (m_nSize + bytes) * 2);
        auto* grown = static_cast<uint8_t*>(ZVON_Memory_Alloc(poolBytes(capacity)));
        if (!grown) {
            m_bFailed = true;
            return;
        }
        if (m_nSize) {
            std::memcpy(grown, m_pData, m_nSize);
        }
        ZVON_Memory_Free(m_pData);
        m_pData = grown;
        m_nCapacity = capacity;
    }
    std::memcpy(m_pData + m_nSize, data, bytes);
    m_nSize += bytes;
}

bool MusicPassState::sameAs(const MusicPassState& other) const
{
    return !m_bFailed && !other.m_bFailed && m_nSize == other.m_nSize &&
        (m_nSize == 0 || std::memcmp(m_pData, other.m_pData, m_nSize) == 0);
}

void MusicPassState::swap(MusicPassState& other)
{
    std::swap(m_pData, other.m_pData);
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_nCapacity, other.m_nCapacity);
    std::swap(m_bFailed, other.m_bFailed);
}

} // namespace ZVON
