// A moment of a tracker song's playback as bytes, for the seek that compares two moments to skip
// whole passes.
#pragma once

#include "StateSink.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ZVON {

// A moment of a song's playback as bytes (pool memory), for a seek that compares two moments:
// equal bytes, the same song state. A failed allocation marks it failed, and a failed state is
// equal to none.
class MusicPassState final : public StateSink {
public:
    MusicPassState() = default;
    ~MusicPassState();
    MusicPassState(const MusicPassState&) = delete;
    MusicPassState& operator=(const MusicPassState&) = delete;

    void append(const void* data, size_t bytes) override
    {
        if (m_nSize + bytes <= m_nCapacity && !m_bFailed) {
            std::memcpy(m_pData + m_nSize, data, bytes);
            m_nSize += bytes;
        } else {
            grow(data, bytes);
        }
    }
    void clear()
    {
        m_nSize = 0;
        m_bFailed = false;
    }
    bool sameAs(const MusicPassState& other) const;
    void swap(MusicPassState& other);

private:
    // append() where the block is full: a larger block, then the bytes.
    void grow(const void* data, size_t bytes);

    uint8_t* m_pData = nullptr;  // owned (pool memory): m_nCapacity bytes
    size_t m_nSize = 0;
    size_t m_nCapacity = 0;
    bool m_bFailed = false;
};

} // namespace ZVON
