// A fuzz input read as a sequence of choices, for the structure-aware fuzz targets: each value
// is taken from the front of the bytes, and once they run out every further choice is the
// smallest (so any input makes a whole, well-formed structure). Header-only, for libFuzzer and
// the replay driver alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FuzzInput {
public:
    FuzzInput(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(pData != nullptr ? nSize : 0) {}

    bool empty() const { return m_nAt >= m_nSize; }
    size_t remaining() const { return m_nSize - m_nAt; }

    uint8_t byte() { return m_nAt < m_nSize ? m_pData[m_nAt++] : 0; }
    bool flag() { return (byte() & 1) != 0; }
    // A number in nLow..nHigh, from as few bytes as the range needs.
    int64_t range(int64_t nLow, int64_t nHigh)
    {
        if (nHigh <= nLow)
            return nLow;
        const uint64_t nSpan = static_cast<uint64_t>(nHigh - nLow);
        uint64_t n = 0;
        for (uint64_t covered = 0; covered < nSpan && !empty(); covered = (covered << 8) | 0xFF)
            n = (n << 8) | byte();
        return nLow + static_cast<int64_t>(n % (nSpan + 1));
    }
    int integer(int nLow, int nHigh) { return static_cast<int>(range(nLow, nHigh)); }
    uint32_t u32() { return static_cast<uint32_t>(byte()) | (static_cast<uint32_t>(byte()) << 8) |
                            (static_cast<uint32_t>(byte()) << 16) | (static_cast<uint32_t>(byte()) << 24); }
    // True with about one chance in n.
    bool oneIn(int n) { return integer(0, n - 1) == 0; }
    // Up to nMax bytes: a length first, then the bytes present.
    std::vector<uint8_t> bytes(size_t nMax)
    {
        const size_t n = static_cast<size_t>(range(0, static_cast<int64_t>(nMax)));
        std::vector<uint8_t> out;
        for (size_t i = 0; i < n && !empty(); ++i)
            out.push_back(byte());
        return out;
    }
    std::string text(size_t nMax)
    {
        const std::vector<uint8_t> b = bytes(nMax);
        return std::string(b.begin(), b.end());
    }
    // The rest of the input.
    std::vector<uint8_t> rest()
    {
        std::vector<uint8_t> out(m_pData + m_nAt, m_pData + m_nSize);
        m_nAt = m_nSize;
        return out;
    }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nAt = 0;
};
