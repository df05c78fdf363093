// BXRandom: seeding, state regeneration and tempering of the 16-bit twister.
#include "BXRandom.h"

#include "BXAssert.h"

namespace {
constexpr uint16_t TWIST[2] = {0, 0xB0DF};
constexpr int N = BXRandom::STATE_WORDS;
constexpr int M = BXRandom::SHIFT;
} // namespace

void BXRandom::seed(uint32_t nSeed)
{
    uint32_t s = nSeed;
    for (int i = 0; i < N; i++) {
        s = 69069u * s + 1u;
        m_nState[i] = static_cast<uint16_t>(s >> 16);
        s = 69069u * s + 1u;
    }
    m_nIndex = N;
}

void BXRandom::regenerate()
{
    // Only the next word feeds the shift, where the 32-bit recurrence would combine the upper
    // bit of one word with the lower bits of the next.
    int i = 0;
    for (; i < N - M; i++) {
        uint16_t y = m_nState[i + 1];
        m_nState[i] = static_cast<uint16_t>((y >> 1) ^ m_nState[i + M] ^ TWIST[y & 1]);
    }
    for (; i < N - 1; i++) {
        uint16_t y = m_nState[i + 1];
        m_nState[i] = static_cast<uint16_t>((y >> 1) ^ m_nState[i + M - N] ^ TWIST[y & 1]);
    }
    uint16_t y = m_nState[0];
    m_nState[N - 1] = static_cast<uint16_t>((y >> 1) ^ m_nState[M - 1] ^ TWIST[y & 1]);
    m_nIndex = 0;
}

int BXRandom::generate()
{
    if (m_nIndex >= N) {
        if (m_nIndex == UNSEEDED)
            seed(DEFAULT_SEED);
        regenerate();
    }
    uint16_t y = m_nState[m_nIndex++];
    y = static_cast<uint16_t>(y ^ (y >> 11));
    y = static_cast<uint16_t>(y ^ ((y << 7) & 0x5680));
    return y;
}

int BXRandom::generate(int n)
{
    BX_ASSERT(n > 0);
    return static_cast<uint16_t>(generate() % n);
}

int BXRandom::generateBit(int nMask)
{
    return static_cast<uint16_t>(generate() & nMask);
}

int BXRandom::generate(int nLow, int nHigh)
{
    BX_ASSERT(nLow <= nHigh);
    return static_cast<uint16_t>(nLow + generate(nHigh - nLow + 1));
}
