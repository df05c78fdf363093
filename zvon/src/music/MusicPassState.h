// A moment of a tracker song's playback as bytes, for the seek that compares two moments to skip
// whole passes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZVON {

// A moment of a song's playback as bytes (pool memory), for a seek that compares two moments:
// equal bytes, the same song state. A failed allocation marks it failed, and a failed state is
// equal to none.
class MusicPassState {
public:
    MusicPassState() = default;
    ~MusicPassState();
    MusicPassState(const MusicPassState&) = delete;
    MusicPassState& operator=(const MusicPassState&) = delete;

    // Appends each value's bytes: fields one by one, so that no padding is compared.
    template <class... T>
    void add(const T&... values)
    {
        (append(&values, sizeof(values)), ...);
    }
    void append(const void* data, size_t bytes);
    void clear()
    {
        m_nSize = 0;
        m_bFailed = false;
    }
    bool sameAs(const MusicPassState& other) const;
    void swap(MusicPassState& other);

private:
    uint8_t* m_pData = nullptr;  // owned (pool memory): m_nCapacity bytes
    size_t m_nSize = 0;
    size_t m_nCapacity = 0;
    bool m_bFailed = false;
};

} // namespace ZVON
