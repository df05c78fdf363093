// The MPEG decoder's bit reader, shared by its layers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ZVON {

// A bit reader over a buffer of known size. Reads past the end give zero bits (and move on),
// so no stream value can make it touch memory outside the buffer.
class MpegBitReader {
public:
    MpegBitReader(const uint8_t* data, size_t bytes) : m_pData(data), m_nBytes(bytes) {}

    // The next 32 bits, of which at least 25 are valid.
    uint32_t peek() const
    {
        const size_t i = m_nPos >> 3;
        uint32_t word = 0;
        if (i + 4 <= m_nBytes) {
            std::memcpy(&word, m_pData + i, 4);
            word = __builtin_bswap32(word);  // the stream is big-endian
        } else {
            for (size_t k = 0; k < 4; ++k) {
                if (i + k < m_nBytes) {
                    word |= uint32_t(m_pData[i + k]) << (24 - 8 * k);
                }
            }
        }
        return word << (m_nPos & 7);
    }
    // The next 64 bits, of which at least 57 are valid.
    uint64_t peekWide() const
    {
        const size_t i = m_nPos >> 3;
        uint64_t word = 0;
        if (i + 8 <= m_nBytes) {
            std::memcpy(&word, m_pData + i, 8);
            word = __builtin_bswap64(word);
        } else {
            for (size_t k = 0; k < 8; ++k) {
                if (i + k < m_nBytes) {
                    word |= uint64_t(m_pData[i + k]) << (56 - 8 * k);
                }
            }
        }
        return word << (m_nPos & 7);
    }
    // Up to 24 bits.
    int get(int n)
    {
        if (n <= 0) {
            return 0;
        }
        const int value = int(peek() >> (32 - n));
        m_nPos += size_t(n);
        return value;
    }
    int get1() { return get(1); }
    void skip(size_t n) { m_nPos += n; }
    size_t pos() const { return m_nPos; }
    void setPos(size_t pos) { m_nPos = pos; }

private:
    const uint8_t* m_pData;
    size_t m_nBytes;
    size_t m_nPos = 0;  // bits
};

} // namespace ZVON
